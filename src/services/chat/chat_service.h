#pragma once

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "services/chat/chat_client.h"
#include "services/lan/lan_signature.h"

class AppDatabase;
class CloudLookups;
class PeerServer;
class Preferences;
class QTimer;
class QUdpSocket;

// The team chat of one terminal: the signed-in shop's messages in memory and in the database, the
// signed chat datagrams on the shop's network, the picture server and fetch, the other users'
// typing marks, the unread count, and the relay of every message through the cloud for counters
// that are not on the same network.
//
// Threads: the sockets, the picture server and the timers live on a "chat-network" thread of the
// service's own; datagrams, polls, uploads and picture fetches are handled on the service's pool.
// The message list, the typing marks and the count are kept under one field lock that is never
// held across a call out. `changed` is emitted on the thread the service lives on (the GUI thread).
// start and stop block and are never called on the chat's own threads.
class ChatService : public ChatClient {
    Q_OBJECT
public:
    // Who is signed in; every text "" when nobody is.
    struct Session {
        QString userId;
        QString vendorId;
        QString userName;
    };

    struct Dependencies {
        std::function<Session()> session;
        // The open vendor database; throws the "Database not initialized" failure when none is open.
        std::function<std::shared_ptr<AppDatabase>()> database;
        // The shop's LAN key; without it the chat opens no socket or server, has no local address
        // (so it offers no pictures) and works through the cloud relay alone.
        LanHmac hmac;
        // The device clock: chat times are the device's.
        std::function<QDateTime()> now;
        // Where the relay's cursor is kept.
        Preferences* preferences = nullptr;
        // The sync engine's single cloud requests; none: no relay.
        std::function<CloudLookups*()> cloud;
        // The sync engine's chosen LAN address ("" when none), asked at each start.
        std::function<QString()> lanAddress;
        // Where datagrams from that address go.
        std::function<QString(const QString& address)> broadcastFor;
        // A chat notification for a message of another user while the chat screen is closed.
        std::function<void()> notify;
        // Puts the reload of the list where the merge of a cloud restore finds it (an empty
        // function takes it away).
        std::function<void(std::function<void()>)> setReloadHook;
        // The folder of the chat's pictures ("chat_images" in the data folder).
        QString imageFolder;
        // This terminal's key, which the ids of the messages written here carry (none: plain ids).
        std::function<QString()> terminalKey;
    };

    struct Options {
        static inline const QString kUdpPortKey = QStringLiteral("chat_udp_port");
        static inline const QString kImagePortKey = QStringLiteral("chat_image_port");
        quint16 udpPort = 45451;
        quint16 imagePort = 45452;
        int sweepMs = 2000;
        int pollMs = 30000;
        int typingOffMs = 4000;
        // A typing mark older than this many whole seconds goes at the next sweep.
        int typingStaleSecs = 5;
        int fetchLimitMs = 10000;
        // Off in a test context: no socket is opened on a real network.
        bool lanEnabled = true;

        // The ports from the preferences where present and acceptable.
        static Options fromPreferences(const Preferences& preferences);
    };

    static constexpr qint64 kMaxPictureBytes = 10LL * 1024 * 1024;
    static inline const QString kPictureTooLarge = QStringLiteral("Pictures over 10 MB cannot be shared.");
    static inline const QString kNoLocalIp = QStringLiteral("Chat not started or local IP unavailable");
    static inline const QString kCursorSuffix = QStringLiteral("_last_cloud_chat_poll_time");
    static inline const QString kEpoch = QStringLiteral("1970-01-01T00:00:00.000Z");

    ChatService(Dependencies dependencies, Options options, QObject* parent = nullptr);
    // Stops, then waits for the work still running on the pool.
    ~ChatService() override;

    // ---- lifecycle ----
    // Brings the chat up once (the list, the count, the sockets, the server, the timers, one poll).
    // Blocking; a failing part is logged and the chat runs without it.
    void start();
    // The timers stop and datagrams are not read; pictures are still served.
    void pause();
    void resume();
    // Closes the sockets, the server and the timers and forgets the typing marks; the list stays.
    void stop();
    // The signed-in user changed: a chat started for another user (or for nobody) stops and forgets
    // its list, typing marks and count; the next start brings it up for the user signed in then.
    void onSessionChanged();
    bool isStarted() const { return m_started.load(); }
    bool isPaused() const { return m_paused.load(); }
    // The bound ports; 0 while none is open.
    quint16 boundUdpPort() const { return m_boundUdp.load(); }
    quint16 boundImagePort() const { return m_boundImage.load(); }

