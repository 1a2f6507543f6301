/*
 * Builds the exact texts that two counters sign, and signs, checks, seals and opens with keys
 * drawn from one HMAC function. Sender and receiver each build the text for themselves, so
 * requestText and responseText must give the same bytes on both sides or every check fails.
 * LanCrypto asks the HMAC function again on each call and keeps no key of its own. isFresh and
 * NonceLedger work as a pair: the first refuses old stamps, the second remembers nonces for as
 * long as their stamps would still pass.
 */
#include "services/lan/lan_signature.h"

#include <QCryptographicHash>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QUrl>
#include <cstdlib>
#include <openssl/evp.h>

namespace lan {

namespace {

// Both sizes are part of the sealed layout: seal writes IV, ciphertext and tag, and open cuts them
// apart by these numbers.
constexpr int kIvBytes = 12;
constexpr int kTagBytes = 16;
// Both ends derive the body key from this label, so a counter with another label could not open
// what this one seals.
const QByteArray kBodyKeyLabel = "quarno-lan-body-v1";
// The leading comma continues an object that already has members; signDatagram writes this text
// and verifiedDatagram searches for the same bytes.
const QByteArray kSigMarker = ",\"sig\":\"";

// Frees the OpenSSL context on every early return of seal and open; freeing a null context does
// nothing.
struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

QString timestampText(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> parseTimestamp(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    // The forms with a zone name their own; the local forms are local time, as written.
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid()) return std::nullopt;
    return at;
}

// The difference is cut to whole seconds before the test: 300,999 ms counts as 300 and passes,
// 301,000 ms does not. NonceLedger::accept rounds the same way, and the two must stay in step.
bool isFresh(const QString& stamp, const QDateTime& now) {
    const auto at = parseTimestamp(stamp);
    if (!at) return false;
    const qint64 apartMs = std::llabs(at->msecsTo(now));
    return apartMs / 1000 <= kMaxSkewSecs;
}

QString newNonce() {
    QByteArray bytes(16, '\0');
    // The count is in 32-bit words: 4 words fill the 16 bytes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
    return QString::fromLatin1(bytes.toHex());
}

QByteArray sha256Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The loop gathers all differences and does not stop at the first one, so its duration does not
// tell how many leading characters were right. Unequal lengths return early, as the length of a
// signature is no secret.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Gives seven lines without a closing line break. An absent user still takes its line, and an
// empty body still has a digest, so a field cannot slide into its neighbour's place. The path is
// decoded here because it may come encoded or not, and both must sign alike.
QByteArray requestText(const QByteArray& method, const QString& path, const QString& timestamp, const QString& nonce,
                       const QString& vendorId, const QString& peerUserId, const QByteArray& body) {
    const QString decodedPath = QUrl::fromPercentEncoding(path.section(u'?', 0, 0).toUtf8());
    QByteArray text = method.toUpper();
    text += '\n' + decodedPath.toUtf8();
    text += '\n' + timestamp.toUtf8();
    text += '\n' + nonce.toUtf8();
    text += '\n' + vendorId.toUtf8();
    text += '\n' + peerUserId.toUtf8();
    text += '\n' + sha256Hex(body);
    return text;
}

// The nonce is the one of the request, not a new one: it ties the answer to its question, so a
// genuine answer to another request does not verify.
QByteArray responseText(int status, const QString& requestNonce, const QString& timestamp, const QByteArray& body) {
    QByteArray text = "RESPONSE";
    text += '\n' + QByteArray::number(status);
    text += '\n' + requestNonce.toUtf8();
    text += '\n' + timestamp.toUtf8();
    text += '\n' + sha256Hex(body);
    return text;
}

// ---- LanCrypto ----

LanCrypto::LanCrypto(LanHmac hmac) : m_hmac(std::move(hmac)) {}

// Tries the function on an empty text, since a function may be set and still yield no key.
bool LanCrypto::hasKey() const { return m_hmac && m_hmac(QByteArray()).has_value(); }

std::optional<QByteArray> LanCrypto::sign(const QByteArray& text) const {
    if (!m_hmac) return std::nullopt;
    const auto mac = m_hmac(text);
    if (!mac) return std::nullopt;
    return mac->toHex();
}

// Compares the hex text, not the raw bytes, so a signature in upper-case hex is refused.
bool LanCrypto::verify(const QByteArray& text, const QByteArray& signature) const {
    const auto expected = sign(text);
    return expected && constantTimeEquals(*expected, signature);
}

// The raw HMAC of the label has 32 bytes, just what AES-256 takes as its key. Bodies are thus not
// encrypted with the key that signs the messages.
std::optional<QByteArray> LanCrypto::bodyKey() const {
    if (!m_hmac) return std::nullopt;
    return m_hmac(kBodyKeyLabel);
}

// Every call draws a new IV, because GCM loses its protection when an IV is used twice under one
// key. The IV is no secret and travels in front of the ciphertext.
std::optional<QByteArray> LanCrypto::seal(const QByteArray& plain) const {
    const auto key = bodyKey();
    // OpenSSL gets only a pointer and reads 32 bytes from it, so a key of another length must stop
    // here.
    if (!key || key->size() != 32) return std::nullopt;
    QByteArray iv(kIvBytes, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(iv.data()), kIvBytes / 4);
    CipherContext c;
    if (!c.ctx) return std::nullopt;
    // For 100 plain bytes this makes 128: the IV in bytes 0 to 11, the ciphertext in 12 to 111 and
    // the tag in 112 to 127.
    QByteArray out(plain.size() + kIvBytes + kTagBytes, '\0');
    auto* k = reinterpret_cast<const unsigned char*>(key->constData());
    auto* ivp = reinterpret_cast<const unsigned char*>(iv.constData());
    // Set up in steps: the cipher first, then the IV length, then key and IV, as the length must
    // be known before the IV is read.
    if (EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1) return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kIvBytes, nullptr) != 1) return std::nullopt;
    if (EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, k, ivp) != 1) return std::nullopt;
    int len = 0;
    auto* body = reinterpret_cast<unsigned char*>(out.data()) + kIvBytes;
    // Nothing is fed in for an empty text; len stays 0 and the tag follows the IV directly, 28
    // bytes in all.
    if (!plain.isEmpty() &&
        EVP_EncryptUpdate(c.ctx, body, &len, reinterpret_cast<const unsigned char*>(plain.constData()),
                          int(plain.size())) != 1)
        return std::nullopt;
    int tail = 0;
    if (EVP_EncryptFinal_ex(c.ctx, body + len, &tail) != 1) return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, body + len + tail) != 1) return std::nullopt;
    std::copy(iv.cbegin(), iv.cend(), out.begin());
    return out;
}

