// The chart of accounts: balances and activity, filters and grouping, the equation, the periodic
// views, loads that overlap, and the export tables.

#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <atomic>

#include "chart_of_accounts_fixture.h"
#include "screens/accounting/ledger_account_screen.h"
#include "widgets/theme_tones.h"

namespace coa_screens {
namespace {

using CoaFigures::SortMode;
using CoaFigures::StatusFilter;

// Builds an account in memory without touching the database. Its id is "A-" plus the code, so code
// 1600 becomes "A-1600"; the totals maps handed to CoaFigures must use these ids as keys or the
// amounts will not be found.
Account account(const QString& code, const QString& name, const QString& type, const QString& normal,
                const std::optional<QString>& subType = std::nullopt, double opening = 0) {
    Account a(at(2026, 1, 1));
    a.accountId = QStringLiteral("A-") + code;
    a.accountCode = code;
    a.accountName = name;
    a.accountType = type;
    a.normalBalance = normal;
    a.accountSubType = subType;
    a.openingBalance = opening;
    return a;
}

// Keeps the order of the list, so comparing the result checks sorting as well as which accounts
// were let through.
QStringList codes(const std::vector<Account>& list) {
    QStringList out;
    for (const Account& a : list) out << a.accountCode;
    return out;
}

TEST(CoaFigures, CompactAmountsRoundByFixedPointAndDropTheSign) {
    // The unit is chosen from the unrounded amount and the rounding comes after: 9,999,999 is
    // below a crore, so it is divided by 100,000 to 99.99999 and printed as "100.00 L", not "1.00
    // Cr". In the same way 99,999 becomes 99.999 thousands and prints as "100.0 K". Thousands take
    // one decimal, the other sizes two, and -2500 loses its sign.
    const std::pair<double, const char*> cases[] = {
        {9999999, "100.00 L"}, {99999, "100.0 K"},  {12345678, "1.23 Cr"},
        {-2500, "2.5 K"},      {999.5, "999.50"},   {0, "0.00"},
    };
    for (const auto& [value, shown] : cases) EXPECT_EQ(CoaFigures::compact(value), QString::fromUtf8(shown)) << value;
}

TEST(CoaFigures, SearchSortAndGroupingFollowTheChartsRules) {
    const std::vector<Account> chart = {
        account(QStringLiteral("11"), QStringLiteral("Petty cash"), QStringLiteral("Asset"), QStringLiteral("Debit"),
                QStringLiteral("Current Asset")),
        account(QStringLiteral("1002"), QStringLiteral("Bank"), QStringLiteral("Asset"), QStringLiteral("Debit"),
                QStringLiteral("Current Asset")),
        account(QStringLiteral("1500"), QStringLiteral("Shop fittings"), QStringLiteral("Asset"),
                QStringLiteral("Debit"), QStringLiteral("Fixtures")),
        account(QStringLiteral("1600"), QStringLiteral("Van"), QStringLiteral("Asset"), QStringLiteral("Debit"),
                QStringLiteral("Fixed Asset")),
        account(QStringLiteral("2001"), QStringLiteral("Payables"), QStringLiteral("Liability"),
                QStringLiteral("Credit"), QStringLiteral("Current Liability")),
        account(QStringLiteral("3001"), QStringLiteral("Currency reserve"), QStringLiteral("Equity"),
                QStringLiteral("Credit")),
        account(QStringLiteral("9001"), QStringLiteral("Suspense"), QStringLiteral("Memo"), QStringLiteral("Debit")),
    };
    // One filter object is changed step by step through this test, so a setting left in it carries
    // over to the checks below. An untouched filter sorts by code as text, which is why "11" comes
    // after "1002" and before "1500".
    CoaFigures::Filter f;
    EXPECT_EQ(codes(CoaFigures::filtered(chart, {}, {}, f)),
              QStringList({"1002", "11", "1500", "1600", "2001", "3001", "9001"}));
    // "curr" finds both current sub-types whatever the name, and a name without a sub-type.
    f.search = QStringLiteral("  CURR ");
    // The search text is trimmed and matched without regard to case. 11, 1002 and 2001 match
    // through their sub-types, 3001 through "Currency reserve".
    EXPECT_EQ(codes(CoaFigures::filtered(chart, {}, {}, f)), QStringList({"1002", "11", "2001", "3001"}));

    f.search.clear();
    // Sections without accounts are left out: the chart has no income or expense accounts, so
    // Asset, Liability and Equity remain, and the indexes below rely on that order.
    const auto sections = CoaFigures::grouped(CoaFigures::filtered(chart, {}, {}, f), {});
    ASSERT_EQ(sections.size(), 3u); // the "Memo" type is in no section
    QStringList assetGroups;
    for (const auto& g : sections[0].groups) assetGroups << g.name;
    // The groups do not follow first appearance: Fixtures (1500) comes before Fixed Asset (1600)
    // in the sorted list, yet is placed after it here.
    EXPECT_EQ(assetGroups, QStringList({"Current Asset", "Fixed Asset", "Fixtures"}));
    // The equity account has no sub-type, and such accounts are gathered under "Other".
    EXPECT_EQ(sections[2].groups.front().name, QStringLiteral("Other"));

    // Balance and activity sorts take sizes, largest first.
    const LedgerTotals asOf{{QStringLiteral("A-1600"), {0, 900}}, {QStringLiteral("A-2001"), {0, 300}}};
    // Each pair holds debits first, then credits. 1600 is a debit account with 900 of credits, so
    // its balance is -900 and a signed sort would put it last. Account 11 has 40 on both sides,
    // which nets to nothing but counts as 80 of activity, ahead of the 50 on 2001.
    const LedgerTotals period{{QStringLiteral("A-11"), {40, 40}}, {QStringLiteral("A-2001"), {0, 50}}};
    f.sort = SortMode::balance;
    // Only the first two places are compared, because the remaining accounts all tie at zero.
    EXPECT_EQ(codes(CoaFigures::filtered(chart, asOf, period, f)).mid(0, 2), QStringList({"1600", "2001"}));
    f.sort = SortMode::activity;
    EXPECT_EQ(codes(CoaFigures::filtered(chart, asOf, period, f)).mid(0, 2), QStringList({"11", "2001"}));
}

TEST(CoaFigures, TheEquationCountsOnePaisaAsADifference) {
    struct Case {
        double assets;
        double equity;
        bool balanced;
    } cases[] = {{0, 0, true}, {1000, 1000, true}, {1000, 999.99, false}, {1000.004, 1000, true}};
    // The ledger totals are empty, so the opening balances alone decide. In binary floating point
    // 1000 - 999.99 comes out slightly under 0.01, so a bare test for a gap smaller than 0.01
    // would wrongly accept it. A gap of 0.004 is less than half a paisa and still counts as
    // balanced.
    for (const Case& c : cases) {
        const std::vector<Account> chart = {
            account(QStringLiteral("1001"), QStringLiteral("Cash"), QStringLiteral("Asset"), QStringLiteral("Debit"),
                    std::nullopt, c.assets),
            account(QStringLiteral("3001"), QStringLiteral("Capital"), QStringLiteral("Equity"),
                    QStringLiteral("Credit"), std::nullopt, c.equity)};
        EXPECT_EQ(CoaFigures::isBalanced(chart, {}), c.balanced) << c.assets << " " << c.equity;
    }
}

TEST_F(ChartOfAccountsTest, AnInactiveAccountIsHiddenUnderActiveYetCountedEverywhereElse) {
    signIn();
    // The three entries leave cash at 1,000 - 1,500 = -500, account 1103 at 300, equity at 1,300
    // and expenses at 1,500. The expected figures below all come from these.
    post(at(2026, 5, 2), {{"1001", 1000, 0}, {"3001", 0, 1000}});
    post(at(2026, 6, 2), {{"1103", 300, 0}, {"3001", 0, 300}});
    post(at(2026, 7, 2), {{"5201", 1500, 0}, {"1001", 0, 1500}});
    // The account is switched off after its entry was posted, so its 300 stays in the ledger while
    // the account itself drops out of the active list.
    alter(QStringLiteral("1103"), [](Account& a) { a.isActive = false; });
    ChartOfAccountsScreen* screen = open();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->isWide());

