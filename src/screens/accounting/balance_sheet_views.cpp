// The balance sheet's views: the equation, the metrics, the sections and the equity of the as-of
// sheet, and the table of snapshots of a periodic view.

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>
#include <tuple>

#include "screens/accounting/balance_sheet_screen.h"
#include "screens/accounting/journal_widgets.h"
#include "widgets/statement_bars.h"
#include "screens/accounting/statement_views.h"
#include "screens/accounting/trial_balance_style.h"
#include "services/statements/statement_format.h"
#include "utils/number_forms.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

using JournalWidgets::label;
using StatementViews::compact;
using StatementViews::signedCompact;

namespace {
// The short form of the periodic rows, with its sign: "−₹1.5 K".
QString shortSigned(double x) { return (x < -0.005 ? QStringLiteral("−₹") : QStringLiteral("₹")) + compact(x); }
// Exact and signed: "−₹16,096.00".
QString rupees(double x) { return NumberForms::screenMoney(x); }

// Only the label stretches, which pushes the value to the right edge. The caller's name becomes
// the object name of the whole row, while its three parts are named alike in every row.
QWidget* line(const QString& icon, const QString& text, const QString& value, const QColor& colour,
              const QString& name, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 2, 0, 2);
    row->addWidget(label(icon, QStringLiteral("lineIcon"), w, Role::toneText, colour));
    row->addWidget(label(text, QStringLiteral("lineLabel"), w, Role::toneText, colour), 1);
    row->addWidget(label(value, QStringLiteral("lineValue"), w, Role::strong, colour));
    return w;
}

// A signed balance in the section's colour, one against its side in the theme's colour for that.
QWidget* accountRow(const Account& account, double balance, double largest, const QColor& colour, QWidget* parent) {
    // The bar's share uses the size of the balance without its sign, so an amount against its side
    // still has a length: −250 against a largest of 1000 gives 0.25. A largest of 0 gives an empty
    // bar instead of a division by zero.
    return StatementViews::accountRow(account, rupees(balance), theme::amountTone(AmountSide::balance, balance, colour),
                                      largest > 0 ? std::abs(balance) / largest : 0, colour, parent);
}

} // namespace

// The sign is dropped first because either side may be the larger. The test allows a small
// tolerance, since sums of doubles seldom meet exactly.
bool BalanceSheetScreen::Listed::balanced() const { return StatementFormat::withinPaisa(std::fabs(difference())); }

// Takes the sheet's balance as positive on the account's own normal side and turns it to the
// section's side. An asset with a credit normal side and a balance of 300 counts as −300, while a
// credit-normal liability of 300 stays 300 because both tests are false.
double BalanceSheetScreen::sideBalance(const BalanceSheet& sheet, const Account& account) {
    // Assets stand on the debit side, liabilities and equity on the credit side; an account whose
    // normal side is the other one counts against its section.
    const bool debitSection = account.accountType == QLatin1String("Asset");
    // Compared by exact text: anything other than "Debit" counts as a credit side.
    const bool debitNormal = account.normalBalance == QLatin1String("Debit");
    const double b = sheet.balance(account);
    return debitSection == debitNormal ? b : -b;
}

// The one source of the totals that the cards, the verdicts and the app bar compare. Assets 1000,
// liabilities 400, capital 500 and retained 100 give equity 600 and difference 0; with retained 80
// the difference is 20 and the sheet is unbalanced.
BalanceSheetScreen::Listed BalanceSheetScreen::listed(const BalanceSheet& sheet) {
    Listed out;
    for (const Account& a : sheet.sectionAccounts(QStringLiteral("Asset"))) out.assets += sideBalance(sheet, a);
    for (const Account& a : sheet.sectionAccounts(QStringLiteral("Liability")))
        out.liabilities += sideBalance(sheet, a);
    for (const Account& a : sheet.sectionAccounts(QStringLiteral("Equity"))) out.capital += sideBalance(sheet, a);
    // The profit or loss is not among the equity accounts, so it is added as its own part; without
    // it a sheet with a result would not meet the equation.
    out.retained = sheet.retainedPL();
    return out;
}

std::vector<AccountGroup> BalanceSheetScreen::orderedGroups(const QString& type, const std::vector<Account>& accounts) {
    // Only "Asset" picks the first list; every other type falls to the liability names. The texts
    // have to match the stored sub-types exactly, or a group is placed among the unknown ones.
    const QStringList fixed = type == QLatin1String("Asset")
                                  ? QStringList{QStringLiteral("Current Asset"), QStringLiteral("Fixed Asset"),
                                                QStringLiteral("Other Asset"), QStringLiteral("Other")}
                                  : QStringList{QStringLiteral("Current Liability"), QStringLiteral("Long-term Liability"),
                                                QStringLiteral("Other Liability"), QStringLiteral("Other")};
    return StatementViews::inFixedOrder(BalanceSheet::bySubType(accounts), fixed,
                                        [](const AccountGroup& g) { return g.subType; });
}

// ---- the snapshot view ----

QWidget* BalanceSheetScreen::snapshotBody() {
    // The cards are made as children of this body, so deleting it removes the whole view with
    // them.
    const auto [body, column] = StatementViews::page(QStringLiteral("snapshotBody"));
    column->addWidget(equationCard(body));
    column->addWidget(metricsStrip(body));
    // The wide form sets the assets beside the liabilities and equity, as the equation does; the
    // narrow form stacks the same four parts in the same order. A part added to one branch has to
    // be added to the other.
    if (isWide()) {
        auto* columns = new QWidget(body);
        columns->setObjectName(QStringLiteral("wideSections"));
        auto* row = new QHBoxLayout(columns);
        row->setContentsMargins(0, 0, 0, 0);
        auto* left = new QVBoxLayout;
        left->addWidget(section(QStringLiteral("Asset"), columns));
        // The stretch takes up the spare height, so the shorter column stays at the top instead of
        // spreading its cards.
        left->addStretch(1);
        auto* right = new QVBoxLayout;
        right->addWidget(section(QStringLiteral("Liability"), columns));
        right->addWidget(equityCard(columns));
        right->addWidget(balanceRow(columns));
        right->addStretch(1);
        row->addLayout(left, 1);
        row->addLayout(right, 1);
        column->addWidget(columns);
    } else {
        auto* one = new QWidget(body);
        one->setObjectName(QStringLiteral("narrowSections"));
        auto* list = new QVBoxLayout(one);
        list->setContentsMargins(0, 0, 0, 0);
        list->addWidget(section(QStringLiteral("Asset"), one));
        list->addWidget(section(QStringLiteral("Liability"), one));
        list->addWidget(equityCard(one));
        list->addWidget(balanceRow(one));
        column->addWidget(one);
    }
    column->addStretch(1);
    return body;
}

QWidget* BalanceSheetScreen::equationCard(QWidget* parent) {
    // Summed from the same rows the sections below list, so the three figures agree with the
    // section totals.
    const Listed sums = listed(m_sheet);
    const bool balanced = sums.balanced();
    auto* card = StatementViews::filledCard(QStringLiteral("equationCard"),
                                            balanced ? Role::balancedHero : Role::lossBand, parent);
    auto* row = new QHBoxLayout(card);
    // The three parts have equal stretch and share the width evenly, while the signs between them
    // have none and keep their own size. Both lambdas copy the card and row pointers.
    const auto part = [card, row](const QString& icon, double value, const QString& caption, const QString& name) {
        auto* column = new QVBoxLayout;
        column->addWidget(label(icon, QStringLiteral("eqIcon"), card), 0, Qt::AlignHCenter);
        column->addWidget(label(rupees(value), name, card, Role::sectionTitle),
                          0, Qt::AlignHCenter);
        column->addWidget(label(caption, QStringLiteral("eqCaption"), card, Role::caption), 0,
                          Qt::AlignHCenter);
        row->addLayout(column, 1);
    };
    const auto op = [card, row](const QString& sign) {
        row->addWidget(label(sign, QStringLiteral("eqOp"), card, Role::mark));
    };
    part(QStringLiteral("🏦"), sums.assets, QStringLiteral("ASSETS"), QStringLiteral("eqAssets"));
    op(QStringLiteral("="));
    part(QStringLiteral("💳"), sums.liabilities, QStringLiteral("LIABILITIES"), QStringLiteral("eqLiabilities"));
    op(QStringLiteral("+"));
    // Capital and retained result together, as the equation needs: 500 and −120 show as 380.
    part(QStringLiteral("◔"), sums.equity(), QStringLiteral("EQUITY"), QStringLiteral("eqEquity"));
    row->addWidget(label(balanced ? QStringLiteral("✓") : QStringLiteral("!"), QStringLiteral("eqBadge"), card,
                         Role::sectionTitle));
    return card;
}

