#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

#include "widgets/theme_roles.h"

// The small marks of the chart of accounts' rows: an account code in its type's colour, a debit
// (green) or credit (red) activity mark, and the grey "Inactive" pill.
namespace CoaBadges {

inline QLabel* code(const QString& code, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(code, parent);
    l->setObjectName(QStringLiteral("codeBadge"));
    l->setTextFormat(Qt::PlainText);
    theme::setRole(l, Role::badge, colour);
    return l;
}

inline QLabel* activity(const QString& text, bool debit, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(debit ? QStringLiteral("debitMark") : QStringLiteral("creditMark"));
    l->setTextFormat(Qt::PlainText);
    theme::setRole(l, Role::overline, debit ? tone::success : tone::danger);
    return l;
}

inline QLabel* pill(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("inactivePill"));
    l->setTextFormat(Qt::PlainText);
    theme::setRole(l, Role::chip);
    return l;
}

} // namespace CoaBadges
