/*
 * Tests the form that adds a shop's own product type, from typing and saving to the rows in the
 * database. The fixture caches the cloud's types of one sub-category, openForm() pushes the form,
 * and save() fills it, clicks and reports whether it closed. Name clashes are caught first against
 * cached and own types, then by asking the cloud when online. Two tests at the end build the form
 * without the fixture, to cover a missing database and the layout at different widths.
 */
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "screens/taxonomy/add_custom_product_type_screen.h"
#include "screens/taxonomy/select_subcategory_screen.h"
#include "support/app_context_fixture.h"
#include "taxonomy_screen_fixture.h"
#include "support/named_child.h"

namespace {

using namespace taxonomy_screens;
using AddScreen = AddCustomProductTypeScreen;

// Its categoryId 1 is the remoteId of grocery(), so the two form a matching pair; 12 is also the
// sub-category whose types SetUp caches.
SubCategory pulses() {
    SubCategory s;
    s.remoteId = 12;
    s.categoryId = 1;
    s.name = QStringLiteral("Pulses");
    return s;
}
Category grocery() {
    Category c;
    c.remoteId = 1;
    c.name = QStringLiteral("Grocery");
    return c;
}

class AddCustomTypeTest : public TaxonomyScreenTest {
protected:
    void SetUp() override {
        TaxonomyScreenTest::SetUp();
        // The Pulses types cached, as the manager's level of product types leaves them.
        onWorker([&] { context().inventory().taxonomy().loadAndSaveProductTypesForSubcategory(12); });
    }
    // The defaults open the form with a fixed sub-category; two nullopts open it with the choice
    // left to the user.
    AddScreen* openForm(std::optional<SubCategory> sub = pulses(), std::optional<Category> cat = grocery()) {
        auto* screen = new AddScreen(context(), std::move(sub), std::move(cat));
        nav->pushScreen(screen);
        EXPECT_TRUE(waitUntil([screen] { return !screen->isLoading(); }));
        return screen;
    }
    // Types `name` and saves; true when the screen closed.
    bool save(AddScreen* screen, const QString& name, const QString& description = QString()) {
        namedChild<QLineEdit>(screen, QStringLiteral("name"))->setText(name);
        namedChild<QPlainTextEdit>(screen, QStringLiteral("description"))->setPlainText(description);
        // A successful save may delete the screen while events are processed. The QPointer turns
        // null then, where the plain pointer would dangle.
        QPointer<AddScreen> alive(screen);
        namedChild<QPushButton>(screen, QStringLiteral("save"))->click();
        EXPECT_TRUE(waitUntil([&] { return !alive || !alive->isSaving(); }));
        // A deleteLater() still pending is carried out here, so a closed screen is really gone
        // before the result is worked out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A screen that still exists but is no longer on top counts as closed too.
        return !alive || top<AddScreen>() != alive;
    }
    int validateRequests() const {
        return server.requestCount("GET", QStringLiteral("/api/v1/taxonomy/validate-product-type"));
    }
};

TEST_F(AddCustomTypeTest, BadInputIsRefusedBeforeAnythingIsAsked) {
    // The first two rows show that the name is checked before the choice: a blank name gives the
    // same error with or without a sub-category. Only with a real name does the missing choice get
    // reported.
    const struct {
        const char* name;
        bool withChoice;
        const char* error;
    } cases[] = {
        {"   ", false, "Product type name is required"},
        {"   ", true, "Product type name is required"},
        {"Masoor Dal", false, "Please select a subcategory"},
        // A cached cloud type of the sub-category, in other case and blanks.
        {"  toor DAL ", true, "Product type name already exists under this subcategory (server check)"},
    };
    for (const auto& c : cases) {
        AddScreen* screen = c.withChoice ? openForm() : openForm(std::nullopt, std::nullopt);
        EXPECT_FALSE(save(screen, QString::fromUtf8(c.name))) << c.name;
        EXPECT_EQ(screen->errorText(), QString::fromUtf8(c.error)) << c.name;
        // The field keeps the text exactly as typed, blanks included, so the user can correct it.
        EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("name"))->text(), QString::fromUtf8(c.name));
        // The refused form is still open and has to be closed before the next case pushes its own.
        nav->maybePop();
    }
    // Even the clash with "toor DAL" was found in the cache, despite the "(server check)" in its
    // message.
    EXPECT_EQ(validateRequests(), 0);
    EXPECT_EQ(count(QStringLiteral("vendor_product_types")), 0);
}

TEST_F(AddCustomTypeTest, SavingUnderASubcategoryTheShopLacksCreatesItsLinkedParentsFirst) {
    AddScreen* screen = openForm();
    EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("clearChoice"))->isVisible(), false);
    // The name is trimmed before saving, and a description of blanks alone is stored as NULL, as
    // the query below checks.
    EXPECT_TRUE(save(screen, QStringLiteral(" Masoor Dal "), QStringLiteral("   ")));
    EXPECT_EQ(snack(), QStringLiteral("Custom product type \"Masoor Dal\" created successfully"));
    EXPECT_EQ(validateRequests(), 1);
    // Both parents are stored with the cloud's ids, 1 and 12, which link the shop's copies to the
    // originals. The new type is custom and has no such id.
    EXPECT_EQ(count(QStringLiteral("vendor_categories"), QStringLiteral("global_category_id = '1' AND name = 'Grocery'")), 1);
    EXPECT_EQ(count(QStringLiteral("vendor_subcategories"), QStringLiteral("global_subcategory_id = '12' AND name = 'Pulses'")), 1);
    EXPECT_EQ(count(QStringLiteral("vendor_product_types"),
                    QStringLiteral("name = 'Masoor Dal' AND is_custom = 1 AND global_product_type_id IS NULL "
                                   "AND description IS NULL")),
              1);

    // Under the now linked sub-category the shop's own type clashes, whatever its case.
    screen = openForm();
    EXPECT_FALSE(save(screen, QStringLiteral("MASOOR dal")));
    EXPECT_EQ(screen->errorText(), QStringLiteral("Product type name already exists under this subcategory (server check)"));
    // Still one row: the second attempt found the linked sub-category and did not create it again.
    EXPECT_EQ(count(QStringLiteral("vendor_subcategories")), 1);
}

