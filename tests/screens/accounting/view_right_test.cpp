// Who sees the books: each statement and books screen, and the expense list, shows its body only to a
// holder of its view right, whichever way it was opened (its route, the ledger's tool cards, the
// chart's rows, the journal's new entry), and reads nothing for anyone else.

#include <QLabel>
#include <functional>

#include "journal_fixture.h"
#include "screens/accounting/chart_of_accounts_screen.h"
#include "screens/accounting/ledger_account_screen.h"
#include "screens/accounting/manual_journal_entry_screen.h"
#include "screens/accounting/statement_frame.h"
#include "screens/expenses/expense_list_screen.h"
#include "screens/expenses/expenses_routes.h"
#include "screens/ledger/ledger_routes.h"
#include "screens/ledger/ledger_screen.h"

namespace journal_screens {
namespace {

const QString kFinancials = QStringLiteral("financials_view");
const QString kAccounting = QStringLiteral("accounting_view");
const QString kExpenses = QStringLiteral("expenses_view");

enum class Way { route, ledgerCard, chartRow, newEntry };

// The fields are filled by position in the suite below, so their order matters. The chartRow and
// newEntry cases leave route empty, since open() does not read it for them. screen and route can
// differ even for one screen: the expense list is expenseListScreen as an object but
// ExpenseListScreen on its ledger card.
struct Case {
    const char* screen; // the object name of the screen opened
    Way way;
    const char* route;  // the route, or the ledger card's screen name
    QStringList rights;
    bool shown;
};

// Refused cases still sign in with financials_view, so what the lock answers to is the missing
// right of that screen and not a user with no rights. kBooks and kSpends each add one area's
// right, and each is also tried against the other area: /journal refuses kSpends, /expenses
// refuses kBooks.
const QStringList kBare{kFinancials};
const QStringList kBooks{kFinancials, kAccounting};
const QStringList kSpends{kFinancials, kExpenses};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// The way prints as its number: a refused chart row reads "LedgerAccountScreen via 2  with
// financials_view".
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.screen << " via " << int(c.way) << ' ' << c.route << " with " << c.rights.join(u',').toStdString();
}

class ViewRightTest : public JournalTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        // The base comes first because the registrations below dereference its router and take its
        // context.
        JournalTest::SetUp();
        registerLedgerRoutes(*router, ctx());
        registerExpensesRoutes(*router, ctx());
    }

    // Opens the screen the case names, the way it names, and gives the screen on top.
    QWidget* open(const Case& c) {
        switch (c.way) {
        case Way::route: router->push(QString::fromLatin1(c.route)); break;
        case Way::ledgerCard: {
            // The ledger is put on the router first and the card is opened from it, so the screen
            // wanted lands above the ledger.
            auto* ledger = new LedgerScreen(ctx());
            router->pushScreen(ledger);
            // openTool() takes an index, so the card is looked up by its screen name. If no card
            // has that name, nothing is opened and the ledger stays on top, which the object name
            // check in the test is there to catch.
            const auto& tools = LedgerScreen::tools();
            for (int i = 0; i < int(tools.size()); ++i)
                if (tools[size_t(i)].screenName == QLatin1String(c.route)) ledger->openTool(i);
            break;
        }
        // Pushes the account's ledger directly, without a chart beneath it. Account 1001 has to
        // exist in the seeded book.
        case Way::chartRow: LedgerAccountScreen::push(*router, accountByCode("1001")); break;
        case Way::newEntry: ManualJournalEntryScreen::push(*router, ctx(), {}); break;
        }
        // The top screen is read only after settling, so the checks meet the screen as it stands
        // once the push has been worked through.
        settle();
        return router->currentScreen();
    }

    // Signs in a manager holding `rights` over a seeded book.
    void signInWith(const QStringList& rights) { signIn(QStringLiteral("manager"), rights); }
};

TEST_P(ViewRightTest, TheBodyShowsOnlyToAHolderOfTheRight) {
    const Case& c = GetParam();
    signInWith(c.rights);
    QWidget* screen = open(c);
    ASSERT_TRUE(screen);
    // Stops here if another screen is on top. Without this, the checks below could pass on a
    // screen that merely lacks the same children.
    ASSERT_EQ(screen->objectName(), QString::fromLatin1(c.screen));
    const QLabel* denied = screen->findChild<QLabel*>(QStringLiteral("deniedTitle"));
    // Compares both ways at once: a holder must not find the lock, and anyone else must.
    EXPECT_EQ(denied == nullptr, c.shown);
    if (denied) {
        EXPECT_EQ(denied->text(), QStringLiteral("Access Denied"));
    }
    // Nothing of the body stands behind the lock: no bar with its exports, no entry page, no header.
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("exportPdf")) != nullptr ||
                  screen->findChild<QWidget*>(QStringLiteral("entryPage")) != nullptr ||
                  screen->findChild<QWidget*>(QStringLiteral("expenseListHeader")) != nullptr,
              c.shown);
    // Screens that are no StatementFrame give null here and skip the checks on loading.
    if (auto* frame = qobject_cast<StatementFrame*>(screen)) {
        EXPECT_EQ(frame->permitted(), c.shown);
        if (c.shown) {
            // Waits for a finished load and for none still running, so the test does not end in
            // the middle of a read.
            EXPECT_TRUE(processEventsUntil([&] { return frame->loadsEnded() >= 1 && !frame->isLoading(); }));
        } else {
            EXPECT_EQ(frame->loadsEnded(), 0) << "nothing is read for a user without the right";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayIn, ViewRightTest,
    ::testing::Values(Case{"BalanceSheetScreen", Way::route, "/balance-sheet", kBare, false},
                      Case{"BalanceSheetScreen", Way::route, "/balance-sheet", kBooks, true},
                      Case{"BalanceSheetScreen", Way::ledgerCard, "BalanceSheetScreen", kBare, false},
                      Case{"BalanceSheetScreen", Way::ledgerCard, "BalanceSheetScreen", kBooks, true},
                      Case{"IncomeStatementScreen", Way::route, "/income-statement", kBare, false},
                      Case{"IncomeStatementScreen", Way::ledgerCard, "IncomeStatementScreen", kBare, false},
                      Case{"IncomeStatementScreen", Way::ledgerCard, "IncomeStatementScreen", kBooks, true},
                      Case{"TrialBalanceScreen", Way::route, "/trial-balance", kBare, false},
                      Case{"TrialBalanceScreen", Way::ledgerCard, "TrialBalanceScreen", kBare, false},
                      Case{"TrialBalanceScreen", Way::ledgerCard, "TrialBalanceScreen", kBooks, true},
                      Case{"CashbookScreen", Way::route, "/cashbook", kBare, false},
                      Case{"CashbookScreen", Way::ledgerCard, "CashbookScreen", kBare, false},
                      Case{"CashbookScreen", Way::ledgerCard, "CashbookScreen", kBooks, true},
                      Case{"JournalScreen", Way::route, "/journal", kSpends, false},
                      Case{"JournalScreen", Way::route, "/journal", kBooks, true},
                      Case{"JournalScreen", Way::ledgerCard, "JournalScreen", kBare, false},
                      Case{"ChartOfAccountsScreen", Way::route, "/chart-of-accounts", kBare, false},
                      Case{"ChartOfAccountsScreen", Way::ledgerCard, "ChartOfAccountsScreen", kBare, false},
                      Case{"ChartOfAccountsScreen", Way::ledgerCard, "ChartOfAccountsScreen", kBooks, true},
                      Case{"LedgerAccountScreen", Way::route, "/account-ledger", kBare, false},
                      Case{"LedgerAccountScreen", Way::ledgerCard, "LedgerAccountScreen", kBare, false},
                      Case{"LedgerAccountScreen", Way::ledgerCard, "LedgerAccountScreen", kBooks, true},
                      Case{"LedgerAccountScreen", Way::chartRow, "", kBare, false},
                      Case{"LedgerAccountScreen", Way::chartRow, "", kBooks, true},
                      Case{"ManualJournalEntryScreen", Way::newEntry, "", kBare, false},
                      Case{"ManualJournalEntryScreen", Way::newEntry, "", kBooks, true},
                      Case{"expenseListScreen", Way::route, "/expenses", kBooks, false},
                      Case{"expenseListScreen", Way::route, "/expenses", kSpends, true},
                      Case{"expenseListScreen", Way::ledgerCard, "ExpenseListScreen", kBare, false},
                      Case{"expenseListScreen", Way::ledgerCard, "ExpenseListScreen", kSpends, true}));

} // namespace
} // namespace journal_screens
