/*
 * Types into the manager's search field and checks when a search step starts, what it lists and
 * which answers are thrown away. A key press starts a pause, the pause ends in a step on a worker
 * thread, and the step's answer comes back to the screen; searchRuns() counts the steps and
 * searchMatches() gives the list as "kind: name". DatabaseHold stretches the middle part, so that
 * a test can change the text while a step is still waiting. It has to be released before the steps
 * are drained.
 */
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <future>
#include <semaphore>

#include "screens/taxonomy/add_custom_product_type_screen.h"
#include "screens/taxonomy/vendor_taxonomy_manager_screen.h"
#include "taxonomy_screen_fixture.h"
#include "support/named_child.h"

namespace {

using namespace taxonomy_screens;
using Manager = VendorTaxonomyManagerScreen;

class ManagerSearchTest : public TaxonomyScreenTest {
protected:
    void SetUp() override {
        TaxonomyScreenTest::SetUp();
        cacheEverySubcategory();
        onWorker([&] {
            for (qint64 id : {11, 12, 21, 22, 31, 32})
                context().inventory().taxonomy().loadAndSaveProductTypesForSubcategory(id);
            // A word found in a description only.
            db().connection().execute(
                QStringLiteral("UPDATE \"categories\" SET \"description\" = 'Festive wear' WHERE \"remote_id\" = 3"));
        });
    }
    // Uses EXPECT because ASSERT cannot stand in a function that returns a value. The result may
    // therefore be null, and callers have to assert it before use.
    Manager* openManager() {
        nav->push(QStringLiteral("/vendor-taxonomy"));
        Manager* screen = top<Manager>();
        EXPECT_NE(screen, nullptr);
        if (screen) {
            EXPECT_TRUE(settle(screen));
        }
        return screen;
    }
    // The shop's database held by a job of its own: a search step started meanwhile waits for its
    // answer until release().
    class DatabaseHold {
    public:
        // The job signals m_held from inside its transaction, and the constructor waits for that
        // signal. Once it returns, the database is taken, and a step started afterwards must queue
        // behind it. The wait inside the transaction ends after 20 seconds even if nobody releases
        // it.
        explicit DatabaseHold(Database& db) {
            m_job = std::async(std::launch::async, [this, &db] {
                db.transaction([this] {
                    m_held.release();
                    m_release.try_acquire_for(std::chrono::seconds(20));
                });
            });
            m_held.acquire();
        }
        // Covers a fatal assertion that leaves the block early: the job uses this object's
        // semaphores, so it has to be joined before they are destroyed.
        ~DatabaseHold() { release(); }
        // get() waits until the transaction is over and leaves the future invalid. A second call,
        // such as the destructor's after an explicit release, therefore stops at the first line.
        void release() {
            if (!m_job.valid()) return;
            m_release.release();
            m_job.get();
        }

