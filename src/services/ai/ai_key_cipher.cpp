/*
 * Turns a short secret into transportable text and back, with a key derived for one vendor id.
 * configKey gives the key that seal and open both take. The two share one byte layout, so a change
 * to the sizes or the order in one must be matched in the other. Neither throws on bad input of
 * its own accord: seal answers with a null string and open with nullopt.
 */
#include "services/ai/ai_key_cipher.h"

#include <QRandomGenerator>
#include <openssl/evp.h>

#include "utils/security_utils.h"

namespace {

constexpr int kIvBytes = 12;
constexpr int kTagBytes = 16;

// Frees the context on each early return of seal and open. Copying is deleted because two owners
// would free the same context twice.
struct CipherContext {
    CipherContext() : ctx(EVP_CIPHER_CTX_new()) {}
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;
    EVP_CIPHER_CTX* ctx;
};

const unsigned char* bytes(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }

} // namespace

namespace AiKeyCipher {

QByteArray configKey(const SecurityUtils& security, const QString& vendorId) {
    return security.signingHmac(QByteArrayLiteral("quarno-ai-config-v1:") + vendorId.toUtf8());
}

QString seal(const QByteArray& plain, const QByteArray& key) {
    // OpenSSL reads 32 bytes from the key pointer without knowing the array's size, so a shorter
    // key would be read past its end.
    if (key.size() != 32) return QString();
    QByteArray iv(kIvBytes, '\0');
    // fillRange counts 32-bit words, 12 / 4 = 3 here, so kIvBytes has to stay a multiple of 4. GCM
    // needs a new IV for each message under the same key.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(iv.data()), kIvBytes / 4);
    CipherContext c;
    if (!c.ctx) return QString();
    QByteArray body(plain.size() + kTagBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(body.data());
    int len = 0;
    int tail = 0;
    if (EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kIvBytes, nullptr) != 1 ||
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, bytes(key), bytes(iv)) != 1 ||
        (!plain.isEmpty() && EVP_EncryptUpdate(c.ctx, out, &len, bytes(plain), int(plain.size())) != 1) ||
        EVP_EncryptFinal_ex(c.ctx, out + len, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, out + len + tail) != 1)
        return QString();
    return QString::fromLatin1((iv + body).toBase64());
}

std::optional<QByteArray> open(const QString& sealed, const QByteArray& key) {
    const auto decoded = QByteArray::fromBase64Encoding(sealed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // 12 + 16 = 28 bytes is the shortest text accepted, an empty secret. This keeps cipherBytes
    // from going below zero.
    if (!decoded || key.size() != 32 || decoded.decoded.size() < kIvBytes + kTagBytes) return std::nullopt;
    const QByteArray& data = decoded.decoded;
    const int cipherBytes = int(data.size()) - kIvBytes - kTagBytes;
    CipherContext c;
    if (!c.ctx) return std::nullopt;
    QByteArray plain(cipherBytes, '\0');
    QByteArray tag = data.right(kTagBytes);
    int len = 0;
    int tail = 0;
    // The IV is the first 12 bytes of data, so the pointer to its start serves. The tag must be
    // set before the final call, which compares it; plain may not leave this function until that
    // call has succeeded.
    if (EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kIvBytes, nullptr) != 1 ||
        EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, bytes(key), bytes(data)) != 1 ||
        (cipherBytes > 0 && EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                                              bytes(data) + kIvBytes, cipherBytes) != 1) ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &tail) != 1)
        return std::nullopt;
    plain.truncate(len + tail);
    return plain;
}

} // namespace AiKeyCipher
