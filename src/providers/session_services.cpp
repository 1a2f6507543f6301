#include "providers/session_services.h"

#include "providers/connectivity_notifier.h"
#include "providers/sync_engine.h"
#include "services/books/financial_maintenance_service.h"
#include "services/merge/change_application.h"
#include "services/sync/cloud_sync_client.h"
#include "services/lan/lan_mesh.h"
#include "services/sync/sync_scheduler.h"
#include "services/sync/sync_service.h"
#include "services/sync/unsent_rows.h"
#include "services/taxonomy/taxonomy_service.h"

#include <QDir>
#include <QFile>

#include "providers/app_context.h"
#include "providers/books_services.h"
#include "providers/inventory_services.h"
#include "providers/foundation_services.h"
#include "providers/service_registry.h"
#include "providers/shell_services.h"
#include "providers/staff_services.h"
#include "services/session/account_service.h"
#include "services/session/app_version_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/session/shop_file_check.h"
#include "services/session/directive_service.h"
#include "services/session/user_admin_service.h"
#include "services/session/vendor_service.h"
#include "utils/app_exception.h"
#include "utils/clock.h"
#include "utils/terminal_id.h"
#include "services/shell/notification_service.h"
#include "services/staff/attendance_service.h"
#include "database/app_database.h"
#include "database/daos/user_dao.h"
#include "utils/security_utils.h"
#include "utils/system_time.h"

