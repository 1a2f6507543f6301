// The journal's summing views: the filtered entries by calendar month, by quarter of the financial
// year and by financial year, always oldest first.

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>
#include <optional>

#include "screens/accounting/statement_views.h"
#include "screens/accounting/journal_screen.h"
#include "screens/accounting/journal_widgets.h"
#include "services/statements/financial_year.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

using namespace JournalFigures;
using JournalWidgets::badge;
using JournalWidgets::ExpandTile;
using JournalWidgets::label;

namespace {
// The short form for headline figures: the banner, the quarter cards and the year band. Table
// cells and tiles write their amounts with money() instead.
QString rupeeCompact(double amount) { return QStringLiteral("₹") + compact(amount); }

// The type breakdown chips, wrapping by rows of three.
QWidget* typeChips(const std::vector<JournalEntry>& entries, QWidget* parent) {
    // Everything made here hangs off w, so deleting w deletes the chips. With no entries to break
    // down, the result is an empty widget, not null.
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("typeChips"));
    auto* grid = new QGridLayout(w);
    grid->setSpacing(6);
    int i = 0;
    for (const TypeCount& t : typeBreakdown(entries)) {
        auto* chip = badge(glyph(styleOf(t.type).icon) + QStringLiteral(" ") + breakdownText(t), colorOf(t.type),
                           QStringLiteral("typeChip"), w);
        // The raw type is kept as a property because the chip's text mixes it with a glyph and its
        // figures.
        chip->setProperty("type", t.type);
        // i / 3 is the row and i % 3 the column, so the fifth chip (i = 4) lands in row 1, column
        // 1.
        grid->addWidget(chip, i / 3, i % 3);
        ++i;
    }
    return w;
}

// Made without a parent: periodicBody adds it to its column at once, and the layout hands it to
// the body widget.
QWidget* emptyState() {
    auto* w = label(QStringLiteral("No Journal Entries"), QStringLiteral("stateTitle"), nullptr,
                    Role::emptyState);
    w->setAlignment(Qt::AlignCenter);
    return w;
}

// How a cell is lettered: plainly, in a role, or in a role and the tone of its figure.
struct CellLook {
    // Empty means a plain label; the colour is then ignored.
    std::optional<Role> role;
    // A default QColor is invalid, which cellLabel reads as "the role alone, with no tone".
    QColor colour;
};
// Debit looks take tone::success and credit looks tone::danger, the same pair as the debit and
// credit tiles of the cards, so a change here should be matched there.
const CellLook kPlain{};
const CellLook kBold{Role::strong, {}};
const CellLook kHead{Role::overline, {}};
const CellLook kDr{Role::toneText, tone::success};
const CellLook kCr{Role::toneText, tone::danger};
const CellLook kBoldDr{Role::strong, tone::success};
const CellLook kBoldCr{Role::strong, tone::danger};

// Picks the label() overload from what the look holds. The role is tested first, since reading an
// empty optional is undefined; a colour without a role therefore has no effect.
QLabel* cellLabel(const QString& text, const QString& name, QWidget* parent, const CellLook& look) {
    if (!look.role) return label(text, name, parent);
    if (look.colour.isValid()) return label(text, name, parent, *look.role, look.colour);
    return label(text, name, parent, *look.role);
}

// Cells of a row laid out by the given stretches; money cells are right-aligned.
QFrame* cellsRow(const QStringList& texts, const QStringList& names, const std::vector<int>& stretches,
                 const std::vector<CellLook>& looks, QWidget* parent) {
    // The loop runs over texts, so names and stretches must be at least as long. Only looks may be
    // shorter: cells past its end are lettered plainly.
    auto* row = new QFrame(parent);
    auto* layout = new QHBoxLayout(row);
    for (int i = 0; i < texts.size(); ++i) {
        auto* l = cellLabel(texts[i], names[i], row, size_t(i) < looks.size() ? looks[size_t(i)] : kPlain);
        // The first cell is the row's caption and keeps the label's own alignment; the figures
        // after it go to the right, so that their digits line up down the column.
        if (i > 0) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(l, stretches[size_t(i)]);
    }
    return row;
}


} // namespace

