#include "widgets/point_label.h"

#include <QLabel>

#include "widgets/theme_roles.h"

QLabel* pointLabel(const QString& text, int pointSize, bool bold, const QColor& tone, bool wrap) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    QFont font = label->font();
    if (pointSize > 0) font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    if (tone.isValid()) theme::setRole(label, Role::toneText, tone);
    return label;
}
