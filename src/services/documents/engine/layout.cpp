/*
 * Turns trees of nodes into pages of positioned texts, boxes and lines. A node first answers how
 * high it is at a given width and is then placed in an area; both steps ask the same measuring
 * object, which remembers shaped lines, so height and placement agree. A flow stacks blocks and
 * table rows down a page, opens new pages as they fill, and adds running headers and footers last,
 * when the page count is known. The builder gathers the pages until its finish call hands them
 * over and clears the measuring cache for the next document.
 */
#include "services/documents/engine/layout.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace doc {

// The device documents are measured on: a 72-dpi PDF writer, the same kind of device they are
// painted on, so a width measured here is the width drawn. (Metrics taken without a device are those
// of the screen and come out about a third wider than on the PDF.)
class Measure {
public:
    // The writer holds the buffer's address, so m_buffer must stay declared before m_writer: it is
    // then built first and destroyed last. At 72 dpi one device unit is one point, so measured
    // widths go into page coordinates unscaled.
    Measure() : m_writer(&m_buffer) {
        m_buffer.open(QIODevice::WriteOnly);
        m_writer.setResolution(72);
    }

    struct Line {
        QString text;
        double width = 0;
        // Distance from the top of the line down to its baseline; placement adds it to y to get
        // the origin of the text.
        double ascent = 0;
        double height = 0;
    };

    // `breakWords`: a word wider than the line is broken; else it stands out of the line whole.
    // A text is measured for its height and again where it is placed (a table row several times):
    // each text, style and width is shaped once per document.
    const std::vector<Line>& lines(const QString& raw, const TextStyle& style, double width, int maxLines,
                                   bool breakWords = true) {
        // The width is keyed in hundredths of a point: 120.001 and 120.004 both become 12000 and
        // share one result. The returned reference stays valid while other texts are added, as an
        // unordered_map does not move its elements, but reset() ends it.
        const Key key{raw, style.size, style.bold, style.italic, qRound64(width * 100), maxLines, breakWords};
        auto found = m_shaped.find(key);
        if (found == m_shaped.end())
            found = m_shaped.emplace(key, shape(raw, style, width, maxLines, breakWords)).first;
        return found->second;
    }

    // Call it only after the last placement, and after `replaced` has been read. The faces stay,
    // because they depend on styles and not on the texts of one document.
    void reset() {
        replaced = false;
        m_shaped.clear();
        m_ink.clear();
    }

private:
    // Whatever changes how a text breaks or measures must be a field here, or two different
    // results would share an entry. Colour changes neither, so the same words in black and in grey
    // are shaped once.
    struct Key {
        QString text;
        double size;
        bool bold, italic;
        qint64 width;
        int maxLines;
        bool breakWords;
        bool operator==(const Key&) const = default;
    };
    // Equal keys must hash equally, so only fields that operator== compares may go in here.
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return qHashMulti(0, k.text, k.size, k.bold, k.italic, k.width, k.maxLines, k.breakWords);
        }
    };

    // Does the work behind lines() when the cache has no entry. A maxLines of 0 or less sets no
    // limit; otherwise the lines past it are dropped, with no ellipsis to show it.
    std::vector<Line> shape(const QString& raw, const TextStyle& style, double width, int maxLines, bool breakWords) {
        // This comes before measuring because a replacement character has a width of its own. The
        // call only raises the flag and does not lower it, so it gathers over the texts of a
        // document until reset().
        const QString text = m_faces.printable(raw, &replaced);
        // The reference points into a list that grows when a new style is asked for. Do not ask
        // m_faces for another font before this method returns, or it may dangle.
        const QFont& font = m_faces.font(style, &m_writer);
        std::vector<Line> out;
        const QStringList paragraphs = text.split(QLatin1Char('\n'));
        for (const QString& paragraph : paragraphs) {
            if (!breakWords) {
                wordLines(paragraph, font, width, out);
                if (maxLines > 0 && int(out.size()) >= maxLines) break;
                continue;
            }
            QTextLayout layout(paragraph, font, &m_writer);
            QTextOption option;
            option.setWrapMode(breakWords ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // Padding can leave a narrow cell or box with a width of 0 or less; the line
                // breaker still gets at least 1 point.
                line.setLineWidth(std::max(1.0, width));
                QString part = paragraph.mid(line.textStart(), line.textLength());
                while (part.endsWith(QLatin1Char(' '))) part.chop(1);
                out.push_back({part, line.naturalTextWidth(), line.ascent(), line.height()});
            }
            layout.endLayout();
            if (paragraph.isEmpty() && out.empty()) {
                // An empty text that gave no line still gets one of normal height, so what
                // surrounds it does not collapse.
                const QFontMetricsF metrics(font, &m_writer);
                out.push_back({QString(), 0, metrics.ascent(), metrics.height()});
            }
            if (maxLines > 0 && int(out.size()) >= maxLines) break;
        }
        // The breaking above runs to the end of a paragraph before it looks at the limit. With a
        // limit of 2, a paragraph of five lines is cut back to two here.
        if (maxLines > 0 && int(out.size()) > maxLines) out.resize(size_t(maxLines));
        return out;
    }

    // Lines broken at blanks only: a word wider than the line stands on a line of its own, whole (the
    // line breaker would also break "5.0%" after its point).
    void wordLines(const QString& paragraph, const QFont& font, double width, std::vector<Line>& out) {
        // Made for the writer as well, so widths from this path and from QTextLayout are in the
        // same points.
        const QFontMetricsF metrics(font, &m_writer);
        // One word (most cells of a table: a number, a code) is its own line.
        if (!paragraph.contains(QLatin1Char(' '))) {
            out.push_back({paragraph, metrics.horizontalAdvance(paragraph), metrics.ascent(), metrics.height()});
            return;
        }
        const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Blanks at the start are kept as an indent on the first line, while a run of blanks
        // between words shrinks to one: "  Qty  2" becomes "  Qty 2" if it fits.
        qsizetype lead = 0;
        while (lead < paragraph.size() && paragraph[lead] == QLatin1Char(' ')) ++lead;
        QString current = QString(lead, QLatin1Char(' '));
        // True while the line has no word yet; an indent alone does not count as one.
        bool empty = true;
        const auto flush = [&] {
            out.push_back({current, metrics.horizontalAdvance(current), metrics.ascent(), metrics.height()});
            current.clear();
            empty = true;
        };
        for (const QString& word : words) {
            const QString candidate = empty ? current + word : current + QLatin1Char(' ') + word;
            // The first word of a line is taken without a width test, which is what keeps an
            // overlong word whole. At a width of 50, words of 30, 30 and 80 points give three
            // lines, and the last stands out by 30.
            if (!empty && metrics.horizontalAdvance(candidate) > width) {
                flush();
                current = word;
            } else {
                current = candidate;
            }
            empty = false;
        }
        // The last line is still open when the loop ends. A text of blanks alone has no words, yet
        // comes out as one line and so keeps its height.
        if (!empty || words.isEmpty()) flush();
    }

