#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

// How a run of text is drawn: size in points, face and colour.
struct TextStyle {
    double size = 12.0;
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;

    bool operator==(const TextStyle&) const = default;
};

// The installed faces documents draw with. The list runs Latin, then the Indian scripts, then a face
// with the box-drawing and check-mark signs the Latin face lacks; Qt takes each character from the
// first face of the list that has it. Nothing is ever downloaded.
class DocumentFonts {
public:
    static QStringList families();
    static QFont font(const TextStyle& style);
    // The text as it can be drawn: a character that no face of the list has becomes U+FFFD (instead of
    // a hollow box and a blank in the PDF's text), a control character a blank. `replaced` is set when
    // a character was replaced by U+FFFD.
    static QString printable(const QString& text, bool* replaced = nullptr);
};
