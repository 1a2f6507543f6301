/*
 * Makes a label in one call, either plain, in a theme role with or without a tone, or with a raw
 * style sheet; a given parent owns the label, otherwise the caller does.
 */
#include "screens/customers/customers_look.h"

#include <QLabel>

namespace customers_look {

QLabel* label(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

QLabel* label(const QString& text, Role role, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    theme::setRole(l, role);
    return l;
}

QLabel* label(const QString& text, Role role, const QColor& tone, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    theme::setRole(l, role, tone);
    return l;
}

QLabel* styledLabel(const QString& text, const QString& style, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(style);
    return l;
}

} // namespace customers_look
