#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include "services/lan/lan_signature.h"

// One answer of a peer, as received.
struct PeerResponse {
    // 0 when no answer came (refused, timed out, cut off); `error` says why.
    int status = 0;
    QByteArray body;
    QByteArray timestamp;
    QByteArray fingerprint;
    QString error;
};

// The signed requests one terminal sends to another's peer interface. Blocking: it runs its own
// event loop, so it is called on a pool thread, never on a thread whose loop carries other work.
class PeerClient {
public:
    struct Limits {
        // Longest silence, the opening of the connection included.
        int connectMs = 5000;
        // The whole exchange, however the peer paces it.
        int callMs = 60000;
        // Answers larger than this are a failure.
        qint64 maxBytes = 64LL * 1024 * 1024;
    };

    struct Call {
        QByteArray method = "GET";
        QUrl base;
        // Unencoded; encoded on the way out.
        QString path;
        QByteArray body;
        QByteArray contentType;
        QString vendorId;
        QString peerUserId;
        QString peerTerminalId;
        QString peerRole;
        QDateTime now;
    };

    PeerClient(LanHmac hmac, Limits limits);

    // Sends `call` signed with a fresh nonce (given back in `nonce`). Never throws.
    PeerResponse send(const Call& call, QString* nonce = nullptr) const;
    // An answer of the expected status (a 200, or a hub's signed 409 refusal) carries a signature
    // over its status, the request's nonce and a fresh time stamp.
    bool verifyAnswer(const PeerResponse& response, const QString& nonce, const QDateTime& now,
                      int expectedStatus = 200) const;

    // The raw exchange, for callers that build their own headers.
    static PeerResponse perform(const QByteArray& method, const QUrl& url,
                                const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body,
                                const Limits& limits);

private:
    lan::LanCrypto m_crypto;
    Limits m_limits;
};
