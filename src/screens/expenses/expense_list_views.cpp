// The expense list's bodies: the day groups of cards (narrow) and the table (wide), both one list
// over a model of the rows, and the two empty views both layouts share.

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "models/expense_categories.h"
#include "screens/expenses/expense_glyphs.h"
#include "screens/expenses/expense_list_model.h"
#include "screens/expenses/expense_list_screen.h"
#include "screens/expenses/expense_list_style.h"
#include "widgets/app_theme.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

using namespace expense_list_style;

namespace {

// One locale, built on first use, writes the month names of both layouts, so a date reads "05 Mar"
// in English whatever language the system is set to.
const QLocale& english() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// The frame both empty views share. It puts a stretch above the icon but none below the text: the
// caller first adds its own button and then the closing stretch, and the two stretches together
// centre the whole block. A stretch added here at the end would push the caller's button to the
// bottom edge.
QWidget* centred(QWidget* parent, const QString& objectName, const QString& glyph, const QString& heading,
                 const QString& body) {
    auto* w = new QWidget(parent);
    w->setObjectName(objectName);
    auto* column = new QVBoxLayout(w);
    column->addStretch(1);
    auto* icon = new QLabel(glyph, w);
    icon->setAlignment(Qt::AlignCenter);
    theme::setRole(icon, Role::emptyDisc);
    column->addWidget(icon, 0, Qt::AlignCenter);
    auto* h = plainLabel(heading, w, Role::emptyState);
    h->setObjectName(QStringLiteral("heading"));
    column->addWidget(h, 0, Qt::AlignCenter);
    auto* b = plainLabel(body, w, Role::muted);
    b->setObjectName(QStringLiteral("body"));
    b->setWordWrap(true);
    b->setAlignment(Qt::AlignCenter);
    // The full width, not its hint's: a wrapped label held to its hint gets one line's height for two.
    column->addWidget(b);
    return w;
}

} // namespace

// ---- empty views ----

QWidget* ExpenseListScreen::emptyState(bool manage) {
    QWidget* w = centred(m_content, QStringLiteral("expenseEmptyState"), QStringLiteral("≣"),
                         QStringLiteral("No Expenses Yet"),
                         QStringLiteral("No expenses recorded for ") + m_figures.periodTitle() + QLatin1Char('.'));
    // The button is offered to those who may add an expense; others see just the icon and the two
    // texts. Passing no expense opens the form empty.
    if (manage) {
        auto* add = new QPushButton(QStringLiteral("+  Add First Expense"), w);
        add->setObjectName(QStringLiteral("addFirstExpense"));
        theme::setRole(add, Role::primaryAction, tone::purple);
        connect(add, &QPushButton::clicked, this, [this] { openExpense(std::nullopt); });
        // The cast relies on centred() having given the widget a QVBoxLayout; a different layout
        // there would make this undefined behaviour.
        static_cast<QVBoxLayout*>(w->layout())->addWidget(add, 0, Qt::AlignCenter);
    }
    // The counterpart of the stretch above the icon, added last so that the button stays with the
    // texts.
    static_cast<QVBoxLayout*>(w->layout())->addStretch(1);
    return w;
}

// Needs no right to manage, since clearing the search and the category changes nothing stored.
QWidget* ExpenseListScreen::noResults() {
    QWidget* w = centred(m_content, QStringLiteral("expenseNoResults"), QStringLiteral("⊘"),
                         QStringLiteral("No Matches Found"),
                         QStringLiteral("Try different keywords or clear the active filter."));
    auto* clear = new QPushButton(QStringLiteral("Clear Filters"), w);
    clear->setObjectName(QStringLiteral("clearFilters"));
    connect(clear, &QPushButton::clicked, this, &ExpenseListScreen::clearFilters);
    static_cast<QVBoxLayout*>(w->layout())->addWidget(clear, 0, Qt::AlignCenter);
    static_cast<QVBoxLayout*>(w->layout())->addStretch(1);
    return w;
}

// ---- the rows of the list ----

