#include "screens/users/users_look.h"

#include <QLabel>

#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"

namespace users_look {

QLabel* plain(const QString& value, const QString& style) {
    auto* l = new QLabel(value);
    l->setTextFormat(Qt::PlainText);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

QString tinted(const QColor& colour, int alpha) {
    QColor wash = colour;
    wash.setAlpha(alpha);
    return tone::cssName(wash);
}

QString cardSheet(QStringView objectName, int radius) {
    static const QString sheet =
        AppTheme::css(u"QFrame#%1 { background: @surface; border: 1px solid @line; border-radius: %2px; }");
    return sheet.arg(objectName).arg(radius);
}

const QString& captionSheet() {
    static const QString sheet = AppTheme::css(u"color: @inkFaint; font-size: 11px;");
    return sheet;
}

const QString& sectionSheet() {
    static const QString sheet = AppTheme::css(u"color: @inkFaint; font-size: 10px; font-weight: bold;");
    return sheet;
}

const QString& mutedSheet() {
    static const QString sheet = AppTheme::css(u"color: @inkMuted;");
    return sheet;
}

const QString& strongSheet() {
    static const QString sheet = AppTheme::css(u"font-weight: bold; color: @ink;");
    return sheet;
}

} // namespace users_look
