#pragma once

#include <QMarginsF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "services/documents/engine/laid_out_document.h"

class QPaintDevice;

// The document engine: blocks laid out on pages of a given size, measured with the metrics of the
// device they are painted on (a 72-dpi PDF writer, so one unit is one point).
namespace doc {

enum class Align { Left, Center, Right };

class Measure;

// A block of a document. `flex` above 0 makes it share a row's spare width (a flexible gap, a
// flexible column); 0 gives it its natural width.
class Node {
public:
    virtual ~Node() = default;
    virtual double height(Measure& measure, double width) const = 0;
    virtual double naturalWidth(Measure& measure) const = 0;
    virtual void place(Measure& measure, const QRectF& area, Page& page) const = 0;
    int flex = 0;
};
using NodePtr = std::shared_ptr<Node>;

struct Sides {
    Edge top, right, bottom, left;
    static Sides all(double width, QColor color) {
        return {{width, color}, {width, color}, {width, color}, {width, color}};
    }
};

NodePtr text(const QString& text, TextStyle style = {}, Align align = Align::Left, int maxLines = 0);
NodePtr column(std::vector<NodePtr> children, double spacing = 0);
// Children side by side; `centred` puts them in the middle of the row's height, else at its top.
NodePtr row(std::vector<NodePtr> children, double spacing = 0, bool centred = true);
NodePtr box(NodePtr child, std::optional<QColor> fill = {}, Sides borders = {}, QMarginsF padding = {},
            double radius = 0);
NodePtr rule(double thickness = 1, QColor color = QColor(0xE0, 0xE0, 0xE0), bool dashed = false,
             double spaceAround = 0);
NodePtr gap(double height);
// Takes the spare width of a row.
NodePtr flexGap();
// A block whose width is at most `width` points, aligned within what it is given.
NodePtr sized(NodePtr child, double width, Align align = Align::Left);
struct Table;
NodePtr table(Table table);

struct TableColumn {
    double fixedWidth = 0; // points; 0 with flex > 0 for a flexible column
    double flex = 0;
    Align align = Align::Left;
    // The header cell's alignment when it differs from the column's (and the table's headerCentred).
    std::optional<Align> headerAlign{};
};

struct Table {
    std::vector<TableColumn> columns;
    QStringList header;
    std::vector<QStringList> rows;
    TextStyle headerStyle{10, true};
    TextStyle bodyStyle{9};
    std::optional<QColor> headerFill;
    // Header cells are centred when true, else aligned like their column.
    bool headerCentred = false;
    // Every other body row (the second, fourth, …, or with alternateFromFirst the first, third, …) on
    // this fill.
    std::optional<QColor> alternateFill;
    bool alternateFromFirst = false;
    double borderWidth = 1;
    QColor borderColor = QColor(0xE0, 0xE0, 0xE0);
    double cellPadding = 5;
    double minRowHeight = 0;
    // Cells stand in the middle of their row's height, else at its top.
    bool centreCellsVertically = false;
    // A word wider than its cell is broken, else it keeps whole and may reach into the padding (a
    // header such as "S.No" or an amount in a narrow column).
    bool breakWords = true;
    // Body cells drawn as blocks instead of their text (several styles in one cell): cellNodes[row][column],
    // where present and not null.
    std::vector<std::vector<NodePtr>> cellNodes;
};

// A page format: size and margins in points.
struct PageSetup {
    QSizeF size;
    QMarginsF margins;
    // The page is as high as its content plus the top and bottom margins (a receipt on a roll).
    bool fitHeightToContent = false;
    // Running header and footer of a flow, given the page's number (from 1) and the page count.
    std::function<NodePtr(int page, int pages)> header;
    std::function<NodePtr(int page, int pages)> footer;
    double headerGap = 6;
    double footerGap = 6;
};

// One block of a flow: an ordinary block moves whole to the next page when it does not fit; a table
// breaks between rows and repeats its header row on each page.
struct FlowBlock {
    NodePtr node;
    std::shared_ptr<Table> table;
    static FlowBlock of(NodePtr node) { return {std::move(node), {}}; }
    static FlowBlock of(Table table) { return {{}, std::make_shared<Table>(std::move(table))}; }
};

// The largest page a PDF may hold (200 inches).
constexpr double kMaxPageHeight = 14400.0;

class DocumentBuilder {
public:
    DocumentBuilder();
    ~DocumentBuilder();

    // One page holding the node (its content clipped to the page if taller), or, with
    // fitHeightToContent, pages as high as their content.
    void addPage(const PageSetup& setup, NodePtr node);
    // Blocks flowing over as many pages as they need.
    void addFlow(const PageSetup& setup, std::vector<FlowBlock> blocks);

    // The pages laid out so far. Logs once when a character had to be drawn as U+FFFD.
    LaidOutDocument finish(const QString& title = {});

private:
    std::unique_ptr<Measure> m_measure;
    LaidOutDocument m_document;
};

} // namespace doc
