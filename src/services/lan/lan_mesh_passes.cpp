// The exchanges of change sets with the peers: the routes this terminal serves them, the passes
// that pull from and push to them, and the pace of the hub sync.

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QMutexLocker>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "services/lan/lan_mesh.h"
#include "services/lan/lan_mesh_support.h"
#include "services/lan/peer_client.h"
#include "services/lan/peer_server.h"
#include "services/sync/sync_service.h"
#include "utils/app_exception.h"
#include "utils/preferences.h"

using lan_mesh::kBaseHubSecs;
using lan_mesh::kHandOverPath;
using lan_mesh::kReleasePath;
using lan_mesh::kReservePath;

namespace {

// Ceiling of the doubling in onSyncTimerTick; the interval stays here until a hub sync exchanges
// something.
constexpr int kMaxHubSecs = 120;
// The next pull and push ask again for this long before the cursor, so a row written in the
// cursor's own moments still comes.
constexpr int kCursorOverlapSecs = 120;
// The route below is registered under this prefix and reads the since time from whatever follows
// it; pullFromPeer builds its request path from the same constant, so the two ends agree.
const QString kChangesPrefix = QStringLiteral("/sync/changes/");

// Also the mark of a first pull: pullFromPeer recognises one by comparing its since time with this
// value, so pullSince has to hand it out unchanged, without the overlap taken off.
QDateTime firstPullSince() { return QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime); }

} // namespace

// ---- the peer interface ----

bool LanMesh::isUnrestricted(const QString& userId) const {
    // Without an id or a lookup nobody can be vouched for, so the user counts as restricted.
    if (userId.isEmpty() || !m_dependencies.peerUser) return false;
    const auto user = m_dependencies.peerUser(userId);
    if (!user) return false;
    const QString role = user->role.toLower();
    // The role comes from this terminal's own users table, not from what the peer announces, and
    // the user must belong to the vendor signed in here. An administrator who is blocked or
    // inactive is restricted like anyone else.
    return user->vendorId == m_dependencies.session().vendorId && user->isActive && !user->isBlocked &&
           (role == QStringLiteral("admin") || role == QStringLiteral("manager"));
}

// Two filters in turn: cloud-only categories go whoever sent them, administrative ones only when
// the sender is restricted. It works on its own copy of the object, so the caller merges the
// returned one.
QJsonObject LanMesh::withoutAdministrative(QJsonObject changes, const QString& senderUserId) const {
    bool cloudOnly = false;
    for (const QString& key : MergeSource::cloudOnlyCategories()) {
        if (!changes.contains(key)) continue;
        changes.remove(key);
        cloudOnly = true;
    }
    // One line for all the cloud-only categories together, while each administrative category
    // dropped below gets its own.
    if (cloudOnly) qDebug().noquote() << "SyncService: [LAN SYNC] " + MergeSource::cloudOnlyLine(senderUserId);
    if (isUnrestricted(senderUserId)) return changes;
    for (const QString& key : administrativeCategories()) {
        if (!changes.contains(key)) continue;
        changes.remove(key);
        qDebug().noquote() << "SyncService: [LAN SYNC] Dropped \"" + key + "\" from peer " + senderUserId +
                                  ", whose user may not send it";
    }
    return changes;
}

