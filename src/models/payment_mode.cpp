/*
 * Brings typed payment modes to one key and looks that key up in two fixed lists, one for what
 * counts as bank money and one for the printed name. Both lookups normalize their argument
 * themselves, so callers can pass the text as typed.
 */
#include "models/payment_mode.h"

#include <array>
#include <utility>

QString normalizePaymentMode(const QString& mode) {
    // Trimming comes first so that outer spaces do not turn into underscores; it leaves hyphens,
    // so "-upi" becomes "_upi".
    const QString lowered = mode.trimmed().toLower();
    QString out;
    out.reserve(lowered.size());
    bool inRun = false;
    for (const QChar c : lowered) {
        if (c.isSpace() || c == u'-') {
            // Only the first character of a run writes the underscore: "Net - Banking" becomes
            // "net_banking".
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
    // Entries must be in normal form, as they are compared exactly. "NetBanking" normalizes to
    // "netbanking" and "net-banking" to "net_banking", hence both spellings. Cash, credit and
    // unknown modes give false.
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

QString paymentModeName(const QString& mode) {
    // A mode added to bankModes needs a row here too, or it is printed as typed.
    static const std::array<std::pair<QString, QString>, 14> names{{
        {QStringLiteral("cash"), QStringLiteral("Cash")},
        {QStringLiteral("upi"), QStringLiteral("UPI")},
        {QStringLiteral("card"), QStringLiteral("Card")},
        {QStringLiteral("credit"), QStringLiteral("Credit")},
        {QStringLiteral("cheque"), QStringLiteral("Cheque")},
        {QStringLiteral("bank_transfer"), QStringLiteral("Bank Transfer")},
        {QStringLiteral("netbanking"), QStringLiteral("Net Banking")},
        {QStringLiteral("net_banking"), QStringLiteral("Net Banking")},
        {QStringLiteral("neft"), QStringLiteral("NEFT")},
        {QStringLiteral("rtgs"), QStringLiteral("RTGS")},
        {QStringLiteral("imps"), QStringLiteral("IMPS")},
        {QStringLiteral("wallet"), QStringLiteral("Wallet")},
        {QStringLiteral("online"), QStringLiteral("Online")},
        {QStringLiteral("other"), QStringLiteral("Other")},
    }};
    const QString normal = normalizePaymentMode(mode);
    for (const auto& [key, name] : names)
        if (normal == key) return name;
    return mode.trimmed();
}