// Builds the whole body afresh for each rendering and returns it without a parent, for showBody to
// place. The list comes from shownEntries, so it is already filtered, and it may hold kept day
// sums in place of single entries; figures must therefore come from the JournalFigures functions
// and not from list.size().
QWidget* JournalScreen::periodicBody(const std::vector<JournalEntry>& list) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("periodicBody"));
    auto* column = new QVBoxLayout(w);
    // The banner comes before the test for groups, so an empty period still shows its dates and
    // zero count above the empty state.
    column->addWidget(periodBanner(list));
    // Any mode other than monthly or quarterly is grouped by financial year, and the branches
    // below follow the same rule. The groups settle whether there is anything to show and supply
    // the cards; monthlyRows groups the list again for itself.
    const std::vector<Group> groups = viewMode() == ViewMode::monthly     ? groupByMonth(list)
                                      : viewMode() == ViewMode::quarterly ? groupByQuarter(list)
                                                                      : groupByFY(list);
    if (groups.empty()) {
        column->addWidget(emptyState());
    } else if (viewMode() == ViewMode::monthly) {
        column->addWidget(monthlyRows(list, w));
        // The total is summed from the list itself, not added up from the rows above it.
        column->addWidget(totalRow(list, w));
    } else if (viewMode() == ViewMode::quarterly) {
        for (const Group& q : groups) column->addWidget(quarterCard(q, w));
        column->addWidget(totalRow(list, w));
    } else {
        // No total row follows here: each year's card carries its own totals.
        for (const Group& y : groups) column->addWidget(fyCard(y, w));
    }
    // Takes up the spare height, so a short body stays at the top instead of spreading out.
    column->addStretch(1);
    return w;
}

// The dates are the screen's chosen period, not the first and last dates found in the list, while
// the count, the balance and both totals are of the list. With a type filter on, these figures
// therefore cover that type alone over the full period.
QWidget* JournalScreen::periodBanner(const std::vector<JournalEntry>& list) {
    auto* banner = new QFrame;
    banner->setObjectName(QStringLiteral("periodBanner"));
    theme::setRole(banner, Role::toneSweep, tone::teal);
    auto* row = new QHBoxLayout(banner);
    // Judged once over the whole list, so that the badge's text and its tone below cannot
    // disagree.
    const bool balanced = isBalanced(list);
    StatementViews::addBannerHeading(
        row, banner, {QStringLiteral("Period Summary"), QStringLiteral("bannerTitle"), Role::strong},
        {FinancialYear::shortDay(m_from.date()) + QStringLiteral(" – ") + FinancialYear::shortDay(m_to.date()),
         QStringLiteral("bannerPeriod"), Role::caption},
        {{QString::number(entryCount(list)) + QStringLiteral(" Entries"), QStringLiteral("bannerCount"),
          Role::bannerChip},
         {balanced ? QStringLiteral("Balanced ✓") : QStringLiteral("Unbalanced !"), QStringLiteral("bannerBalance"),
          Role::solidBadge, balanced ? tone::success : tone::danger}});
    auto* right = new QVBoxLayout;
    // Stacks a caption and its amount in the right-hand column. Calls append, so their order is
    // the order shown: debit above credit.
    const auto side = [&](const QString& caption, double amount, const QString& name) {
        auto* c = label(caption, QStringLiteral("bannerCaption"), banner, Role::caption);
        c->setAlignment(Qt::AlignRight);
        right->addWidget(c);
        auto* v = label(rupeeCompact(amount), name, banner, Role::sectionTitle);
        v->setAlignment(Qt::AlignRight);
        right->addWidget(v);
    };
    side(QStringLiteral("Total Debit"), sumDr(list), QStringLiteral("bannerDebit"));
    side(QStringLiteral("Total Credit"), sumCr(list), QStringLiteral("bannerCredit"));
    row->addLayout(right);
    return banner;
}

