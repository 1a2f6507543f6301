#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

#include "widgets/app_theme.h"

// What the sales report screens draw alike.
namespace report_widgets {

// A label in one colour and pixel size, bold when asked.
inline QLabel* label(const QString& text, const QColor& colour, int px, bool bold = false, QWidget* parent = nullptr) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;%3")
                         .arg(colour.name())
                         .arg(px)
                         .arg(bold ? QStringLiteral("font-weight:bold;") : QString()));
    return l;
}

// The report screens' top bar: white, a line under it; the frame is named "appBar".
inline const QString& appBarStyle() {
    static const QString style = AppTheme::css(u"QFrame#appBar{background:@surface;border-bottom:1px solid @line}");
    return style;
}

} // namespace report_widgets
