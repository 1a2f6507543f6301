/*
 * Draws a schematic sheet or roll from the print settings and derives from the same settings the
 * texts that describe it. When the sheet changes, setSettings keeps a picture of the old drawing
 * and starts the fade; each tick of the animation lowers that picture's opacity, and paintEvent
 * lays it over the new drawing. Sizes, labels and badges come from static functions that read only
 * the settings passed in, so they need no widget. The mock content is placed by fractions of the
 * page, so it scales with the sheet.
 */
#include "screens/documents/paper_preview.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "screens/documents/print_engine_controls.h"
#include "widgets/theme_tones.h"

namespace {

QColor faded(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}

bool isRoll(const PrintSettings& s) { return s.printerType == PrinterType::Thermal; }
// Looks at the roll width alone and not at the printer type, so callers make sure of a thermal
// printer first.
bool isNarrowRoll(const PrintSettings& s) { return s.thermalPaperWidth == ThermalPaperWidth::Mm58; }

// Width and height in millimetres before the turn.
QSizeF sheetMillimetres(const PrintSettings& s) {
    // Dot matrix takes its size from the column count and ignores paperSize; the switch below
    // serves the other sheet printers.
    if (s.printerType == PrinterType::DotMatrix)
        return s.dotMatrixColumns == DotMatrixColumns::Col132 ? QSizeF(360, 297) : QSizeF(210, 297);
    switch (s.paperSize) {
    case PaperSize::A5: return {148, 210};
    case PaperSize::Letter: return {216, 279};
    case PaperSize::Legal: return {216, 356};
    case PaperSize::A4: break;
    }
    return {210, 297};
}

QString orientationName(const PrintSettings& s) {
    return s.orientation == PageOrientation::Landscape ? QStringLiteral("Landscape") : QStringLiteral("Portrait");
}

// Rounds to the nearest whole number, halves away from zero: 12.5 gives "13".
QString wholeMillimetres(double value) { return QString::number(std::lround(value)); }

// What a cross-fade follows: a change of anything else only redraws.
bool sameSheet(const PrintSettings& a, const PrintSettings& b) {
    // The dot-matrix column count is left out, so changing it reshapes the sheet at once, without
    // a fade.
    return a.printerType == b.printerType && a.paperSize == b.paperSize && a.orientation == b.orientation &&
           a.thermalPaperWidth == b.thermalPaperWidth;
}

// Position and size are fractions of `area`, not pixels: left 0.55 with width 0.45 on an area 100
// wide fills from 55 to 100.
void rect(QPainter& p, const QRectF& area, double top, double height, double left, double width, const QColor& c) {
    p.fillRect(QRectF(area.x() + area.width() * left, area.y() + area.height() * top, area.width() * width,
                      area.height() * height),
               c);
}

void rule(QPainter& p, const QRectF& area, double top) {
    p.setPen(QPen(tone::lineStrong, 0.5));
    const double y = area.y() + area.height() * top;
    p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
}

void dashed(QPainter& p, const QRectF& area, double top) {
    p.setPen(QPen(tone::lineStrong, 0.5));
    const double y = area.y() + area.height() * top;
    // Dashes of 4 with gaps of 3; the last is cut at the right edge. An area 16 wide gets 0–4,
    // 7–11 and 14–16.
    for (double x = area.left(); x < area.right(); x += 7)
        p.drawLine(QPointF(x, y), QPointF(std::min(x + 4, area.right()), y));
}

void documentContent(QPainter& p, const QRectF& a) {
    rect(p, a, 0, 0.13, 0, 1, tone::accentTint);
    rule(p, a, 0.15);
    rect(p, a, 0.17, 0.025, 0, 0.45, tone::fill);
    rect(p, a, 0.21, 0.025, 0, 0.45, tone::fill);
    rule(p, a, 0.26);
    rect(p, a, 0.27, 0.05, 0, 1, tone::accentSoft);
    // Steps by two to tint every other row: bands start at 0.33, 0.47 and 0.61, and the last ends
    // at 0.67, above the rule at 0.76.
    for (int i = 0; i < 6; i += 2) rect(p, a, 0.33 + 0.07 * i, 0.06, 0, 1, faded(tone::primary, 10));
    rule(p, a, 0.76);
    rect(p, a, 0.77, 0.14, 0.55, 0.45, tone::accentFaint);
    rule(p, a, 0.92);
    rect(p, a, 0.93, 0.06, 0, 1, tone::fill);
}

void receiptContent(QPainter& p, const QRectF& a) {
    rect(p, a, 0, 0.10, 0, 1, tone::accentTint);
    dashed(p, a, 0.12);
    for (int i = 0; i < 6; i += 2) rect(p, a, 0.14 + 0.10 * i, 0.07, 0, 1, faded(tone::primary, 14));
    dashed(p, a, 0.78);
    rect(p, a, 0.80, 0.12, 0, 1, tone::accentFaint);
    dashed(p, a, 0.94);
}

} // namespace

PaperPreview::PaperPreview(QWidget* parent) : QWidget(parent), m_fade(new QVariantAnimation(this)) {
    setMinimumHeight(230);
    setMaximumHeight(230);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_fade->setDuration(print_engine::kAnimationMs);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_previousOpacity = v.toDouble();
        update();
    });
    // Dropping the picture frees its memory and makes paintEvent draw the current settings alone.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        m_previous = QPixmap();
        m_previousOpacity = 0;
        update();
    });
}

