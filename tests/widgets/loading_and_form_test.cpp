/*
 * Drives LoadingPane, CardListPages and FormBlock through their public calls and the object names
 * of their child widgets. The LoadingPane tests hand over a work function and an apply function,
 * wait for the settled signal, then compare the page shown with the answer given. Where an answer
 * has to come late, the work blocks on a semaphore that the test releases, so the work must run
 * off the test's thread. The FormBlock tests need no waiting; one of them shows the form and
 * handles events because it compares positions.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "utils/app_exception.h"
#include "widgets/card_list_pages.h"
#include "widgets/form_block.h"
#include "widgets/loading_pane.h"

namespace {

// `count` is the total since the spy was made, not the number of new signals, so a test waiting
// for its second answer passes 2. Extra signals also satisfy it; a test that must rule them out
// compares the spy's count itself. Gives up with false after five seconds.
bool waitSettled(QSignalSpy& spy, int count) {
    return QTest::qWaitFor([&] { return spy.count() >= count; }, 5000);
}

// Finds the page by its object name and takes the first label inside it, so the name and that
// label are part of what the pane must keep. A page without a label gives an empty text.
QString emptyText(const LoadingPane& pane) {
    const auto* label = pane.findChild<QWidget*>(QStringLiteral("loadingEmpty"))->findChild<QLabel*>();
    return label ? label->text() : QString();
}

TEST(LoadingPane, AnAnswerShowsTheContentTheEmptyPageOrTheFailureWithItsPrefix) {
    struct Case {
        const char* name;
        std::function<int()> work;
        LoadingPane::State state;
        // The whole text expected, prefix included; empty for the cases that do not fail.
        QString failure;
    };
    const std::vector<Case> cases{
        {"rows", [] { return 3; }, LoadingPane::State::content, {}},
        {"none", [] { return 0; }, LoadingPane::State::empty, {}},
        {"refused", []() -> int { throw AppException(QStringLiteral("The shop's file is locked")); },
         LoadingPane::State::failed, QStringLiteral("Error: The shop's file is locked")},
    };
    for (const Case& c : cases) {
        LoadingPane pane;
        pane.setFailurePrefix(QStringLiteral("Error: "));
        pane.setEmptyText(QStringLiteral("No bills yet"));
        QSignalSpy settled(&pane, &LoadingPane::settled);
        // No work here returns −1, so finding it after the answer means apply was never called.
        // Starting at 0 would hide that in the "none" case, whose answer is 0.
        int applied = -1;
        // What apply returns picks the page: 3 rows give true and the content, 0 rows give false
        // and the empty page.
        pane.load(c.work, [&](int rows) {
            applied = rows;
            return rows > 0;
        });
        // No events have been handled since load(), so even work that is already done must leave
        // the pane busy here.
        EXPECT_EQ(pane.state(), LoadingPane::State::busy) << c.name;
        ASSERT_TRUE(waitSettled(settled, 1)) << c.name;
        EXPECT_EQ(pane.state(), c.state) << c.name;
        EXPECT_EQ(pane.failureText(), c.failure) << c.name;
        // Compares two conditions, so it checks both ways: a failure must skip apply, and an
        // answer of 0 rows must still reach it.
        EXPECT_EQ(applied == -1, c.state == LoadingPane::State::failed) << c.name;
        if (c.state == LoadingPane::State::empty) {
            EXPECT_EQ(emptyText(pane), QStringLiteral("No bills yet"));
        }
    }
}

TEST(LoadingPane, AnOlderLoadsAnswerArrivingLastOrAfterCancelIsDropped) {
    LoadingPane pane;
    QSignalSpy settled(&pane, &LoadingPane::settled);
    // Shared with the work by value, so the semaphore lives as long as the work that waits on it,
    // even if the test ends early at an assertion.
    auto release = std::make_shared<QSemaphore>();
    std::vector<int> applied;
    const auto keep = [&](int value) {
        applied.push_back(value);
        return true;
    };
    // The semaphore starts at 0, so this work stays blocked while the next load answers. The two
    // works therefore cannot share a single thread, or the wait below would run out.
    pane.load([release] { release->acquire(); return 1; }, keep);
    pane.load([] { return 2; }, keep);
    ASSERT_TRUE(waitSettled(settled, 1));
    release->release();
    // The held first load ends now; give its answer every chance to arrive.
    QTest::qWait(100);
    EXPECT_EQ(applied, std::vector<int>{2});
    // A dropped answer is silent as well: it neither reaches apply nor signals settled a second
    // time.
    EXPECT_EQ(settled.count(), 1);

    // The first load used up the one permit released, so this work blocks again until the next
    // release.
    pane.load([release] { release->acquire(); return 3; }, keep);
    pane.cancel();
    release->release();
    QTest::qWait(100);
    EXPECT_EQ(applied, std::vector<int>{2});
    // Cancelling drops the answer but does not bring back the content shown earlier; the pane
    // stays on the busy page that load() put up.
    EXPECT_EQ(pane.state(), LoadingPane::State::busy);
}

TEST(LoadingPane, RetryIsOfferedOnlyWhenTheScreenCanLoadAgain) {
    LoadingPane pane;
    auto* retry = pane.findChild<QPushButton*>(QStringLiteral("retry"));
    ASSERT_NE(retry, nullptr);
    QSignalSpy asked(&pane, &LoadingPane::retryRequested);
    pane.showFailed(QStringLiteral("No internet connection detected"));
    // The pane is never shown, so isVisible() would be false either way. isHidden() tells whether
    // the button itself was hidden.
    EXPECT_TRUE(retry->isHidden());
    // Set after the failure is already on show, so the change has to reach the current page and
    // not just the next failure.
    pane.setRetryable(true);
    EXPECT_FALSE(retry->isHidden());
    retry->click();
    EXPECT_EQ(asked.count(), 1);
}

TEST(LoadingPane, AVoidLoadHandsItsApplyNothing) {
    LoadingPane pane;
    QSignalSpy settled(&pane, &LoadingPane::settled);
    bool ran = false;
    // With work that returns nothing, apply takes no argument, yet its result still picks the
    // page: false gives the empty one.
    pane.load([] {}, [&] { ran = true; return false; });
    ASSERT_TRUE(waitSettled(settled, 1));
    EXPECT_TRUE(ran);
    EXPECT_EQ(pane.state(), LoadingPane::State::empty);
}

TEST(LoadingPane, AReloadKeepsThePageShownUntilItsAnswerAndStillDropsAnOlderOne) {
    LoadingPane pane;
    QSignalSpy settled(&pane, &LoadingPane::settled);
    std::vector<int> applied;
    const auto keep = [&](int value) {
        applied.push_back(value);
        return value > 0;
    };
    pane.load([] { return 1; }, keep);
    ASSERT_TRUE(waitSettled(settled, 1));
    auto release = std::make_shared<QSemaphore>();
    // Unlike load(), which goes to the busy page at once, reload() leaves the content of the first
    // answer up. Its own answer, 0, then makes `keep` return false and moves the pane to the empty
    // page.
    pane.reload([release] { release->acquire(); return 0; }, keep);
    // While the read runs, what was shown stays in view.
    EXPECT_EQ(pane.state(), LoadingPane::State::content);
    release->release();
    ASSERT_TRUE(waitSettled(settled, 2));
    EXPECT_EQ(pane.state(), LoadingPane::State::empty);

    // This reload is held while a plain load overtakes it. The load's 7 is the third answer to
    // settle, and the 5 released afterwards must not be applied, which shows that both calls share
    // one notion of the latest request.
    pane.reload([release] { release->acquire(); return 5; }, keep);
    pane.load([] { return 7; }, keep);
    ASSERT_TRUE(waitSettled(settled, 3));
    release->release();
    QTest::qWait(100);
    EXPECT_EQ(applied, (std::vector<int>{1, 0, 7}));
}

TEST(CardListPages, CardsGoBeforeTheClosingStretchAreReadByTheirLabelsAndClearWhole) {
    QWidget screen;
    const CardListPages pages = CardListPages::make(&screen, Qt::blue, true);
    EXPECT_EQ(pages.pageName(), QStringLiteral("loading"));
    for (const char* name : {"Ravi", "Asha"}) {
        auto* card = new QWidget;
        // The label's object name, not its text or place, is what cardText() looks it up by.
        auto* label = new QLabel(QString::fromLatin1(name), card);
        label->setObjectName(QStringLiteral("name"));
        pages.addCard(card);
    }
    // The closing stretch is an item of the same layout but must not be counted as a card.
    ASSERT_EQ(pages.cardCount(), 2);
    EXPECT_EQ(pages.cardText(0, QStringLiteral("name")), QStringLiteral("Ravi"));
    EXPECT_EQ(pages.cardText(1, QStringLiteral("name")), QStringLiteral("Asha"));
    // A label the card lacks and an index past the last card both give an empty text. Index 2 is
    // the slot after the two cards, where the layout holds its stretch.
    EXPECT_EQ(pages.cardText(1, QStringLiteral("phone")), QString());
    EXPECT_EQ(pages.cardText(2, QStringLiteral("name")), QString());
    // The stretch stays last, so a card added later still stands below the others.
    EXPECT_NE(pages.cards->itemAt(pages.cards->count() - 1)->spacerItem(), nullptr);
    // The pointer turns null when the card is destroyed. No events are handled between
    // clearCards() and the check, so a deletion put off to the event loop would fail it.
    QPointer<QWidget> first = pages.card(0);
    pages.clearCards();
    EXPECT_EQ(pages.cardCount(), 0);
    EXPECT_TRUE(first.isNull());
    pages.stack->showFailed(QStringLiteral("No connection"));
    EXPECT_EQ(pages.pageName(), QStringLiteral("error"));
    pages.stack->showEmpty();
    EXPECT_EQ(pages.pageName(), QStringLiteral("empty"));
}

TEST(LoadingPane, AListReadAPageAtATimeShowsBusyItsRowsOrWhyItWasNeverRead) {
    struct Case {
        const char* name;
        bool reading;
        bool rows;
        QString failure;
        LoadingPane::State state;
    };
    const QString why = QStringLiteral("No internet connection detected");
    const std::vector<Case> cases{
        // A first page being read hides whatever the list showed, rows or a failure.
        {"reading", true, true, why, LoadingPane::State::busy},
        {"rows", false, true, {}, LoadingPane::State::content},
        // Rows read before a failed page stay shown.
        {"rows after a failure", false, true, why, LoadingPane::State::content},
        {"none", false, false, {}, LoadingPane::State::empty},
        {"never read", false, false, why, LoadingPane::State::failed},
    };
    for (const Case& c : cases) {
        LoadingPane pane;
        // The order of precedence is reading, then rows, then a failure, then empty. "reading" has
        // all three set and still shows busy.
        pane.showRows(c.reading, c.rows, c.failure);
        EXPECT_EQ(pane.state(), c.state) << c.name;
        // A reason passed along with rows or a running read must not show up as the failure text.
        EXPECT_EQ(pane.failureText(), c.state == LoadingPane::State::failed ? why : QString()) << c.name;
    }
}

TEST(FormBlock, FieldsAreFoundByKeyAndErrorsShowUnderTheirFieldAndMarkIt) {
    FormBlock form{{QStringLiteral("name"), QStringLiteral("Name"), new QLineEdit},
                   {QStringLiteral("age"), QStringLiteral("Age"), new QSpinBox, QStringLiteral("In whole years")}};
    ASSERT_NE(form.field<QLineEdit>(QStringLiteral("name")), nullptr);
    EXPECT_NE(form.field<QSpinBox>(QStringLiteral("age")), nullptr);
    // The wrong type or an unknown key is none, never a bad cast.
    EXPECT_EQ(form.field<QLineEdit>(QStringLiteral("age")), nullptr);
    EXPECT_EQ(form.field<QLineEdit>(QStringLiteral("phone")), nullptr);
    // A buddy is the widget that gets the focus from its label's shortcut, so each label has to be
    // tied to its own field.
    EXPECT_EQ(form.label(QStringLiteral("age"))->buddy(), form.field<QSpinBox>(QStringLiteral("age")));

    EXPECT_FALSE(form.hasErrors());
    // The later field gets its error first, so that the order of setting differs from the form's
    // order.
    form.setError(QStringLiteral("age"), QStringLiteral("Enter an age"));
    form.setError(QStringLiteral("name"), QStringLiteral("Enter a name"));
    EXPECT_EQ(form.error(QStringLiteral("age")), QStringLiteral("Enter an age"));
    EXPECT_TRUE(form.field<QSpinBox>(QStringLiteral("age"))->property("invalid").toBool());
    // The focus goes to the first wrong field in the form's order, not the first one set.
    EXPECT_EQ(form.firstInvalid(), form.field<QLineEdit>(QStringLiteral("name")));

    // An empty text takes back this field's error and mark alone; the age's error stays and
    // becomes the first.
    form.setError(QStringLiteral("name"), QString());
    EXPECT_FALSE(form.field<QLineEdit>(QStringLiteral("name"))->property("invalid").toBool());
    EXPECT_EQ(form.firstInvalid(), form.field<QSpinBox>(QStringLiteral("age")));
    form.clearErrors();
    EXPECT_FALSE(form.hasErrors());
    EXPECT_TRUE(form.error(QStringLiteral("age")).isEmpty());
}

TEST(FormBlock, AKeyGivenTwiceKeepsTheFirstField) {
    FormBlock form;
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    form.add({QStringLiteral("name"), QStringLiteral("Name"), first});
    form.add({QStringLiteral("name"), QStringLiteral("Name again"), second});
    EXPECT_EQ(form.field<QLineEdit>(QStringLiteral("name")), first);
    EXPECT_EQ(form.label(QStringLiteral("name"))->text(), QStringLiteral("Name"));
    // The form turned the second field away without taking ownership, so it is still the test's to
    // delete.
    delete second;
}

TEST(FormBlock, FieldsOfARowStandSideBySideAndKeepTheirOwnErrorsAndOrder) {
    FormBlock form;
    form.add({QStringLiteral("name"), QStringLiteral("Name"), new QLineEdit});
    // The third entry repeats the key "city" with a null widget: it must be dropped for its key
    // before its widget is used.
    form.addRow({{QStringLiteral("city"), QStringLiteral("City"), new QLineEdit},
                 {QStringLiteral("pin"), QStringLiteral("PIN"), new QLineEdit},
                 {QStringLiteral("city"), QStringLiteral("City again"), nullptr}});
    // Positions mean something only after the form has a size, is shown and has had its layout
    // events handled.
    form.resize(600, 300);
    form.show();
    QApplication::processEvents();
    auto* name = form.field<QLineEdit>(QStringLiteral("name"));
    auto* city = form.field<QLineEdit>(QStringLiteral("city"));
    auto* pin = form.field<QLineEdit>(QStringLiteral("pin"));
    ASSERT_TRUE(name && city && pin);
    // Positions count from the parent widget, so these comparisons rely on the three fields having
    // the same parent.
    EXPECT_EQ(city->y(), pin->y());
    EXPECT_LT(city->x() + city->width(), pin->x());
    EXPECT_GT(city->y(), name->y());
    EXPECT_EQ(form.label(QStringLiteral("city"))->text(), QStringLiteral("City"));

    form.setError(QStringLiteral("pin"), QStringLiteral("Enter a six-digit PIN"));
    EXPECT_EQ(form.error(QStringLiteral("pin")), QStringLiteral("Enter a six-digit PIN"));
    EXPECT_TRUE(form.error(QStringLiteral("city")).isEmpty());
    form.setError(QStringLiteral("name"), QStringLiteral("Enter a name"));
    // A field in a row still takes its place in the form's order for the focus.
    EXPECT_EQ(form.firstInvalid(), name);
    form.setError(QStringLiteral("name"), QString());
    EXPECT_EQ(form.firstInvalid(), pin);
}

} // namespace