QWidget* BalanceSheetScreen::metricsStrip(QWidget* parent) {
    // The last two entries change with the figures but keep their object names, so statPL and
    // statCheck can be looked up in either state.
    const Listed sums = listed(m_sheet);
    const double pl = sums.retained;
    const bool balanced = sums.balanced();
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("metricsStrip"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 8, 0, 8);
    // A result of exactly 0 counts as a profit. The fourth card changes its number as well as its
    // caption: a balanced sheet shows total equity there, an unbalanced one shows assets less
    // liabilities less equity.
    const std::tuple<QString, QString, double, QColor, QString> cards[] = {
        {QStringLiteral("🏦"), QStringLiteral("Total Assets"), sums.assets, tone::accent, QStringLiteral("statAssets")},
        {QStringLiteral("💳"), QStringLiteral("Liabilities"), sums.liabilities, tone::danger,
         QStringLiteral("statLiabilities")},
        pl >= 0 ? std::tuple{QStringLiteral("↗"), QStringLiteral("Net Profit"), pl, tone::success, QStringLiteral("statPL")}
                : std::tuple{QStringLiteral("↘"), QStringLiteral("Net Loss"), pl, theme::amountTone(AmountSide::result, pl),
                             QStringLiteral("statPL")},
        balanced ? std::tuple{QStringLiteral("✔"), QStringLiteral("Balanced ✓"), sums.equity(), tone::teal,
                              QStringLiteral("statCheck")}
                 : std::tuple{QStringLiteral("⚠"), QStringLiteral("Difference"), sums.difference(), tone::danger,
                              QStringLiteral("statCheck")}};
    for (const auto& [icon, caption, value, colour, name] : cards) {
        auto* card = new QFrame(strip);
        card->setObjectName(name);
        theme::setRole(card, Role::card);
        auto* column = new QVBoxLayout(card);
        column->addWidget(label(icon, QStringLiteral("statIcon"), card, Role::toneText, colour));
        auto* text = label(caption, QStringLiteral("statLabel"), card, Role::muted);
        // Lets the caption be narrower than its text; otherwise a long caption would set the least
        // width of its card and the four could not shrink evenly with the window.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(text);
        column->addWidget(label(compact(value), QStringLiteral("statValue"), card, Role::strong, colour));
        row->addWidget(card, 1);
    }
    return strip;
}

QWidget* BalanceSheetScreen::section(const QString& type, QWidget* parent) {
    const bool assets = type == QLatin1String("Asset");
    const QColor colour = assets ? tone::accent : tone::danger;
    const std::vector<Account> accounts = m_sheet.sectionAccounts(type);
    // Uses the same accounts and the same sign rule as listed(), so the header equals the matching
    // part of the equation.
    double total = 0;
    for (const Account& a : accounts) total += sideBalance(m_sheet, a);
    const auto [card, column] = StatementViews::section(
        assets ? QStringLiteral("assetsSection") : QStringLiteral("liabilitiesSection"),
        assets ? QStringLiteral("🏦") : QStringLiteral("💳"),
        assets ? QStringLiteral("ASSETS") : QStringLiteral("LIABILITIES"), rupees(total), colour, parent);
    // Returning here also protects the front() call below, which an empty list does not allow.
    if (accounts.empty()) {
        column->addWidget(StatementViews::sectionEmpty(QStringLiteral("No balances recorded"), card));
        return card;
    }
    // One scale for the whole section, so that bars in different groups can be compared. It relies
    // on the accounts coming largest first.
    const double largest = std::abs(m_sheet.balance(accounts.front()));
    for (const AccountGroup& group : orderedGroups(type, accounts)) {
        double sum = 0;
        // Signed like the total, so an account against its side lowers its group: 500 and −200
        // give 300.
        for (const Account& a : group.accounts) sum += sideBalance(m_sheet, a);
        // A local name for the member, as the lambda captures this sheet by reference without
        // taking the screen. It refers to m_sheet itself and not to a copy, while the scale and
        // colour, being locals, are copied.
        const BalanceSheet& sheet = m_sheet;
        // The group's share of the section: 300 of 1200 gives 0.25. A total of zero or below gives
        // 0, because a share of it would divide by zero or turn the sign around.
        column->addWidget(StatementViews::groupTile(
            group, sum, total > 0 ? sum / total : 0, colour,
            [&sheet, largest, colour](const Account& a, QWidget* body) {
                return accountRow(a, sideBalance(sheet, a), largest, colour, body);
            },
            card));
    }
    return card;
}

