#include "services/lan/peer_client.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

PeerClient::PeerClient(LanHmac hmac, Limits limits) : m_crypto(std::move(hmac)), m_limits(limits) {}

PeerResponse PeerClient::perform(const QByteArray& method, const QUrl& url,
                                 const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body,
                                 const Limits& limits) {
    PeerResponse out;
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(url);
    request.setTransferTimeout(limits.connectMs);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    QBuffer upload;
    upload.setData(body);
    upload.open(QIODevice::ReadOnly);
    QNetworkReply* reply = manager.sendCustomRequest(request, method, &upload);

    QEventLoop loop;
    QTimer whole;
    whole.setSingleShot(true);
    bool tooLong = false;
    bool tooLarge = false;
    QObject::connect(&whole, &QTimer::timeout, &loop, [&] {
        tooLong = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        if (received > limits.maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    whole.start(limits.callMs);
    if (!reply->isFinished()) loop.exec();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (tooLong) {
        out.error = QStringLiteral("the peer took too long");
    } else if (tooLarge) {
        out.error = QStringLiteral("the answer is too large");
    } else if (status.isValid() &&
               (reply->error() == QNetworkReply::NoError || reply->error() >= QNetworkReply::ContentAccessDenied)) {
        out.status = status.toInt();
        out.body = reply->readAll();
        out.timestamp = reply->rawHeader(lan::kTimestampHeader);
        out.fingerprint = reply->rawHeader(lan::kFingerprintHeader);
    } else {
        out.error = reply->errorString();
    }
    delete reply;
    return out;
}

PeerResponse PeerClient::send(const Call& call, QString* nonceOut) const {
    const QString stamp = lan::timestampText(call.now);
    const QString nonce = lan::newNonce();
    if (nonceOut) *nonceOut = nonce;
    const auto signature = m_crypto.sign(
        lan::requestText(call.method, call.path, stamp, nonce, call.vendorId, call.peerUserId, call.body));
    if (!signature) {
        PeerResponse none;
        none.error = QStringLiteral("no shop key");
        return none;
    }
    QList<QPair<QByteArray, QByteArray>> headers{
        {lan::kFingerprintHeader, *signature},
        {lan::kTimestampHeader, stamp.toUtf8()},
        {lan::kNonceHeader, nonce.toUtf8()},
        {lan::kVendorHeader, call.vendorId.toUtf8()},
    };
    if (!call.peerUserId.isEmpty()) headers.append({lan::kPeerUserHeader, call.peerUserId.toUtf8()});
    if (!call.peerTerminalId.isEmpty()) headers.append({lan::kPeerTerminalHeader, call.peerTerminalId.toUtf8()});
    if (!call.peerRole.isEmpty()) headers.append({lan::kPeerRoleHeader, call.peerRole.toUtf8()});
    if (!call.contentType.isEmpty()) headers.append({"Content-Type", call.contentType});
    QUrl url = call.base;
    url.setPath(call.path);
    return perform(call.method, url, headers, call.body, m_limits);
}

bool PeerClient::verifyAnswer(const PeerResponse& response, const QString& nonce, const QDateTime& now,
                              int expectedStatus) const {
    if (response.status != expectedStatus || response.timestamp.isEmpty() || response.fingerprint.isEmpty())
        return false;
    const QString stamp = QString::fromUtf8(response.timestamp);
    if (!lan::isFresh(stamp, now)) return false;
    return m_crypto.verify(lan::responseText(response.status, nonce, stamp, response.body), response.fingerprint);
}
