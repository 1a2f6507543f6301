#include "widgets/glyph_icon.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPixmap>

namespace {

// Painted on an image, which any thread may paint, and shown through a pixmap made from it.
QImage drawGlyph(const QString& glyph, const QColor& color, int size) {
    QImage image(size * 2, size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font = p.font();
    font.setPixelSize(int(size * 0.8));
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    return image;
}

QString keyOf(const QString& glyph, const QColor& color, int size) {
    return QStringLiteral("%1|%2|%3").arg(glyph).arg(color.rgba()).arg(size);
}

QMutex g_preparedMutex;
QHash<QString, QImage> g_prepared;

} // namespace

QIcon glyphIcon(const QString& glyph, const QColor& color, int size) {
    QImage image;
    {
        QMutexLocker lock(&g_preparedMutex);
        image = g_prepared.value(keyOf(glyph, color, size));
    }
    if (image.isNull()) image = drawGlyph(glyph, color, size);
    return QIcon(QPixmap::fromImage(image));
}

void prepareGlyphIcons(const QStringList& glyphs, const QColor& color, int size) {
    for (const QString& glyph : glyphs) {
        const QImage image = drawGlyph(glyph, color, size);
        QMutexLocker lock(&g_preparedMutex);
        g_prepared.insert(keyOf(glyph, color, size), image);
    }
}
