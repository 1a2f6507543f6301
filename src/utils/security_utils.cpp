/*
 * Turns JSON or text into one fixed string and signs it with HMAC-SHA256, and derives database
 * passphrases from stored random material. Both fingerprints run through canonicalString() and
 * hmacSha256Hex() and differ in their key: the request key is chosen once in the constructor and
 * only read afterwards, while the LAN key can change at run time and is copied out under
 * m_lanMutex. Passphrases take their own path through the secure store, under m_passphraseMutex.
 * Signer and verifier must build the same bytes, so any change to the canonical form makes their
 * signatures differ.
 */
#include "utils/security_utils.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

#include "utils/app_exception.h"
#include "utils/secure_storage.h"

namespace {

// The key this build shares with the cloud service for request signatures.
const QString kDefaultSigningKey = QStringLiteral("qt_sBa0jisCk9TWtm4zEoQuuv9rt8H8ZS1yIY");

// A given key that fails the check is treated as if none was given: the environment variable is
// tried next, then the built-in key. The environment value must pass the same check, so an unset
// variable falls through as an empty text.
QString chooseSigningKey(const std::optional<QString>& given) {
    if (given && SecurityUtils::isValidSigningKey(*given)) return *given;
    if (given) qDebug() << "SecurityUtils: the given signing key is not a valid key; using the default";
    const QString fromEnvironment = qEnvironmentVariable(SecurityUtils::kSigningKeyVariable);
    if (SecurityUtils::isValidSigningKey(fromEnvironment)) return fromEnvironment;
    return kDefaultSigningKey;
}

QString canonicalText(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The shortest form, and where that needs an exponent, at most 8 decimals without trailing zeros.
QString canonicalReal(double value) {
    const QString shortest = OrderedJson::formatDouble(value);
    if (!shortest.contains(QLatin1Char('e')) && !shortest.contains(QLatin1Char('E'))) return shortest;
    // At 10^21 and above the fixed form is itself the exponent form.
    QString fixed = std::abs(value) >= 1e21 ? shortest : QString::number(value, 'f', 8);
    while (fixed.endsWith(QLatin1Char('0'))) fixed.chop(1);
    // The fixed form has a decimal point, which stops the loop above before it reaches the zeros
    // of the whole part: "100.00000000" becomes "100." and then "100". A value too small for 8
    // decimals, such as 1e-10, ends as "0".
    if (fixed.endsWith(QLatin1Char('.'))) fixed.chop(1);
    return fixed;
}

void writeCanonical(QString& out, const OrderedJson& value) {
    switch (value.kind()) {
    case OrderedJson::Kind::Null: out += QStringLiteral("null"); break;
    case OrderedJson::Kind::Bool: out += value.toBool() ? QStringLiteral("true") : QStringLiteral("false"); break;
    case OrderedJson::Kind::Integer: out += QString::number(value.toInteger()); break;
    case OrderedJson::Kind::Double: out += canonicalReal(value.toDouble()); break;
    case OrderedJson::Kind::String: out += canonicalText(value.toString()); break;
    case OrderedJson::Kind::Array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const auto& item : value.items()) {
            if (!first) out += QLatin1Char(',');
            first = false;
            writeCanonical(out, item);
        }
        out += QLatin1Char(']');
        break;
    }
    case OrderedJson::Kind::Object: {
        // Members are sorted by name so that the order in which an object was built does not
        // affect the signature: {"b":1,"a":2} is written as {"a":2,"b":1}. Arrays keep their
        // order, since there it is part of the value.
        std::vector<const std::pair<QString, OrderedJson>*> members;
        for (const auto& member : value.members()) members.push_back(&member);
        // QString's operator< compares UTF-16 code units.
        std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->first < b->first; });
        out += QLatin1Char('{');
        bool first = true;
        for (const auto* member : members) {
            if (!first) out += QLatin1Char(',');
            first = false;
            out += QLatin1Char('"') + member->first + QStringLiteral("\":");
            writeCanonical(out, member->second);
        }
        out += QLatin1Char('}');
        break;
    }
    }
}

// The generator fills whole 32-bit words, so count must be a multiple of 4; the 64 bytes asked for
// below are 16 words. The buffer starts uninitialized and relies on being filled to its end.
QByteArray secureRandomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                         reinterpret_cast<quint32*>(bytes.data() + count));
    return bytes;
}

QString sha256Hex(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// The stored value, or one made by create() and stored first; a store failure propagates.
QString readOrCreate(SecureStore& store, const QString& key, const std::function<QString()>& create) {
    const auto stored = store.read(key);
    if (stored && !stored->isEmpty()) return *stored;
    const QString made = create();
    // Stored before it is returned, so when the write throws, the caller never gets a value that
    // the next start could not read back.
    store.write(key, made);
    return made;
}

} // namespace

SecurityUtils::SecurityUtils(SecureStore& store, std::optional<QString> signingKey)
    : m_store(store), m_signingKey(chooseSigningKey(signingKey)) {}

bool SecurityUtils::isValidSigningKey(const QString& key) {
    if (key.size() != 37) return false;
    for (const QChar c : key) {
        // The ranges are spelled out because QChar's own letter and digit tests also accept
        // characters outside ASCII.
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
        if (!ok) return false;
    }
    return true;
}

