#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "services/cloud/cloud_http_client.h"
#include "services/lan/lan_settings.h"

class AiServices;
class AppLifecycleListener;
class AppVersionService;
class AuthNotifier;
class ConnectivityNotifier;
class CustomerServices;
class AuthService;
class BillingServices;
class BooksServices;
class CertificatePinner;
class ChatClient;
class ChatLifecycle;
class ChatService;
class ChatServices;
class Clock;
class CloudLookups;
class DatabaseService;
class DeviceIdService;
class DirectiveService;
class ExpenseServices;
struct ExportSources;
class FoundationServices;
class GstWorkbooks;
class HomeServices;
class InventoryServices;
class NavigationIndex;
class NotificationService;
class PdfService;
class Preferences;
class PrintSettingsService;
class PrintingService;
class PurchasingServices;
class ReportServices;
class FileServices;
class RouterNotifier;
class SecureStorageWrapper;
class SecureStore;
class SecurityUtils;
class ServiceRegistry;
class SessionServices;
class SettingsServices;
class StaffServices;
class ShellServices;
class ShopCategoryService;
class StateHolders;
class SupportService;
class SyncGateway;
class SyncLifecycle;
class SystemTime;
class TerminalId;
class TerminologyService;
class VendorService;
class VersionNotifier;

// The container of every service and state holder of one running application. Each one is made on
// first use and then shared, as the system's singletons are; all of them come from a few roots given
// at construction, so a test builds its own context over a temporary folder, an in-memory secure
// store, a fixed clock and a stand-in cloud, and never shares state with another.
//
// The services are grouped by domain (foundation(), session(), shell(), holders()); a new service
// joins its domain's group, a new domain brings its own group. Teardown destroys everything in the
// reverse order of making, so a service goes before the services it was made from.
//
// Made on the GUI thread. Services may be reached from any thread; the ones that are objects with
// timers or signals (the session, the state holders) always live on the context's thread, whichever
// thread first asked for them. While it lives, the context's server-corrected clock and terminal key
// are the process-wide ones that record defaults and ids read.
class AppContext : public QObject {
    Q_OBJECT
public:
    struct Roots {
        // Where the vendor databases and downloaded files are kept.
        QString dataFolder;
        // The preferences; made over `dataFolder` when none is given.
        std::unique_ptr<Preferences> preferences;
        // The credential store: the operating system's in the application, an in-memory one in tests.
        std::unique_ptr<SecureStore> secureStore;
        // Names this folder's session secrets apart in a credential store that other data folders
        // of this computer share (a run with its own data folder); empty for the application's own
        // folder, whose entries keep their plain names.
        QString secretScope;
        // Where the vendor databases are, and each one's key: `dataFolder` and the key derived
        // from the secure store when not given (a benchmark opens a generated shop where it lies).
        QString databaseFolder;
        std::function<QString(const QString& vendorId)> databasePassphrase;
        // The device's clock; the real one when none is given.
        std::shared_ptr<const Clock> clock;
        // The cloud (API and download site). When none, the preferences' settings or the defaults.
        std::optional<QUrl> cloudBase;
        // Replaces the build's request-signing key (tests; see SecurityUtils).
        std::optional<QString> signingKey;
        // The running version; the application's own when empty.
        QString installedVersion;
        // Lets the version policy and installer come over plain http from 127.0.0.1 (a stand-in
        // cloud on this machine); every other site must be https.
        bool allowLoopbackDownloads = false;
        // This run's LAN address and broadcast target (start options); the settings' when empty.
        QString lanAddress;
        QString lanBroadcast;
        // Whether the LAN side may come up at all. The application sets it; a context of a test
        // leaves it off, so that no test opens a socket on a real network.
        bool lanEnabled = false;
        // The last run on this data folder ended without letting go of it (its lock was left):
        // the shop's file is read page by page before it is trusted.
        bool previousRunEndedUncleanly = false;
    };

