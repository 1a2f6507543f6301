// The profit and loss screen: its hero and cards, sections, periodic views, loads and exports.

#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QToolButton>
#include <atomic>

#include "journal_fixture.h"
#include "screens/accounting/income_statement_screen.h"
#include "support/pdf_tools.h"
#include "support/xlsx_reader.h"
#include "utils/app_exception.h"
#include "support/sweep.h"
#include "widgets/theme_roles.h"

namespace journal_screens {
namespace {

// Builds one ledger account from plain literals. The text goes through fromLatin1, so these
// arguments must stay within Latin-1: a "₹" or a long dash would not survive the conversion.
Account account(const char* id, const char* code, const char* name, const char* type, const char* side,
                const char* subType = nullptr) {
    Account a(at(2026, 1, 1));
    a.accountId = QString::fromLatin1(id);
    a.accountCode = QString::fromLatin1(code);
    a.accountName = QString::fromLatin1(name);
    a.accountType = QString::fromLatin1(type);
    a.normalBalance = QString::fromLatin1(side);
    // Without a subtype the field keeps whatever the Account constructor gave it.
    if (subType) a.accountSubType = QString::fromLatin1(subType);
    return a;
}

// The ids "R", "G" and "X" are the keys the tests use in LedgerTotals, where each id maps to a
// pair of debit and credit: {"R", {0, 1000}} is sales of 1,000 and {"X", {500, 0}} is rent of 500.
// An account left out of the totals simply has no movement.
std::vector<Account> book() {
    return {account("R", "4001", "Sales", "Income", "Credit", "Operating Income"),
            account("G", "5001", "Purchases", "Expense", "Debit", "COGS"),
            account("X", "5101", "Rent", "Expense", "Debit", "Operating Expense")};
}

class IncomeStatementTest : public JournalTest {
protected:
    // Puts a screen on the router over a fixed ledger and waits for its first load. The totals
    // ignore the dates they are asked for, so a quarter or a month gets the same figures as the
    // whole period; the expected sums of the periodic views depend on that.
    IncomeStatementScreen* show(LedgerTotals totals, std::vector<Account> chart = book()) {
        IncomeStatementScreen::Source source;
        // The chart and the totals are captured by value because the screen calls these functions
        // again on later loads, long after show() has returned.
        source.accounts = [chart] { return chart; };
        source.totals = [totals](const QDateTime&, const QDateTime&) { return totals; };
        auto* screen = new IncomeStatementScreen(ctx(), nullptr, source);
        router->pushScreen(screen);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns a pointer. A screen that never became idle is therefore still
        // handed back.
        EXPECT_TRUE(waitIdle(screen));
        return screen;
    }
    // `loads` counts all loads since the screen was made, not the further ones to wait for: pass 2
    // after the first refresh, 3 after the next. The count keeps the wait from ending on the idle
    // state left by an earlier load, and a failed load counts as ended too.
    static bool waitIdle(IncomeStatementScreen* screen, int loads = 1) {
        return processEventsUntil(
            [&] { return screen->loadsEnded() >= loads && !screen->isLoading() && !screen->subLoading(); });
    }
    // Reads a label inside a named holder, because names such as "cardValue" and "sectionTotal"
    // occur in several holders. A missing holder or label gives "?", so a comparison fails instead
    // of crashing, and a test can expect "?" to say that the label must not be there.
    static QString in(const QWidget* screen, const char* holder, const char* name) {
        settle();
        const QWidget* h = screen->findChild<QWidget*>(QString::fromLatin1(holder));
        const QLabel* l = h ? h->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return l ? l->text() : QStringLiteral("?");
    }
    // True only when both buttons are enabled. They must exist under these names, since the
    // results of findChild are used without a check; the screen has to have its bar built before
    // this is called.
    static bool exportsEnabled(const QWidget* screen) {
        return screen->findChild<QToolButton*>(QStringLiteral("exportPdf"))->isEnabled() &&
               screen->findChild<QToolButton*>(QStringLiteral("exportExcel"))->isEnabled();
    }
    // Counts by the dynamic property "metricCard" and not by object name, as the cards have
    // different names. A widget without the property returns an invalid QVariant, which reads as
    // false.
    static int cards(const QWidget* screen) {
        settle();
        int n = 0;
        for (const QWidget* w : screen->findChildren<QWidget*>())
            if (w->property("metricCard").toBool()) ++n;
        return n;
    }
};

// With no movement the net is exactly zero, which falls on the profit side. The margin would
// divide by a revenue of zero: the card prints "0.0%" and the hero leaves its margin label out
// altogether.
TEST_F(IncomeStatementTest, AnEmptyPeriodIsAProfitOfNothing) {
    IncomeStatementScreen* screen = show({});
    ASSERT_TRUE(screen);
    EXPECT_EQ(in(screen, "heroCard", "heroTitle"), QStringLiteral("NET PROFIT"));
    EXPECT_EQ(in(screen, "heroCard", "heroAmount"), QStringLiteral("₹0.00"));
    EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("heroMargin")));
    EXPECT_EQ(cards(screen), 4);
    EXPECT_EQ(in(screen, "cardExpenses", "cardValue"), QStringLiteral("0.00"));
    EXPECT_EQ(in(screen, "cardMargin", "cardValue"), QStringLiteral("0.0%"));
    // One empty text comes from the revenue section and one from the expenses; the cost of goods
    // section is not built at all.
    EXPECT_EQ(texts(screen, QStringLiteral("sectionEmpty")),
              QStringList({QStringLiteral("No activity in this period"), QStringLiteral("No activity in this period")}));
    EXPECT_EQ(in(screen, "expenseSection", "sectionTitle"), QStringLiteral("EXPENSES"));
    EXPECT_EQ(in(screen, "expenseSection", "sectionTotal"), QStringLiteral("₹0.00"));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("cogsSection")));
    // The period is the one the screen starts with, as no test step sets it. This label joins its
    // dates with an em dash while the net card below uses the shorter en dash, so the two strings
    // can't be shared.
    EXPECT_EQ(text(screen, QStringLiteral("periodLabel")), QStringLiteral("01 Apr 2026 — 14 Dec 2026"));
    EXPECT_EQ(in(screen, "netProfitCard", "netPeriod"), QStringLiteral("for 01 Apr 2026 – 14 Dec 2026"));
}