    QStringList shown = codes(screen->filteredAccounts());
    EXPECT_FALSE(shown.contains(QStringLiteral("1103")));
    EXPECT_EQ(shown.size(), 24);
    EXPECT_EQ(texts(screen, QStringLiteral("accountCounts")), QStringList{"24 active  ·  25 total"});
    QStringList chips;
    for (StatusFilter f : {StatusFilter::active, StatusFilter::all, StatusFilter::inactive, StatusFilter::system})
        chips << screen->findChild<QPushButton*>(QStringLiteral("statusChip_") +
                                                 QString::fromLatin1(f == StatusFilter::active     ? "active"
                                                                     : f == StatusFilter::all      ? "all"
                                                                     : f == StatusFilter::inactive ? "inactive"
                                                                                                   : "system"))
                     ->text();
    // The chips count the whole chart, not the list currently shown, and they overlap: the
    // inactive account is also one of the 25 system accounts.
    EXPECT_EQ(chips, QStringList({"Active (24)", "All (25)", "Inactive (1)", "System (25)"}));
    // Assets −500 + 300 = −200 = equity 1,300 + P&L −1,500: balanced only with the inactive account.
    const QWidget* card = screen->findChild<QWidget*>(QStringLiteral("equationCard"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->property("balanced").toBool());
    // The side shows the size of -200 without its sign. Had the inactive account been left out, it
    // would read ₹500.00.
    EXPECT_EQ(text(card, QStringLiteral("assetsSide")), QStringLiteral("₹200.00"));
    for (QWidget* chip : screen->findChildren<QWidget*>(QStringLiteral("typeChip")))
        if (chip->property("type") == QStringLiteral("Asset")) {
            EXPECT_EQ(text(chip, QStringLiteral("chipTotal")), QStringLiteral("₹200.00"));
        }

    // Cash has more credits than debits: "-₹" on the desk row, red "Cr" on the narrow card.
    QWidget* row = rowOf(screen, QStringLiteral("V1-ACC-SYS-1001"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->objectName(), QStringLiteral("deskRow"));
    EXPECT_EQ(text(row, QStringLiteral("balanceText")), QStringLiteral("-₹500.00"));
    // The period the screen opens with reaches back to the July entry, so its credit appears in
    // the row.
    EXPECT_EQ(text(row, QStringLiteral("periodCr")), QStringLiteral("1,500.00"));
    window->resize(800, 800);
    // The switch to the narrow layout arrives through the event loop, so it has to be waited for.
    // The desk row found above belongs to the old list and must not be used from here on; the card
    // is looked up afresh.
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isWide(); }));
    QCoreApplication::processEvents();
    QWidget* card1001 = rowOf(screen, QStringLiteral("V1-ACC-SYS-1001"));
    ASSERT_TRUE(card1001);
    EXPECT_EQ(card1001->objectName(), QStringLiteral("accountCard"));
    const QLabel* balance = card1001->findChild<QLabel*>(QStringLiteral("balanceText"));
    EXPECT_EQ(balance->text(), QStringLiteral("₹500.00"));
    // The narrow card prints no minus sign, so the colour and the "Cr" label are what tell a
    // contrary balance from a normal one. The comparison ignores case because QColor::name() gives
    // lowercase hex digits, whereas a style sheet may be written either way.
    EXPECT_TRUE(balance->styleSheet().contains(tone::danger.name(), Qt::CaseInsensitive));
    EXPECT_EQ(text(card1001, QStringLiteral("sideText")), QStringLiteral("Cr"));