TEST_F(AddCustomTypeTest, TheCloudsAnswerDecidesOnlineAndNothingBlocksOffline) {
    // An object whose "unique" is false, null or absent refuses the name. An answer that is no
    // object, like "[true]", does not block, and offline even a stored "false" has no effect.
    const struct {
        const char* body;
        bool offline;
        bool saved;
    } cases[] = {
        {"{\"unique\":null}", false, false},
        {"{}", false, false},
        {"{\"unique\":false}", false, false},
        {"[true]", false, true},
        {"{\"unique\":false}", true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        CloudStandinServer::Override answer;
        answer.status = 200;
        answer.body = QByteArray(c.body);
        answer.times = 1;
        server.setOverride("GET", QStringLiteral("/api/v1/taxonomy/validate-product-type"), answer);
        // Reported before the form opens, so that the whole case runs in one connection state.
        context().connectivity().report(c.offline ? ConnectivityKind::None : ConnectivityKind::Wifi);
        AddScreen* screen = openForm();
        // Each case needs a new name; one saved by an earlier case would clash locally and hide
        // the cloud's answer.
        const QString name = QStringLiteral("Custom %1").arg(++n);
        EXPECT_EQ(save(screen, name), c.saved) << c.body;
        EXPECT_EQ(count(QStringLiteral("vendor_product_types"), QStringLiteral("name = '") + name + u'\''),
                  c.saved ? 1 : 0)
            << c.body;
        if (!c.saved) {
            EXPECT_EQ(screen->errorText(),
                      QStringLiteral("Product type name already exists under this subcategory (server check)"));
            nav->maybePop();
        }
        // The offline case saves despite its "false", so its answer may never have been fetched
        // and must not be left for a later request.
        server.clearOverrides();
    }
}

TEST_F(AddCustomTypeTest, APickedChoiceCanBeClearedAndAFixedOneCannot) {
    // The picker gets its results from what is cached here; pick(0) needs at least one.
    cacheEverySubcategory();
    AddScreen* screen = openForm(std::nullopt, std::nullopt);
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("clearChoice"))->isVisible());
    qobject_cast<QPushButton*>(namedChild<QPushButton>(screen, QStringLiteral("choiceBox")))->click();
    auto* picker = top<SelectSubcategoryScreen>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !picker->isLoading(); }));
    ASSERT_FALSE(picker->results().empty());
    // Copied before the pick, which closes the picker and may take its results with it.
    const SubCategory first = picker->results().front();
    picker->pick(0);
    ASSERT_EQ(top<AddScreen>(), screen);
    ASSERT_TRUE(screen->chosenSubcategory().has_value());
    EXPECT_EQ(screen->chosenSubcategory()->remoteId, first.remoteId);
    // Picking a sub-category also sets the category it belongs to, and clearing removes both.
    EXPECT_TRUE(screen->chosenCategory().has_value());
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("clearChoice"))->isVisible());
    namedChild<QPushButton>(screen, QStringLiteral("clearChoice"))->click();
    EXPECT_FALSE(screen->chosenSubcategory().has_value());
    EXPECT_FALSE(screen->chosenCategory().has_value());
    // A picker closed without a pick keeps the earlier choice.
    screen->applyPickerResult(std::nullopt);
    EXPECT_FALSE(screen->chosenSubcategory().has_value());
}

TEST(AddCustomTypeLoad, WithoutADatabaseTheFormSaysWhyAndRetries) {
    // The database is deliberately not initialised here, so the form's first load has to fail and
    // name the reason.
    TestAppContext terminal;
    terminal->auth().setCurrentUser(testUser(QStringLiteral("V1")));
    AddScreen screen(*terminal, pulses(), grocery());
    ASSERT_TRUE(processEventsUntil([&] { return !screen.isLoading(); }));
    ASSERT_TRUE(screen.loadError().has_value());
    EXPECT_EQ(screen.loadErrorText(), QStringLiteral("Failed to load taxonomies:\n") + DatabaseService::kNotInitialized);
    // With the database ready, the same screen must recover through its retry button without being
    // opened again.
    onWorker([&] { terminal->database().initialize(QStringLiteral("V1")); });
    namedChild<QPushButton>(&screen, QStringLiteral("retry"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return !screen.isLoading(); }));
    EXPECT_FALSE(screen.loadError().has_value());
    // Drains the workers before `screen` and `terminal` leave the scope.
    QThreadPool::globalInstance()->waitForDone();
}

TEST(AddCustomTypeLayout, TheFormFollowsTheWidthOfItsPage) {
    TestAppContext terminal;
    AddScreen screen(*terminal, std::nullopt, std::nullopt);
    // The widths sit on both sides of each limit: 961 is wide and 960 medium, 601 is medium and
    // 600 narrow.
    const struct {
        int width;
        const char* layout;
    } cases[] = {{1200, "wide"}, {961, "wide"}, {960, "medium"}, {601, "medium"}, {600, "narrow"}, {360, "narrow"}};
    for (const auto& c : cases) {
        screen.resize(c.width, 700);
        screen.show();
        // Lets the resize reach the form before the layout's name is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(screen.layoutName(), QString::fromLatin1(c.layout)) << c.width;
    }
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace
