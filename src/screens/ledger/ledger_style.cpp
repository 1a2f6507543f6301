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
    return {storedEnumName(type).toUpper(), tone::inkSoft, QStringLiteral("⇄")};
}

QString payModeIconName(const QString& mode) {
    const QString m = mode.toLower();
    if (m.contains(QLatin1String("upi"))) return QStringLiteral("qr_code");
    if (m.contains(QLatin1String("card"))) return QStringLiteral("credit_card");
    for (const char* word : {"bank", "transfer", "neft", "rtgs"})
        if (m.contains(QLatin1String(word))) return QStringLiteral("account_balance");
    if (m.contains(QLatin1String("cheque")) || m.contains(QLatin1String("check"))) return QStringLiteral("menu_book");
    return QStringLiteral("payments");
}

QString payModeGlyph(const QString& mode) {
    const QString name = payModeIconName(mode);
    if (name == QLatin1String("qr_code")) return QStringLiteral("▦");
    if (name == QLatin1String("credit_card")) return QStringLiteral("▭");
    if (name == QLatin1String("account_balance")) return QStringLiteral("≡");
    if (name == QLatin1String("menu_book")) return QStringLiteral("✎");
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

const QColor& sideColour(bool debit) { return debit ? tone::danger : tone::success; }

} // namespace LedgerStyle