QString SecurityUtils::canonicalJson(const OrderedJson& value) {
    QString out;
    writeCanonical(out, value);
    return out;
}

// A top-level text is signed raw, without the quotes and escapes that canonicalJson() gives it.
// The fallback applies only to missing data or blank text: a JSON null is not a text and is signed
// as "null".
QString SecurityUtils::canonicalString(const std::optional<OrderedJson>& data, const std::optional<QString>& fallback) {
    if (data && data->kind() != OrderedJson::Kind::String) return canonicalJson(*data);
    if (data && !data->toString().trimmed().isEmpty()) return data->toString();
    return fallback.value_or(QString());
}

// Qt takes the message first and the key second, the reverse of this function's parameters;
// swapping them would still compile and give a different signature.
QString SecurityUtils::hmacSha256Hex(const QString& key, const QString& text) {
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(text.toUtf8(), key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool SecurityUtils::constantTimeEquals(const QString& a, const QString& b) {
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // Starting from the size difference keeps a text from matching its own prefix: for "ab" and
    // "abc", 2 ^ 3 is 1, and the OR in the loop can never clear that bit. The loop gathers
    // differences instead of returning at the first one, so its length does not tell where the
    // texts part.
    unsigned diff = unsigned(x.size() ^ y.size());
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) diff |= unsigned(quint8(x[i]) ^ quint8(y[i]));
    return diff == 0;
}

QMap<QString, QString> SecurityUtils::getSecureHeaders(const std::optional<OrderedJson>& data,
                                                       const std::optional<QString>& fallback) const {
    return {{kFingerprintHeader, calculateFingerprint(data, fallback)}};
}

QString SecurityUtils::calculateFingerprint(const std::optional<OrderedJson>& data,
                                            const std::optional<QString>& fallback) const {
    return hmacSha256Hex(m_signingKey, canonicalString(data, fallback));
}

QByteArray SecurityUtils::signingHmac(const QByteArray& message) const {
    return QMessageAuthenticationCode::hash(message, m_signingKey.toUtf8(), QCryptographicHash::Sha256);
}

void SecurityUtils::setLanSyncSecret(const QString& secret) {
    QMutexLocker lock(&m_lanMutex);
    m_lanSyncSecret = secret;
}

bool SecurityUtils::hasLanSyncSecret() const {
    QMutexLocker lock(&m_lanMutex);
    return !m_lanSyncSecret.isEmpty();
}

std::optional<QString> SecurityUtils::calculateSyncFingerprint(const std::optional<OrderedJson>& data,
                                                               const std::optional<QString>& fallback) const {
    QString key;
    {
        QMutexLocker lock(&m_lanMutex);
        // Copied so that the lock is not held while the data is serialized and hashed. A secret
        // set in the meantime applies to later calls only.
        key = m_lanSyncSecret;
    }
    // HMAC accepts an empty key, so without this check a signature would come out that needs no
    // secret. The test is on the copy, because an earlier answer from hasLanSyncSecret() may be
    // out of date by now.
    if (key.isEmpty()) return std::nullopt;
    return hmacSha256Hex(key, canonicalString(data, fallback));
}

std::optional<QByteArray> SecurityUtils::lanSyncHmac(const QByteArray& message) const {
    QByteArray key;
    {
        QMutexLocker lock(&m_lanMutex);
        key = m_lanSyncSecret.toUtf8();
    }
    if (key.isEmpty()) return std::nullopt;
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

bool SecurityUtils::verifySyncFingerprint(const std::optional<OrderedJson>& data,
                                          const std::optional<QString>& fallback, const QString& signature) const {
    const auto expected = calculateSyncFingerprint(data, fallback);
    // The expected signature is lower-case hex, so the same digits in upper case do not match.
    return expected && constantTimeEquals(*expected, signature);
}

QString SecurityUtils::getDatabasePassphrase(const QString& vendorId) {
    // Held across both lookups, so that one thread's read, create and write finish before another
    // thread reads. The salt is shared by all vendors, so this lock covers different vendor ids
    // too.
    QMutexLocker lock(&m_passphraseMutex);
    try {
        const QString salt =
            readOrCreate(m_store, kDeviceSaltKey, [] { return QString::fromLatin1(secureRandomBytes(64).toBase64()); });
        const QString vendorKey =
            readOrCreate(m_store, kVendorKeyPrefix + vendorId, [] { return sha256Hex(secureRandomBytes(64)); });
        // The order of the parts, the dashes and the text encodings all feed the hash. Changing
        // any of them gives another passphrase from the same stored salt and key, and databases
        // keyed with the earlier one would no longer open.
        return sha256Hex((salt + QLatin1Char('-') + vendorId + QLatin1Char('-') + vendorKey).toUtf8());
    } catch (const AppException& e) {
        throw AppException(QStringLiteral("Failed to derive secure hardware key for vendor ") + vendorId +
                           QStringLiteral(": ") + e.message());
    } catch (const std::exception& e) {
        throw AppException(QStringLiteral("Failed to derive secure hardware key for vendor ") + vendorId +
                           QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}
