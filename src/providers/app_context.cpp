/*
 * Assembles the application's services from one set of roots and hands them out. The constructor
 * settles folders, preferences, clock and the cloud and LAN settings, then builds the service
 * groups over a shared registry; many accessors simply forward to a group. The sync, chat,
 * printing, file and look-up parts are plugged in later as pointers guarded by the registry's
 * mutex. After construction, restoreSessionForFirstScreen opens the session in a fixed order. The
 * destructor signals long jobs to stop, waits for the home screen's jobs and then tears the
 * registry down.
 */
#include "providers/app_context.h"

#include <QDir>
#include <algorithm>
#include <mutex>
#include <vector>

#include "providers/ai_services.h"
#include "providers/chat_services.h"
#include "providers/foundation_services.h"
#include "providers/service_registry.h"
#include "providers/session_services.h"
#include "providers/billing_services.h"
#include "providers/books_services.h"
#include "providers/inventory_services.h"
#include "providers/purchasing_services.h"
#include "providers/report_services.h"
#include "providers/customer_services.h"
#include "providers/expense_services.h"
#include "providers/home_services.h"
#include "providers/settings_services.h"
#include "providers/shell_services.h"
#include "providers/staff_services.h"
#include "providers/state_holders.h"
#include "providers/sync_engine.h"
#include "services/sync/sync_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/session/app_version_service.h"
#include "services/support/support_service.h"
#include "services/shell/notification_service.h"
#include "utils/clock.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"
#include "utils/system_time.h"
#include "utils/terminal_id.h"

namespace {

// The clocks and terminal ids of the contexts alive, oldest first.
class InstalledContexts {
public:
    // Makes a context's clock and terminal id the current ones. Only the first context alive saves
    // what was there before; if a later one did so too, the saved pair would point into another
    // context, which may be gone by the time it is put back.
    void install(SystemTime* time, TerminalId* id) {
        std::lock_guard lock(m_mutex);
        if (m_alive.empty()) {
            m_timeBefore = SystemTime::setCurrent(time);
            m_idBefore = TerminalId::setCurrent(id);
        } else {
            SystemTime::setCurrent(time);
            TerminalId::setCurrent(id);
        }
        // Added at the end, so back() is the newest context alive, which remove relies on.
        m_alive.push_back({time, id});
    }

    // Takes a context out wherever it stands in the list. With A and then B alive, removing B
    // makes A's pair current. Removing A instead picks B's pair, finds that it replaced B's own,
    // and leaves B current.
    void remove(SystemTime* time) {
        std::lock_guard lock(m_mutex);
        const auto it = std::find_if(m_alive.begin(), m_alive.end(), [&](const Pair& p) { return p.time == time; });
        // A clock that is not in the list changes nothing, so a second removal has no effect.
        if (it == m_alive.end()) return;
        const Pair gone = *it;
        m_alive.erase(it);
        // Something other than a context may have installed its own since: it stays.
        const Pair next = m_alive.empty() ? Pair{m_timeBefore, m_idBefore} : m_alive.back();
        // setCurrent returns what it replaced, so the swap is made first and judged afterwards: if
        // the replaced clock was not the one leaving, it is put back.
        if (SystemTime* replaced = SystemTime::setCurrent(next.time); replaced != gone.time) SystemTime::setCurrent(replaced);
        // Judged apart from the clock, so if only one of the two was replaced from outside, the
        // other is still handed on.
        if (TerminalId* replaced = TerminalId::setCurrent(next.id); replaced != gone.id) TerminalId::setCurrent(replaced);
    }

private:
    // Neither pointer is owned. The pair has to leave the list before the context destroys the
    // objects behind it.
    struct Pair {
        SystemTime* time;
        TerminalId* id;
    };
    // Guards the list and the saved pair, which the contexts of the whole process share.
    std::mutex m_mutex;
    std::vector<Pair> m_alive;
    // Saved anew each time the list goes from empty to one context, and put back when it is empty
    // again.
    SystemTime* m_timeBefore = nullptr;
    TerminalId* m_idBefore = nullptr;
};

InstalledContexts& installedContexts() {
    static InstalledContexts contexts;
    return contexts;
}

} // namespace

