/*
 * Tests the paged list from the read of a page to the painted row. A model calls its read function
 * on the thread pool, and the answer reaches the rows through the test thread's event loop, so
 * tests wait or settle before they compare. Reads that are logged go into a locked record, and
 * semaphores or atomic flags make a read late or make it fail. ListWindow joins a search field, a
 * view and a model for the key tests. The delegate tests need no window: they paint into an image
 * and look at single pixels.
 */
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMutex>
#include <QPainter>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "widgets/card_row_delegate.h"
#include "widgets/paged_list_model.h"
#include "widgets/paged_list_view.h"
#include "widgets/picker_row_delegate.h"
#include "widgets/retrying_paged_rows.h"
#include "widgets/theme_tones.h"

namespace {

using Model = PagedRowsModel<QString>;

// The reads a model made, in order (they run on the thread pool).
struct Reads {
    struct Read {
        QString search;
        int offset;
        int limit;
    };
    void add(const QString& search, int offset, int limit) {
        QMutexLocker lock(&mutex);
        made.push_back({search, offset, limit});
    }
    // Hands out a copy made under the lock, so a test can walk it while a pool thread adds another
    // read.
    std::vector<Read> list() {
        QMutexLocker lock(&mutex);
        return made;
    }
    // Guards `made`, which pool threads write and the test thread reads; go through add() and
    // list().
    QMutex mutex;
    std::vector<Read> made;
};

// Where the page after a row "<search> <n>" (or "<n>") begins, as a source reading by key finds it:
// from the row itself, never from how many rows the list holds.
int firstAfter(const PageAfter<QString>& after) {
    // No row means the first page, which begins at 0.
    if (!after.row) return 0;
    // Takes the number after the last space: "pa 4" gives 5, and so does " 4", the same row under
    // an empty search. A row without a space is taken whole, so "19" gives 20.
    return after.row->section(u' ', -1).toInt() + 1;
}

// A list of `total` rows named "<search> <n>", read a page at a time after the last row shown.
Model::Read rowsOf(std::shared_ptr<Reads> reads, int total) {
    // The record is captured by value as a shared pointer, so a read still running on the pool
    // keeps it alive.
    return [reads, total](const QString& search, const PageAfter<QString>& after, int limit) {
        const int offset = firstAfter(after);
        EXPECT_EQ(after.shown, offset) << "the row after which a page begins is the list's last";
        reads->add(search, offset, limit);
        std::vector<QString> page;
        // Stops at the list's end: with 12 rows, offset 10 and limit 5 the page holds rows 10 and
        // 11. An offset equal to the total gives an empty page.
        for (int i = offset; i < qMin(total, offset + limit); ++i)
            page.push_back(QStringLiteral("%1 %2").arg(search).arg(i));
        return page;
    };
}

// Answers the display role alone; an invalid value for the others leaves a delegate to its
// defaults.
QVariant title(const QString& row, int role) { return role == Qt::DisplayRole ? QVariant(row) : QVariant(); }

// Waits for every read that was started, then for its answer on this thread.
void settleReads() {
    // Waits for the reads themselves, without a time limit: a read still held by a semaphore would
    // block here for good, so release it first.
    QThreadPool::globalInstance()->waitForDone();
    // The answers are still queued for this thread when the pool is done. The second pass takes up
    // events that handling the first ones posted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

// Asks through index and data as a view does, so the rows are compared as they would be shown.
std::vector<QString> shown(const QAbstractItemModel& model) {
    std::vector<QString> rows;
    for (int i = 0; i < model.rowCount(); ++i) rows.push_back(model.index(i, 0).data().toString());
    return rows;
}

TEST(PagedListModel, FetchMoreReadsThePagesInOrderOneAtATimeUntilTheListEnds) {
    struct Case {
        int total;
        int pageSize;
        std::vector<int> offsets;
    };
    // A page shorter than the limit ends the list: 12 rows come as 5, 5 and 2, and 3 rows need one
    // read. An empty list ends with its first, empty page.
    const std::vector<Case> cases{
        {12, 5, {0, 5, 10}},
        {10, 5, {0, 5, 10}}, // a full last page needs one more read to know the list ended
        {3, 5, {0}},
        {0, 5, {0}},
    };
    for (const Case& c : cases) {
        auto reads = std::make_shared<Reads>();
        // The last two arguments are the page size and the pause in milliseconds before a changed
        // search is read; 0 means no wait.
        Model model(rowsOf(reads, c.total), title, nullptr, c.pageSize, 0);
        EXPECT_FALSE(model.canFetchMore()) << "nothing is read before the first search";
        model.reload();
        while (!model.isComplete()) {
            // A fetch asked for during a read does nothing, so each turn waits for the running
            // page. The wait also runs the event loop, without which no answer would arrive and
            // the loop would not end.
            ASSERT_TRUE(waitFor([&] { return !model.isLoading(); }));
            // A second ask while a page is on its way reads nothing more.
            model.fetchMore();
            model.fetchMore();
        }
        // Lets a surplus read, if one was started, get into the record before the offsets are
        // compared.
        settleReads();
        std::vector<int> offsets;
        for (const auto& read : reads->list()) {
            offsets.push_back(read.offset);
            EXPECT_EQ(read.limit, c.pageSize);
        }
        EXPECT_EQ(offsets, c.offsets) << c.total << " rows";
        std::vector<QString> expected;
        // The search is empty, so a row is a space and its number.
        for (int i = 0; i < c.total; ++i) expected.push_back(QStringLiteral(" %1").arg(i));
        EXPECT_EQ(shown(model), expected) << c.total << " rows";
        EXPECT_FALSE(model.canFetchMore());
    }
}

TEST(PagedListModel, AnAnswerToAnOlderSearchIsDroppedWhenItComesLate) {
    auto reads = std::make_shared<Reads>();
    auto oldHeld = std::make_shared<QSemaphore>();
    Model::Read read = [reads, oldHeld](const QString& search, const PageAfter<QString>& after, int limit) {
        reads->add(search, firstAfter(after), limit);
        // Holds the older read on its pool thread while the newer one answers, so the pool needs a
        // second thread for this test.
        if (search == QStringLiteral("old")) oldHeld->acquire();
        // One row is less than the page size of 5, so this answer also completes the list.
        return std::vector<QString>{search + QStringLiteral(" hit")};
    };
    Model model(read, title, nullptr, 5, 0);
    QSignalSpy loaded(&model, &PagedListModel::pageLoaded);
    model.setSearchText(QStringLiteral("old"));
    model.searchNow();
    // The older read has to be running before the text changes. Otherwise it might never start,
    // and the test would pass without a late answer.
    ASSERT_TRUE(waitFor([&] { return reads->list().size() == 1; }));
    model.setSearchText(QStringLiteral("new"));
    model.searchNow();
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 1; }));
    // Must come before settleReads(), which waits for this very read to finish.
    oldHeld->release();
    settleReads();
    EXPECT_EQ(shown(model), std::vector<QString>{QStringLiteral("new hit")});
    // The late answer must not be announced either: a second signal would tell listeners of rows
    // that never came.
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(model.isComplete());
}