public:
    // Where the ink of a line of text as laid out begins and ends, from the left end of its baseline
    // (the union of its glyphs' boxes).
    std::pair<double, double> inkExtent(const QString& line, const TextStyle& style) {
        // Ink depends on text and style alone, so the other key fields are constants. The separate
        // map keeps these entries apart from the shaped lines.
        const Key key{line, style.size, style.bold, style.italic, 0, 0, false};
        auto found = m_ink.find(key);
        if (found == m_ink.end()) {
            const QRectF ink = QFontMetricsF(m_faces.font(style, &m_writer), &m_writer).boundingRect(line);
            found = m_ink.emplace(key, std::pair(ink.left(), ink.right())).first;
        }
        return found->second;
    }

    // Lays the text out a million points wide, so that width causes no break, and takes the widest
    // line. Rounding up to a hundredth, 41.234 to 41.24, keeps the text from wrapping when it is
    // later given exactly this width.
    double naturalWidth(const QString& text, const TextStyle& style) {
        double widest = 0;
        for (const Line& line : lines(text, style, 1e6, 0)) widest = std::max(widest, line.width);
        return std::ceil(widest * 100) / 100;
    }

private:
    QBuffer m_buffer;
    QPdfWriter m_writer;
    DocumentFaces m_faces;
    std::unordered_map<Key, std::vector<Line>, KeyHash> m_shaped;
    std::unordered_map<Key, std::pair<double, double>, KeyHash> m_ink;

public:
    bool replaced = false;
};

namespace {

class TextNode : public Node {
public:
    TextNode(QString text, TextStyle style, Align align, int maxLines, bool breakWords = true)
        : m_text(std::move(text)), m_style(std::move(style)), m_align(align), m_maxLines(maxLines),
          m_breakWords(breakWords) {}