std::optional<QByteArray> LanCrypto::open(const QByteArray& sealed) const {
    const auto key = bodyKey();
    // Anything under 28 bytes cannot hold IV and tag, and would make cipherBytes negative.
    if (!key || key->size() != 32 || sealed.size() < kIvBytes + kTagBytes) return std::nullopt;
    const qsizetype cipherBytes = sealed.size() - kIvBytes - kTagBytes;
    CipherContext c;
    if (!c.ctx) return std::nullopt;
    auto* k = reinterpret_cast<const unsigned char*>(key->constData());
    auto* ivp = reinterpret_cast<const unsigned char*>(sealed.constData());
    if (EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1) return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kIvBytes, nullptr) != 1) return std::nullopt;
    if (EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, k, ivp) != 1) return std::nullopt;
    QByteArray plain(cipherBytes, '\0');
    int len = 0;
    if (cipherBytes > 0 &&
        EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                          reinterpret_cast<const unsigned char*>(sealed.constData()) + kIvBytes, int(cipherBytes)) != 1)
        return std::nullopt;
    QByteArray tag = sealed.right(kTagBytes);
    // The tag has to be set before the final call, which compares it.
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1) return std::nullopt;
    int tail = 0;
    // The bytes already in `plain` are unproven until this call succeeds; on failure they are
    // discarded and none of them reach the caller.
    if (EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &tail) != 1)
        return std::nullopt;
    plain.truncate(len + tail);
    return plain;
}

// Signs the text with its brace, then moves the brace behind the signature: {"a":1} becomes
// {"a":1,"sig":"..."}, signed over {"a":1}.
std::optional<QByteArray> LanCrypto::signDatagram(const QByteArray& json) const {
    if (!json.endsWith('}')) return std::nullopt;
    const auto signature = sign(json);
    if (!signature) return std::nullopt;
    QByteArray out = json.left(json.size() - 1);
    out += kSigMarker + *signature + "\"}";
    return out;
}

std::optional<QByteArray> LanCrypto::verifiedDatagram(const QByteArray& datagram) const {
    // The last marker counts, as the signature is appended last and the same characters may occur
    // earlier in the text.
    const qsizetype at = datagram.lastIndexOf(kSigMarker);
    if (at < 0) return std::nullopt;
    const QByteArray tail = datagram.mid(at + kSigMarker.size());
    // 64 hex characters, the closing quote and the closing brace, nothing else.
    if (tail.size() != 66 || !tail.endsWith("\"}")) return std::nullopt;
    // Undoes signDatagram byte for byte; parsing the JSON and writing it anew could change the
    // text and break the signature.
    const QByteArray signed_ = datagram.left(at) + '}';
    if (!verify(signed_, tail.left(64))) return std::nullopt;
    return signed_;
}

// ---- NonceLedger ----

bool NonceLedger::accept(const QString& nonce, const QDateTime& stamp, const QDateTime& now) {
    // Kept as milliseconds: every datagram and request passes here, and a time zone conversion per
    // remembered nonce made a busy counter's network thread fall behind.
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 stampMs = stamp.toMSecsSinceEpoch();
    QMutexLocker lock(&m_mutex);
    // Swept by stamp, not by arrival: a nonce whose stamp lies 300 seconds ahead stays for about
    // 600. Once it goes, isFresh refuses its stamp, so the message cannot return.
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        // Whole seconds, as QDateTime::secsTo counts them.
        if ((nowMs - it.value()) / 1000 > kMaxSkewSecs)
            it = m_seen.erase(it);
        else
            ++it;
    }
    // The test and the insert share one lock, so of two threads with the same nonce just one gets
    // true.
    if (m_seen.contains(nonce)) return false;
    m_seen.insert(nonce, stampMs);
    return true;
}

void NonceLedger::clear() {
    QMutexLocker lock(&m_mutex);
    m_seen.clear();
}

} // namespace lan
