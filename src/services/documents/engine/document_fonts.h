#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <unordered_map>
#include <utility>
#include <vector>

class QFontMetricsF;
class QPaintDevice;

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
};

// The faces of one run of work on one thread (a document laid out, or painted): each style's font and
// the faces asked what they draw are made once for it, where a font made afresh for every text looks
// its faces up in the font database again. Never kept beyond the run or handed to another thread: a
// font holds the engines of the thread that used it.
class DocumentFaces {
public:
    DocumentFaces();
    ~DocumentFaces();
    DocumentFaces(const DocumentFaces&) = delete;
    DocumentFaces& operator=(const DocumentFaces&) = delete;

    // As DocumentFonts::font, one object per size, face and resolution: with `device`, made for it, so
    // that a layout or metrics on that device use it as it is instead of copying it for its resolution.
    const QFont& font(const TextStyle& style, const QPaintDevice* device = nullptr);
    // The text as it can be drawn: a character that no face of the list has becomes U+FFFD (instead of
    // a hollow box and a blank in the PDF's text), a control character a blank. `replaced` is set when
    // a character was replaced by U+FFFD.
    QString printable(const QString& text, bool* replaced = nullptr) const;

private:
    enum class Verdict : unsigned char { Unknown, Keep, Blank, Replace };
    Verdict verdict(char32_t c) const;

    struct Face {
        double size;
        bool bold, italic;
        int dpi; // 0: made for no device
        QFont font;
    };
    std::vector<Face> m_fonts;
    std::vector<QFontMetricsF> m_coverage;
    // What printable does with each character asked about so far: those of the basic plane by code,
    // the rest by a map.
    mutable std::vector<Verdict> m_basic;
    mutable std::unordered_map<char32_t, Verdict> m_supplementary;
};