AppContext::AppContext(Roots roots, QObject* parent)
    : QObject(parent), m_dataFolder(std::move(roots.dataFolder)), m_secretScope(std::move(roots.secretScope)),
      m_preferences(std::move(roots.preferences)), m_secureStore(std::move(roots.secureStore)),
      m_clock(std::move(roots.clock)), m_databaseFolder(std::move(roots.databaseFolder)),
      m_databasePassphrase(std::move(roots.databasePassphrase)) {
    // Checked before any folder is created. Missing preferences, clock or database folder get a
    // default below; a missing secure store gets none.
    if (!m_secureStore) throw AppException(QStringLiteral("AppContext: a secure store is required"));
    m_previousRunUnclean = roots.previousRunEndedUncleanly;
    // Comes before the preferences, which are opened on this folder.
    QDir().mkpath(m_dataFolder);
    if (!m_preferences) m_preferences = std::make_unique<Preferences>(m_dataFolder);
    if (m_databaseFolder.isEmpty()) m_databaseFolder = m_dataFolder;
    if (!m_clock) m_clock = std::make_shared<DeviceClock>();
    m_cloud = CloudSettings::fromPreferences(*m_preferences);
    // Held by pointer, so a copy of these settings shares the flag, and the single store in
    // stopLongJobs reaches it. It is set here, before any service group exists that could take a
    // copy.
    m_cloud.closing = std::make_shared<std::atomic<bool>>(false);
    m_lan = LanSettings::fromPreferences(*m_preferences);
    // An address given at start wins over the stored preference; an empty one leaves the
    // preference in force.
    if (!roots.lanAddress.isEmpty()) m_lan.address = roots.lanAddress;
    if (!roots.lanBroadcast.isEmpty()) m_lan.broadcast = roots.lanBroadcast;
    m_lanEnabled = roots.lanEnabled;
    // The API and download addresses are replaced whatever the preferences say; the two further
    // down give way to a stored setting.
    if (roots.cloudBase) {
        m_cloud.apiBase = *roots.cloudBase;
        m_cloud.downloadBase = *roots.cloudBase;
        // A cloud given at start (a stand-in) answers the pincode look-ups too, unless a pincode
        // service of its own is set.
        const auto pincodeSetting = m_preferences->getString(CloudSettings::kPincodeBaseKey);
        // A setting stored as empty text counts as not set.
        if (!pincodeSetting || pincodeSetting->isEmpty()) m_cloud.pincodeBase = *roots.cloudBase;
        // And the AI scanners' model requests (the stand-in answers them too).
        const auto aiSetting = m_preferences->getString(CloudSettings::kAiServiceBaseKey);
        if (!aiSetting || aiSetting->isEmpty()) m_cloud.aiServiceBase = *roots.cloudBase;
    }
    // Comes before the groups, since each of them is constructed with a reference to it.
    m_registry = std::make_unique<ServiceRegistry>(*this);
    m_foundation = std::make_unique<FoundationServices>(*m_registry, *this, std::move(roots.signingKey));
    m_session = std::make_unique<SessionServices>(
        *m_registry, *this, SessionServices::Options{std::move(roots.installedVersion), roots.allowLoopbackDownloads});
    m_shell = std::make_unique<ShellServices>(*m_registry, *this);
    m_books = std::make_unique<BooksServices>(*m_registry, *this);
    m_inventory = std::make_unique<InventoryServices>(*m_registry, *this);
    m_purchasing = std::make_unique<PurchasingServices>(*m_registry, *this);
    m_customers = std::make_unique<CustomerServices>(*m_registry, *this);
    m_billing = std::make_unique<BillingServices>(*m_registry, *this);
    m_expenses = std::make_unique<ExpenseServices>(*m_registry, *this);
    m_reports = std::make_unique<ReportServices>(*m_registry, *this);
    m_staff = std::make_unique<StaffServices>(*m_registry, *this);
    m_settings = std::make_unique<SettingsServices>(*m_registry, *this);
    m_home = std::make_unique<HomeServices>(*m_registry, *this);
    m_ai = std::make_unique<AiServices>(*m_registry, *this);
    m_chatGroup = std::make_unique<ChatServices>(*m_registry, *this);
    m_holders = std::make_unique<StateHolders>(*m_registry, *this);

    // Record defaults and ids read these from the first record on, so they are installed now. The
    // newest context alive holds them: when it ends, the one made before it that is still alive
    // takes them back (contexts may end in any order), and once none is left, what was there before
    // the first.
    installedContexts().install(&m_foundation->systemTime(), &m_foundation->terminalId());
    // The clock's address is taken now and held by value; it is the key by which remove finds the
    // pair.
    m_registry->atTeardown([time = &m_foundation->systemTime()] { installedContexts().remove(time); });
}