// The rule the application's one sheet holds for the role `w` carries; empty for a widget without one.
QString roleRule(const QWidget* w) {
    const QString role = w->property("role").toString();
    if (role.isEmpty()) return {};
    // The closing bracket, space and brace are part of the search text, so a rule with something
    // between the role and its brace, such as a state or a child selector, is not taken for the
    // role's own.
    const QString selector = QStringLiteral("[role=\"%1\"] {").arg(role);
    // The sheet is searched line by line, so a rule is found whole only while it is written on a
    // single line.
    for (const QString& line : theme::roleSheet().split(u'\n'))
        if (line.contains(selector)) return line;
    return {};
}

// The net is written by its size with the words saying which way it went; margins keep their sign.
TEST_F(IncomeStatementTest, TheNetAndTheMarginsShowTheirSidesAndSizes) {
    // One ledger with the texts expected for it in each place. A heroMargin of "?" means the label
    // must be absent, which is what in() returns for a missing one.
    struct Case {
        const char* name;
        LedgerTotals totals;
        QString hero, amount, netCard, netValue, margin, heroMargin;
        bool profit;
    };
    // The second case has 2,000 of revenue less 3,234.50 of expenses, a net of -1,234.50. The hero
    // prints its size in full, the card shortens it to "1.2 K", and the margin is -1,234.50 /
    // 2,000 = -61.725%, printed as "-61.7%". The third keeps 750 of 1,000, or 75.0%. The first has
    // no revenue to divide by.
    const Case cases[] = {
        {"a loss without revenue", {{"X", {500, 0}}}, "NET LOSS", "₹500.00", "Net Loss", "500.00", "0.0%", "?", false},
        {"a loss of 1,234.50", {{"R", {0, 2000}}, {"X", {3234.5, 0}}}, "NET LOSS", "₹1,234.50", "Net Loss", "1.2 K",
         "-61.7%", "-61.7% Net Margin", false},
        {"a profit", {{"R", {0, 1000}}, {"X", {250, 0}}}, "NET PROFIT", "₹750.00", "Net Profit", "750.00", "75.0%",
         "75.0% Net Margin", true},
    };
    for (const Case& c : cases) {
        IncomeStatementScreen* screen = show(c.totals);
        ASSERT_TRUE(screen) << c.name;
        EXPECT_EQ(in(screen, "heroCard", "heroTitle"), c.hero) << c.name;
        EXPECT_EQ(in(screen, "heroCard", "heroAmount"), c.amount) << c.name;
        EXPECT_EQ(in(screen, "heroCard", "heroMargin"), c.heroMargin) << c.name;
        // The hero sweeps between two tones on either side of the net.
        const QWidget* hero = screen->findChild<QWidget*>(QStringLiteral("heroCard"));
        ASSERT_TRUE(hero) << c.name;
        // The colours are read from the style rule rather than from rendered pixels, so the check
        // does not depend on how the platform paints.
        const auto [from, to] = sweepEnds(roleRule(hero));
        EXPECT_FALSE(from.isEmpty()) << c.name;
        EXPECT_NE(from, to) << c.name;
        // A loss's hero and the net line under it are two bands, not one.
        const QWidget* net = screen->findChild<QWidget*>(QStringLiteral("netProfitCard"));
        ASSERT_TRUE(net) << c.name;
        // Only a loss has to tell the two bands apart; for a profit nothing is asked of how their
        // colours compare.
        if (!c.profit) {
            EXPECT_NE(sweepEnds(roleRule(net)), sweepEnds(roleRule(hero))) << c.name;
        }
        EXPECT_EQ(in(screen, "netProfitCard", "netAmount"), c.amount) << c.name;
        EXPECT_EQ(in(screen, "cardNet", "cardLabel"), (c.profit ? QStringLiteral("↗ ") : QStringLiteral("↘ ")) + c.netCard)
            << c.name;
        EXPECT_EQ(in(screen, "cardNet", "cardValue"), c.netValue) << c.name;
        EXPECT_EQ(in(screen, "cardMargin", "cardValue"), c.margin) << c.name;
        // The bar carries the side of the net as a property, which has to follow the same figure
        // as the titles.
        EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("appBar"))->property("profit").toBool(), c.profit) << c.name;
        // Takes this case's screen off the router before the next one is pushed, so the cases
        // don't pile up.
        ASSERT_TRUE(router->maybePop());
        settle();
    }
}

