/*
 * Checks the fixed tables of expense categories and payment modes and the look-ups that turn a
 * stored text into a label, a colour and an icon. The first test pins the rows and their order,
 * the second runs known and unknown texts through the look-ups. Texts are matched as they stand,
 * without trimming or changing case. A text that matches no row still gets a result, so an expense
 * with a category of its own can be shown.
 */
#include <gtest/gtest.h>

#include "models/expense_categories.h"
#include "models/tone_list.h"

namespace {

using C = ExpenseCategories;

TEST(ExpenseCategories, TheTablesKeepTheirOrderAndRows) {
    // List equality also compares positions, so moving a row fails the test as much as renaming
    // one.
    QStringList names;
    for (const auto& c : C::categories()) names << c.name;
    EXPECT_EQ(names, (QStringList{"Rent", "Electricity", "Salary", "Transportation", "Maintenance", "Marketing",
                                  "Telephone", "Misc", "Custom"}));
    QStringList modes;
    // Key and label are joined into one text so that a label attached to the wrong key shows up.
    for (const auto& m : C::paymentModes()) modes << m.key + QLatin1Char('=') + m.label;
    EXPECT_EQ(modes, (QStringList{"cash=Cash", "bank_transfer=Bank", "upi=UPI", "card=Card"}));
}

TEST(ExpenseCategories, LookUpsCompareTheStoredTextExactly) {
    struct Category {
        const char* text;
        quint32 colour;
        C::CategoryIcon icon;
    };
    // The last four texts match no row and get the same muted colour and shapes icon as Misc.
    // "rent" and "Rent " are among them, since letter case and a trailing space both count.
    for (const Category& c : {
             Category{"Rent", tone::argb::purple, C::CategoryIcon::house},
             Category{"Electricity", tone::argb::warning, C::CategoryIcon::lightningBolt},
             Category{"Salary", tone::argb::successDeep, C::CategoryIcon::people},
             Category{"Transportation", tone::argb::accent, C::CategoryIcon::deliveryTruck},
             Category{"Maintenance", tone::argb::warningDeep, C::CategoryIcon::wrench},
             Category{"Marketing", tone::argb::pink, C::CategoryIcon::megaphone},
             Category{"Telephone", tone::argb::teal, C::CategoryIcon::telephone},
             Category{"Misc", tone::argb::inkMuted, C::CategoryIcon::shapes},
             Category{"Custom", tone::argb::inkSoft, C::CategoryIcon::tag},
             Category{"rent", tone::argb::inkMuted, C::CategoryIcon::shapes},
             Category{"Rent ", tone::argb::inkMuted, C::CategoryIcon::shapes},
             Category{"Godown rent", tone::argb::inkMuted, C::CategoryIcon::shapes},
             Category{"", tone::argb::inkMuted, C::CategoryIcon::shapes},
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
    // An unknown mode is its own label, so "cheque" stays "cheque", with purple and the generic
    // icon. "Cash" lands there too, because the stored key is "cash": its label looks right, but
    // its colour and icon are not those of cash. UPI shares the purple, so only the icon tells
    // "upi" from "UPI".
    for (const Mode& m : {
             Mode{"cash", "Cash", tone::argb::successDeep, C::ModeIcon::banknotes},
             Mode{"bank_transfer", "Bank", tone::argb::accent, C::ModeIcon::bankBuilding},
             Mode{"upi", "UPI", tone::argb::purple, C::ModeIcon::qrCode},
             Mode{"card", "Card", tone::argb::pink, C::ModeIcon::creditCard},
             Mode{"cheque", "cheque", tone::argb::purple, C::ModeIcon::genericPayment},
             Mode{"Cash", "Cash", tone::argb::purple, C::ModeIcon::genericPayment},
             Mode{"UPI", "UPI", tone::argb::purple, C::ModeIcon::genericPayment},
         }) {
        SCOPED_TRACE(m.text);
        EXPECT_EQ(C::modeLabel(QString::fromUtf8(m.text)), QString::fromUtf8(m.label));
        EXPECT_EQ(C::modeColor(QString::fromUtf8(m.text)), m.colour);
        EXPECT_EQ(C::modeIcon(QString::fromUtf8(m.text)), m.icon);
    }
}

} // namespace
