// The cashbook's views: the summary strip and chips, the table and the cards with their running
// balances, and the periodic table of months, quarters or years.

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>

#include "screens/accounting/statement_views.h"
#include "screens/accounting/cashbook_model.h"
#include "screens/accounting/cashbook_screen.h"
#include "widgets/empty_page.h"
#include "widgets/journal_painted_rows.h"
#include "screens/accounting/journal_widgets.h"
#include "screens/accounting/trial_balance_style.h"
#include "services/statements/statement_format.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

using JournalWidgets::label;
using StatementViews::compact;
using StatementFormat::amount;

namespace {
const QString kMinus = QStringLiteral("−"); // U+2212
// QProgressBar works in whole numbers, so a share between 0 and 1 is scaled to this many steps
// before it is set: a half-full bar is 500.
constexpr int kFillSteps = 1000;

QString shortDay(const QDateTime& d) { return FinancialYear::shortDay(d.date()); }

// Zero counts as a gain, so a balance that has not moved gets the plus sign. The callers pick the
// tone with the same `>= 0` test; change both together or sign and colour will disagree.
QString change(double x) { return (x >= 0 ? QStringLiteral("+₹") : kMinus + QStringLiteral("₹")) + compact(x); }


// Zero and negative amounts give an empty string, which leaves the cell blank. The opening row
// relies on this: it passes a balance and its negation, and no more than one of the two is
// printed.
QString present(double v) { return v > 0 ? amount(v) : QString(); }

// Adds onto what `s` already holds instead of starting over, so a caller can pass the whole list
// once or just the rows that are new. Passing the same rows twice counts them twice.
void addUp(CashbookModel::Sums& s, const std::vector<CashbookScreen::Row>& rows) {
    // The braces are filled in the order cash in, bank in, cash out, bank out. All four are read
    // from the old `s` before the assignment replaces it.
    for (const CashbookScreen::Row& r : rows)
        s = {s.cashIn + r.entry.cashDr, s.bankIn + r.entry.bankDr, s.cashOut + r.entry.cashCr,
             s.bankOut + r.entry.bankCr};
}

// The card's mark of what raised the entry; the journal's other kinds are manual ones here.
QString typeIcon(const std::optional<QString>& refType) {
    // An entry without a reference type becomes an empty string here, matches none of the tests
    // and ends at the default mark, as an unknown type does.
    const QString t = refType.value_or(QString());
    if (t == QLatin1String("invoice")) return QStringLiteral("🏪");
    if (t == QLatin1String("purchase")) return QStringLiteral("🛒");
    if (t == QLatin1String("salesReturn") || t == QLatin1String("purchaseReturn")) return QStringLiteral("↩");
    if (t == QLatin1String("expense")) return QStringLiteral("🧾");
    if (t == QLatin1String("wage")) return QStringLiteral("👥");
    if (t == QLatin1String("contra")) return QStringLiteral("⇄");
    if (t == QLatin1String("paymentReceived") || t == QLatin1String("paymentMade")) return QStringLiteral("💳");
    if (t == QLatin1String("refundGiven") || t == QLatin1String("refundReceived")) return QStringLiteral("↩");
    if (t == QLatin1String("advance")) return QStringLiteral("👥");
    return QStringLiteral("📝");
}

} // namespace

// ---- the strip and the chips ----

QWidget* CashbookScreen::summaryStrip() {
    // All figures come from the book and not from the listed rows, so the filter in force does not
    // narrow them in this method. The widgets are built anew on each call and hold no link to the
    // book; a change in it shows only once the strip is built again.
    const Cashbook& b = m_book;
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("summaryStrip"));
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    auto* balances = new QHBoxLayout;
    // A range-for over a braced list needs one element type, so both tuples must hold the same
    // types in the same order. A literal of another type in one of them stops this from compiling.
    for (const auto& [icon, title, closing, opening, colour, name] :
         {std::tuple{QStringLiteral("💵"), QStringLiteral("Cash in Hand"), b.closingCash(), b.openingCash(), tone::success,
                     QStringLiteral("cashCard")},
          std::tuple{QStringLiteral("🏦"), QStringLiteral("Bank Account"), b.closingBank(), b.openingBank(), tone::accent,
                     QStringLiteral("bankCard")}}) {
        auto* card = new QFrame(strip);
        card->setObjectName(name);
        theme::setRole(card, Role::card);
        auto* c = new QVBoxLayout(card);
        c->addWidget(
            label(icon + QStringLiteral(" ") + title, QStringLiteral("balanceTitle"), card, Role::strong, colour));
        c->addWidget(label(QStringLiteral("₹") + compact(closing), QStringLiteral("balanceValue"), card,
                           Role::sectionTitle, colour));
        auto* under = new QHBoxLayout;
        under->addWidget(
            label(QStringLiteral("Opened: ₹") + compact(opening), QStringLiteral("balanceOpened"), card, Role::muted));
        // The pill shows the movement over the period, not a balance: opened at 5,000 and closed
        // at 3,200 gives -1,800 and the danger tone, although the closing balance is above zero.
        const double moved = closing - opening;
        under->addWidget(label(change(moved), QStringLiteral("changePill"), card,
                               Role::badge, moved >= 0 ? tone::success : tone::danger));
        under->addStretch(1);
        c->addLayout(under);
        balances->addWidget(card, 1);
    }
    column->addLayout(balances);
    auto* flows = new QHBoxLayout;
    // The sign of the net decides the mark, the caption and the tone of the last card: receipts of
    // 900 against payments of 1,200 give -300 and "Net Outflow". A net of exactly zero is
    // captioned as an inflow.
    const double d = b.totalReceipts() - b.totalPayments();
    for (const auto& [icon, caption, value, colour, name] :
         {std::tuple{QStringLiteral("⬇"), QStringLiteral("Total Receipts"), b.totalReceipts(), tone::success,
                     QStringLiteral("receiptsCard")},
          std::tuple{QStringLiteral("⬆"), QStringLiteral("Total Payments"), b.totalPayments(), tone::danger,
                     QStringLiteral("paymentsCard")},
          std::tuple{QStringLiteral("⇄"), QStringLiteral("Transfers"), b.totalTransfers(), tone::warning,
                     QStringLiteral("transfersCard")},
          std::tuple{theme::amountMark(AmountSide::result, d),
                     d >= 0 ? QStringLiteral("Net Inflow") : QStringLiteral("Net Outflow"), d,
                     theme::amountTone(AmountSide::result, d), QStringLiteral("netCard")}}) {
        auto* card = new QFrame(strip);
        card->setObjectName(name);
        theme::setRole(card, Role::card);
        auto* c = new QVBoxLayout(card);
        c->addWidget(label(icon + QStringLiteral(" ") + caption, QStringLiteral("flowLabel"), card, Role::muted));
        c->addWidget(label(compact(value), QStringLiteral("flowValue"), card, Role::strong, colour));
        flows->addWidget(card, 1);
    }
    auto* count = new QFrame(strip);
    count->setObjectName(QStringLiteral("countCard"));
    theme::setRole(count, Role::card);
    auto* c = new QVBoxLayout(count);
    c->addWidget(label(QStringLiteral("Entries"), QStringLiteral("countLabel"), count, Role::toneText, tone::cyan));
    c->addWidget(
        label(countText(b.count(CashbookFilter::All)), QStringLiteral("countValue"), count, Role::strong, tone::cyan));
    // Added without a stretch factor, unlike the four flow cards: those share the spare width
    // equally while the count keeps to about the size its text needs.
    flows->addWidget(count);
    column->addLayout(flows);
    return strip;
}