TEST(PagedListModel, AFailedReadKeepsTheRowsAndStopsFetchingUntilAReload) {
    // Written by the test thread and read on the pool, hence atomic.
    auto fail = std::make_shared<std::atomic<bool>>(false);
    Model::Read read = [fail](const QString&, const PageAfter<QString>& after, int limit) {
        const int offset = firstAfter(after);
        if (*fail) throw std::runtime_error("disk gone");
        std::vector<QString> page;
        // Pages are always full, so this list has no end. When fetching stops below, the failure
        // is the reason and not a short page.
        for (int i = offset; i < offset + limit; ++i) page.push_back(QString::number(i));
        return page;
    };
    Model model(read, title, nullptr, 2, 0);
    QSignalSpy failed(&model, &PagedListModel::loadFailed);
    model.reload();
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 2; }));
    *fail = true;
    model.fetchMore();
    ASSERT_TRUE(waitFor([&] { return failed.count() == 1; }));
    // The two rows of the first page stay; the failed page adds and removes nothing.
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.failure().isEmpty());
    EXPECT_FALSE(model.canFetchMore());
    *fail = false;
    // A reload starts again from the first page. Its success clears the failure and allows
    // fetching again.
    model.reload();
    ASSERT_TRUE(waitFor([&] { return !model.isLoading(); }));
    EXPECT_TRUE(model.failure().isEmpty());
    EXPECT_TRUE(model.canFetchMore());
}

