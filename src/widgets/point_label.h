#pragma once

#include <QColor>
#include <QString>

class QLabel;

// A plain-text label in a point size (0: the style's), bold or not, in a tone of the theme (none:
// the text's own colour), for the screens whose type is set in points; `wrap` breaks a long text
// into lines. A plainLabel, so a name typed by a user never reads as markup.
QLabel* pointLabel(const QString& text, int pointSize = 0, bool bold = false, const QColor& tone = QColor(),
                   bool wrap = false);
