/*
 * Makes the small labels, buttons and lines of the billing panels and formats their counts and
 * amounts. The widgets take their look from a role, not from a style set here, and belong to the
 * parent passed in.
 */
#include "widgets/bill_parts.h"
#include "utils/number_forms.h"
#include "widgets/theme_roles.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace BillParts {

QLabel* badge(const QString& keys, QWidget* parent) {
    auto* label = new QLabel(keys, parent);
    label->setObjectName(QStringLiteral("keyBadge"));
    theme::setRole(label, Role::keyHint);
    return label;
}

QPushButton* badgeButton(const QString& keys, QWidget* parent) {
    auto* button = new QPushButton(keys, parent);
    // A click leaves the focus where it was, so typing can go on in the same field.
    button->setFocusPolicy(Qt::NoFocus);
    theme::setRole(button, Role::keyHint);
    return button;
}

QFrame* rule(QWidget* parent, bool vertical) {
    auto* line = new QFrame(parent);
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    theme::setRole(line, Role::rule);
    // QWIDGETSIZE_MAX leaves the long side free for the layout to stretch, while the other side is
    // held at one pixel.
    line->setFixedSize(vertical ? QSize(1, QWIDGETSIZE_MAX) : QSize(QWIDGETSIZE_MAX, 1));
    return line;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    theme::setRole(label, Role::overline);
    return label;
}

QString countText(std::size_t n, bool pluralAlways) {
    // Zero takes the plural: "0 items".
    return QString::number(n) + (n == 1 && !pluralAlways ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QString rupees(double value) { return NumberForms::screenMoney(value); }

} // namespace BillParts
