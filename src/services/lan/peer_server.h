#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

#include "services/lan/lan_signature.h"

class QTcpServer;
class QTcpSocket;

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
    static constexpr qint64 kMaxBodyBytes = 64LL * 1024 * 1024;
    // Reservations and releases are a few fields.
    static constexpr qint64 kMaxSmallBodyBytes = 64LL * 1024;
    static inline const QString kSmallBodyPaths[] = {QStringLiteral("/reserve"), QStringLiteral("/release")};

    PeerServer(LanHmac hmac, Checks checks, QObject* parent = nullptr);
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
    };

    void accept(QTcpServer* server);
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
    lan::LanCrypto m_crypto;
    Checks m_checks;
    lan::NonceLedger m_nonces;
    QList<Route> m_routes;
    QThreadPool m_pool;
};