void ExpenseListModel::setExpenses(const ExpenseListFigures& figures, const QDate& today, bool wide) {
    // Everything is rebuilt inside one model reset, so the view never reads rows that point into
    // half-filled lists. Pointers got earlier from expenseAt() or dayAt() are no longer valid
    // after this.
    beginResetModel();
    m_wide = wide;
    m_rows.clear();
    m_days.clear();
    m_expenses.clear();
    m_total = figures.filteredTotal();
    // The table is flat: three expenses give the heading, expenses 0, 1 and 2, the total and the
    // end row, six rows in all. Heading, total and end rows carry -1, as they refer to no item.
    if (wide) {
        m_expenses = figures.filtered();
        m_rows.push_back({HeadingRow, -1});
        for (int i = 0; i < int(m_expenses.size()); ++i) m_rows.push_back({ExpenseRow, i});
        m_rows.push_back({TotalRow, -1});
    } else {
        // The groups are flattened into one run of rows. A day with two expenses followed by a day
        // with one gives day 0, expenses 0 and 1, day 1, expense 2 and the end row.
        for (const ExpenseListFigures::DayGroup& g : figures.dateGroups()) {
            m_days.push_back({ExpenseListFigures::groupLabel(g.day, today), g.total});
            m_rows.push_back({DayRow, int(m_days.size()) - 1});
            for (const Expense& e : g.expenses) {
                m_expenses.push_back(e);
                // A row keeps an index and not a pointer, because m_expenses is still growing here
                // and may move its elements. The numbering runs on from one day to the next.
                m_rows.push_back({ExpenseRow, int(m_expenses.size()) - 1});
            }
        }
    }
    // Both layouts close with this row, so a model that has been filled has at least one row even
    // without expenses.
    m_rows.push_back({EndRow, -1});
    endResetModel();
}

// The list is flat, so a valid parent, which would be one of the rows, has no children.
int ExpenseListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

// A row outside the list counts as an end row. expenseAt() and dayAt() rest on this: they ask for
// the kind first, and so return null for row -1 or one past the end before m_rows is indexed.
ExpenseListModel::Kind ExpenseListModel::kindAt(int row) const {
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].kind : EndRow;
}

// Null for a row that is not an expense. The pointer leads into the model's own copy and holds
// until the next setExpenses(), so a caller that outlasts a reload has to copy the expense.
const Expense* ExpenseListModel::expenseAt(int row) const {
    if (kindAt(row) != ExpenseRow) return nullptr;
    return &m_expenses[size_t(m_rows[size_t(row)].item)];
}

const ExpenseListModel::Day* ExpenseListModel::dayAt(int row) const {
    if (kindAt(row) != DayRow) return nullptr;
    return &m_days[size_t(m_rows[size_t(row)].item)];
}

// The expense's place among the expenses, counted from 0 and leaving out headings, or -1 for
// another row. The table stripes its rows by it, so the heading row does not shift the pattern.
int ExpenseListModel::expenseNumber(int row) const { return expenseAt(row) ? m_rows[size_t(row)].item : -1; }

// Gives the rows in words and flags; their look comes from draw(). An expense reads as its
// category and amount, a day as its label, and the heading, total and end rows have no text.
QVariant ExpenseListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Expense* e = expenseAt(index.row());
    switch (role) {
    case KindRole: return int(kindAt(index.row()));
    case ExpenseIdRole: return e ? e->expenseId : QString();
    // Gives false, not an empty value, for rows that hold no expense.
    case LinkedRole: return e && e->journalEntryId.has_value();
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (e) return e->expenseCategory + QStringLiteral(", ") + ExpenseMoney::money(e->amount);
        if (const Day* d = dayAt(index.row())) return d->label;
        return {};
    default: return {};
    }
}

