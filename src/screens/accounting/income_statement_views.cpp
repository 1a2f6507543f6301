// The profit and loss statement's views: the hero and metric cards, the sections and the net, and
// the table of sub-periods of a periodic view.

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "screens/accounting/income_statement_screen.h"
#include "screens/accounting/journal_widgets.h"
#include "widgets/statement_bars.h"
#include "screens/accounting/statement_views.h"
#include "screens/accounting/trial_balance_style.h"
#include "services/statements/statement_format.h"
#include "utils/number_forms.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

using JournalWidgets::label;
using StatementFormat::amount;
using StatementViews::compact;
using StatementViews::signedCompact;

namespace {
// The pill over a filled card: white seen through.
QString pct(double x) { return QString::number(x, 'f', 1); }
QString day(const QDateTime& d) { return FinancialYear::longDay(d.date()); }

// Matches the exact, case-sensitive sub-type text; any other sub-type, "Other" among them, gets
// the muted ink.
QColor subTypeColour(const QString& subType) {
    if (subType == QLatin1String("COGS")) return tone::teal;
    if (subType == QLatin1String("Staff Cost")) return tone::purple;
    if (subType == QLatin1String("Operating Expense")) return tone::warning;
    return tone::inkMuted;
}

// An account's net on its section's side, signed, so that a section's rows add up to its total as
// printed (a Round Off with a debit balance reads "−₹0.22" under the income); a negative one in red.
QWidget* accountRow(const Account& account, double net, double scale, const QColor& colour, QWidget* parent) {
    // The red starts below −0.005, so a rounding residue such as −0.002 keeps the section's
    // colour. The share uses the absolute net: −250 on a scale of 1,000 gives 0.25. A scale of 0
    // gives 0 instead of a division by zero.
    return StatementViews::accountRow(account, NumberForms::screenMoney(net),
                                      net < -0.005 ? tone::danger : colour, scale > 0 ? std::abs(net) / scale : 0, colour,
                                      parent);
}

} // namespace

// ---- the statement view ----

QWidget* IncomeStatementScreen::statementBody() {
    const int side = isWide() ? 32 : 12;
    const auto [body, column] = StatementViews::page(QStringLiteral("statementBody"), QMargins(side, 8, side, 12));
    column->addWidget(heroCard(body));
    column->addWidget(metricsStrip(body));
    const IncomeStatement& s = m_statement;
    // One flag decides the whole layout below: whether the COGS section and the gross line appear,
    // and the title, total and grouping of the expense section. Keep these on the same flag, or
    // the expense heading could total a different set of accounts than its rows.
    const bool cogs = s.showsCogs();
    column->addWidget(sectionCard(QStringLiteral("revenueSection"), QStringLiteral("🏪"), QStringLiteral("REVENUE"),
                                  tone::success, s.totalRevenue(), IncomeStatement::revenueGroups(s.incomeAccounts()), true,
                                  body));
    if (cogs) {
        // sectionCard() takes groups, so the COGS accounts are wrapped in a single one; the
        // `false` passed below then lists them as plain rows without a tile around them.
        AccountGroup costs{QStringLiteral("COGS"), s.expenseAccounts(QStringLiteral("COGS"))};
        column->addWidget(sectionCard(QStringLiteral("cogsSection"), QStringLiteral("📦"),
                                      QStringLiteral("COST OF GOODS SOLD"), tone::teal, s.cogs(), {costs}, false, body));
        column->addWidget(grossProfitLine(body));
    }
    column->addWidget(sectionCard(QStringLiteral("expenseSection"), QStringLiteral("🧾"),
                                  cogs ? QStringLiteral("OPERATING EXPENSES") : QStringLiteral("EXPENSES"), tone::warning,
                                  cogs ? s.totalOpex() : s.totalExpenses(),
                                  IncomeStatement::expenseGroups(s.expenseAccounts(), cogs), true, body));
    column->addWidget(netProfitCard(body));
    column->addStretch(1);
    return body;
}