// A figure as the screen prints it, read back in paise: "−₹1,234.56" is -123456.
qint64 printedPaise(QString text) {
    // U+2212 is the true minus sign used for amounts. Margins are printed with an ASCII hyphen,
    // which this test does not see, so a negative margin would come back positive here.
    const bool negative = text.startsWith(QChar(0x2212));
    // Dropping the point along with the commas and the symbol turns rupees into paise only because
    // amounts carry two decimals: "₹9,105.08" becomes 910508. A shortened card value such as "1.2
    // K" would become 12 and must not be passed in.
    text.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // Whole paise let the sums be compared exactly, without floating-point error. A text with no
    // digits, such as the "?" of a missing label, counts as zero.
    return (negative ? -1 : 1) * text.toLongLong();
}

// Each row of a section shows its balance on the section's side with its sign, so the rows of every
// group and section add up to the totals printed above them: a Round Off with a debit balance lowers
// the income, a debit-normal sales return lowers the revenue and a refund credited to an expense
// lowers the expenses.
TEST_F(IncomeStatementTest, EveryRowIsSignedOnItsSectionsSideAndTheRowsAddUpToTheTotalsAsPrinted) {
    std::vector<Account> chart = book();
    chart.push_back(account("O", "4002", "Other Income", "Income", "Credit", "Other Income"));
    chart.push_back(account("RO", "4901", "Round Off", "Income", "Credit", "Other Income"));
    // An income account with a debit normal side. It shares the subtype of Sales, so one group
    // holds both a positive and a negative row.
    chart.push_back(account("SR", "4101", "Sales Returns", "Income", "Debit", "Operating Income"));
    chart.push_back(account("E", "5202", "Electricity", "Expense", "Debit", "Operating Expense"));
    // Revenue is 9,000.30 + 225 - 0.22 - 120 = 9,105.08, where Round Off gives 0.28 - 0.50 =
    // -0.22. Expenses are 1,000 - 40.10 = 959.90. Purchases have no movement, so no cost of goods
    // section takes part.
    IncomeStatementScreen* screen = show({{"R", {0, 9000.30}},
                                          {"O", {0, 225}},
                                          {"RO", {0.50, 0.28}},
                                          {"SR", {120, 0}},
                                          {"X", {1000, 0}},
                                          {"E", {0, 40.10}}},
                                         chart);
    ASSERT_TRUE(screen);
    // Finds a row by its account code, since the rows share one object name, and gives "?" when
    // the section has no such row.
    const auto amountOf = [](const QWidget* section, const char* code) {
        for (const QWidget* row : section->findChildren<QWidget*>(QStringLiteral("accountRow")))
            if (row->property("code").toString() == QLatin1String(code))
                return row->findChild<QLabel*>(QStringLiteral("accountAmount"))->text();
        return QStringLiteral("?");
    };
    const QWidget* revenue = screen->findChild<QWidget*>(QStringLiteral("revenueSection"));
    ASSERT_TRUE(revenue);
    EXPECT_EQ(amountOf(revenue, "4901"), QStringLiteral("−₹0.22"));
    EXPECT_EQ(amountOf(revenue, "4101"), QStringLiteral("−₹120.00"));
    EXPECT_EQ(in(screen, "revenueSection", "sectionTotal"), QStringLiteral("₹9,105.08"));
    const QWidget* expenses = screen->findChild<QWidget*>(QStringLiteral("expenseSection"));
    ASSERT_TRUE(expenses);
    EXPECT_EQ(amountOf(expenses, "5202"), QStringLiteral("−₹40.10"));
    for (const char* name : {"revenueSection", "expenseSection"}) {
        // Names the section in the failure message, as the checks below run for both with the same
        // text.
        SCOPED_TRACE(name);
        const QWidget* section = screen->findChild<QWidget*>(QString::fromLatin1(name));
        qint64 rows = 0;
        // Adds up what the labels print rather than the stored balances, so a sign or a rounding
        // that differs only on screen is caught as well.
        for (const QString& t : texts(section, QStringLiteral("accountAmount"))) rows += printedPaise(t);
        EXPECT_EQ(rows, printedPaise(in(screen, name, "sectionTotal")));
        for (const QWidget* group : section->findChildren<QWidget*>(QStringLiteral("subTypeGroup"))) {
            SCOPED_TRACE(group->property("subType").toString().toStdString());
            qint64 groupRows = 0;
            for (const QString& t : texts(group, QStringLiteral("accountAmount"))) groupRows += printedPaise(t);
            // value(0) gives an empty string when the group has no total label, which reads as
            // zero instead of stopping on a bad index.
            EXPECT_EQ(groupRows, printedPaise(texts(group, QStringLiteral("groupTotal")).value(0)));
        }
    }
    // Revenue 9,105.08 less expenses 959.90.
    EXPECT_EQ(in(screen, "heroCard", "heroAmount"), QStringLiteral("₹8,145.18"));
    // In paise: 910508 - 95990 = 814518, the same figure as the hero's.
    EXPECT_EQ(printedPaise(in(screen, "revenueSection", "sectionTotal")) -
                  printedPaise(in(screen, "expenseSection", "sectionTotal")),
              printedPaise(in(screen, "netProfitCard", "netAmount")));
}

