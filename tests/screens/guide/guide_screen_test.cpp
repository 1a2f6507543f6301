/*
 * Drives the guide page through its real widgets, found by object name, and checks what a user
 * would see: cards, counts, scrolling, focus and messages. The `GuidePage` fixture shows a fresh
 * screen for each test and hands it a fake permission requester, whose answer the test sends when
 * it chooses. Searches and taps change the page, and the assertions then read the state back from
 * the widgets. Three tests stand apart from the fixture: the colours against the theme, the
 * desktop requester, and the route from the guide to the support tickets and back.
 */
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "config/app_router.h"
#include "screens/guide/guide_module_card.h"
#include "screens/guide/guide_parts.h"
#include "screens/guide/guide_routes.h"
#include "screens/guide/guide_screen.h"
#include "screens/support/support_routes.h"
#include "screens/support/support_tickets_screen.h"
#include "support/app_context_fixture.h"
#include "support/named_child.h"
#include "services/guide/guide_content.h"
#include "utils/permission_requester.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"

namespace {

// Keeps the request until the test answers it.
class FakePermissions : public PermissionRequester {
public:
    // Only stores the callback, so a tap returns with the request still open. A second request
    // before an answer replaces the first.
    void request(const std::vector<AppPermission>& permissions, Done done) override {
        asked = permissions;
        pending = std::move(done);
    }
    // Ends the open request with `statuses`, or as failed. The fatal assertion leaves only this
    // function, not the calling test, and it fails when nothing has been requested since the last
    // answer.
    void answer(std::vector<PermissionStatus> statuses, bool failed = false) {
        ASSERT_TRUE(pending);
        PermissionAnswer answer;
        answer.failed = failed;
        answer.statuses = std::move(statuses);
        // Empties `pending` before the call, so a request made from inside the callback is kept
        // rather than wiped afterwards.
        auto done = std::exchange(pending, {});
        done(answer);
    }
    std::vector<AppPermission> asked;
    Done pending;
};

QStringList titles(const QList<GuideModuleCard*>& cards) {
    QStringList out;
    for (const GuideModuleCard* card : cards) out << card->module().title;
    return out;
}

// A card's topic blocks, in order; none until the card has been opened once.
QList<QFrame*> subsectionBlocks(const GuideModuleCard* card) {
    // The search goes through all descendants, so blocks nested in layout containers are found
    // too.
    return card->findChildren<QFrame*>(QStringLiteral("guideSubsection"));
}

// Fixture with a visible, laid-out guide page. Helpers look widgets up on each call instead of
// caching them, because a search can remove cards and build new ones.
class GuidePage : public ::testing::Test {
protected:
    // The header's chips and the quick-start cards, in their order on the page.
    QList<QLabel*> chips() const { return screen->findChildren<QLabel*>(QStringLiteral("guideHeaderChip")); }
    QList<GuideTapTarget*> quickStartCards() const {
        return screen->findChildren<GuideTapTarget*>(QStringLiteral("guideQuickStartCard"));
    }
    void SetUp() override {
        // The test keeps its own share of the fake, so it can still answer after the screen has
        // been destroyed.
        permissions = std::make_shared<FakePermissions>();
        screen = std::make_unique<GuideScreen>(ctx->terminology(), permissions);
        // A width of 1000 is above the 600 limit, so tests start in the wide layout.
        screen->resize(1000, 700);
        screen->show();
        // `isVisible()` and geometry checks need a shown window; the event pass after this lets
        // pending layout work finish before anything is measured.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        QApplication::processEvents();
    }

    // Types `query` over the text there, as a user does.
    void search(const QString& query) {
        // With the old text selected, the first key replaces it; otherwise a search for "fefo"
        // after "FEFO" would read "FEFOfefo". The text passes through every prefix on the way, and
        // an empty `query` would type nothing and leave the old text.
        namedChild<QLineEdit>(screen.get(), QStringLiteral("guideSearch"))->selectAll();
        QTest::keyClicks(namedChild<QLineEdit>(screen.get(), QStringLiteral("guideSearch")), query);
    }

