/*
 * Turns model rows into lists of drawn pieces and shows them in a list view without a widget for
 * each row. A builder works out a Row from an index, a width and a font; the delegate calls it to
 * measure, paint and find tooltips, and ListView goes through the delegate to read rows back. Only
 * heights are cached, by row number and for one width and font, so model changes have to drop
 * them. setBuilder() must come before setModel(), which connects those signals only when a
 * delegate exists.
 */
#include "widgets/journal_painted_rows.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QHelpEvent>
#include <QToolTip>

#include "widgets/theme_tones.h"

namespace PaintedRows {

// The pointer reaches into this row's own list, so it must not be kept once pieces are added or
// the row is gone.
const Piece* Row::piece(const QString& name) const {
    for (const Piece& p : pieces)
        if (p.name == name) return &p;
    return nullptr;
}

QString Row::text(const QString& name) const {
    const Piece* p = piece(name);
    return p ? p->text : QString();
}

QStringList Row::texts(const QString& name) const {
    QStringList out;
    for (const Piece& p : pieces)
        if (p.name == name) out << p.text;
    return out;
}

QFont sized(const QFont& base, int pixels, int weight) {
    QFont f = base;
    f.setPixelSize(pixels);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QSize measure(const QString& text, const QFont& font) {
    const QFontMetrics m(font);
    // The advance rounds each glyph down; the drawn text may take a pixel or two more.
    return {m.horizontalAdvance(text) + 3, m.height()};
}

int wrappedHeight(const QString& text, const QFont& font, int width) {
    // The tall rectangle is there for its width, at which the text wraps; a width of zero or less
    // is raised to 1.
    return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, text).height();
}

Piece textPiece(const QString& name, const QString& value, const QRect& rect, const QFont& font, const QColor& ink,
                int align) {
    Piece p;
    p.name = name;
    p.text = value;
    p.rect = rect;
    p.font = font;
    p.ink = ink;
    p.align = align;
    return p;
}

Piece boxPiece(const QRect& rect, const QColor& fill, int radius) {
    Piece p;
    p.rect = rect;
    p.fill = fill;
    p.radius = radius;
    return p;
}

Piece badge(const QString& name, const QString& text, const QColor& colour, const QFont& base, QPoint at) {
    Piece p;
    p.name = name;
    p.text = text;
    p.font = sized(base, 10, QFont::Bold);
    p.ink = colour;
    QColor tint = colour;
    tint.setAlpha(30);
    p.fill = tint;
    p.radius = 4;
    p.padX = 6;
    p.align = Qt::AlignCenter;
    const QSize s = measure(text, p.font);
    // The box grows around the measured text: one measuring 40 by 12 gets a chip of 52 by 14, with
    // 6 pixels of padding at each side.
    p.rect = QRect(at, QSize(s.width() + 2 * p.padX, s.height() + 2));
    return p;
}

void paint(QPainter* painter, const Row& row, const QPoint& origin) {
    painter->save();
    painter->translate(origin);
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Pieces are painted in list order, so a background box has to be added before the texts that
    // stand on it.
    for (const Piece& p : row.pieces) {
        if (p.fill.isValid() || p.outline.isValid()) {
            painter->setPen(p.outline.isValid() ? QPen(p.outline, 1) : Qt::NoPen);
            painter->setBrush(p.fill.isValid() ? QBrush(p.fill) : Qt::NoBrush);
            // A one-pixel pen is centred on its path; half a pixel inwards keeps the outline
            // inside the rect and on whole pixels.
            const QRectF box = QRectF(p.rect).adjusted(0.5, 0.5, -0.5, -0.5);
            if (p.radius > 0)
                painter->drawRoundedRect(box, p.radius, p.radius);
            else
                painter->drawRect(box);
        }
        // Painted after the fill, which would otherwise cover the bar.
        if (p.edge.isValid() && p.edgeWidth > 0)
            painter->fillRect(QRect(p.rect.left(), p.rect.top(), p.edgeWidth, p.rect.height()), p.edge);
        if (p.text.isEmpty()) continue;
        painter->setFont(p.font);
        painter->setPen(p.ink.isValid() ? p.ink : tone::inkStrong);
        const QRect inner = p.rect.adjusted(p.padX, 0, -p.padX, 0);
        // Wrapped text is not shortened, so the piece's rect must already be high enough for all
        // its lines; wrappedHeight() gives that height.
        if (p.align & Qt::TextWordWrap) {
            painter->drawText(inner, p.align, p.text);
        } else {
            const QFontMetrics m(p.font);
            const bool fits = m.horizontalAdvance(p.text) <= inner.width();
            painter->drawText(inner, p.align, fits ? p.text : m.elidedText(p.text, Qt::ElideRight, inner.width()));
        }
    }
    painter->restore();
}

QList<QRect> columns(const QList<int>& widths, int left, int right, int spacing, int top, int height) {
    int fixed = 0;
    int weights = 0;
    for (int w : widths) {
        if (w > 0)
            fixed += w;
        else
            weights += w == 0 ? 1 : -w;
    }
    const int gaps = widths.isEmpty() ? 0 : int(widths.size() - 1) * spacing;
    // When the fixed widths and gaps already take up the space, nothing is left to share: the
    // weighted columns get a width of 0 and the fixed ones run past `right`.
    const int free = std::max(0, right - left - fixed - gaps);
    QList<QRect> out;
    int x = left;
    int weightSeen = 0;
    int given = 0;
    for (int w : widths) {
        int width = w;
        if (w <= 0) {
            // Shares by running sums, so rounding never leaves a pixel over.
            weightSeen += w == 0 ? 1 : -w;
            // For widths {50, 0, -2} from 0 to 160 with a spacing of 5, 100 pixels are free and
            // the weights add up to 3. The running shares are 33 and 100, so the columns are 33
            // and 67 wide and the last ends exactly at 160.
            const int upTo = weights > 0 ? free * weightSeen / weights : 0;
            width = upTo - given;
            given = upTo;
        }
        out << QRect(x, top, width, height);
        x += width + spacing;
    }
    return out;
}

// ---- the delegate ----

Delegate::Delegate(Builder build, QObject* parent) : QStyledItemDelegate(parent), m_build(std::move(build)) {}

namespace {

// The same sum as ListView::rowWidth(), so a row is measured at the width it is read back at.
// Outside a list view the option's own rect has to do.
int widthOf(const QStyleOptionViewItem& option) {
    if (const auto* view = qobject_cast<const QListView*>(option.widget))
        return view->viewport()->width() - 2 * view->spacing();
    return option.rect.width();
}

} // namespace

QSize Delegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = widthOf(option);
    // Wrapping depends on both width and font, so a change in either makes every kept height
    // worthless.
    if (width != m_width || option.font != m_font) {
        m_heights.clear();
        m_width = width;
        m_font = option.font;
    }
    auto kept = m_heights.constFind(index.row());
    if (kept == m_heights.constEnd())
        kept = m_heights.insert(index.row(), m_build(index, width, option.font).size.height());
    return {width, *kept};
}

