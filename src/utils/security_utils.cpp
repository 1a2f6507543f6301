#include "utils/security_utils.h"

#include <QCryptographicHash>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <exception>
#include <functional>

#include "utils/app_exception.h"
#include "utils/secure_storage.h"

namespace {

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
    if (stored && !stored->isEmpty())
        return *stored;
    const QString made = create();
    store.write(key, made);
    return made;
}

} // namespace

SecurityUtils::SecurityUtils(SecureStore& store) : m_store(store) {}

QString SecurityUtils::getDatabasePassphrase(const QString& vendorId) {
    QMutexLocker lock(&m_passphraseMutex);
    try {
        const QString salt = readOrCreate(m_store, kDeviceSaltKey,
                                          [] { return QString::fromLatin1(secureRandomBytes(64).toBase64()); });
        const QString vendorKey = readOrCreate(m_store, kVendorKeyPrefix + vendorId,
                                               [] { return sha256Hex(secureRandomBytes(64)); });
        return sha256Hex((salt + QLatin1Char('-') + vendorId + QLatin1Char('-') + vendorKey).toUtf8());
    } catch (const AppException& e) {
        throw AppException(QStringLiteral("Failed to derive secure hardware key for vendor ") + vendorId +
                           QStringLiteral(": ") + e.message());
    } catch (const std::exception& e) {
        throw AppException(QStringLiteral("Failed to derive secure hardware key for vendor ") + vendorId +
                           QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}
