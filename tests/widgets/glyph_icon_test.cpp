#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QtConcurrent>

#include "widgets/glyph_icon.h"

namespace {

QImage imageOf(const QIcon& icon, int size) {
    return icon.pixmap(QSize(size, size), 2.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A mark drawn ahead on a worker is the one the GUI thread would draw: a symbol that needs a face
// other than the default one, and a letter.
TEST(GlyphIcon, AMarkDrawnAheadOnAWorkerIsTheOneDrawnHere) {
    const QColor colour(0x60, 0x7D, 0x8B);
    for (const QString& glyph : {QStringLiteral("⚷"), QStringLiteral("A")}) {
        const QImage here = imageOf(glyphIcon(glyph, colour, 18), 18);
        ASSERT_FALSE(here.isNull());
        QtConcurrent::run([glyph, colour] { prepareGlyphIcons({glyph}, colour, 18); }).waitForFinished();
        const QImage ahead = imageOf(glyphIcon(glyph, colour, 18), 18);
        EXPECT_EQ(ahead.size(), here.size());
        EXPECT_EQ(ahead.devicePixelRatio(), here.devicePixelRatio());
        EXPECT_TRUE(ahead == here) << glyph.toStdString();
    }
    // Another colour or size is drawn as asked, not taken from the ones drawn ahead.
    EXPECT_FALSE(imageOf(glyphIcon(QStringLiteral("A"), Qt::red, 18), 18) ==
                 imageOf(glyphIcon(QStringLiteral("A"), colour, 18), 18));
    EXPECT_EQ(imageOf(glyphIcon(QStringLiteral("A"), colour, 24), 24).width(), 48);
}

} // namespace
