/*
 * Builds the line and gives it the theme role only when asked to.
 */
#include "widgets/rule_line.h"

#include <QFrame>

#include "widgets/theme_roles.h"

QFrame* ruleLine(QWidget* parent, bool themed) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    if (themed) theme::setRole(line, Role::rule);
    return line;
}
