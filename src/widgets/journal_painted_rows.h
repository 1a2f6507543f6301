#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QListView>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

// The long lists of the books and the expenses (the journal, the cashbook, the expense list) are a
// model and one view: a row is never a frame of labels but a drawing worked out from the model's
// row at the view's width. The drawing is a list of named pieces, so what is painted is also what a
// test or a screen reader reads back.
namespace PaintedRows {

// One thing a row draws: a box (filled, outlined, rounded, with a bar down its left side) and the
// text inside it, cut with an ellipsis where it does not fit unless it wraps.
struct Piece {
    QString name;
    QRect rect;
    QString text;
    QColor ink;
    QFont font;
    int align = Qt::AlignLeft | Qt::AlignVCenter;
    QColor fill;
    QColor outline;
    int radius = 0;
    QColor edge;
    int edgeWidth = 0;
    // Room kept between the box and its text.
    int padX = 0;
    // Shown while the pointer rests on the piece.
    QString toolTip;
};

struct Row {
    QSize size;
    QList<Piece> pieces;

    // The first piece of that name, none when the row draws no such piece.
    const Piece* piece(const QString& name) const;
    // The text of the first piece of that name (empty when none), and of every one in order.
    QString text(const QString& name) const;
    QStringList texts(const QString& name) const;
    Piece& add(Piece piece) { return pieces.emplaceBack(std::move(piece)); }
};

// The drawing of a model's row at a width, in the row's own coordinates.
using Builder = std::function<Row(const QModelIndex& index, int width, const QFont& font)>;

// `base` at `pixels` high, bold from weight 600 up.
QFont sized(const QFont& base, int pixels, int weight = QFont::Normal);
// How wide and high `text` stands in `font` on one line.
QSize measure(const QString& text, const QFont& font);
// How high `text` stands in `font` broken into lines `width` wide.
int wrappedHeight(const QString& text, const QFont& font, int width);
// A named text in `ink`, and a plain filled box: what most pieces of a row are.
Piece textPiece(const QString& name, const QString& value, const QRect& rect, const QFont& font, const QColor& ink,
                int align = Qt::AlignLeft | Qt::AlignVCenter);
Piece boxPiece(const QRect& rect, const QColor& fill, int radius = 0);
// A small rounded chip: the text in the colour on a faint tint of it.
Piece badge(const QString& name, const QString& text, const QColor& colour, const QFont& base, QPoint at);

void paint(QPainter* painter, const Row& row, const QPoint& origin);

// Splits a width into columns: a width above 0 is kept, the others share what is left by weight
// (0 is a weight of 1, -3 one of 3).
QList<QRect> columns(const QList<int>& widths, int left, int right, int spacing, int top, int height);

class Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(Builder build, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    Row rowAt(const QModelIndex& index, int width, const QFont& font) const { return m_build(index, width, font); }
    // Drops the heights kept for rows `first` to `last`, or for every row.
    void forget(int first, int last);
    void forget() { m_heights.clear(); }

private:
    Builder m_build;
    // A row's height is worked out once per width and kept until its row changes: a list lays out
    // every row's height, but draws only the rows in sight.
    mutable QHash<int, int> m_heights;
    mutable int m_width = -1;
    mutable QFont m_font;
};

// A list of painted rows, moved through with the arrow keys; a click on a row, or Return, Enter or
// Space on the current one, chooses it (rows the model does not enable are passed over).
class ListView : public QListView {
    Q_OBJECT
public:
    using Choose = std::function<void(const QModelIndex&)>;

    explicit ListView(const QString& name, QWidget* parent = nullptr);

    // The builder first, then the model.
    void setBuilder(Builder build);
    void setModel(QAbstractItemModel* model) override;
    void onChoose(Choose choose) { m_choose = std::move(choose); }
    // The drawing of `row` at the width the view gives it.
    Row rowAt(int row) const;
    // Every painted text of that name, row after row.
    QStringList texts(const QString& name) const;
    int rowWidth() const;
    // Room kept above the first row and below the last. (Contents margins would not stay: a frame
    // sets its own again whenever its style changes.)
    void setRoom(int top, int bottom) { setViewportMargins(0, top, 0, bottom); }
    // As high as its rows, for a list that is one part of a longer page scrolled around it: the page
    // scrolls, and still only the rows in its sight are drawn. A list that fits is told where it
    // stands in that page, to keep the row the keyboard moves to in sight.
    void fitRows(QScrollArea* page);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    Delegate* m_delegate = nullptr;
    Choose m_choose;
    QScrollArea* m_page = nullptr;
};

} // namespace PaintedRows
