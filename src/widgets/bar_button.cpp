/*
 * Builds a tool button that shows a glyph and uses its tip as the accessible name too, since a
 * glyph alone tells a screen reader little.
 */
#include "widgets/bar_button.h"

#include <QToolButton>

QToolButton* barButton(const QString& name, const QString& glyph, const QString& tip, QWidget* parent, bool flat) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(glyph);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setMinimumSize(40, 40);
    button->setAutoRaise(flat);
    return button;
}