    private:
        std::binary_semaphore m_held{0};
        std::binary_semaphore m_release{0};
        std::future<void> m_job;
    };
    // Lets every step on its way end and hand its answer to the screen.
    static void drainSteps() {
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
        QTest::qWait(100);
    }
    static void type(Manager* screen, const QString& text) {
        namedChild<QLineEdit>(screen, QStringLiteral("search"))->clear();
        QTest::keyClicks(namedChild<QLineEdit>(screen, QStringLiteral("search")), text);
        ASSERT_TRUE(settle(screen));
    }
};

TEST_F(ManagerSearchTest, OneSearchPerPauseShowingTheTouchedCategorysTree) {
    Manager* screen = openManager();
    ASSERT_NE(screen, nullptr);
    // Three key presses, each within the pause of the one before, lead to a single run. "Bas" is
    // in Basmati Rice alone, yet Grocery's whole tree is listed, since one hit brings in its
    // category.
    QTest::keyClicks(namedChild<QLineEdit>(screen, QStringLiteral("search")), QStringLiteral("Bas"));
    EXPECT_TRUE(screen->isSearching());
    ASSERT_TRUE(settle(screen));
    EXPECT_EQ(screen->searchRuns(), 1);
    EXPECT_EQ(screen->searchMatches(),
              (QStringList{QStringLiteral("category: Grocery"), QStringLiteral("subcategory: Rice & Grains"),
                           QStringLiteral("subcategory: Pulses"), QStringLiteral("productType: Basmati Rice"),
                           QStringLiteral("productType: Sona Masoori"), QStringLiteral("productType: Toor Dal")}));
    TaxonomyTile* basmati = screen->tile(QStringLiteral("Basmati Rice"));
    ASSERT_NE(basmati, nullptr);
    EXPECT_EQ(basmati->detail(), QStringLiteral("Product Type in Grocery > Rice & Grains"));

    // Ticking from a card, then opening a category from one, which leaves the search.
    tap(basmati);
    ASSERT_TRUE(settle(screen));
    EXPECT_EQ(snack(), QStringLiteral("Basmati Rice added to your taxonomy"));
    // The tile is looked up again, so the check does not depend on the old one outliving the
    // refresh.
    EXPECT_TRUE(screen->tile(QStringLiteral("Basmati Rice"))->isMarked());
    tap(screen->tile(QStringLiteral("Grocery")));
    ASSERT_TRUE(settle(screen));
    EXPECT_EQ(screen->level(), 2);
    EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("search"))->text(), QString());
    EXPECT_TRUE(screen->searchMatches().isEmpty());
}

TEST_F(ManagerSearchTest, NamesMissTheDescriptionsAndBlanksSearchNothing) {
    onWorker([&] {
        const auto svc = shop();
        const auto own = svc->createCategory(QStringLiteral("House"));
        const auto sub = svc->createSubcategory(own.id, QStringLiteral("Blends"));
        svc->createProductType(QStringLiteral("Dal   Mix"), sub.id, QStringLiteral("Three lentils"));
    });
    Manager* screen = openManager();
    ASSERT_NE(screen, nullptr);
    // Only the changed description holds this word, and the hit lists Apparel alone, without its
    // sub-categories.
    type(screen, QStringLiteral("festive"));
    EXPECT_EQ(screen->searchMatches(), QStringList{QStringLiteral("category: Apparel")});
    type(screen, QStringLiteral("lentils"));
    EXPECT_EQ(screen->searchMatches(), QStringList{QStringLiteral("customProductType: Dal   Mix")});
    EXPECT_EQ(screen->tile(QStringLiteral("Dal   Mix"))->detail(), QStringLiteral("Custom Product Type in House > Blends"));
    const int runs = screen->searchRuns();
    // Blanks start no step, but the text is still matched as typed. "Dal   Mix" has three blanks
    // in a row, so three typed blanks keep it listed, while the four typed next fit no name and
    // empty the list.
    type(screen, QStringLiteral("   "));
    EXPECT_EQ(screen->searchRuns(), runs);
    EXPECT_EQ(screen->searchMatches(), QStringList{QStringLiteral("customProductType: Dal   Mix")});
    type(screen, QStringLiteral("    "));
    EXPECT_EQ(screen->searchRuns(), runs);
    EXPECT_TRUE(screen->searchMatches().isEmpty());
    EXPECT_EQ(screen->emptyText(), QStringLiteral("No matching taxonomy found"));
    type(screen, QStringLiteral("zzz"));
    EXPECT_TRUE(screen->searchMatches().isEmpty());
    EXPECT_EQ(screen->emptyText(), QStringLiteral("No matching taxonomy found"));
}

