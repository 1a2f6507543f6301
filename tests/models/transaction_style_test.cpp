/*
 * Checks the table that gives each kind of transaction its colours, labels and symbol. Lookups
 * return references to entries of that table, and an unknown or absent key leads to one shared
 * default entry. Several tests rely on this and compare addresses, which tells a real entry from
 * the default even where the two look alike.
 */
#include "models/transaction_style.h"
#include "models/tone_list.h"

#include "models/enums.h"

#include <gtest/gtest.h>
#include <set>

namespace {
// The keys expected in the table. The symbol test derives its count from this list, so a new entry
// has to be added here to be covered.
const QStringList kTableKeys{
    "sale",        "invoice",        "purchase", "salesReturn", "purchaseReturn", "paymentReceived", "paymentMade",
    "refundGiven", "refundReceived", "expense",  "wage",        "contra",         "manual",          "adjustment"};

// Compares addresses and not contents, because "manual" has an entry of its own with the same
// colours as the default.
bool isDefault(const TxStyle& style) { return &style == &txStyleForKey(std::nullopt); }
} // namespace

TEST(TransactionStyle, DefaultStyleIsTheTransactionStyle) {
    const TxStyle& style = txStyleForKey(std::nullopt);
    EXPECT_EQ(style.color, 0xFF455A64u);
    EXPECT_EQ(style.darkColor, 0xFF263238u);
    EXPECT_EQ(style.label, "Transaction");
    EXPECT_EQ(style.shortLabel, "Txn");
    EXPECT_EQ(style.icon, txStyleForKey(QStringLiteral("contra")).icon);
}

// Looking up by type and by the type's stored name must reach the same entry, so renaming an
// enumerator without renaming its table key fails here.
TEST(TransactionStyle, EveryTransactionTypeHasItsOwnEntry) {
    for (FinancialTransactionType type : storedEnumValues<FinancialTransactionType>()) {
        const TxStyle& style = txStyleFor(type);
        EXPECT_FALSE(isDefault(style)) << storedEnumName(type).toStdString();
        EXPECT_EQ(&style, &txStyleForKey(storedEnumName(type)));
    }
    EXPECT_EQ(txStyleFor(FinancialTransactionType::paymentReceived).label, "Payment Received");
    EXPECT_EQ(txStyleFor(FinancialTransactionType::paymentReceived).color, 0xFF1565C0u);
    EXPECT_EQ(txStyleFor(FinancialTransactionType::refundGiven).shortLabel, "Rfnd Out");
}

// No trimming, case folding or prefix matching takes place. Words without an entry, such as
// "advance" and "damage", get the default style.
TEST(TransactionStyle, KeysMatchExactly) {
    struct Case {
        QString key;
        bool found;
    };
    const std::vector<Case> cases{
        {"sale", true},     {"Sale", false},   {"sale ", false}, {" sale", false}, {"SALE", false},
        {"advance", false}, {"damage", false}, {"", false},      {"wage", true},   {"wages", false},
    };
    for (const Case& c : cases) EXPECT_EQ(!isDefault(txStyleForKey(c.key)), c.found) << c.key.toStdString();
    EXPECT_EQ(txStyleForKey(QStringLiteral("damage")).shortLabel, "Txn");
}

TEST(TransactionStyle, SaleAndInvoiceDifferOnlyInLabels) {
    const TxStyle& sale = txStyleForKey(QStringLiteral("sale"));
    const TxStyle& invoice = txStyleForKey(QStringLiteral("invoice"));
    EXPECT_EQ(sale.color, invoice.color);
    EXPECT_EQ(sale.darkColor, invoice.darkColor);
    EXPECT_EQ(sale.icon, invoice.icon);
    EXPECT_EQ(sale.label, "Sale");
    EXPECT_EQ(invoice.label, "Invoice");
}

TEST(TransactionStyle, AdjustmentSymbolIsUsedByNoOtherEntry) {
    const QString adjustment = txStyleForKey(QStringLiteral("adjustment")).icon;
    EXPECT_FALSE(adjustment.isEmpty());
    // If another entry took the adjustment symbol, the loop would name its key in the failure.
    for (const QString& key : kTableKeys) {
        if (key != QLatin1String("adjustment")) {
            EXPECT_NE(txStyleForKey(key).icon, adjustment) << key.toStdString();
        }
    }
    EXPECT_NE(txStyleForKey(std::nullopt).icon, adjustment);
    // only sale/invoice share a symbol, and contra shares the default's
    std::set<QString> icons;
    for (const QString& key : kTableKeys) icons.insert(txStyleForKey(key).icon);
    // Fourteen keys give thirteen symbols, because sale and invoice share one. Contra still counts
    // as distinct, since the default style it shares with is not among the keys.
    EXPECT_EQ(icons.size(), std::size_t(kTableKeys.size() - 1));
}

// Every style keeps its own exact colours, never the theme's nearest tone.
TEST(TransactionStyle, EachStyleHasItsExactColours) {
    // The values are written out in full so that a change of shade fails the test. "advance" has
    // no table entry, so its row checks the default's colours by way of an unknown key.
    const struct {
        const char* key;
        quint32 color;
        quint32 dark;
    } cases[] = {
        {"sale", 0xFF2E7D32, 0xFF1B5E20},           {"invoice", 0xFF2E7D32, 0xFF1B5E20},
        {"purchase", 0xFFE65100, 0xFFBF360C},       {"salesReturn", 0xFF00695C, 0xFF004D40},
        {"purchaseReturn", 0xFFBF360C, 0xFF870000}, {"paymentReceived", 0xFF1565C0, 0xFF0D47A1},
        {"paymentMade", 0xFFC62828, 0xFFB71C1C},    {"refundGiven", 0xFF6A1B9A, 0xFF4A148C},
        {"refundReceived", 0xFF4527A0, 0xFF311B92}, {"expense", 0xFFAD1457, 0xFF880E4F},
        {"wage", 0xFF558B2F, 0xFF33691E},           {"contra", 0xFF00838F, 0xFF006064},
        {"manual", 0xFF455A64, 0xFF263238},         {"adjustment", 0xFF455A64, 0xFF263238},
        {"advance", 0xFF455A64, 0xFF263238},
    };
    for (const auto& c : cases) {
        const TxStyle& style = txStyleForKey(QString::fromLatin1(c.key));
        EXPECT_EQ(style.color, c.color) << c.key;
        EXPECT_EQ(style.darkColor, c.dark) << c.key;
    }
}