// The result at the top of the page. The icon, the title and the card's role carry the sign, so
// the amount is printed without one: a net of −1,250 reads NET LOSS with the figure for 1,250. A
// net of exactly 0 counts as a profit.
QWidget* IncomeStatementScreen::heroCard(QWidget* parent) {
    const IncomeStatement& s = m_statement;
    const double net = s.netProfit();
    auto* card = StatementViews::filledCard(QStringLiteral("heroCard"),
                                            net >= 0 ? Role::profitHero : Role::lossHero, parent);
    auto* row = new QHBoxLayout(card);
    auto* left = new QVBoxLayout;
    left->addWidget(label(net >= 0 ? QStringLiteral("↗") : QStringLiteral("↘"), QStringLiteral("heroIcon"), card));
    left->addWidget(label(net >= 0 ? QStringLiteral("NET PROFIT") : QStringLiteral("NET LOSS"),
                          QStringLiteral("heroTitle"), card, Role::strong));
    left->addWidget(label(QStringLiteral("₹") + amount(std::abs(net)), QStringLiteral("heroAmount"), card,
                          Role::headline));
    // A margin is a share of revenue, so with zero or negative revenue the chip is left out.
    if (s.totalRevenue() > 0)
        left->addWidget(label(pct(s.netMarginPct()) + QStringLiteral("% Net Margin"), QStringLiteral("heroMargin"),
                              card, Role::bannerChip),
                        0, Qt::AlignLeft);
    row->addLayout(left, 1);
    auto* stats = new QVBoxLayout;
    // Adds one caption-over-value block to the right-hand column. The given name goes on the
    // block, while the two labels inside share their names between blocks, so a single figure has
    // to be looked up through its block.
    const auto stat = [card, stats](const QString& caption, const QString& value, const QString& name) {
        auto* w = new QWidget(card);
        w->setObjectName(name);
        auto* c = new QVBoxLayout(w);
        c->setContentsMargins(0, 0, 0, 0);
        c->addWidget(label(caption, QStringLiteral("heroStatLabel"), w, Role::caption));
        c->addWidget(label(value, QStringLiteral("heroStatValue"), w, Role::strong));
        stats->addWidget(w);
    };
    stat(QStringLiteral("Revenue"), QStringLiteral("₹") + compact(s.totalRevenue()), QStringLiteral("heroRevenue"));
    stat(QStringLiteral("Expenses"), QStringLiteral("₹") + compact(s.totalExpenses()), QStringLiteral("heroExpenses"));
    // Gross margin is shown under the same condition as the COGS section and the gross line of
    // statementBody().
    if (s.showsCogs())
        stat(QStringLiteral("Gross Margin"), pct(s.grossMarginPct()) + QStringLiteral("%"), QStringLiteral("heroGross"));
    row->addLayout(stats);
    return card;
}