QWidget* BalanceSheetScreen::equityCard(QWidget* parent) {
    const double pl = m_sheet.retainedPL();
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("equityCard"));
    theme::setRole(card, Role::card);
    auto* column = new QVBoxLayout(card);
    auto* header = new QHBoxLayout;
    header->addWidget(label(QStringLiteral("EQUITY"), QStringLiteral("sectionTitle"), card, Role::strong, tone::success),
                      1);
    // The header, the capital line and the total line all read these sums, so the card cannot
    // disagree with itself or with the equation.
    const Listed sums = listed(m_sheet);
    header->addWidget(label(rupees(sums.equity()), QStringLiteral("equityTotal"), card, Role::strong,
                            theme::amountTone(AmountSide::balance, sums.equity(), tone::success)));
    column->addLayout(header);
    const std::vector<Account> accounts = m_sheet.sectionAccounts(QStringLiteral("Equity"));
    // Without equity accounts the capital part is left out and front() is not reached; the
    // retained line and the total still appear, as a result can exist without capital accounts.
    if (!accounts.empty()) {
        column->addWidget(line(QStringLiteral("◔"), QStringLiteral("Capital Accounts"), rupees(sums.capital),
                               theme::amountTone(AmountSide::balance, sums.capital, tone::success),
                               QStringLiteral("capitalLine"), card));
        // The equity rows have a scale of their own, so their bars do not compare with those of
        // the assets or liabilities.
        const double largest = std::abs(m_sheet.balance(accounts.front()));
        for (const Account& a : accounts)
            column->addWidget(accountRow(a, sideBalance(m_sheet, a), largest, tone::success, card));
    }
    auto* retained = new QWidget(card);
    retained->setObjectName(QStringLiteral("retainedLine"));
    auto* row = new QHBoxLayout(retained);
    row->setContentsMargins(0, 4, 0, 4);
    const QColor colour = theme::amountTone(AmountSide::result, pl);
    // The icon and the title test the same pl >= 0, so a result of 0 reads as a retained profit
    // with the upward arrow.
    row->addWidget(label(pl >= 0 ? QStringLiteral("↗") : QStringLiteral("↘"), QStringLiteral("retainedIcon"), retained,
                         Role::toneText, colour));
    auto* titles = new QVBoxLayout;
    titles->addWidget(label(pl >= 0 ? QStringLiteral("Retained Profit (P&L)") : QStringLiteral("Accumulated Loss (P&L)"),
                            QStringLiteral("retainedTitle"), retained, Role::strong, colour));
    titles->addWidget(label(QStringLiteral("Net Income · Expense accounts (cumulative)"),
                            QStringLiteral("retainedCaption"), retained, Role::caption));
    row->addLayout(titles, 1);
    row->addWidget(label(rupees(pl), QStringLiteral("retainedAmount"), retained, Role::strong, colour));
    column->addWidget(retained);
    // Closes the column: the capital line and the retained line above add up to this figure.
    column->addWidget(line(QString(), QStringLiteral("Total Equity"), rupees(sums.equity()),
                           theme::amountTone(AmountSide::balance, sums.equity(), tone::success),
                           QStringLiteral("totalEquityLine"), card));
    return card;
}

// States the verdict in words, from the same test as the badge of the equation card. The gap is
// given without its sign: assets 1000 against 400 and 580 reads as a difference of 20.
QWidget* BalanceSheetScreen::balanceRow(QWidget* parent) {
    const Listed sums = listed(m_sheet);
    const bool balanced = sums.balanced();
    return StatementViews::verdictBand(
               QStringLiteral("balanceRow"), balanced ? QStringLiteral("✔") : QStringLiteral("⚠"),
               balanced ? QStringLiteral("Balance Sheet is BALANCED  (A = L + E)")
                        : QStringLiteral("UNBALANCED  —  Difference: ") + rupees(std::fabs(sums.difference())),
               balanced ? tone::teal : tone::danger, parent)
        .band;
}

