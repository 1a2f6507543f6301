#pragma once

#include <QString>

class Preferences;

// Where and how often this terminal meets the shop's other counters. Kept in the preferences; the
// start options (--lan-address, --lan-broadcast) replace the first two for one run.
struct LanSettings {
    static inline const QString kAddressKey = QStringLiteral("lan_address");
    static inline const QString kBroadcastKey = QStringLiteral("lan_broadcast");
    static inline const QString kUdpPortKey = QStringLiteral("lan_udp_port");
    static inline const QString kSecondMsKey = QStringLiteral("lan_second_ms");

    // The IPv4 address to announce and serve on; chosen from the interfaces when empty.
    QString address;
    // Where presence goes; the broadcast address of the chosen address's interface when empty.
    QString broadcast;
    quint16 udpPort = 45450;
    // One second of the LAN timers (presence every 5, clean-up and election every 15, hub sync 30
    // to 120).
    int secondMs = 1000;

    // The stored values where present and acceptable, else the defaults; a refused value is logged.
    static LanSettings fromPreferences(const Preferences& preferences);
    // An IPv4 address in dotted form; the address texts of the settings must be one (or empty).
    static bool isIpv4(const QString& text);
};
