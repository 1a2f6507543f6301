// The cloud side of the sync engine: the upload and its acknowledgement, the status counts and the
// automatic backup's tick.
#include <QDebug>
#include <QTimeZone>

#include "database/app_database.h"
#include "database/core/database.h"
#include "database/daos/pending_counts.h"
#include "database/daos/sync_pruning.h"
#include "services/cloud/cloud_http_client.h"
#include "services/sync/sync_acknowledgement.h"
#include "services/change_sets/lan_cursor_keys.h"
#include "services/sync/sync_cloud_support.h"
#include "services/sync/sync_service.h"
#include "utils/error_handler.h"
#include "utils/preferences.h"

namespace {

using sync_cloud::failureTypeName;
using sync_cloud::historyStart;
constexpr qint64 kUploadOverlapSecs = sync_cloud::kOverlapSecs;

} // namespace

// The exchange makes check and claim one step: of two simultaneous callers one gets false and goes
// on, the other leaves without touching the flag it does not own. upload() turns its exceptions
// into results, so the release below is reached.
SyncResult SyncService::backupToServer() {
    if (m_isSyncing.exchange(true)) return {false, kAlreadySyncing};
    notifyListeners();
    const SyncResult result = upload();
    m_isSyncing.store(false);
    notifyListeners();
    // An empty upload is a success too, so the message has to be compared as well: with nothing
    // sent, neither the hook nor the stamp starts. Both start after the flag is released, so they
    // do not hold up the next transfer.
    if (result.success && result.message == kBackupSuccessful) {
        startInBackground([this] { postSyncHook(); });
        if (m_cloud.stampCloudSync) startInBackground(m_cloud.stampCloudSync);
    }
    return result;
}

// Runs in a fixed order: token, cursor, change set, request, marking of rows, cursor. Leaving
// early at any step keeps the cursor where it was, so the next upload covers the same span again.
// The caller must already hold m_isSyncing.
SyncResult SyncService::upload() {
    try {
        const std::optional<QString> token = m_cloud.accessToken ? m_cloud.accessToken() : std::nullopt;
        if (!token || token->isEmpty()) return {false, kAuthRequired};

        const std::optional<QDateTime> cursor = storedTime(lastBackupKey());
        // With a cursor of 10:00:00 and the overlap of 120 s, `since` is 09:58:00. Without a
        // readable cursor the upload reaches back to the history start.
        const QDateTime since = cursor ? cursor->addSecs(-kUploadOverlapSecs) : historyStart();
        qDebug().noquote() << QStringLiteral("─── CLOUD UPLOAD: START (since ") + since.toString(Qt::ISODateWithMs) +
                                  QStringLiteral(") ───");

        // Each row goes until the cloud acknowledges it at its present version: an upload sends what
        // changed since the last, not again what the overlap before the cursor still holds.
        const ChangeSet changes = getUnacknowledgedChanges(since);
        if (changes.isEmpty()) {
            qDebug() << "CLOUD UPLOAD: No local changes found";
            m_hasPendingRecords.store(false);
            return {true, kNothingToBackup};
        }
        qDebug().noquote() << QStringLiteral("CLOUD UPLOAD: Sending %1 records in %2 categories")
                                  .arg(changes.recordCount())
                                  .arg(changes.categories.size());

        // The parsed set is kept beside the body, which is moved into the request: the marking
        // further down must work from exactly what was sent, not from rows that may have changed
        // during the transfer.
        std::optional<OrderedJson> data = OrderedJson::parse(changes.json);
        if (!data) throw AppException(QStringLiteral("the change set is not JSON"));
        const QString vendorId = m_dependencies.session().vendorId;
        OrderedJson body = OrderedJson::object();
        body.insert(QStringLiteral("vendorId"), vendorId);
        body.insert(QStringLiteral("data"), *data);

        // Having no client is raised as a connection failure, so it takes the same path through
        // the handler below as a server that could not be reached.
        if (!m_cloud.client) throw HttpFailure(HttpFailureKind::ConnectionError, QStringLiteral("no cloud client"));
        HttpRequest request = HttpRequest::post(QStringLiteral("backup"), std::move(body));
        request.setBearer(*token);
        const HttpResponse response = m_cloud.client->send(std::move(request));
        // Noted before the status is looked at, because an answer with an error status still shows
        // that the cloud can be reached.
        noteCloudCall(nullptr);

        if (response.statusCode != 200 && response.statusCode != 202) {
            qDebug().noquote()
                << QStringLiteral("SyncService: Backup failed with status %1: ").arg(response.statusCode) +
                       response.bodyText();
            return {false, kBackupFailedPrefix + response.bodyText()};
        }
        qDebug().noquote() << QStringLiteral("SyncService: Backup successful (Status %1)").arg(response.statusCode);
        // The cloud has already accepted the set, so a local failure from here on is only logged
        // and the upload still reports success. Rows left unmarked go out again next time.
        try {
            const auto rejections = sync_acknowledgement::parseRejections(response.body);
            if (!rejections.isEmpty())
                qDebug().noquote() << QStringLiteral(
                                          "SyncService: /backup rejected %1 record(s); left unsynced to retry: ")
                                              .arg(sync_acknowledgement::rejectedCount(rejections)) +
                                          sync_acknowledgement::describe(rejections);
            // Marking comes before the cursor. If either call throws, the cursor is not written;
            // the other way round, it could pass rows that were never marked. The rejections go to
            // both calls so that refused records stay unsynced.
            const std::shared_ptr<AppDatabase> db = m_dependencies.database();
            sync_acknowledgement::markVendorTaxonomySynced(*db, vendorId, *data, rejections);
            sync_acknowledgement::markBackupRecordsAsSynced(*db, vendorId, *data, rejections);
            if (m_cloud.preferences)
                m_cloud.preferences->setString(lastBackupKey(), now().toUTC().toString(Qt::ISODateWithMs));
        } catch (const std::exception& e) {
            qDebug().noquote()
                << QStringLiteral("SyncService: Failed to mark changes synced — cursor not advanced, will retry next "
                                  "cycle: ") +
                       QString::fromUtf8(e.what());
        }
        // Recounts after the marking, so the screens see what is still pending; the local form
        // sends no second request to the cloud.
        refreshSyncStatus(true);
        return {true, kBackupSuccessful};
    } catch (const HttpFailure& failure) {
        // Must come first, since the next condition reads the reach this call stores.
        noteCloudCall(&failure);
        // Only an unreachable cloud on a working network gets the text that the changes are kept.
        // A failed TLS handshake is left out and gets the general message for its failure, as does
        // a terminal that is offline.
        if (m_cloudReach.load() < 0 && isOnline() && !failure.tlsHandshakeFailed()) {
            qDebug().noquote() << QStringLiteral("SyncService: Backup ") + failureTypeName(failure.kind()) +
                                      QStringLiteral(": the network is up but the cloud server did not answer: ") +
                                      failure.message();
            return {false, kCloudUnreachable};
        }
        qDebug().noquote() << QStringLiteral("SyncService: Backup ") + failureTypeName(failure.kind()) +
                                  QStringLiteral(": ") + failure.message();
        return {false, AppErrorHandler::toUserMessage(failure)};
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("SyncService: Backup unexpected error: ") + QString::fromUtf8(e.what());
        return {false, AppErrorHandler::kUnexpected};
    } catch (...) {
        qDebug() << "SyncService: Backup unexpected error";
        return {false, AppErrorHandler::kUnexpected};
    }
}