    explicit AppContext(Roots roots, QObject* parent = nullptr);
    ~AppContext() override;
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // ---- roots ----
    const QString& dataFolder() const { return m_dataFolder; }
    const QString& secretScope() const { return m_secretScope; }
    const QString& databaseFolder() const { return m_databaseFolder; }
    // Empty unless the roots gave one.
    const std::function<QString(const QString&)>& databasePassphrase() const { return m_databasePassphrase; }
    Preferences& preferences() { return *m_preferences; }
    bool previousRunEndedUncleanly() const { return m_previousRunUnclean; }
    SecureStore& secureStore() { return *m_secureStore; }
    const Clock& clock() const { return *m_clock; }
    const CloudSettings& cloudSettings() const { return m_cloud; }
    const LanSettings& lanSettings() const { return m_lan; }
    bool lanEnabled() const { return m_lanEnabled; }

    // ---- services, by domain ----
    FoundationServices& foundation() { return *m_foundation; }
    SessionServices& session() { return *m_session; }
    ShellServices& shell() { return *m_shell; }
    BooksServices& books() { return *m_books; }
    InventoryServices& inventory() { return *m_inventory; }
    PurchasingServices& purchasing() { return *m_purchasing; }
    CustomerServices& customers() { return *m_customers; }
    BillingServices& billing() { return *m_billing; }
    ExpenseServices& expenses() { return *m_expenses; }
    // The GST figures of a period.
    ReportServices& reports() { return *m_reports; }
    // Staff records, attendance, leave and payroll.
    StaffServices& staff() { return *m_staff; }
    // The settings hub: the repair jobs as its cards run them.
    SettingsServices& settings() { return *m_settings; }
    // The home screen: the dashboard's figures and the participants of its start-up.
    HomeServices& home() { return *m_home; }
    // The AI scanners of photos (sale lists, product labels, supplier bills) and their usage queue.
    AiServices& ai() { return *m_ai; }
    // The shop's support tickets in the cloud.
    SupportService& support();
    // The team chat as the screens use it: the client a test registered, else the chat service.
    ChatClient& chat();
    // The chat service itself (made on first use, and then registered as the home screen's chat,
    // the lifecycle's chat and the merge's reload).
    ChatService& chatService();
    // A test's chat in place of the service for the screens; none gives the service back.
    void setChatClient(ChatClient* client);
    // The state holders (GUI thread).
    StateHolders& holders() { return *m_holders; }

    // The groups' services under the names the callers know.
    SecureStorageWrapper& secureStorage();
    SecurityUtils& security();
    SystemTime& systemTime();
    TerminalId& terminalId();
    DeviceIdService& deviceId();
    DatabaseService& database();
    AuthService& auth();
    AppVersionService& appVersion();
    DirectiveService& directives();
    VendorService& vendors();
    TerminologyService& terminology();
    NotificationService& notifications();
    PrintSettingsService& printSettings();
    // The bills on paper. Defined with the documents library (providers/app_context_documents.cpp),
    // which draws with Qt Gui: reachable from that library and the layers above it.
    PdfService& pdf();
    // The GSTR-1 and GSTR-3B workbooks, through the registered file services. Defined with the
    // documents library like pdf().
    GstWorkbooks& gstWorkbooks();
    // What a screen's table export needs of this terminal: its clock, the shop's profile and the
    // registered file services as they stand now. Defined with the documents library like pdf().
    ExportSources exportSources();
    CertificatePinner& certificatePinner();
    AuthNotifier& authState();
    ConnectivityNotifier& connectivity();
    VersionNotifier& versionState();
    RouterNotifier& routerNotifier();
    NavigationIndex& navigationIndex();
    AppLifecycleListener& lifecycle();

