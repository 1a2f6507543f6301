/*
 * Finds or creates the installation's id and describes the computer. The id is looked for in the
 * secure store, then in the preferences, and made only when neither holds one. Standard exceptions
 * from the secure store are logged and passed over, so the preferences alone can carry the id.
 */
#include "utils/device_id_service.h"

#include <QDebug>
#include <QSysInfo>
#include <QUuid>
#include <exception>

#include "utils/preferences.h"
#include "utils/secure_storage.h"

namespace {

QString causeOf(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->message();
    return QString::fromUtf8(e.what());
}

} // namespace

// Both stores are held by reference and must outlive the service.
DeviceIdService::DeviceIdService(SecureStore& store, Preferences& preferences, PlatformSource platform)
    : m_store(store), m_preferences(preferences), m_platform(std::move(platform)) {}

QString DeviceIdService::getOrCreate() {
    try {
        const auto stored = m_store.read(kDeviceIdKey);
        // An empty stored value counts as none and falls through to the preferences.
        if (stored && !stored->isEmpty()) return *stored;
    } catch (const std::exception& e) {
        qDebug().noquote() << "DeviceIdService: secure read failed: " + causeOf(e);
    }

    const auto kept = m_preferences.getString(kDeviceIdKey);
    if (kept && !kept->isEmpty()) {
        // Reached when the secure store gave no id or threw. Copying the id back lets a later call
        // find it there; if that fails, the id is still returned.
        try {
            m_store.write(kDeviceIdKey, *kept);
        } catch (const std::exception& e) {
            qDebug().noquote() << "DeviceIdService: secure copy failed: " + causeOf(e);
        }
        return *kept;
    }

    const QString created = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    try {
        m_store.write(kDeviceIdKey, created);
    } catch (const std::exception& e) {
        qDebug().noquote() << "DeviceIdService: secure write failed: " + causeOf(e);
    }
    // Written even after the secure write succeeded: should a later secure read fail, this copy
    // gives the same id instead of a new one.
    m_preferences.setString(kDeviceIdKey, created);
    qDebug() << "DeviceIdService: ✓ created a new device id";
    return created;
}

QMap<QString, QString> DeviceIdService::getDeviceInfo() const {
    PlatformFacts facts;
    try {
        facts = m_platform();
    } catch (const std::exception& e) {
        qDebug().noquote() << "DeviceIdService: device information unavailable: " + causeOf(e);
        facts = {};
    }
    QMap<QString, QString> info;
    info.insert(QStringLiteral("deviceName"), facts.computerName);
    info.insert(QStringLiteral("deviceModel"), facts.computerName);
    // "Windows 11" and "22631" give "Windows 11 (Build 22631)"; the text is empty only when both
    // parts are.
    info.insert(QStringLiteral("deviceOs"),
                facts.productName.isEmpty() && facts.buildNumber.isEmpty()
                    ? QString()
                    : facts.productName + QStringLiteral(" (Build ") + facts.buildNumber + QStringLiteral(")"));
    return info;
}

DeviceIdService::PlatformFacts DeviceIdService::systemFacts() {
    PlatformFacts facts;
    facts.computerName = QSysInfo::machineHostName();
    facts.productName = QSysInfo::prettyProductName();
    // On Windows the kernel version is major.minor.build; the build is the number users know.
    const QStringList parts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    // "10.0.22631" splits into three parts and the third, "22631", is taken. Other kernels, and
    // versions with fewer parts, keep the whole text.
    facts.buildNumber = QSysInfo::kernelType() == QStringLiteral("winnt") && parts.size() >= 3
                            ? parts.at(2)
                            : QSysInfo::kernelVersion();
    return facts;
}
