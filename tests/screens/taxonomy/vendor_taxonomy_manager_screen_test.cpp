/*
 * Drives the taxonomy manager by clicks and keys, and compares what it shows with the shop's rows
 * in the database. The tests walk down three levels, from categories through sub-categories to
 * product types, finding tiles by name and waiting for the screen to settle after a step. A click
 * on a type adds or removes it, and its parents come and go with it as needed. Rows that must
 * exist beforehand are written before the screen opens, because it reads them as it loads. The
 * last test does without the fixture, since it needs a database that is not open yet.
 */
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

#include "providers/inventory_services.h"
#include "screens/settings/settings_screen.h"
#include "screens/taxonomy/vendor_taxonomy_manager_screen.h"
#include "services/sync/sync_service.h"
#include "support/app_context_fixture.h"
#include "taxonomy_screen_fixture.h"
#include "support/named_child.h"

namespace {

using namespace taxonomy_screens;
using Manager = VendorTaxonomyManagerScreen;

// Adds the manager's own steps to the signed-in fixture: opening it, going down a level, ticking a
// type, and preparing one linked branch of the demo tree.
class TaxonomyManagerTest : public TaxonomyScreenTest {
protected:
    // GoogleTest's ASSERT macros cannot be used in a function that returns a value, so a wrong
    // screen is recorded with EXPECT and null is returned. Callers therefore assert the pointer
    // themselves before they use it.
    Manager* openManager() {
        nav->push(QStringLiteral("/vendor-taxonomy"));
        Manager* screen = top<Manager>();
        EXPECT_NE(screen, nullptr);
        if (screen) {
            EXPECT_TRUE(settle(screen));
        }
        return screen;
    }
    // Opens the tile `name` of the level on show and waits for the next level.
    void open(Manager* screen, const QString& name) {
        // Read before the click, so the check is relative: from the categories (level 1) the
        // screen must arrive at 2, and from there at 3.
        const int level = screen->level();
        tap(screen->tile(name));
        ASSERT_TRUE(settle(screen));
        ASSERT_EQ(screen->level(), level + 1) << name.toStdString();
    }
    // The same click as in open(), but on a product type it toggles the tile instead of going
    // down, so no change of level is expected. Settling covers the write and the redraw after it.
    void tick(Manager* screen, const QString& name) {
        tap(screen->tile(name));
        ASSERT_TRUE(settle(screen));
    }
    // The shop's Grocery › Pulses › Toor Dal, linked to the cloud's nodes; the type's row id.
    qint64 linkToorDal() {
        // The order is fixed by the row ids: the sub-category needs the id of the shop's new
        // category, and the type needs that of the sub-category. The quoted ids "1", "12" and
        // "121" are the cloud's, kept as text links, and are not the shop's own row ids.
        return onWorker([&] {
            const auto svc = shop();
            const auto category = svc->copyFromGlobalCategory(QStringLiteral("1"), QStringLiteral("Grocery"));
            const auto sub = svc->createSubcategory(category.id, QStringLiteral("Pulses"), std::nullopt,
                                                    QStringLiteral("12"), false);
            return svc->createProductType(QStringLiteral("Toor Dal"), sub.id, std::nullopt, QStringLiteral("121")).id;
        });
    }
    // The cloud's side of the type that linkToorDal links, with the same ids 12 and 121 as
    // numbers. It lets a test call the toggle directly, without going through the tile.
    ProductType toorDal() {
        ProductType t;
        t.remoteId = 121;
        t.subCategoryId = 12;
        t.name = QStringLiteral("Toor Dal");
        return t;
    }
};

// The first tick in an empty shop must write three rows, for cloud category 1, sub-category 11 and
// type 112. The second tick, under the same parents, must write one. The way back up then checks
// that the tiles and counts of the upper levels have taken in both ticks.
TEST_F(TaxonomyManagerTest, TickingATypeCopiesTheParentsTheShopLacksThenOnlyTheType) {
    Manager* screen = openManager();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->countsText(), QStringLiteral("0 categories • 0 product types active"));
    EXPECT_EQ(screen->tile(QStringLiteral("Grocery"))->detail(), QStringLiteral("Tap to browse"));
    open(screen, QStringLiteral("Grocery"));
    EXPECT_EQ(screen->titleText(), QStringLiteral("Grocery"));
    EXPECT_EQ(screen->crumbTexts(), (QStringList{QStringLiteral("All Categories"), QStringLiteral("Grocery")}));
    open(screen, QStringLiteral("Rice & Grains"));
    // The second number is the cloud's: Rice & Grains has two types there, and the shop has linked
    // neither.
    EXPECT_EQ(screen->countsText(), QStringLiteral("0 of 2 product types active"));

