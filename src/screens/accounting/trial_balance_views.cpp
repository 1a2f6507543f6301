// The trial balance's accounts view: the summary strip, the wide table and the narrow cards.

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "screens/accounting/journal_widgets.h"
#include "screens/accounting/statement_views.h"
#include "screens/accounting/trial_balance_screen.h"
#include "screens/accounting/trial_balance_style.h"
#include "services/statements/statement_format.h"
#include "utils/number_forms.h"
#include "widgets/empty_page.h"
#include "widgets/elided_label.h"
#include "widgets/theme_roles.h"

using namespace TrialBalanceStyle;
using JournalWidgets::label;
using StatementFormat::amount;

namespace {

// A side of the books is neither a gain nor a loss: the columns take the sides' tones.
QColor drTone() { return theme::amountTone(AmountSide::debit, 0); }
QColor crTone() { return theme::amountTone(AmountSide::credit, 0); }

// A figure above zero in its colour, else a grey dash.
QLabel* figure(double value, const QColor& colour, const QString& name, QWidget* parent, bool bold = false,
               bool compactForm = false) {
    // Zero and negative values both become the dash: 250 is printed, 0 and -50 are not. A caller
    // that wants a negative figure seen has to pass its absolute value.
    const bool shown = value > 0;
    // The dash stays light and grey even in a bold column, so that empty cells recede behind the
    // real figures.
    auto* l = label(shown ? (compactForm ? compact(value) : amount(value)) : QStringLiteral("—"), name, parent,
                    bold && shown ? Role::strong : Role::toneText, shown ? colour : tone::lineStrong);
    l->setProperty("colour", shown ? colour : tone::lineStrong);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// A label cut at its end when it does not fit, its whole text kept; bare, of a role, or of a role in a tone.
QLabel* elided(const QString& text, const QString& name, QWidget* parent, std::optional<Role> role = std::nullopt,
               const QColor& colour = {}) {
    // The label may show only the beginning of the text, so the whole of it is kept in the
    // "fullText" property.
    auto* l = new ElidedLabel(text, parent);
    l->setObjectName(name);
    l->setProperty("fullText", text);
    // The tone counts only together with a role; a valid colour without a role is ignored, and a
    // role without a valid colour keeps its own look.
    if (role && colour.isValid())
        theme::setRole(l, *role, colour);
    else if (role)
        theme::setRole(l, *role);
    return l;
}

// The value may be cut at its end, so a long amount does not force the strip wider than the
// window. The column of texts takes all the stretch, which leaves the icon at its natural width.
QWidget* card(const QString& icon, const QString& caption, const QString& value, const QColor& colour,
              const QString& name, QWidget* parent) {
    auto* c = new QFrame(parent);
    c->setObjectName(name);
    theme::setRole(c, Role::toneCard, colour);
    auto* row = new QHBoxLayout(c);
    row->setContentsMargins(10, 8, 10, 8);
    row->addWidget(label(icon, QStringLiteral("cardIcon"), c, Role::toneText, colour));
    auto* column = new QVBoxLayout;
    column->addWidget(label(caption, QStringLiteral("cardCaption"), c, Role::caption));
    column->addWidget(
        elided(value, QStringLiteral("cardValue"), c, Role::sectionTitle, colour));
    row->addLayout(column, 1);
    return c;
}

} // namespace

// Each cell's `flex` becomes its stretch in the layout: with 2, 1, 2 and 2 the first cell gets
// about two sevenths of the shared room. The side margins of 10 match those of the account rows
// and the period rows, so change them together.
QWidget* TrialBalanceStyle::accentBar(const QString& name, const std::vector<Cell>& cells, QWidget* parent,
                                      int trailing) {
    auto* bar = new QFrame(parent);
    bar->setObjectName(name);
    theme::setRole(bar, Role::panel, tone::teal);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 8, 10, 8);
    for (const Cell& c : cells) {
        // A cell left with an invalid colour, as `{}` gives, becomes a plain band caption; one
        // with a valid colour is set strong in that colour.
        auto* l = c.colour.isValid() ? label(c.text, c.name, bar, Role::strong, c.colour)
                                     : label(c.text, c.name, bar, Role::bandCaption);
        l->setAlignment(c.align | Qt::AlignVCenter);
        row->addWidget(l, c.flex);
    }
    // A fixed space after the last cell, outside the shares, so it does not shrink or grow with
    // the bar.
    if (trailing > 0) row->addSpacing(trailing);
    return bar;
}

