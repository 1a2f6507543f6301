#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

#include "widgets/app_theme.h"
#include "widgets/theme_roles.h"

// What the sales report screens draw alike.
namespace report_widgets {

// The role whose size on the theme's scale is nearest `px`, bold when asked: a note, running text,
// a card's heading, a title, a headline or a page's large symbol. Each takes the tone of its data.
inline Role sizedRole(int px, bool bold) {
    if (px <= typescale::caption) return bold ? Role::overline : Role::caption;
    if (px < typescale::emphasis - 1) return bold ? Role::strong : Role::toneText;
    if (px < typescale::title) return Role::sectionTitle;
    if (px < typescale::headline - 1) return Role::title;
    if (px < typescale::display - 16) return Role::headline;
    return Role::symbol;
}

// A label in one colour (one of the theme's tones), its size and weight the nearest role's.
inline QLabel* label(const QString& text, const QColor& colour, int px, bool bold = false, QWidget* parent = nullptr) {
    auto* l = new QLabel(text, parent);
    theme::setRole(l, sizedRole(px, bold), colour);
    return l;
}


} // namespace report_widgets