    tick(screen, QStringLiteral("Sona Masoori"));
    EXPECT_EQ(snack(), QStringLiteral("Sona Masoori added to your taxonomy"));
    EXPECT_EQ(count(QStringLiteral("vendor_categories"), QStringLiteral("global_category_id = '1' AND is_deleted = 0")), 1);
    EXPECT_EQ(count(QStringLiteral("vendor_subcategories"), QStringLiteral("global_subcategory_id = '11'")), 1);
    EXPECT_EQ(count(QStringLiteral("vendor_product_types"), QStringLiteral("global_product_type_id = '112'")), 1);
    // The ticked type sorts first and shows as the shop's.
    ASSERT_EQ(screen->tiles().size(), 2u);
    EXPECT_EQ(screen->tiles().front()->name(), QStringLiteral("Sona Masoori"));
    EXPECT_TRUE(screen->tiles().front()->isMarked());

    tick(screen, QStringLiteral("Basmati Rice"));
    EXPECT_EQ(snack(), QStringLiteral("Basmati Rice added to your taxonomy"));
    // No condition here, so rows marked deleted count too. A second copy of either parent would
    // show as 2, even if it had been deleted again.
    EXPECT_EQ(count(QStringLiteral("vendor_categories")), 1);
    EXPECT_EQ(count(QStringLiteral("vendor_subcategories")), 1);
    EXPECT_EQ(count(QStringLiteral("vendor_product_types"), QStringLiteral("is_deleted = 0")), 2);
    EXPECT_EQ(screen->countsText(), QStringLiteral("2 of 2 product types active"));

    // Going back needs no wait: the upper level is read straight after the call and must already
    // count the new types.
    screen->goBack();
    EXPECT_TRUE(screen->tile(QStringLiteral("Rice & Grains"))->isMarked());
    EXPECT_EQ(screen->tile(QStringLiteral("Rice & Grains"))->detail(), QStringLiteral("2 product types active"));
    EXPECT_EQ(screen->countsText(), QStringLiteral("1 of 2 subcategories active"));
    screen->goBack();
    EXPECT_TRUE(screen->tile(QStringLiteral("Grocery"))->isMarked());
    // This counts linked sub-categories, not types: Rice & Grains is the one active, although two
    // types were ticked under it.
    EXPECT_EQ(screen->tile(QStringLiteral("Grocery"))->detail(), QStringLiteral("1 active"));
    EXPECT_EQ(screen->countsText(), QStringLiteral("1 category • 2 product types active"));
    EXPECT_EQ(screen->tiles().front()->name(), QStringLiteral("Grocery"));
    // Each change starts an upload; once it has gone the mark says so without the screen being reopened.
    EXPECT_TRUE(waitUntil([&] { return screen->syncMarkTooltip() == QStringLiteral("All synced"); }));
}

TEST_F(TaxonomyManagerTest, CountsAndPillsFollowTheShopsLinks) {
    linkToorDal();
    // A link that is not a cloud id marks nothing.
    onWorker([&] { shop()->copyFromGlobalCategory(QStringLiteral("x3"), QStringLiteral("Apparel")); });
    Manager* screen = openManager();
    ASSERT_NE(screen, nullptr);
    // The shop has two category rows by now, but the one linked as "x3" is left out of the count
    // as well as of the marks.
    EXPECT_EQ(screen->countsText(), QStringLiteral("1 category • 1 product type active"));
    // Before any category was opened a selected category only says so.
    EXPECT_EQ(screen->tile(QStringLiteral("Grocery"))->detail(), QStringLiteral("Selected"));
    EXPECT_FALSE(screen->tile(QStringLiteral("Apparel"))->isMarked());
    EXPECT_EQ(screen->tiles().front()->name(), QStringLiteral("Grocery"));

    open(screen, QStringLiteral("Grocery"));
    EXPECT_EQ(screen->countsText(), QStringLiteral("1 of 2 subcategories active"));
    EXPECT_EQ(screen->tile(QStringLiteral("Pulses"))->detail(), QStringLiteral("1 product type active"));
    EXPECT_EQ(screen->tiles().front()->name(), QStringLiteral("Pulses"));
    screen->goBack();
    // The same tile said "Selected" before. Having visited its sub-categories, the screen can now
    // give their number.
    EXPECT_EQ(screen->tile(QStringLiteral("Grocery"))->detail(), QStringLiteral("1 active"));
}

// Covers the lock and its release. While an active product uses the type, neither a click nor a
// direct toggle may remove it. Once no active product does, unticking it leaves Pulses and Grocery
// without any type, so both lose their marks too.
TEST_F(TaxonomyManagerTest, ATypeProductsUseIsLockedAndUntickingTheLastTypeTakesItsParentsAlong) {
    const qint64 typeId = linkToorDal();
    // The product must be there before the screen opens, because the lock is read along with the
    // shop's links.
    productUsing(typeId);
    Manager* screen = openManager();
    ASSERT_NE(screen, nullptr);
    open(screen, QStringLiteral("Grocery"));
    open(screen, QStringLiteral("Pulses"));
    TaxonomyTile* locked = screen->tile(QStringLiteral("Toor Dal"));
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->property("locked").toBool());
    const QLabel* lock = locked->findChild<QLabel*>(QStringLiteral("lock"));
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->toolTip(), QStringLiteral("Products in stock — cannot deselect"));
    // A click on a locked tile starts nothing: the screen does not become busy and no message
    // appears.
    tap(locked);
    EXPECT_FALSE(screen->isBusy());
    EXPECT_EQ(snack(), QString());
    // Calling the toggle directly gets past the tile's lock and reaches the screen's own check.
    // The refusal is on show as soon as the call returns, and the row stays undeleted.
    screen->toggleGlobalProductType(toorDal());
    EXPECT_EQ(snack(), QStringLiteral("Cannot remove — products in stock use this type. Remove those products first."));
    EXPECT_EQ(count(QStringLiteral("vendor_product_types"), QStringLiteral("is_deleted = 0")), 1);

    // Written straight to the table, so the screen is not told. It has to read the shop's state
    // again before the tile unlocks, otherwise the next click would still meet the old lock.
    onWorker([&] { db().connection().execute(QStringLiteral("UPDATE \"products\" SET \"is_active\" = 0")); });
    screen->refreshVendorSnapshot();
    ASSERT_TRUE(settle(screen));
    tick(screen, QStringLiteral("Toor Dal"));
    EXPECT_EQ(snack(), QStringLiteral("Toor Dal removed"));
    EXPECT_EQ(count(QStringLiteral("vendor_product_types"), QStringLiteral("is_deleted = 0")), 0);
    EXPECT_FALSE(screen->tile(QStringLiteral("Toor Dal"))->isMarked());
    screen->goBack();
    EXPECT_FALSE(screen->tile(QStringLiteral("Pulses"))->isMarked());
    screen->goBack();
    EXPECT_FALSE(screen->tile(QStringLiteral("Grocery"))->isMarked());
    // With its single type gone the whole branch is out of the counts, and the text is the same as
    // for a shop that has linked nothing.
    EXPECT_EQ(screen->countsText(), QStringLiteral("0 categories • 0 product types active"));
}

// Starts at level 3, so the first Escape must lead to 2 and the second to 1 with the same screen
// still on top. From level 1 the next one closes it.
TEST_F(TaxonomyManagerTest, EscapeGoesUpALevelAndClosesOnlyFromTheCategories) {
    Manager* screen = openManager();
    ASSERT_NE(screen, nullptr);
    open(screen, QStringLiteral("Pharmacy"));
    open(screen, QStringLiteral("Tablets"));
    for (int expected : {2, 1}) {
        QTest::keyClick(screen, Qt::Key_Escape);
        ASSERT_EQ(top<Manager>(), screen);
        EXPECT_EQ(screen->level(), expected);
    }
    // The level-3 list is kept for the next visit down, and the router's own back goes up first.
    open(screen, QStringLiteral("Pharmacy"));
    // False means that no route was popped: the manager used the request to go up from level 2 to
    // 1. The level is read after a turn of the event loop.
    EXPECT_FALSE(nav->maybePop());
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->level(), 1);
    QTest::keyClick(screen, Qt::Key_Escape);
    // Home and the manager make a depth of 2, so 1 means that the manager's route has gone. That
    // need not have happened when the key press returns, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return nav->depth() == 1; }));
    EXPECT_EQ(top<Manager>(), nullptr);
}

