#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

#include "widgets/app_theme.h"

// The small marks of the chart of accounts' rows: an account code in its type's colour, a debit
// (green) or credit (red) activity mark, and the grey "Inactive" pill.
namespace CoaBadges {

inline QLabel* code(const QString& code, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(code, parent);
    l->setObjectName(QStringLiteral("codeBadge"));
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 4px; padding: 1px 6px;"
                                    " font-size: 11px; font-weight: 700;")
                         .arg(QColor(colour.red(), colour.green(), colour.blue(), 30).name(QColor::HexArgb),
                              colour.name()));
    return l;
}

inline QLabel* activity(const QString& text, bool debit, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(debit ? QStringLiteral("debitMark") : QStringLiteral("creditMark"));
    l->setTextFormat(Qt::PlainText);
    static const QString dr = AppTheme::css(u"color: @success; font-size: 10px; font-weight: 600;");
    static const QString cr = AppTheme::css(u"color: @danger; font-size: 10px; font-weight: 600;");
    l->setStyleSheet(debit ? dr : cr);
    return l;
}

inline QLabel* pill(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("inactivePill"));
    l->setTextFormat(Qt::PlainText);
    static const QString sheet =
        AppTheme::css(u"background: @line; color: @inkMuted; border-radius: 8px; padding: 1px 6px; font-size: 10px;");
    l->setStyleSheet(sheet);
    return l;
}

} // namespace CoaBadges