// ---- the periodic views ----

QWidget* BalanceSheetScreen::periodicBody() {
    const auto [body, column] = StatementViews::page(QStringLiteral("periodicBody"));
    // Needs at least one snapshot, as back() on an empty vector is undefined; renderBody reports
    // whether any are held. The last entry is taken as the latest, so the order of the dates in
    // startSubLoad matters. The reference holds because m_snapshots is not changed while the view
    // is built.
    const BalanceSheetSnapshot& latest = m_snapshots.back();
    // The banner judges this last snapshot only; an earlier one that is off shows in its own row.
    const bool balanced = listed(latest.sheet).balanced();
    const double pl = latest.sheet.retainedPL();
    auto* banner = StatementViews::filledCard(QStringLiteral("periodicBanner"),
                                              balanced ? Role::balancedHero : Role::lossBand, body);
    auto* bannerRow = new QHBoxLayout(banner);
    StatementViews::addBannerHeading(
        bannerRow, banner, {QStringLiteral("Latest Snapshot"), QStringLiteral("bannerCaption")},
        {QStringLiteral("As of ") + FinancialYear::longDay(latest.date.date()), QStringLiteral("bannerDate"),
         Role::strong},
        {{QString::number(m_snapshots.size()) + QStringLiteral(" Periods"), QStringLiteral("bannerCount"),
          Role::bannerChip},
         {balanced ? QStringLiteral("Balanced ✓") : QStringLiteral("Unbalanced !"), QStringLiteral("bannerVerdict"),
          Role::solidBadge, balanced ? tone::success : tone::danger}});
    // The letter after the amount tells profit from loss, so the figure does not depend on colour
    // alone; 0 is marked P.
    bannerRow->addLayout(StatementBars::bannerFigures(
        banner, QStringLiteral("Assets"), shortSigned(listed(latest.sheet).assets),
        QStringLiteral("bannerAssets"), signedCompact(pl) + (pl >= 0 ? QStringLiteral(" P") : QStringLiteral(" L")),
        QStringLiteral("bannerPL"), pl >= 0));
    column->addWidget(banner);
    // The four headings have to stay in step with the cells of snapshotRow: the names, the assets,
    // liabilities with equity, and the result.
    column->addWidget(
        StatementBars::periodTableHeader(body, tone::primary, {"Period", "Total Assets", "L + Equity", "P&L"}));
    // The position goes along with the snapshot because periodRow takes a row index.
    for (int n = 0; n < int(m_snapshots.size()); ++n) column->addWidget(snapshotRow(m_snapshots[size_t(n)], n, body));
    column->addStretch(1);
    return body;
}