// The application's window holds an Escape shortcut that pops the top route; with the focus inside
// the manager the key still goes up a level first, and closes the manager from the categories.
TEST_F(TaxonomyManagerTest, EscapeUnderTheWindowsOwnShortcutGoesUpALevelToo) {
    // The window owns the shortcut, and the router is the connection's context object, so the
    // lambda cannot run once the router is gone.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), win.get());
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, nav.get(), [this] { nav->maybePop(); });
    Manager* screen = openManager();
    ASSERT_NE(screen, nullptr);
    open(screen, QStringLiteral("Pharmacy"));
    open(screen, QStringLiteral("Tablets"));
    namedChild<QLineEdit>(screen, QStringLiteral("search"))->setFocus();
    // One press must move one level. If the shortcut and the screen both acted on it, the level
    // would drop from 3 to 1 and the wait for 2 would fail. The field is looked up anew for each
    // press, so the loop does not depend on one widget outliving a change of level.
    for (int expected : {2, 1}) {
        QTest::keyClick(namedChild<QLineEdit>(screen, QStringLiteral("search")), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return screen->level() == expected; })) << expected;
        ASSERT_EQ(top<Manager>(), screen);
    }
    QTest::keyClick(namedChild<QLineEdit>(screen, QStringLiteral("search")), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return nav->depth() == 1; }));
}

// Below 600 px the crumbs, the search strip and the list draw closer to the edges.
TEST_F(TaxonomyManagerTest, NarrowWindowsUseNarrowerSideMargins) {
    Manager* screen = openManager();
    ASSERT_NE(screen, nullptr);
    // One level down, the screen has crumbs, the search field and tiles, and so all three strips
    // that are measured.
    open(screen, QStringLiteral("Grocery"));
    const struct {
        int width;
        int side;
    } cases[] = {{500, 12}, {599, 12}, {600, 20}, {1000, 20}};
    // 599 and 600 pin the limit itself: one pixel less gives 12 at the sides, and 600 already
    // gives 20.
    for (const auto& c : cases) {
        win->resize(c.width, 800);
        // The new width reaches the screen through the window's layout, so the margins are read
        // only after it has arrived.
        ASSERT_TRUE(waitUntil([&] { return screen->width() == c.width; })) << c.width;
        const QWidget* crumb = screen->findChild<QWidget*>(QStringLiteral("crumb0"));
        ASSERT_NE(crumb, nullptr);
        // The margins belong to the layout of the container, so each strip is found as the parent
        // of a child with a known name or place.
        const QWidget* strips[] = {crumb->parentWidget(),
                                   namedChild<QLineEdit>(screen, QStringLiteral("search"))->parentWidget(),
                                   screen->tiles().front()->parentWidget()};
        for (const QWidget* strip : strips) {
            const QMargins margins = strip->layout()->contentsMargins();
            EXPECT_EQ(margins.left(), c.side) << c.width << " " << strip->metaObject()->className();
            EXPECT_EQ(margins.right(), c.side) << c.width << " " << strip->metaObject()->className();
        }
    }
}

