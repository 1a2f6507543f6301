// The ledger of one account: its period, balances, selection, overlapping loads and exports.

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QThreadPool>
#include <QToolButton>
#include <atomic>
#include <mutex>

#include "journal_fixture.h"
#include "providers/demo_shop_seeder.h"
#include "screens/accounting/chart_of_accounts_figures.h"
#include "screens/accounting/chart_of_accounts_screen.h"
#include "screens/accounting/ledger_account_model.h"
#include "screens/accounting/ledger_account_screen.h"
#include "services/books/journal_bridge_service.h"
#include "services/statements/statement_format.h"
#include "support/pdf_tools.h"
#include "support/xlsx_reader.h"
#include "utils/app_exception.h"
#include "widgets/theme_tones.h"

namespace journal_screens {
namespace {

// The tests take two routes. Some post real entries through the fixture's services and open the
// screen from the router; the others build the screen with a LedgerAccountScreen::Source of plain
// functions, so they decide what a read returns, when it returns and whether it throws. Both check
// what the table and the chips draw as well as the values the screen reports.
class LedgerTest : public JournalTest {
protected:
    // The opening is signed on the account's normal side: 1000 on a Credit account is a credit
    // balance, and -250 on a Debit account means the account starts on the wrong side of zero.
    Account createAccount(const char* code, const char* name, const char* type, const char* side, double opening) {
        return onWorker([&] {
            return accounting().createAccount(QString::fromLatin1(code), QString::fromLatin1(name), std::nullopt,
                                              QString::fromLatin1(type), QString::fromLatin1(side), opening);
        });
    }
    // "/account-ledger" with an account or none, loaded.
    LedgerAccountScreen* open(std::optional<Account> account) {
        auto* screen = LedgerAccountScreen::push(*router, std::move(account));
        // EXPECT and not ASSERT, because ASSERT needs a function returning void. A push that fails
        // therefore comes back as null, and the caller has to test the pointer before using it.
        EXPECT_TRUE(screen);
        if (screen) {
            EXPECT_TRUE(waitIdle(screen));
        }
        return screen;
    }
    // The count runs from the screen's creation, so after a further action a caller passes the
    // earlier count plus the loads it expects. Testing isLoading() alone could succeed at once,
    // before the new load was noticed. Both conditions are needed, since reading the accounts
    // already counts as one load while the ledger's own load may still be running.
    static bool waitIdle(LedgerAccountScreen* screen, int loads = 1) {
        return processEventsUntil([&] { return screen->loadsEnded() >= loads && !screen->isLoading(); });
    }
    // The rows of the table: the opening row, then the lines, each as its five cells (the narration
    // whole, however the row cuts it).
    static std::vector<QStringList> tableRows(const QWidget* screen) {
        std::vector<QStringList> out;
        for (const PaintedRows::Row& row : bodyRows(screen)) {
            QStringList cells;
            for (const char* name : {"dateCell", "narrationCell", "debitCell", "creditCell", "balanceCell"}) {
                // A cell that was not drawn becomes "?", which keeps it apart from a cell drawn
                // blank, such as the debit of a credit line. A comparison with "" therefore fails
                // when the cell is missing.
                const PaintedRows::Piece* p = row.piece(QString::fromLatin1(name));
                cells << (p ? p->text : QStringLiteral("?"));
            }
            out.push_back(cells);
        }
        return out;
    }
    // The drawings of the opening row and the lines, in order.
    static std::vector<PaintedRows::Row> bodyRows(const QWidget* screen) {
        std::vector<PaintedRows::Row> out;
        const PaintedRows::ListView* view = listOf(screen, QStringLiteral("ledgerTable"));
        // A table that is absent or hidden gives no rows, as when a pane stands in its place, so a
        // test that expects rows fails on the size and not on a null pointer.
        if (!view || !view->isVisible()) return out;
        // The model also holds header rows, which are left out here. Result 0 is therefore the
        // opening row and result i + 1 the ledger's line i, whatever the model's own row numbers
        // are.
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, 0).data(LedgerAccountModel::KindRole).toInt() != LedgerAccountModel::HeaderRow)
                out.push_back(view->rowAt(r));
        return out;
    }
    static const QLabel* chipValue(const QWidget* screen, const char* caption) {
        settle();
        // The caption is part of the object name, so it is written as the name has it ("TotalDr"),
        // not as a reader would see it. The result is null when the chip does not exist.
        const QWidget* chip = screen->findChild<QWidget*>(QStringLiteral("chip_") + QString::fromLatin1(caption));
        return chip ? chip->findChild<QLabel*>(QStringLiteral("chipValue")) : nullptr;
    }
    static QColor cellColour(const QWidget* screen, int row) {
        // Rows count as in bodyRows, with 0 for the opening. at() throws when the row is not
        // there, and a row without a balance cell gives an invalid QColor, which equals neither
        // expected colour.
        const PaintedRows::Row drawn = bodyRows(screen).at(size_t(row));
        const PaintedRows::Piece* cell = drawn.piece(QStringLiteral("balanceCell"));
        return cell ? cell->ink : QColor();
    }
    static bool exportsEnabled(const QWidget* screen) {
        return screen->findChild<QToolButton*>(QStringLiteral("exportPdf"))->isEnabled() &&
               screen->findChild<QToolButton*>(QStringLiteral("exportExcel"))->isEnabled();
    }
};

