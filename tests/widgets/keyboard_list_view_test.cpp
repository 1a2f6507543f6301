/*
 * Tests a KeyboardListView that is driven by keys sent to the search field above it. The list acts
 * on the arrows and Return, while letters go on to the field. ListWindow joins the two and
 * collects the rows chosen, so a test presses keys and then compares the highlight, the field's
 * text and the choices.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "widgets/keyboard_list_view.h"

namespace {

// A search field with a keyboard list under it; the typing focus stays in the field.
struct ListWindow {
    ListWindow() {
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        // The first callback supplies a row's data on demand and the second records a choice. The
        // second captures this, so a ListWindow must stay where it was constructed.
        list = new KeyboardListView(
            [](int i, int role) { return role == Qt::DisplayRole ? QVariant(QStringLiteral("row %1").arg(i)) : QVariant(); },
            [this](int i) { chosen.push_back(i); }, &window);
        list->setSearchField(field, PagedListView::FieldUse::keysOnly);
        layout->addWidget(field);
        layout->addWidget(list);
        window.resize(400, 400);
        window.show();
        window.activateWindow();
        field->setFocus();
        // Kept as a flag because gtest's ASSERT macros cannot be used in a constructor; tests that
        // depend on a visible window assert it themselves.
        exposed = QTest::qWaitForWindowExposed(&window);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(field, key, modifiers);
    }

    QWidget window;
    // field and list belong to window, their Qt parent, and are deleted with it.
    QLineEdit* field;
    KeyboardListView* list;
    std::vector<int> chosen;
    bool exposed = false;
};

TEST(KeyboardListView, ArrowsMoveTheHighlightAroundBothEnds) {
    struct Case {
        int rows;
        std::vector<Qt::Key> keys;
        int highlighted;
    };
    // A new list starts at row 0. With three rows, Up, Up, Down therefore visits 2, 1 and 2.
    const std::vector<Case> cases{
        {3, {Qt::Key_Down}, 1},
        {3, {Qt::Key_Down, Qt::Key_Down}, 2},
        {3, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 0}, // from the last row to the first
        {3, {Qt::Key_Up}, 2},                               // from the first row to the last
        {3, {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down}, 2},
        {1, {Qt::Key_Down, Qt::Key_Up, Qt::Key_Up}, 0},
    };
    for (const Case& c : cases) {
        ListWindow w;
        ASSERT_TRUE(w.exposed);
        w.list->replaceRows(c.rows);
        for (Qt::Key key : c.keys) w.press(key);
        EXPECT_EQ(w.list->selectedIndex(), c.highlighted) << c.rows << " rows, " << c.keys.size() << " keys";
        // The selection and the current index are kept apart in Qt, so both are checked against
        // the list's own answer.
        EXPECT_TRUE(w.list->selectionModel()->isRowSelected(c.highlighted, {}));
        EXPECT_EQ(w.list->currentIndex().data().toString(), QStringLiteral("row %1").arg(c.highlighted));
    }
}

TEST(KeyboardListView, TheMainEnterChoosesTheHighlightedRowAndTheKeypadEnterDoesNot) {
    ListWindow w;
    w.list->replaceRows(4);
    w.press(Qt::Key_Down);
    // Qt reports the keypad's key as Key_Enter and the main one as Key_Return; only the latter may
    // choose row 1.
    w.press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(w.chosen.empty());
    w.press(Qt::Key_Return);
    EXPECT_EQ(w.chosen, std::vector<int>{1});
}

TEST(KeyboardListView, AHeldKeyMovesOnceAndReleasesAndOtherKeysPassToTheField) {
    ListWindow w;
    w.list->replaceRows(5);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(w.field, &press);
    // If repeats counted, one press and three repeats would end on row 4 instead of 1.
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), /*autorep=*/true);
        QApplication::sendEvent(w.field, &repeat);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(w.field, &release);
    EXPECT_EQ(w.list->selectedIndex(), 1);

    QTest::keyClicks(w.field, QStringLiteral("ab"));
    EXPECT_EQ(w.field->text(), QStringLiteral("ab"));
    EXPECT_EQ(w.list->selectedIndex(), 1);
}

TEST(KeyboardListView, ANewListStartsAtTheFirstRowAndAShorterOneDropsAHighlightPastItsEnd) {
    ListWindow w;
    w.list->replaceRows(5);
    w.press(Qt::Key_Up); // the last row, 4
    w.list->setCount(5); // the same rows redrawn keep it
    EXPECT_EQ(w.list->selectedIndex(), 4);
    w.list->setCount(3); // shorter than the highlight
    EXPECT_EQ(w.list->selectedIndex(), 0);
    // Moves off row 0 first, as otherwise the reset by replaceRows() would not show.
    w.press(Qt::Key_Down);
    w.list->replaceRows(3); // a new answer
    EXPECT_EQ(w.list->selectedIndex(), 0);
}

TEST(KeyboardListView, AHiddenOrEmptyListLeavesTheKeysAlone) {
    ListWindow w;
    w.list->replaceRows(0);
    w.press(Qt::Key_Down);
    w.press(Qt::Key_Return);
    EXPECT_EQ(w.list->selectedIndex(), -1); // no row to highlight
    EXPECT_TRUE(w.chosen.empty());

    w.list->replaceRows(3);
    w.list->hide();
    w.press(Qt::Key_Down);
    w.press(Qt::Key_Return);
    EXPECT_TRUE(w.chosen.empty());
    w.list->show();
    w.press(Qt::Key_Down);
    // Row 1 and not 2: the Down pressed while the list was hidden did not count.
    EXPECT_EQ(w.list->selectedIndex(), 1);
}

TEST(KeyboardListView, LettersTypedOnTheListGoOnInTheFieldAndAClickChoosesTheRow) {
    ListWindow w;
    ASSERT_TRUE(w.exposed);
    w.list->replaceRows(3);
    w.field->setText(QStringLiteral("a"));
    w.list->setFocus();
    // The letters are sent to the list itself and must land after the a already in the field, with
    // the focus following them.
    QTest::keyClicks(w.list, QStringLiteral("bc"));
    EXPECT_EQ(w.field->text(), QStringLiteral("abc"));
    EXPECT_TRUE(w.field->hasFocus());
    const QModelIndex last = w.list->model()->index(2, 0);
    // An item view receives clicks on its viewport, and visualRect() is given in the viewport's
    // coordinates.
    QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {}, w.list->visualRect(last).center());
    EXPECT_EQ(w.chosen, std::vector<int>{2});
}

} // namespace