// Describes the cards as plain data first, then turns them into widgets in one loop, so both
// layouts share the same styling. With COGS there are two rows of three cards, otherwise one row
// of four.
QWidget* IncomeStatementScreen::metricsStrip(QWidget* parent) {
    const IncomeStatement& s = m_statement;
    const double net = s.netProfit();
    const QColor netColour = net >= 0 ? tone::successDeep : tone::danger;
    using Card = std::tuple<QString, QString, QString, QColor, QString>; // icon, label, value, colour, name
    // The net and margin cards are made before the branch because both layouts end with them, in
    // the same colour.
    const Card netCard{net >= 0 ? QStringLiteral("↗") : QStringLiteral("↘"),
                       net >= 0 ? QStringLiteral("Net Profit") : QStringLiteral("Net Loss"), compact(net), netColour,
                       QStringLiteral("cardNet")};
    // This card stays in place even when there is no revenue, unlike the margin chip of the hero
    // card, so that the rows keep their number of cards.
    const Card marginCard{QStringLiteral("%"), QStringLiteral("Net Margin"), pct(s.netMarginPct()) + QStringLiteral("%"),
                          netColour, QStringLiteral("cardMargin")};
    std::vector<std::vector<Card>> rows;
    if (s.showsCogs()) {
        const double gross = s.grossProfit();
        rows.push_back({Card{QStringLiteral("🏪"), QStringLiteral("Revenue"), compact(s.totalRevenue()), tone::success,
                             QStringLiteral("cardRevenue")},
                        Card{QStringLiteral("📦"), QStringLiteral("COGS"), compact(s.cogs()), tone::teal,
                             QStringLiteral("cardCogs")},
                        Card{QStringLiteral("Σ"), gross >= 0 ? QStringLiteral("Gross Profit") : QStringLiteral("Gross Loss"),
                             compact(gross), gross >= 0 ? tone::successDeep : tone::danger, QStringLiteral("cardGross")}});
        rows.push_back({Card{QStringLiteral("🧾"), QStringLiteral("Operating Exp."), compact(s.totalOpex()), tone::warning,
                             QStringLiteral("cardOpex")},
                        netCard, marginCard});
    } else {
        rows.push_back({Card{QStringLiteral("🏪"), QStringLiteral("Total Revenue"), compact(s.totalRevenue()), tone::success,
                             QStringLiteral("cardRevenue")},
                        Card{QStringLiteral("🧾"), QStringLiteral("Total Expenses"), compact(s.totalExpenses()), tone::warning,
                             QStringLiteral("cardExpenses")},
                        netCard, marginCard});
    }
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("metricsStrip"));
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 8, 0, 8);
    for (const auto& cards : rows) {
        auto* row = new QHBoxLayout;
        for (const auto& [icon, caption, value, colour, name] : cards) {
            // The object name tells the cards apart; the metricCard property is what they have in
            // common.
            auto* card = new QFrame(strip);
            card->setObjectName(name);
            card->setProperty("metricCard", true);
            theme::setRole(card, Role::card);
            auto* c = new QVBoxLayout(card);
            auto* head =
                label(icon + QStringLiteral(" ") + caption, QStringLiteral("cardLabel"), card, Role::muted);
            // With the horizontal policy on Ignored the caption's text length no longer sets a
            // minimum width for the card. Without it a long caption such as "Operating Exp." could
            // push its card wider than its neighbours or stop the strip from shrinking.
            head->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            c->addWidget(head);
            c->addWidget(label(value, QStringLiteral("cardValue"), card, Role::strong, colour));
            row->addWidget(card, 1);
        }
        column->addLayout(row);
    }
    return strip;
}

// Builds one titled section. The caller supplies the heading's total, and nothing here checks it
// against the rows, so total and groups must describe the same accounts. The rows take their
// figures from m_statement.net().
QWidget* IncomeStatementScreen::sectionCard(const QString& name, const QString& icon, const QString& title,
                                            const QColor& colour, double total, const std::vector<AccountGroup>& groups,
                                            bool grouped, QWidget* parent) {
    const auto [card, column] =
        StatementViews::section(name, icon, title, NumberForms::screenMoney(total), colour, parent);
    // The largest absolute net over all groups, so that bars can be compared across the whole
    // section and not just within a group. Nets of 800, −200 and 400 give a scale of 800 and
    // shares of 1, 0.25 and 0.5.
    double scale = 0;
    for (const AccountGroup& g : groups)
        for (const Account& a : g.accounts) scale = std::max(scale, std::abs(m_statement.net(a)));
    // Looking at the groups' count is not enough: the COGS section passes one group even when it
    // has no accounts. If no group holds an account, the card shows its heading and one message.
    bool any = false;
    for (const AccountGroup& g : groups) any = any || !g.accounts.empty();
    if (!any) {
        column->addWidget(StatementViews::sectionEmpty(QStringLiteral("No activity in this period"), card));
        return card;
    }
    const IncomeStatement& s = m_statement;
    for (const AccountGroup& group : groups) {
        if (!grouped) {
            for (const Account& a : group.accounts) column->addWidget(accountRow(a, s.net(a), scale, colour, card));
            continue;
        }
        // The revenue section is recognised by its colour alone: tone::success gives all its
        // groups that colour, any other colour leads to a lookup by sub-type. A new section
        // colour, or a new one for revenue, changes which branch is taken.
        const QColor groupColour = colour == tone::success ? tone::success : subTypeColour(group.subType);
        // Signed nets are added, so an account on the opposite side lowers its group's sum.
        double sum = 0;
        for (const Account& a : group.accounts) sum += s.net(a);
        // The group's share of the section total, never below 0: a sum of 250 in a total of 1,000
        // gives 0.25, a sum of −50 gives 0. A total of zero or less gives 0 for all the groups,
        // which also avoids dividing by zero.
        column->addWidget(StatementViews::groupTile(
            group, sum, total > 0 ? std::max(sum, 0.0) / total : 0, groupColour,
            [&s, scale, groupColour](const Account& a, QWidget* body) {
                // `s` refers to the member m_statement, so this reads the statement the screen
                // holds at the time of the call. The scale and the colour are locals of this
                // method and are captured by value, so they stay valid after it returns.
                return accountRow(a, s.net(a), scale, groupColour, body);
            },
            card));
    }
    return card;
}

