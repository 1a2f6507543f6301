#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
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

// The mark is drawn when first shown; it must show as an icon made from that one picture would,
// at each size, pixel ratio and state a widget asks for.
TEST(GlyphIcon, ShowsAsAnIconOfItsPicture) {
    const QColor colour(0x60, 0x7D, 0x8B);
    const QIcon glyph = glyphIcon(QStringLiteral("⚷"), colour, 18);
    QPixmap picture = glyph.pixmap(QSize(36, 36), 1.0);
    ASSERT_EQ(picture.size(), QSize(36, 36));
    picture.setDevicePixelRatio(2.0);
    const QIcon reference(picture);
    EXPECT_FALSE(glyph.isNull());

    struct Case {
        QSize size;
        qreal ratio;
        QIcon::Mode mode;
    };
    for (const Case& c : {Case{{18, 18}, 2.0, QIcon::Normal}, Case{{18, 18}, 1.0, QIcon::Normal},
                          Case{{12, 12}, 1.0, QIcon::Disabled}, Case{{40, 40}, 2.0, QIcon::Active},
                          Case{{24, 16}, 1.0, QIcon::Normal}}) {
        const QPixmap shown = glyph.pixmap(c.size, c.ratio, c.mode);
        const QPixmap expected = reference.pixmap(c.size, c.ratio, c.mode);
        EXPECT_EQ(shown.size(), expected.size()) << c.size.width() << "@" << c.ratio;
        EXPECT_EQ(shown.devicePixelRatio(), expected.devicePixelRatio()) << c.size.width() << "@" << c.ratio;
        EXPECT_TRUE(shown.toImage() == expected.toImage()) << c.size.width() << "@" << c.ratio;
        EXPECT_EQ(glyph.actualSize(c.size, c.mode), reference.actualSize(c.size, c.mode)) << c.size.width();
    }

    // Painted into a rectangle, as a button or a list draws it.
    QImage painted(60, 40, QImage::Format_ARGB32_Premultiplied), expected = painted;
    for (auto [icon, into] : {std::pair{&glyph, &painted}, std::pair{&reference, &expected}}) {
        into->fill(Qt::white);
        QPainter p(into);
        icon->paint(&p, QRect(5, 3, 50, 30), Qt::AlignCenter, QIcon::Normal);
    }
    EXPECT_TRUE(painted == expected);
}

} // namespace
