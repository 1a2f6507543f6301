#include "services/documents/engine/document_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <vector>

namespace {

const QStringList kWantedFamilies{
    QStringLiteral("Noto Sans"),         QStringLiteral("Noto Sans Devanagari"), QStringLiteral("Noto Sans Tamil"),
    QStringLiteral("Noto Sans Telugu"),  QStringLiteral("Noto Sans Kannada"),    QStringLiteral("Noto Sans Malayalam"),
    QStringLiteral("Noto Sans Bengali"), QStringLiteral("Noto Sans Gujarati"),   QStringLiteral("Noto Sans Gurmukhi"),
    QStringLiteral("Noto Sans Oriya"),   QStringLiteral("DejaVu Sans"),
};

const QStringList& installedFamilies() {
    static const QStringList families = [] {
        QStringList found;
        const QStringList installed = QFontDatabase::families();
        for (const QString& family : kWantedFamilies)
            if (installed.contains(family)) found << family;
        if (!found.contains(QStringLiteral("Noto Sans")))
            qWarning("DocumentFonts: \"Noto Sans\" is not installed; documents are drawn with DejaVu Sans");
        return found;
    }();
    return families;
}

// Which characters the faces draw, asked of the calling thread's own font engines for one text. Font
// objects kept across threads would hold the engines of the thread that made them, whose FreeType
// data go when that thread ends (a pool thread ends after a pause), and then answer garbage.
class Coverage {
public:
    Coverage() {
        for (const QString& family : installedFamilies()) {
            QFont font(family);
            // The face itself, never the system's fallbacks for it.
            font.setStyleStrategy(QFont::NoFontMerging);
            m_faces.emplace_back(font);
        }
    }
    bool drawable(char32_t c) const {
        for (const QFontMetricsF& face : m_faces)
            if (face.inFontUcs4(c)) return true;
        return false;
    }

private:
    std::vector<QFontMetricsF> m_faces;
};

} // namespace

QStringList DocumentFonts::families() { return installedFamilies(); }

QFont DocumentFonts::font(const TextStyle& style) {
    QFont font;
    font.setFamilies(families());
    font.setPointSizeF(style.size);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    // Measured and drawn on a PDF device: no hinting, so widths scale with the size.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

QString DocumentFonts::printable(const QString& text, bool* replaced) {
    QString out;
    out.reserve(text.size());
    const Coverage coverage;
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control) {
            out += QLatin1Char(' ');
        } else if (c == U' ' || category == QChar::Other_Format || coverage.drawable(c)) {
            out += QString::fromUcs4(&c, 1);
        } else {
            out += QChar(0xFFFD);
            if (replaced) *replaced = true;
        }
    }
    return out;
}
