#include "widgets/plain_label.h"

#include <QLabel>

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel* plainLabel(const QString& text, QWidget* parent, Role role) { return theme::roleLabel(text, parent, role); }

QLabel* plainLabel(const QString& text, QWidget* parent, Role role, const QColor& tone) {
    return theme::roleLabel(text, parent, role, tone);
}
