#include "models/payment_mode.h"

#include <array>

QString normalizePaymentMode(const QString& mode) {
    const QString lowered = mode.trimmed().toLower();
    QString out;
    out.reserve(lowered.size());
    bool inRun = false;
    for (const QChar c : lowered) {
        if (c.isSpace() || c == u'-') {
            if (!inRun) out += u'_';
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    return out;
}

bool isBankPaymentMode(const QString& mode) {
    static const std::array<QString, 11> bankModes{
        QStringLiteral("bank_transfer"), QStringLiteral("upi"),        QStringLiteral("card"),
        QStringLiteral("cheque"),        QStringLiteral("netbanking"), QStringLiteral("net_banking"),
        QStringLiteral("neft"),          QStringLiteral("rtgs"),       QStringLiteral("imps"),
        QStringLiteral("wallet"),        QStringLiteral("online")};
    const QString normal = normalizePaymentMode(mode);
    for (const QString& bank : bankModes)
        if (normal == bank) return true;
    return false;
}