void CashbookScreen::renderChips() {
    // Matched to `m_chips` by position, so this order must be the order in which the buttons were
    // put there, and there must be no more buttons than entries here. A new filter needs its line
    // in both places.
    const std::tuple<CashbookFilter, QString, QColor> list[] = {
        {CashbookFilter::All, QStringLiteral("All"), tone::cyan},
        {CashbookFilter::Receipts, QStringLiteral("Receipts"), tone::success},
        {CashbookFilter::Payments, QStringLiteral("Payments"), tone::danger},
        {CashbookFilter::Contra, QStringLiteral("Contra"), tone::warning}};
    for (size_t i = 0; i < m_chips.size(); ++i) {
        const auto& [f, name, colour] = list[i];
        const bool on = f == m_filter;
        // Each chip shows the count of its own filter, not just the one in force, so the user sees
        // what a switch would bring. The text has to be set again whenever the book grows.
        m_chips[i]->setText(name + QStringLiteral(" (") + countText(m_book.count(f)) + QStringLiteral(")"));
        // The filter in force is filled in its tone, the others outlined in theirs.
        JournalWidgets::markChip(m_chips[i], on, colour);
    }
}

QWidget* CashbookScreen::emptyBody(const QString& icon, const QString& title, const QString& hint) {
    // Without a hint the page is built from two lines instead of three, so that no blank label
    // takes up room under the title. The Reload button in periodicBody is placed by position in
    // this layout, so a change to its items can move that button.
    QWidget* w = hint.isEmpty() ? emptyPage(new QWidget, {{icon, Role::symbol, QStringLiteral("emptyIcon")},
                                                          {title, Role::strong, QStringLiteral("emptyTitle")}})
                                : emptyPage(new QWidget, {{icon, Role::symbol, QStringLiteral("emptyIcon")},
                                                          {title, Role::strong, QStringLiteral("emptyTitle")},
                                                          {hint, Role::muted, QStringLiteral("emptyHint")}});
    w->setObjectName(QStringLiteral("emptyState"));
    return w;
}

// ---- the rows of the list ----

void CashbookModel::setRows(const Cashbook& book, std::vector<CashbookScreen::Row> rows, bool table, bool balances) {
    // Everything the painting needs is copied from the book between the begin and end of one
    // reset, so attached views drop their old indexes and never see new rows with old balances.
    // Later changes in the book do not reach the model by themselves; new rows come through
    // appendRows.
    beginResetModel();
    m_rows = std::move(rows);
    m_table = table;
    m_balances = balances;
    // The model row of the first entry. In the table row 0 is the heading and row 1 the opening
    // balance, so entries start at 2; the cards have no heading and start at 1. The other methods
    // convert between model rows and `m_rows` with this offset.
    m_first = table ? 2 : 1;
    m_from = book.from();
    m_openingCash = book.openingCash();
    m_openingBank = book.openingBank();
    m_closingCash = book.closingCash();
    m_closingBank = book.closingBank();
    const bool more = !book.hasEveryEntry();
    // Paging every entry or a kind, the totals are its flows to come; a search's, its matches' sums.
    m_summed = !more || !book.pagedSearch().isEmpty();
    // Either the sums start at zero and are added up from the rows, or they are the book's flows
    // and the rows are left out. Doing both would count the rows twice, which is why appendRows
    // tests the same flag.
    const Cashbook::Flows f = m_summed ? Cashbook::Flows() : book.flows();
    m_sums = {f.cashIn, f.bankIn, f.cashOut, f.bankOut};
    if (m_summed) addUp(m_sums, m_rows);
    endResetModel();
    // Called after the reset has ended, so `rowCount` already covers the new rows together with
    // the heading, opening and totals rows.
    given(rowCount(), more);
}

void CashbookModel::appendRows(std::vector<CashbookScreen::Row> rows, bool more) {
    // Summed before the rows are moved away below, and only when the totals are built from rows;
    // otherwise the figure set by setRows already stands for them.
    if (m_summed) addUp(m_sums, rows);
    const int count = int(rows.size());
    // New entries go in after the last one held. In a table with 50 entries that is row 52, where
    // the totals row stood: ten more take rows 52 to 61 and the totals move to 62. Among the cards
    // it is simply the end.
    const int at = m_first + int(m_rows.size());
    // A page can come back empty, and beginInsertRows must not be given a last row before its
    // first. `grown` below still runs in that case, so the new value of `more` is passed on.
    if (count > 0) {
        beginInsertRows({}, at, at + count - 1);
        for (CashbookScreen::Row& r : rows) m_rows.push_back(std::move(r));
        endInsertRows();
    }
    grown(at, count, more);
}

