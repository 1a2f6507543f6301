#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class SecurityUtils;

// The AI configuration carries the service key enciphered for one shop: base64 of a 12-byte IV, the
// AES-256-GCM ciphertext and its 16-byte tag, under HMAC-SHA256("quarno-ai-config-v1:" + vendor id)
// keyed with the request-signing key. The cloud (and the stand-in) seal, the scanners open.
namespace AiKeyCipher {
QByteArray configKey(const SecurityUtils& security, const QString& vendorId);
QString seal(const QByteArray& plain, const QByteArray& key);
// None when the text is not base64 of a sealed key under `key`, or was changed.
std::optional<QByteArray> open(const QString& sealed, const QByteArray& key);
} // namespace AiKeyCipher
