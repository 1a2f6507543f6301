#pragma once

#include <QMap>
#include <QString>
#include <functional>

class Preferences;
class SecureStore;

// This installation's permanent identifier and the description of the computer that the sign-in
// and session calls send.
class DeviceIdService {
public:
    static inline const QString kDeviceIdKey = QStringLiteral("quarno_device_id");

    // What the platform says about the computer. The source may throw when it cannot tell.
    struct PlatformFacts {
        QString computerName;
        QString productName;
        QString buildNumber;
    };
    using PlatformSource = std::function<PlatformFacts()>;

    DeviceIdService(SecureStore& store, Preferences& preferences, PlatformSource platform = systemFacts);

    // The device id (a UUID v4 in lower-case text), created and stored on first use. The secure
    // store is preferred; the copy in the preferences keeps it stable where the store is unavailable.
    QString getOrCreate();

    // deviceName, deviceModel and deviceOs; all "" when the platform cannot tell. Never fails.
    QMap<QString, QString> getDeviceInfo() const;

    static PlatformFacts systemFacts();

private:
    SecureStore& m_store;
    Preferences& m_preferences;
    PlatformSource m_platform;
};
