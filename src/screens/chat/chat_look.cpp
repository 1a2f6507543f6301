#include "screens/chat/chat_look.h"

#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"

namespace chat_look {

QString panel(const QString& objectName, int radius) {
    static const QString rule = AppTheme::css(u"background:@surface;border:1px solid @fill;");
    return QStringLiteral("#%1{%2border-radius:%3px;}").arg(objectName, rule).arg(radius);
}

const QString& bannerFill() {
    static const QString fill =
        AppTheme::css(u"background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 @bannerStart,stop:1 @bannerEnd);");
    return fill;
}

QString heading(int points) {
    static const QString ink = AppTheme::css(u"font-weight:bold;color:@bannerStart;");
    return ink + QStringLiteral("font-size:%1pt;").arg(points);
}

const QString& quiet() {
    static const QString ink = AppTheme::css(u"color:@inkFaint;");
    return ink;
}

QString toggleFace(bool on, int radius) {
    static const QString tinted = tone::cssName(tone::accentTint);
    return QStringLiteral("QPushButton{background:%1;border:none;border-radius:%2px;padding:0;}")
        .arg(on ? tinted : QStringLiteral("transparent"))
        .arg(radius);
}

} // namespace chat_look
