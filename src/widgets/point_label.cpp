/*
 * Changes the label's own font only where asked, and returns it without a parent, so the caller
 * has to place or delete it.
 */
#include "widgets/point_label.h"

#include <QLabel>

#include "widgets/plain_label.h"

QLabel* pointLabel(const QString& text, int pointSize, bool bold, const QColor& tone, bool wrap) {
    QLabel* label = plainLabel(text, nullptr);
    label->setWordWrap(wrap);
    QFont font = label->font();
    if (pointSize > 0) font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    if (tone.isValid()) theme::setRole(label, Role::toneText, tone);
    return label;
}
