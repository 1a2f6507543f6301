#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class AccountService;
class AppContext;
class AppVersionService;
class AuthService;
class BalanceRecalculation;
class ChangeApplication;
class CloudHttpClient;
class DatabaseService;
class DirectiveService;
class LanMesh;
class ServiceRegistry;
class ShopFileCheck;
class SyncEngine;
class SyncScheduler;
class StaffLink;
class SyncService;
class UnsentRows;
class UserAdminService;
class VendorService;

// Sign-in and the session, the vendor's database, the shop profile, the version policy and the
// server's directives.
class SessionServices {
public:
    struct Options {
        // The running version; the application's own when empty.
        QString installedVersion;
        // Lets the version policy and installer come over plain http from 127.0.0.1.
        bool allowLoopbackDownloads = false;
    };

    SessionServices(ServiceRegistry& registry, AppContext& context, Options options);

    DatabaseService& database();
    // The shop file's page-by-page check and what the opening is doing; made with the first
    // database() so that it hears every opening.
    ShopFileCheck& shopFileCheck();
    AuthService& auth();
    // The session service when it has been made; makes nothing.
    AuthService* authIfMade();
    // One-time codes, registration and password reset.
    AccountService& accounts();
    // The shop's users: their lists, and their changes for the shop's administrator.
    UserAdminService& userAdmin();
    // The staff record of a new login user, registered by the staff domain (which must outlive its
    // registration); none until then.
    void setStaffLink(StaffLink* link) { m_staffLink.store(link); }
    StaffLink* staffLink() const { return m_staffLink.load(); }
    AppVersionService& appVersion();
    DirectiveService& directives();
    VendorService& vendors();
    // The sync engine's cloud side, and its timers and table watch (which follow every database the
    // database service opens).
    SyncService& sync();
    SyncScheduler& syncScheduler();
    // The engine's LAN half: it comes up when a user of a shop signs in (with the shop's key) and
    // goes down when that user is no longer the one signed in.
    LanMesh& lanMesh();
    // The merge of change sets from the cloud and the peers; the sync engine hands it every one.
    ChangeApplication& syncMerge();
    // The engine as the session's gateway and the lifecycle's participant.
    SyncEngine& syncEngine();
    // What a restore after damage carries from the damaged file into the new one; the restore
    // offer reads it, the sign-in's restore applies it.
    UnsentRows& unsentRows();

private:
    void unsubscribeAtTeardown(int listener);
    // The database passphrase of a vendor: the context's when it gives one, else this device's.
    std::function<QString(const QString& vendorId)> passphrase();
    CloudHttpClient& directiveClient();

    ServiceRegistry& m_registry;
    AppContext& m_context;
    Options m_options;

    DatabaseService* m_database = nullptr;
    ShopFileCheck* m_shopFileCheck = nullptr;
    AuthService* m_auth = nullptr;
    AccountService* m_accounts = nullptr;
    UserAdminService* m_userAdmin = nullptr;
    std::atomic<StaffLink*> m_staffLink{nullptr};
    AppVersionService* m_appVersion = nullptr;
    CloudHttpClient* m_directiveClient = nullptr;
    DirectiveService* m_directives = nullptr;
    VendorService* m_vendors = nullptr;
    CloudHttpClient* m_syncClient = nullptr;
    SyncService* m_sync = nullptr;
    SyncScheduler* m_syncScheduler = nullptr;
    LanMesh* m_lanMesh = nullptr;
    BalanceRecalculation* m_balanceRecalculation = nullptr;
    ChangeApplication* m_syncMerge = nullptr;
    SyncEngine* m_syncEngine = nullptr;
    UnsentRows* m_unsentRows = nullptr;
};
