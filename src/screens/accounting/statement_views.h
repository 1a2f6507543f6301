#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>

#include "services/statements/balance_sheet.h"
#include "widgets/theme_roles.h"

#include <QMargins>
#include <QStringList>
#include <vector>

class QFrame;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QVBoxLayout;
class QWidget;

namespace JournalWidgets {
class ExpandTile;
}

// The pieces the balance sheet and the profit and loss statement build their views from: figures,
// account rows, the expandable groups of a section and the rows of a periodic table. What the two
// statements show differently (which amount, which colour) comes in as arguments.
namespace StatementViews {

// A text of a summary banner: what it says, the name it is found by, its role (none: a bare label)
// and the tone of a toned role.
struct BannerText {
    QString text;
    QString name;
    std::optional<Role> role = std::nullopt;
    std::optional<QColor> tone = std::nullopt;
};
// The left of a periodic view's summary banner, taking the room `row` leaves: its title, the line
// under it (the range or the day) and a row of pills (the counts and the verdict).
void addBannerHeading(QHBoxLayout* row, QWidget* banner, const BannerText& title, const BannerText& line,
                      std::initializer_list<BannerText> pills);

// The short form of a figure, always its size: the callers add their own sign or colour.
QString compact(double x);
// "+₹…" from zero up, "-₹…" below it.
QString signedCompact(double x);
// "Q1", "Q2" or "Q3" where a period's label begins with one, else "Q4".
QString quarterOf(const QString& label);

// `items` with those whose `key` is in `fixed` first, in the order of `fixed`, then the others as
// they came.
template <class T, class Key>
std::vector<T> inFixedOrder(const std::vector<T>& items, const QStringList& fixed, Key key) {
    std::vector<T> out;
    for (const QString& known : fixed)
        for (const T& item : items)
            if (key(item) == known) out.push_back(item);
    for (const T& item : items)
        if (!fixed.contains(key(item))) out.push_back(item);
    return out;
}

// A view's page named `name` (no parent: the caller places it) and the column its cards stand in.
struct Page {
    QWidget* body;
    QVBoxLayout* column;
};
Page page(const QString& name, const QMargins& margins = QMargins(12, 8, 12, 12));

// A card, hero or banner named `name`, in one of the theme's sweeps (`Role::profitHero`…), its texts white.
QFrame* filledCard(const QString& name, Role role, QWidget* parent);

// A thin line between the parts of a row's detail.
QFrame* divider(QWidget* parent);

// A section's card named `name`: a heading of `icon`, `title` and `total` in `colour`, and the column
// the section's rows go in below it.
struct Section {
    QFrame* card;
    QVBoxLayout* column;
};
Section section(const QString& name, const QString& icon, const QString& title, const QString& total,
                const QColor& colour, QWidget* parent);
// The line a section without rows shows.
QLabel* sectionEmpty(const QString& text, QWidget* parent);

// A band washed in `colour` that gives a statement's verdict: `mark` and `text` in the colour (named
// "balanceIcon" and "balanceText"), and the row for what else the band holds.
struct Verdict {
    QFrame* band;
    QHBoxLayout* row;
    QLabel* text;
};
Verdict verdictBand(const QString& name, const QString& mark, const QString& text, const QColor& colour,
                    QWidget* parent);

// A thin bar filled to `share` (clamped to 0–1) in `colour`.
QProgressBar* shareBar(double share, const QColor& colour, QWidget* parent);
// A bold figure in `colour`, aligned right: a cell of a periodic row or total.
QLabel* rightCell(const QString& text, const QString& name, const QColor& colour, QWidget* parent);
// A row's closing mark (a tick, an arrow) in `colour`, in a column of its own.
QLabel* rowMark(const QString& text, const QString& name, const QColor& colour, QWidget* parent);

// An account's row: its code on a chip of `colour`, its name, `amountText` in
// `amountColour` and under them a bar filled to `share`.
QWidget* accountRow(const Account& account, const QString& amountText,
                    const QColor& amountColour, double share, const QColor& colour, QWidget* parent);

// A section's group of one sub-type, open: a heading with a dot, the sub-type and `sum` in `colour`,
// and under it a bar filled to `share` of the section and one row per account from `row`.
JournalWidgets::ExpandTile* groupTile(const AccountGroup& group, double sum, double share, const QColor& colour,
                                      std::function<QWidget*(const Account&, QWidget*)> row, QWidget* parent);

// How a row of a periodic table is named and outlined: `name`, with its period `label` and `accent`
// as properties; a card's grey outline on even rows and a light ring of `accent` on odd ones.
struct PeriodRowLook {
    QString name;
    QString label;
    QColor accent;
};

// A row of a periodic table, the `index`th: `heading` over a detail named `detailName` whose
// `column` `fill` builds when the row first opens.
JournalWidgets::ExpandTile* periodRow(QWidget* heading, const QString& detailName,
                                      std::function<void(QWidget* detail, QVBoxLayout* column)> fill,
                                      const PeriodRowLook& look, int index, QWidget* parent);

} // namespace StatementViews
