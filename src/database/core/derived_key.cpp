#include "database/core/derived_key.h"

#include <QFile>
#include <openssl/evp.h>

namespace derived_key {

namespace {

// The engine's defaults for a file it makes: a 16-byte salt at the file's start, PBKDF2 with
// HMAC-SHA1 over 64,000 rounds, a 256-bit key.
constexpr int kSaltBytes = 16;
constexpr int kRounds = 64000;
constexpr int kKeyBytes = 32;

} // namespace

QByteArray of(const QString& passphrase, const QString& path) {
    QByteArray salt;
    {
        // Let go of before the long part: no handle on the file stays open meanwhile.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        salt = file.read(kSaltBytes);
    }
    if (salt.size() != kSaltBytes) return {};
    const QByteArray secret = passphrase.toUtf8();
    QByteArray key(kKeyBytes, '\0');
    if (PKCS5_PBKDF2_HMAC_SHA1(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                               kSaltBytes, kRounds, kKeyBytes, reinterpret_cast<unsigned char*>(key.data())) != 1)
        return {};
    QByteArray hex = key.toHex();
    key.fill('\0');
    return hex;
}

} // namespace derived_key