// The inks expected of a balance: purple while it is positive, orange once it is negative. On the
// chips the colour alone carries the sign, because their text shows the magnitude.
const QColor& kPurple = tone::purple;
const QColor& kOrange = tone::warning;

// A credit-normal account runs on its own side: a credit raises it, a debit past it turns it negative.
TEST_F(LedgerTest, ACreditNormalAccountRunsOnItsSideAndItsExportsAddUp) {
    signIn();
    const Account loan = createAccount("2500", "Shop Loan", "Liability", "Credit", 1000);
    // Each line is account code, debit, credit. On this credit-normal account the balance runs
    // 1,000 + 500 = 1,500 and then 1,500 - 2,000 = -500, so the second entry takes it past zero.
    post(at(2026, 12, 1), QStringLiteral("manual"), QStringLiteral("Loan top-up"), {{"1001", 500, 0}, {"2500", 0, 500}});
    post(at(2026, 12, 5), QStringLiteral("manual"), QStringLiteral("Loan repaid"), {{"2500", 2000, 0}, {"1001", 0, 2000}});
    LedgerAccountScreen* screen = open(loan);
    ASSERT_TRUE(screen && screen->selected());
    EXPECT_EQ(screen->selected()->accountId, loan.accountId);
    EXPECT_EQ(text(screen, QStringLiteral("accountLabel")), QStringLiteral("2500 — Shop Loan"));

    const auto rows = tableRows(screen);
    ASSERT_EQ(rows.size(), 3u);
    // The opening row carries the first day of the period and leaves debit and credit blank, since
    // it is a balance and not a movement. The table words it "b/d" and the export "b/f"; the two
    // texts differ and are checked apart.
    EXPECT_EQ(rows[0], QStringList({"01/04/26", "Balance b/d", "", "", "1,000.00"}));
    EXPECT_EQ(rows[1], QStringList({"01/12/26", "Loan top-up", "", "500.00", "1,500.00"}));
    EXPECT_EQ(rows[2], QStringList({"05/12/26", "Loan repaid", "2,000.00", "", "-500.00"}));
    EXPECT_EQ(cellColour(screen, 1), kPurple);
    EXPECT_EQ(cellColour(screen, 2), kOrange);
    const QLabel* closing = chipValue(screen, "Closing");
    ASSERT_TRUE(closing);
    // The closing is -500, yet the chip reads ₹500.00 in orange. Text and colour have to be
    // checked together, or a lost sign would go unnoticed.
    EXPECT_EQ(closing->text(), QStringLiteral("₹500.00"));
    EXPECT_EQ(closing->property("colour").value<QColor>(), kOrange);
    EXPECT_EQ(chipValue(screen, "Opening")->text(), QStringLiteral("₹1,000.00"));
    EXPECT_EQ(chipValue(screen, "TotalDr")->text(), QStringLiteral("₹2,000.00"));
    EXPECT_EQ(chipValue(screen, "TotalCr")->text(), QStringLiteral("₹500.00"));
    EXPECT_TRUE(exportsEnabled(screen));

    const StatementExport e = screen->exportTables();
    EXPECT_EQ(e.pdfTitle, QStringLiteral("Account Ledger"));
    EXPECT_EQ(e.pdfSubtitle, QStringLiteral("2500 — Shop Loan\n01 Apr 2026 — 14 Dec 2026"));
    EXPECT_EQ(e.pdfWidths, (std::vector<double>{0.8, 2.5, 1.0, 1.0, 1.0}));
    ASSERT_EQ(e.pdfRows.size(), 3u);
    EXPECT_EQ(e.pdfRows[0], QStringList({"01/04/26", "Balance b/f", "", "", "1,000.00"}));
    EXPECT_EQ(e.pdfRows[2], QStringList({"05/12/26", "Loan repaid", "2,000.00", "", "-500.00"}));
    EXPECT_EQ(e.pdfFooter, QStringLiteral("Total Dr: 2,000.00  |  Total Cr: 500.00  |  Closing: -500.00"));
    EXPECT_EQ(e.workbookTitle, QStringLiteral("Ledger: Shop Loan (2500)\n01 Apr 2026 to 14 Dec 2026"));
    // std::get<double> throws if the workbook cell holds text, so these lines check the type as
    // well as the value. The side a line does not use is the number 0 in the workbook, where the
    // PDF row leaves it blank.
    EXPECT_EQ(std::get<double>(e.workbookRows[0][4]), 1000.0);
    EXPECT_EQ(std::get<double>(e.workbookRows[1][2]), 0.0);
    EXPECT_EQ(std::get<double>(e.workbookRows[2][4]), -500.0);
    EXPECT_EQ(e.summaryLine, QStringLiteral("Opening: 1,000.00  |  Closing: -500.00"));

    // The PDF a reader opens, and the workbook with its numbers.
    bool ended = false;
    // The one connection serves both exports, so the flag has to be set back to false before the
    // second starts; otherwise the wait would end at once and files.opened would be read too
    // early.
    QObject::connect(screen, &LedgerAccountScreen::exportFinished, [&ended] { ended = true; });
    screen->exportPdf();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, 20000));
    ASSERT_EQ(files.shared.size(), 1u);
    const QString pdf = PdfTools::text(PdfTools::write(documents.filePath(QStringLiteral("l.pdf")), files.shared[0].bytes));
    // The text read back from the PDF has one space on each side of the bars, where pdfFooter
    // itself has two.
    EXPECT_TRUE(pdf.contains(QStringLiteral("Total Dr: 2,000.00 | Total Cr: 500.00 | Closing: -500.00"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("Balance b/f"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("2500 — Shop Loan"))) << pdf.toStdString();
    ended = false;
    screen->exportExcel();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, 20000));
    ASSERT_EQ(files.opened.size(), 1u);
    const XlsxReader::Book book = XlsxReader::read(files.opened[0]);
    bool numeric = false;
    // Looks through the whole sheet for a cell of type "n", a number in the xlsx format, so the
    // test does not depend on where the balance stands. A "-500" stored as text would not count.
    for (auto it = book.cells.begin(); it != book.cells.end(); ++it)
        numeric = numeric || (it.value().type == QLatin1String("n") && book.text(it.key()) == QLatin1String("-500"));
    EXPECT_TRUE(numeric) << "the closing running balance is a number";

    // A negative opening: "-" in the table and the PDF, the magnitude on the chip.
    const Account owed = createAccount("1500", "Staff Owed", "Asset", "Debit", -250);
    // This account is debit-normal, so the debit of 100 raises it: -250 + 100 = -150, still
    // negative.
    post(at(2026, 12, 6), QStringLiteral("manual"), QStringLiteral("Owed back"), {{"1500", 100, 0}, {"1001", 0, 100}});
    // The accounts were read once: a new account reaches the selector when the screen opens again.
    ASSERT_TRUE(router->maybePop());
    screen = open(owed);
    ASSERT_TRUE(screen);
    EXPECT_EQ(tableRows(screen).at(0)[4], QStringLiteral("-250.00"));
    EXPECT_EQ(cellColour(screen, 0), kOrange);
    EXPECT_EQ(chipValue(screen, "Opening")->text(), QStringLiteral("₹250.00"));
    EXPECT_EQ(screen->exportTables().pdfRows[0][4], QStringLiteral("-250.00"));
    EXPECT_EQ(tableRows(screen).at(1)[4], QStringLiteral("-150.00"));
}