    // "All" brings the inactive account back; a type chip narrows, a second tap widens again.
    screen->setStatusFilter(StatusFilter::all);
    EXPECT_TRUE(codes(screen->filteredAccounts()).contains(QStringLiteral("1103")));
    screen->setTypeFilter(QStringLiteral("Equity"));
    // The status filter is still "all" here, which is why clearing the type filter below returns
    // all 25 accounts and not 24.
    EXPECT_EQ(codes(screen->filteredAccounts()), QStringList({"3001", "3002"}));
    screen->setTypeFilter(QStringLiteral("Equity"));
    EXPECT_EQ(screen->filteredAccounts().size(), 25u);
}

TEST_F(ChartOfAccountsTest, WithoutAccountsBothSidesAreZeroAndNothingCanBeExported) {
    // Opens the database without seeding it, so the load succeeds with an empty chart. Zero
    // against zero counts as balanced, while both export buttons stay disabled.
    signIn(false);
    ChartOfAccountsScreen* screen = open();
    ASSERT_TRUE(screen);
    const QWidget* card = screen->findChild<QWidget*>(QStringLiteral("equationCard"));
    ASSERT_TRUE(card);
    EXPECT_EQ(text(card, QStringLiteral("assetsSide")), QStringLiteral("₹0.00"));
    EXPECT_EQ(text(card, QStringLiteral("rightSide")), QStringLiteral("₹0.00"));
    EXPECT_TRUE(card->property("balanced").toBool());
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("exportPdf"))->isEnabled());
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("exportExcel"))->isEnabled());
    EXPECT_EQ(text(screen, QStringLiteral("emptyText")), QStringLiteral("No accounts match your filter"));
}