void LanMesh::installRoutes(PeerServer& server) {
    server.route(
        "GET", QStringLiteral("/status"),
        [](const PeerRequest&) {
            return PeerAnswer{200, "application/json", R"({"status":"online"})", false, {}};
        },
        false);
    server.route(
        "GET", kChangesPrefix,
        [this](const PeerRequest& r) {
            // Taken before the change set is built: the puller's next cursor, so nothing written
            // while it is built is skipped.
            const QString stamp = lan::timestampText(m_dependencies.now());
            try {
                // The rest of the path after the prefix is the since time; text that does not
                // parse ends in the 500 answer below, never in a full change set.
                const auto since = lan::parseTimestamp(r.path.mid(kChangesPrefix.size()));
                if (!since) throw AppException(QStringLiteral("the since time is not a date-time"));
                // What the puller receives depends on the user signed in there: a restricted one
                // gets the change set built with the restricting flag set.
                const ChangeSet changes = m_dependencies.sync->getChangesSince(*since, !isUnrestricted(r.peerUserId), false);
                const auto sealed = m_crypto.seal(changes.json);
                if (!sealed) throw AppException(QStringLiteral("the change set cannot be sealed"));
                return PeerAnswer{200, "application/octet-stream", *sealed, true, stamp};
            } catch (const std::exception& e) {
                // A puller that gets this status keeps its old cursor, so its next pull asks for
                // the same span again.
                return PeerAnswer{500, "text/plain", QByteArray("Sync error: ") + e.what(), false, {}};
            }
        },
        true);
    server.route(
        "POST", QStringLiteral("/sync/push"),
        [this](const PeerRequest& r) {
            try {
                // The body must decrypt and then parse as a JSON object before anything reaches
                // the merge; either failure throws and is answered with 500.
                const auto plain = m_crypto.open(r.body);
                if (!plain) throw AppException(QStringLiteral("the body does not decrypt"));
                const QJsonDocument doc = QJsonDocument::fromJson(*plain);
                if (!doc.isObject()) throw AppException(QStringLiteral("the body is not a change set"));
                // Filtered by the user named in the request before the merge, so a restricted
                // user's administrative categories are never applied here, whatever the sender
                // included.
                m_dependencies.sync->applyChangesFrom(withoutAdministrative(doc.object(), r.peerUserId),
                                                      MergeSource::peer(r.peerUserId), false);
                return PeerAnswer{200, "text/plain", "OK", false, {}};
            } catch (const std::exception& e) {
                return PeerAnswer{500, "text/plain", QByteArray("Push error: ") + e.what(), false, {}};
            }
        },
        true);
    // On the pool: a reservation waits for the database, never the presence.
    server.route(
        "POST", kReservePath,
        [this](const PeerRequest& r) {
            // Only the settled hub grants: a counter that is not it, or a hub still waiting for the
            // open reservations of the one before, answers 503 and the asker asks again.
            (void)isSettled();
            // Passed as a callback rather than a value, so the hub stock tests it at the moment it
            // handles the reservation. It reads atomics only, since it is asked under the hub
            // stock's lock.
            return m_hubStock.reserve(r, [this] { return serving(); });
        },
        true);
    server.route(
        "POST", kHandOverPath,
        [this](const PeerRequest& r) {
            PeerAnswer answer = m_hubStock.handOver(r);
            // Noted only after the hub stock has accepted the reservations: this note can let the
            // election settle, and a hub settled earlier could grant units that another counter
            // already holds.
            if (answer.status == 200 && !r.peerTerminalId.isEmpty()) noteHandOver(r.peerTerminalId);
            return answer;
        },
        true);
    // Unlike a reserve, a release is passed on without the serving() test, so a terminal that is
    // not the settled hub takes it too.
    server.route(
        "POST", kReleasePath, [this](const PeerRequest& r) { return m_hubStock.release(r); }, true);
}

// ---- the passes ----

QString LanMesh::cursorKey(const QString& peerTerminalId) {
    // Percent-encoding leaves plain ASCII, so the Latin-1 conversion loses nothing and a key with
    // special characters still gives a usable name: "a/b" ends as "a%2Fb".
    return kCursorPrefix + QString::fromLatin1(QUrl::toPercentEncoding(peerTerminalId));
}

