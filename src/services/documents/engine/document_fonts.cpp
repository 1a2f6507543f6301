#include "services/documents/engine/document_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <vector>

namespace {

// Letters spaced by a ten-thousandth of their width: no eye sees it, but Qt then shapes the text
// without its ligatures. (A spacing in absolute pixels is lost on a 72-dpi writer.)
constexpr qreal kLigatureBreak = 100.01;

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
    // No ligatures: a reader copying "Round Off" or searching the text layer must find the letters,
    // not one "ﬀ" glyph. Scripts that need their joined forms (Devanagari and the rest) are shaped
    // in full regardless.
    font.setLetterSpacing(QFont::PercentageSpacing, kLigatureBreak);
    return font;
}

// Which characters the faces draw is asked of the calling thread's own font engines. Font objects
// kept across threads would hold the engines of the thread that made them, whose FreeType data go
// when that thread ends (a pool thread ends after a pause), and then answer garbage.
DocumentFaces::DocumentFaces() {
    for (const QString& family : installedFamilies()) {
        QFont font(family);
        // The face itself, never the system's fallbacks for it.
        font.setStyleStrategy(QFont::NoFontMerging);
        m_coverage.emplace_back(font);
    }
}

DocumentFaces::~DocumentFaces() = default;

const QFont& DocumentFaces::font(const TextStyle& style, const QPaintDevice* device) {
    const int dpi = device ? device->logicalDpiY() : 0;
    for (const Face& face : m_fonts)
        if (face.size == style.size && face.bold == style.bold && face.italic == style.italic && face.dpi == dpi)
            return face.font;
    const QFont plain = DocumentFonts::font(style);
    m_fonts.push_back({style.size, style.bold, style.italic, dpi, device ? QFont(plain, device) : plain});
    return m_fonts.back().font;
}

DocumentFaces::Verdict DocumentFaces::verdict(char32_t c) const {
    const auto judge = [this, c] {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control) return Verdict::Blank;
        if (c == U' ' || category == QChar::Other_Format) return Verdict::Keep;
        for (const QFontMetricsF& face : m_coverage)
            if (face.inFontUcs4(c)) return Verdict::Keep;
        return Verdict::Replace;
    };
    // A document asks about the same few characters again and again; the answer depends on the
    // character alone (the faces are asked in their plain style).
    if (c < 0x10000) {
        if (m_basic.empty()) m_basic.resize(0x10000, Verdict::Unknown);
        Verdict& known = m_basic[c];
        if (known == Verdict::Unknown) known = judge();
        return known;
    }
    const auto found = m_supplementary.find(c);
    if (found != m_supplementary.end()) return found->second;
    return m_supplementary.emplace(c, judge()).first->second;
}

QString DocumentFaces::printable(const QString& text, bool* replaced) const {
    // Most texts are drawn as they are, and are given back without being copied.
    bool same = true;
    for (qsizetype i = 0; i < text.size() && same; ++i) {
        const QChar unit = text[i];
        char32_t c = unit.unicode();
        if (unit.isSurrogate()) {
            if (!unit.isHighSurrogate() || i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) {
                same = false; // an unpaired half becomes U+FFFD
                break;
            }
            c = QChar::surrogateToUcs4(unit, text[++i]);
        }
        same = verdict(c) == Verdict::Keep;
    }
    if (same) return text;
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const Verdict v = verdict(c);
        if (v == Verdict::Blank) {
            out += QLatin1Char(' ');
        } else if (v == Verdict::Keep) {
            out += QString::fromUcs4(&c, 1);
        } else {
            out += QChar(0xFFFD);
            if (replaced) *replaced = true;
        }
    }
    return out;
}