// One expanding tile per month under a heading row. The tile's head shows the month's figures, and
// its content is the type chips of that month's entries.
QWidget* JournalScreen::monthlyRows(const std::vector<JournalEntry>& list, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("monthRows"));
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    // The same 3:1:2:2 split is repeated by hand in each month's head below and in totalRow; all
    // three must change together or the columns drift apart.
    const std::vector<int> stretches = {3, 1, 2, 2};
    column->addWidget(cellsRow({QStringLiteral("Month"), QStringLiteral("Entries"), QStringLiteral("Debit (₹)"),
                                QStringLiteral("Credit (₹)")},
                               {QStringLiteral("monthHead"), QStringLiteral("monthHead"), QStringLiteral("monthHead"),
                                QStringLiteral("monthHead")},
                               stretches, {kBold, kBold, kBold, kBold}, w));
    const std::vector<Group> months = groupByMonth(list);
    // Runs parallel to months: fractions[i] is the bar of months[i].
    const std::vector<double> fractions = barFractions(months);
    for (std::size_t i = 0; i < months.size(); ++i) {
        const Group& m = months[i];
        // The group's key is a year and month, and adding a day makes it a full ISO date:
        // "2024-05" becomes 2024-05-01, shown as "May 2024".
        const QDate first = QDate::fromString(m.first + QStringLiteral("-01"), Qt::ISODate);
        auto* head = new QFrame;
        head->setObjectName(QStringLiteral("monthHeadRow"));
        auto* row = new QHBoxLayout(head);
        auto* name = new QVBoxLayout;
        // The English locale is named outright, so the month does not follow the language of the
        // user's system.
        name->addWidget(label(QLocale(QLocale::English).toString(first, QStringLiteral("MMMM yyyy")),
                              QStringLiteral("monthName"), head, Role::strong));
        auto* bar = new QProgressBar(head);
        bar->setObjectName(QStringLiteral("monthBar"));
        // A progress bar takes whole numbers only, so the fraction is shown in thousandths.
        bar->setRange(0, 1000);
        // Adding 0.5 before the cut to int rounds to the nearest step: 0.3337 gives 333.7, then
        // 334.2, so 334. A plain cut would give 333.
        bar->setValue(int(fractions[i] * 1000 + 0.5));
        // The unrounded fraction stays readable on the bar beside its rounded value.
        bar->setProperty("fraction", fractions[i]);
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        name->addWidget(bar);
        // The name and its bar share the first column's stretch of 3; the three cells after them
        // take 1, 2 and 2.
        row->addLayout(name, 3);
        const auto cell = [&](const QString& text, const QString& objectName, const CellLook& look) {
            auto* l = cellLabel(text, objectName, head, look);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return l;
        };
        row->addWidget(cell(QString::number(entryCount(m.second)), QStringLiteral("monthCount"), kPlain), 1);
        row->addWidget(cell(money(sumDr(m.second)), QStringLiteral("monthDebit"), kDr), 2);
        row->addWidget(cell(money(sumCr(m.second)), QStringLiteral("monthCredit"), kCr), 2);
        // A copy for the tile's lambda to own: months is local and gone once this method returns,
        // while the tile keeps the lambda.
        const std::vector<JournalEntry> entries = m.second;
        auto* tile = new ExpandTile(head, [entries](QWidget* p) { return typeChips(entries, p); }, w);
        tile->setObjectName(QStringLiteral("monthRow"));
        // The tile carries its group's key, as the quarter and year cards do, so each can be told
        // apart from others of the same object name.
        tile->setProperty("key", m.first);
        column->addWidget(tile);
    }
    return w;
}

// Closes the monthly and the quarterly view. Its stretches repeat those of monthlyRows so the
// totals stand under their columns.
QWidget* JournalScreen::totalRow(const std::vector<JournalEntry>& list, QWidget* parent) {
    auto* row = cellsRow({QStringLiteral("TOTAL"), QString::number(entryCount(list)), money(sumDr(list)),
                          money(sumCr(list))},
                         {QStringLiteral("totalLabel"), QStringLiteral("totalCount"), QStringLiteral("totalDebit"),
                          QStringLiteral("totalCredit")},
                         {3, 1, 2, 2}, {kBold, kBold, kBoldDr, kBoldCr}, parent);
    // Named after cellsRow returns, since that function names only the cells and not the row.
    row->setObjectName(QStringLiteral("totalRow"));
    theme::setRole(row, Role::panel, tone::tealTint);
    return row;
}