// The step between the COGS section and the operating expenses, added by statementBody() only when
// COGS are shown. The arrow and the colour carry the sign, since the amount is printed as an
// absolute value.
QWidget* IncomeStatementScreen::grossProfitLine(QWidget* parent) {
    const IncomeStatement& s = m_statement;
    const double gross = s.grossProfit();
    const QColor colour = gross >= 0 ? tone::successDeep : tone::danger;
    auto* w = new QFrame(parent);
    w->setObjectName(QStringLiteral("grossProfitLine"));
    theme::setRole(w, Role::washPanel, colour);
    auto* row = new QHBoxLayout(w);
    row->addWidget(label(gross >= 0 ? QStringLiteral("↑") : QStringLiteral("↓"), QStringLiteral("grossIcon"), w,
                         Role::toneText, colour));
    auto* titles = new QVBoxLayout;
    titles->addWidget(label(QStringLiteral("GROSS PROFIT"), QStringLiteral("grossTitle"), w, Role::strong, colour));
    // The margin is worked out here from the two figures: a gross of 400 on a revenue of 1,600
    // reads "25.0% margin". The check on revenue guards the division.
    if (s.totalRevenue() > 0)
        titles->addWidget(label(pct(gross / s.totalRevenue() * 100) + QStringLiteral("% margin"),
                                QStringLiteral("grossMargin"), w, Role::toneText, colour));
    row->addLayout(titles, 1);
    row->addWidget(label(QStringLiteral("₹") + amount(std::abs(gross)), QStringLiteral("grossAmount"), w,
                         Role::strong, colour));
    return w;
}

// Closes the page with the same net as the hero card, so both follow the rule that 0 is a profit
// and the amount is unsigned. A loss takes the lossBand role here, where the hero card takes
// lossHero.
QWidget* IncomeStatementScreen::netProfitCard(QWidget* parent) {
    const IncomeStatement& s = m_statement;
    const double net = s.netProfit();
    auto* card = StatementViews::filledCard(QStringLiteral("netProfitCard"),
                                            net >= 0 ? Role::profitHero : Role::lossBand, parent);
    auto* column = new QVBoxLayout(card);
    auto* head = new QHBoxLayout;
    head->addWidget(label(net >= 0 ? QStringLiteral("✔") : QStringLiteral("✘"), QStringLiteral("netIcon"), card));
    head->addWidget(label(net >= 0 ? QStringLiteral("NET PROFIT") : QStringLiteral("NET LOSS"),
                          QStringLiteral("netTitle"), card, Role::strong),
                    1);
    column->addLayout(head);
    column->addWidget(label(QStringLiteral("₹") + amount(std::abs(net)), QStringLiteral("netAmount"), card,
                            Role::headline));
    if (s.totalRevenue() > 0)
        column->addWidget(label(pct(s.netMarginPct()) + QStringLiteral("% margin"), QStringLiteral("netMargin"), card));
    // Names the range the figures stand for, from the same two dates that exportTables() passes
    // on.
    column->addWidget(label(QStringLiteral("for ") + day(m_from) + QStringLiteral(" – ") + day(m_to),
                            QStringLiteral("netPeriod"), card, Role::caption));
    return card;
}