TEST_F(ChartOfAccountsTest, OnePaisaShortMakesTheEquationCardUnbalanced) {
    signIn();
    // Opening balances are written straight to the stored accounts, without a journal entry. This
    // carries the one-paisa case through the database and the screen, where the CoaFigures test
    // above checks the calculation alone.
    alter(QStringLiteral("1001"), [](Account& a) { a.openingBalance = 1000; });
    alter(QStringLiteral("3001"), [](Account& a) { a.openingBalance = 999.99; });
    ChartOfAccountsScreen* screen = open();
    ASSERT_TRUE(screen);
    const QWidget* card = screen->findChild<QWidget*>(QStringLiteral("equationCard"));
    EXPECT_FALSE(card->property("balanced").toBool());
    EXPECT_TRUE(card->styleSheet().contains(tone::dangerDeep.name(), Qt::CaseInsensitive));
    EXPECT_EQ(text(card, QStringLiteral("equationBadge")), QStringLiteral("⚠"));
}

TEST_F(ChartOfAccountsTest, ALoadFailureIsShownWithRetry) {
    signIn();
    // Atomic because the source runs on a pool thread while the test changes the flag on its own
    // thread.
    std::atomic<bool> fail{true};
    ChartOfAccountsScreen::Source source;
    source.accounts = [&]() -> std::vector<Account> {
        if (fail) throw AppException(QStringLiteral("DatabaseService: Database not initialized."));
        return accounting().getAllAccounts();
    };
    source.totals = [&](const QDateTime& a, const QDateTime& b) { return accounting().getLedgerTotals(a, b); };
    auto* screen = new ChartOfAccountsScreen(ctx(), nullptr, source);
    router->pushScreen(screen);
    // A failed load counts as ended too, so the same wait serves for failure and success; the
    // state of the pane tells them apart.
    ASSERT_TRUE(waitLoaded(screen, 1));
    EXPECT_EQ(paneText(screen, LoadingPane::State::failed),
              QStringLiteral("DatabaseService: Database not initialized."));
    // After a failure no equation card is built, so nobody sees zeros that could pass for real
    // figures.
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("equationCard")));
    // The flag must be cleared before the retry is clicked, since the new load may read it at
    // once. Settling first removes widgets already due for deletion, so the click reaches the live
    // button.
    fail = false;
    settle();
    clickRetry(screen);
    ASSERT_TRUE(waitLoaded(screen, 2));
    EXPECT_EQ(screen->accounts().size(), 25u);
    EXPECT_TRUE(screen->loadError().isEmpty());
}

