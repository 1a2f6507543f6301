#pragma once

#include <QMutex>
#include <QString>

class SecureStore;

// The system's keyed checks. The material they need lives in the secure store.
class SecurityUtils {
public:
    static inline const QString kDeviceSaltKey = QStringLiteral("device_security_salt_v1");
    static inline const QString kVendorKeyPrefix = QStringLiteral("db_encryption_key_v1_");

    explicit SecurityUtils(SecureStore& store);

    // The passphrase of a vendor's database: 64 lower-case hex characters from the installation's
    // salt, the vendor id and the vendor's key, creating the salt and the key on first use. Throws
    // AppException when the store cannot give or keep them, so that a database is never keyed with
    // material that would be lost. The result must never be logged.
    QString getDatabasePassphrase(const QString& vendorId);

private:
    SecureStore& m_store;
    // Two first openings of one vendor at once must not create two different keys.
    QMutex m_passphraseMutex;
};
