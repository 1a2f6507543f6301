/*
 * Runs the shop's team chat over signed UDP datagrams on the local network, a small picture server
 * and a polled cloud relay. Sockets, timers and the own typing state live on one network thread,
 * reached through m_context; database, download and cloud work goes to a pool. Messages from both
 * routes meet in takeMessage, which stores an id once, and sent ones are stored before they are
 * broadcast and uploaded. m_mutex guards the message list, typing marks and counters, while a
 * Claim keeps two changes of the same message from overlapping. start opens all this and stop
 * closes it.
 */
#include "services/chat/chat_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMetaObject>
#include <QSaveFile>
#include <QTimer>
#include <QUdpSocket>
#include <QUuid>

#include "database/app_database.h"
#include "database/daos/misc_dao.h"
#include "database/daos/user_dao.h"
#include "database/mappers/chat_message_mapper.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/common/cloud_lookups.h"
#include "services/lan/peer_client.h"
#include "services/lan/peer_server.h"
#include "utils/app_exception.h"
#include "utils/preferences.h"

namespace {

void log(const QString& text) { qDebug().noquote() << text; }

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

const QString kPollFailure = QStringLiteral("ChatService: cloud poll error: ");
const QString kUploadFailure = QStringLiteral("ChatService: upload failed: ");

// The picture formats a chat shares; anything else is not a picture.
bool looksLikePicture(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xD8\xFF")) return true;
    if (bytes.startsWith("\x89PNG\r\n\x1A\n")) return true;
    // A WebP file has its size in bytes 4 to 7, between the two names, so these are skipped; 12
    // bytes are the least that reach the end of the second name.
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
}

std::optional<quint16> portOf(const Preferences& preferences, const QString& key) {
    const std::optional<qint64> stored = preferences.getInt(key);
    if (!stored) return std::nullopt;
    // The range is checked before the narrowing below, where 65536 would wrap to 0.
    if (*stored < 1 || *stored > 65535) {
        log(QStringLiteral("ChatService: the setting %1 is no port; the default is used").arg(key));
        return std::nullopt;
    }
    return quint16(*stored);
}

} // namespace

// A port that is unset or out of range leaves the default that Options starts with.
ChatService::Options ChatService::Options::fromPreferences(const Preferences& preferences) {
    Options o;
    if (const auto port = portOf(preferences, kUdpPortKey)) o.udpPort = *port;
    if (const auto port = portOf(preferences, kImagePortKey)) o.imagePort = *port;
    return o;
}

ChatService::ChatService(Dependencies dependencies, Options options, QObject* parent)
    : ChatClient(parent), m_deps(std::move(dependencies)), m_options(options), m_crypto(m_deps.hmac) {
    m_thread.setObjectName(QStringLiteral("chat-network"));
    m_thread.start();
    // Created without a parent, since Qt does not move an object that has one to another thread.
    // It is the parent of the sockets, timers and server, and the target of calls queued for the
    // network thread.
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_pool.setMaxThreadCount(4);
}