    // Must ask for lines with the same arguments as place(), or the lines placed would not fill
    // the height reserved for them.
    double height(Measure& m, double width) const override {
        double h = 0;
        for (const auto& line : m.lines(m_text, m_style, width, m_maxLines, m_breakWords)) h += line.height;
        return h;
    }
    double naturalWidth(Measure& m) const override { return m.naturalWidth(m_text, m_style); }
    void place(Measure& m, const QRectF& area, Page& page) const override {
        double y = area.top();
        for (const auto& line : m.lines(m_text, m_style, area.width(), m_maxLines, m_breakWords)) {
            double x = area.left();
            // In an area of 100, a line of 60 starts 20 in when centred and 40 in when
            // right-aligned. A line wider than the area gives a negative offset and starts left of
            // it.
            if (m_align == Align::Center) x += (area.width() - line.width) / 2;
            if (m_align == Align::Right) x += area.width() - line.width;
            // An empty line adds no item but still moves y down, so its space is kept.
            if (!line.text.isEmpty())
                page.items.push_back(
                    TextRun{line.text, m_style, {x, y + line.ascent}, {x, y, line.width, line.height}});
            y += line.height;
        }
    }

private:
    QString m_text;
    TextStyle m_style;
    Align m_align;
    int m_maxLines;
    bool m_breakWords;
};

// Stacks its children, each at the full width. The fields are public because
// DocumentBuilder::addPage takes a column apart to break it over pages.
class ColumnNode : public Node {
public:
    ColumnNode(std::vector<NodePtr> children, double spacing) : children(std::move(children)), spacing(spacing) {}

    double height(Measure& m, double width) const override {
        double h = 0;
        // Spacing stands between children only: three children of 10 with a spacing of 5 give 40.
        for (size_t i = 0; i < children.size(); ++i) h += children[i]->height(m, width) + (i ? spacing : 0);
        return h;
    }
    double naturalWidth(Measure& m) const override {
        double w = 0;
        for (const auto& child : children) w = std::max(w, child->naturalWidth(m));
        return w;
    }
    void place(Measure& m, const QRectF& area, Page& page) const override {
        double y = area.top();
        for (const auto& child : children) {
            const double h = child->height(m, area.width());
            child->place(m, {area.left(), y, area.width(), h}, page);
            y += h + spacing;
        }
    }

    std::vector<NodePtr> children;
    double spacing;
};

class RowNode : public Node {
public:
    RowNode(std::vector<NodePtr> children, double spacing, bool centred)
        : m_children(std::move(children)), m_spacing(spacing), m_centred(centred) {}

    // Each child is measured at the width it will really get, since a squeezed text wraps into
    // more lines and makes the row higher.
    double height(Measure& m, double width) const override {
        const std::vector<double> widths = this->widths(m, width);
        double h = 0;
        for (size_t i = 0; i < m_children.size(); ++i) h = std::max(h, m_children[i]->height(m, widths[i]));
        return h;
    }
    double naturalWidth(Measure& m) const override {
        // The count becomes a double before 1 is taken off; an unsigned 0 minus 1 would wrap to a
        // huge number for an empty row.
        double w = m_spacing * std::max<double>(0, double(m_children.size()) - 1);
        for (const auto& child : m_children) w += child->naturalWidth(m);
        return w;
    }
    void place(Measure& m, const QRectF& area, Page& page) const override {
        const std::vector<double> widths = this->widths(m, area.width());
        const double rowHeight = height(m, area.width());
        double x = area.left();
        for (size_t i = 0; i < m_children.size(); ++i) {
            const double h = m_children[i]->height(m, widths[i]);
            // In a row 30 high, a centred child of 10 starts 10 below the top.
            const double y = m_centred ? area.top() + (rowHeight - h) / 2 : area.top();
            m_children[i]->place(m, {x, y, widths[i], h}, page);
            x += widths[i] + m_spacing;
        }
    }

private:
    // Fixed children take their natural width (as much as is left), flexible ones share the rest.
    std::vector<double> widths(Measure& m, double width) const {
        // With 200 points, a spacing of 10, one fixed child of 50 and two flexible ones of flex 1
        // and 3, the gaps and the fixed child leave 130, shared as 32.5 and 97.5.
        std::vector<double> out(m_children.size(), 0);
        double left = width - m_spacing * std::max<double>(0, double(m_children.size()) - 1);
        int flexTotal = 0;
        for (size_t i = 0; i < m_children.size(); ++i) {
            if (m_children[i]->flex > 0) {
                flexTotal += m_children[i]->flex;
                continue;
            }
            // Earlier children are served first: in 100 points without spacing, natural widths of
            // 80 and 40 become 80 and 20. The upper bound is held at 0 or more because std::clamp
            // requires it not to lie below the lower one.
            out[i] = std::clamp(m_children[i]->naturalWidth(m), 0.0, std::max(0.0, left));
            left -= out[i];
        }
        // No division by zero can happen: this branch is taken only for a child whose flex was
        // added to flexTotal above.
        for (size_t i = 0; i < m_children.size(); ++i)
            if (m_children[i]->flex > 0) out[i] = std::max(0.0, left) * m_children[i]->flex / flexTotal;
        return out;
    }

    std::vector<NodePtr> m_children;
    double m_spacing;
    bool m_centred;
};

// A frame around an optional child. Borders take up room just as padding does: with borders of 1
// and padding of 4 on both sides, a child 50 wide makes a box 60 wide. Without a child only that
// frame remains.
class BoxNode : public Node {
public:
    BoxNode(NodePtr child, std::optional<QColor> fill, Sides borders, QMarginsF padding, double radius)
        : m_child(std::move(child)), m_fill(fill), m_borders(borders), m_padding(padding), m_radius(radius) {}