int CashbookModel::rowCount(const QModelIndex& parent) const {
    // A list has no children, so a valid parent gives 0 as Qt expects of flat models. The table
    // adds three rows to the entries (heading, opening, totals), the cards one (opening); the
    // count is therefore never 0 at the top level, even without entries.
    return parent.isValid() ? 0 : int(m_rows.size()) + (m_table ? 3 : 1);
}

CashbookModel::Kind CashbookModel::kindAt(int row) const {
    // The kind follows from the position alone, and the range is not checked here. In a table
    // without entries rows 0, 1 and 2 are heading, opening and totals. In the cards the heading
    // and totals kinds never come out.
    if (m_table && row == 0) return HeaderRow;
    if (row == m_first - 1) return OpeningRow;
    if (m_table && row == rowCount() - 1) return TotalsRow;
    return EntryRow;
}

const CashbookScreen::Row* CashbookModel::entryAt(int row) const {
    // Null for the heading, opening and totals rows as well as for rows out of range, so callers
    // can use the result as the test for an entry. The pointer goes into `m_rows`: setRows and
    // appendRows can invalidate it, so it must not be kept.
    if (row < 0 || row >= rowCount() || kindAt(row) != EntryRow) return nullptr;
    return &m_rows[size_t(row - m_first)];
}

QVariant CashbookModel::data(const QModelIndex& index, int role) const {
    // These roles give the row as plain text and its kind. The drawn rows do not pass through
    // here: the painting functions read the model's entries and balances directly, so a change to
    // what is shown has to be made there too.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const CashbookScreen::Row* r = entryAt(index.row());
    switch (role) {
    case KindRole: return int(kindAt(index.row()));
    case NarrationRole: return r ? r->entry.narration : QString();
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (r)
            return shortDay(r->entry.date) + QStringLiteral(", ") + r->entry.typeLabel() + QStringLiteral(", ") +
                   r->entry.narration;
        // The opening row has no entry behind it and is named here; the heading and the totals
        // give an empty string.
        return kindAt(index.row()) == OpeningRow ? QStringLiteral("Opening Balance") : QString();
    default: return {};
    }
}

Qt::ItemFlags CashbookModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // The keyboard walks the entries and the balances brought forward, not the heading or totals.
    const Kind k = kindAt(index.row());
    // Enabled without ItemIsSelectable, so a row can become the current one but is not selected.
    return k == EntryRow || k == OpeningRow ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