TEST(PagedListModel, TypingDuringThePauseStartsItAgainAndOnlyTheLastTextIsRead) {
    auto reads = std::make_shared<Reads>();
    // A pause of a minute cannot run out during the test, so a read can start only through
    // searchNow().
    Model model(rowsOf(reads, 3), title, nullptr, 5, 60'000);
    model.setSearchText(QStringLiteral("a"));
    // Lets the remaining time fall measurably, to about 59,950 ms. A restart puts it back near
    // 60,000, above `left`.
    QTest::qWait(50);
    const int left = model.pauseRemainingMs();
    model.setSearchText(QStringLiteral("ab"));
    EXPECT_GT(model.pauseRemainingMs(), left);
    // A view asks for more rows whenever it likes; were that allowed now, it would read before the
    // typing is done.
    EXPECT_FALSE(model.canFetchMore());
    model.setSearchText(QStringLiteral("ab")); // the same text again is no new search
    settleReads();
    EXPECT_TRUE(reads->list().empty()) << "nothing is read during the pause";
    // Cuts the pause short. The one read made carries "ab", and "a" is never read.
    model.searchNow();
    settleReads();
    ASSERT_EQ(reads->list().size(), 1u);
    EXPECT_EQ(reads->list()[0].search, QStringLiteral("ab"));
    EXPECT_FALSE(model.isPausing());

    // A short pause ends by itself.
    Model quick(rowsOf(reads, 3), title, nullptr, 5, 5);
    // Nobody calls searchNow() here: the five-millisecond pause has to run out and start the read
    // by itself.
    quick.setSearchText(QStringLiteral("q"));
    ASSERT_TRUE(waitFor([&] { return quick.rowCount() == 3; }));
    EXPECT_EQ(quick.index(0, 0).data().toString(), QStringLiteral("q 0"));
}

TEST(PagedListModel, AReloadAfterAPauseDropsTheReadOnItsWayAndEachReadSaysWhichPageItIs) {
    auto reads = std::make_shared<Reads>();
    Model model(rowsOf(reads, 7), title, nullptr, 5, 60'000);
    QSignalSpy started(&model, &PagedListModel::readStarted);
    model.reload();
    EXPECT_TRUE(model.isLoadingFirst());
    EXPECT_FALSE(model.isLoadingMore());
    // A change of what the list is read with, other than its text: the running read is stale.
    model.reloadAfterPause();
    // The stale read still runs to its end on the pool; it is its answer that is dropped, so the
    // list stays empty.
    settleReads();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.isPausing());
    EXPECT_FALSE(model.isLoading());
    model.reloadAfterPause(); // a second change in the pause makes no second read
    // Ends the pause with one read, although two changes asked for it.
    model.searchNow();
    settleReads();
    EXPECT_EQ(model.rowCount(), 5);
    model.fetchMore();
    EXPECT_TRUE(model.isLoadingMore());
    settleReads();
    EXPECT_EQ(model.rowCount(), 7);
    // The dropped read counts too: one from reload(), one after the pause and one from
    // fetchMore().
    EXPECT_EQ(model.readCount(), 3);
    ASSERT_EQ(started.size(), 3);
    // The signal's first argument is the row its page starts at: 0 for the dropped read, 0 for the
    // one that replaced it, 5 for the second page.
    EXPECT_EQ(started[0][0].toInt(), 0);
    EXPECT_EQ(started[1][0].toInt(), 0);
    EXPECT_EQ(started[2][0].toInt(), 5);
}

TEST(PagedListModel, AListGivenAtOnceIsWholeAndDropsAReadOnItsWay) {
    auto reads = std::make_shared<Reads>();
    Model model(rowsOf(reads, 9), title, nullptr, 5, 0);
    model.reload();
    // Given while the first page is on its way. The answer that comes later must neither replace
    // these two rows nor be added to them.
    model.setRows({QStringLiteral("x"), QStringLiteral("y")});
    settleReads();
    EXPECT_EQ(shown(model), (std::vector<QString>{QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_FALSE(model.canFetchMore());
}

// A list whose screen reads its pages (the pages change more than its rows), as the cashbook's,
// the journal's, the ledger's and the dues lists are: the screen puts the rows in and says so.
class ScreenReadRows : public PagedListModel {
public:
    ScreenReadRows() : PagedListModel(kDefaultPageSize, 0, nullptr) {}
    // The list is flat: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(rows.at(size_t(index.row()))) : QVariant();
    }
    void show(std::vector<QString> all, bool more) {
        beginResetModel();
        rows = std::move(all);
        endResetModel();
        // Told after the reset, so the count passed on is that of the new rows. `more` says
        // whether another page can be asked for.
        given(rowCount(), more);
    }
    void add(std::vector<QString> page, bool more) {
        // Taken before the insertion, as it is the index of the first new row.
        const int at = rowCount();
        // Qt's insertion range includes its last row, so an empty page would give a last row
        // before the first. With one row held and two added the range is 1 to 2.
        if (!page.empty()) {
            beginInsertRows({}, at, at + int(page.size()) - 1);
            rows.insert(rows.end(), page.begin(), page.end());
            endInsertRows();
        }
        // Reported for an empty page too, since this is what tells the base class that the page
        // asked for has come.
        grown(at, int(page.size()), more);
    }
    std::vector<QString> rows;
};

// The view's asking starts the screen's read once however often it asks meanwhile; a page put in
// lets it ask again, a page that did not come may be asked for again (one that failed after a
// scroll), and the list's end (or a new list given whole) stops it. Without a reader nothing is ever asked.
TEST(PagedListModel, AListItsScreenReadsAsksItsReaderOncePerPageUntilItsEnd) {
    ScreenReadRows model;
    int asked = 0;
    model.show({QStringLiteral("a")}, true);
    // The list says there is more, but with no reader set there is nobody to ask.
    model.fetchMore();
    EXPECT_FALSE(model.canFetchMore()) << "without a reader the list is whole";
    EXPECT_EQ(asked, 0);

    model.setPageReader([&asked] { ++asked; });
    // Given again now that a reader is set, because the list counted as whole before.
    model.show({QStringLiteral("a")}, true);
    QSignalSpy loaded(&model, &PagedListModel::pageLoaded);
    ASSERT_TRUE(model.canFetchMore());
    model.fetchMore();
    // The first page asked for has not come yet, so this second ask must not reach the reader.
    model.fetchMore();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(model.canFetchMore());
    model.add({QStringLiteral("b"), QStringLiteral("c")}, true);
    ASSERT_EQ(loaded.count(), 1);
    // The signal carries the first new row and the number of rows added: "b" and "c" went in at
    // row 1.
    EXPECT_EQ(loaded.at(0).at(0).toInt(), 1);
    EXPECT_EQ(loaded.at(0).at(1).toInt(), 2);
    model.fetchMore();
    EXPECT_EQ(asked, 2);
    // Ends the read without a page and without a failure, so the same page is open to be asked for
    // at once.
    model.readEnded();
    ASSERT_TRUE(model.canFetchMore()) << "a page that did not come is asked for again";
    model.fetchMore();
    EXPECT_EQ(asked, 3);
    // A failure, unlike readEnded(), keeps the view from asking again and again for a page that
    // cannot be read; viewScrolled() lifts that.
    model.readFailed();
    EXPECT_FALSE(model.canFetchMore()) << "a failed page waits for a scroll";
    model.viewScrolled();
    ASSERT_TRUE(model.canFetchMore());
    model.fetchMore();
    EXPECT_EQ(asked, 4);
    model.add({QStringLiteral("d")}, false);
    EXPECT_FALSE(model.canFetchMore());
    EXPECT_TRUE(model.isComplete());
    EXPECT_EQ(shown(model), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                  QStringLiteral("d")}));

    // A list given anew while its page is on the way: what it says of itself counts.
    model.show({QStringLiteral("x")}, true);
    model.fetchMore();
    EXPECT_EQ(asked, 5);
    // The new list replaces the one whose page was on the way and says it is whole, so the ask
    // still open must not lead to another.
    model.show({QStringLiteral("x")}, false);
    model.fetchMore();
    EXPECT_EQ(asked, 5);
}

// A parent that sees the keys the list lets through.
class Window : public QWidget {
public:
    // The keys that came through, in order; keys the list or the field used up are missing here.
    std::vector<int> reached;

protected:
    // Qt offers a key to the parent when the focused widget ignores it. Recording it without
    // calling the base class ends its way here.
    void keyPressEvent(QKeyEvent* event) override { reached.push_back(event->key()); }
};

// A shown window with a search field over a list of `total` rows. The model, field and view are
// children of `window` and are deleted with it, so the raw pointers own nothing.
struct ListWindow {
    explicit ListWindow(PagedListView::Rules rules, int total = 4) {
        reads = std::make_shared<Reads>();
        // With 50 rows to a page the whole list comes in one read, so no key test runs into a
        // fetch.
        model = new Model(rowsOf(reads, total), title, &window, 50, 0);
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        view = new PagedListView(&window, rules);
        view->setItemDelegate(new CardRowDelegate(view));
        view->setSearchField(field);
        // No reload() is called in this setup: joining the view, its field and the model has to
        // bring about the first read, which answered() waits for.
        view->setModel(model);
        // Captures this object's address, so a ListWindow must stay where it was built and not be
        // copied or moved.
        QObject::connect(view, &PagedListView::chosen, [this](int row) { chosen.push_back(row); });
        layout->addWidget(field);
        layout->addWidget(view);
        window.resize(400, 400);
        window.show();
        // A widget has the keyboard focus only in the active window, and some tests check the
        // field's focus.
        window.activateWindow();
        field->setFocus();
        // Kept in a member because a fatal assertion cannot be used in a constructor; the test
        // asserts it.
        exposed = QTest::qWaitForWindowExposed(&window);
    }
    bool answered() {
        // Before the first read starts the model is neither pausing nor loading, so the row count
        // is needed as well. That makes this unfit for a list of 0 rows.
        return waitFor([this] { return !model->isPausing() && !model->isLoading() && model->rowCount() > 0; });
    }

    Window window;
    std::shared_ptr<Reads> reads;
    Model* model;
    QLineEdit* field;
    PagedListView* view;
    std::vector<int> chosen;
    bool exposed = false;
};

TEST(PagedListView, ArrowsFromTheFieldMoveTheHighlightByTheListsRules) {
    struct Case {
        PagedListView::Rules rules;
        std::vector<Qt::Key> keys;
        int highlighted;
    };
    using R = PagedListView::Rules;
    // The list has four rows. A wrapping list starts on row 0 and goes round at both ends. A
    // bounded one starts with no highlight, stops at row 3 however often Down is pressed, and once
    // on row 0 does not go back to none.
    const std::vector<Case> cases{
        {R::wrapping, {}, 0},
        {R::wrapping, {Qt::Key_Down, Qt::Key_Down}, 2},
        {R::wrapping, {Qt::Key_Up}, 3}, // from the first row to the last
        {R::wrapping, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 0},
        {R::bounded, {}, -1},
        {R::bounded, {Qt::Key_Up}, -1},
        {R::bounded, {Qt::Key_Down}, 0},
        {R::bounded, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 3},
        {R::bounded, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up}, 0},
    };
    for (const Case& c : cases) {
        // A new window for each case, so no highlight carries over from the last one.
        ListWindow w(c.rules);
        ASSERT_TRUE(w.exposed);
        ASSERT_TRUE(w.answered());
        // The keys go to the field, not the list: the view has to pick them up there and leave the
        // focus where it is.
        for (Qt::Key key : c.keys) QTest::keyClick(w.field, key);
        EXPECT_EQ(w.view->currentRow(), c.highlighted) << int(c.rules) << ", " << c.keys.size() << " keys";
        EXPECT_TRUE(w.field->hasFocus());
    }
}