    // Brings `widget` into the visible part of the page and taps it.
    void tap(QWidget* widget) {
        namedChild<QScrollArea>(screen.get(), QStringLiteral("guideScroll"))->ensureWidgetVisible(widget);
        QApplication::processEvents();
        QTest::mouseClick(widget, Qt::LeftButton);
    }

    // Takes the guide's own numbering from 1, while `moduleCard()` counts from 0: `open(3)` uses
    // index 2. A card that is already open is left alone, since toggling would close it, and a
    // missing card is returned as null.
    GuideModuleCard* open(int module) {
        GuideModuleCard* card = screen->moduleCard(module - 1);
        if (card && !card->isOpen()) card->toggle();
        return card;
    }

    // The card's top relative to the visible part of the page.
    int visibleTop(const GuideModuleCard* card) const {
        // Zero means the card's top edge meets the top of the viewport; the value turns negative
        // once the card is scrolled past it.
        return card->mapTo(namedChild<QScrollArea>(screen.get(), QStringLiteral("guideScroll"))->viewport(), QPoint(0, 0)).y();
    }

    // Members are destroyed in reverse order, so the screen goes first and the context whose
    // terminology it was given goes last. Keep this order.
    TestAppContext ctx;
    std::shared_ptr<FakePermissions> permissions;
    std::unique_ptr<GuideScreen> screen;
};

TEST_F(GuidePage, WithoutASearchShowsTheQuickStartAndSixteenClosedCards) {
    EXPECT_EQ(namedChild<QLabel>(screen.get(), QStringLiteral("guideTitle"))->text(), QStringLiteral("Quarno User Guide"));
    EXPECT_TRUE(namedChild<QWidget>(screen.get(), QStringLiteral("guideQuickStart"))->isVisible());
    // This line follows the search, while the header chips below state fixed totals; without a
    // query both give 16 and 62.
    EXPECT_EQ(namedChild<QLabel>(screen.get(), QStringLiteral("guideCountLine"))->text(), QStringLiteral("16 of 16 modules  •  62 topics"));
    const auto cards = screen->shownCards();
    ASSERT_EQ(cards.size(), 16);
    for (const GuideModuleCard* card : cards) {
        EXPECT_FALSE(card->isOpen()) << qPrintable(card->module().title);
        EXPECT_TRUE(card->isBound());
    }
    ASSERT_EQ(chips().size(), 5);
    EXPECT_EQ(chips()[0]->property("chipText").toString(), QStringLiteral("16 Modules"));
    EXPECT_EQ(chips()[1]->property("chipText").toString(), QStringLiteral("62 Topics"));
    EXPECT_FALSE(namedChild<QAction>(screen.get(), QStringLiteral("guideSearchClear"))->isVisible());
    EXPECT_TRUE(namedChild<GuideTapTarget>(screen.get(), QStringLiteral("guideSupportBanner"))->isVisible());
}

TEST_F(GuidePage, TheSearchChoosesModulesAndTheHeaderKeepsItsCounts) {
    // `count` is the complete count line. Its topic figure adds up all topics of the shown
    // modules, not just the matching ones: "FEFO" gives 5, which is the number of blocks in the
    // whole inventory card.
    struct Case {
        QString query;
        QStringList shown;
        QString count;
    };
    const QString inventory = QStringLiteral("Inventory Management");
    // The first two cases differ only in letter case and must give the same result; the third
    // covers a search that finds nothing.
    const std::vector<Case> cases{
        {QStringLiteral("FEFO"), {inventory}, QStringLiteral("1 of 16 modules  •  5 topics")},
        {QStringLiteral("fefo"), {inventory}, QStringLiteral("1 of 16 modules  •  5 topics")},
        {QStringLiteral("ctrl + m"), {}, QStringLiteral("0 of 16 modules  •  0 topics")},
        {QStringLiteral("partially returned"),
         {QStringLiteral("Sales & Billing")},
         QStringLiteral("1 of 16 modules  •  4 topics")},
        {QStringLiteral("update delivery status"),
         {QStringLiteral("Security & Permissions Reference")},
         QStringLiteral("1 of 16 modules  •  3 topics")},
        {QStringLiteral("45450"),
         {QStringLiteral("Data Backup & Multi-Terminal Sync")},
         QStringLiteral("1 of 16 modules  •  4 topics")},
    };
    // All cases run on one page, so each search also has to undo the previous one, including going
    // from no cards back to one.
    for (const Case& c : cases) {
        search(c.query);
        EXPECT_EQ(screen->searchQuery(), c.query);
        EXPECT_EQ(titles(screen->shownCards()), c.shown) << qPrintable(c.query);
        EXPECT_EQ(namedChild<QLabel>(screen.get(), QStringLiteral("guideCountLine"))->text(), c.count) << qPrintable(c.query);
        EXPECT_FALSE(namedChild<QWidget>(screen.get(), QStringLiteral("guideQuickStart"))->isVisible()) << qPrintable(c.query);
        EXPECT_TRUE(namedChild<QAction>(screen.get(), QStringLiteral("guideSearchClear"))->isVisible());
        EXPECT_TRUE(namedChild<GuideTapTarget>(screen.get(), QStringLiteral("guideSupportBanner"))->isVisible());
        // The chips must still show the totals of the whole guide, even when no module is shown.
        EXPECT_EQ(chips()[0]->property("chipText").toString(), QStringLiteral("16 Modules"));
        EXPECT_EQ(chips()[1]->property("chipText").toString(), QStringLiteral("62 Topics"));
    }
    // One blank is a query like any other: it is not trimmed away.
    search(QStringLiteral(" "));
    // All 16 modules match a blank, so the cards and counts look as they do without a search. Only
    // the hidden quick start shows that a query is active.
    EXPECT_EQ(screen->shownCards().size(), 16);
    EXPECT_EQ(namedChild<QLabel>(screen.get(), QStringLiteral("guideCountLine"))->text(), QStringLiteral("16 of 16 modules  •  62 topics"));
    EXPECT_FALSE(namedChild<QWidget>(screen.get(), QStringLiteral("guideQuickStart"))->isVisible());

    namedChild<QAction>(screen.get(), QStringLiteral("guideSearchClear"))->trigger();
    EXPECT_TRUE(namedChild<QLineEdit>(screen.get(), QStringLiteral("guideSearch"))->text().isEmpty());
    EXPECT_TRUE(namedChild<QWidget>(screen.get(), QStringLiteral("guideQuickStart"))->isVisible());
    EXPECT_EQ(screen->shownCards().size(), 16);
    EXPECT_EQ(namedChild<QLabel>(screen.get(), QStringLiteral("guideCountLine"))->text(), QStringLiteral("16 of 16 modules  •  62 topics"));
}

// Covers how a card's open state depends on when it was built, and that clearing a search reuses a
// card that is still on the page.
TEST_F(GuidePage, ACardBuiltDuringASearchStartsOpen) {
    search(QStringLiteral("ctrl + m")); // every card leaves the page
    ASSERT_TRUE(screen->shownCards().isEmpty());
    // `setText` changes the query in one step, where `search()` would pass through "F", "FE" and
    // "FEF".
    namedChild<QLineEdit>(screen.get(), QStringLiteral("guideSearch"))->setText(QStringLiteral("FEFO"));
    // The index is the module's place in the guide, not among the shown cards: inventory is the
    // only card here and still has index 1.
    GuideModuleCard* inventory = screen->moduleCard(1);
    ASSERT_NE(inventory, nullptr);
    EXPECT_TRUE(inventory->isOpen());
    EXPECT_FALSE(inventory->isBound());
    // The blocks exist without any toggle, and all 5 topics are there, not only those containing
    // the query.
    EXPECT_EQ(subsectionBlocks(inventory).size(), 5);

    namedChild<QAction>(screen.get(), QStringLiteral("guideSearchClear"))->trigger();
    EXPECT_TRUE(namedChild<QWidget>(screen.get(), QStringLiteral("guideQuickStart"))->isVisible());
    ASSERT_EQ(screen->shownCards().size(), 16);
    // The card that stayed keeps its state; the ones built again start closed.
    EXPECT_EQ(screen->moduleCard(1), inventory);
    EXPECT_TRUE(inventory->isOpen());
    // The first and last modules stand for the cards that were removed and built again.
    EXPECT_FALSE(screen->moduleCard(0)->isOpen());
    EXPECT_FALSE(screen->moduleCard(15)->isOpen());
}

// A topic with a diagram must not repeat its detail as text, so each diagram check counts the
// diagram's parts and then expects no detail label in the same block.
TEST_F(GuidePage, DiagramsStandInForTheirDetails) {
    GuideModuleCard* sales = open(3);
    ASSERT_NE(sales, nullptr);
    ASSERT_EQ(subsectionBlocks(sales).size(), 4);
    // Blocks are indexed from 0, so this is the second topic of the module.
    QWidget* lifecycle = subsectionBlocks(sales)[1];
    EXPECT_EQ(lifecycle->findChildren<QFrame*>(QStringLiteral("guideLifecycleTile")).size(), 11);
    EXPECT_TRUE(lifecycle->findChildren<QLabel*>(QStringLiteral("guideDetailText")).isEmpty());
    // The topic next to it shows its detail as text.
    EXPECT_EQ(subsectionBlocks(sales)[2]->findChildren<QLabel*>(QStringLiteral("guideDetailText")).size(), 1);

    GuideModuleCard* security = open(15);
    ASSERT_NE(security, nullptr);
    QWidget* matrix = subsectionBlocks(security).at(1);
    EXPECT_EQ(matrix->findChildren<QFrame*>(QStringLiteral("guideRoleMatrixRow")).size(), 13);
    EXPECT_TRUE(matrix->findChildren<QLabel*>(QStringLiteral("guideDetailText")).isEmpty());

    GuideModuleCard* start = open(1);
    const auto keys = subsectionBlocks(start).at(3)->findChildren<QLabel*>(QStringLiteral("guideShortcutKeys"));
    // Fatal, because the next line indexes into the list.
    ASSERT_EQ(keys.size(), 43);
    EXPECT_EQ(keys[11]->text(), QStringLiteral("F1  (Billing)"));
}

TEST_F(GuidePage, QuickStartAndTroubleshootingOpenAndScrollToTheirModule) {
    struct Case {
        int button; // 0..2 quick-start cards, 3 the troubleshooting banner
        // Counted from 0, unlike the argument of `open()`: 12 here is the card that `open(13)`
        // returns.
        int module; // index in the guide
    };
    for (const Case c : {Case{2, 1}, Case{3, 12}}) {
        // Each round starts at the top; otherwise the check for a scroll value above 0 could pass
        // on the position left by the round before.
        namedChild<QScrollArea>(screen.get(), QStringLiteral("guideScroll"))->verticalScrollBar()->setValue(0);
        GuideTapTarget* button =
            c.button < 3 ? quickStartCards().at(c.button) : namedChild<GuideTapTarget>(screen.get(), QStringLiteral("guideTroubleshooting"));
        QTest::mouseClick(button, Qt::LeftButton);
        GuideModuleCard* card = screen->moduleCard(c.module);
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->isOpen()) << c.module;
        // The card should come to rest 5% below the top of the viewport: at a height of 600 that
        // is 30 pixels. The scroll takes time, so the check polls for up to two seconds and allows
        // 2 pixels of difference.
        const int expectedTop = int(namedChild<QScrollArea>(screen.get(), QStringLiteral("guideScroll"))->viewport()->height() * 0.05);
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(visibleTop(card) - expectedTop) <= 2; }, 2000))
            << "module " << c.module << " top at " << visibleTop(card);
        EXPECT_GT(namedChild<QScrollArea>(screen.get(), QStringLiteral("guideScroll"))->verticalScrollBar()->value(), 0);
    }
    EXPECT_EQ(quickStartCards().at(2)->property("targetModule").toString(),
              QStringLiteral("Inventory Management"));
    // A title that names no module does nothing.
    QTest::qWait(600); // the last scroll settles
    // Read only after the earlier scroll has ended, or its remaining movement would look like a
    // jump.
    const int before = namedChild<QScrollArea>(screen.get(), QStringLiteral("guideScroll"))->verticalScrollBar()->value();
    screen->jumpToModule(QStringLiteral("No Such Module"));
    // Gives an unwanted scroll time to start before the position is compared.
    QTest::qWait(50);
    EXPECT_EQ(namedChild<QScrollArea>(screen.get(), QStringLiteral("guideScroll"))->verticalScrollBar()->value(), before);
}

