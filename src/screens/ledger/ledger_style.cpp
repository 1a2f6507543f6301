#include "screens/ledger/ledger_style.h"

#include "utils/number_forms.h"

namespace LedgerStyle {

TypeMeta typeMeta(FinancialTransactionType type) {
    switch (type) {
    case FinancialTransactionType::sale: return {QStringLiteral("SALE"), QColor(0x2E7D32), QStringLiteral("🏷")};
    case FinancialTransactionType::purchase: return {QStringLiteral("PURCHASE"), QColor(0xE65100), QStringLiteral("📦")};
    case FinancialTransactionType::salesReturn:
        return {QStringLiteral("SALE RETURN"), QColor(0x006064), QStringLiteral("↺")};
    case FinancialTransactionType::purchaseReturn:
        return {QStringLiteral("PUR. RETURN"), QColor(0xBF360C), QStringLiteral("↩")};
    case FinancialTransactionType::paymentReceived:
        return {QStringLiteral("RECEIPT"), QColor(0x1565C0), QStringLiteral("⬇")};
    case FinancialTransactionType::paymentMade:
        return {QStringLiteral("PAYMENT"), QColor(0xC62828), QStringLiteral("⬆")};
    case FinancialTransactionType::refundGiven:
        return {QStringLiteral("REFUND OUT"), QColor(0x6A1B9A), QStringLiteral("⊖")};
    case FinancialTransactionType::refundReceived:
        return {QStringLiteral("REFUND IN"), QColor(0x00695C), QStringLiteral("⊕")};
    case FinancialTransactionType::adjustment: break;
    }
    return {storedEnumName(type).toUpper(), QColor(0x455A64), QStringLiteral("⇄")};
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

} // namespace LedgerStyle
