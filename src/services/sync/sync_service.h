#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "models/invoice.h"
#include "services/common/cloud_lookups.h"
#include "services/merge/sync_merge.h"
#include "services/change_sets/change_set_builder.h"

class AppDatabase;
class AuthService;
class CloudHttpClient;
class DatabaseService;
class HttpFailure;
class Preferences;
class SyncMerge;
class SyncTaxonomy;
class SystemTime;

// The outcome of a cloud upload or restore: whether it did what was asked (an empty upload counts)
// and the text for the user or the log.
struct SyncResult {
    bool success = false;
    QString message;
};

// The sync engine: what this terminal hands to the cloud and to the other counters, and what it
// takes from them. Change sets are built here; merging them is the registered SyncMerge's work.
//
// The cloud operations (backupToServer, refreshSyncStatus, performAutoBackup) block and never run
// on the GUI thread; one cloud transfer runs at a time (isSyncing, taken by test-and-set). The state
// the screens read is atomic; `changed` is emitted on the thread this object lives on (the
// context's) whenever it may have changed.
class SyncService : public QObject, public CloudLookups {
    Q_OBJECT
public:
    struct Dependencies {
        // The open vendor database; throws the not-initialized failure when none is open.
        DatabaseSource database;
        // Who is signed in here.
        std::function<ChangeSetSession()> session;
    };

    // What the cloud side needs. Without a client, every cloud call fails as unreachable.
    struct Cloud {
        const CloudHttpClient* client = nullptr;
        Preferences* preferences = nullptr;
        SystemTime* systemTime = nullptr;
        // The signed-in user's id; empty when nobody is signed in.
        std::function<QString()> userId;
        // The stored access token, or none.
        std::function<std::optional<QString>()> accessToken;
        // Whether the terminal has a network connection now; online when not given.
        std::function<bool()> isOnline;
        // Run after an accepted upload, neither awaited: the cloud's sync stamp, and the server's
        // directives followed by the update check (its answer becomes isUpdateRequired).
        std::function<void()> stampCloudSync;
        std::function<void()> fetchDirectives;
        std::function<bool()> isUpdateRequired;
        // The LAN half: whether it runs and is not paused (pruning waits for both), whether it
        // hears another counter, and one pull-and-push pass with every counter it hears. None
        // given: no LAN side, no peers.
        std::function<bool()> lanActive;
        std::function<bool()> hasPeers;
        std::function<void()> syncWithPeers;
        // Run once a sign-in's restore has filled the file, before its upload: what a restore after
        // damage carries over from the damaged file goes in then (after the restore's fast fill of
        // an empty file). Failures are logged.
        std::function<void()> afterSignInRestore;
    };

    // The results of this engine's cloud operations.
    static inline const QString kAlreadySyncing = QStringLiteral("Sync already in progress");
    static inline const QString kAuthRequired = QStringLiteral("Authentication required");
    static inline const QString kNothingToBackup = QStringLiteral("Nothing to backup");
    static inline const QString kBackupSuccessful = QStringLiteral("Backup successful");
    // A connection failure while the terminal's network is up: the cloud, not the Wi-Fi, failed.
    static inline const QString kCloudUnreachable =
        QStringLiteral("The cloud server cannot be reached. Your network is connected; your changes are kept and "
                       "will upload when the server answers.");
    static inline const QString kBackupFailedPrefix = QStringLiteral("Backup failed: ");
    static inline const QString kRestoreSuccessful = QStringLiteral("Restore successful");
    static inline const QString kRestoreFailedPrefix = QStringLiteral("Restore failed: ");
    // What the home banner shows while a long download runs.
    static inline const QString kSettingUpMessage = QStringLiteral("Setting up your workspace…");
    static inline const QString kArchiveMessage =
        QStringLiteral("Syncing full stock history in background — historical reports may be incomplete until done");
    // How long the terminal keeps synced documents, entries and chat (540 days); older periods are
    // read from the cloud.
    static constexpr qint64 kLocalRetentionSecs = 46656000;
    // The silence a restore answer may keep: the full-history download's is long, its answer large.
    static constexpr int kRestoreReceiveMs = 30000;
    static constexpr int kArchiveReceiveMs = 300000;

    explicit SyncService(Dependencies dependencies, QObject* parent = nullptr);
    SyncService(Dependencies dependencies, Cloud cloud, QObject* parent = nullptr);
    // Waits for the work it started in the background (the post-upload hook and stamp).
    ~SyncService() override;
    // Over the application's database service and session.
    static Dependencies dependenciesOf(DatabaseService& database, const AuthService& auth);

