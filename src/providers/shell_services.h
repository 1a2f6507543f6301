#pragma once

class AppContext;
class NotificationService;
class PincodeLookup;
class PrintSettingsService;
class ServiceRegistry;
class ShopCategoryService;
class TerminologyService;

// The application's frame: notifications, the trade's wording and the categories it is read from.
class ShellServices {
public:
    ShellServices(ServiceRegistry& registry, AppContext& context) : m_registry(registry), m_context(context) {}

    NotificationService& notifications();
    TerminologyService& terminology();
    ShopCategoryService& shopCategories();
    PrintSettingsService& printSettings();
    // The district and state of a pincode, from the pincode web service of the cloud settings.
    PincodeLookup& pincode();

private:
    ServiceRegistry& m_registry;
    AppContext& m_context;

    NotificationService* m_notifications = nullptr;
    TerminologyService* m_terminology = nullptr;
    ShopCategoryService* m_shopCategories = nullptr;
    PrintSettingsService* m_printSettings = nullptr;
    PincodeLookup* m_pincode = nullptr;
};
