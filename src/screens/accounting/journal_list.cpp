// The journal's entries view: the summary strip, the day groups of a narrow screen, the table of a
// wide one (both one list over a model of the rows), each entry opening to its lines, and the
// empty and no-results states.

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <array>

#include "screens/accounting/journal_list_model.h"
#include "screens/accounting/journal_screen.h"
#include "screens/accounting/journal_widgets.h"
#include "services/statements/financial_year.h"
#include "widgets/empty_page.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

using namespace JournalFigures;
using JournalWidgets::badge;
using JournalWidgets::label;

namespace {
// The colour comes in by value, so the caller's own stays as it was; `a` runs from 0 (clear) to
// 255 (solid).
QColor alpha(QColor c, int a) {
    c.setAlpha(a);
    return c;
}

QString rupeeCompact(double amount) { return QStringLiteral("₹") + compact(amount); }

// The given colour tints the panel, the caption and the value alike. The card and its labels
// belong to `parent`, so they go when the strip is cleared.
QWidget* statCard(const QString& icon, const QString& value, const QString& caption, const QColor& colour,
                  const QString& name, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    theme::setRole(card, Role::washPanel, colour);
    auto* column = new QVBoxLayout(card);
    auto* top = label(icon + QStringLiteral(" ") + caption, QStringLiteral("statCaption"), card, Role::caption, colour);
    column->addWidget(top);
    auto* v = label(value, QStringLiteral("statValue"), card, Role::sectionTitle, colour);
    column->addWidget(v);
    return card;
}

// Serves both the empty journal and the search without a match; the object name tells the two
// apart.
QWidget* stateBox(const QString& name, const QString& icon, const QString& title, const QString& note) {
    QWidget* w = emptyPage(new QWidget, {{icon, Role::emptyDisc, QStringLiteral("stateIcon")},
                                         {title, Role::sectionTitle, QStringLiteral("stateTitle")},
                                         {note, Role::muted, QStringLiteral("stateNote")}});
    w->setObjectName(name);
    return w;
}

} // namespace

// Builds the strip afresh on each call: the holder is emptied first, otherwise a second strip
// would be stacked under the old one.
void JournalScreen::showSummary(const std::vector<JournalEntry>& list) {
    clearHolder(m_summaryHolder);
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("summaryStrip"));
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    auto* cards = new QHBoxLayout;
    // While the period comes a page at a time, its counts and sums are the books' for the whole period.
    const bool paged = !hasEveryEntry();
    // Summing `list` while pages are still to come would give figures that grow as the user
    // scrolls. Both sums must come from the same source, as the balance badge below compares them.
    const double dr = paged ? m_summary.debit : sumDr(list);
    const double cr = paged ? m_summary.credit : sumCr(list);
    const int count = paged ? m_summary.entries : int(list.size());
    // The stretches 1, 2 and 2 give the count about a fifth of the width and each amount about two
    // fifths, the amounts being the longer texts.
    cards->addWidget(statCard(QStringLiteral("☰"), QString::number(count), QStringLiteral("Entries"), tone::teal,
                              QStringLiteral("entriesCard"), strip),
                     1);
    cards->addWidget(statCard(QStringLiteral("⬇"), rupeeCompact(dr), QStringLiteral("Total Debit"), tone::accent,
                              QStringLiteral("debitCard"), strip),
                     2);
    cards->addWidget(statCard(QStringLiteral("⬆"), rupeeCompact(cr), QStringLiteral("Total Credit"), tone::purple,
                              QStringLiteral("creditCard"), strip),
                     2);
    column->addLayout(cards);
    // An empty list keeps its three cards but gets no type chips and no balance badge, so it is
    // not announced as balanced.
    if (!list.empty()) {
        auto* row = new QHBoxLayout;
        // Only the type and the count may be used here: the amounts from the period's tallies are
        // left at 0. The tallies carry no list order either, which is why the sort direction is
        // passed along with them.
        for (const TypeCount& t : paged ? topTypes(m_summary.byType, m_filter.newestFirst) : topTypes(list)) {
            const TxStyle& s = styleOf(t.type);
            auto* chip = badge(glyph(s.icon) + QStringLiteral(" ") + s.shortLabel + QStringLiteral(": ") +
                                   QString::number(t.count),
                               colorOf(t.type), QStringLiteral("topType"), strip);
            chip->setProperty("type", t.type);
            chip->setAlignment(Qt::AlignCenter);
            row->addWidget(chip, 1);
        }
        // The test is on the difference, not on equality: 100.004 against 100.00 counts as
        // balanced, 100.02 against 100.00 does not.
        const bool balanced = isBalanced(dr, cr);
        row->addWidget(badge(balanced ? QStringLiteral("✓ Balanced") : QStringLiteral("⚠ Unbalanced"),
                             balanced ? tone::success : tone::danger, QStringLiteral("balanceBadge"), strip));
        column->addLayout(row);
    }
    // The strip is made without a parent and gets one here, so the holder must already have a
    // layout.
    m_summaryHolder->layout()->addWidget(strip);
}