// ---- periodic views ----

TEST_F(ChartOfAccountsTest, MonthlyRowsCoverTheRangeAndEquityMovesOnlyInTheBanner) {
    signIn();
    post(at(2025, 5, 10), {{"1001", 1000, 0}, {"3001", 0, 1000}});
    // Posted at 23:00 on the last day of the range. The period below is given as ending at 00:00
    // that day, so this entry is counted only because the end is stretched to the last millisecond
    // of the day.
    post(at(2025, 9, 20, 23), {{"5201", 200, 0}, {"1001", 0, 200}});
    ChartOfAccountsScreen* screen = open();
    ASSERT_TRUE(screen);
    screen->setPeriod(at(2025, 4, 1, 0), at(2025, 9, 20, 0));
    // Loads are counted from the creation of the screen: opening it was the first, the change of
    // period is the second. Periodic loads have a counter of their own, which starts at one below.
    ASSERT_TRUE(waitLoaded(screen, 2));
    screen->selectMode(ChartOfAccountsScreen::ViewMode::monthly);
    ASSERT_TRUE(waitPeriods(screen, 1));

    QStringList labels;
    for (const auto& p : screen->periods()) labels << p.label;
    EXPECT_EQ(labels, QStringList({"Apr 2025", "May 2025", "Jun 2025", "Jul 2025", "Aug 2025", "Sep 2025"}));
    EXPECT_EQ(screen->periods().back().to, QDateTime(QDate(2025, 9, 20), QTime(23, 59, 59, 999)));
    settle();
    const auto rows = screen->findChildren<QWidget*>(QStringLiteral("periodRow"));
    ASSERT_EQ(rows.size(), 6);
    // April has no entries but still gets a row, with dashes in place of zero amounts.
    EXPECT_EQ(texts(rows[0], QStringLiteral("activeCount")), QStringList{"0 accounts active"});
    QStringList empty;
    for (const char* cell : {"cellAsset", "cellLiability", "cellIncome", "cellExpense"})
        empty << text(rows[0], QString::fromLatin1(cell));
    EXPECT_EQ(empty, QStringList({"—", "—", "—", "—"}));
    EXPECT_EQ(text(rows[1], QStringLiteral("cellAsset")), QStringLiteral("₹1.0 K"));
    EXPECT_EQ(text(rows[5], QStringLiteral("cellExpense")), QStringLiteral("₹200.00"));

    QStringList bannerTypes;
    for (const QLabel* l : screen->findChildren<QLabel*>(QStringLiteral("bannerType")))
        bannerTypes << l->property("type").toString();
    // Liability and income did not move in the range, so the banner leaves them out.
    EXPECT_EQ(bannerTypes, QStringList({"Asset", "Equity", "Expense"}));
    EXPECT_EQ(text(screen, QStringLiteral("bannerPeriods")), QStringLiteral("6 Periods"));
    // May and September each move two accounts, which makes 4 over 6 periods, or 0.67. The
    // fraction is dropped, not rounded up.
    EXPECT_EQ(text(screen, QStringLiteral("bannerAverage")), QStringLiteral("~0 active / period"));
    const QWidget* total = screen->findChild<QWidget*>(QStringLiteral("periodicGrandTotal"));
    // The total adds the sizes of the monthly movements, 1,000 in May and 200 in September.
    // Netting them would give ₹800.00.
    EXPECT_EQ(texts(total, QStringLiteral("totalAsset")), QStringList{"₹1.2 K"});

    // A new range forgets the periods until they are asked for again.
    screen->setPeriod(at(2025, 1, 15, 0), at(2025, 2, 20, 0));
    ASSERT_TRUE(waitLoaded(screen, 3));
    EXPECT_EQ(text(screen, QStringLiteral("emptyText")), QStringLiteral("No data in selected range"));
    screen->selectMode(ChartOfAccountsScreen::ViewMode::quarterly);
    ASSERT_TRUE(waitPeriods(screen, 2));
    ASSERT_EQ(screen->periods().size(), 1u);
    // Financial years begin in April, so January to March 2025 is the fourth quarter of 2024-25.
    // The quarter's start is cut to the start of the range, 15 January and not 1 January.
    EXPECT_EQ(screen->periods()[0].label, QStringLiteral("Q4 FY24-25"));
    EXPECT_EQ(screen->periods()[0].from, QDateTime(QDate(2025, 1, 15), QTime(0, 0)));
}

