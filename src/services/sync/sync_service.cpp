/*
 * Provides what the engine's cloud operations lean on: construction, the hand-over of change sets,
 * the per-user preference keys, the clock and a small background pool. Outgoing sets come from the
 * builder, which reads the database and session through the injected dependencies; incoming ones
 * go to whichever merge is registered at that moment. Flags are atomics that any thread may set,
 * and notifyListeners then queues the signal to this object's own thread. Hooks missing from the
 * cloud settings have fallbacks here, so an engine built without them still answers.
 */
#include "services/sync/sync_service.h"

#include <QDebug>
#include <QMetaObject>

#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/merge/sync_merge.h"
#include "utils/app_exception.h"
#include "utils/preferences.h"
#include "utils/system_time.h"

SyncService::SyncService(Dependencies dependencies, QObject* parent)
    : SyncService(std::move(dependencies), Cloud{}, parent) {}

// By the time m_builder is built the parameter has been moved from, so it reads m_dependencies;
// that needs m_dependencies declared before m_builder in the class.
SyncService::SyncService(Dependencies dependencies, Cloud cloud, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies)), m_cloud(std::move(cloud)),
      m_builder(m_dependencies.database, m_dependencies.session) {
    // The hook and the stamp after an upload: a few at most, never holding up the next transfer.
    m_background.setMaxThreadCount(2);
}

// Queued tasks capture `this`, so the wait has to happen while the members still exist.
SyncService::~SyncService() { m_background.waitForDone(); }

// The lambdas hold references, so `database` and `auth` must outlive the service. Each call asks
// them again, which lets a new sign-in or another open database take effect without rebuilding
// anything.
SyncService::Dependencies SyncService::dependenciesOf(DatabaseService& database, const AuthService& auth) {
    return Dependencies{
        [&database] { return database.db(); },
        [&auth] {
            return ChangeSetSession{auth.currentVendorId(), auth.currentUserRole()};
        },
    };
}

ChangeSet SyncService::getChangesSince(const QDateTime& since, bool restricted, bool withCloudOnly) const {
    return m_builder.build(since, restricted, withCloudOnly);
}

ChangeSet SyncService::getUnacknowledgedChanges(const QDateTime& since) const {
    return m_builder.build(since, false, true, true);
}

bool SyncService::isAdminOrManager() const { return ChangeSetBuilder::isAdminOrManager(m_dependencies.session().role); }

bool SyncService::isCloudSyncEligible() const { return !currentUserId().isEmpty(); }

QString SyncService::currentUserId() const { return m_cloud.userId ? m_cloud.userId() : QString(); }

SyncMerge& SyncService::requireMerge() const {
    SyncMerge* merge = m_merge.load();
    if (!merge) {
        qDebug() << "SyncService: ✗ No merge is registered; the change set is not applied";
        throw AppException(QStringLiteral("SyncService: no merge is registered, so the changes cannot be applied."));
    }
    return *merge;
}

void SyncService::applyChanges(const QJsonObject& changes, bool fromCloud, bool skipDelta) {
    requireMerge().applyChanges(changes, fromCloud, skipDelta);
}

void SyncService::applyChangesFrom(const QJsonObject& changes, const MergeSource& source, bool skipDelta) {
    requireMerge().applyChangesFrom(changes, source, skipDelta);
}

void SyncService::markHasSyncedData() {
    m_hasEverSynced.store(true);
    notifyListeners();
}


// The queued connection holds even when the caller is already on this object's thread, so a slot
// never runs inside the method that changed the state.
void SyncService::notifyListeners() {
    // Listeners are told on this object's thread, whichever thread changed the state.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT changed(); }, Qt::QueuedConnection);
}

void SyncService::startInBackground(std::function<void()> work) {
    // An exception leaving a pool task would end the process, so failures are logged here; whoever
    // queued the work never hears of them.
    m_background.start([work = std::move(work)] {
        try {
            work();
        } catch (const std::exception& e) {
            qDebug() << "SyncService: background work failed (non-fatal):" << e.what();
        }
    });
}

void SyncService::waitForBackgroundWork() { m_background.waitForDone(); }

// Vendor "v1" and user "u2" give "v1_u2_last_cloud_backup_time". Changing the format orphans
// stored cursors, and the next upload then starts from the full history.
QString SyncService::lastBackupKey() const {
    const QString user = m_cloud.userId ? m_cloud.userId() : QString();
    return m_dependencies.session().vendorId + u'_' + user + QStringLiteral("_last_cloud_backup_time");
}

QString SyncService::lastRestoreKey() const {
    const QString user = m_cloud.userId ? m_cloud.userId() : QString();
    return m_dependencies.session().vendorId + u'_' + user + QStringLiteral("_last_cloud_restore_time");
}

QString SyncService::archiveCompleteKey() const {
    const QString user = m_cloud.userId ? m_cloud.userId() : QString();
    return m_dependencies.session().vendorId + u'_' + user + QStringLiteral("_archive_restore_complete");
}

// Missing preferences, a missing or empty value and unparsable text all count as no cursor, so a
// damaged entry costs a wider pass and not a failure.
std::optional<QDateTime> SyncService::storedTime(const QString& key) const {
    if (!m_cloud.preferences) return std::nullopt;
    const auto text = m_cloud.preferences->getString(key);
    if (!text || text->isEmpty()) return std::nullopt;
    const QDateTime at = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!at.isValid()) return std::nullopt;
    return at;
}

QDateTime SyncService::now() const {
    return m_cloud.systemTime ? m_cloud.systemTime->now() : QDateTime::currentDateTime();
}

void SyncService::resetTransferState() {
    m_isSyncing.store(false);
    m_isRestoringArchive.store(false);
    setStatusMessage(QString());
}

// The multiplication wraps modulo 2^64, as the hash requires. An empty id skips the loop and
// yields the start value's remainder, 17.
int SyncService::autoBackupStartDelaySecs(const QString& userId) {
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : userId.toUtf8()) {
        // Where char is signed, a byte such as 0xC3 would widen to a negative number; going
        // through quint8 keeps it at 195, so the delay is the same on every platform.
        hash ^= quint64(quint8(byte));
        hash *= 0x100000001b3ULL;
    }
    return int(hash % 60);
}