TEST(PagedListView, TheMainEnterChoosesAndAHeldKeyMovesOnceOnAWrappingList) {
    ListWindow w(PagedListView::Rules::wrapping);
    ASSERT_TRUE(w.answered());
    QTest::keyClick(w.field, Qt::Key_Down);
    // The keypad's Enter is a key of its own in Qt, and on this list it chooses nothing.
    QTest::keyClick(w.field, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(w.chosen.empty());
    for (int i = 0; i < 3; ++i) {
        // keyClick() cannot mark a press as an automatic repeat, so the event is built by hand.
        // The highlight stays on row 1, where the first real press put it.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), /*autorep=*/true);
        QApplication::sendEvent(w.field, &repeat);
    }
    EXPECT_EQ(w.view->currentRow(), 1);
    QTest::keyClick(w.field, Qt::Key_Return);
    EXPECT_EQ(w.chosen, std::vector<int>{1});
}

TEST(PagedListView, EnterOnABoundedListTakesTheOnlyHitOrLetsTheFieldSubmit) {
    // A bounded list starts without a highlight. With one row Enter chooses it and the field's own
    // signal is held back; with three there is no clear choice, so nothing is chosen and the field
    // submits.
    for (int total : {1, 3}) {
        ListWindow w(PagedListView::Rules::bounded, total);
        ASSERT_TRUE(w.answered());
        QSignalSpy submitted(w.field, &QLineEdit::returnPressed);
        QTest::keyClick(w.field, Qt::Key_Return);
        EXPECT_EQ(w.chosen, total == 1 ? std::vector<int>{0} : std::vector<int>{}) << total << " rows";
        EXPECT_EQ(submitted.count(), total == 1 ? 0 : 1) << total << " rows";
    }
}

TEST(PagedListView, TheHighlightFollowsEachNewAnswerOfTheSearchField) {
    ListWindow w(PagedListView::Rules::wrapping);
    ASSERT_TRUE(w.answered());
    QTest::keyClick(w.field, Qt::Key_Down);
    QTest::keyClick(w.field, Qt::Key_Down);
    ASSERT_EQ(w.view->currentRow(), 2);
    QTest::keyClicks(w.field, QStringLiteral("pa"));
    // Waits for the rows of the full text, as an answer for "p" alone may come first.
    ASSERT_TRUE(waitFor([&] { return w.model->index(0, 0).data().toString() == QStringLiteral("pa 0"); }));
    EXPECT_EQ(w.view->currentRow(), 0);
    // The current row and the selection are separate in Qt, and the delegate paints its highlight
    // from the selected state, so both must move.
    EXPECT_TRUE(w.view->selectionModel()->isRowSelected(0, {}));
}

TEST(PagedListView, LettersTypedOnTheListSearchAndEscapeIsLeftToTheWindow) {
    ListWindow w(PagedListView::Rules::wrapping);
    ASSERT_TRUE(w.answered());
    w.view->setFocus();
    QTest::keyClick(w.view, Qt::Key_Down);
    EXPECT_EQ(w.view->currentRow(), 1);
    // The letter is passed on to the field along with the focus, so that typing can go on there.
    QTest::keyClicks(w.view, QStringLiteral("x"));
    EXPECT_EQ(w.field->text(), QStringLiteral("x"));
    EXPECT_TRUE(w.field->hasFocus());
    EXPECT_EQ(w.model->searchText(), QStringLiteral("x"));
    // The letter moved the focus to the field; Escape has to be pressed on the list itself.
    w.view->setFocus();
    QTest::keyClick(w.view, Qt::Key_Escape);
    // Exactly one key came through: the arrow and the letter before it were used up and did not
    // reach the window.
    EXPECT_EQ(w.window.reached, std::vector<int>{Qt::Key_Escape});
    EXPECT_EQ(w.field->text(), QStringLiteral("x"));
}

TEST(PagedListView, ScrollingToTheEndFetchesTheNextPage) {
    auto reads = std::make_shared<Reads>();
    Model model(rowsOf(reads, 200), title, nullptr, 20, 0);
    // Declared after the model, so it is destroyed first and never outlives the rows it shows.
    PagedListView view;
    view.setItemDelegate(new CardRowDelegate(&view));
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    model.reload();
    // Exactly one page while the view stands at the top; the next must wait for the scroll.
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 20; }));
    view.scrollToBottom();
    ASSERT_TRUE(waitFor([&] { return model.rowCount() > 20; }));
    // Row 20 is the first of the second page, so its text shows that reading went on right after
    // row 19.
    EXPECT_EQ(model.index(20, 0).data().toString(), QStringLiteral(" 20"));
}