namespace {

// The count and both sums cover the rows in the group it is given, which are the rows shown, so
// under a search they can be smaller than the type's full figures.
QWidget* typeHeader(const TrialBalanceGroup& g, QWidget* parent) {
    const QColor c = typeColour(g.type);
    auto* band = new QFrame(parent);
    band->setObjectName(QStringLiteral("typeHeader"));
    band->setProperty("type", g.type);
    theme::setRole(band, Role::washPanel, c);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(10, 6, 10, 6);
    row->addWidget(label(typeIcon(g.type), QStringLiteral("typeIcon"), band, Role::toneText, c));
    // Reads like "Asset  (3)". Its stretch of 1 is the only one in the band and pushes both sums
    // to the right edge.
    row->addWidget(label(g.type + QStringLiteral("  (") + QString::number(g.rows.size()) + u')',
                         QStringLiteral("typeName"), band, Role::strong, c),
                   1);
    row->addWidget(label(QStringLiteral("Dr: ") + NumberForms::screenMoney(TrialBalance::totalDr(g.rows)), QStringLiteral("typeDr"),
                         band, Role::strong, drTone()));
    row->addWidget(label(QStringLiteral("Cr: ") + NumberForms::screenMoney(TrialBalance::totalCr(g.rows)), QStringLiteral("typeCr"),
                         band, Role::strong, crTone()));
    return band;
}

// An account's line of the table or card of the narrow list, named `name`, on white or on the
// callers' `stripe` (every other one).
struct AccountLine {
    QFrame* row;
    QHBoxLayout* h;
};
// Returns the frame together with its still empty layout, so that the wide and the narrow row
// share ground, margins and the "code" property and add only their own cells. The layout belongs
// to the frame.
AccountLine accountLine(const QString& name, const TrialBalanceRow& r, bool striped, const QColor& stripe,
                        QWidget* parent) {
    auto* row = new QFrame(parent);
    row->setObjectName(name);
    row->setProperty("code", r.code);
    if (striped)
        theme::setRole(row, Role::surfaceGround, stripe);
    else
        theme::setRole(row, Role::surfaceGround);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(10, 6, 10, 6);
    return {row, h};
}

QWidget* wideRow(const TrialBalanceRow& r, int index, QWidget* parent) {
    // The odd rows get the stripe. The callers count from 0 within each type, so the first row
    // under a heading is plain.
    const auto [row, h] = accountLine(QStringLiteral("accountRow"), r, index % 2, tone::page, parent);
    // The stretches from here on, 1, 3, 1, 2, 2, 2, 2 and 2, repeat those of the "tableHeader"
    // bar. A column changed in one place has to be changed in the other.
    h->addWidget(label(r.code, QStringLiteral("codeCell"), row), 1);
    h->addWidget(elided(r.name, QStringLiteral("nameCell"), row), 3);
    const QColor c = typeColour(r.type);
    // The whole type: the badge is as wide as its word, however narrow the column would make it.
    auto* badge = JournalWidgets::badge(r.type, c, QStringLiteral("typeBadge"), row);
    badge->setMinimumWidth(badge->sizeHint().width());
    h->addWidget(badge, 1, Qt::AlignLeft);
    // An opening closer to zero than 0.001 counts as none, so a rounding remainder such as -0.0004
    // shows a dash. Any other is printed without its sign: -500 and 500 read the same in this
    // column.
    const bool noOpening = std::fabs(r.opening) < 0.001;
    auto* opening = label(noOpening ? QStringLiteral("—") : amount(std::fabs(r.opening)), QStringLiteral("openingCell"),
                          row);
    if (noOpening) theme::setRole(opening, Role::toneText, tone::lineStrong);
    opening->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(opening, 2);
    // The movements are set plain and the closing balances bold. An account without a balance on
    // one side shows the dash there.
    h->addWidget(figure(r.periodDr, drTone(), QStringLiteral("drCell"), row), 2);
    h->addWidget(figure(r.periodCr, crTone(), QStringLiteral("crCell"), row), 2);
    h->addWidget(figure(r.closingDr, drTone(), QStringLiteral("closingDrCell"), row, true), 2);
    h->addWidget(figure(r.closingCr, crTone(), QStringLiteral("closingCrCell"), row, true), 2);
    return row;
}

// Puts the wide row's figures into three columns: name and opening, then the debit side, then the
// credit side. All amounts are in the short form to fit the width.
QWidget* narrowRow(const TrialBalanceRow& r, int index, QWidget* parent) {
    const auto [row, h] = accountLine(QStringLiteral("accountCard"), r, index % 2, tone::fillFaint, parent);
    auto* left = new QVBoxLayout;
    left->addWidget(elided(r.name, QStringLiteral("nameCell"), row, Role::strong));
    // The opening is printed without its sign, and a zero one is written out here rather than
    // turned into a dash as in the wide table.
    left->addWidget(label(r.code + QStringLiteral("  ·  Op: ₹") + compact(std::fabs(r.opening)),
                          QStringLiteral("codeLine"), row, Role::caption));
    h->addLayout(left, 3);
    // The movement stands above the closing balance, as the column heading "Dr Mvt / Cl Dr" says;
    // the credit column follows the same order.
    auto* mid = new QVBoxLayout;
    mid->addWidget(figure(r.periodDr, drTone(), QStringLiteral("drCell"), row, false, true));
    mid->addWidget(figure(r.closingDr, drTone(), QStringLiteral("closingDrCell"), row, true, true));
    h->addLayout(mid, 2);
    auto* right = new QVBoxLayout;
    right->addWidget(figure(r.periodCr, crTone(), QStringLiteral("crCell"), row, false, true));
    right->addWidget(figure(r.closingCr, crTone(), QStringLiteral("closingCrCell"), row, true, true));
    h->addLayout(right, 2);
    return row;
}

} // namespace

