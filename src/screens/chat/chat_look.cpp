/*
 * Builds two style sheet strings for the chat's widgets from theme tones; the tone names are
 * resolved on first use and kept, so later calls skip that work.
 */
#include "screens/chat/chat_look.h"

#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"

namespace chat_look {

const QString& bannerFill() {
    static const QString fill =
        AppTheme::css(u"background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 @bannerStart,stop:1 @bannerEnd);");
    return fill;
}

QString toggleFace(bool on, int radius) {
    static const QString tinted = tone::cssName(tone::accentTint);
    return QStringLiteral("QPushButton{background:%1;border:none;border-radius:%2px;padding:0;}")
        .arg(on ? tinted : QStringLiteral("transparent"))
        .arg(radius);
}

} // namespace chat_look