void Delegate::forget(int first, int last) {
    for (int row = first; row <= last; ++row) m_heights.remove(row);
}

void Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The drawing is built anew at each paint, at the width the view gives the row; only the
    // height is kept from measuring.
    const Row row = m_build(index, option.rect.width(), option.font);
    PaintedRows::paint(painter, row, option.rect.topLeft());
    // The row the keyboard stands on, once the list has the focus.
    if ((option.state & QStyle::State_HasFocus) && (index.flags() & Qt::ItemIsEnabled)) {
        painter->save();
        QColor ring = tone::accent;
        ring.setAlpha(140);
        painter->setPen(QPen(ring, 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->drawRoundedRect(QRectF(option.rect).adjusted(1, 1, -1, -1), 6, 6);
        painter->restore();
    }
}

bool Delegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                         const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const Row row = m_build(index, option.rect.width(), option.font);
    // Piece rects are in the row's own coordinates, so the pointer is moved into them first.
    const QPoint at = event->pos() - option.rect.topLeft();
    QString tip;
    // The search does not stop at the first hit: where pieces overlap, the last one, painted on
    // top, gives the tip.
    for (const Piece& p : row.pieces)
        if (!p.toolTip.isEmpty() && p.rect.contains(at)) tip = p.toolTip;
    if (tip.isEmpty()) {
        QToolTip::hideText();
        // Handled even without a tip, so the base class does not go on to show one from the model.
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

// ---- the view ----

ListView::ListView(const QString& name, QWidget* parent) : QListView(parent) {
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are measured again at each width: a narrower list wraps and elides anew.
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setMouseTracking(true);
    // The screen's own background shows between and behind the rows.
    viewport()->setAutoFillBackground(false);
}

void ListView::setBuilder(Builder build) {
    // The view is the delegate's parent because setItemDelegate() takes no ownership.
    m_delegate = new Delegate(std::move(build), this);
    setItemDelegate(m_delegate);
}

void ListView::setModel(QAbstractItemModel* model) {
    QListView::setModel(model);
    if (!model || !m_delegate) return;
    Delegate* delegate = m_delegate;
    // Rows that change, come or go are measured again; the rest keep their height.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [delegate](const QModelIndex& from, const QModelIndex& to) { delegate->forget(from.row(), to.row()); });
    connect(model, &QAbstractItemModel::modelReset, this, [delegate] { delegate->forget(); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [delegate] { delegate->forget(); });
    // All heights go, not just those of the new rows: they are kept by row number, and a row
    // inserted at 3 turns the old row 3 into row 4.
    connect(model, &QAbstractItemModel::rowsInserted, this, [delegate] { delegate->forget(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [delegate] { delegate->forget(); });
}

int ListView::rowWidth() const { return viewport()->width() - 2 * spacing(); }

Row ListView::rowAt(int row) const {
    // Without a builder or a model, or for a row out of range, the answer is an empty Row and no
    // piece is found in it.
    if (!m_delegate || !model() || row < 0 || row >= model()->rowCount()) return {};
    return m_delegate->rowAt(model()->index(row, 0), rowWidth(), font());
}

QStringList ListView::texts(const QString& name) const {
    QStringList out;
    if (!model()) return out;
    // Builds every row of the model, in sight or not, so the cost grows with the length of the
    // list.
    for (int r = 0; r < model()->rowCount(); ++r) out << rowAt(r).texts(name);
    return out;
}

void ListView::fitRows(QScrollArea* page) {
    m_page = page;
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Sets the height at once, without waiting for the next layout.
    updateGeometries();
}

void ListView::updateGeometries() {
    QListView::updateGeometries();
    if (!m_page) return;
    // Called once the rows are laid out anew: after a model change and at each new width.
    const QMargins m = contentsMargins() + viewportMargins();
    // The room set by setRoom() lies in the viewport margins, outside the contents, so it is added
    // here; an empty model leaves the margins alone as the height.
    const int tall = (model() && model()->rowCount() > 0 ? contentsSize().height() : 0) + m.top() + m.bottom();
    // A new height resizes the view, which can lead back into this method; the comparison ends
    // that loop.
    if (tall != height()) setFixedHeight(tall);
}

void ListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    // mapTo() below needs the page's content to be an ancestor of this view, so a list not placed
    // in the page yet is left alone.
    if (!m_page || !current.isValid() || !m_page->widget() || !m_page->widget()->isAncestorOf(this)) return;
    const QRect at = visualRect(current);
    if (!at.isValid()) return;
    const QPoint centre = viewport()->mapTo(m_page->widget(), at.center());
    // The margin of half the row plus 8 pixels brings the whole row in sight and not just its
    // centre: a row 40 high asks for 28 pixels above and below.
    m_page->ensureVisible(centre.x(), centre.y(), 0, at.height() / 2 + 8);
}

void ListView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && (current.flags() & Qt::ItemIsEnabled) && m_choose) {
            m_choose(current);
            event->accept();
            return;
        }
    }
    // Return, Enter and Space also end up here when no enabled row is current or no chooser is
    // set.
    QListView::keyPressEvent(event);
}

void ListView::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid() && (at.flags() & Qt::ItemIsEnabled) && m_choose) {
        // The current row moves first, so a chooser that asks the view for it finds the clicked
        // one.
        setCurrentIndex(at);
        m_choose(at);
    }
}

} // namespace PaintedRows
