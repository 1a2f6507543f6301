// The expense list over a signed-in terminal's keyed database on a fixed device clock: its two
// layouts, the filter across a period change, who may open an expense, the order of loads, a
// failed load, and what its exports hold.

#include <QApplication>
#include <QCalendarWidget>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <future>
#include <gtest/gtest.h>

#include "config/app_router.h"
#include "database/app_database.h"
#include "providers/app_context.h"
#include "providers/expense_services.h"
#include "screens/expenses/add_edit_expense_screen.h"
#include "screens/expenses/expense_bar_chart.h"
#include "widgets/journal_painted_rows.h"
#include "screens/expenses/expense_list_exports.h"
#include "screens/expenses/expense_list_model.h"
#include "screens/expenses/expense_list_screen.h"
#include "services/expenses/expenses_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "support/named_child.h"
#include "support/recording_file_services.h"
#include "support/xlsx_reader.h"
#include "utils/app_exception.h"
#include "widgets/busy_button.h"
#include "widgets/date_range_dialog.h"
#include "widgets/elided_label.h"
#include "widgets/theme_tones.h"

namespace {

const QString kVendor = QStringLiteral("V1");
// Every period is counted from this moment: "Today" is 14 December, the month shown at first is
// December 2026, and 10 December lies within the last seven days.
const QDateTime kNow(QDate(2026, 12, 14), QTime(10, 30));

// A test stores expenses with add(), shows the list with open(), acts on it, and calls settle()
// after a load or pump() after a change that needs none. The rows are painted by a list view and
// are not widgets, so they are read through the model's roles and the pieces a row draws, while
// chips, cards and labels are found as child widgets.
class ExpenseListScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        terminal = std::make_unique<TestAppContext>();
        terminal->clock->set(kNow);
        // Set before a list can open, so that its exports write to the temporary folder and the
        // paths they open are recorded.
        ctx().setFileServices(&files);
        router = std::make_unique<AppRouter>(RedirectRule{});
        router->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* { return new QWidget; });
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window->resize(1280, 800);
        window->show();
        router->go(QStringLiteral("/"));
        signIn(QStringLiteral("admin"));
    }
    // A running load or export may still use the screen, the services or the file recorder, so the
    // pool is emptied before the widgets go and again after. The recorder is taken out while the
    // context still exists, and the context goes last.
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
        ctx().setFileServices(nullptr);
        terminal.reset();
    }

    AppContext& ctx() { return **terminal; }
    // Gives the user and the database the same shop. The database is opened on a worker, and the
    // call comes back once that is done.
    void signIn(const QString& role) {
        ctx().auth().setCurrentUser(testUser(kVendor, role));
        onWorker([&] { ctx().database().initialize(kVendor); });
    }
    // A cashier who may read the expenses but not add or change them.
    void signInViewer() {
        User user = testUser(kVendor, QStringLiteral("cashier"));
        user.permissions = {QStringLiteral("expenses_view")};
        // Replaces the user alone. The database opened in SetUp stays open, so expenses the admin
        // added before remain readable.
        ctx().auth().setCurrentUser(user);
    }
    // Returns as soon as the expense is stored, without waiting for its journal entry, so the link
    // may still be missing in the result and in a list opened right after.
    Expense add(const QDateTime& date, const QString& category, double amount, const QString& description = {}) {
        ExpensesService::NewExpense n;
        n.expenseDate = date;
        n.expenseCategory = category;
        n.amount = amount;
        n.paymentMode = QStringLiteral("cash");
        // An empty description is left unset and not stored as an empty text.
        if (!description.isEmpty()) n.description = description;
        return onWorker([&] { return ctx().expenses().service().createExpense(n); });
    }

    // The list as the top screen, after its first load.
    ExpenseListScreen* open(int width = 1280, ExpenseListScreen::Options options = {}) {
        // The window takes its width before the screen is made, so the first layout is already the
        // one for that width.
        window->resize(width, 800);
        screen = new ExpenseListScreen(ctx(), std::move(options));
        router->pushScreen(screen);
        settle();
        return screen;
    }
    void settle() {
        // Loads run on a worker and report back through the event loop, so events have to run
        // until the screen says it has finished.
        EXPECT_TRUE(processEventsUntil([&] { return !screen->isLoading(); })) << "the load never ended";
        pump();
    }
    // Lets the rebuilt parts show and the replaced ones go.
    static void pump() {
        QCoreApplication::processEvents();
        // A plain processEvents() does not destroy objects given to deleteLater(). Without this
        // step, replaced widgets would still be children of the screen and be found beside the new
        // ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Finds children by name and keeps those not hidden within the screen. The parts of the layout
    // not in use may still exist, so a search by name alone would count them too.
    template <class T = QWidget>
    std::vector<T*> shown(const QString& name) const {
        std::vector<T*> out;
        for (T* w : screen->findChildren<T*>(name))
            if (w->isVisibleTo(screen)) out.push_back(w);
        return out;
    }
    // Chips are known by their "label" property, not by the text they show. Null when no such chip
    // is on show.
    QToolButton* periodChip(const QString& label) const {
        for (QToolButton* b : shown<QToolButton>("expensePeriodChip"))
            if (b->property("label").toString() == label) return b;
        return nullptr;
    }
    // Null is a proper answer here: a category without expenses in the period has no chip.
    QToolButton* categoryChip(const QString& name) const {
        for (QToolButton* b : shown<QToolButton>("expenseCategoryChip"))
            if (b->property("category").toString() == name) return b;
        return nullptr;
    }
    // The shown list of that name: "expenseGroups" (narrow) or "expenseTable" (wide).
    PaintedRows::ListView* list(const QString& name) const {
        const auto lists = shown<PaintedRows::ListView>(name);
        // Null when the other layout, the spinner or an error stands in its place. The layout
        // tests use that to tell which of the two lists is showing.
        return lists.empty() ? nullptr : lists.front();
    }
    // The rows of that list that are expenses, in order.
    std::vector<int> expenseRows(const QString& name) const {
        // Day headings, the table's heading, its total and the end row are left out, but the
        // numbers stay those of the model: one expense under its day heading gives {1}, not {0}. A
        // list that is not on show gives an empty vector.
        std::vector<int> out;
        const PaintedRows::ListView* view = list(name);
        for (int r = 0; view && r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, 0).data(ExpenseListModel::KindRole).toInt() == ExpenseListModel::ExpenseRow)
                out.push_back(r);
        return out;
    }
    // The list has to be on show, so tests first check the result of expenseRows().
    QString idAt(const QString& name, int row) const {
        return list(name)->model()->index(row, 0).data(ExpenseListModel::ExpenseIdRole).toString();
    }
    // The piece of that name the row paints; fails the test when it paints none.
    PaintedRows::Piece pieceAt(const QString& name, int row, const QString& piece) const {
        // The drawn row is kept in a local because piece() answers with a pointer, which is read
        // before the row goes. A missing piece fails the test but returns an empty one, so the
        // remaining checks still run.
        const PaintedRows::Row drawn = list(name)->rowAt(row);
        const PaintedRows::Piece* p = drawn.piece(piece);
        EXPECT_TRUE(p) << piece.toStdString();
        return p ? *p : PaintedRows::Piece{};
    }
    void tap(const QString& name, int row) const {
        PaintedRows::ListView* view = list(name);
        // The click goes to the viewport, which receives a scroll area's mouse events and whose
        // coordinates visualRect() uses. The row has to be scrolled into view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 0)).center());
    }
    // Finds the label whether it is visible or not, and gives an empty text when there is none.
    QString label(const QString& name) const {
        auto* l = screen->findChild<QLabel*>(name);
        return l ? l->text() : QString();
    }
    void runExport(void (ExpenseListScreen::*start)()) {
        bool ended = false;
        // Connected before the export starts, so that an early end cannot be missed.
        QObject::connect(screen, &ExpenseListScreen::exportFinished, [&ended] { ended = true; });
        (screen->*start)();
        ASSERT_TRUE(processEventsUntil([&] { return ended; }, 20000)) << "the export never ended";
    }

    std::unique_ptr<TestAppContext> terminal;
    // Declared before the recorder, which takes the folder's path when it is built; members are
    // built in the order they are declared.
    QTemporaryDir documents;
    RecordingFileServices files{documents.path()};
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    // Set by open(), so the helpers that read the screen can be used only after it. After a second
    // open() it points to the newer list.
    ExpenseListScreen* screen = nullptr;
};

TEST_F(ExpenseListScreenTest, BelowTenTwentyCardsAndThePanelFromItTheTableAndTheColumn) {
    add(QDateTime(QDate(2026, 12, 14), QTime(9, 0)), "Rent", 1234.5, "December rent");
    // One pixel below the limit. With a single expense, its amount is also the average, the
    // largest entry and the total, so all four show ₹1,234.50.
    open(1019);
    EXPECT_FALSE(screen->isDesktop());
    EXPECT_EQ(expenseRows("expenseGroups").size(), 1u);
    EXPECT_EQ(shown("expenseAnalysis").size(), 1u);
    EXPECT_FALSE(list("expenseTable"));
    EXPECT_EQ(label("expenseCountPill"), QStringLiteral("≣ 1 entries"));
    EXPECT_EQ(label("expenseAveragePill"), QStringLiteral("∿ Avg ₹1,234.50"));
    EXPECT_EQ(label("expenseMaxPill"), QStringLiteral("↗ Max ₹1,234.50"));
    EXPECT_EQ(label("expenseHeaderTotal"), QStringLiteral("₹1,234.50"));
    EXPECT_EQ(list("expenseGroups")->texts("label"), QStringList({"Today"}));
    EXPECT_EQ(list("expenseGroups")->texts("total"), QStringList({"₹1,234.50"}));
    const int card = expenseRows("expenseGroups").at(0);
    EXPECT_EQ(pieceAt("expenseGroups", card, "title").text, QStringLiteral("Rent"));
    EXPECT_EQ(pieceAt("expenseGroups", card, "amount").text, QStringLiteral("₹1,234.50"));
    EXPECT_EQ(pieceAt("expenseGroups", card, "description").text, QStringLiteral("December rent"));

    // The same screen is widened by one pixel and not opened again. There is nothing to load, so
    // running the pending events is enough for the layout to change.
    window->resize(1020, 800);
    pump();
    EXPECT_TRUE(screen->isDesktop());
    // The cards and the table are never on show together: each list is looked up by name and found
    // missing in the other's layout.
    EXPECT_FALSE(list("expenseGroups"));
    EXPECT_EQ(expenseRows("expenseTable").size(), 1u);
    EXPECT_EQ(shown("expenseSummaryColumn").size(), 1u);
    EXPECT_TRUE(shown("expenseAnalysis").empty());
    EXPECT_EQ(list("expenseTable")->texts("expenseTableTotal"), QStringList({"₹1,234.50"}));
}

// Three things have to stay apart: the loaded period, the filter on it, and the header, which
// counts the period without the filter. December holds a rent of 15,000 and 120 of Misc, today the
// 120 alone.
TEST_F(ExpenseListScreenTest, AFilterOutlivesAPeriodWithoutItsCategoryUntilCleared) {
    add(QDateTime(QDate(2026, 12, 10), QTime(9, 0)), "Rent", 15000);
    add(QDateTime(QDate(2026, 12, 14), QTime(8, 0)), "Misc", 120);
    open(900);
    ASSERT_NE(categoryChip("Rent"), nullptr);
    EXPECT_EQ(categoryChip("Rent")->property("count").toInt(), 1);
    categoryChip("Rent")->click();
    pump();
    EXPECT_EQ(expenseRows("expenseGroups").size(), 1u);
    // One of the two loaded expenses passes the filter, and the sum beside it is the filter's.
    EXPECT_EQ(shown<QLabel>("expenseFilterSummary").at(0)->text(), QStringLiteral("⧩ 1 of 2  ·  ₹15,000.00"));

    periodChip("Today")->click();
    settle();
    // Today has no rent, so the filter that was kept matches nothing. The chip that could switch
    // it off is gone as well, which leaves the button under "No Matches Found" as the way back.
    EXPECT_EQ(screen->figures().category(), QStringLiteral("Rent"));
    EXPECT_EQ(categoryChip("Rent"), nullptr) << "no rent today, so no chip";
    const auto none = shown("expenseNoResults");
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0]->findChild<QLabel*>("heading")->text(), QStringLiteral("No Matches Found"));
    EXPECT_EQ(label("expenseHeaderTotal"), QStringLiteral("₹120.00")) << "the header counts the whole period";

    shown<QPushButton>("clearFilters").at(0)->click();
    pump();
    // Clearing the filter does not go back to December: the period is still Today, so the one card
    // is the 120 of Misc.
    EXPECT_EQ(screen->figures().category(), QStringLiteral("All"));
    EXPECT_EQ(expenseRows("expenseGroups").size(), 1u);
    EXPECT_TRUE(shown("expenseNoResults").empty());
}

TEST_F(ExpenseListScreenTest, WithoutTheRightNothingOpensAndNothingOffersToAdd) {
    // Stored before the user changes, since the viewer has no right to add.
    add(QDateTime(QDate(2026, 12, 12), QTime(9, 0)), "Telephone", 499);
    signInViewer();
    ASSERT_FALSE(ctx().auth().hasPermission(ExpensesService::kManage));
    open(900);
    EXPECT_TRUE(shown("addExpenseButton").empty());
    const auto cards = expenseRows("expenseGroups");
    ASSERT_EQ(cards.size(), 1u);
    // The number of screens on the router tells whether anything opened. Both ways into an
    // expense, a tap and Return, have to leave it unchanged.
    const int depth = router->depth();
    tap("expenseGroups", cards[0]);
    QTest::keyClick(list("expenseGroups"), Qt::Key_Return);
    EXPECT_EQ(router->depth(), depth);

    // A period without expenses shows the empty state, without its button.
    periodChip("Today")->click();
    settle();
    const auto empty = shown("expenseEmptyState");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0]->findChild<QLabel*>("body")->text(), QStringLiteral("No expenses recorded for Today."));
    EXPECT_TRUE(shown("addFirstExpense").empty());
}

TEST_F(ExpenseListScreenTest, AnExpenseAddedFromTheListShowsUnderTodayAndCanBeOpened) {
    open(900);
    ASSERT_EQ(shown("addExpenseButton").size(), 1u);
    // With no expense stored the list shows its empty state, so there are two buttons to add one:
    // the usual one and the one inside that state.
    EXPECT_EQ(shown("addFirstExpense").size(), 1u);
    shown<QPushButton>("addExpenseButton").at(0)->click();
    auto* form = qobject_cast<AddEditExpenseScreen*>(router->currentScreen());
    ASSERT_NE(form, nullptr);
    namedChild<QLineEdit>(form, QStringLiteral("amount"))->setText(QStringLiteral("250"));
    form->save();
    // No events run between the wait and the reads: the posting's own read again may start at any
    // turn of the loop and shows the spinner in place of the list while it runs.
    ASSERT_TRUE(processEventsUntil([&] {
        // Three things must hold at once: the form has closed, the read that follows has ended,
        // and the list is back in place of the spinner.
        return router->currentScreen() == screen && !screen->isLoading() && list("expenseGroups");
    }));
    EXPECT_EQ(list("expenseGroups")->texts("label"), QStringList({"Today"}));
    const auto cards = expenseRows("expenseGroups");
    ASSERT_EQ(cards.size(), 1u);
    const QString id = idAt("expenseGroups", cards[0]);

    // Once its journal entry is stored, the list reads again by itself and shows the green link.
    ASSERT_TRUE(processEventsUntil([&] {
        // While the list reads again, the spinner stands in its place and the rows are empty.
        // Checking for exactly one row first keeps the model from being asked through a list that
        // is not there.
        const auto rows = expenseRows("expenseGroups");
        return rows.size() == 1 &&
               list("expenseGroups")->model()->index(rows[0], 0).data(ExpenseListModel::LinkedRole).toBool();
    })) << "the posted expense never showed its link";
    const PaintedRows::Piece mark = pieceAt("expenseGroups", expenseRows("expenseGroups").at(0), "expenseJournalMark");
    EXPECT_EQ(mark.toolTip, QStringLiteral("Linked to ledger"));
    EXPECT_EQ(mark.ink, tone::success);
    EXPECT_TRUE(onWorker([&] { return ctx().expenses().service().getExpenseById(id); })->journalEntryId.has_value());

    // Taken from the keyboard as well as by a tap: the arrow reaches the card, Return opens it.
    PaintedRows::ListView* cardsView = list("expenseGroups");
    cardsView->setFocus();
    // Nothing is current yet, so Down goes to the first row that can be chosen. The "Today"
    // heading is disabled and skipped, which makes the card the current row at the first press.
    QTest::keyClick(cardsView, Qt::Key_Down);
    ASSERT_EQ(cardsView->currentIndex().row(), expenseRows("expenseGroups").at(0));
    QTest::keyClick(cardsView, Qt::Key_Return);
    auto* edit = qobject_cast<AddEditExpenseScreen*>(router->currentScreen());
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isEdit());
}

// The answer for Today is held on its worker while the one for the last seven days arrives. Today
// has one expense and the week two, so a count of 1 at the end would mean that the late answer had
// replaced the newer one.
TEST_F(ExpenseListScreenTest, ThePeriodChosenLastIsTheOneShown) {
    add(QDateTime(QDate(2026, 12, 14), QTime(9, 0)), "Misc", 10);
    add(QDateTime(QDate(2026, 12, 10), QTime(9, 0)), "Rent", 20);
    std::promise<void> release;
    // A shared future can be copied, which the loader needs, since a std::function holds a
    // copyable callable. A plain future could only be moved.
    std::shared_future<void> released = release.get_future().share();
    const QDateTime todayStart(kNow.date(), QTime(0, 0));
    ExpensesService* service = &ctx().expenses().service();
    ExpenseListScreen::Options options;
    options.loader = [service, released, todayStart](const QDateTime& from, const QDateTime& to) {
        // Only a read starting at midnight of the current day waits; the first load and the
        // seven-day one pass straight through.
        if (from == todayStart) released.wait(); // the "Today" answer is held back
        return service->getExpensesBetween(from, to);
    };
    open(900, std::move(options));
    periodChip("Today")->click();
    periodChip("Last 7 Days")->click();
    // Ends with the seven-day answer, although the read for Today is still blocked on its thread.
    settle();
    EXPECT_EQ(screen->figures().count(), 2);
    // Has to come before the wait for the pool, which would otherwise never end while the loader
    // stands on this promise.
    release.set_value();
    QThreadPool::globalInstance()->waitForDone();
    // An answer from a worker reaches the screen through the event loop. Events are run so that
    // the late one has had its chance before the count is read again.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->figures().count(), 2) << "the late answer for Today was dropped";
    EXPECT_EQ(label("expensePeriodTitle"), QStringLiteral("Last 7 Days"));
    EXPECT_EQ(label("expenseCountPill"), QStringLiteral("≣ 2 entries"));
}

TEST_F(ExpenseListScreenTest, AFailedLoadSaysWhyAndRetries) {
    bool fail = true;
    ExpensesService* service = &ctx().expenses().service();
    ExpenseListScreen::Options options;
    // `fail` is captured by reference, so the same loader fails the first time and works on the
    // retry. It is changed only after the first load has ended, when no worker is reading it.
    options.loader = [service, &fail](const QDateTime& from, const QDateTime& to) {
        if (fail) throw AppException(QStringLiteral("The database is not open yet."));
        return service->getExpensesBetween(from, to);
    };
    open(900, std::move(options));
    EXPECT_EQ(screen->loadError(), QStringLiteral("The database is not open yet."));
    EXPECT_EQ(shown<QLabel>("expenseLoadErrorText").at(0)->text(), QStringLiteral("The database is not open yet."));
    EXPECT_EQ(shown("loadingFailed").size(), 1u);
    // A failed load hides the search bar as well: there is nothing to search until a read
    // succeeds.
    EXPECT_TRUE(shown("expenseSearchBar").empty());
    fail = false;
    shown<QPushButton>("expenseRetry").at(0)->click();
    settle();
    EXPECT_TRUE(screen->loadError().isEmpty());
    EXPECT_TRUE(shown("loadingFailed").empty());
    // The retry succeeds on a database without expenses, so what takes the error's place is the
    // empty state and not a list.
    EXPECT_EQ(shown("expenseEmptyState").size(), 1u);
}

TEST_F(ExpenseListScreenTest, TheCustomRangeOffersTwentyTwentyToTodayAndReadsItsLastDayWhole) {
    // The two expenses lie one millisecond apart on either side of the end of 3 November. With the
    // range ending on that day the 70 belongs to it and the 80 does not, so a read stopping at the
    // start of the last day, or running on to include the next midnight, would give a wrong count.
    add(QDateTime(QDate(2026, 11, 3), QTime(23, 59, 59, 999)), "Misc", 70);
    add(QDateTime(QDate(2026, 11, 4), QTime(0, 0)), "Misc", 80);
    open(1280);
    periodChip("Custom")->click();
    // The click returns with the dialog open, so it can be found straight away as a child of the
    // screen.
    auto* dialog = screen->findChild<DateRangeDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->startCalendar()->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(dialog->endCalendar()->maximumDate(), kNow.date());
    dialog->choose(QDate(2026, 11, 1), QDate(2026, 11, 3));
    dialog->accept();
    settle();
    EXPECT_EQ(screen->figures().period(), ExpensePeriod::custom);
    EXPECT_EQ(label("expensePeriodTitle"), QStringLiteral("01 Nov 2026 – 03 Nov 2026"));
    ASSERT_EQ(screen->figures().count(), 1);
    EXPECT_DOUBLE_EQ(screen->figures().expenses()[0].amount, 70);
}

TEST_F(ExpenseListScreenTest, NineCategoriesGiveEightPanelRowsAndTheWholeColumn) {
    const QStringList nine{"Rent", "Electricity", "Salary", "Transportation", "Maintenance",
                           "Marketing", "Telephone", "Misc", "Custom"};
    // Amounts rise with the index, from 100 for Rent to 900 for Custom, so the order by amount is
    // the reverse of the order in which they were added.
    for (int i = 0; i < nine.size(); ++i) add(QDateTime(QDate(2026, 12, 1 + i), QTime(9, 0)), nine[i], 100.0 * (i + 1));
    open(900);
    // The narrow panel stops at eight lines and sums up the ninth as "+ 1 more"; the wide column
    // below lists all nine.
    EXPECT_EQ(shown("expenseCategoryLine").size(), 8u);
    ASSERT_EQ(shown<QLabel>("expenseMoreCategories").size(), 1u);
    EXPECT_EQ(shown<QLabel>("expenseMoreCategories")[0]->text(), QStringLiteral("+ 1 more"));

    window->resize(1280, 800);
    pump();
    const auto lines = shown("expenseCategoryLine");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0]->property("name").toString(), QStringLiteral("Custom")) << "largest first";
    // A tap on a line filters the table; the column keeps describing the whole period.
    QTest::mouseClick(lines[0], Qt::LeftButton);
    pump();
    EXPECT_EQ(screen->figures().category(), QStringLiteral("Custom"));
    EXPECT_EQ(expenseRows("expenseTable").size(), 1u);
    EXPECT_EQ(list("expenseTable")->texts("expenseTableTotal"), QStringList({"₹900.00"}));
    // The table is down to one row of ₹900.00, but the column still has its nine lines, since it
    // is not filtered.
    EXPECT_EQ(shown("expenseCategoryLine").size(), 9u);
    // The line is looked up again because the first tap may have replaced the lines, and the
    // pointers fetched before it would then be stale.
    QTest::mouseClick(shown("expenseCategoryLine")[0], Qt::LeftButton);
    EXPECT_EQ(screen->figures().category(), QStringLiteral("All")) << "a second tap clears the filter";
}

TEST_F(ExpenseListScreenTest, TableRowsMarkTheirPostingAndOpenOnlyForAManager) {
    Expense posted(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
    posted.expenseId = QStringLiteral("E-POSTED");
    posted.expenseCategory = QStringLiteral("Custom");
    posted.customCategory = QStringLiteral("Festival");
    posted.amount = 300;
    posted.journalEntryId = QStringLiteral("JE-1");
    Expense pending(QDateTime(QDate(2026, 12, 11), QTime(9, 0)));
    pending.expenseId = QStringLiteral("E-PENDING");
    pending.expenseCategory = QStringLiteral("Rent");
    pending.amount = 200;
    ExpenseListScreen::Options options;
    // Fixed expenses in place of a database read, so one can carry a journal link and the other
    // none without any posting. They come oldest first, so the order checked below is the list's
    // own work.
    options.loader = [posted, pending](const QDateTime&, const QDateTime&) {
        return std::vector<Expense>{pending, posted};
    };
    signInViewer();
    open(1280, std::move(options));
    const auto rows = expenseRows("expenseTable");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(idAt("expenseTable", rows[0]), QStringLiteral("E-POSTED")) << "newest first";
    // The custom name goes on a second line under the category. The workbook puts it in brackets
    // on the same line instead.
    EXPECT_EQ(pieceAt("expenseTable", rows[0], "category").text, QStringLiteral("Custom\nFestival"));
    EXPECT_EQ(pieceAt("expenseTable", rows[0], "expenseJournalMark").toolTip, QStringLiteral("Journal entry linked"));
    EXPECT_EQ(pieceAt("expenseTable", rows[1], "expenseJournalMark").toolTip, QStringLiteral("Pending journal sync"));
    EXPECT_EQ(pieceAt("expenseTable", rows[1], "expenseJournalMark").ink, tone::lineStrong);
    EXPECT_EQ(pieceAt("expenseTable", rows[0], "date").text, QStringLiteral("12 Dec 2026"));
    const int depth = router->depth();
    tap("expenseTable", rows[0]);
    EXPECT_EQ(router->depth(), depth) << "a cashier's rows do not open";

    ctx().auth().setCurrentUser(testUser(kVendor, QStringLiteral("admin")));
    // The list is loaded again after the user has changed, and the row is tapped once that load
    // has ended.
    screen->reload();
    settle();
    // The second row is the pending rent of 11 December; the form it opens must show that
    // category.
    tap("expenseTable", expenseRows("expenseTable").at(1));
    auto* edit = qobject_cast<AddEditExpenseScreen*>(router->currentScreen());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->category(), QStringLiteral("Rent"));
}

// ---- exports ----

TEST_F(ExpenseListScreenTest, TheWorkbookHoldsTheFilteredRowsWithNumericAmounts) {
    Expense custom = add(QDateTime(QDate(2026, 12, 9), QTime(9, 0)), "Custom", 450.25, "Diwali lights");
    // add() takes neither a custom name nor a payee, so both are set through an update of the
    // stored expense.
    custom.customCategory = QStringLiteral("Festival");
    custom.vendorName = QStringLiteral("Lakshmi Electricals");
    onWorker([&] { ctx().expenses().service().updateExpense(custom); });
    add(QDateTime(QDate(2026, 12, 8), QTime(9, 0)), "Rent", 15000);
    open(1280);
    screen->setCategory(QStringLiteral("Custom"));
    // Two expenses are loaded and the filter leaves one, so a second data row would mean that the
    // export had ignored the filter.
    runExport(&ExpenseListScreen::exportExcel);
    ASSERT_EQ(files.opened.size(), 1u);
    const XlsxReader::Book book = XlsxReader::read(files.opened[0]);
    EXPECT_EQ(book.text("A3"), QStringLiteral("Expenses · December 2026"));
    EXPECT_EQ(book.text("F6"), QStringLiteral("Amount (₹)"));
    EXPECT_EQ(book.text("A7"), QStringLiteral("09/12/2026"));
    EXPECT_EQ(book.text("B7"), QStringLiteral("Custom (Festival)"));
    EXPECT_EQ(book.text("D7"), QStringLiteral("Lakshmi Electricals"));
    // Type "n" is a number cell. Stored as text, the amount would look the same but could not be
    // summed in a spreadsheet.
    EXPECT_EQ(book.cells.value("F7").type, QStringLiteral("n"));
    EXPECT_EQ(book.text("F7"), QStringLiteral("450.25"));
    // The headings stand in row 6 and the data starts in row 7. One row is left blank after the
    // last expense and the summary follows, here in row 9.
    EXPECT_FALSE(book.has("A8"));
    EXPECT_EQ(book.text("A9"), QStringLiteral("Total: ₹450.25  |  Count: 1"));
    EXPECT_EQ(label("expenseHeaderTotal"), QStringLiteral("₹15,450.25")) << "the filter leaves the period's total";
}

// The summary column and the analysis cards keep the paise like every money figure on the screen.
TEST_F(ExpenseListScreenTest, TheSideCardsShowThePaise) {
    add(QDateTime(QDate(2026, 12, 9), QTime(9, 0)), "Rent", 1234.5);
    add(QDateTime(QDate(2026, 12, 10), QTime(9, 0)), "Electricity", 100.25);
    open(1280);
    // Kept by caption, so the checks do not depend on the order of the cards.
    QHash<QString, QString> stats;
    for (QWidget* stat : shown("expenseDeskStat"))
        stats.insert(stat->property("caption").toString(), stat->property("value").toString());
    EXPECT_EQ(stats.value(QStringLiteral("Total Spent")), QStringLiteral("₹1,334.75"));
    // The sum 1,334.75 over two entries is 667.375, shown rounded to 667.38.
    EXPECT_EQ(stats.value(QStringLiteral("Average")), QStringLiteral("₹667.38"));
    EXPECT_EQ(stats.value(QStringLiteral("Largest Entry")), QStringLiteral("₹1,234.50"));
    QHash<QString, QString> categories;
    for (QWidget* line : shown("expenseCategoryLine"))
        categories.insert(line->property("name").toString(), line->findChild<QLabel*>(QStringLiteral("amount"))->text());
    EXPECT_EQ(categories.value(QStringLiteral("Rent")), QStringLiteral("₹1,234.50"));
    EXPECT_EQ(categories.value(QStringLiteral("Electricity")), QStringLiteral("₹100.25"));
}

TEST_F(ExpenseListScreenTest, ASearchMatchingNothingExportsTheHeaderRowAndZero) {
    add(QDateTime(QDate(2026, 12, 9), QTime(9, 0)), "Rent", 500);
    open(1280);
    // setText() changes the text as typing would, and the list filters on it without a new load.
    namedChild<QLineEdit>(screen, QStringLiteral("expenseSearch"))->setText(QStringLiteral("no such payee"));
    pump();
    EXPECT_EQ(shown("expenseNoResults").size(), 1u);
    QString totalSpent;
    for (QWidget* stat : shown("expenseDeskStat"))
        if (stat->property("caption").toString() == QLatin1String("Total Spent")) totalSpent = stat->property("value").toString();
    // The search leaves nothing in the table, yet the total stays at 500 because the column
    // describes the loaded period.
    EXPECT_EQ(totalSpent, QStringLiteral("₹500.00")) << "the summary column keeps the whole period";
    runExport(&ExpenseListScreen::exportExcel);
    ASSERT_EQ(files.opened.size(), 1u);
    const XlsxReader::Book book = XlsxReader::read(files.opened[0]);
    EXPECT_EQ(book.text("A6"), QStringLiteral("Date"));
    // With no expense, row 7 is the blank one and the summary moves up to row 8, one row earlier
    // than with a single expense.
    EXPECT_FALSE(book.has("A7"));
    EXPECT_EQ(book.text("A8"), QStringLiteral("Total: ₹0.00  |  Count: 0"));

    // The tables for both exports are built from the figures alone, so the PDF's content can be
    // checked without writing a file.
    const ExpenseListExports::PdfTable pdf = ExpenseListExports::pdf(screen->figures());
    EXPECT_TRUE(pdf.rows.empty());
    EXPECT_EQ(pdf.headers.size(), 5);
    EXPECT_EQ(pdf.footer, QStringLiteral("Total: ₹0.00  |  Entries: 0"));
}

TEST(ExpenseListExportTables, ThePdfIsTheShortFormAndTheWorkbookTheFullOne) {
    // In February 2027 the financial year 2026-27 is still running, so its third quarter, October
    // to December, lies in the previous calendar year.
    const QDateTime now(QDate(2027, 2, 10), QTime(12, 0));
    ExpenseListFigures f(now);
    f.setQuarter(3, now);
    Expense e(QDateTime(QDate(2026, 11, 5), QTime(14, 0)));
    e.expenseCategory = QStringLiteral("Custom");
    e.customCategory = QStringLiteral("Pooja");
    e.amount = 123456.5;
    e.paymentMode = QStringLiteral("cheque");
    Expense rent(QDateTime(QDate(2026, 10, 1), QTime(9, 0)));
    rent.expenseCategory = QStringLiteral("Rent");
    rent.amount = 10;
    rent.paymentMode = QStringLiteral("bank_transfer");
    rent.description = QStringLiteral("October");
    // Given oldest first; both exports have to list the newer expense first.
    f.setLoaded({rent, e});

    const ExpenseListExports::PdfTable pdf = ExpenseListExports::pdf(f);
    EXPECT_EQ(pdf.title, QStringLiteral("Expense Report · Q3 Oct–Dec  ·  FY 26-27"));
    EXPECT_EQ(pdf.subtitle, QStringLiteral("01 Oct 2026 — 31 Dec 2026"));
    EXPECT_EQ(pdf.columnWidths, (std::vector<double>{1.0, 1.2, 2.5, 1.0, 1.4}));
    ASSERT_EQ(pdf.rows.size(), 2u);
    // The short form drops the year and the custom name, and a missing description becomes an
    // empty cell. The mode "cheque" is printed as stored, while "bank_transfer" in the next row is
    // shortened to "Bank".
    EXPECT_EQ(pdf.rows[0], QStringList({"05 Nov", "Custom", "", "cheque", "₹1,23,456.50"}));
    EXPECT_EQ(pdf.rows[1], QStringList({"01 Oct", "Rent", "October", "Bank", "₹10.00"}));
    // 1,23,456.50 and 10.00 make 1,23,466.50.
    EXPECT_EQ(pdf.footer, QStringLiteral("Total: ₹1,23,466.50  |  Entries: 2"));

    const ExpenseListExports::WorkbookTable book = ExpenseListExports::workbook(f);
    EXPECT_EQ(book.title, QStringLiteral("Expenses · Q3 Oct–Dec  ·  FY 26-27"));
    ASSERT_EQ(book.rows.size(), 2u);
    EXPECT_EQ(std::get<QString>(book.rows[0][0]), QStringLiteral("05/11/2026"));
    EXPECT_EQ(std::get<QString>(book.rows[0][1]), QStringLiteral("Custom (Pooja)"));
    // The cells are variants, and std::get throws when the cell holds another type, so this also
    // proves that the amount is kept as a number.
    EXPECT_DOUBLE_EQ(std::get<double>(book.rows[0][5]), 123456.5);
    EXPECT_EQ(book.summaryLine, QStringLiteral("Total: ₹1,23,466.50  |  Count: 2"));
}

// The narrow list heads each day ("Today", "Yesterday", then its date) with that day's total before
// its cards, newest day first; only the expenses take the keyboard. The wide one sets the listed
// expenses, striped, between its heading and the total of what the filter leaves.
TEST(ExpenseListModel, DaysHeadTheirCardsAndTheTableTotalsWhatIsListed) {
    const QDateTime now(QDate(2026, 12, 14), QTime(10, 0));
    const auto make = [](const QString& id, const QDate& day, const QString& category, double amount) {
        Expense e(QDateTime(day, QTime(9, 0)));
        e.expenseId = id;
        e.expenseCategory = category;
        e.amount = amount;
        e.paymentMode = QStringLiteral("cash");
        return e;
    };
    ExpenseListFigures f(now);
    // Handed over out of order, with two expenses on the 14th, so the order by day and the
    // grouping are both put to the test.
    f.setLoaded({make("old", QDate(2026, 12, 2), "Rent", 50), make("rent", QDate(2026, 12, 14), "Rent", 100),
                 make("tea", QDate(2026, 12, 14), "Misc", 20.5), make("phone", QDate(2026, 12, 13), "Telephone", 499)});
    ExpenseListModel m;
    // The last argument chooses the form: false builds the narrow list with day headings, true the
    // wide table.
    m.setExpenses(f, now.date(), false);
    using K = ExpenseListModel::Kind;
    std::vector<int> kinds;
    for (int r = 0; r < m.rowCount(); ++r) kinds.push_back(m.kindAt(r));
    // The rows are 0 Today, 1 and 2 its two cards, 3 Yesterday, 4 the telephone bill, 5 the
    // heading for 2 December, 6 the old rent and 7 the end. The row numbers used below follow from
    // this.
    EXPECT_EQ(kinds, (std::vector<int>{K::DayRow, K::ExpenseRow, K::ExpenseRow, K::DayRow, K::ExpenseRow, K::DayRow,
                                       K::ExpenseRow, K::EndRow}));
    QStringList days;
    for (int r : {0, 3, 5}) days << m.dayAt(r)->label + QStringLiteral(" ") + ExpenseMoney::money(m.dayAt(r)->total);
    // Today's heading adds up its two cards: 100 and 20.50 make 120.50. Days before yesterday are
    // named by weekday and date.
    EXPECT_EQ(days, QStringList({"Today ₹120.50", "Yesterday ₹499.00", "Wed, 02 Dec ₹50.00"}));
    EXPECT_EQ(m.index(6).data(ExpenseListModel::ExpenseIdRole).toString(), QStringLiteral("old"));
    // A disabled row cannot become the current one, so the arrow keys pass over headings and the
    // end row.
    EXPECT_FALSE(m.flags(m.index(0)) & Qt::ItemIsEnabled);
    EXPECT_FALSE(m.flags(m.index(7)) & Qt::ItemIsEnabled);
    EXPECT_TRUE(m.flags(m.index(1)) & Qt::ItemIsEnabled);
    const QFont font;
    // Drawing needs an index, a width and a font but no view, so what a row paints can be checked
    // without a window.
    EXPECT_EQ(ExpenseListModel::draw(m.index(0), 600, font).text(QStringLiteral("total")), QStringLiteral("₹120.50"));
    const PaintedRows::Row card = ExpenseListModel::draw(m.index(4), 600, font);
    EXPECT_EQ(card.text(QStringLiteral("title")), QStringLiteral("Telephone"));
    EXPECT_EQ(card.text(QStringLiteral("amount")), QStringLiteral("₹499.00"));
    EXPECT_FALSE(card.piece(QStringLiteral("description"))) << "no line for a description never written";

    f.setCategory(QStringLiteral("Rent"));
    // The filter leaves the two rents of 100 and 50. The total row therefore says 150, not the
    // 669.50 of all four expenses.
    m.setExpenses(f, now.date(), true);
    kinds.clear();
    for (int r = 0; r < m.rowCount(); ++r) kinds.push_back(m.kindAt(r));
    EXPECT_EQ(kinds, (std::vector<int>{K::HeadingRow, K::ExpenseRow, K::ExpenseRow, K::TotalRow, K::EndRow}));
    EXPECT_EQ(ExpenseListModel::draw(m.index(3), 900, font).text(QStringLiteral("expenseTableTotal")),
              QStringLiteral("₹150.00"));
    const PaintedRows::Row first = ExpenseListModel::draw(m.index(1), 900, font);
    const PaintedRows::Row second = ExpenseListModel::draw(m.index(2), 900, font);
    EXPECT_EQ(first.text(QStringLiteral("date")), QStringLiteral("14 Dec 2026"));
    EXPECT_EQ(second.text(QStringLiteral("date")), QStringLiteral("02 Dec 2026"));
    // Both rows must have a piece before front() may be called on them.
    ASSERT_FALSE(first.pieces.isEmpty() || second.pieces.isEmpty());
    // The first piece of a row is its background, and its fill alternates from one expense to the
    // next.
    EXPECT_EQ(first.pieces.front().fill, tone::surface);
    EXPECT_EQ(second.pieces.front().fill, tone::purpleTint) << "the rows are striped";
}

TEST(ExpenseBarChartHeights, AllZeroQuartersStandAtTheMinimum) {
    // With nothing spent every bar would have no height at all; each one is drawn 2 high instead.
    ExpenseBarChart chart({{"Q1", 0, Qt::red}, {"Q2", 0, Qt::red}, {"Q3", 0, Qt::red}, {"Q4", 0, Qt::red}},
                          ExpenseListFigures::quarterChartMax({{"Q1", 0}, {"Q2", 0}, {"Q3", 0}, {"Q4", 0}}));
    EXPECT_EQ(chart.barHeights(), (std::vector<double>{2, 2, 2, 2}));
    ExpenseBarChart months({{"Nov 26", 50, Qt::red}, {"Dec 26", 200, Qt::red}}, 200);
    // Heights are in proportion to the maximum, which stands at 80: 50 of 200 is a quarter and
    // gives 20, while 200 gives the full 80.
    EXPECT_EQ(months.barHeights(), (std::vector<double>{20, 80}));
}

} // namespace
// A wrapped sentence held to its hint's width folds into lines that its height cannot show.
TEST_F(ExpenseListScreenTest, TheEmptyStateSentenceHasTheWidthToBeRead) {
    // No expense is stored, so the empty state shows at both widths, once in the narrow layout and
    // once in the wide one. The second open() puts a new list above the first, and `screen` then
    // refers to the new one.
    for (int width : {800, 1280}) {
        open(width);
        const std::vector<QLabel*> bodies = shown<QLabel>(QStringLiteral("body"));
        ASSERT_EQ(bodies.size(), 1u) << width;
        QLabel* body = bodies.front();
        // heightForWidth() is the height the wrapped text needs at the label's present width. A
        // smaller label would cut off its last lines.
        EXPECT_GE(body->height(), body->heightForWidth(body->width())) << width << " px: " << body->width() << " wide";
        // horizontalAdvance() is the sentence's length on a single line. A label wider than half
        // of that keeps the sentence to about two lines, not a narrow column of many.
        EXPECT_GT(body->width(), body->fontMetrics().horizontalAdvance(body->text()) / 2) << width;
    }
}