// With a cost of goods the gross profit shows and the expenses are the operating ones.
TEST_F(IncomeStatementTest, TheCostOfGoodsSoldStandsBetweenRevenueAndExpenses) {
    // Gross profit is 1,000 - 600 = 400, or 40.0% of revenue. The operating expenses then take
    // 100, while the hero's figure counts 600 + 100 = 700.
    IncomeStatementScreen* screen = show({{"R", {0, 1000}}, {"G", {600, 0}}, {"X", {100, 0}}});
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->findChild<QWidget*>(QStringLiteral("cogsSection")));
    EXPECT_EQ(in(screen, "cogsSection", "sectionTotal"), QStringLiteral("₹600.00"));
    EXPECT_EQ(in(screen, "grossProfitLine", "grossTitle"), QStringLiteral("GROSS PROFIT"));
    EXPECT_EQ(in(screen, "grossProfitLine", "grossMargin"), QStringLiteral("40.0% margin"));
    EXPECT_EQ(in(screen, "grossProfitLine", "grossAmount"), QStringLiteral("₹400.00"));
    EXPECT_EQ(in(screen, "expenseSection", "sectionTitle"), QStringLiteral("OPERATING EXPENSES"));
    EXPECT_EQ(in(screen, "expenseSection", "sectionTotal"), QStringLiteral("₹100.00"));
    const QWidget* expenses = screen->findChild<QWidget*>(QStringLiteral("expenseSection"));
    QStringList codes;
    for (const QWidget* row : expenses->findChildren<QWidget*>(QStringLiteral("accountRow")))
        codes << row->property("code").toString();
    // Purchases belong to the cost of goods section, so their code must not be repeated among the
    // operating expenses, where they would be counted twice by a reader.
    EXPECT_EQ(codes, QStringList{QStringLiteral("5101")});
    // Two cards more than the four shown when there is no cost of goods section.
    EXPECT_EQ(cards(screen), 6);
    EXPECT_EQ(in(screen, "heroGross", "heroStatValue"), QStringLiteral("40.0%"));
    // The card named "Total Expenses" is not shown here; the hero's expenses are all of them.
    EXPECT_EQ(in(screen, "heroExpenses", "heroStatValue"), QStringLiteral("₹700.00"));
}