// Built anew for each showing of the accounts, as a child of the strip holder; accountsBody puts
// it into the holder's layout. The cards follow the rows passed in, the line below them does not.
QWidget* TrialBalanceScreen::summaryStrip(const std::vector<TrialBalanceRow>& rows) {
    auto* strip = new QWidget(m_stripHolder);
    strip->setObjectName(QStringLiteral("summaryStrip"));
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    auto* cards = new QHBoxLayout;
    // The count gets one share of the width and the two amounts two each, as they hold the longer
    // texts.
    cards->addWidget(card(QStringLiteral("🌳"), QStringLiteral("Accounts"), QString::number(rows.size()), tone::teal,
                          QStringLiteral("cardAccounts"), strip),
                     1);
    cards->addWidget(card(QStringLiteral("Dr"), QStringLiteral("Total Debit"),
                          NumberForms::screenMoney(TrialBalance::totalDr(rows)), drTone(),
                          QStringLiteral("cardDebit"), strip),
                     2);
    cards->addWidget(card(QStringLiteral("Cr"), QStringLiteral("Total Credit"),
                          NumberForms::screenMoney(TrialBalance::totalCr(rows)), crTone(),
                          QStringLiteral("cardCredit"), strip),
                     2);
    column->addLayout(cards);

    // The verdict is on the whole book; a search narrows the totals above, never the test.
    const bool balanced = m_statement.bookIsBalanced();
    const QColor c = balanced ? tone::success : tone::danger;
    // The three names take the members of Verdict in their order: the band, its row and the text
    // label. The difference is written out in full only when the book does not balance.
    const auto [band, line, text] =
        StatementViews::verdictBand(QStringLiteral("balanceLine"), balanced ? QStringLiteral("✓") : QStringLiteral("⚠"),
                                    balanced ? QStringLiteral("Trial Balance is BALANCED")
                                             : QStringLiteral("Trial Balance is UNBALANCED  —  Difference: ₹") +
                                                   amount(m_statement.bookDifference()),
                                    c, strip);
    line->setContentsMargins(10, 6, 10, 6);
    text->setProperty("colour", c);
    // The chip names the present state, not what a click will do: "Active Only" means that the
    // accounts left out by the switch are hidden now. A click flips m_showAll and renders again,
    // so the next strip carries a new chip with the other text.
    auto* chip = JournalWidgets::button(m_showAll ? QStringLiteral("All Accounts") : QStringLiteral("Active Only"),
                                        QStringLiteral("showAllChip"), band, this, &TrialBalanceScreen::toggleShowAll);
    // Filled while every account shows, outlined while only the active ones do.
    JournalWidgets::markChip(chip, m_showAll, tone::teal);
    line->addWidget(chip);
    column->addWidget(band);
    return strip;
}

