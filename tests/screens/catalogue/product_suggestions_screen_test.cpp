/*
 * Drives the product suggestions screen through its own widgets and compares what it shows with
 * what the database holds. The tests store suggestions, open the screen and wait for its first
 * load. They then click or press keys on the painted cards and wait for the screen's settled
 * signal before looking at the result. Cards are drawn by a delegate, so their text is read
 * through item roles and their buttons are reached by rectangle. A user has to be signed in before
 * the screen is opened.
 */
#include <QPushButton>
#include <map>

#include "catalogue_screen_fixture.h"
#include "screens/catalogue/product_suggestions_screen.h"
#include "support/named_child.h"
#include "screens/catalogue/action_card_delegate.h"
#include "widgets/paged_list_view.h"

using namespace catalogue_screens;

namespace {

class ProductSuggestionsScreenTest : public CatalogueScreenTest {
protected:
    // Returns once the first load has ended, so a test can read the suggestions at once. The
    // checks are EXPECT because an ASSERT cannot be used in a function that returns a value.
    ProductSuggestionsScreen* screen() {
        auto* s = open<ProductSuggestionsScreen>(QStringLiteral("/product-suggestions"));
        EXPECT_TRUE(s);
        EXPECT_TRUE(processEventsUntil([&] { return !s->isLoading(); }));
        return s;
    }
    static bool settled(ProductSuggestionsScreen* s, const std::function<void()>& act) {
        bool done = false;
        // Connected before the action runs, so a signal sent from inside the action itself is
        // counted too.
        const auto connection = QObject::connect(s, &ProductSuggestionsScreen::settled, [&] { done = true; });
        act();
        const bool ok = processEventsUntil([&] { return done; });
        // The lambda refers to the local flag, so the connection must not outlive this call.
        QObject::disconnect(connection);
        return ok;
    }
    // What the card at `index` shows as its part of that name.
    static QString cardText(ProductSuggestionsScreen* s, int index, const char* name) {
        // An unknown part name makes at() throw, so a misspelling fails the test instead of
        // comparing an empty text.
        static const std::map<std::string, int> parts{{"name", Qt::DisplayRole},
                                                      {"lastSeen", ActionCardDelegate::DetailRole},
                                                      {"count", ActionCardDelegate::BadgeRole}};
        return s->cardData(index, parts.at(name)).toString();
    }
    // Clicks the card's button: 0 adds the suggestion, 1 dismisses it.
    static void clickAction(ProductSuggestionsScreen* s, int index, int action) {
        // An empty rectangle means there is nothing to click. The ASSERT ends this helper alone,
        // and the calling test runs on with the failure recorded.
        const QRect button = s->actionRect(index, action);
        ASSERT_FALSE(button.isEmpty());
        QTest::mouseClick(namedChild<PagedListView>(s, QStringLiteral("suggestionList"))->viewport(), Qt::LeftButton,
                          {}, button.center());
    }
    // Reads the stored row, dismissed or not, which the screen's list cannot show. The id must
    // exist, as the result is dereferenced directly.
    ProductSuggestionRow row(qint64 id) {
        return *sql::selectSingle<ProductSuggestionRow>(db().connection(), QStringLiteral("WHERE \"id\" = ?"),
                                                        {SqlValue(id)});
    }
};

TEST_F(ProductSuggestionsScreenTest, TheLastSeenTextCountsWholeDays) {
    struct Case {
        qint64 secondsAgo;
        const char* text;
    };
    const qint64 hour = 3600;
    // Days are counted in spans of 24 hours: 25 hours make one, and 6 days 23 hours still make
    // six. From exactly seven days on a date is shown. The two dates fit a kNow on 12 March of a
    // year without a leap day.
    const Case cases[] = {{23 * hour, "Today"},
                          {25 * hour, "Yesterday"},
                          {6 * 24 * hour + 23 * hour, "6 days ago"},
                          {7 * 24 * hour, "5 Mar"},
                          {40 * 24 * hour, "31 Jan"}};
    for (const Case& c : cases)
        EXPECT_EQ(ProductSuggestionsScreen::formatLastSeen(kNow.addSecs(-c.secondsAgo), kNow),
                  QString::fromLatin1(c.text))
            << c.secondsAgo;
}

TEST_F(ProductSuggestionsScreenTest, CardsShowTheirCountAsAWarningUntilFiveRequests) {
    signIn();
    suggest(QStringLiteral("Ghee"), 4, kNow.addSecs(-25 * 3600));
    // Stored second but asked for more often, so its place at the top comes from the count and not
    // from the order of storing.
    suggest(QStringLiteral("Amla Juice"), 5, kNow.addSecs(-3600));
    ProductSuggestionsScreen* s = screen();
    ASSERT_EQ(s->suggestions().size(), 2u);
    // Most asked for first.
    EXPECT_EQ(cardText(s, 0, "name"), QStringLiteral("Amla Juice"));
    EXPECT_EQ(cardText(s, 0, "count"), QStringLiteral("5×"));
    EXPECT_EQ(cardText(s, 0, "lastSeen"), QStringLiteral("Last seen: Today"));
    EXPECT_EQ(cardText(s, 1, "count"), QStringLiteral("4×"));
    EXPECT_EQ(cardText(s, 1, "lastSeen"), QStringLiteral("Last seen: Yesterday"));
    const auto colour = [&](int i) { return s->cardData(i, ActionCardDelegate::BadgeColourRole).value<QColor>(); };
    EXPECT_EQ(colour(0), ProductSuggestionsScreen::countColour(5));
    EXPECT_EQ(colour(1), ProductSuggestionsScreen::countColour(4));
    // Without this, the two colour checks above would also pass if both counts had the same
    // colour.
    EXPECT_NE(ProductSuggestionsScreen::countColour(4), ProductSuggestionsScreen::countColour(5));
    EXPECT_EQ(namedChild<QLabel>(s, QStringLiteral("pending"))->text(), QStringLiteral("2 pending"));
    EXPECT_FALSE(namedChild<QLabel>(s, QStringLiteral("pending"))->isHidden());
}

TEST_F(ProductSuggestionsScreenTest, ADismissalCanBeUndoneAndTheSuggestionComesBackAsItWas) {
    signIn();
    const qint64 ghee = suggest(QStringLiteral("Ghee"), 3, kNow.addSecs(-2 * 24 * 3600));
    suggest(QStringLiteral("Amla Juice"), 1);
    ProductSuggestionsScreen* s = screen();
    // Ghee, with three requests against one, is card 0, and action 1 dismisses it.
    ASSERT_TRUE(settled(s, [&] { clickAction(s, 0, 1); }));
    ASSERT_EQ(s->suggestions().size(), 1u);
    EXPECT_EQ(s->suggestions()[0].suggestedName, QStringLiteral("Amla Juice"));
    // The flag is read from the table, which shows that the dismissal was stored and not just
    // taken off the list.
    EXPECT_TRUE(row(ghee).isDismissed);
    EXPECT_EQ(snack(), QStringLiteral("\"Ghee\" dismissed."));
    QPushButton* undo = SnackBar::current(window.get())->actionButton();
    ASSERT_FALSE(undo->isHidden());
    EXPECT_EQ(undo->text(), QStringLiteral("UNDO"));

    ASSERT_TRUE(settled(s, [&] { undo->click(); }));
    ASSERT_EQ(s->suggestions().size(), 2u);
    // The same id at the top means the old row was reopened with its count and date, not replaced
    // by a new one.
    EXPECT_EQ(s->suggestions()[0].id, ghee);
    EXPECT_EQ(cardText(s, 0, "count"), QStringLiteral("3×"));
    EXPECT_EQ(cardText(s, 0, "lastSeen"), QStringLiteral("Last seen: 2 days ago"));
    EXPECT_FALSE(row(ghee).isDismissed);
}

TEST_F(ProductSuggestionsScreenTest, UndoAfterTheNameWasAskedForAgainKeepsOneOpenSuggestion) {
    signIn();
    const qint64 ghee = suggest(QStringLiteral("Ghee"), 3);
    ProductSuggestionsScreen* s = screen();
    ASSERT_TRUE(settled(s, [&] { clickAction(s, 0, 1); }));
    QPushButton* undo = SnackBar::current(window.get())->actionButton();
    // Asked for again in lower case while the first row is dismissed, the name gets an open row of
    // its own.
    db().productSuggestionDao().upsertSuggestion(QStringLiteral("ghee"), 1, QStringLiteral("pcs"), kVendor);
    ASSERT_TRUE(settled(s, [&] { undo->click(); }));
    ASSERT_EQ(s->suggestions().size(), 1u);
    // The newer row survives the undo and takes over the old requests: 3 + 1 = 4.
    EXPECT_NE(s->suggestions()[0].id, ghee);
    EXPECT_EQ(s->suggestions()[0].requestCount, 4);
}

TEST_F(ProductSuggestionsScreenTest, AddingOpensTheFormWithTheNameAndOnlyASaveClosesTheSuggestion) {
    signIn();
    const qint64 ghee = suggest(QStringLiteral("Ghee"), 2);
    ProductSuggestionsScreen* s = screen();

    // Left without saving: nothing changes.
    clickAction(s, 0, 0);
    // Read straight after the click, so the form has to open without waiting for a load.
    ASSERT_EQ(router->currentScreen()->objectName(), QStringLiteral("AddProductScreen"));
    const auto opening = lastOpened<AddProductScreen::Opening>(QStringLiteral("AddProductScreen"));
    ASSERT_TRUE(opening);
    EXPECT_EQ(opening->initialName, std::optional<QString>(QStringLiteral("Ghee")));
    // Closing the form without a result still makes the screen settle, so there is a signal to
    // wait for.
    ASSERT_TRUE(settled(s, [&] { router->maybePop(); }));
    EXPECT_EQ(s->suggestions().size(), 1u);
    EXPECT_FALSE(row(ghee).isAddedToInventory);

    clickAction(s, 0, 0);
    const Product saved = product(QStringLiteral("P-GHEE"), QStringLiteral("Ghee"));
    // The product handed back by the pop is what tells the screen that the form was saved.
    ASSERT_TRUE(settled(s, [&] { router->pop(kAddProductRoute, saved); }));
    EXPECT_TRUE(row(ghee).isAddedToInventory);
    // Added and dismissed are separate flags; a save must set the first and leave the second
    // alone.
    EXPECT_FALSE(row(ghee).isDismissed);
    EXPECT_TRUE(s->suggestions().empty());
    EXPECT_EQ(s->bodyState(), QStringLiteral("empty"));
    EXPECT_TRUE(namedChild<QLabel>(s, QStringLiteral("pending"))->isHidden());
    // It stays gone when read again.
    ASSERT_TRUE(settled(s, [&] { s->load(); }));
    EXPECT_TRUE(s->suggestions().empty());
}

TEST_F(ProductSuggestionsScreenTest, DeleteDismissesAndEnterAddsTheHighlightedCard) {
    signIn();
    suggest(QStringLiteral("Ghee"), 3);
    suggest(QStringLiteral("Amla Juice"), 1);
    ProductSuggestionsScreen* s = screen();
    auto* list = namedChild<PagedListView>(s, QStringLiteral("suggestionList"));
    list->setFocus();
    // Row 1 is Amla Juice, which has fewer requests, so Delete has to act on the highlighted row
    // and not on the first.
    list->setCurrentRow(1);
    ASSERT_TRUE(settled(s, [&] { QTest::keyClick(list, Qt::Key_Delete); }));
    ASSERT_EQ(s->suggestions().size(), 1u);
    EXPECT_EQ(s->suggestions()[0].suggestedName, QStringLiteral("Ghee"));

    // Set again explicitly, so Enter does not depend on where the highlight goes when a card is
    // removed.
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(router->currentScreen()->objectName(), QStringLiteral("AddProductScreen"));
    const auto opening = lastOpened<AddProductScreen::Opening>(QStringLiteral("AddProductScreen"));
    ASSERT_TRUE(opening);
    EXPECT_EQ(opening->initialName, std::optional<QString>(QStringLiteral("Ghee")));
    ASSERT_TRUE(settled(s, [&] { router->maybePop(); }));
}

TEST_F(ProductSuggestionsScreenTest, AFailedLoadShowsItsMessageWithARetry) {
    // Signed in, but the shop's file is not open.
    ctx().auth().setCurrentUser(testUser(kVendor));
    ProductSuggestionsScreen* s = screen();
    // A failed load also ends the loading state, which is why screen() returns here as usual.
    EXPECT_EQ(s->bodyState(), QStringLiteral("error"));
    EXPECT_EQ(s->errorLabel()->text(), DatabaseService::kNotInitialized);
    EXPECT_TRUE(namedChild<QLabel>(s, QStringLiteral("pending"))->isHidden());

    // The database has to be open before a suggestion can be stored, and both must happen before
    // the retry.
    onWorker([&] { ctx().database().initialize(kVendor); });
    suggest(QStringLiteral("Ghee"));
    ASSERT_TRUE(settled(s, [&] { s->findChild<QPushButton*>(QStringLiteral("retry"))->click(); }));
    EXPECT_EQ(s->bodyState(), QStringLiteral("list"));
    EXPECT_EQ(s->suggestions().size(), 1u);
}

} // namespace