    // Every row of the signed-in vendor changed after `since` or never acknowledged, as one change
    // set. `restricted` withholds what a reader that is no administrator or manager may not have;
    // `withCloudOnly` false leaves out what counters take from the cloud alone (a peer's set).
    ChangeSet getChangesSince(const QDateTime& since, bool restricted = false, bool withCloudOnly = true) const;
    // What the cloud has not acknowledged: every row not marked synced at its present version (the
    // chat's rows changed after `since`), as the upload sends them.
    ChangeSet getUnacknowledgedChanges(const QDateTime& since) const;
    // Whether the user signed in here may send the administrative categories.
    bool isAdminOrManager() const;
    // A user with a non-empty id is signed in: the cloud work and the table watch run only then.
    bool isCloudSyncEligible() const;
    // The signed-in user's id; empty when nobody is signed in.
    QString currentUserId() const;

    // The merge that takes in change sets; none until one is registered. It must outlive its
    // registration.
    void setMerge(SyncMerge* merge) { m_merge.store(merge); }
    SyncMerge* merge() const { return m_merge.load(); }

    // Hands `changes` to the registered merge; without one this throws and nothing is merged, so
    // no caller moves a cursor over it.
    void applyChanges(const QJsonObject& changes, bool fromCloud, bool skipDelta = false);
    // The same with the sender named (the cloud, or the peer whose user id its signature covers).
    void applyChangesFrom(const QJsonObject& changes, const MergeSource& source, bool skipDelta = false);
    // A merge applied a change set with data: the screens that wait for a first sync refresh.
    void markHasSyncedData();

    // The taxonomy the sign-in sequence refreshes; none until one is registered (those steps are
    // then skipped). It must outlive its registration.
    void setTaxonomy(SyncTaxonomy* taxonomy) { m_taxonomy.store(taxonomy); }

    // ---- the cloud ----

    // Uploads everything changed since the backup cursor (less 120 s) as one change set; when the
    // cloud accepts it, marks synced the rows whose uploaded version it now holds, moves the cursor
    // and starts the post-sync hook. Never throws. Blocking.
    SyncResult backupToServer();
    // Recounts what the next upload would carry and, unless `localOnly`, asks the cloud whether it
    // holds changes for this terminal. Never throws. Blocking.
    void refreshSyncStatus(bool localOnly = false);
    // One tick of the automatic backup: uploads when at least 10 rows (administrator or manager) or
    // 5 (other roles) are pending and the terminal is online. Blocking.
    void performAutoBackup();
    // The cloud catch-up after the network came back: the restore, the upload of what is pending,
    // the taxonomy's refresh and, until it has once completed, the full-history download. Blocking.
    void onConnectivityRestored();
    // Directives and the update check, then pruning; each step on its own. Never throws. Blocking.
    void postSyncHook();

    // Downloads every change since the restore cursor (less 120 s) and merges it; the cursor then
    // becomes the time the request was sent. Never throws. Blocking.
    SyncResult restoreFromServer();
    // One restore request from `since`, merged; with `writeCursor` the cursor becomes the time the
    // request was sent. Leaves isSyncing alone (its callers hold it). Never throws. Blocking.
    bool fetchAndApplyRestore(const QDateTime& since, bool writeCursor, int receiveTimeoutMs = kRestoreReceiveMs);
    // The full-history download: marks itself running at once (isRestoringArchive and its banner
    // text) and downloads on the engine's background pool; nothing when one is running already.
    void runBackgroundArchiveRestore();
    // The sign-in sequence: a first sign-in on this database fills it with the last 90 days and
    // then the whole history in the background; later ones restore, upload what is pending, pass
    // with the peers and refresh the taxonomy. Never throws. Blocking.
    void triggerLoginSync();
    // The shop's chosen part of the global taxonomy, present locally. Throws the database failure
    // when none is open.
    void ensureSelectedTaxonomyHydrated();
    // The sign-out upload of what is pending. Never throws. Blocking.
    void triggerLogoutSync();
    // Deletes what the cloud holds and nobody changed for 540 days, in one transaction; nothing
    // while the LAN side is not running or paused. Never throws. Blocking.
    void pruneOldSyncedLocalTransactions();
    // The full-history downloads the sign-in sequence started since its last reset.
    qint64 archiveRestoreStarts() const { return m_archiveRestoreStarts.load(); }