void PaperPreview::setSettings(const PrintSettings& settings) {
    // With nothing on screen there is no old drawing to fade from, so the new settings are simply
    // taken over.
    if (!sameSheet(settings, m_settings) && isVisible() && width() > 0) {
        // Must come before m_settings changes, since grab() paints the widget with the settings it
        // holds now. During a running fade it catches the blended picture, so the next fade starts
        // from what the user sees.
        m_previous = grab();
        // start() does nothing on a running animation, so it is stopped first to begin again from
        // full opacity.
        m_fade->stop();
        m_fade->start();
    }
    m_settings = settings;
    update();
}

bool PaperPreview::isFading() const { return m_fade->state() == QAbstractAnimation::Running; }

QSizeF PaperPreview::paperSize(const PrintSettings& s, QSizeF canvas) {
    const double W = canvas.width();
    const double H = canvas.height();
    // A roll has no fixed length, so it gets a set share of the canvas instead of a size in scale.
    if (isRoll(s)) return {W * (isNarrowRoll(s) ? 0.26 : 0.34), H * 0.9};
    QSizeF mm = sheetMillimetres(s);
    if (s.orientation == PageOrientation::Landscape) mm.transpose();
    // The smaller scale wins, so the sheet stays within 90% of the height and 65% of the width. On
    // 400 by 230, portrait A4 is bound by height (207/297, about 146 by 207) and landscape A4 by
    // width (260/297, about 260 by 184).
    const double scale = std::min(H * 0.9 / mm.height(), W * 0.65 / mm.width());
    return mm * scale;
}

QString PaperPreview::previewLabel(const PrintSettings& s) {
    switch (s.printerType) {
    case PrinterType::Thermal:
        return QStringLiteral("Thermal roll · %1mm wide · %2 chars/line")
            .arg(isNarrowRoll(s) ? 58 : 80)
            .arg(isNarrowRoll(s) ? 32 : 48);
    case PrinterType::DotMatrix:
        return QStringLiteral("Dot matrix · %1 col continuous")
            .arg(s.dotMatrixColumns == DotMatrixColumns::Col132 ? 132 : 80);
    case PrinterType::Inkjet:
    case PrinterType::Laser: break;
    }
    return paperLabel(s) + QStringLiteral(" · ") + orientationName(s) + QStringLiteral(" · ") +
           wholeMillimetres(s.marginLeft) + u'/' + wholeMillimetres(s.marginTop) + QStringLiteral(" mm margins");
}

QString PaperPreview::paperLabel(const PrintSettings& s) {
    if (isRoll(s)) return QStringLiteral("%1mm Roll").arg(isNarrowRoll(s) ? 58 : 80);
    switch (s.paperSize) {
    case PaperSize::A5: return QStringLiteral("A5");
    case PaperSize::Letter: return QStringLiteral("Letter");
    case PaperSize::Legal: return QStringLiteral("Legal");
    case PaperSize::A4: break;
    }
    return QStringLiteral("A4");
}

// The type and the paper come first, then what applies to the printer: a laser gets orientation
// and colour, a dot matrix orientation only, a roll its characters per line.
std::vector<PaperPreview::Badge> PaperPreview::badges(const PrintSettings& s) {
    static const QString kTypes[] = {QStringLiteral("Thermal"), QStringLiteral("Dot Matrix"), QStringLiteral("Inkjet"),
                                     QStringLiteral("Laser")};
    static const QString kColours[] = {QStringLiteral("Full Color"), QStringLiteral("Grayscale"),
                                       QStringLiteral("Black & White")};
    // The enum's number is the index into the names, so the arrays must follow the enums' order
    // and length; a value added to an enum needs its name here, or the index runs past the end.
    std::vector<Badge> list{{kTypes[int(s.printerType)], tone::accent}, {paperLabel(s), tone::teal}};
    if (!isRoll(s)) list.push_back({orientationName(s), tone::purple});
    if (s.printerType == PrinterType::Inkjet || s.printerType == PrinterType::Laser)
        list.push_back({kColours[int(s.colorMode)], tone::inkSoft});
    if (isRoll(s)) list.push_back({QStringLiteral("%1 chars/line").arg(isNarrowRoll(s) ? 32 : 48), tone::warning});
    return list;
}

void PaperPreview::draw(QPainter& p, const PrintSettings& s, QSizeF canvas) {
    const QSizeF sheet = paperSize(s, canvas);
    const QRectF page(QPointF((canvas.width() - sheet.width()) / 2, (canvas.height() - sheet.height()) / 2), sheet);
    // A soft shadow: a few widening, fading outlines stand in for the blur.
    p.setPen(Qt::NoPen);
    // Each outline is filled with the same faint colour, so the layers pile up: six overlap next
    // to the page and one is left at the outer rim.
    for (int i = 6; i >= 1; --i) {
        p.setBrush(faded(tone::shadow, 4));
        p.drawRoundedRect(page.translated(3, 3).adjusted(-i, -i, i, i), 3 + i, 3 + i);
    }
    QPainterPath outline;
    outline.addRoundedRect(page, 3, 3);
    p.fillPath(outline, tone::surface);
    p.setPen(QPen(tone::lineStrong, 1));
    p.drawPath(outline);
    // The inset is a share of each side, not the margins from the settings: at 0.07 a page 200
    // tall has content from 14 down, 172 tall.
    const double f = isRoll(s) ? 0.04 : 0.07;
    const QRectF content(page.x() + page.width() * f, page.y() + page.height() * f, page.width() * (1 - 2 * f),
                         page.height() * (1 - 2 * f));
    if (isRoll(s))
        receiptContent(p, content);
    else
        documentContent(p, content);
}

void PaperPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, m_settings, size());
    if (!m_previous.isNull() && m_previousOpacity > 0) {
        // The new drawing shows through as the old one fades away.
        painter.setOpacity(m_previousOpacity);
        painter.drawPixmap(0, 0, m_previous);
    }
}