TEST_F(ChartOfAccountsTest, OnlyTheLatestRangesFiguresAreShownWhateverFinishesLast) {
    signIn();
    post(at(2026, 3, 10), {{"1001", 700, 0}, {"4001", 0, 700}});
    post(at(2026, 11, 10), {{"1001", 40, 0}, {"4001", 0, 40}});
    // Starts without permits, so a load that reaches acquire() blocks until the test releases it.
    QSemaphore held;
    std::atomic<bool> holding{true};
    // How many loads have reached the hold: a load the pool starts late must not find the
    // permit meant for an earlier one.
    std::atomic<int> arrived{0};
    // A failed expectation still lets every held load end before the pool is waited for.
    struct Release {
        QSemaphore& s;
        std::atomic<bool>& h;
        // Runs on an early return from a failed ASSERT as well. Holding is switched off first so
        // that later loads pass straight through, then more permits are released than there can be
        // loads waiting. The object is declared after the semaphore and the flag, and is therefore
        // destroyed before them.
        ~Release() {
            h = false;
            s.release(8);
        }
    } release{held, holding};
    ChartOfAccountsScreen::Source source;
    source.accounts = [&] { return accounting().getAllAccounts(); };
    source.totals = [&](const QDateTime& a, const QDateTime& b) {
        // Everything over the range that begins in March is held back until released.
        if (holding && a.date() == QDate(2026, 3, 1)) {
            // Counted before blocking, so the test can see that the load has got this far; after
            // acquire() the count would come too late to wait on.
            ++arrived;
            held.acquire();
        }
        return accounting().getLedgerTotals(a, b);
    };
    auto* screen = new ChartOfAccountsScreen(ctx(), nullptr, source);
    router->pushScreen(screen);
    ASSERT_TRUE(waitLoaded(screen, 1));
    const QString cash = QStringLiteral("V1-ACC-SYS-1001");

    screen->setPeriod(at(2026, 3, 1, 0), at(2026, 3, 31, 0)); // held
    screen->setPeriod(at(2026, 11, 1, 0), at(2026, 11, 30, 0));
    // Two loads have ended, the opening one and November's, while March's is still blocked. The
    // screen already reports that it is not loading, because only the latest request matters to
    // it.
    ASSERT_TRUE(processEventsUntil([&] { return screen->loadsEnded() == 2 && arrived == 1; }));
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(screen->periodTotals().at(cash).first, 40);
    holding = false;
    held.release();
    // The overtaken March load is counted as ended, but its 700 must not replace November's 40.
    ASSERT_TRUE(processEventsUntil([&] { return screen->loadsEnded() == 3; }));
    EXPECT_EQ(screen->periodTotals().at(cash).first, 40);
    EXPECT_EQ(screen->from().date(), QDate(2026, 11, 1));

    // The as-of figure runs up to the end of November and so includes both entries: 700 + 40.
    EXPECT_EQ(screen->asOfTotals().at(cash).first, 740);

    // Likewise a periodic load of a tab left while it ran: months start on the 1st, so only the
    // monthly load asks for a range from 1 March.
    holding = true;
    // Starting on the 15th keeps this main load clear of the hold, so it can finish as the fourth
    // while holding is on.
    screen->setPeriod(at(2026, 3, 15, 0), at(2026, 11, 30, 0));
    ASSERT_TRUE(waitLoaded(screen, 4));
    screen->selectMode(ChartOfAccountsScreen::ViewMode::monthly);
    screen->selectMode(ChartOfAccountsScreen::ViewMode::fyear);
    // The load that has ended is the yearly one; the monthly load is blocked. The arrival count is
    // never reset, so 2 means March's main load earlier plus this monthly one.
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 1 && arrived == 2; }));
    holding = false;
    held.release();
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 2; }));
    EXPECT_EQ(screen->loadedMode(), ChartOfAccountsScreen::ViewMode::fyear);
    QStringList labels;
    for (const auto& p : screen->periods()) labels << p.label;
    // 15 March 2026 still belongs to the year that ends on 31 March, so the range touches two
    // financial years. Had the late monthly load won, month names would stand here.
    EXPECT_EQ(labels, QStringList({"FY 25–26", "FY 26–27"}));
}