    double height(Measure& m, double width) const override {
        return vertical() + (m_child ? m_child->height(m, width - horizontal()) : 0);
    }
    double naturalWidth(Measure& m) const override { return horizontal() + (m_child ? m_child->naturalWidth(m) : 0); }
    void place(Measure& m, const QRectF& area, Page& page) const override {
        // The box goes into the page before its child, because items are painted in order and the
        // fill would otherwise cover the content.
        page.items.push_back(
            RectItem{area, m_fill, m_borders.top, m_borders.right, m_borders.bottom, m_borders.left, m_radius});
        if (!m_child) return;
        const QRectF inner(area.left() + m_borders.left.width + m_padding.left(),
                           area.top() + m_borders.top.width + m_padding.top(), area.width() - horizontal(),
                           area.height() - vertical());
        m_child->place(m, inner, page);
    }

private:
    double horizontal() const {
        return m_borders.left.width + m_borders.right.width + m_padding.left() + m_padding.right();
    }
    double vertical() const {
        return m_borders.top.width + m_borders.bottom.width + m_padding.top() + m_padding.bottom();
    }

    NodePtr m_child;
    std::optional<QColor> m_fill;
    Sides m_borders;
    QMarginsF m_padding;
    double m_radius;
};

class RuleNode : public Node {
public:
    RuleNode(double thickness, QColor color, bool dashed, double space)
        : m_thickness(thickness), m_color(color), m_dashed(dashed), m_space(space) {}
    double height(Measure&, double) const override { return m_thickness + 2 * m_space; }
    double naturalWidth(Measure&) const override { return 0; }
    void place(Measure&, const QRectF& area, Page& page) const override {
        const double y = area.top() + m_space + m_thickness / 2;
        page.items.push_back(LineItem{{area.left(), y, area.right(), y}, m_thickness, m_color, m_dashed});
    }

private:
    double m_thickness;
    QColor m_color;
    bool m_dashed;
    double m_space;
};

// The one size answers for both height and natural width, so the same node spaces out a column or
// a row.
class GapNode : public Node {
public:
    explicit GapNode(double size) : m_size(size) {}
    double height(Measure&, double) const override { return m_size; }
    double naturalWidth(Measure&) const override { return m_size; }
    void place(Measure&, const QRectF&, Page&) const override {}

private:
    double m_size;
};

// Holds its child to a wanted width, which gives way to a narrower area: 200 wanted in 150 becomes
// 150. Height and placement use the same minimum, so the child wraps alike in both.
class SizedNode : public Node {
public:
    SizedNode(NodePtr child, double width, Align align) : m_child(std::move(child)), m_width(width), m_align(align) {}
    double height(Measure& m, double width) const override { return m_child->height(m, std::min(width, m_width)); }
    double naturalWidth(Measure&) const override { return m_width; }
    void place(Measure& m, const QRectF& area, Page& page) const override {
        const double w = std::min(area.width(), m_width);
        double x = area.left();
        if (m_align == Align::Center) x += (area.width() - w) / 2;
        if (m_align == Align::Right) x += area.width() - w;
        m_child->place(m, {x, area.top(), w, area.height()}, page);
    }

private:
    NodePtr m_child;
    double m_width;
    Align m_align;
};

// Lays out a table's rows one at a time, so that a flow can break between them.
class TableRows {
public:
    // Fixed widths are taken first and the spare is shared by flex: in 300 points, a fixed column
    // of 100 beside flex 1 and 3 leaves 50 and 150. Without flex columns the table stays narrower
    // than the width, and fixed widths that exceed it are not shrunk. The measure and the table
    // are held by reference and must outlive this object.
    TableRows(Measure& m, const Table& table, double width) : m_measure(m), m_table(table) {
        double fixed = 0, flex = 0;
        for (const TableColumn& c : table.columns) {
            fixed += c.fixedWidth;
            flex += c.flex;
        }
        const double spare = std::max(0.0, width - fixed);
        for (const TableColumn& c : table.columns)
            m_widths.push_back(c.fixedWidth + (flex > 0 ? spare * c.flex / flex : 0));
    }

    double headerHeight() const {
        return m_table.header.isEmpty() ? 0 : rowHeight(m_table.header, m_table.headerStyle, nullptr);
    }
    double bodyHeight(size_t row) const { return rowHeight(m_table.rows[row], m_table.bodyStyle, nodes(row)); }

