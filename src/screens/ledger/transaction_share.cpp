/*
 * Turns one ledger transaction into the message text, voucher file name and subject it is shared
 * under, and a typed phone number into a wa.me link. The functions keep no state and each can be
 * called alone, but the link needs an order: cleanPhone first, then isMessageable, and
 * whatsAppLink for a number that passed. The message builder relies on shownAmount and dateTime,
 * so the figures in the text follow the same rules as those helpers.
 */
#include "screens/ledger/transaction_share.h"

#include <QLocale>

#include "screens/ledger/ledger_style.h"
#include "services/documents/transaction_voucher.h"

namespace TransactionShare {

QString cleanPhone(const QString& phone) {
    QString digits;
    // Only ASCII digits survive, so "+91 12345-67890" becomes "911234567890" and, having twelve
    // digits, is returned by the last line.
    for (const QChar c : phone)
        if (c >= u'0' && c <= u'9') digits += c;
    if (digits.size() == 10) return QStringLiteral("91") + digits;
    if (digits.size() == 11 && digits.startsWith(u'0')) return QStringLiteral("91") + digits.mid(1);
    return digits;
}

bool isMessageable(const QString& cleaned) {
    // cleanPhone returns other digit counts unchanged, so this length test is what refuses them.
    if (cleaned.size() != 12 || !cleaned.startsWith(QLatin1String("91"))) return false;
    for (const QChar c : cleaned)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// `cleaned` goes into the path unchecked, so it must have passed isMessageable.
QUrl whatsAppLink(const QString& cleaned, const QString& text) {
    // The number is digits only and every reserved character of the text is encoded, so nothing in
    // the text can end the parameter or reach another part of the link.
    return QUrl(QStringLiteral("https://wa.me/") + cleaned + QStringLiteral("?text=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(text)),
                QUrl::StrictMode);
}

double shownAmount(const FinancialTransaction& t) { return t.debitAmount > 0 ? t.debitAmount : t.creditAmount; }

QString dateTime(const QDateTime& at) {
    // The English locale is fixed, so month names and AM/PM do not follow the system language.
    return QLocale(QLocale::English).toString(at, QStringLiteral("dd MMM yyyy, hh:mm AP"));
}

QString buildWhatsAppText(const FinancialTransaction& t, const std::optional<Vendor>& vendor) {
    const QString shop =
        vendor && !vendor->businessName.trimmed().isEmpty() ? vendor->businessName.trimmed() : QStringLiteral("quarno");
    QStringList lines;
    lines << QStringLiteral("*Transaction Receipt* — ") + shop;
    lines << QString(25, QChar(0x2500));
    lines << QStringLiteral("*Type:*  ") + TransactionVoucher::txLabel(t.type);
    lines << QStringLiteral("*Date:*  ") + dateTime(t.date);
    lines << QStringLiteral("*Voucher:*  ") + t.transactionId;
    lines << QString();
    lines << QStringLiteral("*Party:*  ") + t.entityName;
    // The label uses the same test as shownAmount, so both agree: debit 0 and credit 500 gives 500
    // with "CREDIT +".
    lines << QStringLiteral("*Amount:*  ") + LedgerStyle::money(shownAmount(t)) + QStringLiteral("  (") +
                 (t.debitAmount > 0 ? QStringLiteral("DEBIT −") : QStringLiteral("CREDIT +")) + QStringLiteral(")");
    if (!t.paymentMode.isEmpty()) lines << QStringLiteral("*Payment Mode:*  ") + t.paymentMode.toUpper();
    if (t.referenceNo && !t.referenceNo->isEmpty()) lines << QStringLiteral("*Reference:*  ") + *t.referenceNo;
    if (t.bankAccountName && !t.bankAccountName->isEmpty()) lines << QStringLiteral("*Bank:*  ") + *t.bankAccountName;
    // The empty string adds a blank line before the description; the underscores make it italic in
    // WhatsApp.
    if (!t.description.isEmpty()) lines << QString() << QStringLiteral("_") + t.description + QStringLiteral("_");
    lines << QString() << QStringLiteral("_Sent via quarno Business Suite_");
    return lines.join(u'\n');
}

QString voucherFileName(const FinancialTransaction& t) {
    return QStringLiteral("Voucher_") + t.date.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".pdf");
}

QString shareSubject(const FinancialTransaction& t) {
    return QStringLiteral("Transaction Voucher — ") + TransactionVoucher::txLabel(t.type);
}

} // namespace TransactionShare
