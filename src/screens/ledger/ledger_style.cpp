/*
 * Turns transaction types, party kinds, payment-mode text and amounts into the labels, tones and
 * glyphs that the ledger shows. Each function is a plain lookup or a thin call to a formatter,
 * with no shared state, so they can be called in any order.
 */
#include "screens/ledger/ledger_style.h"

#include "utils/number_forms.h"
#include "widgets/theme_tones.h"

namespace LedgerStyle {

TypeMeta typeMeta(FinancialTransactionType type) {
    switch (type) {
    case FinancialTransactionType::sale: return {QStringLiteral("SALE"), tone::success, QStringLiteral("🏷")};
    case FinancialTransactionType::purchase: return {QStringLiteral("PURCHASE"), tone::warning, QStringLiteral("📦")};
    case FinancialTransactionType::salesReturn: return {QStringLiteral("SALE RETURN"), tone::cyan, QStringLiteral("↺")};
    case FinancialTransactionType::purchaseReturn:
        return {QStringLiteral("PUR. RETURN"), tone::warning, QStringLiteral("↩")};
    case FinancialTransactionType::paymentReceived:
        return {QStringLiteral("RECEIPT"), tone::accent, QStringLiteral("⬇")};
    case FinancialTransactionType::paymentMade: return {QStringLiteral("PAYMENT"), tone::danger, QStringLiteral("⬆")};
    case FinancialTransactionType::refundGiven:
        return {QStringLiteral("REFUND OUT"), tone::purple, QStringLiteral("⊖")};
    case FinancialTransactionType::refundReceived:
        return {QStringLiteral("REFUND IN"), tone::teal, QStringLiteral("⊕")};
    case FinancialTransactionType::adjustment: break;
    }
    // Reached by an adjustment, whose case breaks, and by a value outside the enum: the label is
    // then the stored name in upper case.
    return {storedEnumName(type).toUpper(), tone::inkSoft, QStringLiteral("⇄")};
}

QString payModeGlyph(const QString& mode) {
    const QString m = mode.toLower();
    // These are substring tests and the first match wins, so "Bank UPI" gives "▦" although it also
    // contains "bank".
    if (m.contains(QLatin1String("upi"))) return QStringLiteral("▦");
    if (m.contains(QLatin1String("card"))) return QStringLiteral("▭");
    for (const char* word : {"bank", "transfer", "neft", "rtgs"})
        if (m.contains(QLatin1String(word))) return QStringLiteral("≡");
    if (m.contains(QLatin1String("cheque")) || m.contains(QLatin1String("check"))) return QStringLiteral("✎");
    return QStringLiteral("₹");
}

QString entityLabel(EntityType type) {
    switch (type) {
    case EntityType::customer: return QStringLiteral("Customer");
    case EntityType::supplier: return QStringLiteral("Supplier");
    case EntityType::internal: break;
    }
    return QStringLiteral("Internal");
}

QString money(double amount) { return NumberForms::screenMoney(amount); }

// Hands out a reference, so both branches have to name colours that outlive the call; a QColor
// built here would dangle.
const QColor& sideColour(bool debit) { return debit ? tone::danger : tone::success; }

} // namespace LedgerStyle