void LanMesh::dropUserCursors() {
    Preferences* preferences = m_dependencies.preferences;
    // The marker makes this a one-time step; without it every call would wipe the valid cursors
    // and force full pulls.
    if (!preferences || preferences->getBool(kCursorsByTerminalKey).value_or(false)) return;
    int dropped = 0;
    for (const QString& key : preferences->keys())
        if (key.startsWith(kCursorPrefix)) {
            preferences->remove(key);
            ++dropped;
        }
    // Set last, so a run cut short is repeated, and set even when nothing was dropped, so cursors
    // written from now on are kept.
    preferences->setBool(kCursorsByTerminalKey, true);
    if (dropped > 0)
        qDebug().noquote() << QStringLiteral("SyncService: [LAN SYNC] Dropped %1 pull cursor(s) kept by user; "
                                             "the next pull from each counter starts from the beginning")
                                  .arg(dropped);
}

QDateTime LanMesh::pullSince(const QString& peerTerminalId) const {
    const auto stored =
        m_dependencies.preferences ? m_dependencies.preferences->getString(cursorKey(peerTerminalId)) : std::nullopt;
    const auto cursor = stored ? lan::parseTimestamp(*stored) : std::nullopt;
    // A missing cursor and one that does not parse are treated alike: everything is pulled again.
    if (!cursor) return firstPullSince();
    // With a stored cursor of 10:05:00 the next pull asks from 10:03:00. Rows seen twice this way
    // are left to the merge.
    return cursor->addSecs(-kCursorOverlapSecs);
}

// One pass in a fixed order: pull and merge, push, then save the cursor. Every exception on the
// way ends here as a logged false, so one unreachable peer does not stop the caller's loop over
// the others.
bool LanMesh::syncWithPeer(const QString& peerTerminalId, const Peer& peer) {
    try {
        if (!m_dependencies.sync) throw AppException(QStringLiteral("no sync engine"));
        const Session s = m_dependencies.session();
        QUrl base;
        base.setScheme(QStringLiteral("http"));
        base.setHost(peer.host);
        base.setPort(peer.port);
        // Read once and used for both directions, so the push covers the same span as the pull.
        const QDateTime since = pullSince(peerTerminalId);
        PeerClient::Limits limits;
        limits.connectMs = m_options.connectLimitMs;
        const PeerClient client(m_dependencies.hmac, limits);
        const std::optional<Pulled> pulled = pullFromPeer(client, base, s, peerTerminalId, peer, since);
        // An answer that failed authentication ends the pass: nothing is pushed to that peer and
        // the cursor stays.
        if (!pulled) return false;
        const bool pushed = pushToPeer(client, base, s, peerTerminalId, peer, since);
        // Saved after the push, so a peer that drops out in between leaves the old cursor and the
        // next pass repeats the whole span. A pull answered with anything but 200 is not accepted
        // and moves nothing, though the push was still tried.
        if (pulled->accepted && m_dependencies.preferences)
            m_dependencies.preferences->setString(cursorKey(peerTerminalId), pulled->cursor);
        return pulled->gotData || pushed;
    } catch (const std::exception& e) {
        qDebug().noquote() << "SyncService: [LAN SYNC] Peer " + peerTerminalId +
                                  " connection failed: " + QString::fromUtf8(e.what());
        return false;
    }
}

