/*
 * Signs a request, sends it over the HTTP transport and turns every outcome into a PeerResponse.
 * The caller keeps the nonce that send hands out and passes it to verifyAnswer, as send itself
 * does not check the signature of what came back. A status other than 0 means the whole answer
 * arrived, not that it is genuine.
 */
#include "services/lan/peer_client.h"

#include "utils/http_transport.h"

PeerClient::PeerClient(LanHmac hmac, Limits limits) : m_crypto(std::move(hmac)), m_limits(limits) {}

PeerResponse PeerClient::perform(const QByteArray& method, const QUrl& url,
                                 const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body,
                                 const Limits& limits) {
    PeerResponse out;
    HttpExchangeRequest request{url, method, headers, std::nullopt};
    // Only a GET with nothing to send goes without a body; other methods pass even an empty one as
    // present.
    if (!body.isEmpty() || method != "GET") request.body = body;
    // A peer that stays silent this long is gone, whether it never answered or stopped half way.
    const HttpExchangeLimits bounds{limits.connectMs, limits.connectMs, limits.connectMs, limits.callMs,
                                    limits.maxBytes};
    const HttpExchangeOutcome outcome = httpExchange(request, bounds);
    // The named failures come before the test for a half-read answer, so the error gives the cause
    // and not just the cut. Status, body and headers are filled in for a complete answer alone.
    if (outcome.timedOut) {
        out.error = QStringLiteral("the peer took too long");
    } else if (outcome.oversized) {
        out.error = QStringLiteral("the answer is too large");
    } else if (outcome.refusedHeader) {
        out.error = QStringLiteral("a header of the request is malformed; nothing was sent");
    } else if (outcome.unreadable) {
        out.error = QStringLiteral("the peer's answer could not be read");
    } else if (outcome.headRead && !outcome.complete) {
        // Part of an answer is no answer: a change set cut short must not be merged as if whole.
        out.error = QStringLiteral("the peer's answer was cut short");
    } else if (outcome.complete) {
        out.status = outcome.status;
        out.body = outcome.body;
        for (const auto& [name, value] : outcome.headers) {
            // Header names are compared without regard to case, as HTTP demands; if one is
            // repeated, the last value stays.
            if (name.compare(lan::kTimestampHeader, Qt::CaseInsensitive) == 0) out.timestamp = value;
            if (name.compare(lan::kFingerprintHeader, Qt::CaseInsensitive) == 0) out.fingerprint = value;
        }
    } else {
        out.error = outcome.connectionError;
    }
    return out;
}

PeerResponse PeerClient::send(const Call& call, QString* nonceOut) const {
    const QString stamp = lan::timestampText(call.now);
    const QString nonce = lan::newNonce();
    // Handed out before signing, so the caller has it even when the call fails for want of a key.
    if (nonceOut) *nonceOut = nonce;
    // The stamp and nonce signed here are the very strings sent in the headers below; making
    // either one anew would break the signature. Without a key nothing goes out.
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
    // An empty user is signed as an empty line but sends no header; the receiving side reads a
    // missing header as empty and so builds the same text.
    if (!call.peerUserId.isEmpty()) headers.append({lan::kPeerUserHeader, call.peerUserId.toUtf8()});
    if (!call.peerTerminalId.isEmpty()) headers.append({lan::kPeerTerminalHeader, call.peerTerminalId.toUtf8()});
    if (!call.peerRole.isEmpty()) headers.append({lan::kPeerRoleHeader, call.peerRole.toUtf8()});
    if (!call.contentType.isEmpty()) headers.append({"Content-Type", call.contentType});
    QUrl url = call.base;
    // Replaces any path in the base, which gives only the scheme, host and port.
    url.setPath(call.path);
    return perform(call.method, url, headers, call.body, m_limits);
}

bool PeerClient::verifyAnswer(const PeerResponse& response, const QString& nonce, const QDateTime& now,
                              int expectedStatus) const {
    // A failed exchange has status 0 and ends here, before any signature is computed.
    if (response.status != expectedStatus || response.timestamp.isEmpty() || response.fingerprint.isEmpty())
        return false;
    const QString stamp = QString::fromUtf8(response.timestamp);
    if (!lan::isFresh(stamp, now)) return false;
    // Covers the body as received and the status as well, so a signed 409 cannot pass for a 200.
    return m_crypto.verify(lan::responseText(response.status, nonce, stamp, response.body), response.fingerprint);
}