// Expense rows are enabled but not selectable. Headings, the total and the end row get no flags at
// all, which makes them disabled items to the view.
Qt::ItemFlags ExpenseListModel::flags(const QModelIndex& index) const {
    return expenseAt(index.row()) ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

namespace {

using PaintedRows::boxPiece;
using PaintedRows::Piece;
using PaintedRows::sized;
using PaintedRows::textPiece;

// kSide is the margin left and right of cards and table, kGap the space between neighbouring
// pieces and under a card, and kRoomBelow the height of the end row.
constexpr int kSide = 12, kGap = 6, kRoomBelow = 72;
const int kLeft = Qt::AlignLeft | Qt::AlignVCenter;
const int kRight = Qt::AlignRight | Qt::AlignVCenter;

// Changes the weight and keeps the size. The size is read through QFontInfo because
// QFont::pixelSize() is -1 for a font that was set in points.
QFont weighted(const QFont& font, int weight) { return sized(font, QFontInfo(font).pixelSize(), weight); }

// The category's glyph in a small square tinted with its colour.
Piece iconSquare(const QString& category, const QRect& rect, const QFont& font) {
    const QColor c = expense_glyphs::categoryColour(category);
    QColor tint = c;
    tint.setAlphaF(0.12f);
    Piece p = boxPiece(rect, tint, 6);
    p.name = QStringLiteral("categoryIcon");
    p.text = expense_glyphs::categoryGlyph(category);
    // The glyph follows the square at half its height: 17 px in a card's 34 px square, 13 px in
    // the table's 26 px one.
    p.font = sized(font, rect.height() / 2);
    p.ink = c;
    p.align = Qt::AlignCenter;
    return p;
}

// The green link once the expense's journal entry is stored, else the faint broken one.
Piece journalMark(const Expense& e, const QRect& rect, const QFont& font, const QString& linkedTip,
                  const QString& pendingTip) {
    const bool linked = e.journalEntryId.has_value();
    Piece p = textPiece(QStringLiteral("expenseJournalMark"), linked ? QStringLiteral("🔗") : QStringLiteral("⛓"), rect,
                        font, linked ? tone::success : tone::lineStrong, Qt::AlignCenter);
    p.toolTip = linked ? linkedTip : pendingTip;
    return p;
}

// The payment mode as glyph and label, worded alike on cards and in the table.
QString modeText(const Expense& e) {
    return expense_glyphs::modeGlyph(e.paymentMode) + QLatin1Char(' ') + ExpenseCategories::modeLabel(e.paymentMode);
}

// ---- narrow: day groups of cards ----

PaintedRows::Row dayHeading(const ExpenseListModel::Day& day, int width, const QFont& font) {
    // The label stands left, the total right, and a thin line fills what lies between. At width
    // 400, with a label of 60 and a total of 80, the edges are 14 and 386, so the line starts at
    // 14 + 60 + 6 = 80 and is 386 - 80 - 6 - 80 = 220 long. When the texts leave no room its width
    // is held at 0 and not let go negative.
    PaintedRows::Row row;
    const QFont label = sized(font, 12, QFont::Bold);
    const QFont total = weighted(font, QFont::DemiBold);
    const int top = 10;
    const int h = std::max(QFontMetrics(label).height(), QFontMetrics(total).height());
    const int labelWidth = PaintedRows::measure(day.label, label).width() + 2;
    const QString sum = ExpenseMoney::money(day.total);
    const int sumWidth = PaintedRows::measure(sum, total).width() + 2;
    const int left = kSide + 2, right = width - kSide - 2;
    row.add(textPiece(QStringLiteral("label"), day.label, QRect(left, top, labelWidth, h), label, tone::purple));
    row.add(boxPiece(QRect(left + labelWidth + kGap, top + h / 2,
                           std::max(0, right - sumWidth - kGap - (left + labelWidth + kGap)), 1),
                     tone::line));
    row.add(textPiece(QStringLiteral("total"), sum, QRect(right - sumWidth, top, sumWidth, h), total, tone::inkMuted,
                      kRight));
    row.size = QSize(width, top + h + 2 + kGap);
    return row;
}

// Lays the card out from the top down, with y as the running line. The card's box must come first,
// beneath the other pieces, yet its height is known only at the end, so it is added with height 0
// and corrected there.
PaintedRows::Row expenseCard(const Expense& e, int width, const QFont& font) {
    const QColor c = expense_glyphs::categoryColour(e.expenseCategory);
    const QFont bold = weighted(font, QFont::Bold);
    const QFont small = sized(font, 11);
    PaintedRows::Row row;
    const int cardLeft = kSide, cardRight = width - kSide;
    const int padX = 10, padY = 8;
    // An index and not a reference, since adding more pieces may move the ones already stored.
    const int back = int(row.pieces.size());
    Piece card = boxPiece(QRect(cardLeft, 0, cardRight - cardLeft, 0), tone::surface, 10);
    card.edge = c;
    card.edgeWidth = 4;
    row.add(card);
    const int iconSize = 34;
    row.add(iconSquare(e.expenseCategory, QRect(cardLeft + padX, padY, iconSize, iconSize), font));
    const int left = cardLeft + padX + iconSize + kGap;
    const int right = cardRight - padX;
    int y = padY;
    QString title = e.expenseCategory;
    if (e.customCategory) title += QStringLiteral(" — ") + *e.customCategory;
    const QString amount = ExpenseMoney::money(e.amount);
    // The amount is measured first and the title gets what is left. At width 400 the text runs
    // from 62 to 378; an amount 80 wide starts at 298 and leaves the title 378 - 80 - 6 - 62 =
    // 230.
    const int amountWidth = PaintedRows::measure(amount, bold).width() + 2;
    const int line = QFontMetrics(bold).height();
    row.add(
        textPiece(QStringLiteral("title"), title, QRect(left, y, right - amountWidth - kGap - left, line), bold, c));
    row.add(
        textPiece(QStringLiteral("amount"), amount, QRect(right - amountWidth, y, amountWidth, line), bold, c, kRight));
    y += line + 2;
    // A missing or empty description takes no height, and the line of date, mode and vendor moves
    // up into its place.
    if (e.description && !e.description->isEmpty()) {
        const int h = QFontMetrics(font).height();
        row.add(textPiece(QStringLiteral("description"), *e.description, QRect(left, y, right - left, h), font,
                          tone::inkMuted));
        y += h + 2;
    }
    const int sh = QFontMetrics(small).height();
    const int markWidth = 20;
    int x = left;
    // Places one text at x and moves x past it, so the order of the calls is the order on the
    // line. The limit cuts the width; date and mode pass 10000, in effect no limit, while the
    // vendor gets what remains before the journal mark, never less than 0.
    const auto meta = [&](const QString& name, const QString& text, int limit) {
        const int w = std::min(limit, PaintedRows::measure(text, small).width() + 2);
        row.add(textPiece(name, text, QRect(x, y, w, sh), small, tone::inkFaint));
        x += w + kGap;
    };
    meta(QStringLiteral("date"),
         QStringLiteral("▥ ") + english().toString(e.expenseDate.date(), QStringLiteral("dd MMM")), 10000);
    meta(QStringLiteral("mode"), modeText(e), 10000);
    if (e.vendorName && !e.vendorName->isEmpty())
        meta(QStringLiteral("vendor"), QStringLiteral("⌂ ") + *e.vendorName, std::max(0, right - markWidth - kGap - x));
    row.add(journalMark(e, QRect(right - markWidth, y, markWidth, sh), font, QStringLiteral("Linked to ledger"),
                        QStringLiteral("Journal pending")));
    y += sh;
    // The card is at least as tall as its icon with the padding, 8 + 34 + 8 = 50. Text that ends
    // at y = 62 makes it 70, and the row 76, as the 6 px gap below belongs to the row and not to
    // the card.
    const int bottom = std::max(y, padY + iconSize) + padY;
    row.pieces[back].rect.setHeight(bottom);
    row.size = QSize(width, bottom + kGap);
    return row;
}

// ---- wide: the table ----

constexpr int kIconColumn = 34;
// The six fixed columns take 470 px together. At width 1000 the cells span 22 to 978, which is 956
// px, so 486 are left for the description.
constexpr int kDateColumn = 94;
constexpr int kCategoryColumn = 126;
constexpr int kModeColumn = 72;
constexpr int kAmountColumn = 116;
constexpr int kMarkColumn = 28;
constexpr int kCellPad = 10;

// The heading, the expense rows and the total all take their cells from here, which keeps the
// columns in line from row to row. The description has no width of its own and is passed as 0. The
// order here is the one the callers index by: 3 is the description, 5 the amount, 6 the journal
// mark.
QList<QRect> tableColumns(int width, int top, int height) {
    return PaintedRows::columns({kIconColumn, kDateColumn, kCategoryColumn, 0, kModeColumn, kAmountColumn, kMarkColumn},
                                kSide + kCellPad, width - kSide - kCellPad, 0, top, height);
}

PaintedRows::Row tableHeading(int width, const QFont& font) {
    PaintedRows::Row row;
    const QFont head = sized(font, 10, QFont::Bold);
    const int top = 8;
    const int h = QFontMetrics(head).height() + 16;
    // The table's rounded top in the heading's colour; its lower corners are squared off.
    row.add(boxPiece(QRect(kSide, top, width - 2 * kSide, h), tone::purple, 10));
    row.add(boxPiece(QRect(kSide, top + h - 10, width - 2 * kSide, 10), tone::purple));
    const QList<QRect> c = tableColumns(width, top, h);
    // The entries match tableColumns() by position, so a column added or moved there has to be
    // changed here too. Index 5, the amount, is aligned right like the figures under it.
    const char* heads[] = {"", "DATE", "CATEGORY", "DESCRIPTION / VENDOR", "MODE", "AMOUNT", ""};
    for (int i = 0; i < 7; ++i)
        if (*heads[i])
            row.add(textPiece(QStringLiteral("tableHead"), QString::fromUtf8(heads[i]), c[i], head, tone::surface,
                              i == 5 ? kRight : kLeft));
    row.size = QSize(width, top + h);
    return row;
}

PaintedRows::Row tableRow(const Expense& e, int number, int width, const QFont& font) {
    const QColor c = expense_glyphs::categoryColour(e.expenseCategory);
    const QFont bold = weighted(font, QFont::Bold);
    const QFont small = sized(font, 11);
    const int line = QFontMetrics(font).height();
    const bool custom = e.customCategory.has_value();
    const bool described = e.description && !e.description->isEmpty();
    const bool vendor = e.vendorName && !e.vendorName->isEmpty();
    // The height of the description and vendor lines that are really there, used for the row's
    // height and again to centre them.
    const int details = (described ? line : 0) + (vendor ? QFontMetrics(small).height() : 0);
    // The tallest of the icon, the category and the details decides, plus 12 of padding. With
    // lines of 16 and a vendor line of 13, a row with custom category, description and vendor gets
    // max(26, 32, 29) + 12 = 44; a plain one gets 26 + 12 = 38.
    const int h = std::max({26, custom ? 2 * QFontMetrics(bold).height() : line, details}) + 12;
    PaintedRows::Row row;
    // The number counts from 0, so the first expense is plain, the second tinted, and so on.
    row.add(boxPiece(QRect(kSide, 0, width - 2 * kSide, h), number % 2 ? tone::purpleTint : tone::surface));
    const QList<QRect> col = tableColumns(width, 0, h);
    row.add(iconSquare(e.expenseCategory, QRect(col[0].left(), (h - 26) / 2, 26, 26), font));
    row.add(textPiece(QStringLiteral("date"), english().toString(e.expenseDate.date(), QStringLiteral("dd MMM yyyy")),
                      col[1], font, tone::inkMuted));
    QString category = e.expenseCategory;
    // The custom category goes on a second line, for which the row's height above has allowed.
    if (custom) category += QLatin1Char('\n') + *e.customCategory;
    row.add(textPiece(QStringLiteral("category"), category, col[2], bold, c, kLeft | Qt::TextWordWrap));
    // Centres the details as one block: in a row of 44 with 29 of details they start at 7. A
    // vendor without a description is therefore centred alone.
    int y = (h - details) / 2;
    const QRect d = col[3].adjusted(0, 0, -6, 0);
    if (described) {
        row.add(textPiece(QStringLiteral("description"), *e.description, QRect(d.left(), y, d.width(), line), font,
                          tone::inkStrong));
        y += line;
    }
    if (vendor)
        row.add(textPiece(QStringLiteral("vendor"), *e.vendorName,
                          QRect(d.left(), y, d.width(), QFontMetrics(small).height()), small, tone::inkFaint));
    row.add(textPiece(QStringLiteral("mode"), modeText(e), col[4], font, tone::inkMuted));
    row.add(textPiece(QStringLiteral("amount"), ExpenseMoney::money(e.amount), col[5].adjusted(0, 0, -6, 0), bold, c,
                      kRight));
    row.add(
        journalMark(e, col[6], font, QStringLiteral("Journal entry linked"), QStringLiteral("Pending journal sync")));
    row.size = QSize(width, h);
    return row;
}

// The total comes from the model, which took it from the filtered figures, so it is the sum for
// the category and search in force.
PaintedRows::Row tableTotal(double total, int width, const QFont& font) {
    PaintedRows::Row row;
    const QFont bold = weighted(font, QFont::ExtraBold);
    const int h = QFontMetrics(bold).height() + 20;
    // The table's rounded foot; its upper corners are squared off.
    row.add(boxPiece(QRect(kSide, 0, width - 2 * kSide, h), tone::surface, 10));
    row.add(boxPiece(QRect(kSide, 0, width - 2 * kSide, 10), tone::surface));
    const QList<QRect> c = tableColumns(width, 0, h);
    // The label spans the description and mode columns, as neither has a value in this row.
    row.add(textPiece(QStringLiteral("totalLabel"), QStringLiteral("TOTAL"), c[3].united(c[4]), bold, tone::purple));
    row.add(
        textPiece(QStringLiteral("expenseTableTotal"), ExpenseMoney::money(total), c[5], bold, tone::purple, kRight));
    row.size = QSize(width, h);
    return row;
}

} // namespace

// Builds the painted pieces of one row for the given width. The model is found through the index,
// so the view has to hold an ExpenseListModel directly: an index from a proxy model fails the cast
// and gives an empty row.
PaintedRows::Row ExpenseListModel::draw(const QModelIndex& index, int width, const QFont& font) {
    const auto* m = qobject_cast<const ExpenseListModel*>(index.model());
    if (!m) return {};
    const int row = index.row();
    switch (m->kindAt(row)) {
    case HeadingRow: return tableHeading(width, font);
    // dayAt() and expenseAt() can be dereferenced here unchecked, because each returns null just
    // when the row's kind is a different one.
    case DayRow: return dayHeading(*m->dayAt(row), width, font);
    case ExpenseRow:
        return m->wide() ? tableRow(*m->expenseAt(row), m->expenseNumber(row), width, font)
                         : expenseCard(*m->expenseAt(row), width, font);
    case TotalRow: return tableTotal(m->total(), width, font);
    case EndRow: {
        // Room under the last row, so the floating button covers none of it.
        PaintedRows::Row end;
        end.size = QSize(width, kRoomBelow);
        return end;
    }
    }
    return {};
}

// Makes a new view with a new model, filled once from the figures as they now stand. Later changes
// of filter, period or layout do not reach it; they need another call.
QWidget* ExpenseListScreen::buildList(bool manage) {
    auto* view = new PaintedRows::ListView(m_desktop ? QStringLiteral("expenseTable") : QStringLiteral("expenseGroups"),
                                           m_content);
    // The view owns the model, so the two go together and the click handler's pointer to the model
    // lasts as long as the view does.
    auto* model = new ExpenseListModel(view);
    model->setExpenses(m_figures, now().date(), m_desktop);
    view->setBuilder(&ExpenseListModel::draw);
    view->setModel(model);
    // Without the right to manage, the list gets neither the hand cursor nor a handler, so
    // choosing a row does nothing.
    if (manage) {
        view->viewport()->setCursor(Qt::PointingHandCursor);
        // The expense is copied out: the form's close reloads, and the list it came from goes.
        view->onChoose([this, model](const QModelIndex& index) {
            if (const Expense* e = model->expenseAt(index.row())) openExpense(Expense(*e));
        });
    }
    return view;
}