std::optional<LanMesh::Pulled> LanMesh::pullFromPeer(const PeerClient& client, const QUrl& base, const Session& s,
                                                     const QString& peerTerminalId, const Peer& peer,
                                                     const QDateTime& since) {
    // Logged by terminal; the user signed in there decides what its change set may carry.
    const QString& peerUserId = peer.userId;
    const bool first = since == firstPullSince();
    const QString sinceText = lan::timestampText(since);
    qDebug().noquote() << "SyncService: [LAN SYNC] Requesting changes from peer " + peerTerminalId + " since " +
                              sinceText;
    PeerClient::Call pull;
    pull.method = "GET";
    pull.base = base;
    pull.path = kChangesPrefix + sinceText;
    pull.vendorId = s.vendorId;
    pull.peerUserId = s.userId;
    pull.peerTerminalId = s.terminalId;
    pull.peerRole = s.role;
    pull.now = m_dependencies.now();
    QString nonce;
    // The nonce of this request comes back here and is needed below to tie the answer to it.
    const PeerResponse answer = client.send(pull, &nonce);
    // Status 0 means no HTTP answer came at all; the exception ends the pass in syncWithPeer.
    if (answer.status == 0) throw AppException(answer.error);

    Pulled pulled;
    if (answer.status != 200) {
        qDebug().noquote()
            << QStringLiteral("SyncService: [LAN SYNC] Peer %1 returned status %2").arg(peerTerminalId).arg(answer.status);
        // Still the default record, accepted false: the caller goes on to push but keeps its
        // cursor.
        return pulled;
    }
    // The body is opened only once the signature has been verified; a failed check and a failed
    // decryption both leave this empty and are rejected together.
    const auto plain =
        client.verifyAnswer(answer, nonce, m_dependencies.now()) ? m_crypto.open(answer.body) : std::nullopt;
    if (!plain) {
        qDebug().noquote() << "SyncService: [LAN SYNC] Peer " + peerTerminalId +
                                  " response failed authentication — rejecting (possible spoofed peer).";
        return std::nullopt;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(*plain);
    if (!doc.isObject()) throw AppException(QStringLiteral("the change set is not a JSON object"));
    // Filtered before counting and merging, so categories dropped here do not make the pass look
    // as if it brought data.
    const QJsonObject changes = withoutAdministrative(doc.object(), peerUserId);
    // A category with an empty array does not count: a change set of nothing but empty arrays
    // leaves gotData false, yet it is still accepted and moves the cursor.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        if (it.value().isArray() && !it.value().toArray().isEmpty()) pulled.gotData = true;
    qDebug().noquote() << QStringLiteral("SyncService: [LAN SYNC] Received %1 change categories from peer %2")
                              .arg(changes.size())
                              .arg(peerTerminalId);
    // Must come before accepted is set: if the merge throws, no cursor is saved and the same
    // changes are asked for again.
    m_dependencies.sync->applyChangesFrom(changes, MergeSource::peer(peerUserId), first);
    pulled.accepted = true;
    // The time the peer took on its own clock before building the change set, not the time of
    // arrival here, so rows written there meanwhile fall into the next pull.
    pulled.cursor = QString::fromUtf8(answer.timestamp);
    return pulled;
}

bool LanMesh::pushToPeer(const PeerClient& client, const QUrl& base, const Session& s, const QString& peerTerminalId,
                         const Peer& peer, const QDateTime& since) {
    // Restricted by the user signed in at the peer, the same rule the changes route applies when
    // that peer pulls.
    const ChangeSet mine = m_dependencies.sync->getChangesSince(since, !isUnrestricted(peer.userId), false);
    if (mine.isEmpty()) return false;
    qDebug().noquote() << QStringLiteral("SyncService: [LAN SYNC] Pushing %1 categories to peer %2")
                              .arg(mine.categories.size())
                              .arg(peerTerminalId);
    const auto sealed = m_crypto.seal(mine.json);
    if (!sealed) throw AppException(QStringLiteral("the change set cannot be sealed"));
    PeerClient::Call push;
    push.method = "POST";
    push.base = base;
    push.path = QStringLiteral("/sync/push");
    push.body = *sealed;
    push.contentType = "application/octet-stream";
    push.vendorId = s.vendorId;
    push.peerUserId = s.userId;
    push.peerTerminalId = s.terminalId;
    push.now = m_dependencies.now();
    const PeerResponse pushed = client.send(push);
    if (pushed.status == 0) throw AppException(pushed.error);
    qDebug().noquote()
        << QStringLiteral("SyncService: [LAN SYNC] Peer %1 push response: %2").arg(peerTerminalId).arg(pushed.status);
    return true;
}

void LanMesh::syncWithPeers() {
    if (m_paused.load()) return;
    QStringList ids;
    {
        QMutexLocker lock(&m_fieldMutex);
        // Copied so that the field lock is free during the blocking exchanges below.
        ids = m_peerOrder;
    }
    if (ids.isEmpty()) return;
    bool expected = false;
    // The flag is shared with syncWithHub, so one pass runs at a time; a second caller leaves at
    // once instead of waiting.
    if (!m_isLanSyncing.compare_exchange_strong(expected, true)) return;
    qDebug().noquote() << QStringLiteral("SyncService: [LAN SYNC] Syncing with %1 peers").arg(ids.size());
    notify(Change::pass);
    for (const QString& id : std::as_const(ids)) {
        std::optional<Peer> peer;
        {
            QMutexLocker lock(&m_fieldMutex);
            // Looked up anew for each counter, because earlier exchanges may have taken long
            // enough for it to be cleaned up or to announce another address.
            if (m_peers.contains(id)) peer = m_peers.value(id);
        }
        if (peer) syncWithPeer(id, *peer);
    }
    // Cleared before the notification, so a screen that reads the state when told sees the pass as
    // finished.
    m_isLanSyncing.store(false);
    m_dependencies.sync->refreshSyncStatus(false);
    notify(Change::pass);
}

bool LanMesh::syncWithHub() {
    if (m_paused.load() || m_isLeader.load()) return false;
    std::optional<QPair<QString, Peer>> hub;
    {
        QMutexLocker lock(&m_fieldMutex);
        // A hub that is elected but no longer in the peer table has no address to reach, so no
        // pass starts.
        if (m_hubTerminalId && m_peers.contains(*m_hubTerminalId))
            hub = qMakePair(*m_hubTerminalId, m_peers.value(*m_hubTerminalId));
    }
    if (!hub) return false;
    bool expected = false;
    if (!m_isLanSyncing.compare_exchange_strong(expected, true)) return false;
    qDebug().noquote() << "SyncService: [LAN SYNC] Initiating sync with hub (" + hub->second.ip + ")";
    notify(Change::pass);
    const bool result = syncWithPeer(hub->first, hub->second);
    m_isLanSyncing.store(false);
    m_dependencies.sync->refreshSyncStatus(false);
    notify(Change::pass);
    return result;
}

void LanMesh::scheduleNextSync() {
    if (!m_hubTimer) return;
    // Stopped before the checks, so a paused or stopped mesh is left with no pending sync, and a
    // new interval replaces the old one.
    m_hubTimer->stop();
    if (!m_started.load() || m_paused.load()) return;
    const int secs = m_hubIntervalSecs.load();
    {
        QMutexLocker lock(&m_fieldMutex);
        m_armed.append(secs);
        if (m_armed.size() > 64) m_armed.removeFirst();
    }
    // With the default secondMs of 1000 an interval of 30 waits 30 seconds; a smaller secondMs
    // shortens the whole schedule alike.
    m_hubTimer->start(secs * m_options.secondMs);
}

void LanMesh::onSyncTimerTick() {
    // Leaving here arms nothing, so the chain of ticks ends until something schedules the next
    // sync again.
    if (!m_started.load() || m_paused.load()) return;
    // On the hub itself, or with no hub known, this is false without any network call, and so is a
    // pass that exchanged nothing; all of them slow the pace.
    const bool success = !m_isLeader.load() && hubIp().has_value() && syncWithHub();
    // Without success an interval of 30 becomes 60, then 120, and stays there because 240 is
    // clamped; one successful pass brings it back to the base.
    const int next = success ? kBaseHubSecs : std::clamp(m_hubIntervalSecs.load() * 2, kBaseHubSecs, kMaxHubSecs);
    m_hubIntervalSecs.store(next);
    // The pass above blocks and belongs on a pool thread, while the timer lives on the mesh's
    // network thread and must be started there. The interval is stored first because
    // scheduleNextSync reads it when the queued call runs.
    QMetaObject::invokeMethod(
        m_context, [this] { scheduleNextSync(); }, Qt::QueuedConnection);
}
