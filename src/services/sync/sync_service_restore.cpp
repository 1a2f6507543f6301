// The cloud's changes coming down: the restore, the sign-in sequence with its two-phase first fill,
// the sign-out upload, the reconnect catch-up and the post-sync hook.
#include <QDebug>
#include <future>

#include "services/books/journal_rebuild_service.h"
#include "database/app_database.h"
#include "database/daos/product_dao.h"
#include "database/daos/user_dao.h"
#include "database/daos/vendor_dao.h"
#include "database/mappers/vendor_mapper.h"
#include "services/cloud/cloud_http_client.h"
#include "services/sync/sync_cloud_support.h"
#include "services/sync/sync_service.h"
#include "services/sync/sync_taxonomy.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"
#include "utils/preferences.h"

namespace {

// The first sign-in's quick fill reaches back 90 days; the rest comes in the background.
constexpr qint64 kOperationalHydrationSecs = 7776000;
// The full-history download may be large: its whole call is bounded, but far beyond a restore's.
constexpr int kArchiveWholeCallMs = 30 * 60 * 1000;
// A sign-in sequence starts at most this many full-history downloads.
constexpr qint64 kMaxArchiveStarts = 3;

QString text(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The restore cursor is stored in this form as well as sent in it, so a change of the terminal's
// time zone leaves the stored instant the same.
QString isoUtc(const QDateTime& at) { return at.toUTC().toString(Qt::ISODateWithMs); }

} // namespace

QString SyncService::syncStatusMessage() const {
    // The message is written by the background archive download as well as by the sign-in
    // sequence, so it is copied out under the lock.
    std::lock_guard lock(m_messageMutex);
    return m_syncStatusMessage;
}

void SyncService::setStatusMessage(const QString& message) {
    std::lock_guard lock(m_messageMutex);
    m_syncStatusMessage = message;
}

// An empty category clears the message. Otherwise place and count are shown as given, so products,
// 3 and 12 read "products (3 of 12)"; place must already count from one.
void SyncService::showRestoreProgress(const QString& category, int place, int count) {
    setStatusMessage(category.isEmpty() ? QString()
                                        : QStringLiteral("Restoring the shop's records: %1 (%2 of %3)…")
                                              .arg(category)
                                              .arg(place)
                                              .arg(count));
    // The message lock is released by now, so a listener may call syncStatusMessage from its
    // callback without deadlock.
    notifyListeners();
}

// A missing token callback, no token and an empty token all become nullopt, which leaves callers a
// single case to test.
std::optional<QString> SyncService::bearerToken() const {
    std::optional<QString> token = m_cloud.accessToken ? m_cloud.accessToken() : std::nullopt;
    if (token && token->isEmpty()) return std::nullopt;
    return token;
}

// A missing client is thrown as a connection failure, so it takes the same catch branches as a
// lost network. Call it inside a try.
const CloudHttpClient& SyncService::requireClient() const {
    if (!m_cloud.client) throw HttpFailure(HttpFailureKind::ConnectionError, QStringLiteral("no cloud client"));
    return *m_cloud.client;
}

// With no probe set the terminal counts as online; a probe that throws counts as offline.
bool SyncService::isOnline() const {
    try {
        return !m_cloud.isOnline || m_cloud.isOnline();
    } catch (...) {
        return false;
    }
}

// ---- the restore ----

SyncResult SyncService::restoreFromServer() {
    // The exchange tests and takes the flag in one atomic step: of two threads arriving together,
    // one goes on and the other gets kAlreadySyncing. The loser must not clear the flag, which
    // belongs to the winner.
    if (m_isSyncing.exchange(true)) return {false, kAlreadySyncing};
    notifyListeners();
    // What goes wrong in restore() comes back as a SyncResult and not as an exception, which is
    // why the flag can be released by a plain store on the next line.
    const SyncResult result = restore();
    m_isSyncing.store(false);
    notifyListeners();
    // The hook starts after the flag is down and in the background, so the caller does not wait
    // for directives or pruning.
    if (result.success) startInBackground([this] { postSyncHook(); });
    return result;
}

// Expects the caller to hold m_isSyncing, as restoreFromServer does. The cursor moves forward as
// the last part of a successful download; each failure path before that leaves it alone, so the
// next restore asks for the same range again.
SyncResult SyncService::restore() {
    try {
        const std::optional<QString> token = bearerToken();
        if (!token) return {false, kAuthRequired};

        // The keys of the user this restore began for, whoever is signed in when it ends.
        const QString cursorKey = lastRestoreKey();
        const std::optional<QDateTime> cursor = storedTime(cursorKey);
        const bool first = !cursor;
        // Asking from kOverlapSecs before the cursor means records near it can arrive a second
        // time. Without a cursor the request reaches back to the year 2000 and thus takes the
        // whole history in one answer.
        const QString since =
            cursor ? isoUtc(cursor->addSecs(-sync_cloud::kOverlapSecs)) : QStringLiteral("2000-01-01T00:00:00");
        qDebug().noquote() << QStringLiteral("SyncService: Requesting restore from server since ") + since;

        HttpRequest request = HttpRequest::get(QStringLiteral("restore"));
        request.query = {{QStringLiteral("lastSyncTime"), since}};
        request.setBearer(*token);
        // What reaches the cloud after this moment is not in the answer: the next restore asks
        // from here, however long this answer takes.
        const QDateTime sentAt = now();
        const HttpResponse response = requireClient().send(std::move(request));
        if (response.statusCode != 200) {
            qDebug().noquote()
                << QStringLiteral("SyncService: Restore failed with status %1: ").arg(response.statusCode) +
                       response.bodyText();
            return {false, kRestoreFailedPrefix + response.bodyText()};
        }
        // A body that is not an object turns into an empty one here, so it too ends in the
        // exception below and not in an empty change set.
        const QJsonValue data = response.body.toObject().value(QStringLiteral("data"));
        if (!data.isObject()) throw AppException(QStringLiteral("the restore answer holds no change set"));
        const QJsonObject changes = data.toObject();
        qDebug().noquote()
            << QStringLiteral("SyncService: Received %1 change categories from server").arg(changes.size());
        // Has to come before the cursor is written: if applying throws, the old cursor stands and
        // the changes are fetched again.
        applyChanges(changes, true, first);
        // If the request left at 10:00 and applying ended at 10:05, 10:00 is stored, so a change
        // that reached the cloud at 10:02 falls into the next restore.
        if (m_cloud.preferences) m_cloud.preferences->setString(cursorKey, isoUtc(sentAt));
        m_hasCloudUpdates.store(false);
        refreshSyncStatus(true);
        return {true, kRestoreSuccessful};
    } catch (const HttpFailure& failure) {
        qDebug().noquote() << QStringLiteral("SyncService: Restore ") + sync_cloud::failureTypeName(failure.kind()) +
                                  QStringLiteral(": ") + failure.message();
        return {false, AppErrorHandler::toUserMessage(failure)};
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("SyncService: Restore unexpected error: ") + text(e);
        return {false, AppErrorHandler::kUnexpected};
    } catch (...) {
        qDebug() << "SyncService: Restore unexpected error";
        return {false, AppErrorHandler::kUnexpected};
    }
}

// The first fill's counterpart of restore(): the caller chooses the start, and every failure is
// just false. It does not touch m_isSyncing; phase one takes that flag around the call, while the
// archive download runs under m_isRestoringArchive.
bool SyncService::fetchAndApplyRestore(const QDateTime& since, bool writeCursor, int receiveTimeoutMs) {
    try {
        const std::optional<QString> token = bearerToken();
        if (!token) return false;
        const QString cursorKey = lastRestoreKey();
        HttpRequest request = HttpRequest::get(QStringLiteral("restore"));
        request.query = {{QStringLiteral("lastSyncTime"), isoUtc(since)}};
        request.timeouts.receiveMs = receiveTimeoutMs;
        // A receive limit above the usual restore's identifies the full-history download, whose
        // whole call may then take 1,800,000 ms. Otherwise the request keeps its default total.
        if (receiveTimeoutMs > kRestoreReceiveMs) request.timeouts.totalMs = kArchiveWholeCallMs;
        request.setBearer(*token);
        const QDateTime sentAt = now();
        const HttpResponse response = requireClient().send(std::move(request));
        if (response.statusCode != 200) return false;
        const QJsonValue data = response.body.toObject().value(QStringLiteral("data"));
        if (!data.isObject()) throw AppException(QStringLiteral("the restore answer holds no change set"));
        applyChanges(data.toObject(), true, true);
        // Phase one writes the cursor although it fetched just 90 days, so later restores start
        // near that moment and do not ask for older records. Those come with the archive download,
        // which passes false and leaves the cursor alone.
        if (writeCursor) {
            if (m_cloud.preferences) m_cloud.preferences->setString(cursorKey, isoUtc(sentAt));
            m_hasCloudUpdates.store(false);
        }
        return true;
    } catch (const HttpFailure& failure) {
        qDebug().noquote() << QStringLiteral("_fetchAndApplyRestore error: ") + AppErrorHandler::toUserMessage(failure);
        return false;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("_fetchAndApplyRestore error: ") + text(e);
        return false;
    } catch (...) {
        qDebug() << "_fetchAndApplyRestore error: unknown";
        return false;
    }
}

void SyncService::runBackgroundArchiveRestore() {
    // One archive download runs at a time. The flag is taken here but released in archiveRestore,
    // on the background task, so it stays up after this method returns.
    if (m_isRestoringArchive.exchange(true)) return;
    setStatusMessage(kArchiveMessage);
    notifyListeners();
    startInBackground([this] { archiveRestore(); });
}

void SyncService::archiveRestore() {
    // The key is read before the long download, so the completion flag goes under the key in force
    // when the download began.
    const QString completeKey = archiveCompleteKey();
    qDebug() << "[CLOUD SYNC] Phase 2/2: Starting Full History Download (Background)...";
    try {
        if (fetchAndApplyRestore(sync_cloud::historyStart(), false, kArchiveReceiveMs)) {
            if (m_cloud.preferences) {
                // Set after the whole history has been applied. Until then the flag reads as
                // false, and a later sign-in or reconnect starts the download again from the
                // beginning.
                m_cloud.preferences->setBool(completeKey, true);
                // The cloud's whole history holds every record's entry: the journal's backfill
                // would walk it all to find nothing missing.
                JournalRebuildService::markBackfillDone(*m_cloud.preferences, m_dependencies.session().vendorId);
            }
            qDebug() << "[CLOUD SYNC] Phase 2/2: Full History Download complete.";
        } else {
            qDebug() << "[CLOUD SYNC] Phase 2/2: Full History Download failed — will retry on next login.";
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("[CLOUD SYNC] Phase 2/2: Unexpected error during background restore — ") +
                                  text(e);
    }
    // Success, a false return and a caught exception all come through here. While this flag is up,
    // the sign-in, sign-out and reconnect sequences return at once, so leaving it set would block
    // them.
    m_isRestoringArchive.store(false);
    setStatusMessage(QString());
    notifyListeners();
    try {
        refreshSyncStatus(true);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("_runBackgroundArchiveRestore: post-archive status refresh failed — ") +
                                  text(e);
    }
}

void SyncService::startArchiveRestoreFromSignIn() {
    // The count is reset at each sign-in: starts at 0, 1 and 2 go ahead, a fourth call returns.
    // The reconnect path calls runBackgroundArchiveRestore directly and is not counted.
    if (m_archiveRestoreStarts.load() >= kMaxArchiveStarts) return;
    ++m_archiveRestoreStarts;
    runBackgroundArchiveRestore();
}

// ---- sign-in and sign-out ----

void SyncService::afterSignInRestore() {
    // An exception from the callback is logged and goes no further, so the sign-in sequence
    // carries on with the archive and the upload.
    if (!m_cloud.afterSignInRestore) return;
    try {
        m_cloud.afterSignInRestore();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("SyncService: [CLOUD SYNC] After the sign-in restore: ") + text(e);
    }
}

// Runs in order: the stale-cursor check, the download, the upload of pending records, the peers,
// the taxonomy. Apart from the archive download and the post-sync hook it works on the calling
// thread, so the caller waits through the network requests.
void SyncService::triggerLoginSync() {
    if (!isCloudSyncEligible() || m_isSyncing.load() || m_isRestoringArchive.load()) return;
    // Whether this sequence holds isSyncing, so that a failure lets go of its own hold only.
    bool holding = false;
    try {
        m_archiveRestoreStarts.store(0);
        if (!isOnline()) return;

        Preferences* preferences = m_cloud.preferences;
        if (storedTime(lastRestoreKey())) {
            const auto db = m_dependencies.database();
            const QString vendorId = m_dependencies.session().vendorId;
            // One user row still counts as an empty database: no products and one user resets the
            // marks, no products and two users does not. Without the reset the restore would ask
            // from the old cursor, and the lost records would not come back.
            if (db->productDao().getProductCount(vendorId) == 0 && db->userDao().getUserCount() <= 1) {
                qDebug() << "triggerLoginSync: local DB is empty but sync state exists — resetting for full restore "
                            "(DB was likely deleted without clearing prefs).";
                if (preferences) {
                    preferences->remove(lastRestoreKey());
                    preferences->remove(lastBackupKey());
                    preferences->setBool(archiveCompleteKey(), false);
                }
            }
        }

        // Read afresh, because the reset above may just have removed the cursor.
        const bool hasCursor = storedTime(lastRestoreKey()).has_value();
        const bool archiveComplete = preferences && preferences->getBool(archiveCompleteKey()).value_or(false);
        if (!hasCursor) {
            qDebug() << "[CLOUD SYNC] Phase 1/2: Starting Operational Hydration (recent 90 days)...";
            // Another transfer that began meanwhile keeps the cloud; the next sign-in tries again.
            if (m_isSyncing.exchange(true)) return;
            holding = true;
            setStatusMessage(kSettingUpMessage);
            notifyListeners();
            const bool hydrated = fetchAndApplyRestore(now().addSecs(-kOperationalHydrationSecs), true);
            // Let go before the steps below, since the upload further down is skipped while this
            // flag is up.
            m_isSyncing.store(false);
            holding = false;
            setStatusMessage(QString());
            notifyListeners();
            // After a failed phase one the archive is not started and no cursor has been written,
            // so the next sign-in begins again with phase one.
            if (hydrated) {
                qDebug() << "[CLOUD SYNC] Phase 1/2: Operational Hydration complete.";
                afterSignInRestore();
                startArchiveRestoreFromSignIn();
            }
        } else {
            // This call takes and releases m_isSyncing itself, so holding stays false on this
            // branch.
            const SyncResult restored = restoreFromServer();
            qDebug().noquote() << QStringLiteral("SyncService: [CLOUD SYNC] Sign-in restore: ") + restored.message;
            if (restored.success) afterSignInRestore();
            // Depends on the stored flag alone: an unfinished history is fetched even when the
            // restore just above failed.
            if (!archiveComplete) startArchiveRestoreFromSignIn();
        }

        // While the archive is running the upload is left out of this sign-in; archiveRestore
        // refreshes the status itself when it ends.
        if (!m_isRestoringArchive.load()) {
            refreshSyncStatus(false);
            if (m_pendingRecordCount.load() > 0 && !m_isSyncing.load() && isOnline()) {
                const SyncResult uploaded = backupToServer();
                qDebug().noquote() << QStringLiteral("SyncService: [CLOUD SYNC] Sign-in upload: ") + uploaded.message;
            }
        }

        if (m_cloud.hasPeers && m_cloud.hasPeers() && m_cloud.syncWithPeers) m_cloud.syncWithPeers();

        // The three taxonomy steps run side by side; the sequence waits for all of them.
        auto hydrate = std::async(std::launch::async, [this] { ensureSelectedTaxonomyHydrated(); });
        auto categories = std::async(std::launch::async, [this] {
            runTaxonomyStep("syncCategoriesDelta", [](SyncTaxonomy& t) { t.syncCategoriesDelta(); });
        });
        auto delta = std::async(std::launch::async, [this] {
            runTaxonomyStep("syncTaxonomyDelta", [](SyncTaxonomy& t) { t.syncTaxonomyDelta(); });
        });
        // All three are waited for before the first get(), because get() rethrows what its step
        // threw. When several fail, the first in this order reaches the catch below and is the one
        // logged.
        hydrate.wait();
        categories.wait();
        delta.wait();
        hydrate.get();
        categories.get();
        delta.get();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("triggerLoginSync: unexpected error — ") + text(e);
        if (holding) m_isSyncing.store(false);
        setStatusMessage(QString());
        notifyListeners();
    }
}

void SyncService::runTaxonomyStep(const char* name, const std::function<void(SyncTaxonomy&)>& step) {
    // Loaded once into a local, so the test and the call see the same pointer even if the
    // registration changes in between. The pointer does not own the taxonomy, which must outlive
    // the step.
    SyncTaxonomy* taxonomy = m_taxonomy.load();
    if (!taxonomy) {
        qDebug().noquote() << QStringLiteral("SyncService: [CLOUD SYNC] No taxonomy is registered; %1 skipped")
                                  .arg(QLatin1String(name));
        return;
    }
    step(*taxonomy);
}

void SyncService::ensureSelectedTaxonomyHydrated() {
    const QString vendorId = m_dependencies.session().vendorId;
    if (vendorId.isEmpty()) return;
    const auto db = m_dependencies.database();
    const auto row = db->vendorDao().getVendorById(vendorId);
    if (!row) return;
    const Vendor vendor = VendorRowMapper::toModel(*row);
    // Capturing vendor by reference is sound because runTaxonomyStep runs the step before it
    // returns.
    runTaxonomyStep("hydrateSelectedTaxonomy", [&vendor](SyncTaxonomy& t) { t.hydrateSelectedTaxonomy(vendor); });
}

void SyncService::triggerLogoutSync() {
    if (!isCloudSyncEligible() || m_isSyncing.load() || m_isRestoringArchive.load()) return;
    try {
        if (!isOnline()) return;
        // The pending count read next is only as fresh as this refresh, so the order matters.
        refreshSyncStatus(true);
        const qint64 pending = m_pendingRecordCount.load();
        if (pending <= 0) return;
        qDebug().noquote() << QStringLiteral("Logout sync: uploading %1 pending records…").arg(pending);
        const SyncResult result = backupToServer();
        qDebug().noquote() << QStringLiteral("Logout backup: ") + result.message;
        // An accepted upload has started the hook already; any other outcome starts it here.
        if (!(result.success && result.message == kBackupSuccessful)) startInBackground([this] { postSyncHook(); });
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("triggerLogoutSync: unexpected error — ") + text(e);
    }
}

// ---- reconnect and the post-sync hook ----

void SyncService::onConnectivityRestored() {
    if (!isCloudSyncEligible() || m_isSyncing.load() || m_isRestoringArchive.load()) return;
    qDebug() << "SyncService: [CLOUD SYNC] Connectivity restored — triggering immediate sync.";
    const SyncResult restored = restoreFromServer();
    qDebug().noquote() << QStringLiteral("SyncService: [CLOUD SYNC] Reconnect download: ") + restored.message;
    // Another transfer may have taken the flag since the download ended, in which case the upload
    // is left out. A failed download does not prevent the upload.
    if (!m_isSyncing.load()) {
        refreshSyncStatus(true);
        if (m_pendingRecordCount.load() > 0) {
            const SyncResult result = backupToServer();
            qDebug().noquote() << QStringLiteral("SyncService: [CLOUD SYNC] Reconnect upload: ") + result.message;
        }
    }
    startInBackground([this] { runTaxonomyStep("syncTaxonomyDelta", [](SyncTaxonomy& t) { t.syncTaxonomyDelta(); }); });
    const bool complete = m_cloud.preferences && m_cloud.preferences->getBool(archiveCompleteKey()).value_or(false);
    if (!complete) {
        // Without preferences the history counts as incomplete, so every reconnect that gets this
        // far asks for it. The reset also gives sign-in its full number of starts again.
        m_archiveRestoreStarts.store(0);
        runBackgroundArchiveRestore();
    }
}

// Two separate try blocks: a failure while fetching directives does not keep old synced
// transactions from being pruned. Directives are fetched before the update question is asked.
void SyncService::postSyncHook() {
    try {
        if (m_cloud.fetchDirectives) m_cloud.fetchDirectives();
        if (m_cloud.isUpdateRequired) {
            const bool required = m_cloud.isUpdateRequired();
            // The exchange returns the former value, so listeners hear of a change alone: false to
            // true notifies them, true to true does not.
            if (m_isUpdateRequired.exchange(required) != required) notifyListeners();
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("SyncService: Post-sync hook failed (non-fatal): ") + text(e);
    }
    try {
        pruneOldSyncedLocalTransactions();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("SyncService: Auto-pruning failed (non-fatal): ") + text(e);
    }
}