// The day before the period belongs to the opening; the whole last day is listed; two lines of one
// entry on the account are two rows.
TEST_F(LedgerTest, ThePeriodTakesItsWholeLastDayAndTheDayBeforeGoesToTheOpening) {
    signIn();
    const Account cash = accountByCode("1001");
    // Cash starts from zero here, so this 100 alone makes the opening of November. The balances
    // then run 100 + 40 = 140 and 140 + 10 = 150.
    post(at(2026, 10, 31, 18), QStringLiteral("manual"), QStringLiteral("Day before"), {{"1001", 100, 0}, {"3001", 0, 100}});
    post(at(2026, 11, 30, 18), QStringLiteral("manual"), QStringLiteral("Last evening"), {{"1001", 40, 0}, {"1001", 10, 0}, {"3001", 0, 50}});
    // Midnight of 1 December is the first moment outside the period. Listing it would show that
    // the end had been stretched too far.
    post(at(2026, 12, 1, 0, 0), QStringLiteral("manual"), QStringLiteral("After"), {{"1001", 7, 0}, {"3001", 0, 7}});
    LedgerAccountScreen* screen = open(cash);
    ASSERT_TRUE(screen);
    // Taken before the period changes, so that both waits below count from the same base: one load
    // more for November, two for August.
    const int loads = screen->loadsEnded();
    // The end is given as the start of 30 November, while the entry expected in the list is from
    // 18:00 that day. The screen has to take the end as a whole day and not as a moment.
    screen->setPeriod(at(2026, 11, 1, 0), at(2026, 11, 30, 0));
    ASSERT_TRUE(waitIdle(screen, loads + 1));
    EXPECT_DOUBLE_EQ(screen->opening(), cash.openingBalance + 100);
    const auto rows = tableRows(screen);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], QStringLiteral("01/11/26"));
    EXPECT_EQ(rows[1], QStringList({"30/11/26", "Last evening", "40.00", "", "140.00"}));
    EXPECT_EQ(rows[2], QStringList({"30/11/26", "Last evening", "10.00", "", "150.00"}));

    // A period without lines: the opening carried to the closing, and nothing to export.
    screen->setPeriod(at(2026, 8, 1, 0), at(2026, 8, 31, 0));
    ASSERT_TRUE(waitIdle(screen, loads + 2));
    // An account without lines and no account at all are both the empty state, so the wording is
    // what tells the two apart.
    EXPECT_EQ(paneText(screen, LoadingPane::State::empty), QStringLiteral("No transactions in this period"));
    EXPECT_EQ(chipValue(screen, "Closing")->text(), chipValue(screen, "Opening")->text());
    EXPECT_EQ(chipValue(screen, "TotalDr")->text(), QStringLiteral("₹0.00"));
    EXPECT_FALSE(exportsEnabled(screen));
}

