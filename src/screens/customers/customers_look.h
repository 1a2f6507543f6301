#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

class QLabel;
class QWidget;

// The style texts the customer and supplier screens share, each resolved from its tones once.
namespace customers_look {

// `text` in a label carrying `style` (a resolved sheet, or none).
QLabel* label(const QString& text, const QString& style, QWidget* parent);

// Grey small print under a name, a title or a field.
const QString& caption();
// Grey text at the body's size.
const QString& muted();
// The one line a screen shows in place of its content.
const QString& notice();
// A card's upper-case heading.
const QString& cardHeading();
// The line under a field that says what is wrong with it.
const QString& fieldError();

// A small white-lettered badge filled with `fill`.
QString badge(const QColor& fill);

// The white card named `objectName`, ringed in the line tone with corners of `radius` pixels.
QString card(QStringView objectName, int radius);

} // namespace customers_look