// The order matters. stop ends new work from sockets and timers, then the pool drains, because its
// tasks use this object and m_context. The context is deleted on its own thread, where its
// children live, and that needs the event loop still running, so quit comes last.
ChatService::~ChatService() {
    stop();
    m_pool.waitForDone();
    QMetaObject::invokeMethod(
        m_context, [this] { delete m_context; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void ChatService::onThread(std::function<void()> work) const {
    // A blocking queued call to the thread one is already on would wait for itself forever, so the
    // work runs directly there. The caller must hold no lock that the work takes.
    if (QThread::currentThread() == &m_thread)
        work();
    else
        QMetaObject::invokeMethod(m_context, std::move(work), Qt::BlockingQueuedConnection);
}

void ChatService::runOnPool(const QString& failure, std::function<void()> work) {
    // Exceptions end here: one that left the task would end the program. The failure text is the
    // beginning of the log line.
    m_pool.start([failure, work = std::move(work)] {
        try {
            work();
        } catch (const std::exception& e) {
            log(failure + describe(e));
        }
    });
}

// Queued, so it may be called from the pool or the network thread, also with a lock held: the
// listeners run later, on the thread this object belongs to.
void ChatService::notifyChanged() {
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT changed(); }, Qt::QueuedConnection);
}

std::shared_ptr<AppDatabase> ChatService::database() const { return m_deps.database(); }

// The name depends on the message id alone, so sendImage, the picture server and fetchPicture all
// arrive at the same file for a message.
QString ChatService::picturePath(const QString& messageId) const {
    return QDir(m_deps.imageFolder).filePath(messageId + QStringLiteral(".jpg"));
}

// Shop and user are both in the key, so a user who signs in on this terminal continues from their
// own last poll and not from a colleague's.
QString ChatService::cursorKey() const {
    const Session s = m_deps.session();
    return s.vendorId + u'_' + s.userId + kCursorSuffix;
}

// ---- lifecycle ----

void ChatService::start() {
    // Held through the whole start, so a start and a stop cannot interleave. Work that is run
    // through onThread meanwhile must not call either of them, or both threads wait on each other.
    QMutexLocker lifecycle(&m_lifecycleMutex);
    if (m_started.load()) return;
    m_started.store(true);
    m_paused.store(false);

    const QString address = m_deps.lanAddress ? m_deps.lanAddress() : QString();
    // A chat that cannot be on the shop's network has no address there: a picture it offered could
    // be fetched by nobody, so none is offered.
    const bool onLan = m_options.lanEnabled && m_crypto.hasKey() && !address.isEmpty();
    {
        // The session callback is called with m_mutex held, so it must not call back into the
        // chat's getters; the mutex is not recursive.
        QMutexLocker lock(&m_mutex);
        m_startedFor = m_deps.session().userId;
        m_localIp = onLan ? std::optional<QString>(address) : std::nullopt;
        m_broadcast = !onLan || !m_deps.broadcastFor ? QString() : m_deps.broadcastFor(address);
    }
    // A failed load is logged and the start goes on: the network and the relay still come up, and
    // a later reloadMessages can fill the list.
    try {
        loadMessages();
        recount();
    } catch (const std::exception& e) {
        log(QStringLiteral("ChatService: loading the messages failed: ") + describe(e));
    }
    if (!m_options.lanEnabled)
        log(QStringLiteral("ChatService: the shop's network is off for this run; the cloud relay carries the chat"));
    else if (!m_crypto.hasKey())
        log(QStringLiteral("ChatService: no LAN key for this shop; the cloud relay carries the chat"));
    else if (address.isEmpty())
        log(QStringLiteral("ChatService: no LAN address; the cloud relay carries the chat"));
    else
        onThread([this, address] { openNetworkOnThread(address); });
    onThread([this] { startTimersOnThread(); });
    // The timer fires only after a full interval, so a first poll is made at once to fetch what
    // was relayed while the chat was off.
    runOnPool(kPollFailure, [this] { pollCloud(); });
    if (m_deps.setReloadHook) m_deps.setReloadHook([this] { reloadMessages(); });
    log(QStringLiteral("ChatService: started on ") + (onLan ? address : QStringLiteral("(no address)")));
}

void ChatService::openNetworkOnThread(const QString& address) {
    m_receiver = new QUdpSocket(m_context);
    // The port is shared, so that another socket on this machine that also allows sharing can
    // listen on it too.
    if (!m_receiver->bind(QHostAddress::AnyIPv4, m_options.udpPort,
                          QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        log(QStringLiteral("ChatService: UDP bind failed: ") + m_receiver->errorString());
        delete m_receiver;
        m_receiver = nullptr;
    } else {
        QObject::connect(m_receiver, &QUdpSocket::readyRead, m_context, [this] { readDatagrams(); });
        // Chat datagrams stay on the shop's own network.
        m_sender = new QUdpSocket(m_context);
        // Bound to the shop address with port 0, which lets the system choose a free port. Should
        // this fail, the receiver stays open: the counter still hears the others but sends nothing
        // by UDP.
        if (!m_sender->bind(QHostAddress(address), 0)) {
            log(QStringLiteral("ChatService: UDP bind failed: ") + m_sender->errorString());
            delete m_sender;
            m_sender = nullptr;
        } else {
            m_sender->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
            m_boundUdp.store(m_options.udpPort);
            log(QStringLiteral("ChatService: UDP socket bound on port %1").arg(m_options.udpPort));
        }
    }

    PeerServer::Checks checks{[this] { return m_deps.session().vendorId; }, m_deps.now};
    m_server = new PeerServer(m_deps.hmac, std::move(checks), m_context);
    m_server->route(
        "GET", QStringLiteral("/chat/img/"),
        [this](const PeerRequest& request) {
            // For "/chat/img/abc" the sections are an empty one, "chat", "img" and "abc", so index
            // 3 is the id. It must have the form of a message id before it is looked up.
            const QString id = request.path.section(u'/', 3, 3);
            const std::optional<ChatMessage> held = ChatMessage::isMessageId(id) ? find(id) : std::nullopt;
            // Only the chat's own copy of a picture it holds, never another file.
            if (held && held->localImagePath && QFileInfo(*held->localImagePath) == QFileInfo(picturePath(id))) {
                QFile file(picturePath(id));
                if (file.open(QIODevice::ReadOnly)) return PeerAnswer{200, "image/jpeg", file.readAll(), false, {}};
            }
            return PeerAnswer{404, "text/plain", QByteArray(), false, {}};
        },
        true);
    // The picture server stands apart from the UDP sockets: either may fail while the other works.
    // A result of 0 means that it does not listen.
    const quint16 port = m_server->listenOn(QHostAddress(address), m_options.imagePort);
    if (port == 0) {
        log(QStringLiteral("ChatService: image server start failed: cannot listen on %1:%2")
                .arg(address)
                .arg(m_options.imagePort));
        delete m_server;
        m_server = nullptr;
    } else {
        m_boundImage.store(port);
        log(QStringLiteral("ChatService: image server on port %1").arg(port));
    }
}

// Must run on the network thread, to which these objects belong. The pointers are set to null
// because sendOnThread and readDatagrams may still be called afterwards and test them.
void ChatService::closeNetworkOnThread() {
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    delete m_receiver;
    m_receiver = nullptr;
    delete m_sender;
    m_sender = nullptr;
    m_boundUdp.store(0);
    m_boundImage.store(0);
}

// Can be called again after a pause: the timers are created once and then only restarted, each
// with a full interval.
void ChatService::startTimersOnThread() {
    if (!m_sweepTimer) {
        m_sweepTimer = new QTimer(m_context);
        QObject::connect(m_sweepTimer, &QTimer::timeout, m_context, [this] { sweepTyping(); });
    }
    if (!m_pollTimer) {
        m_pollTimer = new QTimer(m_context);
        // The poll waits for the cloud, so the timer only hands it to the pool; on this thread it
        // would hold up the datagrams.
        QObject::connect(m_pollTimer, &QTimer::timeout, m_context,
                         [this] { runOnPool(kPollFailure, [this] { pollCloud(); }); });
    }
    m_sweepTimer->start(m_options.sweepMs);
    m_pollTimer->start(m_options.pollMs);
}

void ChatService::stopTimersOnThread() {
    if (m_sweepTimer) m_sweepTimer->stop();
    if (m_pollTimer) m_pollTimer->stop();
    if (m_typingTimer) m_typingTimer->stop();
}

void ChatService::pause() {
    // The exchange lets only the first of several pause calls through. The sockets stay open, and
    // datagrams that arrive while paused are dropped in readDatagrams.
    if (!m_started.load() || m_paused.exchange(true)) return;
    log(QStringLiteral("ChatService: Pausing timers."));
    onThread([this] { stopTimersOnThread(); });
}

void ChatService::resume() {
    if (!m_started.load() || !m_paused.load()) return;
    m_paused.store(false);
    log(QStringLiteral("ChatService: Resuming timers."));
    onThread([this] { startTimersOnThread(); });
    // Catches up at once on what the relay collected during the pause, without waiting for the
    // first timer tick.
    runOnPool(kPollFailure, [this] { pollCloud(); });
}

void ChatService::stop() {
    QMutexLocker lifecycle(&m_lifecycleMutex);
    // A second stop, such as the destructor's after an explicit one, returns here. The message
    // list is kept; onSessionChanged is what clears it.
    if (!m_started.exchange(false)) return;
    m_paused.store(false);
    // Blocks until the network thread has closed everything, so the ports are given back by the
    // time stop returns.
    onThread([this] {
        stopTimersOnThread();
        closeNetworkOnThread();
        m_isTyping = false;
    });
    {
        QMutexLocker lock(&m_mutex);
        m_typingUsers.clear();
        m_typingSince.clear();
    }
    if (m_deps.setReloadHook) m_deps.setReloadHook({});
    notifyChanged();
}

// Does nothing while the chat runs for the same user. Otherwise it stops the chat and drops what
// belonged to the former user, but does not start it again: that takes a call of start.
void ChatService::onSessionChanged() {
    {
        QMutexLocker lock(&m_mutex);
        if (m_started.load() && m_startedFor == m_deps.session().userId) return;
    }
    // Called after m_mutex is released, because stop locks it itself.
    stop();
    {
        QMutexLocker lock(&m_mutex);
        m_messages.clear();
        m_typingUsers.clear();
        m_typingSince.clear();
        m_unread = 0;
        m_localIp.reset();
    }
    m_nonces.clear();
    notifyChanged();
}

// Waits for the pool only. A datagram still queued for the network thread may go out later.
void ChatService::waitForIdle() { m_pool.waitForDone(); }

// ---- state ----

QList<ChatMessage> ChatService::messages() const {
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

QHash<QString, QString> ChatService::typingUsers() const {
    QMutexLocker lock(&m_mutex);
    return m_typingUsers;
}

std::optional<QString> ChatService::localIp() const {
    QMutexLocker lock(&m_mutex);
    return m_localIp;
}

int ChatService::unreadCount() const {
    QMutexLocker lock(&m_mutex);
    return m_unread;
}

// Gives a copy, so the caller may change it without the lock; a change counts only once it goes
// through persist.
std::optional<ChatMessage> ChatService::find(const QString& messageId) const {
    QMutexLocker lock(&m_mutex);
    for (const ChatMessage& m : m_messages)
        if (m.messageId == messageId) return m;
    return std::nullopt;
}

// Counts afresh instead of adding and subtracting, so a message that is stored twice or marked
// twice cannot shift the number.
void ChatService::recount() {
    const QString me = m_deps.session().userId;
    {
        QMutexLocker lock(&m_mutex);
        int unread = 0;
        for (const ChatMessage& m : std::as_const(m_messages))
            if (m.senderId != me && !m.seenByUserIds.contains(me)) ++unread;
        m_unread = unread;
    }
    notifyChanged();
}

void ChatService::setChatScreenOpen(bool open) {
    // Only the change from closed to open passes. A repeated "open" and any "closed" just record
    // the state.
    if (m_screenOpen.exchange(open) == open || !open) return;
    runOnPool(QStringLiteral("ChatService: marking the messages seen failed: "), [this] { markEverySeen(); });
}

void ChatService::markEverySeen() {
    const QString me = m_deps.session().userId;
    // The ids are collected first and marked after the lock is released, since markSeen locks
    // m_mutex again and writes to the database.
    QStringList unseen;
    {
        QMutexLocker lock(&m_mutex);
        for (const ChatMessage& m : std::as_const(m_messages))
            if (m.senderId != me && !m.seenByUserIds.contains(me)) unseen << m.messageId;
    }
    for (const QString& id : std::as_const(unseen)) markSeen(id);
}

// ---- storage ----

void ChatService::persist(const ChatMessage& message) {
    // The database comes first: if the write throws, the list is unchanged and the screen never
    // shows a message that was not stored.
    database()->miscDao().upsertChatMessage(ChatMessageMapper::toCompanion(message));
    {
        QMutexLocker lock(&m_mutex);
        bool replaced = false;
        for (ChatMessage& held : m_messages)
            if (held.messageId == message.messageId) {
                // A known id is replaced in its place, so a seen mark or a picture path does not
                // move the message down the list.
                held = message;
                replaced = true;
            }
        if (!replaced) m_messages.append(message);
    }
    recount();
}

void ChatService::loadMessages() {
    const QString vendorId = m_deps.session().vendorId;
    QList<ChatMessage> loaded;
    for (const ChatMessageRow& row : database()->miscDao().getActiveChatMessages(vendorId))
        loaded.append(ChatMessageRowMapper::toModel(row));
    {
        QMutexLocker lock(&m_mutex);
        m_messages = std::move(loaded);
    }
    notifyChanged();
}

void ChatService::reloadMessages() {
    loadMessages();
    recount();
}

// Holds one message id for as long as it lives and gives it back on every way out, an exception
// included. Whoever reads a message, changes it and stores it again does so under a claim; without
// it, two seen marks at the same time could each store a list lacking the other. It is not
// recursive: a thread that claims an id it already holds waits forever.
class ChatService::Claim {
public:
    Claim(ChatService& chat, QString messageId) : m_chat(chat), m_id(std::move(messageId)) { m_chat.claim(m_id); }
    ~Claim() { m_chat.release(m_id); }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

private:
    ChatService& m_chat;
    QString m_id;
};

void ChatService::claim(const QString& messageId) {
    QMutexLocker lock(&m_mutex);
    // A holder never waits for another claim or for the pool while holding, so the wait ends.
    while (m_claimed.contains(messageId)) m_released.wait(&m_mutex);
    m_claimed.insert(messageId);
}

void ChatService::release(const QString& messageId) {
    QMutexLocker lock(&m_mutex);
    m_claimed.remove(messageId);
    // All waiters share one condition, whichever id they wait for. Waking just one could pick a
    // waiter for another id and leave the right one asleep, so all wake and check again.
    m_released.wakeAll();
}

// ---- sending ----

ChatMessage ChatService::buildMessage(const QString& content, const QStringList& mentioned,
                                      const std::optional<QString>& replyTo, ChatMessageType type) const {
    const Session s = m_deps.session();
    ChatMessage m(m_deps.now());
    m.messageId = ChatMessage::newMessageId(m_deps.terminalKey ? m_deps.terminalKey() : QString());
    m.vendorId = s.vendorId;
    m.senderId = s.userId;
    m.senderName = s.userName;
    m.content = content;
    m.type = type;
    m.mentionedUserIds = mentioned;
    // The sender has seen their own message from the start.
    m.seenByUserIds = QStringList{s.userId};
    if (replyTo) {
        m.replyToMessageId = *replyTo;
        // The quoted text and name are copied into the message, so the reply stays readable where
        // the original is not held. When it is not found here, the id is still kept.
        const std::optional<ChatMessage> answered = find(*replyTo);
        m.replyToContent = answered ? answered->content : QString();
        m.replyToSenderName = answered ? answered->senderName : QString();
    }
    return m;
}

ChatMessage ChatService::sendText(const QString& text, const QStringList& mentionedUserIds,
                                  const std::optional<QString>& replyToMessageId) {
    const ChatMessage m = buildMessage(text.trimmed(), mentionedUserIds, replyToMessageId, ChatMessageType::text);
    // Stored first, so a failure reaches the caller before anything is sent. From here on the
    // message exists even if both the broadcast and the upload fail.
    persist(m);
    broadcast(m.toMessageDatagram());
    endTyping();
    runOnPool(kUploadFailure, [this, m] { upload(m); });
    return m;
}

ChatMessage ChatService::sendImage(const QString& filePath, const std::optional<QString>& replyToMessageId) {
    const std::optional<QString> address = localIp();
    if (!m_started.load() || !address) throw AppException(kNoLocalIp);
    const QFileInfo chosen(filePath);
    if (!chosen.isFile()) throw AppException(QStringLiteral("The picture could not be read."));
    // A file of exactly the limit still passes.
    if (chosen.size() > kMaxPictureBytes) throw AppException(kPictureTooLarge);
    database(); // no copy is made for a chat that cannot store its message
    ChatMessage m = buildMessage(QString(), {}, replyToMessageId, ChatMessageType::image);
    // The copy is named after the message, whose id is a fresh UUID: the server shares nothing else.
    QDir().mkpath(m_deps.imageFolder);
    const QString copy = picturePath(m.messageId);
    if (!QFile::copy(filePath, copy)) throw AppException(QStringLiteral("The picture could not be copied."));
    m.localImagePath = copy;
    m.imageSourceHost = *address;
    // The port the server really listens on goes into the message; 0 means none is bound, and the
    // configured port is used instead.
    m.imageSourcePort = m_boundImage.load() ? m_boundImage.load() : m_options.imagePort;
    persist(m);
    broadcast(m.toImageDatagram(*address, *m.imageSourcePort));
    endTyping();
    runOnPool(kUploadFailure, [this, m] { upload(m); });
    return m;
}

ChatMessage ChatService::sendAttachment(ChatMessageType kind, const QJsonObject& summary,
                                        const std::optional<QString>& replyToMessageId) {
    ChatMessage m = buildMessage(QString(), {}, replyToMessageId, kind);
    // Compact form, so the summary travels inside the message as one line of JSON text.
    m.attachmentJson = QString::fromUtf8(QJsonDocument(summary).toJson(QJsonDocument::Compact));
    persist(m);
    broadcast(m.toMessageDatagram());
    endTyping();
    runOnPool(kUploadFailure, [this, m] { upload(m); });
    return m;
}

void ChatService::markSeen(const QString& messageId) {
    const Session s = m_deps.session();
    std::optional<ChatMessage> held;
    {
        const Claim claim(*this, messageId);
        held = find(messageId);
        // An unknown id and a repeated mark both end here, so neither causes a write, a broadcast
        // or an upload.
        if (!held || held->seenByUserIds.contains(s.userId)) return;
        held->seenByUserIds.append(s.userId);
        // The new time and the cleared flag make this a new version of the message, one the cloud
        // does not have yet.
        held->isSynced = false;
        held->lastModifiedAt = m_deps.now();
        persist(*held);
    }
    // Outside the claim, which only has to cover reading, changing and storing.
    broadcast(ChatMessage::seenDatagram(s.vendorId, messageId, s.userId));
    runOnPool(kUploadFailure, [this, m = *held] { upload(m); });
}

void ChatService::broadcast(OrderedJson datagram) {
    if (!localIp()) return;
    // Each datagram gets its own time and nonce, which handleDatagram on the other counters
    // checks; they are added before signing, so the signature covers them.
    datagram.insert(QStringLiteral("ts"), lan::timestampText(m_deps.now()));
    datagram.insert(QStringLiteral("nonce"), lan::newNonce());
    const QByteArray json = datagram.toJson();
    QMetaObject::invokeMethod(
        m_context, [this, json] { sendOnThread(json); }, Qt::QueuedConnection);
}

void ChatService::sendOnThread(const QByteArray& json) {
    // There is no sender when its bind failed or the chat was stopped after this call was queued;
    // the datagram is then dropped.
    if (!m_sender) return;
    const std::optional<QByteArray> signedDatagram = m_crypto.signDatagram(json);
    QString target;
    {
        QMutexLocker lock(&m_mutex);
        target = m_broadcast;
    }
    if (!signedDatagram || target.isEmpty()) return;
    if (m_sender->writeDatagram(*signedDatagram, QHostAddress(target), m_options.udpPort) < 0)
        log(QStringLiteral("ChatService: broadcast failed: ") + m_sender->errorString());
}

void ChatService::upload(const ChatMessage& message) {
    CloudLookups* cloud = m_deps.cloud ? m_deps.cloud() : nullptr;
    if (!cloud) return;
    // On a refusal the message stays unsynced.
    if (!cloud->cloudUploadChatMessage(ChangeSetEncoders::chatMessageToJson(message))) return;
    const qint64 uploadedMs = message.lastModifiedAt.toMSecsSinceEpoch();
    // A change made while the upload was out is a newer version the cloud has not seen: it stays unsynced.
    if (!database()->miscDao().markChatMessageSynced(message.vendorId, message.messageId, uploadedMs)) return;
    {
        // The copy in the list is matched by its version too: if the upload carried the one of
        // 1,000 ms and a seen mark has made it 1,500 ms, the flag stays off.
        QMutexLocker lock(&m_mutex);
        for (ChatMessage& held : m_messages)
            if (held.messageId == message.messageId && held.lastModifiedAt.toMSecsSinceEpoch() == uploadedMs)
                held.isSynced = true;
    }
    notifyChanged();
}

// ---- receiving ----

void ChatService::readDatagrams() {
    // Reads until nothing is pending, because QUdpSocket does not signal again for datagrams left
    // unread. For the same reason a paused chat still reads them before dropping them.
    while (m_receiver && m_receiver->hasPendingDatagrams()) {
        QHostAddress source;
        QByteArray bytes(int(qMax<qint64>(m_receiver->pendingDatagramSize(), 0)), '\0');
        const qint64 read = m_receiver->readDatagram(bytes.data(), bytes.size(), &source);
        if (read < 0 || m_paused.load()) continue;
        bytes.truncate(int(read));
        // Only the reading is done here. The signature check and the database work run on the
        // pool, so datagrams may be handled in another order than they came.
        runOnPool(QStringLiteral("ChatService: packet error: "),
                  [this, bytes, source] { handleDatagram(bytes, source); });
    }
}

bool ChatService::isShopUser(const QString& userId, const QString& vendorId) const {
    if (userId.isEmpty()) return false;
    const std::optional<UserRow> row = database()->userDao().getUserById(userId);
    // Only administrators' and managers' counters receive the users: on the others a colleague is
    // known by the shop's signature alone.
    if (!row) return true;
    QString reason;
    if (row->vendorId != vendorId)
        reason = QStringLiteral("a user of another shop");
    else if (row->isBlocked)
        reason = QStringLiteral("blocked");
    else if (!row->isActive)
        reason = QStringLiteral("inactive");
    if (reason.isEmpty()) return true;
    bool first = false;
    {
        QMutexLocker lock(&m_mutex);
        // The reason is logged only the first time for a user id; typing marks alone would
        // otherwise fill the log.
        first = !m_refusedSenders.contains(userId);
        if (first) m_refusedSenders.insert(userId);
    }
    if (first) log(QStringLiteral("ChatService: ✗ dropped the chat of %1: %2").arg(userId, reason));
    return false;
}

void ChatService::handleDatagram(const QByteArray& bytes, const QHostAddress& source) {
    // The checks run in a fixed order: signature, JSON, shop, age, nonce. Nothing in the content
    // is used before the signature holds.
    const std::optional<QByteArray> text = m_crypto.verifiedDatagram(bytes);
    if (!text) return;
    const QJsonDocument doc = QJsonDocument::fromJson(*text);
    if (!doc.isObject()) return;
    const QJsonObject d = doc.object();
    const Session s = m_deps.session();
    if (s.vendorId.isEmpty() || d.value(QStringLiteral("vendorId")).toString() != s.vendorId) return;
    const QString stamp = d.value(QStringLiteral("ts")).toString();
    const QDateTime now = m_deps.now();
    if (!lan::isFresh(stamp, now)) return;
    // Relies on isFresh having accepted the stamp, as the parsed time is used without a check. A
    // nonce that was seen before ends the handling, so a repeated datagram takes effect once.
    if (!m_nonces.accept(d.value(QStringLiteral("nonce")).toString(), *lan::parseTimestamp(stamp), now)) return;

    const QString type = d.value(QStringLiteral("type")).toString();
    if (type == ChatMessage::kMessageDatagram || type == ChatMessage::kImageDatagram) {
        std::optional<ChatMessage> m = ChatMessage::fromDatagram(d, now);
        if (!m) {
            log(QStringLiteral("ChatService: packet error: a message that cannot be read (?)"));
            return;
        }
        if (!isShopUser(m->senderId, s.vendorId)) return;
        std::optional<QHostAddress> pictureFrom;
        if (type == ChatMessage::kImageDatagram) {
            // A picture comes only from the counter that sent its datagram.
            const QJsonValue host = d.value(QStringLiteral("imageHost"));
            const QJsonValue port = d.value(QStringLiteral("imagePort"));
            const QHostAddress from(source.toIPv4Address());
            // A datagram that names another host than the one it came from still gives its
            // message, but no picture is fetched for it.
            if (host.isUndefined() || host.isNull() || QHostAddress(host.toString()).isEqual(from)) pictureFrom = from;
            m->imageSourceHost = from.toString();
            m->imageSourcePort = port.isDouble() ? qint64(port.toDouble()) : ChatMessage::kDefaultImagePort;
        }
        takeMessage(std::move(*m), pictureFrom);
    } else if (type == ChatMessage::kSeenDatagram) {
        const QString messageId = d.value(QStringLiteral("messageId")).toString();
        const QString seenBy = d.value(QStringLiteral("seenBy")).toString();
        // The terminal's own broadcast can come back to it; marks by the signed-in user are
        // ignored here and in the typing branch.
        if (messageId.isEmpty() || seenBy.isEmpty() || seenBy == s.userId || !isShopUser(seenBy, s.vendorId)) return;
        takeSeen(messageId, seenBy);
    } else if (type == ChatMessage::kTypingDatagram) {
        const QString userId = d.value(QStringLiteral("userId")).toString();
        if (userId.isEmpty() || userId == s.userId || !isShopUser(userId, s.vendorId)) return;
        const QJsonValue name = d.value(QStringLiteral("userName"));
        takeTyping(userId, name.isString() ? name.toString() : QStringLiteral("Someone"),
                   d.value(QStringLiteral("isTyping")).toBool(false));
    }
}

void ChatService::takeMessage(ChatMessage message, const std::optional<QHostAddress>& pictureFrom) {
    const QString id = message.messageId;
    {
        // A copy of the same message handled meanwhile is stored by the time the claim is had.
        const Claim claim(*this, id);
        // The same message may come by datagram, through the relay and as this terminal's own
        // broadcast. The first to arrive is stored and the rest end here, without a second
        // notification.
        if (database()->miscDao().getChatMessageById(id)) return;
        if (pictureFrom && message.imageSourcePort) {
            const QString host = pictureFrom->toString();
            const quint16 port = quint16(*message.imageSourcePort);
            // May start before the message is stored: fetchPicture claims the id before it adds
            // the path, so it waits until persist below is done.
            runOnPool(QStringLiteral("ChatService: image download failed from %1:%2 → ").arg(host).arg(port),
                      [this, message, host, port] { fetchPicture(message, host, port); });
        }
        persist(message);
    }
    // The message its sender was typing has come: the mark goes with it, even when the sender's
    // own end of the typing is lost on the way.
    takeTyping(message.senderId, message.senderName, false);
    // The user's own message from another counter is theirs already: no notification, no mark.
    if (message.senderId == m_deps.session().userId) return;
    // The claim has ended by now, as it must: markSeen claims the same id.
    if (m_screenOpen.load())
        markSeen(id);
    else if (m_deps.notify)
        m_deps.notify();
}

// Applies another user's mark only to this terminal's copy. The broadcast and the upload belong to
// markSeen on the counter where the message was seen; repeating them here would echo every mark.
void ChatService::takeSeen(const QString& messageId, const QString& seenBy) {
    const Claim claim(*this, messageId);
    std::optional<ChatMessage> held = find(messageId);
    if (!held || held->seenByUserIds.contains(seenBy)) return;
    held->seenByUserIds.append(seenBy);
    // A new version of the message: the next backup carries it, and an upload still out for the
    // version before it does not mark it synced.
    held->isSynced = false;
    held->lastModifiedAt = m_deps.now();
    persist(*held);
}

void ChatService::takeTyping(const QString& userId, const QString& userName, bool isTyping) {
    {
        QMutexLocker lock(&m_mutex);
        // Both maps change under one lock, because sweepTyping finds the marks to remove by their
        // times alone. A repeated mark renews the time.
        if (isTyping) {
            m_typingUsers.insert(userId, userName);
            m_typingSince.insert(userId, m_deps.now());
        } else {
            m_typingUsers.remove(userId);
            m_typingSince.remove(userId);
        }
    }
    notifyChanged();
}

void ChatService::sweepTyping() {
    const QDateTime now = m_deps.now();
    bool removed = false;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_typingSince.begin(); it != m_typingSince.end();) {
            // The division drops the rest: with a limit of 5, a mark 5,999 ms old counts as 5 and
            // stays, and at 6,000 ms it goes. This clears the mark of a user whose end of typing
            // never arrived.
            if (it.value().msecsTo(now) / 1000 > m_options.typingStaleSecs) {
                m_typingUsers.remove(it.key());
                it = m_typingSince.erase(it);
                removed = true;
            } else {
                ++it;
            }
        }
    }
    if (removed) notifyChanged();
}

void ChatService::notifyTyping() {
    // Everything below runs on the network thread, which is why m_isTyping and the timer need no
    // lock.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            if (!m_started.load() || !localIp()) return;
            if (!m_typingTimer) {
                m_typingTimer = new QTimer(m_context);
                m_typingTimer->setSingleShot(true);
                QObject::connect(m_typingTimer, &QTimer::timeout, m_context, [this] {
                    m_isTyping = false;
                    const Session s = m_deps.session();
                    broadcast(ChatMessage::typingDatagram(s.vendorId, s.userId, s.userName, false));
                });
            }
            // Each call restarts the time, but only the first sends a mark. With 4,000 ms and
            // calls at 0, 1,000 and 2,500 ms, "typing" goes out at 0 and its end at 6,500 ms.
            m_typingTimer->start(m_options.typingOffMs);
            if (m_isTyping) return;
            m_isTyping = true;
            const Session s = m_deps.session();
            broadcast(ChatMessage::typingDatagram(s.vendorId, s.userId, s.userName, true));
        },
        Qt::QueuedConnection);
}