TEST_F(GuidePage, ThePermissionButtonSaysHowTheRequestWent) {
    GuideModuleCard* sync = open(13);
    ASSERT_NE(sync, nullptr);
    auto* button = sync->findChild<GuideTapTarget*>(QStringLiteral("guidePermissionButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(sync->findChildren<GuideTapTarget*>(QStringLiteral("guidePermissionButton")).size(), 1);

    struct Case {
        std::vector<PermissionStatus> statuses;
        QString expected;
    };
    // The granted message needs one status for each permission asked and all of them granted. A
    // lone `granted` therefore counts as denied, although nothing in it was refused.
    const std::vector<Case> cases{
        {{PermissionStatus::granted, PermissionStatus::denied}, GuideScreen::kDeniedMessage},
        {{PermissionStatus::permanentlyDenied, PermissionStatus::granted}, GuideScreen::kDeniedMessage},
        {{PermissionStatus::granted}, GuideScreen::kDeniedMessage}, // one answer for two questions
        {{PermissionStatus::granted, PermissionStatus::granted}, GuideScreen::kGrantedMessage},
    };
    for (const Case& c : cases) {
        tap(button);
        // Vector equality includes the order: location first, then nearby devices.
        EXPECT_EQ(permissions->asked,
                  (std::vector<AppPermission>{AppPermission::location, AppPermission::nearbyWifiDevices}));
        permissions->answer(c.statuses);
        SnackBar* bar = SnackBar::current(screen.get());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->text(), c.expected);
        // Takes the message off the page before the next round taps the button.
        bar->hide();
    }
}

// Three answers that must stay silent: a failed request, one that arrives while the page is
// hidden, and one that arrives after it is destroyed.
TEST_F(GuidePage, APermissionAnswerShowsNothingWhenThePageIsGoneOrTheRequestFailed) {
    GuideModuleCard* sync = open(13);
    auto* button = sync->findChild<GuideTapTarget*>(QStringLiteral("guidePermissionButton"));
    ASSERT_NE(button, nullptr);
    tap(button);
    // A failed request carries no statuses. It must not be treated like an answer with too few of
    // them, which shows the denied message.
    permissions->answer({}, true);
    // Either no bar exists or it is hidden; both mean the user sees nothing.
    EXPECT_TRUE(SnackBar::current(screen.get()) == nullptr || !SnackBar::current(screen.get())->isVisible());

    // Another page of the home screen took its place.
    tap(button);
    screen->hide();
    // Both permissions are granted, an answer that would show the granted message on a visible
    // page.
    permissions->answer({PermissionStatus::granted, PermissionStatus::granted});
    EXPECT_TRUE(SnackBar::current(screen.get()) == nullptr || !SnackBar::current(screen.get())->isVisible());

    screen->show();
    tap(button);
    // Destroys the page while the fake still holds its callback, so that callback must not touch
    // the page any more. `button` and `sync` dangle from here on.
    screen.reset();
    permissions->answer({PermissionStatus::granted, PermissionStatus::granted}); // must not crash
}

// The guide draws each module, and each level badge, in its content's colour: every one of them is
// a tone of the theme, so the guide changes with the theme and never drifts from it.
TEST(GuideColours, EveryModuleAndLevelIsATone) {
    // The macro turns each entry of the theme's list into `tone::name,` and drops the colour
    // value, so a tone added to the theme joins this list by itself.
    const QList<QColor> tones{
#define QUARNO_TONE_ITEM(name, argb) tone::name,
        QUARNO_TONES(QUARNO_TONE_ITEM)
#undef QUARNO_TONE_ITEM
    };
    const std::vector<GuideModule> modules = guideModules();
    ASSERT_EQ(modules.size(), 16u);
    // `fromRgba` keeps the alpha channel, so a colour with a tone's red, green and blue but
    // another opacity does not match.
    for (const GuideModule& m : modules)
        EXPECT_TRUE(tones.contains(QColor::fromRgba(m.color)))
            << qPrintable(m.title) << " " << qPrintable(QColor::fromRgba(m.color).name());
    // The levels are listed by hand; a new one has to be added here to be checked.
    for (const GuideLevel level : {GuideLevel::beginner, GuideLevel::intermediate, GuideLevel::advanced})
        EXPECT_TRUE(tones.contains(QColor::fromRgba(guideLevelColor(level)))) << qPrintable(guideLevelText(level));
}

TEST(DesktopPermissionRequester, GrantsEveryPermissionAsked) {
    DesktopPermissionRequester requester;
    // Stays empty unless the callback runs. No events are processed here, so the requester has to
    // answer before `request()` returns.
    std::optional<PermissionAnswer> answer;
    requester.request({AppPermission::location, AppPermission::nearbyWifiDevices},
                      [&](const PermissionAnswer& a) { answer = a; });
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->failed);
    EXPECT_EQ(answer->statuses, (std::vector<PermissionStatus>{PermissionStatus::granted, PermissionStatus::granted}));
}