// ---- the periodic views ----

QWidget* IncomeStatementScreen::periodicBody() {
    // The banner and the TOTAL row are summed from the sub-periods and not taken from m_statement,
    // so they agree with the rows between them. `largest` starts at 0 and therefore never goes
    // negative; subPeriodRow() measures its revenue bars against it.
    double revenue = 0, expenses = 0, largest = 0;
    for (const IncomeStatementPeriod& p : m_periods) {
        revenue += p.statement.totalRevenue();
        expenses += p.statement.totalExpenses();
        largest = std::max(largest, p.statement.totalRevenue());
    }
    const double net = revenue - expenses;
    const auto [body, column] = StatementViews::page(QStringLiteral("periodicBody"));
    auto* banner = StatementViews::filledCard(QStringLiteral("periodicBanner"),
                                              net >= 0 ? Role::profitHero : Role::lossBand, body);
    auto* bannerRow = new QHBoxLayout(banner);
    // The last chip shows a margin or a loss: revenue 2,000 and expenses 1,500 leave a net of 500
    // and read "25.0% Margin", while a net below zero reads "Net Loss" without a percentage. A net
    // of 0 or more without revenue reads "0.0% Margin", as the inner check avoids the division.
    StatementViews::addBannerHeading(
        bannerRow, banner, {QStringLiteral("Period Summary"), QStringLiteral("bannerTitle"), Role::strong},
        {day(m_from) + QStringLiteral(" – ") + day(m_to), QStringLiteral("bannerPeriod")},
        {{QString::number(m_periods.size()) + QStringLiteral(" Periods"), QStringLiteral("bannerCount"),
          Role::bannerChip},
         {net >= 0 ? pct(revenue > 0 ? net / revenue * 100 : 0) + QStringLiteral("% Margin") : QStringLiteral("Net Loss"),
          QStringLiteral("bannerMargin"), Role::bannerChip}});
    bannerRow->addLayout(StatementBars::bannerFigures(
        banner, QStringLiteral("Total Revenue"), QStringLiteral("₹") + compact(revenue), QStringLiteral("bannerRevenue"),
        signedCompact(net) + (net >= 0 ? QStringLiteral(" Profit") : QStringLiteral(" Loss")), QStringLiteral("bannerNet"),
        net >= 0));
    column->addWidget(banner);
    // The four headings stand over the name column and the three figure cells that subPeriodRow()
    // lays out; a column added in one place has to be added in the other and in the total row
    // below.
    column->addWidget(StatementBars::periodTableHeader(body, tone::success, {"Period", "Revenue", "Expenses", "Net P&L"}));
    // Rows keep the order of m_periods, which is the order in which startSubLoad() received its
    // ranges.
    for (int n = 0; n < int(m_periods.size()); ++n)
        column->addWidget(subPeriodRow(m_periods[size_t(n)], n, largest, body));

    auto* total = new QFrame(body);
    total->setObjectName(QStringLiteral("periodicTotalRow"));
    theme::setRole(total, Role::washPanel, net >= 0 ? tone::successDeep : tone::danger);
    auto* totalRow = new QHBoxLayout(total);
    totalRow->addWidget(label(QStringLiteral("TOTAL"), QStringLiteral("totalLabel"), total,
                              Role::strong),
                        1);
    // The plus sign is added by hand so that a profit shows its direction; a negative net gets its
    // sign from the money format. The colours follow the same test as the banner, so a net of 0
    // shows a plus and the success tone.
    for (const auto& [text, colour, name] :
         {std::tuple{NumberForms::screenMoney(revenue), tone::success, QStringLiteral("totalRevenue")},
          std::tuple{NumberForms::screenMoney(expenses), tone::danger, QStringLiteral("totalExpenses")},
          std::tuple{(net >= 0 ? QStringLiteral("+") : QString()) + NumberForms::screenMoney(net),
                     net >= 0 ? tone::successDeep : tone::danger, QStringLiteral("totalNet")}}) {
        totalRow->addWidget(StatementViews::rightCell(text, name, colour, total), 1);
    }
    // The sub-period rows end in a trend mark and this row has none; the space fills that place at
    // the right edge so the figures stay near their columns.
    totalRow->addSpacing(24);
    column->addWidget(total);
    column->addStretch(1);
    return body;
}

// One sub-period: a heading with the three figures, and a callback that fills the detail below it.
// Both read the statement of this period alone and not the whole range's m_statement.
QWidget* IncomeStatementScreen::subPeriodRow(const IncomeStatementPeriod& period, int index, double largestRevenue,
                                             QWidget* parent) {
    const IncomeStatement& s = period.statement;
    const double net = s.netProfit();
    // In the quarterly view the colour comes from the quarter found in the label, so that view
    // depends on the label's text. The yearly view has one colour for all rows, and the remaining
    // case uses plain ink.
    const QColor labelColour = viewMode() == ViewMode::quarterly
                                   ? TrialBalanceStyle::quarterColour(StatementViews::quarterOf(period.range.label))
                               : viewMode() == ViewMode::fyear ? tone::success
                                                               : tone::ink;
    // Built once for two places: a narrow screen drops the dates from the heading, but the detail
    // still shows them.
    const QString dates = day(period.range.from) + QStringLiteral(" – ") + day(period.range.to);
    // Created without a parent, unlike the other widgets here; it is handed to periodRow() at the
    // end, which has to place it in the row. An early return added in between would leak it.
    auto* heading = new QWidget;
    heading->setObjectName(QStringLiteral("subPeriodHeading"));
    auto* row = new QHBoxLayout(heading);
    auto* names = new QVBoxLayout;
    names->addWidget(label(period.range.label, QStringLiteral("subPeriodLabel"), heading,
                           viewMode() == ViewMode::fyear ? Role::sectionTitle : Role::strong, labelColour));
    if (!isNarrow()) names->addWidget(label(dates, QStringLiteral("subPeriodDates"), heading, Role::caption, tone::inkFaint));
    // Only the monthly view draws the bar. The 0.001 keeps the divisor above zero when no month
    // has revenue: 0 / 0.001 is 0. For real figures it hardly matters, as the best month with
    // 5,000 gives 5,000 / 5,000.001, just under 1.
    if (viewMode() == ViewMode::monthly)
        names->addWidget(
            StatementViews::shareBar(s.totalRevenue() / (std::max(largestRevenue, 0.0) + 0.001), tone::success, heading));
    row->addLayout(names, 1);
    // The cells have the same stretch as the name column, so the four columns share the width
    // evenly, as in the total row.
    for (const auto& [text, colour, name] :
         {std::tuple{QStringLiteral("₹") + compact(s.totalRevenue()), tone::success, QStringLiteral("revenueCell")},
          std::tuple{QStringLiteral("₹") + compact(s.totalExpenses()), tone::warning, QStringLiteral("expensesCell")},
          std::tuple{signedCompact(net), net >= 0 ? tone::successDeep : tone::danger, QStringLiteral("netCell")}}) {
        row->addWidget(StatementViews::rightCell(text, name, colour, heading), 1);
    }
    row->addWidget(StatementViews::rowMark(net >= 0 ? QStringLiteral("↗") : QStringLiteral("↘"),
                                           QStringLiteral("trendIcon"), net >= 0 ? tone::successDeep : tone::danger, heading));

    // The callback holds its own copies of the statement, the net and the dates. `period` is a
    // reference into m_periods, which clearSubFigures() empties and a new load replaces, so
    // capturing it by reference could leave the callback with a dangling one.
    return StatementViews::periodRow(
        heading, QStringLiteral("subPeriodDetail"),
        [s, net, dates](QWidget* detail, QVBoxLayout* column) {
            auto* top = new QHBoxLayout;
            top->addWidget(label(QStringLiteral("📅 ") + dates, QStringLiteral("detailDates"), detail), 1);
            if (s.totalRevenue() > 0)
                top->addWidget(label(pct(s.netMarginPct()) + QStringLiteral("% margin"), QStringLiteral("detailMargin"),
                                     detail, Role::strong, net >= 0 ? tone::successDeep : tone::danger));
            column->addLayout(top);
            // Adds one line to the detail. A total line gets a tinted panel and strong text; the
            // totals pass an empty arrow, which leaves the arrow label out altogether.
            const auto line = [detail, column](const QString& arrow, const QString& name, double value,
                                               const QColor& colour, bool totalLine) {
                auto* w = new QFrame(detail);
                w->setObjectName(totalLine ? QStringLiteral("detailTotal") : QStringLiteral("detailLine"));
                if (totalLine) theme::setRole(w, Role::washPanel, colour);
                auto* r = new QHBoxLayout(w);
                r->setContentsMargins(6, 2, 6, 2);
                if (!arrow.isEmpty()) r->addWidget(label(arrow, QStringLiteral("detailArrow"), w, Role::toneText, colour));
                r->addWidget(label(name, QStringLiteral("detailName"), w, totalLine ? Role::strong : Role::toneText, colour), 1);
                // The minus is put before the rupee sign, and only from below −0.005, so a residue
                // that rounds to zero is not shown as negative.
                r->addWidget(label((value < -0.005 ? QStringLiteral("−₹") : QStringLiteral("₹")) + compact(value),
                                   QStringLiteral("detailValue"), w,
                                   Role::strong, colour));
                column->addWidget(w);
            };
            // Sorts sub-type totals into a given order of names, comparing the first element of
            // each pair.
            const auto ordered = [](const std::vector<std::pair<QString, double>>& map, const QStringList& fixed) {
                return StatementViews::inFixedOrder(map, fixed, [](const auto& e) { return e.first; });
            };
            for (const auto& [key, value] :
                 ordered(s.incomeBySubType(), {QStringLiteral("Operating Income"), QStringLiteral("Other Income"),
                                               QStringLiteral("Other")}))
                line(QStringLiteral("↑"), key, value, tone::success, false);
            line(QString(), QStringLiteral("Total Revenue"), s.totalRevenue(), tone::success, true);
            // Decided by this sub-period's own COGS amount, so one period can show the COGS and
            // gross lines while another leaves them out. At 0.01 or below, negative amounts
            // included, both lines are dropped.
            const bool cogs = s.cogs() > 0.01;
            if (cogs) {
                line(QStringLiteral("↓"), QStringLiteral("COGS"), s.cogs(), tone::teal, false);
                line(QString(), QStringLiteral("Gross Profit"), s.grossProfit(),
                     s.grossProfit() >= 0 ? tone::successDeep : tone::danger, true);
            }
            column->addWidget(StatementViews::divider(detail));
            // Used twice: as the order of the expense lines and as the test for their colour.
            // "Other" is in the list and so gets the muted ink from subTypeColour(), while a
            // sub-type not listed here gets the warning tone.
            const QStringList known{QStringLiteral("COGS"), QStringLiteral("Staff Cost"),
                                    QStringLiteral("Operating Expense"), QStringLiteral("Other")};
            for (const auto& [key, value] : ordered(s.expenseBySubType(), known)) {
                // COGS already has its line above the divider, and repeating it would make the
                // expenses look larger than their total. When that line was dropped, an entry for
                // COGS is kept here so that its amount still appears.
                if (cogs && key == QLatin1String("COGS")) continue;
                line(QStringLiteral("↓"), key, value, known.contains(key) ? subTypeColour(key) : tone::warning,
                     false);
            }
            // This is the full expense total, so when the gross lines are shown it is more than
            // the expense lines below the divider add up to, by the COGS listed above.
            line(QString(), QStringLiteral("Total Expenses"), s.totalExpenses(), tone::warning, true);
            column->addWidget(StatementViews::divider(detail));
            // The name tells profit from loss, so the value goes in as an absolute one and the
            // minus branch of `line` does not apply.
            line(QString(), net >= 0 ? QStringLiteral("Net Profit") : QStringLiteral("Net Loss"), std::abs(net),
                 net >= 0 ? tone::successDeep : tone::danger, true);
        },
        {QStringLiteral("subPeriodRow"), period.range.label, labelColour}, index, parent);
}