// Opened from the navigation without an account: nothing selected, nothing to sum or export, and
// the period the financial year that began the April before.
TEST_F(LedgerTest, WithoutAnAccountNothingIsSelectedAndTheYearStartsTheAprilBefore) {
    // The clock is set before the screen opens because the default period is worked out from it.
    // In February the financial year began in the previous calendar year, so 10 February 2027
    // gives 1 April 2026 and not 1 April 2027.
    terminal->clock->set(at(2027, 2, 10, 9));
    signIn();
    LedgerAccountScreen* screen = open(std::nullopt);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->from(), QDateTime(QDate(2026, 4, 1), QTime(0, 0)));
    EXPECT_EQ(screen->to(), at(2027, 2, 10, 9));
    EXPECT_FALSE(screen->selected());
    EXPECT_EQ(text(screen, QStringLiteral("accountLabel")), QStringLiteral("Select an account"));
    EXPECT_EQ(paneText(screen, LoadingPane::State::empty), QStringLiteral("Select an account to view its ledger"));
    // The bar is not merely hidden: findChild would still find a hidden widget, so without an
    // account it must not exist.
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("summaryBar")));
    EXPECT_FALSE(exportsEnabled(screen));
    auto* selector = screen->findChild<QComboBox*>(QStringLiteral("accountSelector"));
    ASSERT_TRUE(selector);
    // -1 is the combo box's value for no choice. Left at 0, it would name the first account as
    // chosen while the screen shows none.
    EXPECT_EQ(selector->currentIndex(), -1);
    ASSERT_GT(selector->count(), 1);
    EXPECT_EQ(selector->itemText(0), QStringLiteral("1001 — Cash in Hand"));

    // Choosing an account in the selector loads its ledger.
    const int loads = screen->loadsEnded();
    // activated is the signal QComboBox sends for a user's choice; setCurrentIndex would not send
    // it. Emitting it directly stands for the click, without opening the popup.
    selector->activated(0);
    ASSERT_TRUE(waitIdle(screen, loads + 1));
    ASSERT_TRUE(screen->selected());
    EXPECT_EQ(screen->selected()->accountCode, QStringLiteral("1001"));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("summaryBar")));
}

// One entry with a single line, dated `when`. It does not balance and need not, since it is handed
// to the screen by a source and never posted. The id is also the narration, so a drawn row can be
// traced back to its entry.
JournalEntry on(const QString& id, const QDateTime& when, const QString& accountId, double debit, double credit) {
    JournalEntry e(when);
    e.entryId = id;
    e.entryDate = when;
    e.narration = id;
    JournalEntryLine l(when);
    l.accountId = accountId;
    l.debitAmount = debit;
    l.creditAmount = credit;
    e.lines.push_back(l);
    return e;
}

// The account's lines of `entries` in one page, as a source reading a whole period gives them.
AccountingService::LedgerPage onePage(const std::vector<JournalEntry>& entries, const QString& accountId) {
    // `next` stays unset, which tells the screen that nothing follows. Lines of other accounts are
    // dropped, so one list of entries can serve several accounts.
    AccountingService::LedgerPage page;
    for (const JournalEntry& e : entries)
        for (const JournalEntryLine& l : e.lines)
            if (l.accountId == accountId) page.lines.push_back({e, l});
    return page;
}

using Mark = std::optional<AccountingService::LedgerMark>;

// The id and the code are kept different on purpose in the callers: totals and lines are matched
// by the id, while labels show the code.
Account account(const char* id, const char* code, const char* name, bool active = true) {
    Account a(at(2026, 1, 1));
    a.accountId = QString::fromLatin1(id);
    a.accountCode = QString::fromLatin1(code);
    a.accountName = QString::fromLatin1(name);
    a.isActive = active;
    return a;
}

// An account no longer active shows its own ledger, and the selector lists it marked.
TEST_F(LedgerTest, AnInactiveAccountGivenShowsItsOwnLedger) {
    LedgerAccountScreen::Source source;
    source.activeAccounts = [] { return std::vector<Account>{account("A", "1001", "Cash"), account("B", "1002", "Bank")}; };
    // Totals map an account id to its debits and credits. The answer is the same for whatever
    // range is asked, so the 30 of debits shows up as the opening balance checked below.
    source.totals = [](const QDateTime&, const QDateTime&) { return LedgerTotals{{"OLD", {30, 0}}}; };
    source.page = [](const QString& accountId, const QDateTime&, const QDateTime&, const Mark&) {
        // The "cash" entry belongs to account A and must not appear: one line, "old", is left for
        // the account given.
        return onePage({on("cash", at(2026, 12, 1), "A", 5, 0), on("old", at(2026, 12, 2), "OLD", 0, 10)}, accountId);
    };
    auto* screen = new LedgerAccountScreen(ctx(), account("OLD", "1500", "Old Till", false), nullptr, source);
    router->pushScreen(screen);
    ASSERT_TRUE(waitIdle(screen));
    ASSERT_TRUE(screen->selected());
    EXPECT_EQ(screen->selected()->accountId, QStringLiteral("OLD"));
    EXPECT_DOUBLE_EQ(screen->opening(), 30);
    ASSERT_EQ(screen->lines().size(), 1u);
    EXPECT_EQ(screen->lines()[0].entry.entryId, QStringLiteral("old"));
    auto* selector = screen->findChild<QComboBox*>(QStringLiteral("accountSelector"));
    // Two active accounts and the given one, which the source's list does not contain. The screen
    // has to add it itself, or the selector could not show what is selected.
    ASSERT_EQ(selector->count(), 3);
    EXPECT_EQ(selector->itemText(1), QStringLiteral("1002 — Bank"));
    EXPECT_EQ(selector->itemText(2), QStringLiteral("1500 — Old Till (inactive)"));
    EXPECT_EQ(selector->currentIndex(), 2);
}

// The last chosen account wins over a load still running; a failed load says why and offers "Retry".
TEST_F(LedgerTest, TheLastChosenAccountWinsAndAFailedLoadOffersRetry) {
    // Starts with no permits, so the first acquire() blocks the read until the test releases it.
    QSemaphore held;
    std::atomic<bool> holding{true};
    std::atomic<bool> failing{false};
    // An ASSERT that fails leaves the test early, and a read still blocked on the semaphore would
    // then keep its worker thread waiting. The destructor frees it on every way out. Being
    // declared after the semaphore and the flag, it is destroyed before them, while both can still
    // be used.
    struct Release {
        QSemaphore& s;
        std::atomic<bool>& h;
        ~Release() {
            h = false;
            s.release(8);
        }
    } release{held, holding};
    LedgerAccountScreen::Source source;
    source.activeAccounts = [] { return std::vector<Account>{account("A", "1001", "Cash"), account("B", "1002", "Bank")}; };
    source.totals = [](const QDateTime&, const QDateTime&) { return LedgerTotals{}; };
    std::atomic<int> asked{0};
    source.page = [&](const QString& accountId, const QDateTime&, const QDateTime&, const Mark&) {
        // The first load (account A's) waits until B's has ended.
        if (asked++ == 0 && holding) held.acquire();
        if (failing) throw AppException(QStringLiteral("The shop's file could not be read."));
        return onePage({on("a", at(2026, 12, 1), "A", 5, 0), on("b", at(2026, 12, 2), "B", 7, 0)}, accountId);
    };
    auto* screen = new LedgerAccountScreen(ctx(), account("A", "1001", "Cash"), nullptr, source);
    router->pushScreen(screen);
    // The load that has ended is the reading of the accounts; asked == 1 shows that A's page has
    // been requested and is waiting. Choosing B before this point would not make the two loads
    // overlap.
    ASSERT_TRUE(processEventsUntil([&] { return screen->loadsEnded() == 1 && asked == 1; }));
    screen->selectAccount(QStringLiteral("B"));
    ASSERT_TRUE(processEventsUntil([&] { return screen->loadsEnded() == 2; }));
    holding = false;
    held.release();
    // A's late answer still counts as an ended load, which is how the test knows that it has
    // arrived. It must change neither the selection nor the lines, which the checks below confirm
    // are still B's.
    ASSERT_TRUE(processEventsUntil([&] { return screen->loadsEnded() == 3; }));
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(screen->selected()->accountId, QStringLiteral("B"));
    ASSERT_EQ(screen->lines().size(), 1u);
    EXPECT_EQ(screen->lines()[0].entry.entryId, QStringLiteral("b"));

    // Set while no read is running, so it strikes the load that the new period starts: the fourth,
    // after the accounts, B and A. The retry is then the fifth.
    failing = true;
    screen->setPeriod(at(2026, 11, 1, 0), at(2026, 11, 30, 0));
    ASSERT_TRUE(waitIdle(screen, 4));
    EXPECT_EQ(paneText(screen, LoadingPane::State::failed), QStringLiteral("The shop's file could not be read."));
    EXPECT_FALSE(exportsEnabled(screen));
    failing = false;
    clickRetry(screen);
    ASSERT_TRUE(waitIdle(screen, 5));
    EXPECT_TRUE(screen->loadError().isEmpty());
    // The source ignores the period, so the retry brings back B's one line although November holds
    // no entry of its own.
    EXPECT_EQ(screen->lines().size(), 1u);
}

// Accounts that cannot be read say why; "Retry" reads them again and shows the account's ledger.
TEST_F(LedgerTest, AccountsThatCannotBeReadOfferRetry) {
    std::atomic<bool> failing{true};
    LedgerAccountScreen::Source source;
    source.activeAccounts = [&] {
        if (failing) throw AppException(QStringLiteral("The shop's file could not be read."));
        return std::vector<Account>{account("A", "1001", "Cash")};
    };
    source.totals = [](const QDateTime&, const QDateTime&) { return LedgerTotals{}; };
    source.page = [](const QString& accountId, const QDateTime&, const QDateTime&, const Mark&) {
        return onePage({on("a", at(2026, 12, 1), "A", 5, 0)}, accountId);
    };
    auto* screen = new LedgerAccountScreen(ctx(), account("A", "1001", "Cash"), nullptr, source);
    router->pushScreen(screen);
    // The failed reading of the accounts counts as an ended load too, which is why waiting for one
    // load is enough here.
    ASSERT_TRUE(waitIdle(screen));
    EXPECT_EQ(paneText(screen, LoadingPane::State::failed), QStringLiteral("The shop's file could not be read."));
    // The screen was given an account, but selects nothing until the accounts have been read, so
    // there is nothing to export either.
    EXPECT_FALSE(screen->selected());
    EXPECT_FALSE(exportsEnabled(screen));
    failing = false;
    clickRetry(screen);
    // The second load is the accounts again. The ledger's load follows from it, and waitIdle also
    // waits for that one through isLoading().
    ASSERT_TRUE(waitIdle(screen, 2));
    ASSERT_TRUE(screen->selected());
    EXPECT_EQ(screen->lines().size(), 1u);
    EXPECT_TRUE(exportsEnabled(screen));
}

// A long ledger opens on its first page with the whole period's totals; the next pages follow as the
// table is scrolled to its end, their balances running on from the last row shown; an export first
// reads the pages left.
TEST_F(LedgerTest, ALongLedgerOpensOnAPageAndReadsTheRestAsItScrollsOrExports) {
    // 130 lines in pages of 50 make three pages: 50, 50 and 30.
    constexpr int kLines = 130, kPage = 50;
    std::vector<JournalEntry> entries;
    for (int i = 0; i < kLines; ++i) {
        // Every third line is a credit of 0.50 and the others are debits of 1.25, so the balance
        // starts -0.50, 0.75, 2.00, 1.50. In all, 86 debits make 107.50 and 44 credits 22.00,
        // closing at 85.50. Both amounts are exact in binary, so adding them in another order
        // gives the same double.
        const bool debit = i % 3 != 0;
        entries.push_back(on(QStringLiteral("e%1").arg(i), at(2026, 12, 1, 9).addSecs(60 * i), "A", debit ? 1.25 : 0,
                             debit ? 0 : 0.5));
    }
    // Both ends are included. A range without entries gives a map without the account, not a pair
    // of zeros, so the time before the period adds nothing to the opening.
    const auto within = [&entries](const QDateTime& a, const QDateTime& b) {
        LedgerTotals t;
        for (const JournalEntry& e : entries)
            if (e.entryDate >= a && e.entryDate <= b) {
                auto& sums = t[QStringLiteral("A")];
                sums.first += e.lines[0].debitAmount;
                sums.second += e.lines[0].creditAmount;
            }
        return t;
    };
    std::atomic<int> pages{0};
    LedgerAccountScreen::Source source;
    source.activeAccounts = [] { return std::vector<Account>{account("A", "1001", "Cash")}; };
    source.totals = within;
    // Pages of its own size, whatever the screen asks for; a mark names the last line's place.
    source.page = [&](const QString& accountId, const QDateTime&, const QDateTime&, const Mark& after) {
        ++pages;
        // The mark's lineRowId is used here as an index into `entries`. After the first page it is
        // 49, so the next begins at 50.
        const int first = after ? int(after->lineRowId) + 1 : 0;
        const int last = std::min(kLines, first + kPage);
        AccountingService::LedgerPage page = onePage(std::vector<JournalEntry>(entries.begin() + first, entries.begin() + last), accountId);
        // A mark is given only while lines remain. The third page ends at 130, gives none, and
        // that is what turns hasMore() false.
        if (last < kLines) page.next = AccountingService::LedgerMark{0, 0, 0, last - 1};
        return page;
    };
    const auto expectedBalance = [&](int upTo) {
        // Added up from zero on each call, apart from the screen's own running balance, so an
        // error carried over from one page to the next cannot hide in the expected value.
        double b = 0;
        for (int i = 0; i <= upTo; ++i) b += entries[size_t(i)].lines[0].debitAmount - entries[size_t(i)].lines[0].creditAmount;
        return LedgerFigures::balance(b);
    };
    const LedgerTotals all = within(at(2026, 4, 1, 0), at(2026, 12, 31, 0));
    const double closing = all.at(QStringLiteral("A")).first - all.at(QStringLiteral("A")).second;

    auto* screen = new LedgerAccountScreen(ctx(), account("A", "1001", "Cash"), nullptr, source);
    router->pushScreen(screen);
    ASSERT_TRUE(waitIdle(screen));
    ASSERT_TRUE(screen->hasMore());
    ASSERT_LT(screen->lines().size(), size_t(kLines));
    // The table may read on by itself to fill its height, so the test asks for whole pages and not
    // for exactly one.
    EXPECT_EQ(screen->lines().size() % kPage, 0u);
    // The chips are the whole period's from the first page on.
    EXPECT_EQ(chipValue(screen, "TotalDr")->text(), QStringLiteral("₹") + StatementFormat::amount(all.at(QStringLiteral("A")).first));
    EXPECT_EQ(chipValue(screen, "TotalCr")->text(), QStringLiteral("₹") + StatementFormat::amount(all.at(QStringLiteral("A")).second));
    EXPECT_EQ(chipValue(screen, "Closing")->text(), QStringLiteral("₹") + StatementFormat::amount(closing));

    PaintedRows::ListView* table = listOf(screen, QStringLiteral("ledgerTable"));
    ASSERT_TRUE(table);
    // The row the keyboard is on: a page added below keeps it, as it keeps the rows above.
    const QModelIndex kept = table->model()->index(4, 0);
    table->setCurrentIndex(kept);
    const QString keptId = kept.data(LedgerAccountModel::EntryIdRole).toString();
    // The index is the model's own and counts header rows. An entry id shows that row 4 is a
    // ledger line, not a header or the opening.
    ASSERT_FALSE(keptId.isEmpty());
    QScrollBar* bar = table->verticalScrollBar();
    // The cap on turns makes a table that stops reading on fail at hasMore() below and not loop
    // for ever.
    for (int turn = 0; screen->hasMore() && turn < 10; ++turn) {
        const std::size_t shown = screen->lines().size();
        QCoreApplication::processEvents(); // the rows laid out, the scroll range with them
        ASSERT_GT(bar->maximum(), 0) << "a page fills more than the view";
        bar->setValue(bar->maximum());
        ASSERT_TRUE(processEventsUntil([&] { return screen->lines().size() > shown && !screen->isLoading(); }));
    }
    EXPECT_FALSE(screen->hasMore());
    EXPECT_EQ(table->currentIndex().row(), 4);
    EXPECT_EQ(table->currentIndex().data(LedgerAccountModel::EntryIdRole).toString(), keptId);
    // (130 + 49) / 50 = 3 in whole numbers, the page count rounded up. A page asked for twice
    // would raise it.
    EXPECT_EQ(pages.load(), (kLines + kPage - 1) / kPage);
    const auto rows = tableRows(screen);
    ASSERT_EQ(rows.size(), size_t(kLines + 1));
    for (int i = 0; i < kLines; ++i) {
        EXPECT_EQ(rows[size_t(i + 1)][1], entries[size_t(i)].narration) << i;
        EXPECT_EQ(rows[size_t(i + 1)][4], expectedBalance(i)) << i;
    }
    // The last running balance is built up line by line over three pages, and the closing comes
    // from the period's totals. The two must meet.
    EXPECT_EQ(rows.back()[4], LedgerFigures::balance(closing));

    // Opened again, only the first page is read until the export asks for the rest.
    ASSERT_TRUE(router->maybePop());
    pages = 0;
    screen = new LedgerAccountScreen(ctx(), account("A", "1001", "Cash"), nullptr, source);
    router->pushScreen(screen);
    ASSERT_TRUE(waitIdle(screen));
    ASSERT_TRUE(screen->hasMore());
    bool ended = false;
    QObject::connect(screen, &LedgerAccountScreen::exportFinished, [&ended] { ended = true; });
    screen->exportExcel();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, 20000));
    EXPECT_FALSE(screen->hasMore());
    // The count began again at zero, so these three are the first page and the two left over, none
    // of them read twice.
    EXPECT_EQ(pages.load(), (kLines + kPage - 1) / kPage);
    const StatementExport e = screen->exportTables();
    ASSERT_EQ(e.pdfRows.size(), size_t(kLines + 1));
    EXPECT_EQ(e.pdfRows.back()[4], LedgerFigures::balance(closing));
    EXPECT_EQ(e.pdfFooter, QStringLiteral("Total Dr: ") + StatementFormat::amount(all.at(QStringLiteral("A")).first) +
                               QStringLiteral("  |  Total Cr: ") + StatementFormat::amount(all.at(QStringLiteral("A")).second) +
                               QStringLiteral("  |  Closing: ") + LedgerFigures::balance(closing));
}

// Short pages: the table reads on by itself while its rows do not fill it; a page that fails keeps
// the lines shown and is read again at the next scroll to the end; an export reads what is left, each
// page once, and its rows run their balances on from the lines read before.
TEST_F(LedgerTest, AShortPageReadsOnToFillTheTableAFailedPageIsAskedAgainAndAnExportReadsEachPageOnce) {
    // 40 lines in pages of 3 make 14 pages, the last with a single line. Three rows are too few to
    // fill the table, which is what makes it read on.
    constexpr int kLines = 40, kPage = 3;
    // Every read started has answered and its answer is in.
    const auto drain = [] {
        // Handling one answer may start the next read, so a single wait is not enough: each turn
        // lets the pool finish and then delivers what it posted back to this thread.
        for (int i = 0; i < 3; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
    };
    std::vector<JournalEntry> entries;
    for (int i = 0; i < kLines; ++i)
        entries.push_back(on(QStringLiteral("e%1").arg(i), at(2026, 12, 1, 9).addSecs(60 * i), "A", i % 4 ? 2.5 : 0,
                             i % 4 ? 0 : 1.0));
    std::atomic<int> pages{0};
    std::atomic<bool> failNext{false};
    // Pages are read on worker threads, so the list of first lines needs the lock while it grows.
    // The test reads it after the export has ended.
    std::mutex reading;
    std::vector<int> firsts; // the first line of each page read
    LedgerAccountScreen::Source source;
    source.activeAccounts = [] { return std::vector<Account>{account("A", "1001", "Cash")}; };
    source.totals = [](const QDateTime&, const QDateTime&) { return LedgerTotals{}; };
    source.page = [&](const QString& accountId, const QDateTime&, const QDateTime&, const Mark& after) {
        const int first = after ? int(after->lineRowId) + 1 : 0;
        // exchange() takes the flag down as it reads it, so exactly one read fails, and never the
        // first page. It throws before the page is counted or noted, so the failed attempt does
        // not appear in `pages` or `firsts`.
        if (first > 0 && failNext.exchange(false)) throw AppException(QStringLiteral("disk gone"));
        ++pages;
        const std::lock_guard lock(reading);
        firsts.push_back(first);
        const int last = std::min(kLines, first + kPage);
        AccountingService::LedgerPage page =
            onePage(std::vector<JournalEntry>(entries.begin() + first, entries.begin() + last), accountId);
        if (last < kLines) page.next = AccountingService::LedgerMark{0, 0, 0, last - 1};
        return page;
    };
    // The height decides how many short pages fill the table. It has to leave lines unread for the
    // failed page and the export to work on.
    window->resize(window->width(), 700);
    auto* screen = new LedgerAccountScreen(ctx(), account("A", "1001", "Cash"), nullptr, source);
    router->pushScreen(screen);
    ASSERT_TRUE(waitIdle(screen));
    PaintedRows::ListView* table = listOf(screen, QStringLiteral("ledgerTable"));
    ASSERT_TRUE(table);
    // Without a scroll, the table has read on past its first page until its rows fill it.
    ASSERT_TRUE(processEventsUntil([&] {
        return !screen->isLoading() && table->verticalScrollBar()->maximum() > 0 && screen->lines().size() > kPage;
    }));
    ASSERT_TRUE(screen->hasMore());
    // The table may have one more page on its way when the condition above holds. Without this,
    // `filled` could be out of date, and the arrival of that page would look like the failed read
    // adding lines.
    drain();
    const std::size_t filled = screen->lines().size();

    failNext = true;
    QScrollBar* bar = table->verticalScrollBar();
    bar->setValue(bar->maximum());
    // failNext turned false shows that the read was really tried. isLoading() alone could be false
    // before the scroll had started anything.
    ASSERT_TRUE(processEventsUntil([&] { return !failNext && !screen->isLoading(); }));
    drain();
    EXPECT_EQ(screen->lines().size(), filled) << "a failed page adds nothing and keeps what is shown";
    ASSERT_TRUE(screen->hasMore());
    // The bar already stands at its end, and setting a scroll bar to the value it has sends no
    // signal. One step back makes the return to the end a real scroll.
    bar->setValue(bar->maximum() - 1);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(processEventsUntil([&] { return screen->lines().size() > filled && !screen->isLoading(); }));

    bool ended = false;
    QObject::connect(screen, &LedgerAccountScreen::exportFinished, [&ended] { ended = true; });
    screen->exportPdf();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, 20000));
    EXPECT_FALSE(screen->hasMore());
    EXPECT_EQ(pages.load(), (kLines + kPage - 1) / kPage);
    std::vector<int> expected;
    // 0, 3, 6 and so on up to 39. Comparing the whole list checks the order as well as the count:
    // no page skipped, none repeated, and the one that failed present once.
    for (int first = 0; first < kLines; first += kPage) expected.push_back(first);
    EXPECT_EQ(firsts, expected);
    const StatementExport e = screen->exportTables();
    ASSERT_EQ(e.pdfRows.size(), size_t(kLines + 1));
    // The source's totals are empty, so the opening is zero and the balances run -1.00, 1.50,
    // 4.00, 6.50. A page that started again from zero would break the run at its first line.
    double balance = 0;
    for (int i = 0; i < kLines; ++i) {
        balance += entries[size_t(i)].lines[0].debitAmount - entries[size_t(i)].lines[0].creditAmount;
        EXPECT_EQ(e.pdfRows[size_t(i + 1)][1], entries[size_t(i)].narration) << i;
        EXPECT_EQ(e.pdfRows[size_t(i + 1)][4], LedgerFigures::balance(balance)) << i;
    }
}

// The demo shop: the chart's "Cash in Hand" opens its ledger, whose closing is the chart's balance.
TEST_F(LedgerTest, TheDemoShopsCashLedgerClosesOnTheChartsBalance) {
    signIn();
    ASSERT_TRUE(onWorker([&] {
        const bool seeded = DemoShopSeeder(ctx()).seedIfEmpty();
        // The seeded bills reach the journal through the bridge. Waiting for its postings means
        // the chart and the ledger both read finished books, and not two different stages of them.
        ctx().books().journalBridge().waitForPostings();
        return seeded;
    }));
    router->push(QStringLiteral("/chart-of-accounts"));
    auto* chart = qobject_cast<ChartOfAccountsScreen*>(router->currentScreen());
    ASSERT_TRUE(chart);
    ASSERT_TRUE(processEventsUntil([&] { return !chart->isLoading(); }));
    const Account cash = accountByCode("1001");
    const double chartBalance = CoaFigures::balance(cash, chart->asOfTotals());
    settle();
    QWidget* row = nullptr;
    for (QWidget* w : chart->findChildren<QWidget*>())
        if ((w->objectName() == QLatin1String("accountCard") || w->objectName() == QLatin1String("deskRow")) &&
            w->property("accountId").toString() == cash.accountId)
            row = w;
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    auto* ledger = qobject_cast<LedgerAccountScreen*>(router->currentScreen());
    ASSERT_TRUE(ledger);
    ASSERT_TRUE(waitIdle(ledger));
    ASSERT_TRUE(ledger->selected());
    EXPECT_EQ(ledger->selected()->accountName, QStringLiteral("Cash in Hand"));
    int receipts = 0;
    // The comparison adds 1 for each debit line that came from a received payment. One is enough
    // to show that the ledger holds the demo sales and that the balances do not agree merely
    // because both are empty.
    for (const auto& l : ledger->lines()) 
        receipts += l.entry.referenceType == QLatin1String("paymentReceived") && l.line.debitAmount > 0;
    EXPECT_GT(receipts, 0) << "the demo bills' cash receipts";
    // The closing is worked out from the opening and the lines the ledger holds, while
    // chartBalance came from the chart's own totals, so two separate paths must meet. The
    // tolerance is half of 0.01, enough for rounding in sums of doubles but less than the smallest
    // amount shown.
    const auto totals = LedgerFigures::totals(*ledger->selected(), ledger->opening(), ledger->lines());
    EXPECT_NEAR(totals.closing, chartBalance, 0.005);
}

} // namespace
} // namespace journal_screens