    // Places the header row at `y`; gives its height.
    double placeHeader(Page& page, double x, double y) const {
        if (m_table.header.isEmpty()) return 0;
        const double h = headerHeight();
        placeRow(page, x, y, h, m_table.header, m_table.headerStyle, m_table.headerFill, nullptr);
        return h;
    }
    // Places a body row of height `h` (its bodyHeight) at `y`; gives its height.
    double placeBody(Page& page, double x, double y, size_t row, double h) const {
        // Rows are counted over the whole table, so the stripes carry on across a page break. The
        // fill goes to rows 0, 2, 4 with alternateFromFirst and to rows 1, 3, 5 without it.
        const std::optional<QColor> fill =
            row % 2 == (m_table.alternateFromFirst ? 0 : 1) ? m_table.alternateFill : std::nullopt;
        placeRow(page, x, y, h, m_table.rows[row], m_table.bodyStyle, fill, nodes(row));
        return h;
    }
    // The line under the last row placed on a page.
    void close(Page& page, double x, double y) const {
        // A row draws its top rule and its uprights but no bottom rule, so this is needed once per
        // page, after the last row there.
        if (m_table.borderWidth <= 0) return;
        page.items.push_back(LineItem{{x, y, x + totalWidth(), y}, m_table.borderWidth, m_table.borderColor, false});
    }

private:
    double totalWidth() const {
        double w = 0;
        for (double c : m_widths) w += c;
        return w;
    }
    // cellNodes may have fewer rows than the table, and a row of it fewer entries than there are
    // columns. Where an entry is missing or null, the cell's text is used.
    const std::vector<NodePtr>* nodes(size_t row) const {
        return row < m_table.cellNodes.size() ? &m_table.cellNodes[row] : nullptr;
    }
    static const Node* nodeAt(const std::vector<NodePtr>* nodes, size_t c) {
        return nodes && c < nodes->size() ? (*nodes)[c].get() : nullptr;
    }
    double rowHeight(const QStringList& cells, const TextStyle& style, const std::vector<NodePtr>* nodes) const {
        // The tallest cell decides, but the row is not lower than minRowHeight. Contents of 12 and
        // 24 with a padding of 3 give 30. A cell missing from the list counts as an empty text.
        double h = m_table.minRowHeight;
        for (size_t c = 0; c < m_widths.size(); ++c) {
            const QString cell = c < size_t(cells.size()) ? cells[qsizetype(c)] : QString();
            const double inner = std::max(1.0, m_widths[c] - 2 * m_table.cellPadding);
            const Node* node = nodeAt(nodes, c);
            const double content =
                node ? node->height(m_measure, inner)
                     : TextNode(cell, style, Align::Left, 0, m_table.breakWords).height(m_measure, inner);
            h = std::max(h, content + 2 * m_table.cellPadding);
        }
        return h;
    }
    void placeRow(Page& page, double x, double y, double h, const QStringList& cells, const TextStyle& style,
                  const std::optional<QColor>& fill, const std::vector<NodePtr>* nodes) const {
        // The header is recognised by its address, so the caller must pass m_table.header itself;
        // a copy would be aligned like a body row.
        const bool header = &cells == &m_table.header;
        // Goes in first, so that rules and texts are painted over it.
        if (fill) page.items.push_back(RectItem{{x, y, totalWidth(), h}, fill, {}, {}, {}, {}, 0});
        const double bw = m_table.borderWidth;
        const double pad = m_table.cellPadding;
        // The row's rules go down before its cells, so that they are painted with one pen in one stroke
        // instead of the pen changing between each rule and each text. That changes nothing drawn while
        // every cell keeps off the rules; a cell reaching one puts the rules back between the cells,
        // where each is painted over the cell before it.
        if (bw > 0) {
            page.items.push_back(LineItem{{x, y, x + totalWidth(), y}, bw, m_table.borderColor, false});
            double lx = x;
            // One upright more than there are columns: one left of each and one right of the last.
            // interleaveRules relies on this count and on the uprights standing directly before
            // contentStart.
            for (size_t c = 0; c <= m_widths.size(); ++c) {
                page.items.push_back(LineItem{{lx, y, lx, y + h}, bw, m_table.borderColor, false});
                if (c < m_widths.size()) lx += m_widths[c];
            }
        }
        const size_t contentStart = page.items.size();
        // For each cell, the index just past its last item, so that interleaveRules can tell which
        // items belong to which cell.
        std::vector<size_t> cellEnds;
        cellEnds.reserve(m_widths.size());
        bool offRules = true;
        double cx = x;
        for (size_t c = 0; c < m_widths.size(); ++c) {
            const QString cell = c < size_t(cells.size()) ? cells[qsizetype(c)] : QString();
            const TableColumn& column = m_table.columns[c];
            Align align = column.align;
            if (header && m_table.headerCentred) align = Align::Center;
            // Applied last, so a column's own header alignment wins over headerCentred.
            if (header && column.headerAlign) align = *column.headerAlign;
            const double inner = m_widths[c] - 2 * pad;
            const Node* node = nodeAt(nodes, c);
            const TextNode plain(cell, style, align, 0, m_table.breakWords);
            const Node& content = node ? *node : plain;
            double top = y + pad, height = h - 2 * pad;
            // In a row 30 high with a padding of 3, 24 points are left; content 12 high then
            // starts 6 lower.
            if (m_table.centreCellsVertically) {
                const double own = content.height(m_measure, std::max(1.0, inner));
                top += (height - own) / 2;
                height = own;
            }
            const size_t before = page.items.size();
            content.place(m_measure, {cx + pad, top, inner, height}, page);
            // One item that reaches a rule settles it for the whole row, so the checks stop there.
            if (offRules && bw > 0)
                for (size_t i = before; i < page.items.size() && offRules; ++i)
                    offRules = clearOfRules(page.items[i], cx, cx + m_widths[c], bw);
            cellEnds.push_back(page.items.size());
            cx += m_widths[c];
        }
        if (bw > 0 && !offRules) interleaveRules(page, contentStart, cellEnds);
    }

    // Whether what was placed keeps off the rules at the two x positions (each `rule` wide). A text's
    // ink may stand out of its measured width by a side bearing or an italic's lean, in the faces of
    // the list seldom by a quarter of its size: a text that comes that near a rule is judged by its ink.
    bool clearOfRules(const Item& item, double left, double right, double rule) const {
        // The rules are centred on the column edges, so the free space starts half a rule inside
        // each.
        const double from = left + rule / 2, to = right - rule / 2;
        if (const auto* t = std::get_if<TextRun>(&item)) {
            const double near = t->style.size / 4;
            // At 12 points `near` is 3: a text whose box keeps more than 3 points from both rules
            // passes without its ink being measured, which spares most of that cost.
            if (t->box.left() - near > from && t->box.right() + near < to) return true;
            const auto [inkLeft, inkRight] = m_measure.inkExtent(t->text, t->style);
            // Ink is measured from the left end of the baseline, which has the same x as the box,
            // so adding box.left() gives page positions.
            return t->box.left() + inkLeft > from && t->box.left() + inkRight < to;
        }
        QRectF reach;
        if (const auto* r = std::get_if<RectItem>(&item)) {
            // A rounded box's sides are stroked on its outline, half their width outside it.
            const double side = std::max({r->top.width, r->right.width, r->bottom.width, r->left.width}) / 2;
            reach = r->rect.adjusted(-side, 0, side, 0);
        } else if (const auto* l = std::get_if<LineItem>(&item)) {
            // Normalised because a line may run from right to left, which would swap the two sides
            // compared below.
            reach = QRectF(l->line.p1(), l->line.p2()).normalized().adjusted(-l->width / 2, 0, l->width / 2, 0);
        }
        return reach.left() > from && reach.right() < to;
    }

    // The order the rules of a row have when its cells reach them: each cell's left rule before it,
    // the row's right rule after the last.
    static void interleaveRules(Page& page, size_t contentStart, const std::vector<size_t>& cellEnds) {
        // With three cells and contentStart at 10, the four uprights begin at 6. The row's top
        // rule stands before them and stays where it is.
        const size_t rulesStart = contentStart - (cellEnds.size() + 1);
        const auto rules = page.items.begin() + std::ptrdiff_t(rulesStart);
        // The uprights and the contents are moved out and put back in a new order: rules 0, 1, 2
        // followed by cells A, B become 0, A, 1, B, 2. Positions in `placed` count from
        // rulesStart, hence the subtraction below.
        std::vector<Item> placed(std::make_move_iterator(rules), std::make_move_iterator(page.items.end()));
        page.items.erase(rules, page.items.end());
        size_t from = contentStart - rulesStart;
        for (size_t c = 0; c < cellEnds.size(); ++c) {
            page.items.push_back(std::move(placed[c]));
            const size_t to = cellEnds[c] - rulesStart;
            for (size_t i = from; i < to; ++i) page.items.push_back(std::move(placed[i]));
            from = to;
        }
        page.items.push_back(std::move(placed[cellEnds.size()]));
    }

    Measure& m_measure;
    const Table& m_table;
    std::vector<double> m_widths;
};

// Places a whole table in one area without breaking it. A table that should break between rows
// goes to the flow as a block's table instead.
class TableNode : public Node {
public:
    explicit TableNode(std::shared_ptr<Table> table) : m_table(std::move(table)) {}
    double height(Measure& m, double width) const override {
        TableRows rows(m, *m_table, width);
        double h = rows.headerHeight();
        for (size_t i = 0; i < m_table->rows.size(); ++i) h += rows.bodyHeight(i);
        return h;
    }
    // A table fills whatever width it is given and asks for none, so in a row it gets its width
    // from a flex value or from sized().
    double naturalWidth(Measure&) const override { return 0; }
    void place(Measure& m, const QRectF& area, Page& page) const override {
        TableRows rows(m, *m_table, area.width());
        double y = area.top() + rows.placeHeader(page, area.left(), area.top());
        for (size_t i = 0; i < m_table->rows.size(); ++i)
            y += rows.placeBody(page, area.left(), y, i, rows.bodyHeight(i));
        rows.close(page, area.left(), y);
    }

private:
    std::shared_ptr<Table> m_table;
};

// A flow being laid out: the current page and where its content may go.
class Flow {
public:
    Flow(Measure& m, const PageSetup& setup, std::vector<Page>& pages) : m_measure(m), m_setup(setup), m_pages(pages) {
        const double width = setup.size.width() - setup.margins.left() - setup.margins.right();
        m_left = setup.margins.left();
        m_width = width;
        // Header and footer are measured once, as page 1 of 1, and that height is reserved on
        // every page of the flow. They must come out equally high for other page numbers, or they
        // would not fit the space kept for them.
        m_headerHeight = setup.header ? setup.header(1, 1)->height(m, width) + setup.headerGap : 0;
        m_footerHeight = setup.footer ? setup.footer(1, 1)->height(m, width) + setup.footerGap : 0;
        m_top = setup.margins.top() + m_headerHeight;
        const double pageHeight = setup.fitHeightToContent ? kMaxPageHeight : setup.size.height();
        m_bottom = pageHeight - setup.margins.bottom() - m_footerHeight;
        // The list may already hold pages from earlier calls. Only those from this index on belong
        // to this flow and are sized and numbered by it.
        m_first = m_pages.size();
        newPage();
    }

    void add(const FlowBlock& block) {
        if (block.table) return addTable(*block.table);
        const double h = block.node->height(m_measure, m_width);
        // The tiny allowance absorbs rounding in the summed heights, so a block that exactly fills
        // the page stays on it. A block already at the top is placed there whatever its height,
        // since a new page would offer no more room.
        if (m_y + h > m_bottom + 1e-6 && m_y > m_top) newPage();
        block.node->place(m_measure, {m_left, m_y, m_width, h}, current());
        m_y += h;
        m_used = std::max(m_used, m_y);
    }

    // Sizes fitted pages and adds the running header and footer, now that the page count is known.
    void finish() {
        // newPage() ends the page before it, so only the last one is still open here. It must be
        // ended before the footer is placed, which needs the final height.
        endPage();
        const int count = int(m_pages.size() - m_first);
        for (int k = 0; k < count; ++k) {
            Page& page = m_pages[m_first + size_t(k)];
            // Taken from the page's own height, not from m_bottom, because a fitted page has been
            // shortened to its content.
            const double bottom = page.size.height() - m_setup.margins.bottom();
            if (m_setup.header) {
                const NodePtr header = m_setup.header(k + 1, count);
                header->place(m_measure, {m_left, m_setup.margins.top(), m_width, m_headerHeight - m_setup.headerGap},
                              page);
            }
            if (m_setup.footer) {
                const NodePtr footer = m_setup.footer(k + 1, count);
                const double h = m_footerHeight - m_setup.footerGap;
                footer->place(m_measure, {m_left, bottom - h, m_width, h}, page);
            }
        }
    }

private:
    // Ask again after newPage(): adding a page may move the others in memory and leave an earlier
    // reference dangling.
    Page& current() { return m_pages.back(); }

    void endPage() {
        // With content down to 300.2, a footer of 20 and a margin of 10, the page becomes 331
        // high. Rounding up keeps the last line from being cut.
        if (m_setup.fitHeightToContent)
            current().size.setHeight(std::ceil(m_used + m_footerHeight + m_setup.margins.bottom()));
    }
    void newPage() {
        // The flow's first page has no page of its own before it, and one left by an earlier call
        // must not be resized.
        if (m_pages.size() > m_first) endPage();
        m_pages.push_back(Page{m_setup.size, {}});
        m_y = m_top;
        m_used = m_top;
    }

    void addTable(const Table& table) {
        TableRows rows(m_measure, table, m_width);
        const double header = rows.headerHeight();
        // The header row never stands alone at the foot of a page.
        if (!table.rows.empty() && m_y + header + rows.bodyHeight(0) > m_bottom + 1e-6 && m_y > m_top) newPage();
        m_y += rows.placeHeader(current(), m_left, m_y);
        for (size_t i = 0; i < table.rows.size(); ++i) {
            const double h = rows.bodyHeight(i);
            // A row directly under the header at the top of a page is placed even if it is too
            // high, because another page would give it the same room.
            if (m_y + h > m_bottom + 1e-6 && m_y > m_top + header) {
                // The closing line and m_used both belong to the page being left, so they come
                // before newPage(), which sizes a fitted page from m_used and then resets it.
                rows.close(current(), m_left, m_y);
                m_used = std::max(m_used, m_y);
                newPage();
                // The header row is repeated on each page the table runs on to.
                m_y += rows.placeHeader(current(), m_left, m_y);
            }
            m_y += rows.placeBody(current(), m_left, m_y, i, h);
        }
        rows.close(current(), m_left, m_y);
        m_used = std::max(m_used, m_y);
    }

