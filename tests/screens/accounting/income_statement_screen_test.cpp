// The profit and loss screen: its hero and cards, sections, periodic views, loads and exports.

#include <QPushButton>
#include <QToolButton>

#include "journal_fixture.h"
#include "screens/accounting/income_statement_screen.h"

namespace journal_screens {
namespace {

Account account(const char* id, const char* code, const char* name, const char* type, const char* side,
                const char* subType = nullptr) {
    Account a(at(2026, 1, 1));
    a.accountId = QString::fromLatin1(id);
    a.accountCode = QString::fromLatin1(code);
    a.accountName = QString::fromLatin1(name);
    a.accountType = QString::fromLatin1(type);
    a.normalBalance = QString::fromLatin1(side);
    if (subType) a.accountSubType = QString::fromLatin1(subType);
    return a;
}

std::vector<Account> book() {
    return {account("R", "4001", "Sales", "Income", "Credit", "Operating Income"),
            account("G", "5001", "Purchases", "Expense", "Debit", "COGS"),
            account("X", "5101", "Rent", "Expense", "Debit", "Operating Expense")};
}

class IncomeStatementTest : public JournalTest {
protected:
    IncomeStatementScreen* show(LedgerTotals totals) {
        IncomeStatementScreen::Source source;
        source.accounts = [] { return book(); };
        source.totals = [totals](const QDateTime&, const QDateTime&) { return totals; };
        auto* screen = new IncomeStatementScreen(ctx(), nullptr, source);
        router->pushScreen(screen);
        EXPECT_TRUE(waitIdle(screen));
        return screen;
    }
    static bool waitIdle(IncomeStatementScreen* screen, int loads = 1) {
        return processEventsUntil(
            [&] { return screen->loadsEnded() >= loads && !screen->isLoading() && !screen->subLoading(); });
    }
    static QString in(const QWidget* screen, const char* holder, const char* name) {
        settle();
        const QWidget* h = screen->findChild<QWidget*>(QString::fromLatin1(holder));
        const QLabel* l = h ? h->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return l ? l->text() : QStringLiteral("?");
    }
    static int cards(const QWidget* screen) {
        settle();
        int n = 0;
        for (const QWidget* w : screen->findChildren<QWidget*>())
            if (w->property("metricCard").toBool()) ++n;
        return n;
    }
};

TEST_F(IncomeStatementTest, AnEmptyPeriodIsAProfitOfNothing) {
    IncomeStatementScreen* screen = show({});
    ASSERT_TRUE(screen);
    EXPECT_EQ(in(screen, "heroCard", "heroTitle"), QStringLiteral("NET PROFIT"));
    EXPECT_EQ(in(screen, "heroCard", "heroAmount"), QStringLiteral("₹0.00"));
    EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("heroMargin")));
    EXPECT_EQ(cards(screen), 4);
    EXPECT_EQ(in(screen, "cardExpenses", "cardValue"), QStringLiteral("0.00"));
    EXPECT_EQ(in(screen, "cardMargin", "cardValue"), QStringLiteral("0.0%"));
    EXPECT_EQ(texts(screen, QStringLiteral("sectionEmpty")),
              QStringList({QStringLiteral("No activity in this period"), QStringLiteral("No activity in this period")}));
    EXPECT_EQ(in(screen, "expenseSection", "sectionTitle"), QStringLiteral("EXPENSES"));
    EXPECT_EQ(in(screen, "expenseSection", "sectionTotal"), QStringLiteral("₹0.00"));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("cogsSection")));
    EXPECT_EQ(text(screen, QStringLiteral("periodLabel")), QStringLiteral("01 Apr 2026 — 14 Dec 2026"));
    EXPECT_EQ(in(screen, "netProfitCard", "netPeriod"), QStringLiteral("for 01 Apr 2026 – 14 Dec 2026"));
}