// A step that ends after the query moved on never shows its answer under the later text: not
// after the field was blanked, and not after the step of a later term, whichever ends first.
TEST_F(ManagerSearchTest, OnlyTheLastTermTypedFillsTheView) {
    Manager* screen = openManager();
    ASSERT_NE(screen, nullptr);
    {
        DatabaseHold hold(db().connection());
        QTest::keyClicks(namedChild<QLineEdit>(screen, QStringLiteral("search")), QStringLiteral("festive"));
        // The step must have started before the text changes. Blanking the field during the pause
        // would merely drop a pending step, and no late answer would be put to the test.
        ASSERT_TRUE(waitUntil([&] { return screen->searchRuns() == 1; }));
        namedChild<QLineEdit>(screen, QStringLiteral("search"))->clear();
        QTest::keyClicks(namedChild<QLineEdit>(screen, QStringLiteral("search")), QStringLiteral("   "));
        hold.release();
        drainSteps();
    }
    EXPECT_FALSE(screen->isSearching());
    EXPECT_TRUE(screen->searchMatches().isEmpty());
    EXPECT_EQ(screen->emptyText(), QStringLiteral("No matching taxonomy found"));
    EXPECT_EQ(screen->emptyHint(), QStringLiteral("Try a different search term"));

    {
        DatabaseHold hold(db().connection());
        namedChild<QLineEdit>(screen, QStringLiteral("search"))->clear();
        QTest::keyClicks(namedChild<QLineEdit>(screen, QStringLiteral("search")), QStringLiteral("festive"));
        // The blanks above added no run, so this is the second and "toor" the third. Both steps
        // are now waiting for the database and may finish in either order.
        ASSERT_TRUE(waitUntil([&] { return screen->searchRuns() == 2; }));
        namedChild<QLineEdit>(screen, QStringLiteral("search"))->clear();
        QTest::keyClicks(namedChild<QLineEdit>(screen, QStringLiteral("search")), QStringLiteral("toor"));
        ASSERT_TRUE(waitUntil([&] { return screen->searchRuns() == 3; }));
        hold.release();
        drainSteps();
    }
    ASSERT_TRUE(settle(screen));
    // An answer for "festive" would have put Apparel here. value(0) gives an empty string on an
    // empty list, so that fails as well.
    EXPECT_EQ(screen->searchMatches().value(0), QStringLiteral("category: Grocery"));
    EXPECT_TRUE(screen->searchMatches().contains(QStringLiteral("productType: Toor Dal")));
}

// Leaving the search by navigation drops the step still waiting for its pause; a page pushed over
// the manager holds it back until the manager shows again.
TEST_F(ManagerSearchTest, ANavigationDropsThePendingStepAndACoveringPageHoldsItBack) {
    Manager* screen = openManager();
    ASSERT_NE(screen, nullptr);
    tap(screen->tile(QStringLiteral("Grocery")));
    ASSERT_TRUE(settle(screen));
    ASSERT_EQ(screen->level(), 2);
    QTest::keyClicks(namedChild<QLineEdit>(screen, QStringLiteral("search")), QStringLiteral("Bas"));
    screen->goBack();
    // Waits well past the pause, so that a step which had not been dropped would have shown up in
    // searchRuns().
    QTest::qWait(Manager::kSearchDebounceMs + 300);
    ASSERT_TRUE(settle(screen));
    EXPECT_EQ(screen->searchRuns(), 0);
    EXPECT_EQ(screen->level(), 1);
    EXPECT_EQ(screen->tiles().size(), 3u) << "the categories, not the search view";

    QTest::keyClicks(namedChild<QLineEdit>(screen, QStringLiteral("search")), QStringLiteral("Bas"));
    namedChild<QPushButton>(screen, QStringLiteral("add"))->click();
    ASSERT_NE(top<AddCustomProductTypeScreen>(), nullptr);
    QTest::qWait(Manager::kSearchDebounceMs + 300);
    EXPECT_EQ(screen->searchRuns(), 0);
    ASSERT_TRUE(nav->maybePop());
    ASSERT_EQ(top<Manager>(), screen);
    // The step held back under the other page starts once the manager is on top again, without
    // another key press, and it runs once.
    ASSERT_TRUE(settle(screen));
    EXPECT_EQ(screen->searchRuns(), 1);
    EXPECT_EQ(screen->searchMatches().value(0), QStringLiteral("category: Grocery"));
}

} // namespace
