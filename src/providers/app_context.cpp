#include "providers/app_context.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QThread>
#include <algorithm>

#include "database/daos/misc_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "database/mappers/taxonomy_mapper.h"
#include "providers/app_lifecycle.h"
#include "providers/auth_notifier.h"
#include "providers/connectivity_notifier.h"
#include "providers/navigation_provider.h"
#include "providers/router_notifier.h"
#include "providers/version_notifier.h"
#include "services/session/app_version_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/session/directive_service.h"
#include "services/session/vendor_service.h"
#include "utils/certificate_pinning.h"
#include "utils/clock.h"
#include "utils/device_id_service.h"
#include "services/shell/notification_service.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"
#include "utils/secure_storage_wrapper.h"
#include "utils/security_utils.h"
#include "utils/system_time.h"
#include "utils/terminal_id.h"
#include "services/shell/terminology_service.h"

namespace {

// The cached catalogue categories above the shop's selected sub-categories. Sub-categories whose
// global id is empty, not a whole number or not in the cache are passed over.
std::vector<Category> selectedShopCategories(DatabaseService& database, const QString& vendorId) {
    AppDatabase& db = database.db();
    std::vector<qint64> found;
    for (const VendorSubcategoryRow& row : db.vendorTaxonomyDao().getAllSubcategoriesForVendor(vendorId)) {
        if (!row.globalSubcategoryId) continue;
        bool whole = false;
        const qint64 remoteId = row.globalSubcategoryId->toLongLong(&whole);
        if (!whole) continue;
        if (const auto sub = db.miscDao().getSubCategoryByRemoteId(vendorId, remoteId)) found.push_back(sub->remoteId);
    }
    if (found.empty()) return {};
    std::vector<qint64> categoryIds;
    for (const SubCategoryRow& sub : db.miscDao().getSubCategoriesByRemoteIds(vendorId, found)) {
        if (std::find(categoryIds.begin(), categoryIds.end(), sub.categoryId) == categoryIds.end())
            categoryIds.push_back(sub.categoryId);
    }
    std::vector<Category> categories;
    for (const CategoryRow& row : db.miscDao().getCategoriesByRemoteIds(vendorId, categoryIds))
        categories.push_back(CategoryRowMapper::toModel(row));
    return categories;
}

// A folder only this user may enter, for downloaded installers.
QString privateFolder(const QString& parent, const QString& name) {
    const QString path = QDir(parent).filePath(name);
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

AppContext::AppContext(Roots roots, QObject* parent)
    : QObject(parent), m_dataFolder(std::move(roots.dataFolder)), m_preferences(std::move(roots.preferences)),
      m_secureStore(std::move(roots.secureStore)), m_clock(std::move(roots.clock)),
      m_signingKey(std::move(roots.signingKey)), m_installedVersion(std::move(roots.installedVersion)),
      m_allowLoopbackDownloads(roots.allowLoopbackDownloads) {
    if (!m_secureStore) throw AppException(QStringLiteral("AppContext: a secure store is required"));
    QDir().mkpath(m_dataFolder);
    if (!m_preferences) m_preferences = std::make_unique<Preferences>(m_dataFolder);
    if (!m_clock) m_clock = std::make_shared<DeviceClock>();
    m_cloud = CloudSettings::fromPreferences(*m_preferences);
    if (roots.cloudBase) {
        m_cloud.apiBase = *roots.cloudBase;
        m_cloud.downloadBase = *roots.cloudBase;
    }
    // Record defaults and ids read these from the first record on, so they are installed now.
    m_systemTime = std::make_unique<SystemTime>(*m_preferences, *m_clock);
    m_terminalId = std::make_unique<TerminalId>(*m_preferences);
    m_previousSystemTime = SystemTime::setCurrent(m_systemTime.get());
    m_previousTerminalId = TerminalId::setCurrent(m_terminalId.get());
}

AppContext::~AppContext() {
    // Users before what they use: the lifecycle's running steps, the holders, then the services.
    m_lifecycle.reset();
    m_routerNotifier.reset();
    m_authState.reset();
    m_connectivity.reset();
    m_versionState.reset();
    m_navigationIndex.reset();
    m_vendors.reset();
    m_directives.reset();
    m_directiveClient.reset();
    if (m_auth) m_auth->waitForBackgroundWork();
    m_auth.reset();
    m_terminology.reset();
    m_appVersion.reset();
    m_database.reset();
    m_deviceId.reset();
    m_security.reset();
    m_secureStorage.reset();
    m_certificatePinner.reset();
    m_notifications.reset();
    // Put back what was installed before; when another context has replaced this one since, its
    // instances stay.
    if (SystemTime* replaced = SystemTime::setCurrent(m_previousSystemTime); replaced != m_systemTime.get())
        SystemTime::setCurrent(replaced);
    if (TerminalId* replaced = TerminalId::setCurrent(m_previousTerminalId); replaced != m_terminalId.get())
        TerminalId::setCurrent(replaced);
}

template <class T, class Make>
T& AppContext::lazy(std::unique_ptr<T>& slot, Make make) {
    QMutexLocker lock(&m_mutex);
    if (!slot) {
        slot = make();
        if constexpr (std::is_base_of_v<QObject, T>) adopt(slot.get());
    }
    return *slot;
}

void AppContext::adopt(QObject* object) {
    // Called on the thread that made the object, which is the only one allowed to move it.
    if (object->thread() != thread()) object->moveToThread(thread());
}

SystemTime& AppContext::systemTime() { return *m_systemTime; }
TerminalId& AppContext::terminalId() { return *m_terminalId; }

SecureStorageWrapper& AppContext::secureStorage() {
    return lazy(m_secureStorage,
                [this] { return std::make_unique<SecureStorageWrapper>(*m_secureStore, *m_preferences); });
}

SecurityUtils& AppContext::security() {
    return lazy(m_security, [this] { return std::make_unique<SecurityUtils>(*m_secureStore, m_signingKey); });
}

DeviceIdService& AppContext::deviceId() {
    return lazy(m_deviceId, [this] { return std::make_unique<DeviceIdService>(*m_secureStore, *m_preferences); });
}

DatabaseService& AppContext::database() {
    return lazy(m_database, [this] {
        SecurityUtils* security = &this->security();
        return std::make_unique<DatabaseService>(
            secureStorage(), [security](const QString& vendorId) { return security->getDatabasePassphrase(vendorId); },
            m_dataFolder);
    });
}

AuthService& AppContext::auth() {
    return lazy(m_auth, [this] {
        AuthService::Dependencies deps{database(),   secureStorage(), *m_preferences, security(),   deviceId(),
                                       systemTime(), *m_clock,        m_cloud,        m_syncGateway};
        return std::make_unique<AuthService>(deps);
    });
}

AppVersionService& AppContext::appVersion() {
    return lazy(m_appVersion, [this] {
        AppVersionService::Options options;
        options.downloadBase = m_cloud.downloadBase;
        options.installerFolder = privateFolder(m_dataFolder, QStringLiteral("updates"));
        options.installedVersion = m_installedVersion;
        options.allowLoopbackHttpForTests = m_allowLoopbackDownloads;
        return std::make_unique<AppVersionService>(*m_preferences, options);
    });
}

DirectiveService& AppContext::directives() {
    return lazy(m_directives, [this] {
        SessionTokens& tokens = auth().sessionTokens();
        m_directiveClient = CloudClients::directive(m_cloud, security(), tokens);
        NotificationService* notifications = &this->notifications();
        return std::make_unique<DirectiveService>(
            *m_directiveClient, tokens, *m_preferences,
            [notifications](const QString& title, const QString&) { notifications->showAdminMessage(title); });
    });
}

VendorService& AppContext::vendors() {
    return lazy(m_vendors,
                [this] { return std::make_unique<VendorService>(auth(), database(), security(), systemTime()); });
}

TerminologyService& AppContext::terminology() {
    return lazy(m_terminology, [this] {
        AuthService* auth = &this->auth();
        DatabaseService* database = &this->database();
        return std::make_unique<TerminologyService>(
            [auth] { return auth->currentVendorId(); },
            [database](const QString& vendorId) { return selectedShopCategories(*database, vendorId); });
    });
}

NotificationService& AppContext::notifications() {
    return lazy(m_notifications, [] { return std::make_unique<NotificationService>(); });
}

CertificatePinner& AppContext::certificatePinner() {
    return lazy(m_certificatePinner, [] { return std::make_unique<CertificatePinner>(); });
}

AuthNotifier& AppContext::authState() {
    return lazy(m_authState, [this] { return std::make_unique<AuthNotifier>(auth()); });
}

ConnectivityNotifier& AppContext::connectivity() {
    return lazy(m_connectivity, [this] {
        auto notifier = std::make_unique<ConnectivityNotifier>();
        AuthService* session = &auth();
        // A ping on every change to a state other than none, while someone is signed in.
        QObject::connect(notifier.get(), &ConnectivityNotifier::changed, notifier.get(),
                         [session](ConnectivityKind kind) { session->connectivityChanged(kind); });
        return notifier;
    });
}

VersionNotifier& AppContext::versionState() {
    return lazy(m_versionState, [this] {
        AppVersionService* version = &appVersion();
        return std::make_unique<VersionNotifier>([version] { return version->isUpdateRequired(); });
    });
}

RouterNotifier& AppContext::routerNotifier() {
    return lazy(m_routerNotifier, [this] { return std::make_unique<RouterNotifier>(authState(), versionState()); });
}

NavigationIndex& AppContext::navigationIndex() {
    return lazy(m_navigationIndex, [] { return std::make_unique<NavigationIndex>(); });
}

AppLifecycleListener& AppContext::lifecycle() {
    return lazy(m_lifecycle, [this] {
        return std::make_unique<AppLifecycleListener>(
            [this] {
                QMutexLocker lock(&m_mutex);
                return m_syncLifecycle;
            },
            [this] {
                QMutexLocker lock(&m_mutex);
                return m_chat;
            });
    });
}

void AppContext::setSyncEngine(SyncGateway* gateway, SyncLifecycle* lifecycle) {
    QMutexLocker lock(&m_mutex);
    m_syncGateway = gateway;
    m_syncLifecycle = lifecycle;
    if (m_auth) m_auth->setSyncGateway(gateway);
}

void AppContext::setChat(ChatLifecycle* chat) {
    QMutexLocker lock(&m_mutex);
    m_chat = chat;
}

void AppContext::restoreSession() {
    terminalId().init();
    appVersion().init();
    database().initialize();
    auth().initialize();
    systemTime().init();
    notifications().init();
}
