// The expense form, driven as a user would over a signed-in terminal: what it refuses, what a save
// stores field by field, what the header and preview show, its two layouts, and how it closes.

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "config/app_router.h"
#include "database/app_database.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "providers/expense_services.h"
#include "screens/expenses/add_edit_expense_screen.h"
#include "services/books/journal_bridge_service.h"
#include "services/expenses/expenses_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "support/named_child.h"
#include "widgets/busy_button.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/snack_bar.h"

namespace {

// Used both for the signed-in user and for the database opened in signIn(), so the two name the
// same shop.
const QString kVendor = QStringLiteral("V1");
// The seconds and milliseconds are not zero, and the date test compares the stored date with this
// exact value, so cutting the time to whole minutes or seconds anywhere between form and database
// would fail there.
const QDateTime kOpened(QDate(2025, 3, 5), QTime(10, 30, 15, 500));

// The message under the amount ("amountError") or the custom name ("customNameError"), empty while
// the field passes.
QString shownError(const QWidget* screen, const char* name) {
    // A hidden label may still hold the text of an earlier error, so being hidden decides, not the
    // text. isHidden() looks at the label's own state and does not depend on whether its parents
    // are on screen.
    const auto* error = namedChild<QLabel>(screen, QString::fromLatin1(name));
    return error->isHidden() ? QString() : error->text();
}

// A signed-in terminal of shop V1 whose window closes the top screen on Escape, as the
// application's does, over a plain home page.
class AddEditExpenseScreenTest : public ::testing::Test {
protected:
    // The clock is set before a form can open, because a new expense takes its date from it. The
    // sign-in comes last, since it works through the context of the terminal made at the start.
    void SetUp() override {
        terminal = std::make_unique<TestAppContext>();
        terminal->clock->set(kOpened);
        router = std::make_unique<AppRouter>(RedirectRule{});
        router->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* { return new QWidget; });
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        // A window shortcut fires while its window is active, whichever child has the focus, so
        // Escape pressed inside the amount field can still close the screen.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window.get());
        escape->setContext(Qt::WindowShortcut);
        QObject::connect(escape, &QShortcut::activated, router.get(), [this] { router->maybePop(); });
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        // Shortcuts and keyboard focus need an active window. A fatal failure here skips the test
        // body, while TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        router->go(QStringLiteral("/"));
        signIn();
    }
    // Pool jobs may still use the screens or the services, so they end before anything is
    // destroyed, and a second wait catches those started while the widgets went. The layout made
    // the router's view a child of the window, so the view goes with the window, ahead of the
    // router. The terminal goes last because the screens and jobs use its services.
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
        terminal.reset();
    }

    // The first star gives the TestAppContext behind the pointer, the second the AppContext it
    // wraps.
    AppContext& ctx() { return **terminal; }
    ExpensesService& service() { return ctx().expenses().service(); }
    // May be called again within a test to change the role: the user is replaced and the same
    // shop's database is opened again, with its stored rows still there. The failed-save test
    // stores an expense as admin this way and then goes on as a cashier.
    void signIn(const QString& role = QStringLiteral("admin")) {
        ctx().auth().setCurrentUser(testUser(kVendor, role));
        onWorker([&] { ctx().database().initialize(kVendor); });
    }
    // Counts the table's rows directly, with no condition, so an expense marked as deleted counts
    // too. stored() goes through the service, which leaves those out.
    qint64 expenseRows() {
        return onWorker([&] {
            return ctx().database().db()->connection().queryScalar(QStringLiteral("SELECT COUNT(*) FROM expenses")).integer();
        });
    }
    // The range from 2000 to 2100 takes in every date these tests use, so the answer is the list
    // of all expenses not marked as deleted.
    std::vector<Expense> stored() {
        return onWorker([&] {
            return service().getExpensesBetween(QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                                                QDateTime(QDate(2100, 1, 1), QTime(0, 0)));
        });
    }
    // Stores a cash rent of 1500 dated 20 February 2025, 18:05, unless the callback changes a
    // field first. That date differs from the clock's, so a test can tell a kept date from a newly
    // taken one.
    Expense storeExpense(const std::function<void(ExpensesService::NewExpense&)>& more = {}) {
        ExpensesService::NewExpense n;
        n.expenseDate = QDateTime(QDate(2025, 2, 20), QTime(18, 5));
        n.expenseCategory = QStringLiteral("Rent");
        n.amount = 1500;
        n.paymentMode = QStringLiteral("cash");
        if (more) more(n);
        return onWorker([&] {
            // The journal entry is posted after createExpense() has returned, so the expense is
            // read again once the postings are done. The copy handed back then carries the link
            // that the form shows as "Linked to ledger".
            const Expense e = service().createExpense(n);
            ctx().books().journalBridge().waitForPostings();
            return *service().getExpenseById(e.expenseId);
        });
    }

    // Clears the outcome of the previous form first, so a test may open several in turn and wait
    // on `closed` each time. Without an expense the form starts a new one; with one it edits that
    // copy.
    AddEditExpenseScreen* open(std::optional<Expense> editing = std::nullopt) {
        closed = false;
        result.reset();
        // The callback writes to the fixture's own members, which outlive the form, so the outcome
        // can be read after the screen is gone.
        AddEditExpenseScreen::push(*router, ctx(), std::move(editing), [this](bool changed) {
            closed = true;
            result = changed;
        });
        auto* screen = qobject_cast<AddEditExpenseScreen*>(router->currentScreen());
        // ASSERT cannot be used in a function that returns a value, so a wrong screen is reported
        // here and null goes back to the caller.
        EXPECT_TRUE(screen);
        return screen;
    }
    // Sends real key presses, because QLineEdit::setText() bypasses the field's validator. The old
    // text is selected and removed first; with an empty `text` nothing follows, so the call then
    // just clears the field.
    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // Saves and waits until the form has closed or stopped saving.
    void saveAndWait(AddEditExpenseScreen* screen) {
        // A successful save closes the form and may delete it while events run. The guarded
        // pointer turns null then, and the wait tests it before calling isSaving(). A save refused
        // by the form's own checks ends the wait at once.
        QPointer<AddEditExpenseScreen> alive(screen);
        namedChild<BusyButton>(screen, QStringLiteral("save"))->click();
        // ASSERT leaves this helper but not the test that called it, so the tests check `closed`
        // or `result` themselves afterwards.
        ASSERT_TRUE(processEventsUntil([&] { return closed || !alive || !alive->isSaving(); }));
    }
    // Empty when there is no bar or the bar is hidden, so hiding the bar is enough to make a later
    // message of the same wording count as new.
    QString snack() {
        SnackBar* bar = SnackBar::current(window.get());
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // Must be called before the click that asks. That click does not return until the dialog is
    // answered, so the answer is queued on a timer, which runs inside the dialog's own event loop.
    // `asked` is written at that moment and has to live until then.
    void answerConfirmation(bool confirm, QString* asked = nullptr) {
        QTimer::singleShot(0, [=] {
            // The timer may fire before the dialog is up, so events are run until it is the active
            // modal widget.
            processEventsUntil([&] { return qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget()); });
            auto* dialog = qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // Joins the texts of all the dialog's labels with a bar after each, so a test can look
            // for a sentence without knowing which label holds it.
            if (asked)
                for (QLabel* l : dialog->findChildren<QLabel*>()) *asked += l->text() + QLatin1Char('|');
            if (confirm)
                dialog->confirmButton()->click();
            else
                dialog->reject();
        });
    }

    std::unique_ptr<TestAppContext> terminal;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    // Set by the callback given in open(), and cleared by the next open().
    bool closed = false;
    // Empty until the form closes, then false when it was left without a change and true after a
    // save or a delete. Comparing it with a bool fails while it is empty.
    std::optional<bool> result;
};

// Each case runs a whole form: fill it in, see that nothing is marked yet, save, then either find
// one stored row or find the form still open with the expected message and an empty table.
TEST_F(AddEditExpenseScreenTest, TheAmountAndTheCustomNameAreCheckedOnlyWhenSaving) {
    struct Case {
        const char* name;
        const char* amount;
        const char* category;
        const char* custom;   // typed while "Custom" is selected, before the category is chosen
        const char* amountError;
        const char* customError;
        // Empty when the save must be refused; otherwise the amount the single stored row must
        // hold.
        std::optional<double> storedAmount;
    };
    // The amounts sit around the rule that it must be above zero: "0" and "0.00" are refused, 0.5
    // passes, and 12.345 is kept with its third decimal. The last two cases share a blank custom
    // name, which is an error under Custom and ignored under Rent.
    const std::vector<Case> cases{
        {"no amount", "", "Misc", "", "Amount is required", "", std::nullopt},
        {"a lone point", ".", "Misc", "", "Enter a valid amount", "", std::nullopt},
        {"zero", "0", "Misc", "", "Enter a valid amount", "", std::nullopt},
        {"zero with decimals", "0.00", "Misc", "", "Enter a valid amount", "", std::nullopt},
        {"half a rupee", "0.5", "Misc", "", "", "", 0.5},
        {"three decimals", "12.345", "Misc", "", "", "", 12.345},
        {"custom without a name", "100", "Custom", "   ", "", "Custom category name is required", std::nullopt},
        {"rent with a blank custom name", "100", "Rent", "   ", "", "", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the table is emptied first. Otherwise the checks for
        // exactly one row or none would count rows from earlier cases.
        onWorker([&] { ctx().database().db()->connection().execute(QStringLiteral("DELETE FROM expenses")); });
        AddEditExpenseScreen* screen = open();
        ASSERT_TRUE(screen);
        type(namedChild<QLineEdit>(screen, QStringLiteral("amount")), QString::fromLatin1(c.amount));
        // The custom name has its field on show only while Custom is chosen, so that tile comes
        // first. The click below then sets the case's final category; when that is Custom too, the
        // tile is clicked twice and has to stay chosen.
        if (*c.custom) {
            namedChild<QToolButton>(screen, QStringLiteral("category:Custom"))->click();
            type(namedChild<QLineEdit>(screen, QStringLiteral("customName")), QString::fromLatin1(c.custom));
        }
        namedChild<QToolButton>(screen, QStringLiteral("category:") + QString::fromLatin1(c.category))->click();
        // Nothing is checked while typing.
        EXPECT_TRUE(shownError(screen, "amountError").isEmpty());
        saveAndWait(screen);
        if (c.storedAmount) {
            ASSERT_TRUE(closed);
            EXPECT_EQ(result, true);
            const std::vector<Expense> all = stored();
            ASSERT_EQ(all.size(), 1u);
            const Expense& e = all.front();
            // Compared exactly: 12.345 has to come back as typed, not rounded to two decimals.
            EXPECT_EQ(e.amount, *c.storedAmount);
            EXPECT_EQ(e.expenseCategory, QString::fromLatin1(c.category));
            EXPECT_FALSE(e.customCategory);
            EXPECT_FALSE(e.description);
            EXPECT_FALSE(e.vendorName);
            EXPECT_FALSE(e.referenceNo);
            EXPECT_EQ(e.paymentMode, QStringLiteral("cash"));
        } else {
            EXPECT_FALSE(closed);
            EXPECT_EQ(shownError(screen, "amountError"), QString::fromLatin1(c.amountError));
            EXPECT_EQ(shownError(screen, "customNameError"), QString::fromLatin1(c.customError));
            EXPECT_FALSE(screen->isSaving());
            EXPECT_EQ(expenseRows(), 0);
            // A refused form is still on top, so it is taken off before the next case opens its
            // own.
            router->maybePop();
        }
    }
}

TEST_F(AddEditExpenseScreenTest, TheAmountTakesOnlyDigitsAndOnePoint) {
    AddEditExpenseScreen* screen = open();
    // Character by character: 1 is taken, "a" and "-" are dropped, then 2, the point and 3 are
    // taken, the second point is dropped, 4 is taken, the space is dropped, 5 is taken and the
    // comma dropped. That leaves 12.345.
    QTest::keyClicks(namedChild<QLineEdit>(screen, QStringLiteral("amount")), QStringLiteral("1a-2.3.4 5,"));
    EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("amount"))->text(), QStringLiteral("12.345"));
}

TEST_F(AddEditExpenseScreenTest, AnEditStoresEachFieldAsTheFormLeavesIt) {
    // Every optional field is filled, so that a field found empty after the edit was emptied by
    // the form and was not empty from the start.
    const Expense original = storeExpense([](ExpensesService::NewExpense& n) {
        n.expenseCategory = QStringLiteral("Custom");
        n.customCategory = QStringLiteral("Godown");
        n.description = QStringLiteral("March");
        n.vendorName = QStringLiteral("Mehta Estates");
        n.referenceNo = QStringLiteral("R-77");
        n.paymentMode = QStringLiteral("upi");
    });
    AddEditExpenseScreen* screen = open(original);
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("expenseTitle"))->text(), QStringLiteral("Edit Expense"));
    // The stored 1500 is shown with two decimals. The test leaves it alone, so the save has to
    // read "1500.00" back as 1500.
    EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("amount"))->text(), QStringLiteral("1500.00"));
    EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("customName"))->text(), QStringLiteral("Godown"));
    EXPECT_EQ(screen->paymentMode(), QStringLiteral("upi"));
    EXPECT_EQ(namedChild<BusyButton>(screen, QStringLiteral("save"))->shownText(), QStringLiteral("Update Expense"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("journalBadge"))->text(), QStringLiteral("Linked to ledger"));

    // Leaving Custom has to drop the stored name "Godown" as well, although its field has not been
    // cleared.
    namedChild<QToolButton>(screen, QStringLiteral("category:Rent"))->click();
    // Three ways to leave a field blank: payee and description are cleared, the reference holds
    // two spaces. All three have to be stored as no value.
    type(namedChild<QLineEdit>(screen, QStringLiteral("payee")), QString());
    type(namedChild<QLineEdit>(screen, QStringLiteral("reference")), QStringLiteral("  "));
    namedChild<QPlainTextEdit>(screen, QStringLiteral("description"))->clear();
    namedChild<QToolButton>(screen, QStringLiteral("mode:card"))->click();
    saveAndWait(screen);
    ASSERT_EQ(result, true);

    const std::vector<Expense> all = stored();
    ASSERT_EQ(all.size(), 1u);
    const Expense& e = all.front();
    EXPECT_EQ(e.expenseId, original.expenseId);
    EXPECT_EQ(e.expenseCategory, QStringLiteral("Rent"));
    EXPECT_FALSE(e.customCategory);
    EXPECT_FALSE(e.vendorName);
    EXPECT_FALSE(e.referenceNo);
    EXPECT_FALSE(e.description);
    EXPECT_EQ(e.paymentMode, QStringLiteral("card"));
    EXPECT_EQ(e.amount, 1500);
    // The edit keeps 20 February, 18:05, although the form was opened on 5 March by the clock. The
    // creation time stays the original one too.
    EXPECT_EQ(e.expenseDate, original.expenseDate);
    EXPECT_EQ(e.createdAt, original.createdAt);
}

TEST_F(AddEditExpenseScreenTest, ACategoryOutsideTheTilesIsKeptAndAPendingExpenseSaysSo) {
    Expense odd = storeExpense();
    // Changed in this copy alone; the stored row is still a rent with its journal link. The form
    // therefore shows what it was handed, and only the save carries "Stationery" to the database.
    odd.expenseCategory = QStringLiteral("Stationery");
    odd.journalEntryId.reset();
    AddEditExpenseScreen* screen = open(odd);
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("journalBadge"))->text(), QStringLiteral("Journal pending"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("expenseSummary"))->text(),
              QStringLiteral("₹1,500.00  ·  Stationery"));
    saveAndWait(screen);
    ASSERT_EQ(result, true);
    // With no tile for it, the category must survive a save untouched and not fall back to one of
    // the tiles.
    EXPECT_EQ(stored().front().expenseCategory, QStringLiteral("Stationery"));
}

TEST_F(AddEditExpenseScreenTest, TheHeaderAndThePreviewFollowTheForm) {
    AddEditExpenseScreen* screen = open();
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("expenseTitle"))->text(), QStringLiteral("New Expense"));
    // A new expense has no badge at all, not a hidden one, so the lookup by name has to give null.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("journalBadge")), nullptr);
    // Without an amount the two differ: the header counts it as 0.00, the preview shows a dash.
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("expenseSummary"))->text(), QStringLiteral("₹ 0.00  ·  Misc"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("previewAmount"))->text(), QStringLiteral("₹ —"));

    type(namedChild<QLineEdit>(screen, QStringLiteral("amount")), QStringLiteral("125000.5"));
    // Digits are grouped the Indian way, the last three together and then in pairs, with two
    // decimals: 125000.5 becomes 1,25,000.50.
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("expenseSummary"))->text(),
              QStringLiteral("₹1,25,000.50  ·  Misc"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("previewAmount"))->text(), QStringLiteral("₹1,25,000.50"));

    namedChild<QToolButton>(screen, QStringLiteral("category:Custom"))->click();
    type(namedChild<QLineEdit>(screen, QStringLiteral("customName")), QStringLiteral("Tea"));
    // The header names just the category; the custom name is added in the preview.
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("expenseSummary"))->text(),
              QStringLiteral("₹1,25,000.50  ·  Custom"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("previewTitle"))->text(), QStringLiteral("Custom — Tea"));
    // The name typed stays in its field but names nothing once another category is chosen.
    namedChild<QToolButton>(screen, QStringLiteral("category:Salary"))->click();
    EXPECT_FALSE(namedChild<QLineEdit>(screen, QStringLiteral("customName"))->isVisible());
    EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("customName"))->text(), QStringLiteral("Tea"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("previewTitle"))->text(), QStringLiteral("Salary"));
}

TEST_F(AddEditExpenseScreenTest, ThePreviewColumnShowsFrom860PixelsOn) {
    AddEditExpenseScreen* screen = open();
    struct Case {
        int width;
        bool desktop;
    };
    // 859 and 860 stand on either side of the limit. The closing step from 1280 down to 600 shows
    // that the same open form also goes back to the narrow layout.
    for (const Case& c : {Case{859, false}, Case{860, true}, Case{1280, true}, Case{600, false}}) {
        SCOPED_TRACE(c.width);
        window->resize(c.width, 800);
        // The new size reaches the screen through the window's layout, so the test waits for the
        // screen's own width before reading the layout.
        ASSERT_TRUE(processEventsUntil([&] { return screen->width() == c.width; }));
        EXPECT_EQ(screen->isDesktop(), c.desktop);
        EXPECT_EQ(namedChild<QFrame>(screen, QStringLiteral("entryPreview"))->isVisible(), c.desktop);
        EXPECT_TRUE(namedChild<QLineEdit>(screen, QStringLiteral("amount"))->isVisible());
        EXPECT_TRUE(namedChild<QToolButton>(screen, QStringLiteral("category:Rent"))->isVisible());
    }
}

TEST_F(AddEditExpenseScreenTest, TheDateIsTheOpeningMomentOrAPickedDayAtMidnight) {
    AddEditExpenseScreen* screen = open();
    // The clock moves ten minutes on, to 10:40:15.500, while the form is open. The stored date
    // must still be 10:30:15.500, so it is taken on opening and not on saving.
    terminal->clock->set(kOpened.addSecs(600));
    type(namedChild<QLineEdit>(screen, QStringLiteral("amount")), QStringLiteral("40"));
    saveAndWait(screen);
    ASSERT_EQ(result, true);
    EXPECT_EQ(stored().back().expenseDate, kOpened);

    screen = open();
    namedChild<QPushButton>(screen, QStringLiteral("expenseDate"))->click();
    QCalendarWidget* calendar = nullptr;
    // The click returns with the dialog still open, so the test looks for its calendar while
    // events run. The lambda keeps the pointer it finds.
    ASSERT_TRUE(processEventsUntil([&] { return (calendar = screen->findChild<QCalendarWidget*>()) != nullptr; }));
    EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
    // The last day on offer is the clock's current day, so no future date can be picked.
    EXPECT_EQ(calendar->maximumDate(), kOpened.addSecs(600).date());
    EXPECT_EQ(calendar->selectedDate(), kOpened.date());
    calendar->setSelectedDate(QDate(2025, 2, 10));
    // The calendar's window is the dialog around it; accepting that stands for pressing its
    // confirm button.
    qobject_cast<QDialog*>(calendar->window())->accept();
    // Picking a day replaces the time as well: the opening moment's 10:40 becomes midnight.
    EXPECT_EQ(screen->expenseDate(), QDateTime(QDate(2025, 2, 10), QTime(0, 0)));
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("expenseDate"))
                    ->text()
                    .contains(QStringLiteral("Monday, 10 February 2025")));
    type(namedChild<QLineEdit>(screen, QStringLiteral("amount")), QStringLiteral("40"));
    saveAndWait(screen);
    // Two expenses are stored by now, and the one of 10 February is expected ahead of the one of 5
    // March.
    EXPECT_EQ(stored().front().expenseDate, QDateTime(QDate(2025, 2, 10), QTime(0, 0)));
}

TEST_F(AddEditExpenseScreenTest, TwoQuickSavesStoreOneExpense) {
    AddEditExpenseScreen* screen = open();
    type(namedChild<QLineEdit>(screen, QStringLiteral("amount")), QStringLiteral("75"));
    // Calls save() directly, because the button is disabled during a save and a second click on it
    // would prove nothing about save() itself.
    screen->save();
    EXPECT_TRUE(screen->isSaving());
    EXPECT_FALSE(namedChild<BusyButton>(screen, QStringLiteral("save"))->isEnabled());
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("cancel"))->isEnabled());
    screen->save();
    ASSERT_TRUE(processEventsUntil([&] { return closed; }));
    // If the second call had started a write of its own, it would have landed by the end of this
    // wait and the count would be 2.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(expenseRows(), 1);
}

// Each way out is tried with an unsaved 999 in the amount field. Editing cases would show a wrong
// write as a changed 1500, the new-expense case as a second row.
TEST_F(AddEditExpenseScreenTest, LeavingGivesNoResultAndChangesGiveTrue) {
    const Expense kept = storeExpense();
    struct Case {
        const char* name;
        bool edit;
        std::function<void(AddEditExpenseScreen*)> leave;
        bool changed;
    };
    const std::vector<Case> cases{
        {"Cancel", true, [](AddEditExpenseScreen* s) { namedChild<QPushButton>(s, QStringLiteral("cancel"))->click(); },
         false},
        {"the back arrow", false,
         [](AddEditExpenseScreen* s) { namedChild<QToolButton>(s, QStringLiteral("back"))->click(); }, false},
        {"Escape", true,
         [](AddEditExpenseScreen* s) {
             // The key goes to the amount field, not to the window, so the press has to get past
             // the line edit to the window's shortcut.
             QTest::keyClick(namedChild<QLineEdit>(s, QStringLiteral("amount")), Qt::Key_Escape);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddEditExpenseScreen* screen = c.edit ? open(kept) : open();
        type(namedChild<QLineEdit>(screen, QStringLiteral("amount")), QStringLiteral("999"));
        c.leave(screen);
        ASSERT_TRUE(processEventsUntil([&] { return closed; }));
        EXPECT_EQ(result, false);
        EXPECT_EQ(stored().front().amount, 1500);
        EXPECT_EQ(expenseRows(), 1);
    }

    // A delete asks first; "Cancel" keeps the screen, "Delete" removes the expense and closes it.
    AddEditExpenseScreen* screen = open(kept);
    QString asked;
    // The answer is queued before the click, and `asked` can be read right after it, because the
    // click returns once the dialog is closed.
    answerConfirmation(false, &asked);
    namedChild<QPushButton>(screen, QStringLiteral("delete"))->click();
    EXPECT_TRUE(asked.contains(QStringLiteral("Delete Expense?")));
    EXPECT_TRUE(asked.contains(QStringLiteral("This expense record will be permanently removed.")));
    EXPECT_FALSE(closed);
    EXPECT_EQ(router->currentScreen(), screen);

    answerConfirmation(true);
    namedChild<QPushButton>(screen, QStringLiteral("delete"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return closed; }));
    EXPECT_EQ(result, true);
    EXPECT_TRUE(stored().empty());
    // Deleting marks the row and does not remove it: the range read no longer lists the expense,
    // yet a read by its id still finds it with isDeleted set.
    const auto deleted = onWorker([&] { return service().getExpenseById(kept.expenseId); });
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(deleted->isDeleted);
}

TEST_F(AddEditExpenseScreenTest, AFailedSaveOrDeleteSaysWhyAndKeepsTheForm) {
    const Expense kept = storeExpense();
    // The expense had to be stored as admin first. From here on the same form opens for a user
    // whose save and delete are both refused.
    signIn(QStringLiteral("cashier"));
    const QString refused = QStringLiteral("Error: You do not have permission to perform this action.");

    AddEditExpenseScreen* screen = open(kept);
    type(namedChild<QLineEdit>(screen, QStringLiteral("amount")), QStringLiteral("2000"));
    saveAndWait(screen);
    EXPECT_FALSE(closed);
    EXPECT_EQ(snack(), refused);
    EXPECT_FALSE(screen->isSaving());
    EXPECT_TRUE(namedChild<BusyButton>(screen, QStringLiteral("save"))->isEnabled());
    // After a refusal the typed 2000 stays in the field and the button works again, so the user
    // can retry, while the database still holds 1500.
    EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("amount"))->text(), QStringLiteral("2000"));
    EXPECT_EQ(stored().front().amount, 1500);

    // The delete is refused with the same sentence. Left on show, the first message would end the
    // wait below before the delete had been answered.
    SnackBar::current(window.get())->hide();
    answerConfirmation(true);
    namedChild<QPushButton>(screen, QStringLiteral("delete"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return snack() == refused; }));
    EXPECT_FALSE(closed);
    EXPECT_EQ(router->currentScreen(), screen);
    EXPECT_FALSE(stored().empty());
}

} // namespace
