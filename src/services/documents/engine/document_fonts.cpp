#include "services/documents/engine/document_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <mutex>
#include <optional>
#include <vector>

namespace {

const QStringList kWantedFamilies{
    QStringLiteral("Noto Sans"),         QStringLiteral("Noto Sans Devanagari"), QStringLiteral("Noto Sans Tamil"),
    QStringLiteral("Noto Sans Telugu"),  QStringLiteral("Noto Sans Kannada"),    QStringLiteral("Noto Sans Malayalam"),
    QStringLiteral("Noto Sans Bengali"), QStringLiteral("Noto Sans Gujarati"),   QStringLiteral("Noto Sans Gurmukhi"),
    QStringLiteral("Noto Sans Oriya"),   QStringLiteral("DejaVu Sans"),
};

struct Faces {
    QStringList families;
    std::vector<QRawFont> raw; // the installed faces, for the coverage test
};

// Each thread has faces of its own: a raw font is bound to the font engines of the thread that made
// it (their FreeType data live and die with that thread), and documents are laid out on pool threads.
const Faces& faces() {
    thread_local std::optional<Faces> made;
    if (made) return *made;
    Faces f;
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : kWantedFamilies) {
        if (!installed.contains(family)) continue;
        f.families << family;
        f.raw.push_back(QRawFont::fromFont(QFont(family)));
    }
    static std::once_flag warned;
    if (!f.families.contains(QStringLiteral("Noto Sans")))
        std::call_once(warned, [] {
            qWarning("DocumentFonts: \"Noto Sans\" is not installed; documents are drawn with DejaVu Sans");
        });
    made = std::move(f);
    return *made;
}

bool drawable(char32_t c) {
    for (const QRawFont& raw : faces().raw)
        if (raw.supportsCharacter(c)) return true;
    return false;
}

} // namespace

QStringList DocumentFonts::families() { return faces().families; }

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
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control) {
            out += QLatin1Char(' ');
        } else if (c == U' ' || category == QChar::Other_Format || drawable(c)) {
            out += QString::fromUcs4(&c, 1);
        } else {
            out += QChar(0xFFFD);
            if (replaced) *replaced = true;
        }
    }
    return out;
}