// One-way: nothing here lowers the flag again, so this begins closing down and is not a pause. The
// destructor calls it too, and storing true a second time changes nothing.
void AppContext::stopLongJobs() {
    // The cloud calls in flight end as cancelled within the transport's next look (some 25 ms).
    m_cloud.closing->store(true);
    m_books->stopLongJobs();
    m_inventory->stopLongJobs();
    m_billing->stopLongJobs();
}

AppContext::~AppContext() {
    // Comes before the wait below, so that a home screen job held in a cloud call is cancelled and
    // does not draw the wait out.
    stopLongJobs();
    // The home screen's jobs use the services; they end before the services go.
    m_home->waitForJobs();
    // Called explicitly while the members still exist: the teardown steps added in
    // registerSyncEngine use billing() and books(), whose groups go once this body has ended.
    m_registry->teardown();
}

SecureStorageWrapper& AppContext::secureStorage() { return m_foundation->secureStorage(); }
SecurityUtils& AppContext::security() { return m_foundation->security(); }
SystemTime& AppContext::systemTime() { return m_foundation->systemTime(); }
TerminalId& AppContext::terminalId() { return m_foundation->terminalId(); }
DeviceIdService& AppContext::deviceId() { return m_foundation->deviceId(); }
CertificatePinner& AppContext::certificatePinner() { return m_foundation->certificatePinner(); }

DatabaseService& AppContext::database() { return m_session->database(); }
AuthService& AppContext::auth() { return m_session->auth(); }
AppVersionService& AppContext::appVersion() { return m_session->appVersion(); }
DirectiveService& AppContext::directives() { return m_session->directives(); }
VendorService& AppContext::vendors() { return m_session->vendors(); }

TerminologyService& AppContext::terminology() { return m_shell->terminology(); }
NotificationService& AppContext::notifications() { return m_shell->notifications(); }
PrintSettingsService& AppContext::printSettings() { return m_shell->printSettings(); }

SupportService& AppContext::support() {
    return m_registry->lazy(m_support, [this] {
        // The session is made first, so that its tokens outlive the client that shares them.
        SessionTokens& tokens = auth().sessionTokens();
        return std::make_unique<SupportService>(SupportService::makeHttp(m_cloud, security(), tokens), *m_clock);
    });
}

AuthNotifier& AppContext::authState() { return m_holders->authState(); }
ConnectivityNotifier& AppContext::connectivity() { return m_holders->connectivity(); }
VersionNotifier& AppContext::versionState() { return m_holders->versionState(); }
RouterNotifier& AppContext::routerNotifier() { return m_holders->routerNotifier(); }
NavigationIndex& AppContext::navigationIndex() { return m_holders->navigationIndex(); }
AppLifecycleListener& AppContext::lifecycle() { return m_holders->lifecycle(); }

void AppContext::setSyncEngine(SyncGateway* gateway, SyncLifecycle* lifecycle) {
    QMutexLocker lock(&m_registry->mutex());
    m_syncGateway = gateway;
    m_syncLifecycle = lifecycle;
    // Uses authIfMade and not auth(), so that plugging in an engine does not itself make the
    // sign-in service. One that already exists gets the new gateway, a null one included.
    if (AuthService* auth = m_session->authIfMade()) auth->setSyncGateway(gateway);
}