TEST(PagedListView, AFailedPageIsReadAgainOnlyOnceTheListIsScrolledAgain) {
    auto fail = std::make_shared<std::atomic<bool>>(false);
    // Counts the reads past the first page, failed ones included. Being atomic, it can be raised
    // on the pool and read here.
    auto laterReads = std::make_shared<std::atomic<int>>(0);
    RetryingPagedRows<QString> model(
        [fail, laterReads](const QString&, const PageAfter<QString>& after, int limit) {
            const int offset = firstAfter(after);
            // Counted before the throw, so a failed attempt shows as well.
            if (offset > 0) ++*laterReads;
            if (offset > 0 && *fail) throw std::runtime_error("disk gone");
            std::vector<QString> page;
            for (int i = offset; i < offset + limit; ++i) page.push_back(QString::number(i));
            return page;
        },
        title, nullptr, 20, 0);
    PagedListView view;
    view.setItemDelegate(new CardRowDelegate(&view));
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    model.reload();
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 20; }));
    *fail = true;
    view.scrollToBottom();
    // Waits for the end of the read too, so that the resizes below meet a model free to start
    // another.
    ASSERT_TRUE(waitFor([&] { return !model.failure().isEmpty() && !model.isLoading(); }));
    // The view looks for more rows after each change of its size; the page is not asked for again.
    for (const int height : {240, 180, 220}) {
        view.resize(300, height);
        QTest::qWait(50);
        settleReads();
    }
    EXPECT_EQ(*laterReads, 1);
    EXPECT_EQ(model.rowCount(), 20);

    *fail = false;
    // The view already stands at its end, where scrolling to the bottom would move nothing. Going
    // to the top first makes a real scroll, which allows the failed page to be asked for again.
    view.verticalScrollBar()->setValue(0);
    view.scrollToBottom();
    ASSERT_TRUE(waitFor([&] { return model.rowCount() > 20; }));
    // One failed read and one that worked: the scroll brought a single new attempt.
    EXPECT_EQ(*laterReads, 2);
    EXPECT_TRUE(model.failure().isEmpty());
}