// Works in two halves: a local count of pending rows, then the optional question to the cloud. The
// count is stored before the request, so a slow or failed answer cannot hold it back.
void SyncService::refreshSyncStatus(bool localOnly) {
    try {
        const std::optional<QDateTime> cursor = storedTime(lastBackupKey());
        const qint64 sinceMs = (cursor ? *cursor : historyStart()).toMSecsSinceEpoch();
        const ChangeSetSession session = m_dependencies.session();
        // With no vendor the flags keep their last values and no signal is sent.
        if (session.vendorId.isEmpty()) return;

        const std::shared_ptr<AppDatabase> db = m_dependencies.database();
        qint64 pending = 0;
        {
            // Read beside the writer: a bill or a search never waits for the status.
            const ReportReads onReader;
            // The enclosing block ends the reader scope before the cloud request, so it is not
            // held through a network wait.
            pending = pending_counts::count(db->connection(), session.vendorId, sinceMs,
                                            ChangeSetBuilder::isAdminOrManager(session.role));
        }
        m_pendingRecordCount.store(pending);
        m_hasPendingRecords.store(pending > 0);

        const QString restoreKey = lastRestoreKey();
        // Read as raw text and not through storedTime, because the status request sends it back
        // unchanged as lastSyncTime.
        const std::optional<QString> restoreCursor =
            m_cloud.preferences ? m_cloud.preferences->getString(restoreKey) : std::nullopt;
        if (!localOnly) {
            // Without a restore cursor there is no time to ask about, so updates are assumed and
            // no request is made. With a cursor but no token the flag keeps its last value.
            if (!restoreCursor) {
                m_hasCloudUpdates.store(true);
            } else if (const auto token = m_cloud.accessToken ? m_cloud.accessToken() : std::nullopt) {
                // This inner handler keeps a failed request from skipping the LAN check and the
                // notification below. It clears the flag, whereas an answer with a status other
                // than 200 leaves it alone.
                try {
                    if (!m_cloud.client)
                        throw HttpFailure(HttpFailureKind::ConnectionError, QStringLiteral("no cloud client"));
                    HttpRequest request = HttpRequest::get(QStringLiteral("status"));
                    request.query = {{QStringLiteral("lastSyncTime"), *restoreCursor}};
                    request.setBearer(*token);
                    const HttpResponse response = m_cloud.client->send(std::move(request));
                    noteCloudCall(nullptr);
                    if (response.statusCode == 200 && response.body.isObject())
                        m_hasCloudUpdates.store(response.body.toObject().value(QStringLiteral("status")).toString() ==
                                                QLatin1String("SUCCESS"));
                } catch (const HttpFailure& failure) {
                    noteCloudCall(&failure);
                    m_hasCloudUpdates.store(false);
                } catch (const std::exception&) {
                    m_hasCloudUpdates.store(false);
                }
            }
        }
        // A pull from a peer counts as a sync too: the LAN side keeps one cursor per peer.
        bool lanCursor = false;
        if (m_cloud.preferences)
            for (const QString& key : m_cloud.preferences->keys())
                if (key.startsWith(lan_cursors::kPrefix)) {
                    lanCursor = true;
                    break;
                }
        // Worked out afresh on each call: a single cursor, whether backup, restore or LAN, is
        // enough to make it true.
        m_hasEverSynced.store(cursor.has_value() || restoreCursor.has_value() || lanCursor);
        notifyListeners();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Error refreshing sync status: ") + QString::fromUtf8(e.what());
    }
}

void SyncService::performAutoBackup() {
    // A cheap early exit that claims nothing. A transfer may still start between this test and the
    // upload, and then the exchange in backupToServer turns this tick away.
    if (!isCloudSyncEligible() || m_isSyncing.load() || m_isRestoringArchive.load()) return;
    // The local recount supplies the number compared below, so a tick under the threshold costs no
    // network traffic.
    refreshSyncStatus(true);
    const qint64 pending = m_pendingRecordCount.load();
    qDebug().noquote()
        << QStringLiteral("SyncService: [CLOUD SYNC] Auto-backup check: %1 records pending.").arg(pending);
    // Seven pending rows upload under another role but wait under an administrator or manager,
    // until there are ten.
    const qint64 threshold = isAdminOrManager() ? 10 : 5;
    if (pending < threshold) return;
    try {
        // A missing check counts as online, while one that throws counts as offline and ends the
        // tick.
        if (m_cloud.isOnline && !m_cloud.isOnline()) return;
    } catch (...) {
        return;
    }
    qDebug().noquote() << QStringLiteral("Auto-backup: %1 records, uploading…").arg(pending);
    const SyncResult result = backupToServer();
    qDebug().noquote() << QStringLiteral("Auto-backup: ") + result.message;
}

// A null `failure` means a response arrived, whatever its status.
void SyncService::noteCloudCall(const HttpFailure* failure) {
    if (!failure) {
        m_cloudReach.store(1);
        return;
    }
    switch (failure->kind()) {
    case HttpFailureKind::ConnectionTimeout:
    case HttpFailureKind::SendTimeout:
    case HttpFailureKind::ReceiveTimeout:
    case HttpFailureKind::ConnectionError: m_cloudReach.store(-1); break;
    // An answer came (a status outside 2xx), or the call was ours to end: the server is there.
    case HttpFailureKind::BadResponse: m_cloudReach.store(1); break;
    // The remaining kinds say nothing about the server, so the last known reach stands.
    default: break;
    }
}

// Local retention: what the cloud holds and nobody changed for 540 days leaves this terminal.
void SyncService::pruneOldSyncedLocalTransactions() {
    // Without a LAN hook nothing is pruned, the same as when the LAN side is stopped or paused.
    if (!m_cloud.lanActive || !m_cloud.lanActive()) return;
    try {
        // The retention is in seconds and the cut in milliseconds: 46,656,000 s become
        // 46,656,000,000 ms, which needs the constant's 64-bit type.
        const qint64 cutoffMs = now().toMSecsSinceEpoch() - kLocalRetentionSecs * 1000;
        const QString vendorId = m_dependencies.session().vendorId;
        const std::shared_ptr<AppDatabase> db = m_dependencies.database();
        const qint64 deleted = sync_pruning::pruneBefore(db->connection(), cutoffMs);
        // When no row was deleted, the recorded cut stays as it is.
        if (deleted == 0 || !m_cloud.preferences || vendorId.isEmpty()) return;
        // The repairs leave alone what lies before the cut: its history is gone from here.
        const QString key = vendorId + QStringLiteral("_pruned_before");
        const std::optional<qint64> recorded = m_cloud.preferences->getInt(key);
        // The recorded cut only moves forward. With 1000 stored, a cut of 900, as after the clock
        // was set back, is ignored and 1100 replaces it; lowering it would expose periods whose
        // rows are already gone to the repairs.
        if (!recorded || *recorded < cutoffMs) m_cloud.preferences->setInt(key, cutoffMs);
        qDebug().noquote() << QStringLiteral("SyncService: Pruned %1 local rows older than %2")
                                  .arg(deleted)
                                  .arg(QDateTime::fromMSecsSinceEpoch(cutoffMs).toUTC().toString(Qt::ISODateWithMs));
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("SyncService: Error pruning old synced local transactions: ") +
                                  QString::fromUtf8(e.what());
    }
}