// ---- exports and the ledger ----

TEST_F(ChartOfAccountsTest, TheExportTablesCarryTheFilteredRowsAndTheWholeBooksVerdict) {
    signIn();
    post(at(2026, 12, 1), {{"1001", 500, 0}, {"4001", 0, 500}});
    ChartOfAccountsScreen* screen = open();
    ASSERT_TRUE(screen);
    // The search field is shown before it is looked up and typed into.
    screen->setSearchVisible(true);
    screen->findChild<QLineEdit*>(QStringLiteral("searchField"))->setText(QStringLiteral("sal"));
    EXPECT_EQ(codes(screen->filteredAccounts()), QStringList({"2101", "4001", "5101"}));

    const auto pdf = screen->pdfTable();
    EXPECT_EQ(pdf.subtitle, QStringLiteral("All Types — As of 14 Dec 2026"));
    // The count covers the three filtered rows, the verdict the whole chart. Cash, which holds the
    // other half of the entry, is filtered out, so judging the three rows alone would find 500 on
    // one side only.
    EXPECT_EQ(pdf.footer, QStringLiteral("Total: 3 accounts  |  A = L+E: Balanced ✓"));
    EXPECT_EQ(pdf.rows[1], QStringList({"4001", "Sales Revenue", "Income", "Credit", "₹500.00", "Active"}));
    EXPECT_EQ(pdf.widths, (std::vector<double>{0.7, 2.5, 0.9, 0.7, 1.2, 0.7}));

    const auto xlsx = screen->excelTable();
    EXPECT_EQ(xlsx.title, QStringLiteral("Chart of Accounts — 14 Dec 2026"));
    EXPECT_EQ(xlsx.headers[6], QStringLiteral("Balance (As of 14 Dec 2026)"));
    const WorkbookRow& sales = xlsx.rows[1];
    // The size is asserted before cells are read by index. Amounts are stored as numbers, not
    // formatted text, and std::get throws if a cell holds another type.
    ASSERT_EQ(sales.size(), 10u);
    EXPECT_EQ(std::get<double>(sales[5]), 0.0);
    EXPECT_EQ(std::get<double>(sales[6]), 500.0);
    EXPECT_EQ(std::get<double>(sales[8]), 500.0);
    EXPECT_EQ(std::get<QString>(sales[3]), QStringLiteral("Operating Income"));
    EXPECT_EQ(xlsx.summary, QStringLiteral("Total: 3 accounts  |  Active: 3  |  Balanced: Yes ✓"));

    // A tap opens that account's ledger.
    QWidget* row = rowOf(screen, QStringLiteral("V1-ACC-SYS-4001"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    auto* ledger = qobject_cast<LedgerAccountScreen*>(router->currentScreen());
    ASSERT_TRUE(ledger);
    // The ledger loads its data after it is shown, so the selected account is checked once loading
    // has ended, and asserted before it is dereferenced.
    ASSERT_TRUE(processEventsUntil([&] { return !ledger->isLoading(); }));
    ASSERT_TRUE(ledger->selected());
    EXPECT_EQ(ledger->selected()->accountId, QStringLiteral("V1-ACC-SYS-4001"));
}

} // namespace
} // namespace coa_screens