// The group's key holds both the year and the quarter; keyYear and keyQuarter take it apart. The
// quarter alone picks the accent, so the same quarter of two years has the same colour.
QWidget* JournalScreen::quarterCard(const Group& quarter, QWidget* parent) {
    const int year = keyYear(quarter.first);
    const QString q = keyQuarter(quarter.first);
    const QColor accent = quarterColor(q);
    auto* head = new QFrame;
    head->setObjectName(QStringLiteral("quarterHead"));
    auto* row = new QHBoxLayout(head);
    auto* square = new QFrame(head);
    square->setFixedSize(50, 50);
    square->setObjectName(QStringLiteral("quarterSquare"));
    theme::setRole(square, Role::washPanel, accent);
    auto* squareColumn = new QVBoxLayout(square);
    // The square is only 50 pixels high, so the column's margins and spacing are cut down to leave
    // room for the quarter's name and the badge below it.
    squareColumn->setContentsMargins(0, 2, 0, 2);
    squareColumn->setSpacing(0);
    auto* qName = label(q, QStringLiteral("quarterName"), square,
                        Role::strong, accent);
    qName->setAlignment(Qt::AlignCenter);
    squareColumn->addWidget(qName);
    auto* fy = label(quarterBadge(year), QStringLiteral("quarterBadge"), square,
                     Role::caption, accent);
    fy->setAlignment(Qt::AlignCenter);
    squareColumn->addWidget(fy);
    row->addWidget(square);
    auto* titles = new QVBoxLayout;
    titles->addWidget(label(quarterTitle(quarter.first), QStringLiteral("quarterTitle"), head,
                            Role::strong));
    titles->addWidget(
        label(quarterMonths(q), QStringLiteral("quarterMonths"), head, Role::muted));
    // The titles take all the spare width, which pushes the count and amount to the right edge.
    row->addLayout(titles, 1);
    auto* trailing = new QVBoxLayout;
    auto* count = label(QString::number(entryCount(quarter.second)) + QStringLiteral(" entries"),
                        QStringLiteral("quarterCount"), head, Role::caption);
    count->setAlignment(Qt::AlignRight);
    trailing->addWidget(count);
    // The amount is the debit sum alone; the credit sum appears among the tiles of the card's
    // content.
    auto* amount = label(rupeeCompact(sumDr(quarter.second)), QStringLiteral("quarterDebit"), head,
                         Role::strong);
    amount->setAlignment(Qt::AlignRight);
    trailing->addWidget(amount);
    row->addLayout(trailing);
    // Copied because quarter refers to a group local to periodicBody, which the card outlives.
    const std::vector<JournalEntry> entries = quarter.second;
    auto* card = new ExpandTile(
        head,
        [entries](QWidget* p) {
            // The content is made under the parent the tile passes in, and all its parts hang off
            // body, so they go when it goes.
            auto* body = new QWidget(p);
            auto* column = new QVBoxLayout(body);
            auto* tiles = new QHBoxLayout;
            // body is captured by value as a pointer; the lambda is used only while this content
            // is being built.
            const auto tile = [body](const QString& caption, double value, const QColor& colour, const QString& name) {
                auto* f = new QFrame(body);
                f->setObjectName(QStringLiteral("miniTile"));
                theme::setRole(f, Role::washPanel, colour);
                auto* c = new QVBoxLayout(f);
                c->addWidget(label(caption, QStringLiteral("miniCaption"), f,
                                   Role::caption, colour));
                c->addWidget(label(QStringLiteral("₹") + money(value), name, f,
                                   Role::strong, colour));
                return f;
            };
            // Equal stretches keep the two tiles the same width however long their amounts are.
            tiles->addWidget(tile(QStringLiteral("Total Debit"), sumDr(entries), tone::success, QStringLiteral("miniDebit")), 1);
            tiles->addWidget(tile(QStringLiteral("Total Credit"), sumCr(entries), tone::danger, QStringLiteral("miniCredit")),
                             1);
            column->addLayout(tiles);
            column->addWidget(typeChips(entries, body));
            return body;
        },
        parent);
    card->setObjectName(QStringLiteral("quarterCard"));
    card->setProperty("key", quarter.first);
    theme::setRole(card, Role::card);
    return card;
}

