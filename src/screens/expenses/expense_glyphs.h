#pragma once

#include <QColor>
#include <QString>

#include "models/expense_categories.h"

// The glyphs and Qt colours the expense screens draw the category and payment-mode tables with.
namespace expense_glyphs {

QString forCategory(ExpenseCategories::CategoryIcon icon);
QString forMode(ExpenseCategories::ModeIcon icon);

inline QColor categoryColour(const QString& category) {
    return QColor::fromRgba(ExpenseCategories::categoryColor(category));
}
inline QString categoryGlyph(const QString& category) {
    return forCategory(ExpenseCategories::categoryIcon(category));
}
inline QString modeGlyph(const QString& mode) { return forMode(ExpenseCategories::modeIcon(mode)); }

} // namespace expense_glyphs
