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
#include "services/sync/change_set_builder.h"
#include "services/sync/sync_merge.h"

class AppDatabase;
class AuthService;
class CloudHttpClient;
class DatabaseService;
class Preferences;
class SyncMerge;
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
class SyncService : public QObject {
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
    };

    // The results of this engine's cloud operations.
    static inline const QString kAlreadySyncing = QStringLiteral("Sync already in progress");
    static inline const QString kAuthRequired = QStringLiteral("Authentication required");
    static inline const QString kNothingToBackup = QStringLiteral("Nothing to backup");
    static inline const QString kBackupSuccessful = QStringLiteral("Backup successful");
    static inline const QString kBackupFailedPrefix = QStringLiteral("Backup failed: ");

    explicit SyncService(Dependencies dependencies, QObject* parent = nullptr);
    SyncService(Dependencies dependencies, Cloud cloud, QObject* parent = nullptr);
    // Waits for the work it started in the background (the post-upload hook and stamp).
    ~SyncService() override;
    // Over the application's database service and session.
    static Dependencies dependenciesOf(DatabaseService& database, const AuthService& auth);

    // Every row of the signed-in vendor changed after `since` or never acknowledged, as one change
    // set. `restricted` withholds what a reader that is no administrator or manager may not have.
    ChangeSet getChangesSince(const QDateTime& since, bool restricted = false) const;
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
    Invoice jsonToInvoice(const QJsonObject& invoice) const;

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
    // The cloud catch-up after the network came back: uploads what is pending (the download and
    // the taxonomy and archive steps join with the restore). Blocking.
    void onConnectivityRestored();
    // Directives and the update check; pruning joins later. Never throws. Blocking.
    void postSyncHook();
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
    bool updateRequired() const { return m_isUpdateRequired.load(); }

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

    Dependencies m_dependencies;
    Cloud m_cloud;
    ChangeSetBuilder m_builder;
    std::atomic<SyncMerge*> m_merge{nullptr};

    std::atomic<bool> m_isSyncing{false};
    std::atomic<bool> m_isRestoringArchive{false};
    std::atomic<bool> m_hasPendingRecords{false};
    std::atomic<qint64> m_pendingRecordCount{0};
    std::atomic<bool> m_hasCloudUpdates{false};
    std::atomic<bool> m_hasEverSynced{false};
    std::atomic<bool> m_isUpdateRequired{false};

    QThreadPool m_background;
};
