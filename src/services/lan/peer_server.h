#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QElapsedTimer>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

#include "services/lan/lan_signature.h"

class QTcpServer;
class QTcpSocket;
class QTimer;

// A request that passed the checks, as a route sees it.
struct PeerRequest {
    QByteArray method;
    // Percent-decoded, without the query.
    QString path;
    QByteArray body;
    QString nonce;
    QString vendorId;
    // "" when the request named none.
    QString peerUserId;
    // The asking counter's terminal key; "" when it named none (refused where the checks require it).
    QString peerTerminalId;
    // The signed time stamp of the request (within the accepted window of this terminal's clock).
    QDateTime sentAt;
};

struct PeerAnswer {
    int status = 200;
    QByteArray contentType = "text/plain";
    QByteArray body;
    // A 200 answer carrying data, or a 409 refusal, is signed over the request's nonce; the time
    // stamp it carries is `timestamp`, or the time of writing when empty.
    bool sign = false;
    QString timestamp;
};

// The terminal's peer HTTP interface. Every request goes through the checks first, in this order:
// the security headers, the vendor, the time stamp, the signature, the nonce (each refusal a 403
// with its own text); only then is it routed. The first three and the announced size are checked
// on the request's head, before any byte of its body is read, so a stranger cannot make the
// counter hold a large body; a body comes only with a Content-Length. A route either answers at once on the server's
// thread or runs on the server's pool, its answer written back on the server's thread, so the
// thread that carries presence never waits for a change set to be built or merged.
//
// Everyone on the shop's network can reach it, and the vendor id it checks first is in every
// presence datagram, so it also bounds what any sender can hold: the time a head and a body may
// take, the connections from one address and in all, and the memory of the bodies it has taken in
// but not yet verified (see Limits). A connection beyond them is closed at once.
//
// Lives on one thread (the one it was made on); its pool's work is waited for when it goes.
class PeerServer : public QObject {
public:
    using Handler = std::function<PeerAnswer(const PeerRequest&)>;

    struct Checks {
        // The signed-in vendor; "" when nobody is signed in (then every request is refused).
        std::function<QString()> vendorId;
        std::function<QDateTime()> now;
        // A request that names no terminal ("X-Peer-TerminalId") is refused as missing its headers.
        bool requireTerminalId = false;
    };

    static inline const QByteArray kHeadersMissing = "Security headers missing";
    static inline const QByteArray kVendorMismatch = "Vendor mismatch";
    static inline const QByteArray kTimestampInvalid = "Request timestamp expired or invalid";
    static inline const QByteArray kFingerprintMismatch = "Security fingerprint mismatch";
    static inline const QByteArray kReplayed = "Request replayed";
    static inline const QByteArray kTooLarge = "Request too large";
    static inline const QByteArray kBusy = "Server busy";
    static constexpr qint64 kMaxBodyBytes = 64LL * 1024 * 1024;
    // Reservations and releases are a few fields.
    static constexpr qint64 kMaxSmallBodyBytes = 64LL * 1024;
    static inline const QString kSmallBodyPaths[] = {QStringLiteral("/reserve"), QStringLiteral("/release")};

    struct Limits {
        // From the connection's opening to the end of its head.
        int headTimeoutMs = 5000;
        // A body that brings less than this many bytes a second over a stretch of bodyWindowMs is
        // closed; a counter on the shop's network sends megabytes a second.
        qint64 bodyFloorBytesPerSecond = 32 * 1024;
        int bodyWindowMs = 5000;
        // An answer its asker does not take within this is dropped with its connection.
        int answerTimeoutMs = 10000;
        // Two counters may share a computer (two data folders), each pulling, pushing, handing over
        // and reserving at once.
        int maxPerAddress = 8;
        int maxConnections = 32;
        // Held for bodies whose signature is still to be judged, across every connection: one
        // change set of the largest size, and a few small requests beside it.
        qint64 maxUnverifiedBodyBytes = kMaxBodyBytes + 4LL * 1024 * 1024;
        // At most this share of the process's file handles is ever held by connections.
        int handleShareDivisor = 8;
        // How often the clocks of the connections are looked at.
        int tickMs = 250;
    };

    PeerServer(LanHmac hmac, Checks checks, QObject* parent = nullptr);
    // For a test that needs short time-outs; set before listening.
    void setLimits(const Limits& limits);
    const Limits& limits() const { return m_limits; }
    // The connections held now.
    int connections() const { return int(m_held.size()); }
    // Stops listening, then waits for the routes still running on the pool.
    ~PeerServer() override;

    // `prefix` matches a path equal to it, or one that continues with "/" when it ends with "/".
    // `onPool` routes run off the server's thread.
    void route(const QByteArray& method, const QString& prefix, Handler handler, bool onPool);

    // Listens on `address`, on `port` or one the system chooses (0); 0 when it cannot.
    quint16 listenOn(const QHostAddress& address, quint16 port = 0);
    // Closes the listening sockets and every open connection.
    void close();

private:
    // What has arrived of one connection's request.
    struct Incoming {
        QByteArray buffer;
        bool headRead = false;
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers;
        qint64 length = 0;
        // Of the shared allowance for unverified bodies, what this one holds.
        qint64 reserved = 0;
        // The stretch the body's pace is judged over, and what it brought in it.
        QElapsedTimer window;
        qint64 windowBytes = 0;
    };
    // Every connection from its acceptance until it is gone.
    struct Held {
        QHostAddress from;
        QElapsedTimer since;
        // Since its answer was written; invalid before.
        QElapsedTimer answered;
    };

    void accept(QTcpServer* server);
    // Closes the connections that have run out of time.
    void tick();
    // The most connections held at once, within the process's file handles.
    int connectionCap() const;
    // Gives back what `in` held of the allowance.
    void release(Incoming& in);
    void drop(QTcpSocket* socket);
    void readFrom(QTcpSocket* socket);
    // False when the head is refused (answered) or not yet whole.
    bool readHead(QTcpSocket* socket, Incoming& in);
    // The refusal the head earns, if any.
    std::optional<PeerAnswer> refusalOf(const Incoming& in) const;
    void handle(QTcpSocket* socket, const Incoming& in, QByteArray body);
    struct Route {
        QByteArray method;
        QString prefix;
        Handler handler;
        bool onPool = false;
    };
    void answer(QTcpSocket* socket, const PeerAnswer& answer, const QString& nonce);

    QList<QTcpServer*> m_servers;
    QHash<QTcpSocket*, Incoming> m_incoming;
    QHash<QTcpSocket*, Held> m_held;
    Limits m_limits;
    qint64 m_unverifiedBytes = 0;
    QTimer* m_ticker = nullptr;
    lan::LanCrypto m_crypto;
    Checks m_checks;
    lan::NonceLedger m_nonces;
    QList<Route> m_routes;
    QThreadPool m_pool;
};
