#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <optional>

#include "utils/ordered_json.h"

class SecureStore;

// The system's keyed checks: the request signature every cloud call carries, the LAN sync
// signature, and the passphrase of each vendor's database. Key material lives in the secure store
// or in memory; none of it is ever logged.
class SecurityUtils {
public:
    static inline const QString kDeviceSaltKey = QStringLiteral("device_security_salt_v1");
    static inline const QString kVendorKeyPrefix = QStringLiteral("db_encryption_key_v1_");
    static inline const QString kFingerprintHeader = QStringLiteral("X-App-Fingerprint");
    // The environment variable that replaces the shared request-signing key of this build.
    static inline const char* const kSigningKeyVariable = "QUARNO_SIGNING_KEY";

    // The signing key shared with the cloud service: `signingKey` when given, otherwise the value of
    // kSigningKeyVariable when it is a valid key, otherwise the default of this build.
    explicit SecurityUtils(SecureStore& store, std::optional<QString> signingKey = std::nullopt);

    // The passphrase of a vendor's database: 64 lower-case hex characters from the installation's
    // salt, the vendor id and the vendor's key, creating the salt and the key on first use. Throws
    // AppException when the store cannot give or keep them, so that a database is never keyed with
    // material that would be lost. The result must never be logged.
    QString getDatabasePassphrase(const QString& vendorId);

    // {"X-App-Fingerprint": calculateFingerprint(data, fallback)}.
    QMap<QString, QString> getSecureHeaders(const std::optional<OrderedJson>& data,
                                            const std::optional<QString>& fallback = std::nullopt) const;
    // HMAC-SHA256 of the canonical string under the signing key, as 64 lower-case hex characters.
    QString calculateFingerprint(const std::optional<OrderedJson>& data,
                                 const std::optional<QString>& fallback = std::nullopt) const;

    // The raw HMAC-SHA256 of `message` under the signing key; the pincode requests are signed with
    // it, so the key itself never leaves this object.
    QByteArray signingHmac(const QByteArray& message) const;

    // The LAN sync key is the shop's sync secret. There is no built-in one: until a shop's secret
    // is set, nothing is signed or accepted on the LAN. An empty text clears it.
    void setLanSyncSecret(const QString& secret);
    bool hasLanSyncSecret() const;
    // The same signature keyed with the LAN sync key; none while there is no key.
    std::optional<QString> calculateSyncFingerprint(const std::optional<OrderedJson>& data,
                                                    const std::optional<QString>& fallback = std::nullopt) const;
    // The raw HMAC-SHA256 of `message` keyed with the LAN sync key (the LAN mesh signs and derives
    // its body key with it, so the key itself never leaves this object); none while there is no key.
    std::optional<QByteArray> lanSyncHmac(const QByteArray& message) const;
    // Whether `signature` is the LAN signature of (data, fallback); false while there is no key.
    // Compared in constant time.
    bool verifySyncFingerprint(const std::optional<OrderedJson>& data, const std::optional<QString>& fallback,
                               const QString& signature) const;

    // A signing key is 37 characters of ASCII letters, digits and "_".
    static bool isValidSigningKey(const QString& key);

    // The text that is signed: a non-text value as canonical JSON; a text that is not all white
    // space as it is; otherwise the fallback, or "".
    static QString canonicalString(const std::optional<OrderedJson>& data, const std::optional<QString>& fallback);
    // Keys sorted by UTF-16 code units and unescaped; texts escape only '"' and line feed; reals in
    // their shortest form, exponent forms rewritten with at most 8 decimals.
    static QString canonicalJson(const OrderedJson& value);
    static QString hmacSha256Hex(const QString& key, const QString& text);
    // Equality of two signatures without an early exit.
    static bool constantTimeEquals(const QString& a, const QString& b);

private:
    SecureStore& m_store;
    QString m_signingKey;
    // Two first openings of one vendor at once must not create two different keys.
    QMutex m_passphraseMutex;
    mutable QMutex m_lanMutex;
    QString m_lanSyncSecret;
};
