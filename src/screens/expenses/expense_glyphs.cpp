/*
 * Turns the icon kinds of the category and payment-mode tables into text glyphs, so that a label
 * can show them without image files.
 */
#include "screens/expenses/expense_glyphs.h"

namespace expense_glyphs {

using CategoryIcon = ExpenseCategories::CategoryIcon;
using ModeIcon = ExpenseCategories::ModeIcon;

QString forCategory(CategoryIcon icon) {
    switch (icon) {
    case CategoryIcon::house: return QStringLiteral("⌂");
    case CategoryIcon::lightningBolt: return QStringLiteral("⚡");
    case CategoryIcon::people: return QStringLiteral("⚇");
    case CategoryIcon::deliveryTruck: return QStringLiteral("⛟");
    case CategoryIcon::wrench: return QStringLiteral("⚒");
    case CategoryIcon::megaphone: return QStringLiteral("⚐");
    case CategoryIcon::telephone: return QStringLiteral("☎");
    case CategoryIcon::shapes: return QStringLiteral("❖");
    case CategoryIcon::tag: return QStringLiteral("🏷");
    }
    // Reached only by a value that matches no case; it gets the same glyph as shapes. Without a
    // default label, compilers can warn when a new enumerator is left out of the switch.
    return QStringLiteral("❖");
}

QString forMode(ModeIcon icon) {
    switch (icon) {
    case ModeIcon::banknotes: return QStringLiteral("₹");
    case ModeIcon::bankBuilding: return QStringLiteral("🏛");
    case ModeIcon::qrCode: return QStringLiteral("▦");
    case ModeIcon::creditCard: return QStringLiteral("💳");
    case ModeIcon::genericPayment: return QStringLiteral("⇄");
    }
    // As in forCategory, a value outside the cases falls back, here to the genericPayment glyph.
    return QStringLiteral("⇄");
}

} // namespace expense_glyphs