    Measure& m_measure;
    const PageSetup& m_setup;
    std::vector<Page>& m_pages;
    size_t m_first = 0;
    // m_y is where the next block starts; m_used is the lowest point reached on the current page,
    // from which a fitted page gets its height.
    double m_left = 0, m_width = 0, m_top = 0, m_bottom = 0, m_y = 0, m_used = 0;
    double m_headerHeight = 0, m_footerHeight = 0;
};

} // namespace

NodePtr text(const QString& text, TextStyle style, Align align, int maxLines) {
    return std::make_shared<TextNode>(text, std::move(style), align, maxLines);
}
NodePtr column(std::vector<NodePtr> children, double spacing) {
    return std::make_shared<ColumnNode>(std::move(children), spacing);
}
NodePtr row(std::vector<NodePtr> children, double spacing, bool centred) {
    return std::make_shared<RowNode>(std::move(children), spacing, centred);
}
NodePtr box(NodePtr child, std::optional<QColor> fill, Sides borders, QMarginsF padding, double radius) {
    return std::make_shared<BoxNode>(std::move(child), fill, borders, padding, radius);
}
NodePtr rule(double thickness, QColor color, bool dashed, double spaceAround) {
    return std::make_shared<RuleNode>(thickness, color, dashed, spaceAround);
}
NodePtr gap(double height) { return std::make_shared<GapNode>(height); }
NodePtr flexGap() {
    // Takes no room of its own, then a share of what the fixed children of a row leave. In a
    // column it has no height, as only rows read flex.
    auto node = std::make_shared<GapNode>(0);
    node->flex = 1;
    return node;
}
NodePtr sized(NodePtr child, double width, Align align) {
    return std::make_shared<SizedNode>(std::move(child), width, align);
}
NodePtr table(Table t) { return std::make_shared<TableNode>(std::make_shared<Table>(std::move(t))); }

DocumentBuilder::DocumentBuilder() : m_measure(std::make_unique<Measure>()) {}
// Defined here, where Measure is a complete type, because the unique_ptr needs its destructor.
DocumentBuilder::~DocumentBuilder() = default;

void DocumentBuilder::addPage(const PageSetup& setup, NodePtr node) {
    if (setup.fitHeightToContent) {
        // A receipt taller than the largest page goes on as further pages, broken between its lines.
        std::vector<FlowBlock> blocks;
        // Only a column without spacing is split, since a flow sets blocks directly below one
        // another and would lose the gaps. Other nodes go in as one block, and so does each child,
        // even if it is a column itself.
        if (const auto* col = dynamic_cast<const ColumnNode*>(node.get()); col && col->spacing == 0)
            for (const NodePtr& child : col->children) blocks.push_back(FlowBlock::of(child));
        else
            blocks.push_back(FlowBlock::of(node));
        return addFlow(setup, std::move(blocks));
    }
    // Makes exactly one page whatever the height of the node; content that may need more belongs
    // in addFlow(). The running header and footer of the setup are drawn by flows only.
    Page page{setup.size, {}};
    const QRectF area(setup.margins.left(), setup.margins.top(),
                      setup.size.width() - setup.margins.left() - setup.margins.right(),
                      setup.size.height() - setup.margins.top() - setup.margins.bottom());
    node->place(*m_measure, {area.left(), area.top(), area.width(), node->height(*m_measure, area.width())}, page);
    m_document.pages.push_back(std::move(page));
}

void DocumentBuilder::addFlow(const PageSetup& setup, std::vector<FlowBlock> blocks) {
    // The flow opens its first page at once, so even an empty list of blocks gives a page. It
    // appends to the document's own list, which lets pages of different setups follow one another.
    Flow flow(*m_measure, setup, m_document.pages);
    for (const FlowBlock& block : blocks) flow.add(block);
    flow.finish();
}

LaidOutDocument DocumentBuilder::finish(const QString& title) {
    // Has to be read before reset() clears it.
    if (m_measure->replaced)
        qWarning().noquote() << "DocumentBuilder: characters no installed face can draw are printed as \uFFFD in"
                             << (title.isEmpty() ? QStringLiteral("a document") : title);
    m_measure->reset();
    LaidOutDocument done = std::move(m_document);
    done.title = title;
    // A moved-from document has no defined content, so a new one is assigned and the builder can
    // start on the next.
    m_document = {};
    return done;
}

} // namespace doc