TEST_F(GuidePage, NarrowBelowSixHundred) {
    struct Case {
        int width;
        bool narrow;
        int margin;
        int titlePoints;
    };
    // 599 and 600 sit on either side of the limit, with 600 already wide. Starting from 1000, the
    // widths cross it in both directions on the same screen, so the layout has to switch back as
    // well.
    for (const Case c : {Case{599, true, 16, 22}, Case{600, false, 32, 28}, Case{400, true, 16, 22}}) {
        screen->resize(c.width, 700);
        QApplication::processEvents();
        EXPECT_EQ(screen->isNarrow(), c.narrow) << c.width;
        EXPECT_EQ(screen->sideMargin(), c.margin) << c.width;
        EXPECT_EQ(namedChild<QLabel>(screen.get(), QStringLiteral("guideTitle"))->font().pointSize(), c.titlePoints) << c.width;
        EXPECT_EQ(namedChild<QLabel>(screen->moduleCard(0), QStringLiteral("guideModuleTitle"))->font().pointSize(), c.narrow ? 14 : 15) << c.width;
    }
}

TEST_F(GuidePage, TheKeyboardReachesEveryCardAndRunsIt) {
    screen->activateWindow();
    // Qt reports a focus widget only while the application has an active window, so everything
    // below depends on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    // The page puts the focus in the search field by itself; the test does not set it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == namedChild<QLineEdit>(screen.get(), QStringLiteral("guideSearch")); }, 1000));
    // Searching and clearing first means the Tab order is checked with one card that stayed and
    // others built after it. The order must follow the page, not the time of creation.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("FEFO"));
    EXPECT_EQ(screen->shownCards().size(), 1);
    namedChild<QAction>(screen.get(), QStringLiteral("guideSearchClear"))->trigger();
    namedChild<QLineEdit>(screen.get(), QStringLiteral("guideSearch"))->setFocus();

    const QList<GuideTapTarget*> quickStart = quickStartCards();
    // The expected stops from top to bottom. Closed cards contribute only their heads.
    QList<QWidget*> expected(quickStart.begin(), quickStart.end());
    expected.push_back(namedChild<GuideTapTarget>(screen.get(), QStringLiteral("guideTroubleshooting")));
    for (GuideModuleCard* card : screen->shownCards()) expected.push_back(namedChild<GuideTapTarget>(card, QStringLiteral("guideModuleHead")));
    expected.push_back(namedChild<GuideTapTarget>(screen.get(), QStringLiteral("guideSupportBanner")));
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // Fatal, because after one wrong stop all later ones would be off as well.
        ASSERT_EQ(focused, next) << "expected "
                                 << qPrintable(next->objectName() + QLatin1Char(' ') + next->accessibleName())
                                 << ", focus on " << (focused ? focused->metaObject()->className() : "nothing") << " "
                                 << (focused ? qPrintable(focused->accessibleName()) : "");
    }

    GuideModuleCard* first = screen->moduleCard(0);
    namedChild<GuideTapTarget>(first, QStringLiteral("guideModuleHead"))->setFocus();
    // Space and Return both toggle the head, so the first opens the card and the second closes it.
    QTest::keyClick(namedChild<GuideTapTarget>(first, QStringLiteral("guideModuleHead")), Qt::Key_Space);
    EXPECT_TRUE(first->isOpen());
    QTest::keyClick(namedChild<GuideTapTarget>(first, QStringLiteral("guideModuleHead")), Qt::Key_Return);
    EXPECT_FALSE(first->isOpen());

    // Inside an open card, Tab goes from its head to its button before the next card.
    GuideModuleCard* sync = open(13);
    auto* button = sync->findChild<GuideTapTarget*>(QStringLiteral("guidePermissionButton"));
    namedChild<GuideTapTarget>(sync, QStringLiteral("guideModuleHead"))->setFocus();
    QTest::keyClick(namedChild<GuideTapTarget>(sync, QStringLiteral("guideModuleHead")), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button);
    // `Key_Enter` is the keypad key, which Qt reports separately from `Key_Return`.
    QTest::keyClick(button, Qt::Key_Enter);
    // A stored callback shows that the key press reached the requester; the request stays
    // unanswered.
    EXPECT_TRUE(static_cast<bool>(permissions->pending));
}

