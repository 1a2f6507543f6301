#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

#include "widgets/app_theme.h"
#include "widgets/theme_roles.h"

class QFrame;
class QHBoxLayout;
class QProgressBar;
class QPushButton;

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

// The flat "←" of a report's bar: a press closes `screen` through the router.
QPushButton* backButton(QWidget* screen, QWidget* parent);

// The bar across a report's top (named "appBar"), its "←" already in `row`, where the screen adds
// its title and actions.
QFrame* appBar(QWidget* screen, QWidget* parent, QHBoxLayout*& row);

// The busy page of a report read step by step: a spinner, how far the read has gone and "Cancel".
struct ProgressPage {
    QWidget* page = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancel = nullptr;
};
ProgressPage progressPage(const QColor& spinner, int barWidth);

} // namespace report_widgets
