/*
 * Drives the shared dialogs, layouts, message bars, certificate banner and background runner
 * through real windows and the Qt event loop. Clicks, resizes and timers are simulated, then the
 * visible state or the returned answer is checked. Where the effect arrives later, a test pumps
 * events until a condition holds, so the order of showing, pumping and switching is part of what
 * is tested. The background tests also follow which thread does the work and which one gets the
 * result.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/app_context_fixture.h"
#include "utils/certificate_pinning.h"
#include "widgets/run_async.h"
#include "widgets/cert_mismatch_banner.h"
#include "widgets/cert_mismatch_overlay.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/responsive.h"
#include "widgets/snack_bar.h"

namespace {

// Sets the three texts every question here needs and leaves the other options at their defaults.
ConfirmationDialog::Options ask(const QString& title, const QString& message, const QString& confirm) {
    ConfirmationDialog::Options options;
    options.title = title;
    options.message = message;
    options.confirmLabel = confirm;
    return options;
}

TEST(ConfirmationDialog, OnlyTheConfirmButtonAnswersYes) {
    QWidget window;
    window.resize(1000, 700);
    window.show();
    // `act` receives the open dialog and ends it in one way; `expected` is the answer `show` must
    // then return.
    struct Case {
        const char* how;
        std::function<void(ConfirmationDialog*)> act;
        bool expected;
    };
    // The barrier case clicks the dialog itself at (3, 3), near its corner and away from the card,
    // and so counts as a click outside.
    const std::vector<Case> cases{
        {"confirm", [](ConfirmationDialog* d) { QTest::mouseClick(d->confirmButton(), Qt::LeftButton); }, true},
        {"cancel", [](ConfirmationDialog* d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); }, false},
        {"escape", [](ConfirmationDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        {"barrier", [](ConfirmationDialog* d) { QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3)); }, false},
    };
    for (const Case& c : cases) {
        bool acted = false;
        // Queued before `show`, because that call blocks until the dialog is answered. The zero
        // timer fires inside the dialog's own event loop, when it is already the active modal
        // widget.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            acted = true;
            c.act(dialog);
        });
        const bool answer =
            ConfirmationDialog::show(&window, ask(QStringLiteral("Delete invoice?"),
                                                  QStringLiteral("The draft is removed."), QStringLiteral("Delete")));
        // Guards the three cases that expect false: without it, a `show` that returned at once
        // would pass them.
        EXPECT_TRUE(acted) << c.how;
        EXPECT_EQ(answer, c.expected) << c.how;
    }
}

TEST(ConfirmationDialog, TheCardIsNarrowerOnNarrowWindows) {
    struct Case {
        double window;
        double maxWidth;
    };
    // Below 600 the card takes 88 % of the window: 599 gives 527.12 and 320 gives 281.6. From 600
    // it is fixed at 460, and from 900 at 480.
    for (const Case& c :
         {Case{599, 527.12}, Case{320, 281.6}, Case{600, 460}, Case{899, 460}, Case{900, 480}, Case{1920, 480}})
        EXPECT_NEAR(ConfirmationDialog::maxWidthFor(c.window), c.maxWidth, 1e-9) << c.window;
}

TEST(ConfirmationDialog, ShowsTheWarningBoxOnlyWhenGiven) {
    QWidget window;
    ConfirmationDialog::Options options =
        ask(QStringLiteral("Reset?"), QStringLiteral("Settings go back."), QStringLiteral("Reset"));
    // Building the dialog is enough to look up its parts by object name; it need not be shown.
    ConfirmationDialog plain(&window, options);
    EXPECT_EQ(plain.findChild<QLabel*>(QStringLiteral("confirmationWarningText")), nullptr);
    options.warningMessage = QStringLiteral("This cannot be undone.");
    options.cancelLabel = QStringLiteral("Keep");
    ConfirmationDialog warned(&window, options);
    auto* warning = warned.findChild<QLabel*>(QStringLiteral("confirmationWarningText"));
    // Stops the test here on a missing label, as the next line dereferences it.
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->text(), QStringLiteral("This cannot be undone."));
    EXPECT_EQ(warned.cancelButton()->text(), QStringLiteral("Keep"));
}

TEST(Responsive, PicksTheLayoutByTheWindowsWidth) {
    struct Case {
        int width;
        bool withTablet;
        Responsive::Layout expected;
    };
    // The widths sit on both sides of the limits 850 and 1100. Without a tablet layout the mobile
    // one serves up to the desktop limit, as at 1000.
    const std::vector<Case> cases{
        {849, true, Responsive::Layout::mobile},    {850, true, Responsive::Layout::tablet},
        {1000, false, Responsive::Layout::mobile},  {1099, true, Responsive::Layout::tablet},
        {1100, false, Responsive::Layout::desktop}, {1100, true, Responsive::Layout::desktop},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* mobile = new QWidget;
        // A null tablet widget tells the layout that there is none.
        auto* tablet = c.withTablet ? new QWidget : nullptr;
        auto* desktop = new QWidget;
        auto* layout = new Responsive(mobile, tablet, desktop, &window);
        window.resize(c.width, 700);
        window.show();
        QWidget* expected = c.expected == Responsive::Layout::desktop  ? desktop
                            : c.expected == Responsive::Layout::tablet ? tablet
                                                                       : mobile;
        EXPECT_EQ(layout->shown(), expected) << c.width << " tablet=" << c.withTablet;
        // Depends on the width alone, not on the layout shown: at 1000 without a tablet layout the
        // mobile widget is up, yet `isTablet` is true.
        EXPECT_EQ(Responsive::isTablet(layout), c.width >= 850 && c.width < 1100) << c.width;
    }
}

TEST(Responsive, FollowsTheWindowWhenItIsResized) {
    QWidget window;
    auto* mobile = new QWidget;
    auto* desktop = new QWidget;
    // With no tablet layout, going from 1280 to 800 must switch straight from desktop to mobile.
    auto* layout = new Responsive(mobile, nullptr, desktop, &window);
    window.resize(1280, 800);
    window.show();
    EXPECT_EQ(layout->shown(), desktop);
    window.resize(800, 600);
    // Lets pending resize and layout events run before the shown widget is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(layout->shown(), mobile);
}

TEST(SnackBar, OneBarPerWindowShowsTheLatestMessage) {
    QWidget window;
    window.resize(900, 600);
    window.show();
    // Messages are asked for through a child to show that the bar attaches to the window around
    // it.
    auto* child = new QWidget(&window);
    SnackBar* first = SnackBar::showError(child, QStringLiteral("Invalid password"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parentWidget(), &window);
    EXPECT_EQ(first->kind(), SnackBar::Kind::error);
    SnackBar* second = SnackBar::showSuccess(&window, QStringLiteral("Saved"));
    // The same object is reused, so text and kind are replaced in place and `first` now shows the
    // success message too.
    EXPECT_EQ(second, first);
    EXPECT_EQ(SnackBar::current(child)->text(), QStringLiteral("Saved"));
    EXPECT_EQ(second->kind(), SnackBar::Kind::success);
    EXPECT_LE(second->geometry().bottom(), window.height());
}

TEST(SnackBar, AnActionRunsOnceAndALaterPlainMessageTakesItAway) {
    QWidget window;
    window.resize(900, 600);
    window.show();
    int runs = 0;
    // The callback counts its runs, as the button is clicked again after the bar has gone.
    SnackBar* bar = SnackBar::showWithAction(&window, QStringLiteral("\"Ghee\" dismissed."), QStringLiteral("UNDO"),
                                             [&] { ++runs; });
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->actionButton()->isHidden());
    EXPECT_EQ(bar->actionButton()->text(), QStringLiteral("UNDO"));
    bar->actionButton()->click();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(bar->isVisible());
    // The first click used the action up and hid the bar, so a second one must leave the count at
    // 1.
    bar->actionButton()->click();
    EXPECT_EQ(runs, 1);

    // Adds 10 rather than 1 so that a stale run of this action would read 11 and be told apart
    // from the first one.
    SnackBar::showWithAction(&window, QStringLiteral("Again"), QStringLiteral("UNDO"), [&] { runs += 10; });
    SnackBar::showError(&window, QStringLiteral("Failed"));
    EXPECT_TRUE(bar->actionButton()->isHidden());
    bar->actionButton()->click();
    EXPECT_EQ(runs, 1);
}

// A message belongs to the screen that showed it: it goes when that screen is left or closed, and
// never stays past a few seconds, an action's message included ("GSTR-3B saved …" asked for a day).
TEST(SnackBar, LeavesAfterItsSecondsAndWithTheScreenThatShowedIt) {
    QWidget window;
    window.resize(900, 600);
    // Stands in for the application's screens: changing the current page hides the one before it,
    // which is what the bar has to notice.
    auto* stack = new QStackedWidget(&window);
    stack->resize(900, 600);
    auto* first = new QWidget;
    auto* second = new QWidget;
    stack->addWidget(first);
    stack->addWidget(second);
    window.show();

    // `asked` is the duration passed in and `kept` the one the bar reports, both in milliseconds.
    struct Duration {
        int asked;
        int kept;
    };
    // 2000 is kept as given, while a day, 86,400,000 ms, is cut to the longest duration allowed.
    for (const Duration& d : {Duration{2000, 2000}, Duration{SnackBar::kDefaultDurationMs, SnackBar::kDefaultDurationMs},
                              Duration{24 * 3600 * 1000, SnackBar::kLongestDurationMs}}) {
        EXPECT_EQ(SnackBar::showWithAction(first, QStringLiteral("Saved"), QStringLiteral("OPEN"), [] {},
                                           SnackBar::Kind::success, d.asked)
                      ->durationMs(),
                  d.kept)
            << d.asked;
    }
    // Asks for 30 ms but waits up to 3 seconds for the bar to go, which leaves room for a slow
    // machine.
    SnackBar* bar = SnackBar::show(first, QStringLiteral("Brief"), SnackBar::Kind::info, 30);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(processEventsUntil([&] { return !bar->isVisible(); }, 3000));

    // Another screen comes up: the message goes with its own.
    SnackBar::show(first, QStringLiteral("GSTR-3B saved"), SnackBar::Kind::success);
    // This turn of the event loop matters: it ties the message to its screen. Without it, a switch
    // counts as the same turn and the bar stays, as the next step shows.
    QApplication::processEvents();
    stack->setCurrentWidget(second);
    EXPECT_FALSE(bar->isVisible());

    // Given as its screen closes, in the same turn: the message is for the screen beneath.
    SnackBar::show(second, QStringLiteral("Product deleted successfully"), SnackBar::Kind::success);
    // No events are processed between the message and this switch, so the bar outlives the screen
    // it was shown from.
    stack->setCurrentWidget(first);
    QApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->text(), QStringLiteral("Product deleted successfully"));
    // ... and it no longer follows that screen.
    stack->setCurrentWidget(second);
    // Leaving the second screen again, now in a later turn, must not take the message away.
    stack->setCurrentWidget(first);
    EXPECT_TRUE(bar->isVisible());

    // The part of a screen that showed it is destroyed.
    auto* part = new QWidget(first);
    // A child added to a page that is already visible stays hidden until shown, and the bar
    // follows a visible part.
    part->show();
    SnackBar::show(part, QStringLiteral("Failed"), SnackBar::Kind::error);
    // Again a turn has to pass first, so that the deletion is not taken for a screen closing as it
    // gives its message.
    QApplication::processEvents();
    delete part;
    EXPECT_FALSE(bar->isVisible());

    // A message for the window itself stays its time whatever screen shows.
    SnackBar::show(&window, QStringLiteral("Back online"));
    // The turn passes here as well, so the bar stays because it belongs to the window and not
    // because the switch came at once.
    QApplication::processEvents();
    stack->setCurrentWidget(second);
    EXPECT_TRUE(bar->isVisible());
}

TEST(CertMismatchBanner, ShownAboveTheContentWhileAMismatchIsHeld) {
    // Declared before the overlay, which refers to it, so that it is destroyed after the overlay.
    CertificatePinner pinner;
    auto* content = new QLabel(QStringLiteral("screen"));
    CertMismatchOverlay overlay(pinner, content);
    overlay.show();
    EXPECT_FALSE(overlay.banner()->isVisible());

    const QDateTime at(QDate(2025, 7, 3), QTime(9, 5));
    pinner.report({QStringLiteral("api.norvel.cloud"), 443, QStringLiteral("AB:CD"), at});
    // The banner follows the report through the event loop, hence the wait; the assertion stops
    // the test before labels of a hidden banner are read.
    ASSERT_TRUE(processEventsUntil([&] { return overlay.banner()->isVisible(); }));
    EXPECT_EQ(overlay.banner()->findChild<QLabel*>(QStringLiteral("certMismatchHost"))->text(),
              QStringLiteral("Host: api.norvel.cloud:443  •  Detected: 09:05 3/7/2025"));
    EXPECT_EQ(overlay.banner()->findChild<QLabel*>(QStringLiteral("certMismatchFingerprint"))->text(),
              QStringLiteral("Fingerprint: AB:CD"));
    EXPECT_TRUE(content->isVisible());

    // Closing must clear the mismatch held by the pinner as well as hide the banner, which the
    // last check confirms.
    QTest::mouseClick(overlay.banner()->findChild<QWidget*>(QStringLiteral("certMismatchClose")), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !overlay.banner()->isVisible(); }));
    EXPECT_FALSE(pinner.certMismatchNotifier().has_value());
}

TEST(CertMismatchBanner, WritesTheDetectionTimeWithoutPaddingTheDate) {
    // Hours and minutes keep two digits while day and month do not: 9:05 on 3 July gives 09:05
    // 3/7/2025.
    EXPECT_EQ(CertMismatchBanner::detectedText(QDateTime(QDate(2025, 7, 3), QTime(9, 5))),
              QStringLiteral("09:05 3/7/2025"));
    EXPECT_EQ(CertMismatchBanner::detectedText(QDateTime(QDate(2025, 12, 25), QTime(23, 59))),
              QStringLiteral("23:59 25/12/2025"));
}

TEST(RunAsync, DeliversTheOutcomeOnTheCallersThread) {
    // Context object for the calls: results are delivered on the thread it lives on, here the
    // test's.
    QObject screen;
    std::optional<int> value;
    QThread* deliveredOn = nullptr;
    QThread* workedOn = nullptr;
    // The first function runs on a worker thread and its return value reaches the second wrapped
    // in an `AsyncResult`. Each notes its thread for the comparison below.
    runAsync(
        &screen,
        [&workedOn] {
            workedOn = QThread::currentThread();
            return 42;
        },
        [&](AsyncResult<int> r) {
            deliveredOn = QThread::currentThread();
            value = r.value;
        });
    // The result needs this thread's event loop to arrive, so simply blocking here would keep it
    // from coming.
    ASSERT_TRUE(processEventsUntil([&] { return value.has_value(); }));
    EXPECT_EQ(*value, 42);
    EXPECT_EQ(deliveredOn, QThread::currentThread());
    EXPECT_NE(workedOn, QThread::currentThread());

    QString message;
    // A validation error thrown by the work does not escape the worker: it becomes a failed result
    // whose message is the text it was thrown with.
    runAsync(
        &screen, [] { throw ValidationException(QStringLiteral("Name is required")); },
        [&](AsyncResult<void> r) { message = r.ok() ? QStringLiteral("ok") : r.message(); });
    ASSERT_TRUE(processEventsUntil([&] { return !message.isEmpty(); }));
    EXPECT_EQ(message, QStringLiteral("Name is required"));

    // Emptied so that the next wait does not end at once on the previous text.
    message.clear();
    runAsync(
        &screen, [] { throw std::runtime_error("disk"); }, [&](AsyncResult<void> r) { message = r.message(); });
    ASSERT_TRUE(processEventsUntil([&] { return !message.isEmpty(); }));
    // The detail "disk" of a general exception is not passed on; the caller gets the fixed text
    // for unexpected errors.
    EXPECT_EQ(message, AppErrorHandler::kUnexpected);
}

TEST(RunAsync, NothingIsDeliveredToAScreenThatIsGone) {
    auto screen = std::make_unique<QObject>();
    // Both flags cross threads and so are atomic. `delivered` can be a plain bool, as delivery
    // would take place on this thread.
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    bool delivered = false;
    runAsync(
        screen.get(),
        [&] {
            while (!release) QThread::yieldCurrentThread();
            finished = true;
        },
        [&](AsyncResult<void>) { delivered = true; });
    // The order is the point of the test: the worker spins until `release` is set, so the screen
    // is gone before the work can finish.
    screen.reset();
    release = true;
    ASSERT_TRUE(processEventsUntil([&] { return finished.load(); }));
    // Gives a delivery that was wrongly queued the chance to run before its absence is checked.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

} // namespace
