#include <QPushButton>

#include "catalogue_screen_fixture.h"
#include "screens/catalogue/product_suggestions_screen.h"

using namespace catalogue_screens;

namespace {

class ProductSuggestionsScreenTest : public CatalogueScreenTest {
protected:
    ProductSuggestionsScreen* screen() {
        auto* s = open<ProductSuggestionsScreen>(QStringLiteral("/product-suggestions"));
        EXPECT_TRUE(s);
        EXPECT_TRUE(processEventsUntil([&] { return !s->isLoading(); }));
        return s;
    }
    static bool settled(ProductSuggestionsScreen* s, const std::function<void()>& act) {
        bool done = false;
        const auto connection = QObject::connect(s, &ProductSuggestionsScreen::settled, [&] { done = true; });
        act();
        const bool ok = processEventsUntil([&] { return done; });
        QObject::disconnect(connection);
        return ok;
    }
    static QString cardText(ProductSuggestionsScreen* s, int index, const char* name) {
        const QLabel* label = s->card(index)->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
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
    suggest(QStringLiteral("Amla Juice"), 5, kNow.addSecs(-3600));
    ProductSuggestionsScreen* s = screen();
    ASSERT_EQ(s->suggestions().size(), 2u);
    // Most asked for first.
    EXPECT_EQ(cardText(s, 0, "name"), QStringLiteral("Amla Juice"));
    EXPECT_EQ(cardText(s, 0, "count"), QStringLiteral("5×"));
    EXPECT_EQ(cardText(s, 0, "lastSeen"), QStringLiteral("Last seen: Today"));
    EXPECT_EQ(cardText(s, 1, "count"), QStringLiteral("4×"));
    EXPECT_EQ(cardText(s, 1, "lastSeen"), QStringLiteral("Last seen: Yesterday"));
    const auto colour = [&](int i) {
        return s->card(i)->findChild<QLabel*>(QStringLiteral("count"))->property("colour").value<QColor>();
    };
    EXPECT_EQ(colour(0), ProductSuggestionsScreen::countColour(5));
    EXPECT_EQ(colour(1), ProductSuggestionsScreen::countColour(4));
    EXPECT_NE(ProductSuggestionsScreen::countColour(4), ProductSuggestionsScreen::countColour(5));
    EXPECT_EQ(s->pendingBadge()->text(), QStringLiteral("2 pending"));
    EXPECT_FALSE(s->pendingBadge()->isHidden());
}

TEST_F(ProductSuggestionsScreenTest, ADismissalCanBeUndoneAndTheSuggestionComesBackAsItWas) {
    signIn();
    const qint64 ghee = suggest(QStringLiteral("Ghee"), 3, kNow.addSecs(-2 * 24 * 3600));
    suggest(QStringLiteral("Amla Juice"), 1);
    ProductSuggestionsScreen* s = screen();
    ASSERT_TRUE(settled(s, [&] { s->dismissButton(0)->click(); }));
    ASSERT_EQ(s->suggestions().size(), 1u);
    EXPECT_EQ(s->suggestions()[0].suggestedName, QStringLiteral("Amla Juice"));
    EXPECT_TRUE(row(ghee).isDismissed);
    EXPECT_EQ(snack(), QStringLiteral("\"Ghee\" dismissed."));
    QPushButton* undo = SnackBar::current(window.get())->actionButton();
    ASSERT_FALSE(undo->isHidden());
    EXPECT_EQ(undo->text(), QStringLiteral("UNDO"));

    ASSERT_TRUE(settled(s, [&] { undo->click(); }));
    ASSERT_EQ(s->suggestions().size(), 2u);
    EXPECT_EQ(s->suggestions()[0].id, ghee);
    EXPECT_EQ(cardText(s, 0, "count"), QStringLiteral("3×"));
    EXPECT_EQ(cardText(s, 0, "lastSeen"), QStringLiteral("Last seen: 2 days ago"));
    EXPECT_FALSE(row(ghee).isDismissed);
}

TEST_F(ProductSuggestionsScreenTest, UndoAfterTheNameWasAskedForAgainKeepsOneOpenSuggestion) {
    signIn();
    const qint64 ghee = suggest(QStringLiteral("Ghee"), 3);
    ProductSuggestionsScreen* s = screen();
    ASSERT_TRUE(settled(s, [&] { s->dismissButton(0)->click(); }));
    QPushButton* undo = SnackBar::current(window.get())->actionButton();
    db().productSuggestionDao().upsertSuggestion(QStringLiteral("ghee"), 1, QStringLiteral("pcs"), kVendor);
    ASSERT_TRUE(settled(s, [&] { undo->click(); }));
    ASSERT_EQ(s->suggestions().size(), 1u);
    EXPECT_NE(s->suggestions()[0].id, ghee);
    EXPECT_EQ(s->suggestions()[0].requestCount, 4);
}

TEST_F(ProductSuggestionsScreenTest, AddingOpensTheFormWithTheNameAndOnlyASaveClosesTheSuggestion) {
    signIn();
    const qint64 ghee = suggest(QStringLiteral("Ghee"), 2);
    ProductSuggestionsScreen* s = screen();

    // Left without saving: nothing changes.
    s->addButton(0)->click();
    ASSERT_EQ(router->currentScreen()->objectName(), QStringLiteral("AddProductScreen"));
    const auto opening = lastOpened<AddProductScreen::Opening>(QStringLiteral("AddProductScreen"));
    ASSERT_TRUE(opening);
    EXPECT_EQ(opening->initialName, std::optional<QString>(QStringLiteral("Ghee")));
    ASSERT_TRUE(settled(s, [&] { router->maybePop(); }));
    EXPECT_EQ(s->suggestions().size(), 1u);
    EXPECT_FALSE(row(ghee).isAddedToInventory);

    s->addButton(0)->click();
    ASSERT_TRUE(settled(s, [&] { router->maybePop(true); }));
    EXPECT_TRUE(row(ghee).isAddedToInventory);
    EXPECT_FALSE(row(ghee).isDismissed);
    EXPECT_TRUE(s->suggestions().empty());
    EXPECT_EQ(s->bodyState(), QStringLiteral("empty"));
    EXPECT_TRUE(s->pendingBadge()->isHidden());
    // It stays gone when read again.
    ASSERT_TRUE(settled(s, [&] { s->load(); }));
    EXPECT_TRUE(s->suggestions().empty());
}

TEST_F(ProductSuggestionsScreenTest, AFailedLoadShowsItsMessageWithARetry) {
    // Signed in, but the shop's file is not open.
    ctx().auth().setCurrentUser(testUser(kVendor));
    ProductSuggestionsScreen* s = screen();
    EXPECT_EQ(s->bodyState(), QStringLiteral("error"));
    EXPECT_EQ(s->errorLabel()->text(), DatabaseService::kNotInitialized);
    EXPECT_TRUE(s->pendingBadge()->isHidden());

    onWorker([&] { ctx().database().initialize(kVendor); });
    suggest(QStringLiteral("Ghee"));
    ASSERT_TRUE(settled(s, [&] { s->findChild<QPushButton*>(QStringLiteral("retry"))->click(); }));
    EXPECT_EQ(s->bodyState(), QStringLiteral("list"));
    EXPECT_EQ(s->suggestions().size(), 1u);
}

} // namespace
