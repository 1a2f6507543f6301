#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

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

} // namespace report_widgets