void ChatService::endTyping() {
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            if (m_typingTimer) m_typingTimer->stop();
            // Nothing goes out when no mark is up, so a message sent without notifyTyping causes
            // no extra datagram.
            if (!m_isTyping) return;
            m_isTyping = false;
            const Session s = m_deps.session();
            broadcast(ChatMessage::typingDatagram(s.vendorId, s.userId, s.userName, false));
        },
        Qt::QueuedConnection);
}

void ChatService::fetchPicture(ChatMessage message, const QString& host, quint16 port) {
    const QString source = host + u':' + QString::number(port);
    PeerClient::Limits limits;
    limits.connectMs = m_options.fetchLimitMs;
    limits.callMs = m_options.fetchLimitMs;
    limits.maxBytes = kMaxPictureBytes;
    PeerClient::Call call;
    call.base = QUrl(QStringLiteral("http://%1:%2").arg(host).arg(port));
    call.path = QStringLiteral("/chat/img/") + message.messageId;
    call.vendorId = m_deps.session().vendorId;
    call.peerUserId = m_deps.session().userId;
    call.now = m_deps.now();
    const PeerResponse response = PeerClient(m_deps.hmac, limits).send(call);
    // Status 0 stands for a call that got no answer and has an error to log. Any other status,
    // such as the 404 of a counter that no longer holds the picture, ends quietly; the message
    // stays without a picture.
    if (response.status != 200) {
        if (response.status == 0)
            log(QStringLiteral("ChatService: image download failed from ") + source + QStringLiteral(" → ") +
                response.error);
        return;
    }
    if (!looksLikePicture(response.body)) {
        log(QStringLiteral("ChatService: image download failed from ") + source +
            QStringLiteral(" → the answer is not a picture"));
        return;
    }
    QDir().mkpath(m_deps.imageFolder);
    const QString path = picturePath(message.messageId);
    // QSaveFile writes to a temporary file and renames it on commit, so a write that breaks off
    // leaves no half picture under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(response.body) != response.body.size() || !file.commit()) {
        log(QStringLiteral("ChatService: image download failed from ") + source + QStringLiteral(" → ") +
            file.errorString());
        return;
    }
    // The stored message may have changed meanwhile (a seen mark): only the path is added to it.
    try {
        const Claim claim(*this, message.messageId);
        const std::optional<ChatMessage> held = find(message.messageId);
        // The copy this task was given serves only when the list does not hold the message.
        ChatMessage updated = held ? *held : message;
        updated.localImagePath = path;
        persist(updated);
    } catch (const std::exception& e) {
        log(QStringLiteral("ChatService: image download failed from ") + source + QStringLiteral(" → ") + describe(e));
    }
}

