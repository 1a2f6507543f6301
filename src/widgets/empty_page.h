#pragma once

#include <QString>
#include <initializer_list>
#include <optional>

#include "widgets/theme_roles.h"

class QPushButton;
class QWidget;

// One line of a centred page that stands in for a list with nothing to show (or a screen the user
// may not see): its text, its role (none: a bare label), the name a style or a test finds it by, and
// whether a long text wraps across the page's width.
struct EmptyLine {
    QString text;
    std::optional<Role> role;
    QString name;
    bool wraps = false;
};

// Lays out `page` as such a page: the lines one under the other in the middle, each centred, with
// room above and below. Returns the page.
QWidget* emptyPage(QWidget* page, std::initializer_list<EmptyLine> lines);
// A button under the lines of a page `emptyPage` laid out, centred like them.
QPushButton* addEmptyPageButton(QWidget* page, const QString& text, const QString& name);