QWidget* BalanceSheetScreen::snapshotRow(const BalanceSheetSnapshot& snap, int index, QWidget* parent) {
    const BalanceSheet& s = snap.sheet;
    const double pl = s.retainedPL();
    const Listed sums = listed(s);
    const bool balanced = sums.balanced();
    // Only the quarterly view colours its rows one by one, with the quarter read from the
    // snapshot's label, so the wording of that label matters here. The monthly and yearly views
    // share one accent.
    const QColor rowAccent = viewMode() == ViewMode::quarterly
                                 ? TrialBalanceStyle::quarterColour(StatementViews::quarterOf(snap.label))
                                 : tone::primary;
    // Follows the accent in the quarterly and yearly views, but a month keeps the plain ink colour
    // although its row accent is the primary tone.
    const QColor labelColour = viewMode() == ViewMode::quarterly ? rowAccent
                               : viewMode() == ViewMode::fyear   ? tone::primary
                                                             : tone::ink;
    // Made without a parent, as periodRow takes it together with the parent of the whole row;
    // until then nothing else owns it.
    auto* heading = new QWidget;
    heading->setObjectName(QStringLiteral("snapshotHeading"));
    auto* row = new QHBoxLayout(heading);
    auto* names = new QVBoxLayout;
    names->addWidget(label(snap.label, QStringLiteral("snapshotLabel"), heading, Role::strong, labelColour));
    names->addWidget(
        label(FinancialYear::longDay(snap.date.date()), QStringLiteral("snapshotDate"), heading, Role::caption, tone::inkFaint));
    row->addLayout(names, 1);
    // The second cell adds both kinds of equity to the liabilities, so in a balanced row it equals
    // the first: 400 + 600 beside 1000. shortSigned writes a minus only below −0.005, so a
    // rounding remainder of −0.004 does not read as negative.
    for (const auto& [text, name, colour] :
         {std::tuple{shortSigned(sums.assets), QStringLiteral("assetsCell"), tone::accent},
          std::tuple{shortSigned(sums.liabilities + sums.equity()), QStringLiteral("leCell"), tone::ink},
          std::tuple{signedCompact(pl), QStringLiteral("plCell"), pl >= 0 ? tone::success : tone::danger}})
        row->addWidget(StatementViews::rightCell(text, name, colour, heading), 1);
    row->addWidget(StatementViews::rowMark(balanced ? QStringLiteral("✔") : QStringLiteral("⚠"),
                                           QStringLiteral("snapshotMark"), balanced ? tone::success : tone::warning,
                                           heading));

    // The detail is filled by a function, which takes the sums, result and verdict as copies. It
    // therefore needs neither this method's locals nor the snapshot when it runs.
    return StatementViews::periodRow(
        heading, QStringLiteral("snapshotDetail"),
        [sums, pl, balanced](QWidget* detail, QVBoxLayout* column) {
            auto* eq = new QHBoxLayout;
            eq->addWidget(label(QStringLiteral("A: ") + shortSigned(sums.assets) + QStringLiteral("  =  L: ") +
                                    shortSigned(sums.liabilities) + QStringLiteral("  +  E: ") +
                                    shortSigned(sums.equity()),
                                QStringLiteral("detailEquation"), detail),
                          1);
            // The same verdict as the mark in the heading, but with the amount by which the sheet
            // is off.
            eq->addWidget(label(balanced ? QStringLiteral("Balanced ✓") : QStringLiteral("Off ₹") + compact(sums.difference()),
                                QStringLiteral("detailChip"), detail, Role::solidBadge, balanced ? tone::success : tone::warning));
            column->addLayout(eq);
            // The sheet's parts, a line, then the sums the equation compares.
            const std::tuple<QString, QString, double, QColor> lines[] = {
                {QStringLiteral("🏦"), QStringLiteral("Total Assets"), sums.assets, tone::accent},
                {QStringLiteral("💳"), QStringLiteral("Total Liabilities"), sums.liabilities, tone::danger},
                {QStringLiteral("◔"), QStringLiteral("Equity Accounts"), sums.capital,
                 theme::amountTone(AmountSide::balance, sums.capital, tone::success)},
                {pl >= 0 ? QStringLiteral("↗") : QStringLiteral("↘"),
                 pl >= 0 ? QStringLiteral("Retained Profit (P&L)") : QStringLiteral("Accumulated Loss"), pl,
                 theme::amountTone(AmountSide::result, pl, tone::teal)},
                {QStringLiteral("Σ"), QStringLiteral("Total Equity (incl. P&L)"), sums.equity(),
                 theme::amountTone(AmountSide::balance, sums.equity(), tone::success)},
                {QStringLiteral("⚖"), QStringLiteral("Total L + Equity"), sums.liabilities + sums.equity(),
                 tone::primary}};
            // The 6 is the length of the array and the 4 is the index of the first sum, before
            // which the divider goes. Adding or moving an entry means adjusting both. With capital
            // 500, retained 100 and liabilities 400, the sums after the divider are 600 and 1000.
            for (int i = 0; i < 6; ++i) {
                if (i == 4) column->addWidget(StatementViews::divider(detail));
                const auto& [icon, text, value, colour] = lines[i];
                // All six rows carry the same object name, so they are told apart by their order
                // or their label text.
                column->addWidget(line(icon, text, shortSigned(value), colour, QStringLiteral("dLine"), detail));
            }
        },
        {QStringLiteral("snapshotRow"), snap.label, rowAccent}, index, parent);
}
