#include "widgets/glyph_icon.h"

#include <QHash>
#include <QIconEngine>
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

// The mark is drawn the first time the icon is shown, not when it is made: a screen sets its icons
// while it is built, and by the time it is painted the drawing made ahead is more often there. Once
// drawn, it is the icon of that one drawing, so it shows as an icon made from the picture would.
class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(QString glyph, QColor color, int size)
        : m_glyph(std::move(glyph)), m_color(std::move(color)), m_size(size) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // The size asked for is in device pixels already: the drawn icon must not scale it again.
        return drawn().pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        // The drawing is a square of twice the size in pixels, fitted into the size asked for,
        // as an icon of that one picture answers; known without drawing it.
        QSize actual(m_size * 2, m_size * 2);
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return drawn().availableSizes(mode, state);
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("glyph"); }
    QIconEngine* clone() const override { return new GlyphIconEngine(*this); }

private:
    QIcon& drawn() {
        if (m_drawn.isNull()) {
            QImage image;
            {
                QMutexLocker lock(&g_preparedMutex);
                image = g_prepared.value(keyOf(m_glyph, m_color, m_size));
            }
            if (image.isNull()) image = drawGlyph(m_glyph, m_color, m_size);
            m_drawn = QIcon(QPixmap::fromImage(image));
        }
        return m_drawn;
    }

    QString m_glyph;
    QColor m_color;
    int m_size;
    QIcon m_drawn;
};

} // namespace

QIcon glyphIcon(const QString& glyph, const QColor& color, int size) {
    return QIcon(new GlyphIconEngine(glyph, color, size));
}

void prepareGlyphIcons(const QStringList& glyphs, const QColor& color, int size) {
    for (const QString& glyph : glyphs) {
        const QImage image = drawGlyph(glyph, color, size);
        QMutexLocker lock(&g_preparedMutex);
        g_prepared.insert(keyOf(glyph, color, size), image);
    }
}