namespace {

// The books' "Recalculate Balances", run by the merge after a terminal that had dropped the money
// records first applies them. A run the close stopped is no recalculation: it fails, so the merge
// keeps its mark and the next application runs it again.
class BooksBalanceRecalculation : public BalanceRecalculation {
public:
    explicit BooksBalanceRecalculation(FinancialMaintenanceService& maintenance) : m_maintenance(maintenance) {}
    void recalculateBalances() override {
        if (m_maintenance.healBalances().stopped)
            throw AppException(QStringLiteral("the balance recalculation was stopped by the close"));
    }

private:
    FinancialMaintenanceService& m_maintenance;
};

// A folder only this user may enter, for downloaded installers.
QString privateFolder(const QString& parent, const QString& name) {
    const QString path = QDir(parent).filePath(name);
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

SessionServices::SessionServices(ServiceRegistry& registry, AppContext& context, Options options)
    : m_registry(registry), m_context(context), m_options(std::move(options)) {}

std::function<QString(const QString&)> SessionServices::passphrase() {
    std::function<QString(const QString&)> given = m_context.databasePassphrase();
    if (given) return given;
    SecurityUtils* security = &m_context.foundation().security();
    return [security](const QString& vendorId) { return security->getDatabasePassphrase(vendorId); };
}

DatabaseService& SessionServices::database() {
    DatabaseService& service = m_registry.lazy(m_database, [this] {
        auto made = std::make_unique<DatabaseService>(m_context.foundation().secureStorage(), passphrase(),
                                                      m_context.databaseFolder());
        made->setPreviousRunEndedUncleanly(m_context.previousRunEndedUncleanly());
        return made;
    });
    // Made with the database service, so that it hears every opening.
    m_registry.lazy(m_shopFileCheck, [this, &service] {
        const Clock* clock = &m_context.clock();
        return std::make_unique<ShopFileCheck>(service, m_context.preferences(), [clock] { return clock->now(); });
    });
    return service;
}

ShopFileCheck& SessionServices::shopFileCheck() {
    database();
    return *m_shopFileCheck;
}

AuthService& SessionServices::auth() {
    return m_registry.lazy(m_auth, [this] {
        FoundationServices& foundation = m_context.foundation();
        AuthService::Dependencies deps{database(),
                                       foundation.secureStorage(),
                                       m_context.preferences(),
                                       foundation.security(),
                                       foundation.deviceId(),
                                       foundation.systemTime(),
                                       m_context.clock(),
                                       m_context.cloudSettings(),
                                       m_context.syncGateway()};
        return std::make_unique<AuthService>(deps);
    });
}

AuthService* SessionServices::authIfMade() { return m_registry.ifMade(m_auth); }

AccountService& SessionServices::accounts() {
    return m_registry.lazy(m_accounts, [this] { return std::make_unique<AccountService>(auth()); });
}

UserAdminService& SessionServices::userAdmin() {
    return m_registry.lazy(m_userAdmin, [this] {
        return std::make_unique<UserAdminService>(auth(), database(), m_context.foundation().systemTime());
    });
}

AppVersionService& SessionServices::appVersion() {
    return m_registry.lazy(m_appVersion, [this] {
        AppVersionService::Options options;
        options.downloadBase = m_context.cloudSettings().downloadBase;
        options.closing = m_context.cloudSettings().closing;
        options.installerFolder = privateFolder(m_context.dataFolder(), QStringLiteral("updates"));
        options.installedVersion = m_options.installedVersion;
        options.allowLoopbackHttpForTests = m_options.allowLoopbackDownloads;
        return std::make_unique<AppVersionService>(m_context.preferences(), options);
    });
}

CloudHttpClient& SessionServices::directiveClient() {
    return m_registry.lazy(m_directiveClient, [this] {
        return CloudClients::directive(m_context.cloudSettings(), m_context.foundation().security(),
                                       auth().sessionTokens());
    });
}

DirectiveService& SessionServices::directives() {
    return m_registry.lazy(m_directives, [this] {
        CloudHttpClient& client = directiveClient();
        NotificationService* notifications = &m_context.shell().notifications();
        return std::make_unique<DirectiveService>(
            client, auth().sessionTokens(), m_context.preferences(),
            [notifications](const QString& title, const QString&) { notifications->showAdminMessage(title); });
    });
}

VendorService& SessionServices::vendors() {
    return m_registry.lazy(m_vendors, [this] {
        return std::make_unique<VendorService>(auth(), database(), m_context.foundation().security(),
                                               m_context.foundation().systemTime());
    });
}

SyncService& SessionServices::sync() {
    return m_registry.lazy(m_sync, [this] {
        FoundationServices& foundation = m_context.foundation();
        AuthService* session = &auth();
        // An upload's follow-up runs on the engine's own threads and calls these: made first, they
        // outlive the engine, whose end waits for those threads.
        directives();
        appVersion();
        CloudHttpClient& client = m_registry.lazy(m_syncClient, [&] {
            return CloudSyncClient::make(m_context.cloudSettings(), foundation.security(), foundation.systemTime(),
                                         session->sessionTokens());
        });
        SyncService::Cloud cloud;
        cloud.client = &client;
        cloud.preferences = &m_context.preferences();
        cloud.systemTime = &foundation.systemTime();
        cloud.userId = [session] { return session->currentUserId(); };
        cloud.accessToken = [session] { return session->getAuthToken(); };
        cloud.stampCloudSync = [session] { session->stampCloudSync(); };
        cloud.fetchDirectives = [this] { directives().fetchAndProcess(); };
        cloud.isUpdateRequired = [this] { return appVersion().isUpdateRequired(); };
        // Made first, so it outlives the engine that holds it.
        ChangeApplication& merge = syncMerge();
        UnsentRows* unsent = &unsentRows();
        cloud.afterSignInRestore = [unsent] { unsent->applyHeld(); };
        TaxonomyService& taxonomy = m_context.inventory().taxonomy();
        ConnectivityNotifier* connectivity = &m_context.connectivity();
        cloud.isOnline = [connectivity] { return connectivity->current() != ConnectivityKind::None; };
        // The LAN half is made after the engine and goes before it: asked for only while it is there.
        // The engine's threads run until the engine goes, past the teardown of the mesh and the
        // schedule: they reach them only through the registry, which lets neither go mid-call.
        cloud.lanActive = [this] {
            bool active = false;
            m_registry.withMade(m_lanMesh, [&](LanMesh& mesh) { active = mesh.isStarted() && !mesh.isPaused(); });
            m_registry.withMade(m_syncScheduler, [&](SyncScheduler& scheduler) { active = active && !scheduler.isPaused(); });
            return active;
        };
        cloud.hasPeers = [this] {
            bool peers = false;
            m_registry.withMade(m_lanMesh, [&](LanMesh& mesh) { peers = !mesh.activePeers().isEmpty(); });
            return peers;
        };
        cloud.syncWithPeers = [this] { m_registry.withMade(m_lanMesh, [](LanMesh& mesh) { mesh.syncWithPeers(); }); };
        auto engine =
            std::make_unique<SyncService>(SyncService::dependenciesOf(database(), *session), std::move(cloud));
        engine->setMerge(&merge);
        engine->setTaxonomy(&taxonomy);
        // Its change signal comes on the context's thread, whichever thread first asked for it.
        engine->moveToThread(m_context.thread());
        return engine;
    });
}

SyncScheduler& SessionServices::syncScheduler() {
    bool made = false;
    SyncScheduler& scheduler = m_registry.lazy(m_syncScheduler, [this, &made] {
        made = true;
        auto scheduler = std::make_unique<SyncScheduler>(sync());
        // The table watch follows each file opened from now on. The hook reaches the schedule only
        // through the registry: never one that failed to be made, nor one being torn down (it is
        // taken away before the schedule goes). A file opened meanwhile waits for the registry.
        database().setDatabaseInitializedHook([this](const std::shared_ptr<AppDatabase>& db) {
            m_registry.withMade(m_syncScheduler, [&](SyncScheduler& watch) { watch.onDatabaseInitialized(db); });
        });
        if (database().hasDatabase()) scheduler->onDatabaseInitialized(database().db());
        return scheduler;
    });
    if (made) {
        DatabaseService* data = &database();
        m_registry.atTeardown([data] { data->setDatabaseInitializedHook({}); });
        // Going offline stops the schedule and coming back starts the catch-up. The link is cut at
        // teardown before the scheduler goes (a step registered after a part runs before it is destroyed).
        SyncScheduler* watch = &scheduler;
        ConnectivityNotifier& connectivity = m_context.connectivity();
        const QMetaObject::Connection link = QObject::connect(
            &connectivity, &ConnectivityNotifier::changed, &connectivity,
            [watch](ConnectivityKind kind) { watch->onConnectivityChanged(kind != ConnectivityKind::None); },
            Qt::DirectConnection);
        if (connectivity.current() == ConnectivityKind::None) watch->onConnectivityChanged(false);
        m_registry.atTeardown([link] { QObject::disconnect(link); });
    }
    return scheduler;
}

LanMesh& SessionServices::lanMesh() {
    int listener = -1;
    LanMesh& made = m_registry.lazy(m_lanMesh, [this, &listener] {
        FoundationServices& foundation = m_context.foundation();
        AuthService* session = &auth();
        DatabaseService* data = &database();
        SecurityUtils* security = &foundation.security();
        SystemTime* clock = &foundation.systemTime();
        // This context's own key, never the process-wide one: two counters in one process are two peers.
        TerminalId* terminal = &foundation.terminalId();
        terminal->init();
        LanMesh::Dependencies d;
        d.session = [session, terminal] {
            const auto user = session->currentUser();
            if (!user) return LanMesh::Session{};
            return LanMesh::Session{user->userId, user->vendorId, user->fullName, user->role,
                                    terminal->key().value_or(QString())};
        };
        d.hmac = [security](const QByteArray& message) { return security->lanSyncHmac(message); };
        d.now = [clock] { return clock->now(); };
        d.preferences = &m_context.preferences();
        d.sync = &sync();
        // The sync screen follows the peer table through the engine's change signal.
        SyncService* engine = &sync();
        d.changed = [engine](LanMesh::Change) {
            QMetaObject::invokeMethod(
                engine, [engine] { Q_EMIT engine->changed(); }, Qt::QueuedConnection);
        };
        d.peerUser = [data](const QString& userId) -> std::optional<LanMesh::PeerUser> {
            const auto db = data->db();
            const auto row = db->userDao().getUserById(userId);
            if (!row) return std::nullopt;
            return LanMesh::PeerUser{row->vendorId, row->role, row->isActive, row->isBlocked};
        };
        d.database = [data] { return data->db(); };
        // Asked for first, so the attendance outlives the mesh whose pool calls it.
        AttendanceService* attendance = &m_context.staff().attendance();
        d.markPresentLocally = [attendance] {
            try {
                attendance->markPresentLocally();
            } catch (const std::exception& e) {
                qDebug().noquote() << "AttendanceService: ✗ automatic mark failed: " + QString::fromUtf8(e.what());
            }
        };
        const LanSettings& settings = m_context.lanSettings();
        LanMesh::Options o;
        o.address = settings.address;
        o.broadcast = settings.broadcast;
        o.udpPort = settings.udpPort;
        o.secondMs = settings.secondMs;
        auto mesh = std::make_unique<LanMesh>(std::move(d), o);
        if (!m_context.lanEnabled()) return mesh;
        LanMesh* lan = mesh.get();
        // Up for the shop of whoever signs in, down when that user is gone.
        listener = session->subscribe([lan](const std::optional<User>& user) {
            lan->onSessionChanged();
            if (user && !user->vendorId.isEmpty()) lan->start();
        });
        if (session->currentUser()) lan->start();
        return mesh;
    });
    unsubscribeAtTeardown(listener);
    return made;
}

ChangeApplication& SessionServices::syncMerge() {
    int listener = -1;
    ChangeApplication& made = m_registry.lazy(m_syncMerge, [this, &listener] {
        AuthService* session = &auth();
        DatabaseService* data = &database();
        SystemTime* clock = &m_context.foundation().systemTime();
        ChangeApplication::Dependencies d;
        d.database = [data] { return data->db(); };
        d.session = [session] {
            return ChangeApplication::Session{session->currentVendorId(), session->currentUserId(),
                                              session->currentUserRole()};
        };
        d.now = [clock] { return clock->now(); };
        d.preferences = &m_context.preferences();
        d.financialReconciler = &m_context.books().reconciler();
        d.stockReconciler = &m_context.inventory().stockReconciler();
        // The engine and the mesh are made after the merge and go before it, while a merge may run.
        d.onSyncedData = [this] { m_registry.withMade(m_sync, [](SyncService& engine) { engine.markHasSyncedData(); }); };
        d.restoreProgress = [this](const QString& category, int place, int count) {
            m_registry.withMade(m_sync, [&](SyncService& engine) { engine.showRestoreProgress(category, place, count); });
        };
        // Posted to the session's thread (the context's): the merge goes on without waiting.
        d.signOut = [session] {
            QMetaObject::invokeMethod(
                session, [session] { session->logout(); }, Qt::QueuedConnection);
        };
        d.reelectLeader = [this] { m_registry.withMade(m_lanMesh, [](LanMesh& mesh) { mesh.reelectLeader(); }); };
        // Made first, so they outlive the merge that hydrates and recalculates through them.
        TaxonomyService& taxonomy = m_context.inventory().taxonomy();
        BalanceRecalculation& balances = m_registry.lazy(m_balanceRecalculation, [this] {
            return std::make_unique<BooksBalanceRecalculation>(m_context.books().financialMaintenance());
        });
        auto merge = std::make_unique<ChangeApplication>(std::move(d));
        merge->setTaxonomy(&taxonomy);
        merge->setBalanceRecalculation(&balances);
        ChangeApplication* applying = merge.get();
        listener = session->subscribe([applying](const std::optional<User>& user) {
            if (user) applying->onSignedIn(*user);
        });
        return merge;
    });
    unsubscribeAtTeardown(listener);
    return made;
}

// A sign-in listener that calls into a part is let go of before that part goes: the session
// outlives the parts made after it, and a sign-out during the teardown would reach a freed one.
void SessionServices::unsubscribeAtTeardown(int listener) {
    if (listener < 0) return;
    AuthService* session = &auth();
    m_registry.atTeardown([session, listener] { session->unsubscribe(listener); });
}

UnsentRows& SessionServices::unsentRows() {
    bool made = false;
    UnsentRows& rows = m_registry.lazy(m_unsentRows, [this, &made] {
        made = true;
        AuthService* session = &auth();
        UnsentRows::Dependencies d;
        d.database = &database();
        d.passphrase = passphrase();
        d.scratchFolder = QDir(m_context.databaseFolder()).filePath(QStringLiteral("carry-over"));
        d.merge = &syncMerge();
        d.userId = [session] { return session->currentUserId(); };
        return std::make_unique<UnsentRows>(std::move(d));
    });
    if (made) {
        AuthService* session = &auth();
        AuthService::UnsentCarry carry;
        carry.read = [this](const QString& role) {
            QString offer;
            m_registry.withMade(m_unsentRows, [&](UnsentRows& unsent) { offer = unsent.readFromDamagedFile(role); });
            return offer;
        };
        carry.kept = [this](const QString& keptPath) {
            QString notice;
            m_registry.withMade(m_unsentRows, [&](UnsentRows& unsent) { notice = unsent.keptAt(keptPath); });
            return notice;
        };
        session->setUnsentCarry(std::move(carry));
        m_registry.atTeardown([session] { session->setUnsentCarry({}); });
    }
    return rows;
}

SyncEngine& SessionServices::syncEngine() {
    return m_registry.lazy(m_syncEngine,
                           [this] { return std::make_unique<SyncEngine>(sync(), syncScheduler(), lanMesh()); });
}