// Without a cost of goods shown, "Total Expenses" is every expense: a COGS account with more credits
// than debits stays out of sight but still lowers it, and the net, below the operating expenses.
TEST_F(IncomeStatementTest, TheTotalExpensesCardCountsEveryExpense) {
    // Purchases have a balance of 0 - 100 = -100, so all expenses come to 500 - 100 = 400 and the
    // net to 1,000 - 400 = 600.
    IncomeStatementScreen* screen = show({{"R", {0, 1000}}, {"G", {0, 100}}, {"X", {500, 0}}});
    ASSERT_TRUE(screen);
    // Pins the operating expenses at 500 first, so that the 400 expected below can only be the
    // total of all expenses and not this figure.
    ASSERT_DOUBLE_EQ(screen->statement().totalOpex(), 500);
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("cogsSection")));
    EXPECT_EQ(cards(screen), 4);
    EXPECT_EQ(in(screen, "cardExpenses", "cardLabel"), QStringLiteral("🧾 Total Expenses"));
    EXPECT_EQ(in(screen, "cardExpenses", "cardValue"), QStringLiteral("400.00"));
    EXPECT_EQ(in(screen, "cardNet", "cardValue"), QStringLiteral("600.00"));
    EXPECT_EQ(in(screen, "expenseSection", "sectionTotal"), QStringLiteral("₹400.00"));
}