    // ---- single requests (other domains use these through CloudLookups) ----
    std::optional<std::map<QString, std::vector<QJsonObject>>>
    fetchHistoricalData(const QDateTime& start, const QDateTime& end, const QStringList& entities) override;
    std::optional<QList<Invoice>> searchRemoteInvoices(const QString& query) override;
    std::optional<QJsonObject> fetchRemoteInvoice(const QString& invoiceId) override;
    // The generic single-record fetch under "entities/"; the id travels as one path segment.
    std::optional<QJsonObject> fetchRemoteEntity(const QString& category, const QString& id);
    bool cloudUploadChatMessage(const OrderedJson& message) override;
    ChatPoll cloudPollChat(const QString& since) override;
    // Pushes one stored bank account and marks it synced; failures are logged, never thrown.
    // Throws the database failure when none is open.
    void syncBankAccountToCloud(const QString& accountId);
    // Pushes one stored user and marks it synced; a failed push is logged and thrown on.
    void syncUserToCloud(const QString& userId);
    // The wait before the automatic backup's first period, 0 to 59 s: the same for a user on every
    // start (64-bit FNV-1a of the id's UTF-8 bytes), so a shop's terminals spread over the minute.
    static int autoBackupStartDelaySecs(const QString& userId);
    // Waits until the background work started so far has ended.
    void waitForBackgroundWork();

    // The preference keys of the signed-in user's cursors (vendor id, "_", user id, suffix).
    QString lastBackupKey() const;
    QString lastRestoreKey() const;
    QString archiveCompleteKey() const;

    // ---- state the screens read ----
    bool isSyncing() const { return m_isSyncing.load(); }
    bool isRestoringArchive() const { return m_isRestoringArchive.load(); }
    bool hasPendingRecords() const { return m_hasPendingRecords.load(); }
    qint64 pendingRecordCount() const { return m_pendingRecordCount.load(); }
    bool hasCloudUpdates() const { return m_hasCloudUpdates.load(); }
    bool hasEverSynced() const { return m_hasEverSynced.load(); }
    // Whether the cloud answered its last call (any status); none before the first call.
    std::optional<bool> isCloudReachable() const {
        const int reach = m_cloudReach.load();
        if (reach == 0) return std::nullopt;
        return reach > 0;
    }
    bool updateRequired() const { return m_isUpdateRequired.load(); }
    // The text of a long sync step for the home banner; empty when none runs.
    QString syncStatusMessage() const;
    // A restore into a file without the shop's history tells the banner which category it writes:
    // "Restoring the shop's records: <category> (<place> of <count>)…"; ("", 0, 0) ends it.
    void showRestoreProgress(const QString& category, int place, int count);

    // The engine's shutdown of its cloud state: no transfer counts as running any more.
    void resetTransferState();

Q_SIGNALS:
    void changed();

private:
    SyncMerge& requireMerge() const;
    void notifyListeners();
    void startInBackground(std::function<void()> work);
    SyncResult upload();
    std::optional<QDateTime> storedTime(const QString& key) const;
    QDateTime now() const;
    void setStatusMessage(const QString& message);
    std::optional<QString> bearerToken() const;
    const CloudHttpClient& requireClient() const;
    SyncResult restore();
    void archiveRestore();
    void startArchiveRestoreFromSignIn();
    void afterSignInRestore();
    void runTaxonomyStep(const char* name, const std::function<void(SyncTaxonomy&)>& step);
    bool isOnline() const;
    void pushSingleRecord(const QString& category, const OrderedJson& record, const std::optional<QString>& token);

    Dependencies m_dependencies;
    Cloud m_cloud;
    ChangeSetBuilder m_builder;
    std::atomic<SyncMerge*> m_merge{nullptr};
    std::atomic<SyncTaxonomy*> m_taxonomy{nullptr};

    std::atomic<bool> m_isSyncing{false};
    std::atomic<bool> m_isRestoringArchive{false};
    std::atomic<bool> m_hasPendingRecords{false};
    // 1: the cloud answered its last call; -1: it could not be reached; 0: not asked yet.
    std::atomic<int> m_cloudReach{0};
    // Records how a cloud call ended: answered, or a failure that is (or is not) a lost connection.
    void noteCloudCall(const HttpFailure* failure);
    std::atomic<qint64> m_pendingRecordCount{0};
    std::atomic<bool> m_hasCloudUpdates{false};
    std::atomic<bool> m_hasEverSynced{false};
    std::atomic<bool> m_isUpdateRequired{false};
    std::atomic<qint64> m_archiveRestoreStarts{0};
    mutable std::mutex m_messageMutex;
    QString m_syncStatusMessage; // guarded by m_messageMutex

    QThreadPool m_background;
};
