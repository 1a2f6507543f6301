#include <gtest/gtest.h>

#include "models/expense_categories.h"

namespace {

using C = ExpenseCategories;

TEST(ExpenseCategories, TheTablesKeepTheirOrderAndRows) {
    QStringList names;
    for (const auto& c : C::categories()) names << c.name;
    EXPECT_EQ(names, (QStringList{"Rent", "Electricity", "Salary", "Transportation", "Maintenance", "Marketing",
                                  "Telephone", "Misc", "Custom"}));
    QStringList modes;
    for (const auto& m : C::paymentModes()) modes << m.key + QLatin1Char('=') + m.label;
    EXPECT_EQ(modes, (QStringList{"cash=Cash", "bank_transfer=Bank", "upi=UPI", "card=Card"}));
}

TEST(ExpenseCategories, LookUpsCompareTheStoredTextExactly) {
    struct Category {
        const char* text;
        quint32 colour;
        C::CategoryIcon icon;
    };
    for (const Category& c : {
             Category{"Rent", 0xFF6A1B9A, C::CategoryIcon::house},
             Category{"Electricity", 0xFFE65100, C::CategoryIcon::lightningBolt},
             Category{"Salary", 0xFF1B5E20, C::CategoryIcon::people},
             Category{"Transportation", 0xFF1565C0, C::CategoryIcon::deliveryTruck},
             Category{"Maintenance", 0xFF827717, C::CategoryIcon::wrench},
             Category{"Marketing", 0xFFAD1457, C::CategoryIcon::megaphone},
             Category{"Telephone", 0xFF00695C, C::CategoryIcon::telephone},
             Category{"Misc", 0xFF546E7A, C::CategoryIcon::shapes},
             Category{"Custom", 0xFF37474F, C::CategoryIcon::tag},
             Category{"rent", 0xFF546E7A, C::CategoryIcon::shapes},
             Category{"Rent ", 0xFF546E7A, C::CategoryIcon::shapes},
             Category{"Godown rent", 0xFF546E7A, C::CategoryIcon::shapes},
             Category{"", 0xFF546E7A, C::CategoryIcon::shapes},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(C::categoryColor(QString::fromUtf8(c.text)), c.colour);
        EXPECT_EQ(C::categoryIcon(QString::fromUtf8(c.text)), c.icon);
    }

    struct Mode {
        const char* text;
        const char* label;
        quint32 colour;
        C::ModeIcon icon;
    };
    for (const Mode& m : {
             Mode{"cash", "Cash", 0xFF1B5E20, C::ModeIcon::banknotes},
             Mode{"bank_transfer", "Bank", 0xFF1565C0, C::ModeIcon::bankBuilding},
             Mode{"upi", "UPI", 0xFF6A1B9A, C::ModeIcon::qrCode},
             Mode{"card", "Card", 0xFFAD1457, C::ModeIcon::creditCard},
             Mode{"cheque", "cheque", 0xFF6A1B9A, C::ModeIcon::genericPayment},
             Mode{"Cash", "Cash", 0xFF6A1B9A, C::ModeIcon::genericPayment},
             Mode{"UPI", "UPI", 0xFF6A1B9A, C::ModeIcon::genericPayment},
         }) {
        SCOPED_TRACE(m.text);
        EXPECT_EQ(C::modeLabel(QString::fromUtf8(m.text)), QString::fromUtf8(m.label));
        EXPECT_EQ(C::modeColor(QString::fromUtf8(m.text)), m.colour);
        EXPECT_EQ(C::modeIcon(QString::fromUtf8(m.text)), m.icon);
    }
}

} // namespace