// ---- the cloud relay ----

void ChatService::pollCloud() {
    if (m_paused.load() || !m_started.load()) return;
    // Lets one poll run at a time. A tick that comes during a slow poll is skipped, not queued.
    if (m_polling.exchange(true)) return;
    try {
        CloudLookups* cloud = m_deps.cloud ? m_deps.cloud() : nullptr;
        if (cloud) {
            const QString key = cursorKey();
            const QString since = m_deps.preferences ? m_deps.preferences->getString(key).value_or(kEpoch) : kEpoch;
            const CloudLookups::ChatPoll poll = cloud->cloudPollChat(since);
            for (const QJsonObject& message : poll.messages) ingestCloudMessage(message);
            // The cursor moves only after every message was taken in. If one throws, the next poll
            // asks from the old time again, and those already stored are dropped in takeMessage.
            // The time is the server's, so this terminal's clock does not matter.
            if (poll.serverTime && m_deps.preferences) m_deps.preferences->setString(key, *poll.serverTime);
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("ChatService: cloud poll error: ") + describe(e));
    }
    // Reached after a failure too, because the catch above ends it; otherwise no later poll would
    // run.
    m_polling.store(false);
}

void ChatService::ingestCloudMessage(const QJsonObject& json) {
    const Session s = m_deps.session();
    std::optional<ChatMessage> m = ChatMessage::fromCloudJson(json, m_deps.now(), s.vendorId);
    if (!m) {
        if (json.contains(QStringLiteral("messageId")))
            log(QStringLiteral("ChatService: a relayed message that cannot be read was left out (?)"));
        return;
    }
    // A message of another shop is left out without a log line.
    if (m->vendorId != s.vendorId) return;
    // A relayed copy never carries a place of this terminal's to find its picture.
    m->localImagePath.reset();
    m->imageSourceHost.reset();
    m->imageSourcePort.reset();
    // Without a picture address no download is started; otherwise the message goes the same way as
    // one from a datagram.
    takeMessage(std::move(*m), std::nullopt);
}
