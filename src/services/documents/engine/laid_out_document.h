#pragma once

#include <QByteArray>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <variant>
#include <vector>

#include "services/documents/engine/document_fonts.h"
#include "utils/printing_service.h"

// The result of laying out a document: pages of positioned text, rectangles and lines, in points from
// the top left corner of each page. This is what gets painted, on a PDF writer or a printer.
namespace doc {

struct TextRun {
    QString text;
    TextStyle style;
    // The left end of the baseline.
    QPointF origin;
    // The line box the text stands in (its top, its width as measured, its height).
    QRectF box;
};

struct Edge {
    double width = 0; // 0: no line on this side
    QColor color = Qt::black;
};

struct RectItem {
    QRectF rect;
    std::optional<QColor> fill;
    Edge top, right, bottom, left;
    double radius = 0;
};

struct LineItem {
    QLineF line;
    double width = 1;
    QColor color = Qt::black;
    bool dashed = false;
};

using Item = std::variant<RectItem, LineItem, TextRun>;

struct Page {
    QSizeF size;
    // In painting order.
    std::vector<Item> items;

    std::vector<TextRun> texts() const;
    // The texts of the page in reading order (top to bottom, then left to right), one per run.
    QStringList textLines() const;
};

class LaidOutDocument : public PrintableDocument {
public:
    std::vector<Page> pages;
    QString title;

    int pageCount() const override { return int(pages.size()); }
    QSizeF pageSizePoints(int page) const override { return pages.at(size_t(page)).size; }
    void paint(QPagedPaintDevice& device) const override;

    // The document as PDF bytes, each page at its own size.
    QByteArray toPdf() const;
};

} // namespace doc
