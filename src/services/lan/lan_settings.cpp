/*
 * Builds the LAN settings from the stored preferences, starting from the defaults in the struct
 * and replacing them one by one. Each value is tested on its own, so one bad entry costs only that
 * entry and the rest still load.
 */
#include "services/lan/lan_settings.h"

#include <QDebug>
#include <QHostAddress>

#include "utils/preferences.h"

// An IPv6 text parses as well, so the protocol is tested besides the parsing.
bool LanSettings::isIpv4(const QString& text) {
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol;
}

LanSettings LanSettings::fromPreferences(const Preferences& preferences) {
    LanSettings s;
    // An absent or empty text leaves the field as it was, without a log line.
    const auto address = [&](const QString& key, QString& into) {
        const auto text = preferences.getString(key);
        if (!text || text->isEmpty()) return;
        if (isIpv4(*text))
            into = *text;
        else
            qDebug().noquote() << "LanSettings: " + key + " is not an IPv4 address; it is ignored";
    };
    address(kAddressKey, s.address);
    address(kBroadcastKey, s.broadcast);
    // The range is tested before the cast: 70000 would otherwise wrap to port 4464.
    if (const auto port = preferences.getInt(kUdpPortKey)) {
        if (*port > 0 && *port < 65536)
            s.udpPort = quint16(*port);
        else
            qDebug() << "LanSettings: the UDP port" << *port << "is out of range; it is ignored";
    }
    // The LAN second can be shortened, not stretched: at 100 ms, five LAN seconds pass in 500 ms.
    if (const auto ms = preferences.getInt(kSecondMsKey)) {
        if (*ms >= 1 && *ms <= 1000)
            s.secondMs = int(*ms);
        else
            qDebug() << "LanSettings: a LAN second of" << *ms << "ms is out of range; it is ignored";
    }
    return s;
}