ChatClient& AppContext::chat() { return m_chatGroup->client(); }

ChatService& AppContext::chatService() { return m_chatGroup->service(); }

void AppContext::setChatClient(ChatClient* client) { m_chatGroup->setClient(client); }

void AppContext::setChatLifecycle(ChatLifecycle* chat) {
    QMutexLocker lock(&m_registry->mutex());
    m_chat = chat;
}

// The lock covers reading the pointer, not using it: a caller must check for null, and must be
// done with it before teardown clears it. The other plugged-in parts below follow the same
// pattern.
SyncGateway* AppContext::syncGateway() {
    QMutexLocker lock(&m_registry->mutex());
    return m_syncGateway;
}

SyncLifecycle* AppContext::syncLifecycle() {
    QMutexLocker lock(&m_registry->mutex());
    return m_syncLifecycle;
}

// Keeps the pointer without taking ownership; passing null withdraws the service.
void AppContext::setPrintingService(PrintingService* printing) {
    QMutexLocker lock(&m_registry->mutex());
    m_printing = printing;
}

PrintingService* AppContext::printingService() {
    QMutexLocker lock(&m_registry->mutex());
    return m_printing;
}

void AppContext::setFileServices(FileServices* files) {
    QMutexLocker lock(&m_registry->mutex());
    m_files = files;
}

FileServices* AppContext::fileServices() {
    QMutexLocker lock(&m_registry->mutex());
    return m_files;
}

void AppContext::setCloudLookups(CloudLookups* lookups) {
    QMutexLocker lock(&m_registry->mutex());
    m_cloudLookups = lookups;
}

CloudLookups* AppContext::cloudLookups() {
    QMutexLocker lock(&m_registry->mutex());
    return m_cloudLookups;
}

// Plugs the sync side into the places that use it: the engine as gateway, lifecycle and stock
// reservation, the sync service as cloud look-ups and as the books' historical source. Each call
// adds another teardown step, so one call for a context is enough.
void AppContext::registerSyncEngine() {
    SyncEngine& engine = session().syncEngine();
    SyncService& sync = session().sync();
    // One object plays both parts, hence the same address twice.
    setSyncEngine(&engine, &engine);
    setCloudLookups(&sync);
    books().setHistoricalSource(&sync);
    // A bill on a counter that is not the hub reserves its stock there first.
    billing().setHubReservation(&engine);
    // Withdraws the pointers in the reverse of the order they were set, so that billing, books and
    // sign-in no longer hold the engine or the sync service.
    m_registry->atTeardown([this] {
        billing().setHubReservation(nullptr);
        books().setHistoricalSource(nullptr);
        setCloudLookups(nullptr);
        setSyncEngine(nullptr, nullptr);
    });
}

ChatLifecycle* AppContext::chatLifecycle() {
    QMutexLocker lock(&m_registry->mutex());
    return m_chat;
}

// Runs both halves in a row. A caller that uses restoreSessionForFirstScreen alone has to call
// storeDrawnTerminalKey itself afterwards, or terminalId().store() is not run.
void AppContext::restoreSession() {
    restoreSessionForFirstScreen();
    storeDrawnTerminalKey();
}

void AppContext::storeDrawnTerminalKey() { terminalId().store(); }

void AppContext::restoreSessionForFirstScreen() {
    // Taken before the database is initialised, because record ids read the terminal id from the
    // first record on.
    terminalId().take();
    appVersion().init();
    // The database and then the sign-in are initialised ahead of the scheduler and the LAN side
    // below, which follow the open database and the signed-in user.
    database().initialize();
    auth().initialize();
    systemTime().init();
    notifications().init();
    // The table watch follows the open database from here on.
    session().syncScheduler();
    // The LAN side follows the signed-in user from here on.
    session().lanMesh();
    // Until this has run, syncGateway() and cloudLookups() return only what was set from outside.
    registerSyncEngine();
    // The home screen starts the chat it finds registered; the lifecycle and the merge find it too.
    chatService();
}