// A new period empties the periodic view until it is asked again; the export is the whole period.
TEST_F(IncomeStatementTest, APeriodChangeEmptiesThePeriodicViewUntilRetry) {
    IncomeStatementScreen* screen = show({{"R", {0, 1000}}});
    ASSERT_TRUE(screen);
    // Taken before a periodic view is chosen, to compare with the export asked for while one is
    // showing.
    const StatementExport whole = screen->exportTables();
    screen->selectMode(IncomeStatementScreen::ViewMode::quarterly);
    // Periodic loads have a counter of their own, apart from loadsEnded(), so choosing a mode is
    // waited for here and not with a higher number in waitIdle().
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 1 && !screen->subLoading(); }));
    settle();
    // From 1 April to 14 December there are three quarters, the last one cut short at the period's
    // end.
    ASSERT_EQ(screen->findChildren<QWidget*>(QStringLiteral("subPeriodRow")).size(), 3);
    EXPECT_EQ(text(screen, QStringLiteral("bannerCount")), QStringLiteral("3 Periods"));
    EXPECT_EQ(screen->exportTables().pdfRows, whole.pdfRows);
    EXPECT_EQ(screen->exportTables().workbookTitle, whole.workbookTitle);

    // April to June is a single quarter, which gives the one row expected after the retry. Setting
    // the period starts the second load of the whole statement.
    screen->setPeriod(at(2026, 4, 1, 0), at(2026, 6, 30, 0));
    ASSERT_TRUE(waitIdle(screen, 2));
    // The text appears although the ledger still has 1,000 of sales: the old rows were dropped and
    // none have been read for the new period yet.
    EXPECT_EQ(text(screen, QStringLiteral("failedText")), QStringLiteral("No activity in selected range"));
    auto* retry = screen->findChild<QPushButton*>(QStringLiteral("retryButton"));
    ASSERT_TRUE(retry);
    retry->click();
    // The retry is the second periodic load to end; the change of period did not add one of its
    // own.
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 2 && !screen->subLoading(); }));
    settle();
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("subPeriodRow")).size(), 1);
    EXPECT_EQ(text(screen, QStringLiteral("bannerCount")), QStringLiteral("1 Periods"));
    // The totals line prints a plus sign before a positive net, unlike the hero and the net card.
    EXPECT_EQ(text(screen, QStringLiteral("totalNet")), QStringLiteral("+₹1,000.00"));

    // Below 600 pixels the rows leave their dates out.
    EXPECT_FALSE(texts(screen, QStringLiteral("subPeriodDates")).isEmpty());
    // One pixel under the limit, so the test also holds the exact width at which the layout
    // changes. The dates are checked before the resize to show that the width is what removes
    // them.
    window->resize(599, 800);
    ASSERT_TRUE(processEventsUntil([&] { return screen->isNarrow(); }));
    EXPECT_TRUE(texts(screen, QStringLiteral("subPeriodDates")).isEmpty());
}