QWidget* JournalScreen::listBody(const std::vector<JournalEntry>& list, bool wide) {
    // All four conditions are needed to say that there is nothing at all. If the last read was
    // narrowed to a type or a search, an empty m_entries shows only that nothing matched, and the
    // second state below is the right one.
    if (list.empty() && m_entries.empty() && m_readType == QLatin1String("All") && m_readSearch.isEmpty())
        return stateBox(QStringLiteral("emptyState"), QStringLiteral("📖"), QStringLiteral("No Journal Entries"),
                        QStringLiteral("Transactions create journal entries automatically"));
    if (list.empty())
        return stateBox(QStringLiteral("noResults"), QStringLiteral("⊘"), QStringLiteral("No matching entries"),
                        QStringLiteral("Try a different search or filter"));
    return entryList(list, wide);
}

// ---- the rows of the list ----

void JournalListModel::setEntries(std::vector<JournalEntry> list, bool wide, bool newestFirst) {
    // Everything is replaced inside one model reset, so row numbers held from before are void and
    // every entry is closed again.
    beginResetModel();
    m_wide = wide;
    m_rows.clear();
    m_days.clear();
    // The sums are taken while `list` is still whole; in the wide case its entries are moved out
    // just below.
    m_debit = sumDr(list);
    m_credit = sumCr(list);
    if (wide) {
        m_entries = std::move(list);
        // A row holds a kind and a position in the vector for that kind. The heading and the
        // totals have nothing behind them, hence -1, which must not be used as an index.
        m_rows.push_back({HeadingRow, -1});
        for (int i = 0; i < int(m_entries.size()); ++i) m_rows.push_back({EntryRow, i});
        m_rows.push_back({TotalRow, -1});
    } else {
        m_entries.clear();
        m_entries.reserve(list.size());
        // The entries are stored in the order of the groups, so rows and entries run in step. Two
        // days of 2 and 1 entries give five rows: day 0, entry 0, entry 1, day 1, entry 2.
        for (Group& day : groupByDate(list, newestFirst)) {
            // The day's count and sum are worked out before the inner loop moves its entries away.
            m_days.push_back({day.first, int(day.second.size()), sumDr(day.second)});
            m_rows.push_back({DayRow, int(m_days.size()) - 1});
            for (JournalEntry& e : day.second) {
                m_entries.push_back(std::move(e));
                m_rows.push_back({EntryRow, int(m_entries.size()) - 1});
            }
        }
    }
    // One flag per entry, at the same position as in m_entries; appendEntries has to extend both
    // together.
    m_open.assign(m_entries.size(), false);
    endResetModel();
    // Reports the list as complete. When more pages exist, setFetch must come after this call to
    // say so.
    given(rowCount(), false);
}

// Call it after setEntries, which puts the list's own sums in m_debit and m_credit and reports
// that nothing follows. The period's sums then replace those of the first page.
void JournalListModel::setFetch(std::function<void()> fetch, double periodDebit, double periodCredit) {
    // Noted before the move, because a moved-from std::function can't be relied on to tell whether
    // it held anything. An empty function means that there are no further pages.
    const bool more = bool(fetch);
    setPageReader(std::move(fetch));
    given(rowCount(), more);
    m_debit = periodDebit;
    m_credit = periodCredit;
    // The last row of the wide table is its totals row, the one place where these two sums are
    // drawn; the narrow list has no such row.
    if (m_wide && !m_rows.empty()) Q_EMIT dataChanged(index(int(m_rows.size()) - 1), index(int(m_rows.size()) - 1));
}