// Lays out a header bar, then for each type a band with its rows, then the grand total. The page
// has no parent yet; the caller places it.
QWidget* TrialBalanceScreen::wideAccounts(const std::vector<TrialBalanceRow>& rows) {
    const auto [list, column] = StatementViews::page(QStringLiteral("wideAccounts"), QMargins(12, 6, 12, 12));
    // Without spacing the bands and striped rows join into one table.
    column->setSpacing(0);
    // The empty colours make plain captions. The debit and credit headings carry tints of their
    // own, which the matching sums in the grand total repeat.
    column->addWidget(accentBar(QStringLiteral("tableHeader"),
                                {{QStringLiteral("Code"), 1, Qt::AlignLeft, {}},
                                 {QStringLiteral("Account Name"), 3, Qt::AlignLeft, {}},
                                 {QStringLiteral("Type"), 1, Qt::AlignLeft, {}},
                                 {QStringLiteral("Opening (₹)"), 2, Qt::AlignRight, {}},
                                 {QStringLiteral("Dr Mvt (₹)"), 2, Qt::AlignRight, tone::accentSoft},
                                 {QStringLiteral("Cr Mvt (₹)"), 2, Qt::AlignRight, tone::purpleSoft},
                                 {QStringLiteral("Closing Dr (₹)"), 2, Qt::AlignRight, tone::accentSoft},
                                 {QStringLiteral("Closing Cr (₹)"), 2, Qt::AlignRight, tone::purpleSoft}},
                                list));
    // The row index starts again at 0 in each group, so the stripes do not depend on the length of
    // the group before.
    for (const TrialBalanceGroup& g : TrialBalance::grouped(rows)) {
        column->addWidget(typeHeader(g, list));
        for (int i = 0; i < int(g.rows.size()); ++i) column->addWidget(wideRow(g.rows[size_t(i)], i, list));
    }
    // Adds up the rows passed in, so under a search this is the total of the accounts shown and
    // equals the amounts on the summary strip's cards.
    column->addWidget(accentBar(QStringLiteral("grandTotal"),
                                {{QStringLiteral("GRAND TOTAL"), 7, Qt::AlignLeft, tone::surface},
                                 {amount(TrialBalance::totalDr(rows)), 2, Qt::AlignRight, tone::accentSoft},
                                 {amount(TrialBalance::totalCr(rows)), 2, Qt::AlignRight, tone::purpleSoft}},
                                list));
    // Holds the table at the top when the rows do not fill the page.
    column->addStretch(1);
    return list;
}