// The net is written by its size with the words saying which way it went; margins keep their sign.
TEST_F(IncomeStatementTest, TheNetAndTheMarginsShowTheirSidesAndSizes) {
    struct Case {
        const char* name;
        LedgerTotals totals;
        QString hero, amount, netCard, netValue, margin, heroMargin;
        bool profit;
    };
    const Case cases[] = {
        {"a loss without revenue", {{"X", {500, 0}}}, "NET LOSS", "₹500.00", "Net Loss", "500.00", "0.0%", "?", false},
        {"a loss of 1,234.50", {{"R", {0, 2000}}, {"X", {3234.5, 0}}}, "NET LOSS", "₹1,234.50", "Net Loss", "1.2 K",
         "61.7%", "-61.7% Net Margin", false},
        {"a profit", {{"R", {0, 1000}}, {"X", {250, 0}}}, "NET PROFIT", "₹750.00", "Net Profit", "750.00", "75.0%",
         "75.0% Net Margin", true},
    };
    for (const Case& c : cases) {
        IncomeStatementScreen* screen = show(c.totals);
        ASSERT_TRUE(screen) << c.name;
        EXPECT_EQ(in(screen, "heroCard", "heroTitle"), c.hero) << c.name;
        EXPECT_EQ(in(screen, "heroCard", "heroAmount"), c.amount) << c.name;
        EXPECT_EQ(in(screen, "heroCard", "heroMargin"), c.heroMargin) << c.name;
        EXPECT_EQ(in(screen, "netProfitCard", "netAmount"), c.amount) << c.name;
        EXPECT_EQ(in(screen, "cardNet", "cardLabel"), (c.profit ? QStringLiteral("↗ ") : QStringLiteral("↘ ")) + c.netCard)
            << c.name;
        EXPECT_EQ(in(screen, "cardNet", "cardValue"), c.netValue) << c.name;
        EXPECT_EQ(in(screen, "cardMargin", "cardValue"), c.margin) << c.name;
        EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("appBar"))->property("profit").toBool(), c.profit) << c.name;
        ASSERT_TRUE(router->maybePop());
        settle();
    }
}

// With a cost of goods the gross profit shows and the expenses are the operating ones.
TEST_F(IncomeStatementTest, TheCostOfGoodsSoldStandsBetweenRevenueAndExpenses) {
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
    EXPECT_EQ(codes, QStringList{QStringLiteral("5101")});
    EXPECT_EQ(cards(screen), 6);
    EXPECT_EQ(in(screen, "heroGross", "heroStatValue"), QStringLiteral("40.0%"));
    // The card named "Total Expenses" is not shown here; the hero's expenses are all of them.
    EXPECT_EQ(in(screen, "heroExpenses", "heroStatValue"), QStringLiteral("₹700.00"));
}

// A new period empties the periodic view until it is asked again; the export is the whole period.
TEST_F(IncomeStatementTest, APeriodChangeEmptiesThePeriodicViewUntilRetry) {
    IncomeStatementScreen* screen = show({{"R", {0, 1000}}});
    ASSERT_TRUE(screen);
    const StatementExport whole = screen->exportTables();
    screen->selectMode(IncomeStatementScreen::ViewMode::quarterly);
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 1 && !screen->subLoading(); }));
    settle();
    ASSERT_EQ(screen->findChildren<QWidget*>(QStringLiteral("subPeriodRow")).size(), 3);
    EXPECT_EQ(text(screen, QStringLiteral("bannerCount")), QStringLiteral("3 Periods"));
    EXPECT_EQ(screen->exportTables().pdfRows, whole.pdfRows);
    EXPECT_EQ(screen->exportTables().workbookTitle, whole.workbookTitle);

    screen->setPeriod(at(2026, 4, 1, 0), at(2026, 6, 30, 0));
    ASSERT_TRUE(waitIdle(screen, 2));
    EXPECT_EQ(text(screen, QStringLiteral("failedText")), QStringLiteral("No activity in selected range"));
    auto* retry = screen->findChild<QPushButton*>(QStringLiteral("retryButton"));
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 2 && !screen->subLoading(); }));
    settle();
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("subPeriodRow")).size(), 1);
    EXPECT_EQ(text(screen, QStringLiteral("bannerCount")), QStringLiteral("1 Periods"));
    EXPECT_EQ(text(screen, QStringLiteral("totalNet")), QStringLiteral("+₹1.0 K"));

    // Below 600 pixels the rows leave their dates out.
    EXPECT_FALSE(texts(screen, QStringLiteral("subPeriodDates")).isEmpty());
    window->resize(599, 800);
    ASSERT_TRUE(processEventsUntil([&] { return screen->isNarrow(); }));
    EXPECT_TRUE(texts(screen, QStringLiteral("subPeriodDates")).isEmpty());
}

} // namespace
} // namespace journal_screens
