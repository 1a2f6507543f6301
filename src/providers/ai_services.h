#pragma once

#include <memory>

class AiProductScanService;
class AiPurchaseScanService;
class AiScanService;
class AiUsageQueue;
class AppContext;
class ServiceRegistry;
struct AiScanEnvironment;

// The AI scanners: the sale list, the product label and the supplier bill, with the usage queue
// they share. Each scanner keeps its own configuration; sign-out empties all three.
class AiServices {
public:
    AiServices(ServiceRegistry& registry, AppContext& context) : m_registry(registry), m_context(context) {}

    AiScanService& scan();
    AiProductScanService& productScan();
    AiPurchaseScanService& purchaseScan();
    AiUsageQueue& usage();
    // What the scanners are built over (the session, the cloud and AI addresses, the device clock).
    std::shared_ptr<const AiScanEnvironment> environment();

private:
    std::shared_ptr<AiUsageQueue> sharedUsage();
    // Registers the sign-out hook once, before the first scanner is made.
    void forgetOnSignOut();

    ServiceRegistry& m_registry;
    AppContext& m_context;

    struct Shared;
    Shared* m_shared = nullptr;
    AiScanService* m_scan = nullptr;
    AiProductScanService* m_productScan = nullptr;
    AiPurchaseScanService* m_purchaseScan = nullptr;
    bool m_hookRegistered = false;
};
