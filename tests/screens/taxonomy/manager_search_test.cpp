#include <QLineEdit>

#include "screens/taxonomy/vendor_taxonomy_manager_screen.h"
#include "taxonomy_screen_fixture.h"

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
    Manager* openManager() {
        nav->push(QStringLiteral("/vendor-taxonomy"));
        Manager* screen = top<Manager>();
        EXPECT_NE(screen, nullptr);
        if (screen) {
            EXPECT_TRUE(settle(screen));
        }
        return screen;
    }
    static void type(Manager* screen, const QString& text) {
        screen->searchField()->clear();
        QTest::keyClicks(screen->searchField(), text);
        ASSERT_TRUE(settle(screen));
    }
};

TEST_F(ManagerSearchTest, OneSearchPerPauseShowingTheTouchedCategorysTree) {
    Manager* screen = openManager();
    ASSERT_NE(screen, nullptr);
    QTest::keyClicks(screen->searchField(), QStringLiteral("Bas"));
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
    EXPECT_TRUE(screen->tile(QStringLiteral("Basmati Rice"))->isMarked());
    tap(screen->tile(QStringLiteral("Grocery")));
    ASSERT_TRUE(settle(screen));
    EXPECT_EQ(screen->level(), 2);
    EXPECT_EQ(screen->searchField()->text(), QString());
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
    type(screen, QStringLiteral("festive"));
    EXPECT_EQ(screen->searchMatches(), QStringList{QStringLiteral("category: Apparel")});
    type(screen, QStringLiteral("lentils"));
    EXPECT_EQ(screen->searchMatches(), QStringList{QStringLiteral("customProductType: Dal   Mix")});
    EXPECT_EQ(screen->tile(QStringLiteral("Dal   Mix"))->detail(), QStringLiteral("Custom Product Type in House > Blends"));
    const int runs = screen->searchRuns();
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

} // namespace
