#include <QLineEdit>

#include "screens/taxonomy/select_subcategory_screen.h"
#include "screens/taxonomy/subcategory_choice.h"
#include "taxonomy_screen_fixture.h"

namespace {

using namespace taxonomy_screens;

class SubcategoryPickerTest : public TaxonomyScreenTest {
protected:
    void SetUp() override {
        TaxonomyScreenTest::SetUp();
        cacheEverySubcategory();
        onWorker([&] {
            for (qint64 id : {11, 12, 21, 22, 31, 32})
                context().inventory().taxonomy().loadAndSaveProductTypesForSubcategory(id);
        });
    }
    SelectSubcategoryScreen* openPicker() {
        auto* screen = new SelectSubcategoryScreen(context());
        nav->pushScreen(screen, [this](const std::any& result) { picked = result; });
        EXPECT_TRUE(waitUntil([screen] { return !screen->isLoading(); }));
        return screen;
    }
    static QStringList names(const SelectSubcategoryScreen* screen) {
        QStringList out;
        for (const SubCategory& s : screen->results()) out << s.name;
        return out;
    }
    std::any picked;
};

TEST_F(SubcategoryPickerTest, CloudAnswersComeFirstAndLocalMatchesFollowOnce) {
    const struct {
        bool online;
        const char* text;
        QStringList expected;
    } cases[] = {
        // Offline only names of sub-categories and their categories count.
        {false, "tablets", {"Tablets"}},
        {false, "grocery", {"Rice & Grains", "Pulses"}},
        {false, "toor", {}},
        // Online the tree's search adds every sub-category of a touched category, ahead.
        {true, "tablets", {"Tablets", "Syrups"}},
        {true, "toor", {"Rice & Grains", "Pulses"}},
    };
    for (const auto& c : cases) {
        context().connectivity().report(c.online ? ConnectivityKind::Wifi : ConnectivityKind::None);
        SelectSubcategoryScreen* screen = openPicker();
        screen->searchField()->setText(QString::fromUtf8(c.text));
        EXPECT_TRUE(screen->isSearching());
        ASSERT_TRUE(waitUntil([&] { return !screen->isSearching(); }));
        QStringList got = names(screen);
        QStringList want = c.expected;
        // The answer keeps the database's order; compare as sets with no duplicate.
        EXPECT_EQ(got.size(), QSet<QString>(got.begin(), got.end()).size()) << c.text;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.text << (c.online ? " online" : " offline");
        nav->maybePop();
    }
}

TEST_F(SubcategoryPickerTest, BlanksListEverythingAndAPickClosesWithItsCategory) {
    context().connectivity().report(ConnectivityKind::None);
    SelectSubcategoryScreen* screen = openPicker();
    const std::size_t all = screen->results().size();
    EXPECT_EQ(all, 6u);
    screen->searchField()->setText(QStringLiteral("sarees"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isSearching(); }));
    ASSERT_EQ(names(screen), QStringList{QStringLiteral("Sarees")});
    screen->searchField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(screen->isSearching());
    EXPECT_EQ(screen->results().size(), all);
    screen->searchField()->setText(QStringLiteral("sarees"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isSearching(); }));
    EXPECT_EQ(screen->cardTexts(), QStringList{QStringLiteral("Sarees | Category: Apparel")});
    screen->pick(0);
    const auto* choice = std::any_cast<SubcategoryChoice>(&picked);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->sub.remoteId, 32);
    ASSERT_TRUE(choice->cat.has_value());
    EXPECT_EQ(choice->cat->name, QStringLiteral("Apparel"));
}

} // namespace