// The page must continue the list in its own order, since entries are added at the end and never
// sorted in. The model's debit and credit are left alone: with paging they already stand for the
// whole period.
void JournalListModel::appendEntries(std::vector<JournalEntry> list, bool more) {
    // An empty page is still reported, with `more`, but inserts nothing: Qt's beginInsertRows
    // needs at least one row.
    if (list.empty()) {
        grown(rowCount(), 0, more);
        return;
    }
    // The wide table's entries go in before its totals row; the narrow groups' at the end.
    const int at = m_wide ? int(m_rows.size()) - 1 : int(m_rows.size());
    // The new rows are gathered aside, so m_rows keeps its old length until the view has been told
    // of the insertion.
    std::vector<Row> added;
    for (JournalEntry& e : list) {
        // The local date must give the same text as the keys of groupByDate, or one day would get
        // two headings. In India, 20:00 UTC on 31 March is 01:30 on 1 April and belongs to
        // "04-01".
        const QString day = e.entryDate.toLocalTime().date().toString(Qt::ISODate);
        if (!m_wide) {
            // The list ends in its last day's entries, so a page's first entries may go on with it.
            if (m_days.empty() || m_days.back().key != day) {
                m_days.push_back({day, 0, 0});
                added.push_back({DayRow, int(m_days.size()) - 1});
            }
            // Taken after the possible push_back above, which may move the vector's storage. The
            // debit is read before the entry is moved out below.
            Day& d = m_days.back();
            ++d.count;
            d.debit += e.debitTotal();
        }
        m_entries.push_back(std::move(e));
        m_open.push_back(false);
        added.push_back({EntryRow, int(m_entries.size()) - 1});
    }
    if (!m_wide) {
        // The day the list ended in, grown by the page's first entries, is drawn again.
        for (int r = at - 1; r >= 0; --r)
            if (m_rows[size_t(r)].kind == DayRow) {
                // Sent before the insertion, while the old row numbers still hold. If the page
                // opened a new day instead, the redraw changes nothing.
                Q_EMIT dataChanged(index(r), index(r));
                break;
            }
    }
    // The last row is inclusive. A wide table of 50 entries has 52 rows, so `at` is 51; 20 more
    // take rows 51 to 70 and the totals move to 71.
    beginInsertRows({}, at, at + int(added.size()) - 1);
    m_rows.insert(m_rows.begin() + at, added.begin(), added.end());
    endInsertRows();
    grown(at, int(added.size()), more);
}

// The list is flat, so no row has children.
int JournalListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

// A row out of range also answers HeadingRow, so this result alone doesn't prove that the row
// exists.
JournalListModel::Kind JournalListModel::kindAt(int row) const {
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].kind : HeadingRow;
}

// Null for anything but an entry row. The pointer lasts only until setEntries or appendEntries
// changes the vector.
const JournalEntry* JournalListModel::entryAt(int row) const {
    if (kindAt(row) != EntryRow || row < 0 || row >= int(m_rows.size())) return nullptr;
    return &m_entries[size_t(m_rows[size_t(row)].item)];
}

// Checks the range and the kind itself, for a day row's item counts in m_days and not in
// m_entries. The pointer is as short-lived as that of entryAt.
const JournalListModel::Day* JournalListModel::dayAt(int row) const {
    if (row < 0 || row >= int(m_rows.size()) || m_rows[size_t(row)].kind != DayRow) return nullptr;
    return &m_days[size_t(m_rows[size_t(row)].item)];
}

// The entryAt test has to come first: a day row's item would otherwise pick the flag of an
// unrelated entry.
bool JournalListModel::isExpanded(int row) const { return entryAt(row) && m_open[size_t(m_rows[size_t(row)].item)]; }

// The signal announces a changed row, yet the row's height changes too, so the view has to be laid
// out again by the caller, as entryList does.
void JournalListModel::toggle(int row) {
    if (!entryAt(row)) return;
    const size_t i = size_t(m_rows[size_t(row)].item);
    m_open[i] = !m_open[i];
    Q_EMIT dataChanged(index(row), index(row));
}

