/*
 * Both role versions build on the first, so the plain text format is set in one place before the
 * theme role is applied.
 */
#include "widgets/plain_label.h"

#include <QLabel>

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel* plainLabel(const QString& text, QWidget* parent, Role role) {
    QLabel* l = plainLabel(text, parent);
    theme::setRole(l, role);
    return l;
}

QLabel* plainLabel(const QString& text, QWidget* parent, Role role, const QColor& tone) {
    QLabel* l = plainLabel(text, parent);
    theme::setRole(l, role, tone);
    return l;
}