// A level with nothing in it names what is missing, and says there is nothing yet.
TEST_F(TaxonomyManagerTest, AnEmptyLevelSaysWhatIsMissing) {
    using Level = CloudStandinServer::TaxonomyLevel;
    const auto node = [](qint64 id, const char* name) {
        return QJsonObject{{QStringLiteral("id"), double(id)}, {QStringLiteral("name"), QString::fromUtf8(name)}};
    };
    // Books holds Comics, which holds no product type; Stationery holds nothing.
    server.putTaxonomyNode(Level::Category, node(4, "Books"));
    QJsonObject comics = node(41, "Comics");
    // node() sets just the id and the name. This key hangs Comics under Books, and without it
    // Books would have no sub-category to open.
    comics.insert(QStringLiteral("categoryId"), 4);
    server.putTaxonomyNode(Level::SubCategory, comics);
    server.putTaxonomyNode(Level::Category, node(5, "Stationery"));
    // The fixture cached the categories before these nodes existed, so they are synced again
    // before the manager opens. Otherwise it would have no tile for Books or Stationery.
    onWorker([&] { context().inventory().taxonomy().syncCategoriesDelta(); });
    Manager* screen = openManager();
    ASSERT_NE(screen, nullptr);
    // The placeholder text is empty as long as the level has tiles.
    EXPECT_EQ(screen->emptyText(), QString());

    open(screen, QStringLiteral("Stationery"));
    EXPECT_EQ(screen->emptyText(), QStringLiteral("No subcategories found"));
    EXPECT_EQ(screen->emptyHint(), QStringLiteral("Nothing here yet"));

    screen->goBack();
    open(screen, QStringLiteral("Books"));
    open(screen, QStringLiteral("Comics"));
    EXPECT_EQ(screen->emptyText(), QStringLiteral("No product types found"));
    EXPECT_EQ(screen->emptyHint(), QStringLiteral("Nothing here yet"));
    // The card that adds the shop's own type stays above the placeholder.
    EXPECT_NE(namedChild<TaxonomyTile>(screen, QStringLiteral("addCustomType")), nullptr);
}

// A cashier finds the card disabled, and the route opened all the same shows only that it is
// denied, with nothing of the tree behind it.
TEST_F(TaxonomyManagerTest, ACashierOpeningTheRouteSeesOnlyThatItIsDenied) {
    // Works on a copy of the signed-in user and sets it back as a whole. This comes before either
    // screen is built, since both look at the user's rights.
    User cashier = *context().auth().currentUser();
    cashier.role = QStringLiteral("cashier");
    cashier.permissions = {QStringLiteral("sync_view")};
    context().auth().setCurrentUser(cashier);
    {
        // The block ends the settings screen's life before the route is pushed, so just the routed
        // page is left to examine.
        SettingsScreen settings(context(), nav.get());
        EXPECT_FALSE(settings.card(QStringLiteral("Shop Taxonomy"))->isEnabled());
        EXPECT_TRUE(settings.card(QStringLiteral("Data Backup"))->isEnabled()) << "the cashier's own key still counts";
    }
    nav->push(QStringLiteral("/vendor-taxonomy"));
    QWidget* page = nav->currentScreen();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(top<Manager>(), nullptr);
    EXPECT_NE(page->findChild<QLabel*>(QStringLiteral("deniedTitle")), nullptr);
    // Looking for tiles anywhere below the page shows that the tree was not built at all, rather
    // than merely covered by the notice.
    EXPECT_EQ(page->findChild<TaxonomyTile*>(), nullptr);
}