TEST(CardRowDelegate, TheHighlightedCardIsFilledWithTheAccentAndTheOtherWithTheSurface) {
    // No read function is given, because setRows() supplies the whole list without reading.
    Model model({}, title, nullptr);
    model.setRows({QStringLiteral("Batch: A1")});
    CardRowDelegate delegate;
    for (bool highlighted : {true, false}) {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 300, 60);
        option.font = QApplication::font();
        option.state = highlighted ? QStyle::State_Selected : QStyle::State_None;
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        // A colour to start from, so that pixels the delegate leaves alone do not hold chance
        // values.
        image.fill(Qt::black);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
        painter.end();
        // Taken from the delegate, so the sample points move along if the card's margins change.
        const QRect card = CardRowDelegate::cardRect(option.rect);
        // Five pixels in from the left edge, at mid-height: past the border and before the text,
        // where the plain fill shows.
        EXPECT_EQ(QColor(image.pixel(card.left() + 5, card.center().y())),
                  highlighted ? tone::accentFaint : tone::surface);
        // The topmost row of the card's pixels is its border, which changes colour with the
        // highlight too.
        EXPECT_EQ(QColor(image.pixel(card.center().x(), card.top())), highlighted ? tone::action : tone::line);
    }
    EXPECT_GT(delegate.sizeHint(QStyleOptionViewItem(), model.index(0, 0)).height(), 0);
}


TEST(PickerRowDelegate, TheMarkFollowsTheHighlightTheHeightTheLinesAndThePlainLookFillsOnlyTheHighlight) {
    QStandardItemModel model;
    auto* item = new QStandardItem(QStringLiteral("Ramesh Traders"));
    item->setData(QStringList{QStringLiteral("☎ 98450")}, PickerRowDelegate::LinesRole);
    // Asks for the Enter mark, which shows only while the row is highlighted; a text set under
    // MarkRole shows either way.
    item->setData(true, PickerRowDelegate::EnterMarkRole);
    auto* fixed = new QStandardItem(QStringLiteral("Anand"));
    fixed->setData(QStringList{QStringLiteral("No phone"), QStringLiteral("@ a@b.in")}, PickerRowDelegate::LinesRole);
    fixed->setData(QStringLiteral("›"), PickerRowDelegate::MarkRole);
    model.appendRow(item);
    model.appendRow(fixed);
    struct Case {
        int row;
        bool highlighted;
        QString mark;
    };
    for (const Case& c : std::vector<Case>{{0, true, QStringLiteral("↵")},
                                           {0, false, QString()},
                                           {1, true, QStringLiteral("›")},
                                           {1, false, QStringLiteral("›")}})
        EXPECT_EQ(PickerRowDelegate::markOf(model.index(c.row, 0), c.highlighted), c.mark) << c.row << c.highlighted;

    PickerRowDelegate plain(PickerRowDelegate::Look::plain);
    QStyleOptionViewItem option;
    option.font = QApplication::font();
    // The height is 0 because sizeHint() is what supplies it, from the font and the number of
    // lines.
    option.rect = QRect(0, 0, 300, 0);
    const int oneLine = plain.sizeHint(option, model.index(0, 0)).height();
    // The second row has two detail lines to the first row's one, so it must come out taller.
    EXPECT_GT(plain.sizeHint(option, model.index(1, 0)).height(), oneLine);
    for (bool highlighted : {true, false}) {
        option.rect = QRect(0, 0, 300, oneLine);
        option.state = highlighted ? QStyle::State_Selected : QStyle::State_None;
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        plain.paint(&painter, option, model.index(0, 0));
        painter.end();
        // Near the left edge at mid-height. In the plain look a row without the highlight paints
        // no background, so the white put there beforehand remains.
        EXPECT_EQ(QColor(image.pixel(4, oneLine / 2)), highlighted ? tone::line : QColor(Qt::white)) << highlighted;
    }
}

TEST(PickerRowDelegate, TheRightColumnTheBadgeAndATonedHighlightShowWhatTheModelGives) {
    QStandardItemModel model;
    auto* item = new QStandardItem(QStringLiteral("ASHA"));
    item->setData(QStringLiteral("A"), PickerRowDelegate::SymbolRole);
    item->setData(tone::danger, PickerRowDelegate::SymbolFillRole);
    item->setData(QStringList{QStringLiteral("ID: C1")}, PickerRowDelegate::LinesRole);
    item->setData(QStringLiteral("₹5.00"), PickerRowDelegate::AmountRole);
    item->setData(QStringLiteral("OUTSTANDING"), PickerRowDelegate::AmountDetailRole);
    // The row's own highlight colour, used in place of the delegate's usual one.
    item->setData(tone::warningTint, PickerRowDelegate::HighlightFillRole);
    model.appendRow(item);
    const QModelIndex index = model.index(0, 0);
    // The texts come in a fixed order: symbol, title, detail lines, amount, amount detail. The row
    // has no mark, so none is listed.
    EXPECT_EQ(PickerRowDelegate::textsOf(index, false),
              (QStringList{"A", "ASHA", "ID: C1", "₹5.00", "OUTSTANDING"}));

    PickerRowDelegate card(PickerRowDelegate::Look::card);
    QStyleOptionViewItem option;
    option.font = QApplication::font();
    option.rect = QRect(0, 0, 400, 0);
    const int high = card.sizeHint(option, index).height();
    EXPECT_GE(high, 36); // the badge's height at least
    option.rect = QRect(0, 0, 400, high);
    option.state = QStyle::State_Selected;
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    card.paint(&painter, option, index);
    painter.end();
    // The badge's disc in its fill, left of the text; the highlighted card in the row's own tint.
    EXPECT_EQ(QColor(image.pixel(1 + 10 + 18, high / 2 - 12)), tone::danger);
    // Halfway across and near the top, above the lines of text, so the card's fill is what is
    // seen.
    EXPECT_EQ(QColor(image.pixel(200, 5)), tone::warningTint);
}

} // namespace
