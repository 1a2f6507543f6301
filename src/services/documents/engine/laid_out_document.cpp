#include "services/documents/engine/laid_out_document.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <optional>
#include <algorithm>

#include "utils/app_exception.h"

namespace doc {

std::vector<TextRun> Page::texts() const {
    std::vector<TextRun> out;
    for (const Item& item : items)
        if (const auto* text = std::get_if<TextRun>(&item)) out.push_back(*text);
    return out;
}

QStringList Page::textLines() const {
    std::vector<TextRun> runs = texts();
    std::stable_sort(runs.begin(), runs.end(), [](const TextRun& a, const TextRun& b) {
        if (std::abs(a.origin.y() - b.origin.y()) > 0.5) return a.origin.y() < b.origin.y();
        return a.origin.x() < b.origin.x();
    });
    QStringList lines;
    for (const TextRun& run : runs) lines << run.text;
    return lines;
}

namespace {

// Draws in points on a device of any resolution: geometry is scaled by hand, fonts keep their point
// sizes (a painter transform would scale them a second time on a printer).
class PointPainter {
public:
    PointPainter(QPainter& painter, double scale) : m_painter(painter), m_scale(scale) {}

    QPointF at(QPointF p) const { return p * m_scale; }
    QRectF at(const QRectF& r) const { return {r.topLeft() * m_scale, r.size() * m_scale}; }

    void rect(const RectItem& r) {
        flush();
        const QRectF box = at(r.rect);
        if (r.fill) {
            m_painter.setPen(Qt::NoPen);
            m_textPen.reset();
            m_painter.setBrush(*r.fill);
            if (r.radius > 0)
                m_painter.drawRoundedRect(box, r.radius * m_scale, r.radius * m_scale);
            else
                m_painter.drawRect(box);
        }
        const bool allSame = r.top.width > 0 && r.top.width == r.right.width && r.top.width == r.bottom.width &&
                             r.top.width == r.left.width && r.top.color == r.right.color &&
                             r.top.color == r.bottom.color && r.top.color == r.left.color;
        if (allSame && r.radius > 0) {
            m_painter.setBrush(Qt::NoBrush);
            m_painter.setPen(QPen(r.top.color, r.top.width * m_scale));
            m_textPen.reset();
            m_painter.drawRoundedRect(box, r.radius * m_scale, r.radius * m_scale);
            return;
        }
        const QRectF p = r.rect;
        edge(r.top, {p.left(), p.top() + r.top.width / 2}, {p.right(), p.top() + r.top.width / 2});
        edge(r.bottom, {p.left(), p.bottom() - r.bottom.width / 2}, {p.right(), p.bottom() - r.bottom.width / 2});
        edge(r.left, {p.left() + r.left.width / 2, p.top()}, {p.left() + r.left.width / 2, p.bottom()});
        edge(r.right, {p.right() - r.right.width / 2, p.top()}, {p.right() - r.right.width / 2, p.bottom()});
    }

    void line(const LineItem& l) { stroke(l.width, l.color, l.dashed, l.line.p1(), l.line.p2()); }

    // Draws the rules still held back.
    void flush() {
        if (m_lines.empty()) return;
        QPen pen(m_linePen->color, m_linePen->width * m_scale);
        pen.setCapStyle(Qt::FlatCap);
        m_painter.setPen(pen);
        m_textPen.reset();
        m_painter.drawLines(m_lines.data(), int(m_lines.size()));
        m_lines.clear();
    }

    void text(const TextRun& t) {
        flush();
        // Setting a font copies it for the device, which then looks its faces up again: only a
        // change of font is set. The pen likewise, until a rule or a box sets its own.
        if (!m_fontStyle || m_fontStyle->size != t.style.size || m_fontStyle->bold != t.style.bold ||
            m_fontStyle->italic != t.style.italic) {
            m_painter.setFont(m_faces.font(t.style));
            m_fontStyle = t.style;
        }
        if (m_textPen != t.style.color) {
            m_painter.setPen(t.style.color);
            m_textPen = t.style.color;
        }
        m_painter.drawText(at(t.origin), t.text);
    }

private:
    void edge(const Edge& e, QPointF from, QPointF to) {
        if (e.width > 0) stroke(e.width, e.color, false, from, to);
    }

    // Rules that follow one another with the same solid, opaque pen are held back and drawn as one
    // path, which looks the same and sets the pen once. A dashed rule is drawn on its own, so that
    // its dashes start where it starts, and so is a translucent one, which must not blend with itself
    // where rules meet.
    void stroke(double width, const QColor& color, bool dashed, QPointF from, QPointF to) {
        const bool joins = !dashed && color.alpha() == 255;
        if (!m_lines.empty() && (!joins || m_linePen->width != width || m_linePen->color != color)) flush();
        if (joins) {
            m_linePen = LinePen{width, color};
            m_lines.emplace_back(at(from), at(to));
            return;
        }
        QPen pen(color, width * m_scale);
        if (dashed) pen.setStyle(Qt::DashLine);
        pen.setCapStyle(Qt::FlatCap);
        m_painter.setPen(pen);
        m_textPen.reset();
        m_painter.drawLine(at(from), at(to));
    }

    struct LinePen {
        double width;
        QColor color;
    };

    QPainter& m_painter;
    double m_scale;
    std::vector<QLineF> m_lines; // rules held back, all of m_linePen
    std::optional<LinePen> m_linePen;
    DocumentFaces m_faces;
    std::optional<TextStyle> m_fontStyle; // the font the painter holds
    std::optional<QColor> m_textPen;      // the text colour the painter's pen is, none after another pen
};

void setPage(QPagedPaintDevice& device, QSizeF size) {
    const QPageSize pageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch);
    // Landscape sizes are given as they are printed; a portrait layout keeps width and height as given.
    if (!device.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0))))
        throw AppException(QStringLiteral("Printing failed: the page size was refused."));
}

} // namespace

void LaidOutDocument::paint(QPagedPaintDevice& device) const {
    if (pages.empty()) throw AppException(QStringLiteral("Printing failed: the document has no pages."));
    setPage(device, pages.front().size);
    QPainter painter;
    if (!painter.begin(&device)) throw AppException(QStringLiteral("Printing failed: the printer refused the job."));
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = device.logicalDpiX() / 72.0;
    PointPainter draw(painter, scale);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            draw.flush();
            setPage(device, pages[i].size);
            if (!device.newPage()) {
                painter.end();
                throw AppException(QStringLiteral("Printing failed: the printer refused a new page."));
            }
        }
        for (const Item& item : pages[i].items) {
            if (const auto* r = std::get_if<RectItem>(&item))
                draw.rect(*r);
            else if (const auto* l = std::get_if<LineItem>(&item))
                draw.line(*l);
            else
                draw.text(std::get<TextRun>(item));
        }
    }
    draw.flush();
    if (!painter.end()) throw AppException(QStringLiteral("Printing failed: the job could not be finished."));
}

QByteArray LaidOutDocument::toPdf() const {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Quarno Terminal"));
        paint(writer);
    }
    return bytes;
}

} // namespace doc