QVariant JournalListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int row = index.row();
    const JournalEntry* e = entryAt(row);
    const Day* day = dayAt(row);
    switch (role) {
    case KindRole: return int(kindAt(row));
    case EntryIdRole: return e ? e->entryId : QString();
    case DayKeyRole: return day ? day->key : QString();
    case ExpandedRole: return isExpanded(row);
    case Qt::DisplayRole:
    // The rows are painted by draw, so this text serves readers of the model such as assistive
    // technology. Headings and totals of the wide table give none.
    case Qt::AccessibleTextRole:
        if (e)
            return FinancialYear::shortDay(e->entryDate.toLocalTime().date()) + QStringLiteral(", ") +
                   styleOf(e->referenceType).shortLabel + QStringLiteral(", ") + e->narration + QStringLiteral(", ₹") +
                   money(e->debitTotal());
        if (day) return FinancialYear::longDay(QDate::fromString(day->key, Qt::ISODate));
        return {};
    default: return {};
    }
}

// An invalid index has row -1, for which entryAt is null, so it gets no flags. Entries are enabled
// without being selectable.
Qt::ItemFlags JournalListModel::flags(const QModelIndex& index) const {
    // Only the entries open; the keyboard passes over the headings and totals.
    return entryAt(index.row()) ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

namespace {

using PaintedRows::boxPiece;
using PaintedRows::Piece;
using PaintedRows::sized;
using PaintedRows::textPiece;

// kMargin lies outside a card or table row, kPad inside it, and kGap between neighbouring pieces.
constexpr int kMargin = 9, kPad = 9, kGap = 6, kArrowWidth = 32;
const int kRight = Qt::AlignRight | Qt::AlignVCenter;

// The size is asked of QFontInfo because QFont::pixelSize() is -1 for a font set in points.
QFont bolder(const QFont& font, int weight = QFont::Bold) { return sized(font, QFontInfo(font).pixelSize(), weight); }

// Account, debit and credit of each line, then the entry's totals, from `top` down; returns the
// height taken.
int linesTable(PaintedRows::Row& row, const JournalEntry& e, int left, int right, int top, const QFont& font) {
    const QFont head = sized(font, 10, QFont::Bold);
    const QFont bold = bolder(font);
    // Every row of the small table has this height, the smaller heading included, so the total is
    // (lines + 2) × h: three lines at 25 pixels take 125.
    const int h = QFontMetrics(font).height() + 8;
    const auto line = [&](int y, const QColor& fill, const std::array<std::tuple<QString, QString, QColor>, 3>& cells,
                          const QFont& f) {
        // The fill is added ahead of its cells, to lie beneath them.
        row.add(boxPiece(QRect(left, y, right - left, h), fill));
        const QList<QRect> c = PaintedRows::columns({-3, -2, -2}, left + 8, right - 8, 16, y, h);
        for (int i = 0; i < 3; ++i) {
            const auto& [name, text, ink] = cells[size_t(i)];
            row.add(textPiece(name, text, c[i], f, ink, i > 0 ? kRight : Qt::AlignLeft | Qt::AlignVCenter));
        }
    };
    int y = top;
    line(y, tone::fill,
         {std::tuple{QStringLiteral("linesHead"), QStringLiteral("Account"), tone::inkStrong},
          {QStringLiteral("linesHead"), QStringLiteral("DEBIT"), tone::success},
          {QStringLiteral("linesHead"), QStringLiteral("CREDIT"), tone::danger}},
         head);
    y += h;
    int n = 1;
    for (const JournalEntryLine& l : e.lines) {
        // `n` starts at 1, so the first line gets the faint fill, the second the teal one, and so
        // on. An amount that isn't above 0 leaves its cell blank, which keeps a debit line from
        // showing a zero credit.
        line(y, n++ % 2 ? tone::fillFaint : tone::tealTint,
             {std::tuple{QStringLiteral("lineAccount"), l.accountName, tone::inkStrong},
              {QStringLiteral("lineDebit"), l.debitAmount > 0 ? money(l.debitAmount) : QString(), tone::success},
              {QStringLiteral("lineCredit"), l.creditAmount > 0 ? money(l.creditAmount) : QString(), tone::danger}},
             font);
        y += h;
    }
    line(y, tone::tealTint,
         {std::tuple{QStringLiteral("linesTotalLabel"), QStringLiteral("TOTAL"), tone::inkStrong},
          {QStringLiteral("linesTotalDebit"), money(e.debitTotal()), tone::success},
          {QStringLiteral("linesTotalCredit"), money(e.creditTotal()), tone::danger}},
         bold);
    return y + h - top;
}

// ---- wide: the table ----

QList<QRect> wideColumns(int width, int top, int height) {
    // The heading and the entries both take their cells from here, so a changed weight moves
    // titles and values together.
    return PaintedRows::columns({-2, -1, -4, -2, -2, -2, kArrowWidth}, kMargin + kPad, width - kMargin - kPad, kGap,
                                top, height);
}

PaintedRows::Row wideHeading(int width, const QFont& font) {
    PaintedRows::Row row;
    const QFont bold = bolder(font);
    const int h = QFontMetrics(bold).height() + 2 * kPad;
    row.add(boxPiece(QRect(kMargin, 0, width - 2 * kMargin, h), tone::tealTint, 6));
    const QList<QRect> c = wideColumns(width, 0, h);
    const QStringList heads = {QStringLiteral("Date"),      QStringLiteral("Type"),      QStringLiteral("Narration"),
                               QStringLiteral("Reference"), QStringLiteral("Debit (₹)"), QStringLiteral("Credit (₹)")};
    // There are six titles for seven columns, as the arrow's has none. From index 4 on they are
    // the amounts, set to the right like the figures below them.
    for (int i = 0; i < heads.size(); ++i)
        row.add(textPiece(QStringLiteral("wideHead"), heads[i], c[i], bold, tone::inkStrong,
                          i >= 4 ? kRight : Qt::AlignLeft | Qt::AlignVCenter));
    row.size = QSize(width, h + 2);
    return row;
}

// `index` is a row of the model, not a position among the entries, and must be an entry row:
// entryAt is used without a null test, which draw ensures by its switch.
PaintedRows::Row wideEntry(const JournalListModel& m, int index, int width, const QFont& font) {
    const JournalEntry& e = *m.entryAt(index);
    const QColor colour = colorOf(e.referenceType);
    const TxStyle& s = styleOf(e.referenceType);
    const int h = QFontMetrics(font).height() + 2 * kPad;
    PaintedRows::Row row;
    // The background's height is known only once the lines are laid out. Its position is kept
    // rather than a reference, since adding pieces may move them in memory.
    const int back = row.pieces.size();
    row.add(boxPiece(QRect(kMargin, 0, width - 2 * kMargin, h), tone::surface));
    const QList<QRect> c = wideColumns(width, 0, h);
    row.add(textPiece(QStringLiteral("cellDate"), FinancialYear::shortDay(e.entryDate.toLocalTime().date()), c[0], font,
                      tone::inkStrong));
    Piece chip = PaintedRows::badge(QStringLiteral("typeBadge"), glyph(s.icon) + QStringLiteral(" ") + s.shortLabel,
                                    colour, font, {});
    // The badge is made at the origin for its size, then centred in the row and cut to its column:
    // 21 pixels high in a row of 35, it starts at 7.
    chip.rect =
        QRect(c[1].left(), (h - chip.rect.height()) / 2, std::min(c[1].width(), chip.rect.width()), chip.rect.height());
    row.add(chip);
    row.add(textPiece(QStringLiteral("cellNarration"), e.narration, c[2], font, tone::inkStrong));
    row.add(textPiece(QStringLiteral("cellReference"),
                      e.referenceId && !e.referenceId->isEmpty() ? shortRef(*e.referenceId) : QStringLiteral("—"), c[3],
                      font, tone::inkStrong));
    row.add(textPiece(QStringLiteral("cellDebit"), money(e.debitTotal()), c[4], font, tone::success, kRight));
    row.add(textPiece(QStringLiteral("cellCredit"), money(e.creditTotal()), c[5], font, tone::danger, kRight));
    const bool open = m.isExpanded(index);
    row.add(textPiece(QStringLiteral("expandArrow"), open ? QStringLiteral("⌃") : QStringLiteral("⌄"), c[6], font,
                      tone::inkMuted, Qt::AlignCenter));
    int bottom = h;
    if (open) bottom += linesTable(row, e, kMargin + kPad, width - kMargin - kPad, h, font) + kPad;
    row.pieces[back].rect.setHeight(bottom);
    // The rule under each row.
    row.add(boxPiece(QRect(kMargin, bottom, width - 2 * kMargin, 1), tone::line));
    row.size = QSize(width, bottom + 2);
    return row;
}

PaintedRows::Row wideTotal(const JournalListModel& m, int width, const QFont& font) {
    PaintedRows::Row row;
    const QFont bold = bolder(font);
    const int h = QFontMetrics(bold).height() + 2 * kPad;
    row.add(boxPiece(QRect(kMargin, 2, width - 2 * kMargin, h), tone::tealTint, 6));
    // The weight 9 is the sum of the first four in wideColumns (2 + 1 + 4 + 2), so the label takes
    // their place. Change the two sets together.
    const QList<QRect> c =
        PaintedRows::columns({-9, -2, -2, kArrowWidth}, kMargin + kPad, width - kMargin - kPad, kGap, 2, h);
    row.add(textPiece(QStringLiteral("wideTotalLabel"), QStringLiteral("TOTAL"), c[0], bold, tone::inkStrong));
    // These are the model's sums, which with paging cover the whole period and can exceed what the
    // rows above add up to.
    row.add(textPiece(QStringLiteral("wideTotalDebit"), money(m.debit()), c[1], bold, tone::success, kRight));
    row.add(textPiece(QStringLiteral("wideTotalCredit"), money(m.credit()), c[2], bold, tone::danger, kRight));
    row.size = QSize(width, h + 12);
    return row;
}

// ---- narrow: the day groups ----

PaintedRows::Row dayHeading(const JournalListModel::Day& day, int width, const QFont& font) {
    PaintedRows::Row row;
    const QFont small = sized(font, 11);
    const QFont bold = bolder(font);
    const int top = 8;
    Piece date =
        PaintedRows::badge(QStringLiteral("dayLabel"), FinancialYear::longDay(QDate::fromString(day.key, Qt::ISODate)),
                           tone::teal, font, QPoint(kMargin, top));
    // The row is as tall as the taller of badge and bold text, and the badge is centred in it, so
    // the three pieces share one middle line.
    const int h = std::max(date.rect.height(), QFontMetrics(bold).height());
    date.rect.moveTop(top + (h - date.rect.height()) / 2);
    row.add(date);
    // The count and debit cover the entries read so far; the last day's can still grow with the
    // next page.
    const QString count = QString::number(day.count) + QStringLiteral(" entries");
    // QRect::right() is left + width - 1, hence the + 1 before the gap.
    row.add(textPiece(QStringLiteral("dayCount"), count,
                      QRect(date.rect.right() + 1 + kGap, top, PaintedRows::measure(count, small).width() + 2, h),
                      small, tone::inkMuted));
    const QString debit = QStringLiteral("₹") + money(day.debit);
    const int w = PaintedRows::measure(debit, bold).width() + 2;
    row.add(textPiece(QStringLiteral("dayDebit"), debit, QRect(width - kMargin - w, top, w, h), bold, tone::inkStrong,
                      kRight));
    row.size = QSize(width, top + h + 2 + 4);
    return row;
}

PaintedRows::Row entryCard(const JournalListModel& m, int index, int width, const QFont& font) {
    const JournalEntry& e = *m.entryAt(index);
    const TxStyle& s = styleOf(e.referenceType);
    const QColor colour = colorOf(e.referenceType);
    const QFont small = sized(font, 11);
    const QFont semi = bolder(font, QFont::DemiBold);
    const QFont bold = bolder(font);
    PaintedRows::Row row;
    const int back = row.pieces.size();
    // The height of 0 is a placeholder until the end of the function, when it is known whether the
    // lines are shown.
    Piece card = boxPiece(QRect(kMargin, 0, width - 2 * kMargin, 0), tone::surface, 10);
    card.outline = tone::line;
    row.add(card);
    const int left = kMargin + kPad;
    const int right = width - kMargin - kPad;
    const int iconSize = 42;
    const int headHeight = iconSize + 2 * kPad;
    Piece icon = boxPiece(QRect(left, kPad, iconSize, iconSize), alpha(colour, 30), 8);
    icon.name = QStringLiteral("entryIcon");
    icon.text = glyph(s.icon);
    icon.font = sized(font, 18);
    icon.ink = colour;
    icon.align = Qt::AlignCenter;
    row.add(icon);
    const QString amount = QStringLiteral("₹") + money(e.debitTotal());
    // The amount is measured first because the narration gets what it leaves. At a width of 360
    // with an amount of 80, the text runs from 66 to 256.
    const int amountWidth = PaintedRows::measure(amount, bold).width() + 2;
    row.add(textPiece(QStringLiteral("entryAmount"), amount, QRect(right - amountWidth, kPad, amountWidth, iconSize),
                      bold, colour, kRight));
    const int textLeft = left + iconSize + kGap;
    const int textRight = right - amountWidth - kGap;
    const int line = QFontMetrics(semi).height();
    row.add(textPiece(QStringLiteral("narration"), e.narration, QRect(textLeft, kPad + 2, textRight - textLeft, line),
                      semi, tone::inkStrong));
    Piece type =
        PaintedRows::badge(QStringLiteral("typeBadge"), s.shortLabel, colour, font, QPoint(textLeft, kPad + line + 6));
    row.add(type);
    int x = type.rect.right() + 1 + kGap;
    // Each call places its text at `x` and moves `x` past it, so without a reference the line
    // count takes its place directly after the badge.
    const auto meta = [&](const QString& name, const QString& text) {
        const int w = PaintedRows::measure(text, small).width() + 2;
        row.add(textPiece(name, text, QRect(x, type.rect.top(), w, type.rect.height()), small, tone::inkMuted));
        x += w + kGap;
    };
    if (e.referenceId && !e.referenceId->isEmpty())
        meta(QStringLiteral("reference"), QStringLiteral("#") + shortRef(*e.referenceId));
    meta(QStringLiteral("lineCount"), QString::number(e.lines.size()) + u'L');
    int bottom = headHeight;
    // The table is inset by one pixel on each side to leave the card's outline visible. The closed
    // card is 42 + 2 × 9 = 60 pixels high, and the lines start there.
    if (m.isExpanded(index)) bottom += linesTable(row, e, kMargin + 1, width - kMargin - 1, headHeight, font) + 4;
    row.pieces[back].rect.setHeight(bottom);
    row.size = QSize(width, bottom + 6);
    return row;
}

} // namespace

PaintedRows::Row JournalListModel::draw(const QModelIndex& index, int width, const QFont& font) {
    // The model comes from the index, so one builder serves any list. An invalid index or another
    // kind of model gives a null cast and an empty row.
    const auto* m = qobject_cast<const JournalListModel*>(index.model());
    if (!m) return {};
    const int row = index.row();
    // The kind decides which pointer is valid: dayAt is dereferenced only for a day row, and the
    // entry painters are called only for an entry row.
    switch (m->kindAt(row)) {
    case HeadingRow: return wideHeading(width, font);
    case TotalRow: return wideTotal(*m, width, font);
    case DayRow: return dayHeading(*m->dayAt(row), width, font);
    case EntryRow: return m->wide() ? wideEntry(*m, row, width, font) : entryCard(*m, row, width, font);
    }
    return {};
}

QWidget* JournalScreen::entryList(const std::vector<JournalEntry>& list, bool wide) {
    auto* view = new PaintedRows::ListView(wide ? QStringLiteral("wideTable") : QStringLiteral("dayGroups"));
    // The view owns the model, so both are deleted together; m_list only points to the latest one.
    auto* model = new JournalListModel(view);
    model->setEntries(list, wide, m_filter.newestFirst);
    m_list = model;
    // A list a new load replaces lives on, hidden, until it is deleted, and its view may still
    // ask for the next page of what it showed: that read would be dropped, yet while it ran the new
    // list's own asking would wait on it and never be answered.
    if (!hasEveryEntry())
        model->setFetch(
            [this, model] {
                if (model == m_list && !isLoading()) readPages(false, false);
            },
            m_summary.debit, m_summary.credit);
    view->setBuilder(&JournalListModel::draw);
    // Set last, so the view's first layout already finds the rows, the page reader and the builder
    // in place.
    view->setModel(model);
    // An entry opens to its lines where it stands, and closes again.
    view->onChoose([view, model](const QModelIndex& index) {
        // The flag is flipped before the layout, which then measures the row at its new height. A
        // row that isn't an entry is left as it is by toggle.
        model->toggle(index.row());
        view->doItemsLayout();
    });
    return view;
}