namespace {

using PaintedRows::boxPiece;
using PaintedRows::Piece;
using PaintedRows::sized;
using PaintedRows::textPiece;

// The table's columns: date, type, particulars, money in and out of cash and bank, the balances.
constexpr int kDateWidth = 80, kTypeWidth = 72, kMoneyWidth = 88, kBalanceWidth = 90;
constexpr int kMargin = 12, kPad = 6, kGap = 6, kRowPad = 4;

// The heading, opening, entry and totals rows all take their cells from here, which keeps them in
// line. The painting relies on the positions: 0 date, 1 type, 2 particulars, 3 to 6 cash in, bank
// in, cash out, bank out. Positions 7 and 8 exist only with `balances`, so they must not be read
// without testing it.
QList<QRect> tableColumns(int width, bool balances, int top, int height) {
    QList<int> widths = {kDateWidth, kTypeWidth, 0, kMoneyWidth, kMoneyWidth, kMoneyWidth, kMoneyWidth};
    if (balances) widths << kBalanceWidth << kBalanceWidth;
    return PaintedRows::columns(widths, kMargin + kPad, width - kMargin - kPad, kGap, top, height);
}

// The colour is taken by value, so the shared tone handed in keeps its own opacity. `a` runs from
// 0 (clear) to 255 (solid); the 25 and 10 used below are faint washes.
QColor alpha(QColor c, int a) {
    c.setAlpha(a);
    return c;
}

const int kRight = Qt::AlignRight | Qt::AlignVCenter;

// The type badge, in the middle of its cell of a row `h` high.
Piece cellBadge(const QString& text, const QColor& colour, const QRect& cell, int h, const QFont& font) {
    // The badge is built at the origin first to learn its height, then given a rectangle as wide
    // as the cell and centred in the row: 16 high in a row of 24 puts its top at 4. This counts
    // from the top of the row, not of the cell.
    Piece badge = PaintedRows::badge(QStringLiteral("typeBadge"), text, colour, font, {});
    badge.rect = QRect(cell.left(), (h - badge.rect.height()) / 2, cell.width(), badge.rect.height());
    badge.align = Qt::AlignLeft | Qt::AlignVCenter;
    return badge;
}

// The money in and out of cash and bank (a blank for none), each in its tone, and while the
// balances show, the running balances after the row, red below zero.
void moneyCells(PaintedRows::Row& row, const QList<QRect>& c, const QFont& font, const std::array<double, 4>& moved,
                const QColor& bankOut, std::optional<std::pair<double, double>> balances) {
    // Names, tones and `moved` run in parallel with columns 3 to 6: cash in, bank in, cash out,
    // bank out. A change of order has to be made in all of them, in tableColumns and in the
    // heading.
    const char* names[] = {"cashInCell", "bankInCell", "cashOutCell", "bankOutCell"};
    const QColor tones[] = {tone::success, tone::accent, tone::warning, bankOut};
    for (int i = 0; i < 4; ++i)
        row.add(textPiece(QString::fromLatin1(names[i]), present(moved[size_t(i)]), c[3 + i], font, tones[i], kRight));
    // Without balances the column list ends at position 6, so reading `c[7]` and `c[8]` would run
    // past its end. `balances` must be given only if the columns were made with them.
    if (!balances) return;
    const auto [cash, bank] = *balances;
    row.add(textPiece(QStringLiteral("cashBalCell"), amount(cash), c[7], font, cash < 0 ? tone::danger : tone::success,
                      kRight));
    row.add(textPiece(QStringLiteral("bankBalCell"), amount(bank), c[8], font, bank < 0 ? tone::danger : tone::accent,
                      kRight));
}

PaintedRows::Row headerRow(int width, bool balances, const QFont& font) {
    PaintedRows::Row row;
    const QFont plain = font;
    // The size is asked of QFontInfo because QFont::pixelSize gives -1 for a font that was set in
    // points.
    const QFont bold = sized(font, QFontInfo(font).pixelSize(), QFont::Bold);
    const int h = QFontMetrics(font).height() + 2 * kRowPad;
    // The row is one pixel higher than its box, which leaves a thin gap before the next row. The
    // opening and entry rows do the same.
    row.size = QSize(width, h + 1);
    row.add(boxPiece(QRect(kMargin, 0, width - 2 * kMargin, h), tone::cyan));
    const QList<QRect> c = tableColumns(width, balances, 0, h);
    row.add(textPiece(QStringLiteral("headerCell"), QStringLiteral("Date"), c[0], plain, tone::surface));
    row.add(textPiece(QStringLiteral("headerCell"), QStringLiteral("Type"), c[1], plain, tone::surface));
    row.add(textPiece(QStringLiteral("headerCell"), QStringLiteral("Particulars"), c[2], bold, tone::surface));
    const std::pair<const char*, QColor> heads[] = {{"Cash In", tone::successSoft},  {"Bank In", tone::accentSoft},
                                                    {"Cash Out", tone::warningSoft}, {"Bank Out", tone::dangerSoft},
                                                    {"Cash Bal", tone::tealTint},    {"Bank Bal", tone::cyanTint}};
    // Six headings with the balances, four without, the same split as in tableColumns; a loop to
    // six without balances would read columns that are not there.
    for (int i = 0; i < (balances ? 6 : 4); ++i)
        row.add(textPiece(QStringLiteral("headerCell"), QString::fromUtf8(heads[i].first), c[3 + i], bold,
                          heads[i].second, kRight));
    return row;
}

PaintedRows::Row openingRow(const CashbookModel& m, int width, const QFont& font) {
    PaintedRows::Row row;
    // High enough for a line of text and for the small bold badge with 2 pixels more, whichever is
    // larger. With a 15 pixel text line and a 12 pixel badge line that is 15, plus 4 above and
    // below: 23.
    const int h =
        std::max(QFontMetrics(font).height(), QFontMetrics(sized(font, 10, QFont::Bold)).height() + 2) + 2 * kRowPad;
    row.size = QSize(width, h + 1);
    row.add(boxPiece(QRect(kMargin, 0, width - 2 * kMargin, h), alpha(tone::cyan, 25)));
    const QList<QRect> c = tableColumns(width, m.balances(), 0, h);
    row.add(textPiece(QStringLiteral("dateCell"), shortDay(m.from()), c[0], font, tone::inkStrong));
    row.add(cellBadge(QStringLiteral("B/F"), tone::cyan, c[1], h, font));
    row.add(textPiece(QStringLiteral("particulars"), QStringLiteral("Opening Balance"), c[2],
                      sized(font, QFontInfo(font).pixelSize(), QFont::Bold), tone::inkStrong));
    // A balance brought forward below zero stands on the side of the money out.
    moneyCells(row, c, font, {m.openingCash(), m.openingBank(), -m.openingCash(), -m.openingBank()}, tone::warning,
               m.balances() ? std::optional(std::pair(m.openingCash(), m.openingBank())) : std::nullopt);
    return row;
}

PaintedRows::Row entryRow(const CashbookModel& m, int index, int width, const QFont& font) {
    // Dereferenced without a test, so `index` must be the model row of an entry; drawRow calls
    // this for no other kind. The references hold for this one call, during which the model does
    // not change.
    const CashbookScreen::Row& r = *m.entryAt(index);
    const CashbookEntry& e = r.entry;
    const QColor accent = QColor::fromRgba(e.accent());
    const QFont small = sized(font, 10);
    const int line = QFontMetrics(font).height();
    const bool counters = !e.counterAccounts.isEmpty();
    // Rows differ in height: the line of counter accounts is added only if there are any. With
    // lines of 15 and 12 pixels that gives 35 with them and 23 without.
    const int h = line + (counters ? QFontMetrics(small).height() : 0) + 2 * kRowPad;
    PaintedRows::Row row;
    row.size = QSize(width, h + 1);
    // The wash alternates with the parity of the entry's number, not of its model row, so the rows
    // placed before the entries do not shift the stripes. The edge carries the colour of the
    // entry's type.
    Piece back = boxPiece(QRect(kMargin, 0, width - 2 * kMargin, h),
                          m.entryNumber(index) % 2 ? alpha(tone::cyan, 10) : tone::surface);
    back.edge = accent;
    back.edgeWidth = 3;
    row.add(back);
    const QList<QRect> c = tableColumns(width, m.balances(), 0, h);
    row.add(textPiece(QStringLiteral("dateCell"), shortDay(e.date), c[0], font, tone::inkStrong));
    row.add(cellBadge(e.typeLabel(), accent, c[1], h, font));
    const QRect particulars = c[2];
    row.add(textPiece(QStringLiteral("particulars"), e.narration,
                      QRect(particulars.left(), kRowPad, particulars.width(), line), font, tone::inkStrong));
    if (counters)
        row.add(textPiece(QStringLiteral("counterAccounts"), e.counterAccounts.join(QStringLiteral(" · ")),
                          QRect(particulars.left(), kRowPad + line, particulars.width(), QFontMetrics(small).height()),
                          small, tone::inkMuted));
    // Debits are the money in and credits the money out, set in the column order moneyCells
    // expects. An entry with 1,000 in `bankDr` and 1,000 in `cashCr` fills Bank In and Cash Out on
    // the same row.
    moneyCells(row, c, font, {e.cashDr, e.bankDr, e.cashCr, e.bankCr}, tone::danger,
               m.balances() ? std::optional(std::pair(r.cash, r.bank)) : std::nullopt);
    return row;
}

PaintedRows::Row totalsRow(const CashbookModel& m, int width, const QFont& font) {
    PaintedRows::Row row;
    const QFont bold = sized(font, QFontInfo(font).pixelSize(), QFont::Bold);
    const int h = QFontMetrics(bold).height() + 2 * kRowPad;
    // The box starts at 1, so of the 12 extra pixels one lies above it and eleven below. The cells
    // are laid out from the same top of 1 to stay inside it.
    row.size = QSize(width, h + 12);
    row.add(boxPiece(QRect(kMargin, 1, width - 2 * kMargin, h), tone::cyan));
    QList<QRect> c = tableColumns(width, m.balances(), 1, h);
    // QRect::right() is the last pixel inside the rectangle (left + width - 1), hence the + 1 to
    // get back the full width.
    const QRect label = QRect(c[2].left(), c[2].top(), c[2].right() - c[2].left() + 1, h);
    row.add(
        textPiece(QStringLiteral("totalsLabel"),
                  QStringLiteral("PERIOD TOTAL  ·  ") + QString::number(m.entryCount()) + QStringLiteral(" entries"),
                  label, bold, tone::surface));
    const CashbookModel::Sums& s = m.sums();
    const std::pair<double, const char*> sums[] = {
        {s.cashIn, "cashInTotal"}, {s.bankIn, "bankInTotal"}, {s.cashOut, "cashOutTotal"}, {s.bankOut, "bankOutTotal"}};
    for (int i = 0; i < 4; ++i)
        row.add(textPiece(QString::fromLatin1(sums[i].second), amount(sums[i].first), c[3 + i], bold, tone::surface,
                          kRight));
    // The closing balances are those setRows copied from the book, not the opening ones plus the
    // sums beside them. appendRows does not touch them.
    if (m.balances()) {
        row.add(textPiece(QStringLiteral("cashBalTotal"), amount(m.closingCash()), c[7], bold,
                          m.closingCash() < 0 ? tone::dangerTint : tone::surface, kRight));
        row.add(textPiece(QStringLiteral("bankBalTotal"), amount(m.closingBank()), c[8], bold,
                          m.closingBank() < 0 ? tone::dangerTint : tone::surface, kRight));
    }
    return row;
}

// ---- the cards ----

constexpr int kCardPad = 9, kCardGap = 6;

PaintedRows::Row openingCard(const CashbookModel& m, int width, const QFont& font) {
    PaintedRows::Row row;
    const QFont bold = sized(font, QFontInfo(font).pixelSize(), QFont::Bold);
    const int line = QFontMetrics(bold).height();
    // A balance of zero gets no line of its own; the absolute value lets one below zero through as
    // well.
    const bool cash = std::abs(m.openingCash()) > 0;
    const bool bank = std::abs(m.openingBank()) > 0;
    // At least one line even if both balances are zero, so the title keeps its height. With lines
    // of 16 pixels the card is 38 high for none or one and 54 for two.
    const int lines = std::max(1, int(cash) + int(bank));
    const int h = lines * line + 2 * kCardPad + 4;
    row.size = QSize(width, h + kCardGap);
    Piece back = boxPiece(QRect(kMargin, 0, width - 2 * kMargin, h), alpha(tone::cyan, 25));
    back.radius = 10;
    row.add(back);
    const int left = kMargin + kCardPad;
    const int iconWidth = PaintedRows::measure(QStringLiteral("👛"), font).width();
    row.add(textPiece(QStringLiteral("openingIcon"), QStringLiteral("👛"), QRect(left, 0, iconWidth, h), font,
                      tone::inkStrong));
    const int right = width - kMargin - kCardPad;
    int pillsWidth = 0;
    const QString cashText = QStringLiteral("Cash ₹") + amount(std::abs(m.openingCash()));
    const QString bankText = QStringLiteral("Bank ₹") + amount(std::abs(m.openingBank()));
    // Both lines share the width of the wider one, so they start at the same left edge, and the
    // title ends before it. With neither shown the width stays 0 and the title runs almost to the
    // card's right padding.
    if (cash) pillsWidth = std::max(pillsWidth, PaintedRows::measure(cashText, bold).width());
    if (bank) pillsWidth = std::max(pillsWidth, PaintedRows::measure(bankText, bold).width());
    row.add(textPiece(QStringLiteral("openingTitle"), QStringLiteral("Opening Balance (b/f)"),
                      QRect(left + iconWidth + kGap, 0, right - pillsWidth - kGap - (left + iconWidth + kGap), h), bold,
                      tone::cyan));
    // Centres the one or two lines as a block: with 16 pixel lines in a card 54 high the first is
    // at 11 and the second at 27.
    int y = (h - (int(cash) + int(bank)) * line) / 2;
    if (cash) {
        row.add(textPiece(QStringLiteral("openingCash"), cashText, QRect(right - pillsWidth, y, pillsWidth, line), bold,
                          tone::success));
        y += line;
    }
    if (bank)
        row.add(textPiece(QStringLiteral("openingBank"), bankText, QRect(right - pillsWidth, y, pillsWidth, line), bold,
                          tone::accent));
    return row;
}

PaintedRows::Row entryCard(const CashbookModel& m, int index, int width, const QFont& font) {
    const CashbookScreen::Row& r = *m.entryAt(index);
    const CashbookEntry& e = r.entry;
    const QColor accent = QColor::fromRgba(e.accent());
    const QFont bold = sized(font, QFontInfo(font).pixelSize(), QFont::Bold);
    const QFont small = sized(font, 10);
    const int line = QFontMetrics(font).height();

    // The amounts and running balances on the right, then the middle takes what is left.
    QList<std::tuple<QString, QString, QFont, QColor>> right;
    // Cash and bank are taken together, so an entry that moves money from one to the other shows
    // both lines: 1,000 in `bankDr` and 1,000 in `cashCr` give a plus and a minus amount on the
    // same card.
    const double in = e.cashDr + e.bankDr;
    const double out = e.cashCr + e.bankCr;
    if (in > 0) right.append({QStringLiteral("inAmount"), QStringLiteral("+₹") + compact(in), bold, tone::success});
    if (out > 0)
        right.append({QStringLiteral("outAmount"), kMinus + QStringLiteral("₹") + compact(out), bold, tone::danger});
    // A running balance of zero is left out to keep the column short, so the number of lines on
    // the right varies from card to card. The column's height and width are therefore measured
    // from this list, not fixed.
    if (m.balances()) {
        if (r.cash != 0)
            right.append(
                {QStringLiteral("runningCash"), QStringLiteral("C:₹") + compact(r.cash), font, tone::inkMuted});
        if (r.bank != 0)
            right.append(
                {QStringLiteral("runningBank"), QStringLiteral("B:₹") + compact(r.bank), font, tone::inkMuted});
    }
    int rightWidth = 0;
    for (const auto& [name, value, f, ink] : right)
        rightWidth = std::max(rightWidth, PaintedRows::measure(value, f).width());

    const int cardLeft = kMargin, cardRight = width - kMargin;
    const QString icon = typeIcon(e.refType);
    const int iconWidth = PaintedRows::measure(icon, font).width() + 4;
    const int middleLeft = cardLeft + 4 + kCardPad + iconWidth + kGap;
    const int rightEdge = cardRight - kCardPad;
    // What remains between the icon and the right column. In a width of 360 with the middle
    // starting at 51 and a right column of 70: 360 - 12 - 9 = 339, less 70 + 6, less 51 is 212.
    // The floor of 40 keeps a very narrow view from wrapping the narration into a zero or negative
    // width.
    const int middleWidth = std::max(40, rightEdge - (rightWidth > 0 ? rightWidth + kGap : 0) - middleLeft);

    PaintedRows::Row row;
    // Held back in a list because the card's box has to be added before them, and its height is
    // known only once they are all laid out.
    QList<Piece> pieces;
    int y = kCardPad;
    Piece type = PaintedRows::badge(QStringLiteral("typeBadge"), e.typeLabel(), accent, font, QPoint(middleLeft, y));
    pieces << type;
    const QString day = shortDay(e.date);
    pieces << textPiece(
        QStringLiteral("dateCell"), day,
        QRect(type.rect.right() + 1 + kGap, y, PaintedRows::measure(day, font).width() + 2, type.rect.height()), font,
        tone::inkMuted);
    y += std::max(type.rect.height(), line) + 2;
    // The narration wraps, so its height depends on the width left for the middle; it must be
    // measured after that width is settled. An empty one still takes a line.
    const int narrationHeight = std::max(line, PaintedRows::wrappedHeight(e.narration, font, middleWidth));
    pieces << textPiece(QStringLiteral("particulars"), e.narration, QRect(middleLeft, y, middleWidth, narrationHeight),
                        font, tone::inkStrong, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    y += narrationHeight + 2;
    if (!e.counterAccounts.isEmpty()) {
        const int sh = QFontMetrics(small).height();
        pieces << textPiece(QStringLiteral("counterAccounts"), e.counterAccounts.join(QStringLiteral(" · ")),
                            QRect(middleLeft, y, middleWidth, sh), small, tone::inkMuted);
        y += sh + 2;
    }
    int x = middleLeft;
    int badgeHeight = 0;
    // Each call sets a badge at `x` and moves `x` past it, so the order of the calls is the order
    // on the card. `x` and `y` are captured by reference: the calls must come before `y` is moved
    // on. If no badge is set, `badgeHeight` stays 0 and adds nothing.
    const auto instrument = [&](const QString& label, const QColor& colour) {
        Piece b = PaintedRows::badge(QStringLiteral("instrBadge"), label, colour, font, QPoint(x, y));
        x = b.rect.right() + 1 + kGap;
        badgeHeight = b.rect.height();
        pieces << b;
    };
    if (e.cashDr > 0 || e.cashCr > 0) instrument(QStringLiteral("Cash"), tone::success);
    if (e.bankDr > 0 || e.bankCr > 0) instrument(QStringLiteral("Bank"), tone::accent);
    if (e.isContra) instrument(QStringLiteral("Contra"), tone::warning);
    y += badgeHeight;
    int rightHeight = 0;
    for (const auto& [name, value, f, ink] : right) rightHeight += QFontMetrics(f).height();
    // The taller column decides. `y` already includes the top padding, so the right side gets it
    // added to compare alike: a middle ending at 80 against 60 pixels of amounts (69) gives 80 + 9
    // = 89.
    const int h = std::max(y, kCardPad + rightHeight) + kCardPad;

    Piece back = boxPiece(QRect(cardLeft, 0, cardRight - cardLeft, h),
                          m.entryNumber(index) % 2 ? alpha(tone::cyan, 10) : tone::surface);
    back.outline = alpha(accent, 60);
    back.radius = 8;
    back.edge = accent;
    back.edgeWidth = 4;
    row.add(back);
    row.add(textPiece(QStringLiteral("typeIcon"), icon, QRect(cardLeft + 4 + kCardPad, 0, iconWidth, h), font, accent));
    for (Piece& p : pieces) row.add(std::move(p));
    // The right column is centred over the full height: 60 pixels of amounts in a card of 89 start
    // at 14.
    int ry = (h - rightHeight) / 2;
    for (const auto& [name, value, f, ink] : right) {
        const int fh = QFontMetrics(f).height();
        row.add(textPiece(name, value, QRect(rightEdge - rightWidth, ry, rightWidth, fh), f, ink, kRight));
        ry += fh;
    }
    row.size = QSize(width, h + kCardGap);
    return row;
}

PaintedRows::Row drawRow(const QModelIndex& index, int width, const QFont& font, bool table) {
    const auto* m = qobject_cast<const CashbookModel*>(index.model());
    // The cast gives null if the index belongs to some other model, such as a proxy put in
    // between; the row is then empty instead of read through a wrong pointer.
    if (!m) return {};
    // The heading and totals are drawn without asking for `table`, since kindAt gives those kinds
    // only in the table's layout. The `table` used here must therefore be the one given to
    // setRows; entryList passes the same value to both.
    switch (m->kindAt(index.row())) {
    case CashbookModel::HeaderRow: return headerRow(width, m->balances(), font);
    case CashbookModel::OpeningRow: return table ? openingRow(*m, width, font) : openingCard(*m, width, font);
    case CashbookModel::TotalsRow: return totalsRow(*m, width, font);
    case CashbookModel::EntryRow:
        return table ? entryRow(*m, index.row(), width, font) : entryCard(*m, index.row(), width, font);
    }
    return {};
}

} // namespace

// ---- the table (wide) and the cards (narrow) ----

QWidget* CashbookScreen::entryList(std::vector<Row> rows, bool table) {
    auto* view = new PaintedRows::ListView(table ? QStringLiteral("desktopTable") : QStringLiteral("cardList"));
    // The model is a child of the view and goes with it. `m_list` is a QPointer, so it turns null
    // by itself when the list is replaced and cannot point at a deleted model.
    auto* model = new CashbookModel(view);
    // The rows are set before the model is given to the view, so the view starts with the complete
    // list and sees no reset.
    model->setRows(m_book, std::move(rows), table, showsBalances());
    m_list = model;
    // Left unset when the book already holds the whole period, as there is nothing left to fetch.
    // The callback captures the screen itself, so the model must not outlive it.
    if (!m_book.hasEveryEntry()) model->setFetch([this] { fetchPage(); });
    // `table` is captured by value because the builder is used for painting long after this call
    // has returned.
    view->setBuilder(
        [table](const QModelIndex& index, int width, const QFont& font) { return drawRow(index, width, font, table); });
    view->setModel(model);
    view->setRoom(4, 12);
    return view;
}

// ---- the periodic views ----

QWidget* CashbookScreen::periodicBody() {
    const std::vector<CashbookPeriod> periods = m_book.periods(cutOf(m_mode));
    if (periods.empty()) {
        QWidget* w = emptyBody(QStringLiteral("📊"), QStringLiteral("No data in selected range"), QString());
        auto* reload = JournalWidgets::button(QStringLiteral("Reload"), QStringLiteral("reloadButton"), w, this,
                                              &CashbookScreen::load);
        reload->setFlat(true);
        // The position counts the layout's items, spacers included. The cast is unchecked and
        // holds only while emptyPage lays out its widget in a QVBoxLayout.
        static_cast<QVBoxLayout*>(w->layout())->insertWidget(3, reload, 0, Qt::AlignHCenter);
        return w;
    }
    const Cashbook& b = m_book;
    // The periodic view treats cash and bank as one purse: each column is the sum of the two, and
    // only the detail under a period splits them again.
    const double opening = b.openingCash() + b.openingBank();
    const double receipts = b.totalReceipts();
    const double payments = b.totalPayments();
    const double closing = b.closingCash() + b.closingBank();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("periodicBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 8, 12, 12);

    auto* banner = new QFrame(body);
    banner->setObjectName(QStringLiteral("periodicBanner"));
    // Swept in the cash's cyan while more came in than went out, in grey otherwise.
    theme::setRole(banner, Role::toneSweep, receipts - payments >= 0 ? tone::cyan : tone::inkMuted);
    auto* bannerRow = new QHBoxLayout(banner);
    StatementViews::addBannerHeading(
        bannerRow, banner, {QStringLiteral("Period Summary"), QStringLiteral("bannerTitle"), Role::strong},
        {FinancialYear::longDay(m_from.date()) + QStringLiteral(" – ") + FinancialYear::longDay(m_to.date()),
         QStringLiteral("bannerPeriod")},
        {{QString::number(periods.size()) + QStringLiteral(" Periods"), QStringLiteral("bannerCount"),
          Role::bannerChip},
         {QString::number(b.count(CashbookFilter::All)) + QStringLiteral(" Transactions"),
          QStringLiteral("bannerEntries"), Role::bannerChip}});
    auto* right = new QVBoxLayout;
    for (const auto& [caption, value] :
         {std::pair{QStringLiteral("Opening"), QStringLiteral("₹") + compact(opening)},
          std::pair{QStringLiteral("Receipts"), QStringLiteral("+₹") + compact(receipts)},
          std::pair{QStringLiteral("Payments"), kMinus + QStringLiteral("₹") + compact(payments)},
          std::pair{QStringLiteral("Closing"), QStringLiteral("₹") + compact(closing)}})
        right->addWidget(label(caption + QStringLiteral(": ") + value, QStringLiteral("bannerLine"), banner), 0,
                         Qt::AlignRight);
    bannerRow->addLayout(right);
    column->addWidget(banner);

    auto* header = new QFrame(body);
    header->setObjectName(QStringLiteral("periodicHeader"));
    theme::setRole(header, Role::banner, tone::cyan);
    auto* h = new QHBoxLayout(header);
    for (const char* text : {"Period", "Opening", "Receipts", "Payments", "Closing"})
        h->addWidget(label(QString::fromUtf8(text), QStringLiteral("headerCell"), header), 1);
    // The period rows end in a trend icon that the heading does not have. This space stands in for
    // it, and the totals add the same 24 pixels, to keep the five columns about in line.
    h->addSpacing(24);
    column->addWidget(header);

    // A month's bar is its money in against the busiest month's; the 0.001 keeps a range without
    // receipts at empty bars rather than a division by nothing.
    double most = 0;
    for (const CashbookPeriod& p : periods) most = std::max(most, p.cashIn + p.bankIn);
    for (size_t i = 0; i < periods.size(); ++i) {
        const CashbookPeriod& p = periods[i];
        // The quarter is worked out from the text of the period's label, so a change in how labels
        // are written affects the colours here. Months and years share one tone.
        const QColor colour = viewMode() == ViewMode::quarterly
                                  ? TrialBalanceStyle::quarterColour(StatementViews::quarterOf(p.label))
                                  : tone::cyan;
        auto* heading = new QWidget;
        heading->setObjectName(QStringLiteral("periodHeading"));
        auto* r = new QHBoxLayout(heading);
        auto* names = new QVBoxLayout;
        names->addWidget(label(p.label, QStringLiteral("periodLabel"), heading, Role::strong, colour));
        names->addWidget(label(QString::number(p.count) + QStringLiteral(" entries"), QStringLiteral("periodCount"),
                               heading, Role::caption, tone::inkFaint));
        if (viewMode() == ViewMode::monthly) {
            auto* fill = new QProgressBar(heading);
            fill->setObjectName(QStringLiteral("fillBar"));
            fill->setRange(0, kFillSteps);
            // With 60,000 in the busiest month, a month of 30,000 gets 500 of the 1,000 steps; the
            // busiest itself rounds to 1,000 despite the small addition to the divisor.
            fill->setValue(int(std::lround((p.cashIn + p.bankIn) / (most + 0.001) * kFillSteps)));
            fill->setTextVisible(false);
            fill->setFixedHeight(3);
            names->addWidget(fill);
        }
        r->addLayout(names, 1);
        const double in = p.cashIn + p.bankIn;
        const double out = p.cashOut + p.bankOut;
        for (const auto& [text, c] :
             {std::pair{QStringLiteral("₹") + compact(p.openingCash + p.openingBank), tone::ink},
              std::pair{QStringLiteral("+₹") + compact(in), tone::success},
              std::pair{kMinus + QStringLiteral("₹") + compact(out), tone::danger},
              std::pair{QStringLiteral("₹") + compact(p.closingTotal()), p.closingTotal() >= 0 ? tone::cyan : tone::danger}})
            r->addWidget(label(text, QStringLiteral("periodCell"), heading, Role::strong, c), 1);
        // The arrow follows the flow of the period, not its closing balance: a period can close
        // above zero and still point down. No movement at all points up.
        r->addWidget(label(p.netFlow() >= 0 ? QStringLiteral("↗") : QStringLiteral("↘"), QStringLiteral("trendIcon"),
                           heading, Role::toneText, p.netFlow() >= 0 ? tone::success : tone::danger));
        // The detail builder captures its own copy of the period, because `periods` is a local
        // list that is gone once this method returns and the builder may be called after that.
        column->addWidget(StatementViews::periodRow(
            heading, QStringLiteral("periodDetail"),
            [p](QWidget* detail, QVBoxLayout* c) {
                for (const auto& [title, colour, open, in, out] :
                     {std::tuple{QStringLiteral("Cash in Hand"), tone::success, p.openingCash, p.cashIn, p.cashOut},
                      std::tuple{QStringLiteral("Bank Account"), tone::accent, p.openingBank, p.bankIn, p.bankOut}}) {
                    auto* line = new QHBoxLayout;
                    line->addWidget(label(title, QStringLiteral("detailTitle"), detail, Role::strong, colour), 1);
                    // The local `tone` does not get in the way of `tone::danger` below: a name
                    // before `::` is looked up among namespaces and types only. The closing figure
                    // is worked out here for cash and bank apart: 1,000 open, 400 in and 600 out
                    // close at 800.
                    for (const auto& [caption, value, tone] :
                         {std::tuple{QStringLiteral("Open"), open, colour},
                          std::tuple{QStringLiteral("+Rcpt"), in, tone::success},
                          std::tuple{kMinus + QStringLiteral("Paid"), out, tone::danger},
                          std::tuple{QStringLiteral("Close"), open + in - out, colour}})
                        line->addWidget(label(caption + u'\n' + QStringLiteral("₹") + compact(value),
                                              QStringLiteral("miniStat"), detail,
                                              Role::toneText, value < 0 ? tone::danger : tone));
                    c->addLayout(line);
                }
                c->addWidget(StatementViews::divider(detail));
                c->addWidget(label(QStringLiteral("Net Cash Flow  ") + change(p.netFlow()), QStringLiteral("netFlow"),
                                   detail, Role::strong, p.netFlow() >= 0 ? tone::success : tone::danger));
            },
            {QStringLiteral("periodRow"), p.label, colour}, int(i), body));
    }
    auto* total = new QFrame(body);
    total->setObjectName(QStringLiteral("periodicTotals"));
    theme::setRole(total, Role::washPanel, tone::cyan);
    auto* t = new QHBoxLayout(total);
    t->addWidget(
        label(QStringLiteral("GRAND TOTAL"), QStringLiteral("grandLabel"), total, Role::strong),
        1);
    // Taken from the book, not added up from the rows above. Opening and closing are the balances
    // at the two ends of the range; a sum of the periods' openings would count the same money
    // again for each period.
    for (const auto& [text, c] : {std::pair{QStringLiteral("₹") + compact(opening), tone::ink},
                                  std::pair{QStringLiteral("+₹") + compact(receipts), tone::success},
                                  std::pair{kMinus + QStringLiteral("₹") + compact(payments), tone::danger},
                                  std::pair{QStringLiteral("₹") + compact(closing), closing >= 0 ? tone::cyan : tone::danger}})
        t->addWidget(label(text, QStringLiteral("grandCell"), total, Role::strong, c), 1);
    t->addSpacing(24);
    column->addWidget(total);
    // Takes up the spare height, so that a few periods stay together at the top instead of being
    // spread over the page.
    column->addStretch(1);
    return body;
}
