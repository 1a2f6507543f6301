#include "screens/customers/customers_look.h"

#include <QLabel>

#include "widgets/app_theme.h"

namespace customers_look {

QLabel* label(const QString& text, const QString& style, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

const QString& caption() {
    static const QString sheet = AppTheme::css(u"color: @inkMuted; font-size: 11px;");
    return sheet;
}

const QString& muted() {
    static const QString sheet = AppTheme::css(u"color: @inkMuted;");
    return sheet;
}

const QString& notice() {
    static const QString sheet = AppTheme::css(u"font-size: 16px; color: @inkMuted;");
    return sheet;
}

const QString& cardHeading() {
    static const QString sheet = AppTheme::css(u"font-weight: 700; letter-spacing: 1px; color: @inkSoft;");
    return sheet;
}

const QString& fieldError() {
    static const QString sheet = AppTheme::css(u"color: @danger; font-size: 11px;");
    return sheet;
}

QString badge(const QColor& fill) {
    static const QString sheet =
        AppTheme::css(u"color: @surface; background: %1; border-radius: 4px; padding: 1px 6px; font-size: 10px;");
    return sheet.arg(fill.name());
}

QString card(QStringView objectName, int radius) {
    static const QString sheet =
        AppTheme::css(u"#%1 { border: 1px solid @line; border-radius: %2px; background: @surface; }");
    return sheet.arg(objectName).arg(radius);
}

} // namespace customers_look
