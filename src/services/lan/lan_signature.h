#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>
#include <functional>
#include <optional>

// The shop key's HMAC-SHA256 of a message, raw (32 bytes); none while the terminal holds no shop key.
// SecurityUtils::lanSyncHmac in the application, any key in tests.
using LanHmac = std::function<std::optional<QByteArray>(const QByteArray&)>;

// What the counters of one shop prove to each other with the shop's LAN key: every peer request and
// every answer that carries data is signed whole (method, path, time, a one-time nonce, the parties
// and the body's digest), change sets travel sealed with AES-256-GCM under a key derived from the
// shop key, and presence datagrams carry a signature over their own text.
namespace lan {

inline constexpr int kMaxSkewSecs = 300;

inline const QByteArray kFingerprintHeader = "X-Sync-Fingerprint";
inline const QByteArray kTimestampHeader = "X-Sync-Timestamp";
inline const QByteArray kNonceHeader = "X-Sync-Nonce";
inline const QByteArray kVendorHeader = "X-Vendor-Id";
inline const QByteArray kPeerUserHeader = "X-Peer-UserId";
inline const QByteArray kPeerRoleHeader = "X-Peer-Role";
// The asking counter's terminal key: the mesh knows its peers by it, never by their user.
inline const QByteArray kPeerTerminalHeader = "X-Peer-TerminalId";

// A time as the messages carry it: local time without a zone, with milliseconds.
QString timestampText(const QDateTime& at);
// None when the text is not such a time.
std::optional<QDateTime> parseTimestamp(const QString& text);
// The stamp parses and lies within kMaxSkewSecs whole seconds of `now`, either way.
bool isFresh(const QString& stamp, const QDateTime& now);
// 16 random bytes as 32 lower-case hex characters.
QString newNonce();
QByteArray sha256Hex(const QByteArray& bytes);
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

// The signed text of a request: method, percent-decoded path without query, time stamp, nonce,
// vendor, peer user ("" when none) and the body's SHA-256, one per line.
QByteArray requestText(const QByteArray& method, const QString& path, const QString& timestamp, const QString& nonce,
                       const QString& vendorId, const QString& peerUserId, const QByteArray& body);
// The signed text of an answer: "RESPONSE", its status, the request's nonce, its time stamp and the
// SHA-256 of its body.
QByteArray responseText(int status, const QString& requestNonce, const QString& timestamp, const QByteArray& body);

// Seals and opens bodies and signs texts with one shop key. Without a key every operation fails
// (none / false), so nothing is sent or accepted.
class LanCrypto {
public:
    explicit LanCrypto(LanHmac hmac);

    bool hasKey() const;
    // 64 lower-case hex characters; none without a key.
    std::optional<QByteArray> sign(const QByteArray& text) const;
    // In constant time; false without a key.
    bool verify(const QByteArray& text, const QByteArray& signature) const;

    // IV (12 bytes) + ciphertext + tag (16 bytes); none without a key.
    std::optional<QByteArray> seal(const QByteArray& plain) const;
    // None when the bytes were not sealed with this shop's key or were changed.
    std::optional<QByteArray> open(const QByteArray& sealed) const;

    // A datagram's compact JSON object text with `,"sig":"<hex>"` inserted before its closing brace.
    std::optional<QByteArray> signDatagram(const QByteArray& json) const;
    // The text that was signed (closed again with "}") when the signature holds; none otherwise.
    std::optional<QByteArray> verifiedDatagram(const QByteArray& datagram) const;

private:
    std::optional<QByteArray> bodyKey() const;
    LanHmac m_hmac;
};

// Nonces accepted in the last kMaxSkewSecs, so a captured request or datagram is refused when it
// comes again. Safe from any thread.
class NonceLedger {
public:
    // Remembers `nonce` until `stamp` is kMaxSkewSecs past; false when it is already remembered.
    bool accept(const QString& nonce, const QDateTime& stamp, const QDateTime& now);
    void clear();

private:
    QMutex m_mutex;
    // The stamp of each nonce, in milliseconds since the epoch.
    QHash<QString, qint64> m_seen;
};

} // namespace lan
