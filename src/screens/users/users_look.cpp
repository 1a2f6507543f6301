#include "screens/users/users_look.h"

#include <QLabel>

#include "widgets/plain_label.h"
#include "widgets/theme_tones.h"

namespace users_look {

QLabel* plain(const QString& value, const QString& style) {
    auto* l = new QLabel(value);
    l->setTextFormat(Qt::PlainText);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

QLabel* plain(const QString& value, Role role) { return plainLabel(value, nullptr, role); }

QLabel* plain(const QString& value, Role role, const QColor& tone) {
    return plainLabel(value, nullptr, role, tone);
}

QString tinted(const QColor& colour, int alpha) {
    QColor wash = colour;
    wash.setAlpha(alpha);
    return tone::cssName(wash);
}

} // namespace users_look