// The mark follows the shop's rows as a sync uploads them, without the screen being opened again.
TEST_F(TaxonomyManagerTest, ASyncChangeRedrawsTheSyncMark) {
    // Has two parts: the mark must change on the sync service's signal alone, and a signal that
    // arrives in the middle of a tick must not undo what the tick shows.
    linkToorDal();
    // Adds up the waiting rows of all three tables, since linking one type writes to each of them.
    const auto unsynced = [&] {
        return count(QStringLiteral("vendor_product_types"), QStringLiteral("is_synced = 0")) +
               count(QStringLiteral("vendor_subcategories"), QStringLiteral("is_synced = 0")) +
               count(QStringLiteral("vendor_categories"), QStringLiteral("is_synced = 0"));
    };
    // Changes the rows by SQL, past the services, so no upload is queued and the screen hears
    // nothing. That is why the test emits changed() itself. The table name is put into the text,
    // because SQL cannot bind it, while the value is bound.
    const auto setSynced = [&](int synced) {
        onWorker([&] {
            for (const char* table : {"vendor_categories", "vendor_subcategories", "vendor_product_types"})
                db().connection().execute(QStringLiteral("UPDATE \"%1\" SET \"is_synced\" = ?").arg(QString::fromLatin1(table)),
                                          {synced});
        });
    };
    // Every upload the links started has gone (each change queues one); the rows are then marked as
    // waiting by hand.
    ASSERT_TRUE(waitUntil([&] {
        // All three must hold at once: no backup left to run, no row waiting, no sync under way.
        // An upload still running could set is_synced back to 1 after the rows are marked as
        // waiting.
        return context().inventory().vendorTaxonomyBackupsDone() && unsynced() == 0 &&
               !context().session().sync().isSyncing();
    }));
    setSynced(0);
    Manager* screen = openManager();
    ASSERT_NE(screen, nullptr);
    const QLabel* mark = screen->findChild<QLabel*>(QStringLiteral("syncMark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->toolTip(), QStringLiteral("Waiting to upload"));
    setSynced(1);
    // Stands for a sync that has just moved. The label found earlier is read again afterwards, so
    // it must be the same widget, redrawn in place.
    Q_EMIT context().session().sync().changed();
    ASSERT_TRUE(waitUntil([&] { return mark->toolTip() == QStringLiteral("All synced"); }));
    EXPECT_EQ(screen->syncMarkTooltip(), QStringLiteral("All synced"));

    // A sync that moves while a tick runs is read after the tick, so the tick's rows stay shown.
    open(screen, QStringLiteral("Grocery"));
    open(screen, QStringLiteral("Rice & Grains"));
    tap(screen->tile(QStringLiteral("Basmati Rice")));
    // Makes sure that the signal below really falls within the tick. Had the tick already ended,
    // the test would pass without having tried the overlap.
    ASSERT_TRUE(screen->isBusy());
    Q_EMIT context().session().sync().changed();
    ASSERT_TRUE(settle(screen));
    EXPECT_TRUE(screen->tile(QStringLiteral("Basmati Rice"))->isMarked());
    // Basmati Rice is the one counted. The Toor Dal linked at the start lies under Pulses and does
    // not enter this level's numbers.
    EXPECT_EQ(screen->countsText(), QStringLiteral("1 of 2 product types active"));
}

// Starts from a user who is signed in while the shop's database is still closed, so the first load
// is bound to fail. The database is then opened and the retry button has to bring the screen to a
// normal, empty list.
TEST(TaxonomyManagerLoad, AFailedFirstLoadShowsItsMessageAndRetryLoadsTheList) {
    TestAppContext terminal;
    terminal->auth().setCurrentUser(testUser(QStringLiteral("V1")));
    // Declared after the context, so it is destroyed before it, and its screens do not outlive the
    // services they use.
    AppRouter nav(RedirectRule{});
    nav.addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* { return new QWidget; });
    registerCatalogueRoutes(nav, *terminal);
    nav.view()->resize(500, 700);
    nav.view()->show();
    nav.go(QStringLiteral("/"));
    nav.push(QStringLiteral("/vendor-taxonomy"));
    auto* screen = qobject_cast<Manager*>(nav.currentScreen());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return screen->isSettled(); }));
    EXPECT_EQ(screen->error(), DatabaseService::kNotInitialized);
    ASSERT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("retry"))->isVisible());

    // Opens the database of the shop the user belongs to, "V1". Nothing tells the screen about it,
    // so the error stays until retry is clicked.
    onWorker([&] { terminal->database().initialize(QStringLiteral("V1")); });
    namedChild<QPushButton>(screen, QStringLiteral("retry"))->click();
    // The click must start the load before it returns. Otherwise isSettled() could still be true
    // from the failed load, and the wait below would end too early.
    EXPECT_TRUE(screen->isLoading());
    ASSERT_TRUE(processEventsUntil([&] { return screen->isSettled(); }));
    EXPECT_EQ(screen->error(), std::nullopt);
    EXPECT_EQ(screen->countsText(), QStringLiteral("0 categories • 0 product types active"));
    EXPECT_EQ(screen->emptyText(), QStringLiteral("No categories found"));
    EXPECT_EQ(screen->emptyHint(), QStringLiteral("Nothing here yet"));
    // The pool must be empty before the router and the context go out of scope, as its tasks may
    // still use them.
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace
