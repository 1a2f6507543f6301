/*
 * Opens the sub-category picker over a fully cached tree and checks its search, its choice, its
 * recovery from a failed load and its layout. A search joins two sources: online, the tree's
 * search gives the first results, and matches from the list the picker loaded at opening are added
 * if not yet there; offline, that list answers alone. The tests set the connectivity or break the
 * database before openPicker(), so that the load already meets that state. A choice comes back
 * through the navigator's callback into picked.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "screens/taxonomy/select_subcategory_screen.h"
#include "screens/taxonomy/subcategory_choice.h"
#include "taxonomy_screen_fixture.h"
#include "support/named_child.h"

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
    // The callback stores the choice in a member because it runs after this function has returned.
    // The wait ends when loading ends, whether it succeeded or failed, so a caller that expects
    // success has to check for it.
    SelectSubcategoryScreen* openPicker() {
        auto* screen = new SelectSubcategoryScreen(context());
        nav->pushScreen(screen, [this](std::optional<SubcategoryChoice> result) { picked = result; });
        EXPECT_TRUE(waitUntil([screen] { return !screen->isLoading(); }));
        return screen;
    }
    static QStringList names(const SelectSubcategoryScreen* screen) {
        QStringList out;
        for (const SubCategory& s : screen->results()) out << s.name;
        return out;
    }
    std::optional<SubcategoryChoice> picked;
};

TEST_F(SubcategoryPickerTest, CloudAnswersComeFirstAndLocalMatchesFollowOnce) {
    // For "grocery" online the tree gives Rice & Grains, Pulses, and the local list adds nothing
    // new. With Pulses gone the tree gives Rice & Grains alone; of the local Pulses and Rice &
    // Grains just Pulses is new and goes last. Offline "toor" finds nothing, as it is part of a
    // product type's name.
    const struct {
        bool online;
        const char* text;
        // A sub-category the cache loses after the picker has loaded: the tree's search no longer
        // finds it, the picker's own list still does.
        const char* goneAfterLoad;
        QStringList expected;
    } cases[] = {
        // Offline only names of sub-categories and their categories count, in the list's name order.
        {false, "tablets", nullptr, {"Tablets"}},
        {false, "grocery", nullptr, {"Pulses", "Rice & Grains"}},
        {false, "toor", nullptr, {}},
        // Online the tree's search adds every sub-category of a touched category, in the cache's
        // order, ahead of the local matches.
        {true, "tablets", nullptr, {"Tablets", "Syrups"}},
        {true, "grocery", nullptr, {"Rice & Grains", "Pulses"}},
        {true, "toor", nullptr, {"Rice & Grains", "Pulses"}},
        {true, "grocery", "Pulses", {"Rice & Grains", "Pulses"}},
    };
    const auto setGone = [&](const char* name, bool gone) {
        onWorker([&] {
            db().connection().execute(
                QStringLiteral("UPDATE \"sub_categories\" SET \"is_deleted\" = ? WHERE \"name\" = ?"),
                {gone ? 1 : 0, QString::fromUtf8(name)});
        });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.online ? " online" : " offline") +
                     (c.goneAfterLoad ? std::string(", without ") + c.goneAfterLoad : std::string()));
        context().connectivity().report(c.online ? ConnectivityKind::Wifi : ConnectivityKind::None);
        SelectSubcategoryScreen* screen = openPicker();
        // Must come after openPicker() has waited for the load. Marked deleted any earlier, the
        // sub-category would be missing from the picker's own list too, and the case would show
        // nothing.
        if (c.goneAfterLoad) setGone(c.goneAfterLoad, true);
        namedChild<QLineEdit>(screen, QStringLiteral("search"))->setText(QString::fromUtf8(c.text));
        EXPECT_TRUE(screen->isSearching());
        ASSERT_TRUE(waitUntil([&] { return !screen->isSearching(); }));
        EXPECT_EQ(names(screen), c.expected);
        if (c.goneAfterLoad) setGone(c.goneAfterLoad, false);
        // Closes the picker, so that the next case loads a new one under its own connectivity.
        nav->maybePop();
    }
}

TEST_F(SubcategoryPickerTest, BlanksListEverythingAndAPickClosesWithItsCategory) {
    context().connectivity().report(ConnectivityKind::None);
    SelectSubcategoryScreen* screen = openPicker();
    const std::size_t all = screen->results().size();
    // Two sub-categories in each of three categories.
    EXPECT_EQ(all, 6u);
    namedChild<QLineEdit>(screen, QStringLiteral("search"))->setText(QStringLiteral("sarees"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isSearching(); }));
    ASSERT_EQ(names(screen), QStringList{QStringLiteral("Sarees")});
    // Blanks start no search: the full list is back as soon as the text is set, which is why
    // nothing is waited for here.
    namedChild<QLineEdit>(screen, QStringLiteral("search"))->setText(QStringLiteral("   "));
    EXPECT_FALSE(screen->isSearching());
    EXPECT_EQ(screen->results().size(), all);
    namedChild<QLineEdit>(screen, QStringLiteral("search"))->setText(QStringLiteral("sarees"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isSearching(); }));
    EXPECT_EQ(screen->cardTexts(), QStringList{QStringLiteral("Sarees | Category: Apparel")});
    // The index counts in the results on view, not in the full list, so the search for "sarees"
    // has to be finished first. The choice arrives during the call.
    screen->pick(0);
    ASSERT_TRUE(picked.has_value());
    const SubcategoryChoice* choice = &*picked;
    EXPECT_EQ(choice->sub.remoteId, 32);
    ASSERT_TRUE(choice->cat.has_value());
    EXPECT_EQ(choice->cat->name, QStringLiteral("Apparel"));
}

// "Retry" after a failed load lists every sub-category, whatever the field holds.
TEST_F(SubcategoryPickerTest, RetryAfterAFailedLoadListsEverything) {
    context().connectivity().report(ConnectivityKind::None);
    // The names go into the statement as text because SQL parameters can stand for values but not
    // for table names.
    const auto rename = [&](const char* from, const char* to) {
        onWorker([&] {
            db().connection().execute(QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"")
                                          .arg(QString::fromLatin1(from), QString::fromLatin1(to)));
        });
    };
    rename("sub_categories", "sub_categories_away");
    SelectSubcategoryScreen* screen = openPicker();
    // The table is put back before the first assertion, as a fatal one would end the test with it
    // still renamed. The picker has already failed to load by then, and the retry below needs the
    // table.
    rename("sub_categories_away", "sub_categories");
    ASSERT_TRUE(screen->error().has_value());
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("retry"))->isVisible());
    EXPECT_TRUE(screen->results().empty());
    namedChild<QLineEdit>(screen, QStringLiteral("search"))->setText(QStringLiteral("sarees"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isSearching(); }));
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("retry"))->isVisible()) << "the failure stays until a load succeeds";
    // The field still holds "sarees", which would leave one result if the reload applied it. Six
    // results with the text unchanged show that the retry ignores the field without clearing it.
    namedChild<QPushButton>(screen, QStringLiteral("retry"))->click();
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_FALSE(screen->error().has_value());
    EXPECT_EQ(screen->results().size(), 6u);
    EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("search"))->text(), QStringLiteral("sarees"));
}

// Above 960 the information panel stands beside the card; above 600 the card alone, at most 550
// wide; at 600 and below the compact header with its line spans the page.
TEST_F(SubcategoryPickerTest, TheLayoutFollowsTheWidth) {
    SelectSubcategoryScreen* screen = openPicker();
    // The widths sit on both sides of each limit: 961 is wide and 960 medium, 601 is medium and
    // 600 narrow. 1280 and 400 stand for the middle of their ranges.
    const struct {
        int width;
        const char* layout;
        bool panel;
        bool hint;
    } cases[] = {{1280, "wide", true, false}, {961, "wide", true, false}, {960, "medium", false, false},
                 {601, "medium", false, false}, {600, "narrow", false, true}, {400, "narrow", false, true}};
    for (const auto& c : cases) {
        // Asked again until it takes: the window keeps the minimum width of the layout before
        // until that layout has let go, which under the application's theme is wider than 601.
        ASSERT_TRUE(waitUntil([&] {
            win->resize(c.width, 800);
            return screen->width() == c.width;
        })) << c.width;
        // Lets pending layout events run, so that the sizes and visibility read below belong to
        // the new width.
        QCoreApplication::processEvents();
        EXPECT_EQ(screen->layoutName(), QString::fromLatin1(c.layout)) << c.width;
        EXPECT_EQ(namedChild<QWidget>(screen, QStringLiteral("infoPanel"))->isVisible(), c.panel) << c.width;
        EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("compactHint"))->isVisible(), c.hint) << c.width;
        if (QString::fromLatin1(c.layout) == QStringLiteral("medium")) {
            EXPECT_LE(namedChild<QFrame>(screen, QStringLiteral("pickerCard"))->width(), 550) << c.width;
            // Takes the middle of the card's top edge in the screen's coordinates. At 960 it
            // should be at 480 and at 601 at 300, with 2 pixels allowed for rounding.
            EXPECT_NEAR(
                namedChild<QFrame>(screen, QStringLiteral("pickerCard"))
                    ->mapTo(screen, QPoint(namedChild<QFrame>(screen, QStringLiteral("pickerCard"))->width() / 2, 0))
                    .x(),
                c.width / 2, 2)
                << "centred at " << c.width;
        }
        if (QString::fromLatin1(c.layout) == QStringLiteral("narrow")) {
            EXPECT_EQ(namedChild<QFrame>(screen, QStringLiteral("pickerCard"))->width(), c.width);
        }
        // The limit of 1100 holds for panel and card together, so at 1280 they do not fill the
        // page.
        if (c.panel) {
            EXPECT_LE(namedChild<QWidget>(screen, QStringLiteral("infoPanel"))->width() +
                          namedChild<QFrame>(screen, QStringLiteral("pickerCard"))->width(),
                      1100)
                << c.width;
            EXPECT_LT(namedChild<QWidget>(screen, QStringLiteral("infoPanel"))->width(),
                      namedChild<QFrame>(screen, QStringLiteral("pickerCard"))->width())
                << "five parts against six";
        }
    }
    // The last width was 400, so the panel is hidden by now. Its labels can still be found and
    // read, since findChildren() does not look at visibility.
    QStringList panel;
    for (const QLabel* l : namedChild<QWidget>(screen, QStringLiteral("infoPanel"))->findChildren<QLabel*>())
        panel << l->text();
    EXPECT_TRUE(panel.contains(QStringLiteral("Select Taxonomy Category")));
    EXPECT_TRUE(panel.contains(QStringLiteral("If not found locally, the system will dynamically query cloud servers.")));
    EXPECT_EQ(namedChild<QWidget>(screen, QStringLiteral("infoPanel"))
                  ->findChildren<QLabel*>(QStringLiteral("tipText"))
                  .size(),
              3);
}

} // namespace