// The first load shows a spinner on the green bar with nothing to export; a failed load says why
// and offers "Retry"; F5 reads the statement again, and the periodic view shown with it.
TEST_F(IncomeStatementTest, LoadsShowASpinnerAFailureWithRetryAndRefreshOnF5) {
    // Starts with no permits, so the first read blocks in acquire() and the loading state lasts as
    // long as the test needs. This relies on the totals being read outside the GUI thread: there,
    // the wait would freeze the test itself. The flags are atomic because both threads use them.
    QSemaphore held;
    std::atomic<bool> holding{true};
    std::atomic<bool> failing{false};
    std::atomic<int> revenue{1000};
    // Frees a blocked read when a failed ASSERT leaves the test early; without it the worker would
    // wait for good. It is declared after the semaphore and the flag, so it is destroyed before
    // them and its references still hold. The flag is cleared before the permits are given, so
    // reads that start later don't block.
    struct Release {
        QSemaphore& s;
        std::atomic<bool>& h;
        ~Release() {
            h = false;
            s.release(8);
        }
    } release{held, holding};
    IncomeStatementScreen::Source source;
    source.accounts = [] { return book(); };
    source.totals = [&](const QDateTime&, const QDateTime&) {
        // The hold comes before the failure check, so a read that was held acts on the value
        // `failing` has when it is let go.
        if (holding) held.acquire();
        if (failing) throw AppException(QStringLiteral("The shop's file could not be read."));
        return LedgerTotals{{"R", {0, double(revenue)}}};
    };
    // Built by hand instead of with show(), which waits for the first load to end and would never
    // see the spinner.
    auto* screen = new IncomeStatementScreen(ctx(), nullptr, source);
    router->pushScreen(screen);
    settle();
    EXPECT_TRUE(screen->isLoading());
    EXPECT_EQ(paneText(screen, LoadingPane::State::busy), QStringLiteral("Loading statement…"));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("heroCard")));
    EXPECT_FALSE(exportsEnabled(screen));
    // Before any figures arrive the bar is already on the profit side, the same side a net of zero
    // takes.
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("appBar"))->property("profit").toBool());
    // The flag goes down first and then one permit is released for the read that is waiting; in
    // the other order a further read could still find the flag up and block.
    holding = false;
    held.release();
    ASSERT_TRUE(waitIdle(screen));
    EXPECT_TRUE(exportsEnabled(screen));
    EXPECT_EQ(in(screen, "heroCard", "heroAmount"), QStringLiteral("₹1,000.00"));

    failing = true;
    screen->refresh();
    ASSERT_TRUE(waitIdle(screen, 2));
    EXPECT_EQ(paneText(screen, LoadingPane::State::failed), QStringLiteral("The shop's file could not be read."));
    // A failed load removes the statement that was showing, so old figures don't stand beside the
    // error, and the exports go off with it.
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("heroCard")));
    EXPECT_FALSE(exportsEnabled(screen));
    failing = false;
    // The revenue changes before the retry, so ₹2,000.00 proves that the ledger was read again and
    // not shown from the first load.
    revenue = 2000;
    clickRetry(screen);
    ASSERT_TRUE(waitIdle(screen, 3));
    EXPECT_TRUE(screen->loadError().isEmpty());
    EXPECT_EQ(in(screen, "heroCard", "heroAmount"), QStringLiteral("₹2,000.00"));

    screen->selectMode(IncomeStatementScreen::ViewMode::quarterly);
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 1 && !screen->subLoading(); }));
    // Three quarters with 2,000 each, as the source gives the same totals for any dates.
    EXPECT_EQ(text(screen, QStringLiteral("totalRevenue")), QStringLiteral("₹6,000.00"));
    revenue = 3000;
    // Qt delivers shortcuts only in an active window, so the key press has to wait until the
    // window really is active.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(screen, Qt::Key_F5);
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 2 && !screen->subLoading(); }));
    // The first load, the failed one, the retry and F5 make four. Waiting on the periodic count
    // above is enough, because the whole statement is read again as well.
    EXPECT_EQ(screen->loadsEnded(), 4);
    EXPECT_EQ(screen->viewMode(), IncomeStatementScreen::ViewMode::quarterly);
    // The statement holds the single 3,000 of the whole period while the periodic total below adds
    // three quarters to 9,000.
    EXPECT_DOUBLE_EQ(screen->statement().totalRevenue(), 3000);
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("subPeriodRow")).size(), 3);
    EXPECT_EQ(text(screen, QStringLiteral("totalRevenue")), QStringLiteral("₹9,000.00"));
}