    // ---- ChatClient ----
    QList<ChatMessage> messages() const override;
    QHash<QString, QString> typingUsers() const override;
    std::optional<QString> localIp() const override;
    int unreadCount() const override;
    bool isChatScreenOpen() const override { return m_screenOpen.load(); }
    void setChatScreenOpen(bool open) override;
    ChatMessage sendText(const QString& text, const QStringList& mentionedUserIds = {},
                         const std::optional<QString>& replyToMessageId = std::nullopt) override;
    ChatMessage sendImage(const QString& filePath,
                          const std::optional<QString>& replyToMessageId = std::nullopt) override;
    ChatMessage sendAttachment(ChatMessageType kind, const QJsonObject& summary,
                               const std::optional<QString>& replyToMessageId = std::nullopt) override;
    void markSeen(const QString& messageId) override;
    void notifyTyping() override;
    void reloadMessages() override;

    // ---- the steps the timers run (blocking; any thread but the chat's network thread) ----
    // One poll of the relay; nothing while paused or while another poll runs.
    void pollCloud();
    void sweepTyping();
    // Waits until the datagrams, polls, uploads and fetches started so far have ended.
    void waitForIdle();
    // The relay cursor's preference key of the signed-in user.
    QString cursorKey() const;

private:
    void onThread(std::function<void()> work) const;
    // `failure` starts the line logged when the work throws, naming what failed.
    void runOnPool(const QString& failure, std::function<void()> work);
    void notifyChanged();
    void openNetworkOnThread(const QString& address);
    void closeNetworkOnThread();
    void startTimersOnThread();
    void stopTimersOnThread();

    std::shared_ptr<AppDatabase> database() const;
    ChatMessage buildMessage(const QString& content, const QStringList& mentioned,
                             const std::optional<QString>& replyTo, ChatMessageType type) const;
    // Stores the message and puts it in the list, in place of one of the same id.
    void persist(const ChatMessage& message);
    void loadMessages();
    void recount();
    void broadcast(OrderedJson datagram);
    void sendOnThread(const QByteArray& json);
    void upload(const ChatMessage& message);
    std::optional<ChatMessage> find(const QString& messageId) const;

    void readDatagrams();
    void handleDatagram(const QByteArray& bytes, const QHostAddress& source);
    void takeMessage(ChatMessage message, const std::optional<QHostAddress>& pictureFrom);
    void takeSeen(const QString& messageId, const QString& seenBy);
    void takeTyping(const QString& userId, const QString& userName, bool isTyping);
    // A message is sent: the others hear at once that this user stopped typing.
    void endTyping();
    // Whether a datagram signed with the shop's key may speak for that user: any user this terminal
    // does not hold (a cashier's counter holds no users), not one it holds as inactive, blocked or of
    // another shop. A refusal is logged once per user, with its reason.
    bool isShopUser(const QString& userId, const QString& vendorId) const;
    void fetchPicture(ChatMessage message, const QString& host, quint16 port);
    void ingestCloudMessage(const QJsonObject& json);
    void markEverySeen();
    // One handling per message id at a time: a second one waits until the first lets go. Every
    // reading and rewriting of a stored message (a receipt, a seen mark, a fetched picture's path)
    // is done under its claim, so none writes back a copy older than another's change.
    class Claim;
    void claim(const QString& messageId);
    void release(const QString& messageId);
    QString picturePath(const QString& messageId) const;

    Dependencies m_deps;
    Options m_options;
    lan::LanCrypto m_crypto;
    lan::NonceLedger m_nonces;

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_screenOpen{false};
    std::atomic<bool> m_polling{false};
    std::atomic<quint16> m_boundUdp{0};
    std::atomic<quint16> m_boundImage{0};
    QMutex m_lifecycleMutex; // one start or stop at a time

    mutable QMutex m_mutex; // field lock
    QList<ChatMessage> m_messages;
    QHash<QString, QString> m_typingUsers;
    QHash<QString, QDateTime> m_typingSince;
    std::optional<QString> m_localIp;
    QString m_startedFor;
    QString m_broadcast;
    int m_unread = 0;
    QSet<QString> m_claimed;
    QWaitCondition m_released; // waited on with the field lock
    mutable QSet<QString> m_refusedSenders; // under m_mutex: those whose refusal was logged

    // Network thread only.
    bool m_isTyping = false;
    QUdpSocket* m_receiver = nullptr;
    QUdpSocket* m_sender = nullptr;
    PeerServer* m_server = nullptr;
    QTimer* m_sweepTimer = nullptr;
    QTimer* m_pollTimer = nullptr;
    QTimer* m_typingTimer = nullptr;

    QThread m_thread;
    QObject* m_context = nullptr; // lives on m_thread
    QThreadPool m_pool;
};