TEST(GuideRoute, TheSupportBannerOpensTheTicketsAboveTheGuide) {
    // Declared before the router, so it outlives the router and the screens whose routes were
    // registered with it.
    TestAppContext ctx;
    AppRouter router([](const QString&) { return std::optional<QString>(); });
    router.addRoute(QStringLiteral("/"), [](const RouteRequest&) { return new QWidget; });
    registerGuideRoutes(router, *ctx);
    // The banner leads to a path from this second set of routes, so the guide's routes alone would
    // not be enough.
    registerSupportRoutes(router, *ctx);
    router.view()->resize(1000, 700);
    router.view()->show();
    router.go(QStringLiteral("/guide"));
    auto* guide = qobject_cast<GuideScreen*>(router.currentScreen());
    ASSERT_NE(guide, nullptr);
    namedChild<QLineEdit>(guide, QStringLiteral("guideSearch"))->setText(QStringLiteral("FEFO"));

    namedChild<GuideTapTarget>(guide, QStringLiteral("guideSupportBanner"))->setFocus();
    // The key goes straight to the banner, so it need not be scrolled into view first.
    QTest::keyClick(namedChild<GuideTapTarget>(guide, QStringLiteral("guideSupportBanner")), Qt::Key_Return);
    EXPECT_EQ(router.location(), QStringLiteral("/support-tickets"));
    EXPECT_NE(qobject_cast<SupportTicketsScreen*>(router.currentScreen()), nullptr);

    ASSERT_TRUE(router.maybePop());
    // The guide stays alive under the tickets: going back returns the same object, with its search
    // still in place.
    EXPECT_EQ(router.currentScreen(), guide);
    EXPECT_EQ(guide->searchQuery(), QStringLiteral("FEFO"));
    router.view()->hide();
}

} // namespace