// "Retry" after the whole statement failed under a periodic view brings that view back, not its
// empty state.
TEST_F(IncomeStatementTest, RetryAfterAFailedLoadBringsBackThePeriodicViewShown) {
    std::atomic<bool> failing{false};
    IncomeStatementScreen::Source source;
    source.accounts = [] { return book(); };
    source.totals = [&](const QDateTime&, const QDateTime&) {
        if (failing) throw AppException(QStringLiteral("The shop's file could not be read."));
        return LedgerTotals{{"R", {0, 1000}}};
    };
    auto* screen = new IncomeStatementScreen(ctx(), nullptr, source);
    router->pushScreen(screen);
    ASSERT_TRUE(waitIdle(screen));
    screen->selectMode(IncomeStatementScreen::ViewMode::quarterly);
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 1 && !screen->subLoading(); }));
    failing = true;
    screen->refresh();
    // The failed refresh counts as the second load of the statement. The periodic count stays at
    // one, so the wait after the retry can look for exactly two.
    ASSERT_TRUE(waitIdle(screen, 2));
    EXPECT_EQ(paneText(screen, LoadingPane::State::failed), QStringLiteral("The shop's file could not be read."));
    failing = false;
    // A single click has to do both reads: the statement, which clears loadError(), and then the
    // periods of the mode still selected.
    clickRetry(screen);
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 2 && !screen->subLoading(); }));
    settle();
    EXPECT_TRUE(screen->loadError().isEmpty());
    EXPECT_EQ(screen->viewMode(), IncomeStatementScreen::ViewMode::quarterly);
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("emptyState")));
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("subPeriodRow")).size(), 3);
}

// Both exports are real files: the workbook named after the period, the PDF with the statement.
TEST_F(IncomeStatementTest, TheExportsWriteTheWholePeriodsStatement) {
    // The net profit is 1,000 - 600 - 100 = 300, which both files must show.
    IncomeStatementScreen* screen = show({{"R", {0, 1000}}, {"G", {600, 0}}, {"X", {100, 0}}});
    ASSERT_TRUE(screen);
    // A monthly view is on screen during both exports, yet the files are expected to hold the
    // statement of the whole period.
    screen->selectMode(IncomeStatementScreen::ViewMode::monthly);
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 1 && !screen->subLoading(); }));
    bool ended = false;
    QObject::connect(screen, &IncomeStatementScreen::exportFinished, [&ended] { ended = true; });
    screen->exportExcel();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, 20000));
    ASSERT_EQ(files.opened.size(), 1u);
    const XlsxReader::Book workbook = XlsxReader::read(files.opened[0]);
    // The name has 30 characters, and Excel allows 31 in a sheet name, so there is hardly room for
    // longer wording or date formats.
    EXPECT_EQ(workbook.sheets, QStringList{QStringLiteral("P&L 01 Apr 2026 to 14 Dec 2026")});
    QStringList cells;
    for (const XlsxReader::Cell& c : workbook.cells) cells << c.value;
    for (const char* t : {"Sales", "Purchases", "Rent", "Gross Profit", "NET PROFIT"})
        EXPECT_TRUE(cells.contains(QString::fromLatin1(t))) << t;
    // The cell holds a bare 300 without symbol or decimals, which is how a number is stored; a
    // formatted text would read "₹300.00".
    EXPECT_TRUE(cells.contains(QStringLiteral("300"))) << "the net profit as a number";

    // Has to be reset before the second export: left true by the workbook, it would end the wait
    // at once, before the PDF was there.
    ended = false;
    screen->exportPdf();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, 20000));
    ASSERT_EQ(files.shared.size(), 1u);
    // The PDF arrives as bytes in memory while the workbook was opened from a path, so it is
    // written to a file first for its text to be read.
    const QString pdf = PdfTools::text(
        PdfTools::write(documents.filePath(QStringLiteral("shown.pdf")), files.shared[0].bytes));
    EXPECT_TRUE(pdf.contains(QStringLiteral("Profit & Loss Statement"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("01 Apr 2026 — 14 Dec 2026"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("Net Profit: ₹300.00"))) << pdf.toStdString();
}

} // namespace
} // namespace journal_screens