    // ---- participants that later parts of the system register ----
    // The sync engine: what the session pushes and nudges through, and the lifecycle's operations.
    // Until one is registered, the session pushes nothing (rows stay unsynced for the next backup)
    // and the lifecycle has no sync engine to pause.
    void setSyncEngine(SyncGateway* gateway, SyncLifecycle* lifecycle);
    // The team chat's lifecycle operations.
    void setChatLifecycle(ChatLifecycle* chat);
    SyncGateway* syncGateway();
    SyncLifecycle* syncLifecycle();
    ChatLifecycle* chatLifecycle();
    // The sync engine's single cloud requests (older history, invoices not held here, the chat's
    // relay). None until the engine registers itself: no cloud at all.
    void setCloudLookups(CloudLookups* lookups);
    CloudLookups* cloudLookups();
    // The system's printers (the UI registers its Qt form at start-up). Until one is registered,
    // every print fails with a message saying so.
    void setPrintingService(PrintingService* printing);
    PrintingService* printingService();
    // The user's files (the UI registers its Qt form at start-up). Until one is registered, every
    // export fails with a message saying so.
    void setFileServices(FileServices* files);
    FileServices* fileServices();

    // The start-up steps that restore the last session, in their order: terminal key, cached
    // version policy, the last vendor's database, the signed-in user, the server clock offset,
    // the notification service, the team chat's registration. Blocking (keyring, database, cloud); never on the GUI thread.
    void restoreSession();
    // restoreSession() in two steps, for the start-up: what the first screen needs (a terminal key
    // drawn on a first start is only held), then the storing of a key drawn.
    void restoreSessionForFirstScreen();
    void storeDrawnTerminalKey();
    // The window has closed: the long jobs under way (the journal's backfill or rebuild, the expiry
    // check, the balance and stock recalculations) stop before their next step, the cloud calls in
    // flight end as cancelled, and those started from now on at once, so the process can end.
    void stopLongJobs();

private:
    // The engine becomes the session's gateway, the lifecycle's participant, the books' history
    // and the look-ups of the other domains; each is let go of before the engine goes.
    void registerSyncEngine();

    bool m_previousRunUnclean = false;
    QString m_dataFolder;
    QString m_secretScope;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<SecureStore> m_secureStore;
    std::shared_ptr<const Clock> m_clock;
    QString m_databaseFolder;
    std::function<QString(const QString&)> m_databasePassphrase;
    CloudSettings m_cloud;
    LanSettings m_lan;
    bool m_lanEnabled = false;

    // Owns what the groups make. Torn down first thing in the destructor, while the groups (whose
    // slots it clears) and the roots (which everything was made from) are still there.
    std::unique_ptr<ServiceRegistry> m_registry;
    std::unique_ptr<FoundationServices> m_foundation;
    std::unique_ptr<SessionServices> m_session;
    std::unique_ptr<ShellServices> m_shell;
    std::unique_ptr<BooksServices> m_books;
    std::unique_ptr<InventoryServices> m_inventory;
    std::unique_ptr<PurchasingServices> m_purchasing;
    std::unique_ptr<CustomerServices> m_customers;
    std::unique_ptr<BillingServices> m_billing;
    std::unique_ptr<ExpenseServices> m_expenses;
    std::unique_ptr<ReportServices> m_reports;
    std::unique_ptr<StaffServices> m_staff;
    std::unique_ptr<SettingsServices> m_settings;
    std::unique_ptr<HomeServices> m_home;
    std::unique_ptr<AiServices> m_ai;
    std::unique_ptr<ChatServices> m_chatGroup;
    std::unique_ptr<StateHolders> m_holders;

    SyncGateway* m_syncGateway = nullptr;
    SyncLifecycle* m_syncLifecycle = nullptr;
    ChatLifecycle* m_chat = nullptr;
    CloudLookups* m_cloudLookups = nullptr;
    PrintingService* m_printing = nullptr;
    FileServices* m_files = nullptr;
    PdfService* m_pdf = nullptr;
    GstWorkbooks* m_gstWorkbooks = nullptr;
    SupportService* m_support = nullptr;
};