// Unlike the month and quarter tiles, this card does not expand: the band, tiles, quarterly table
// and chips are all built at once.
QWidget* JournalScreen::fyCard(const Group& year, QWidget* parent) {
    const int start = keyYear(year.first);
    // A reference is enough, as nothing made here keeps the entries after the method returns.
    const std::vector<JournalEntry>& entries = year.second;
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("fyCard"));
    card->setProperty("key", year.first);
    theme::setRole(card, Role::card);
    auto* column = new QVBoxLayout(card);

    auto* band = new QFrame(card);
    band->setObjectName(QStringLiteral("fyBand"));
    theme::setRole(band, Role::toneSweep, tone::teal);
    auto* bandRow = new QHBoxLayout(band);
    bandRow->addWidget(label(QStringLiteral("🏛"), QStringLiteral("fyIcon"), band, Role::headline));
    auto* titles = new QVBoxLayout;
    titles->addWidget(label(fyCardLabel(start), QStringLiteral("fyLabel"), band,
                            Role::sectionTitle));
    titles->addWidget(label(fyCardSpan(start), QStringLiteral("fySpan"), band, Role::caption));
    titles->addWidget(label(QString::number(entryCount(entries)) + QStringLiteral(" journal entries"),
                            QStringLiteral("fyCount"), band, Role::caption));
    bandRow->addLayout(titles, 1);
    auto* volume = new QVBoxLayout;
    auto* caption = label(QStringLiteral("Total Volume"), QStringLiteral("fyVolumeCaption"), band,
                          Role::caption);
    caption->setAlignment(Qt::AlignRight);
    volume->addWidget(caption);
    // Volume is the debit sum, not debit plus credit, which would count both sides of the books.
    auto* value = label(rupeeCompact(sumDr(entries)), QStringLiteral("fyVolume"), band,
                        Role::sectionTitle);
    value->setAlignment(Qt::AlignRight);
    volume->addWidget(value);
    bandRow->addLayout(volume);
    column->addWidget(band);

    auto* tiles = new QGridLayout;
    const auto tile = [card](const QString& icon, const QString& caption, const QString& text, const QColor& colour,
                             const QString& name) {
        auto* f = new QFrame(card);
        f->setObjectName(QStringLiteral("fyTile"));
        theme::setRole(f, Role::washPanel, colour);
        auto* r = new QHBoxLayout(f);
        r->addWidget(label(icon, QStringLiteral("fyTileIcon"), f, Role::toneText, colour));
        auto* c = new QVBoxLayout;
        c->addWidget(label(caption, QStringLiteral("fyTileCaption"), f,
                           Role::caption, colour));
        c->addWidget(label(text, name, f, Role::sectionTitle, colour));
        r->addLayout(c, 1);
        return f;
    };
    tiles->addWidget(tile(QStringLiteral("⬇"), QStringLiteral("Total Debit"), QStringLiteral("₹") + money(sumDr(entries)),
                          tone::success, QStringLiteral("fyDebit")),
                     0, 0);
    tiles->addWidget(tile(QStringLiteral("⬆"), QStringLiteral("Total Credit"),
                          QStringLiteral("₹") + money(sumCr(entries)), tone::danger, QStringLiteral("fyCredit")),
                     0, 1);
    // The second row of tiles holds counts, so these have no rupee sign and do not go through
    // money().
    tiles->addWidget(tile(QStringLiteral("📈"), QStringLiteral("Revenue Entries"),
                          QString::number(revenueCount(entries)), tone::accent, QStringLiteral("fyRevenue")),
                     1, 0);
    tiles->addWidget(tile(QStringLiteral("📉"), QStringLiteral("Cost Entries"), QString::number(costCount(entries)),
                          tone::pink, QStringLiteral("fyCost")),
                     1, 1);
    column->addLayout(tiles);

    column->addWidget(label(QStringLiteral("Quarterly Breakdown"), QStringLiteral("fyBreakdownTitle"), card,
                            Role::strong));
    auto* table = new QWidget(card);
    table->setObjectName(QStringLiteral("quarterTable"));
    auto* rows = new QVBoxLayout(table);
    rows->setContentsMargins(0, 0, 0, 0);
    // Without spacing the rows touch, and their alternating grounds read as continuous stripes.
    rows->setSpacing(0);
    rows->addWidget(cellsRow({QStringLiteral("Quarter"), QStringLiteral("Entries"), QStringLiteral("Debit"),
                              QStringLiteral("Credit")},
                             {QStringLiteral("qHead"), QStringLiteral("qHead"), QStringLiteral("qHead"),
                              QStringLiteral("qHead")},
                             {3, 1, 2, 2}, {kHead, kHead, kHead, kHead}, table));
    int n = 0;
    // Regroups this year's entries only, so the rows add up to the band's count and the tiles'
    // totals.
    for (const Group& q : groupByQuarter(entries)) {
        // Only the quarter part of the key is labelled, as the band already names the year.
        auto* r = cellsRow({quarterRowLabel(keyQuarter(q.first)), QString::number(entryCount(q.second)),
                            money(sumDr(q.second)), money(sumCr(q.second))},
                           {QStringLiteral("qLabel"), QStringLiteral("qCount"), QStringLiteral("qDebit"),
                            QStringLiteral("qCredit")},
                           {3, 1, 2, 2}, {kPlain, kPlain, kDr, kCr}, table);
        r->setObjectName(QStringLiteral("qRow"));
        // n++ yields the old value: the first row (n = 0) gets fillFaint, the second (n = 1)
        // tealTint, and so on by turns.
        theme::setRole(r, Role::surfaceGround, n++ % 2 ? tone::tealTint : tone::fillFaint);
        rows->addWidget(r);
    }
    column->addWidget(table);
    // These chips break down the whole year, not one quarter.
    column->addWidget(typeChips(entries, card));
    return card;
}