// The narrow counterpart of wideAccounts: the same groups and totals, but each type is a card that
// folds, with its sums in the heading so that they remain visible when it is closed.
QWidget* TrialBalanceScreen::narrowAccounts(const std::vector<TrialBalanceRow>& rows) {
    const auto [list, column] = StatementViews::page(QStringLiteral("narrowAccounts"), QMargins(12, 6, 12, 12));
    for (const TrialBalanceGroup& g : TrialBalance::grouped(rows)) {
        const QColor c = typeColour(g.type);
        // Made without a parent and handed to the tile below, which shows it as its heading.
        auto* head = new QFrame;
        head->setObjectName(QStringLiteral("typeCardHead"));
        auto* h = new QHBoxLayout(head);
        auto* icon = label(typeIcon(g.type), QStringLiteral("typeIcon"), head, Role::iconSquare, c);
        icon->setContentsMargins(6, 6, 6, 6);
        h->addWidget(icon);
        auto* names = new QVBoxLayout;
        names->addWidget(label(g.type, QStringLiteral("typeName"), head, Role::strong, c));
        names->addWidget(label(QString::number(g.rows.size()) + QStringLiteral(" accounts"),
                               QStringLiteral("typeCount"), head, Role::caption));
        // The names take the stretch, so the icon stays at the left and the two sums at the right
        // edge.
        h->addLayout(names, 1);
        auto* sums = new QVBoxLayout;
        sums->addWidget(label(QStringLiteral("Dr: ") + NumberForms::screenMoney(TrialBalance::totalDr(g.rows)),
                              QStringLiteral("typeDr"), head, Role::strong, drTone()));
        sums->addWidget(label(QStringLiteral("Cr: ") + NumberForms::screenMoney(TrialBalance::totalCr(g.rows)),
                              QStringLiteral("typeCr"), head, Role::strong, crTone()));
        h->addLayout(sums);
        // The function that builds the body is kept by the tile and may run after this loop has
        // ended, when `g` no longer exists. It therefore captures its own copy of the rows.
        const std::vector<TrialBalanceRow> groupRows = g.rows;
        auto* tile = new JournalWidgets::ExpandTile(
            head,
            [groupRows](QWidget* parent) {
                // Everything inside hangs from `body`, which is itself a child of the parent the
                // tile passes in, so the rows go when the tile's content goes.
                auto* body = new QWidget(parent);
                auto* b = new QVBoxLayout(body);
                b->setContentsMargins(0, 0, 0, 6);
                b->setSpacing(0);
                auto* header = new QWidget(body);
                auto* hr = new QHBoxLayout(header);
                hr->setContentsMargins(10, 4, 10, 4);
                // The shares 3, 2 and 2 and the side margins of 10 are those of narrowRow, which
                // keeps the headings above their columns.
                hr->addWidget(label(QStringLiteral("Account"), QStringLiteral("colHead"), header), 3);
                auto* dr = label(QStringLiteral("Dr Mvt / Cl Dr"), QStringLiteral("colHead"), header,
                                 Role::toneText, drTone());
                dr->setAlignment(Qt::AlignRight);
                hr->addWidget(dr, 2);
                auto* cr = label(QStringLiteral("Cr Mvt / Cl Cr"), QStringLiteral("colHead"), header,
                                 Role::toneText, crTone());
                cr->setAlignment(Qt::AlignRight);
                hr->addWidget(cr, 2);
                b->addWidget(header);
                // Counting from 0 within the type keeps the first card plain, as in the wide
                // table.
                for (int i = 0; i < int(groupRows.size()); ++i) b->addWidget(narrowRow(groupRows[size_t(i)], i, body));
                return body;
            },
            list);
        tile->setObjectName(QStringLiteral("typeCard"));
        tile->setProperty("type", g.type);
        theme::setRole(tile, Role::toneCard, c);
        // The types start open, so all accounts can be read without a click.
        tile->setExpanded(true);
        column->addWidget(tile);
    }
    // Not an accentBar, because the two sums stand one above the other here. It keeps the names
    // "grandTotal" and "barCell" of the wide view, so a lookup by name works in both layouts.
    auto* total = new QFrame(list);
    total->setObjectName(QStringLiteral("grandTotal"));
    theme::setRole(total, Role::panel, tone::teal);
    auto* t = new QHBoxLayout(total);
    t->addWidget(
        label(QStringLiteral("GRAND TOTAL"), QStringLiteral("barCell"), total, Role::strong, tone::surface), 1);
    auto* sums = new QVBoxLayout;
    // The sums are written in full here, unlike the short forms in the cards above, and cover the
    // rows passed in.
    sums->addWidget(label(QStringLiteral("Dr: ₹") + amount(TrialBalance::totalDr(rows)), QStringLiteral("barCell"), total,
                          Role::strong, tone::accentSoft));
    sums->addWidget(label(QStringLiteral("Cr: ₹") + amount(TrialBalance::totalCr(rows)), QStringLiteral("barCell"), total,
                          Role::strong, tone::purpleSoft));
    t->addLayout(sums);
    column->addWidget(total);
    column->addStretch(1);
    return list;
}

// Serves two cases: accountsBody shows it when rows() is empty, be it for want of entries or
// because the search matches none, and renderBody offers it as the empty view. Each call makes a
// new page without a parent for the caller to place.
QWidget* TrialBalanceScreen::emptyState() {
    QWidget* w = emptyPage(new QWidget, {{QStringLiteral("🌳"), Role::emptyDisc, QStringLiteral("emptyIcon")},
                                         {QStringLiteral("No Account Balances"), Role::sectionTitle,
                                          QStringLiteral("emptyTitle")},
                                         {QStringLiteral("Record transactions to see account balances here"),
                                          Role::muted, QStringLiteral("emptyText")}});
    w->setObjectName(QStringLiteral("emptyState"));
    return w;
}
