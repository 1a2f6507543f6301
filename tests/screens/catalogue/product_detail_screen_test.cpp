/*
 * Drives the product detail screen from a stored or handed-in product to the texts, tones, exports
 * and buttons it shows. A test signs in, writes products, batches or sale lines through the DAOs,
 * then opens the screen and waits for its load, so the data must be in place before opening. The
 * Batches and Sales lists are painted, so their texts are read from the item model, not from
 * labels. Deleting opens a modal dialog, which a timer queued beforehand answers from inside the
 * dialog's own event loop. What the screen hands back on closing is read through the fixture's
 * `popped`.
 */
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "catalogue_screen_fixture.h"
#include "database/daos/invoice_dao.h"
#include "database/mappers/invoice_mapper.h"
#include "models/invoice_line_item.h"
#include "screens/catalogue/product_detail_screen.h"
#include "widgets/confirmation_dialog.h"
#include "screens/catalogue/catalogue_routes.h"
#include "support/named_child.h"
#include "widgets/card_row_delegate.h"

using namespace catalogue_screens;

namespace {

// The texts each card of a tab's painted list shows, card by card.
std::vector<QStringList> cardTexts(QWidget* tab) {
    std::vector<QStringList> cards;
    // A tab that holds no item view gives an empty vector, so the caller's text checks fail
    // instead of the helper crashing.
    auto* view = qobject_cast<QAbstractItemView*>(tab);
    if (!view) return cards;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        QStringList texts;
        for (int role : {int(Qt::DisplayRole), int(CardRowDelegate::DetailRole), int(CardRowDelegate::TagRole),
                         int(CardRowDelegate::AmountRole), int(CardRowDelegate::AmountDetailRole)}) {
            const QString text = view->model()->index(row, 0).data(role).toString();
            // Empty roles are skipped, so a text's place in the list does not tell its role;
            // callers search by content instead.
            if (!text.isEmpty()) texts << text;
        }
        cards.push_back(texts);
    }
    return cards;
}

using Expiry = ProductDetailScreen::ExpiryState;
using Tone = ProductDetailScreen::Tone;

class ProductDetailScreenTest : public CatalogueScreenTest {
protected:
    // A batch of the test shop with 10 units received and `qty` left; no expiry means undated
    // stock. The id is derived from the number, so two batches with the same number would share
    // one id.
    ProductBatch batch(const QString& productId, const QString& number, std::optional<QDateTime> expiry, int qty = 6) {
        ProductBatch b(kNow.addDays(-30));
        b.batchId = QStringLiteral("B-") + number;
        b.productId = productId;
        b.vendorId = kVendor;
        b.batchNumber = number;
        b.expiryDate = std::move(expiry);
        b.quantityReceived = 10;
        b.quantityAvailable = qty;
        b.costPrice = 80;
        b.mrp = 120.5;
        return b;
    }
    void storeBatch(const ProductBatch& b) {
        db().productDao().upsertBatchWithoutTotal(ProductBatchMapper::toCompanion(b));
    }
    // Opens the screen with the product as given and waits for the load. Storing it is up to the
    // caller, and the two may differ on purpose: one test hands over a product that was never
    // stored, another an outdated copy.
    ProductDetailScreen* detail(const Product& p) {
        auto* screen = open<ProductDetailScreen>(kProductDetailRoute, p);
        EXPECT_TRUE(screen);
        EXPECT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
        return screen;
    }
    // Answers the confirmation that `act` opens and gives its message and warning texts.
    QStringList answerDelete(const std::function<void()>& act, bool confirm) {
        QStringList texts;
        // Queued before act() because the dialog blocks inside it: the timer fires in the dialog's
        // event loop, where the answer can be given. The lambda refers to this method's locals, so
        // act() has to run that loop before it returns.
        QTimer::singleShot(0, [&] {
            processEventsUntil([&] { return qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget()); });
            auto* dialog = qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget());
            // Without a dialog the texts stay empty, and the caller's check of the message then
            // fails.
            if (!dialog) return;
            // The labels are read before the click, since the click closes the dialog they belong
            // to.
            for (const QLabel* l : dialog->findChildren<QLabel*>()) texts << l->text();
            (confirm ? dialog->confirmButton() : dialog->cancelButton())->click();
        });
        act();
        return texts;
    }
    // Looks for a part of a text, as a dialog label may hold more than the sentence asked for.
    static bool mentions(const QStringList& texts, const QString& part) {
        for (const QString& t : texts)
            if (t.contains(part)) return true;
        return false;
    }
};

// Time left is counted in whole days. 25 hours make one day and are near expiry; 23 hours make
// none and get no badge, though the batch has not expired. 89 days is the last near value and 90
// is already outside; a moment in the past is expired.
TEST_F(ProductDetailScreenTest, NearExpiryMeansOneToEightyNineWholeDaysLeft) {
    struct Case {
        const char* what;
        std::optional<QDateTime> expiry;
        Expiry state;
    };
    const Case cases[] = {
        {"89 days", kNow.addDays(89), Expiry::nearExpiry},
        {"90 days", kNow.addDays(90), Expiry::none},
        {"one day and an hour", kNow.addSecs(25 * 3600), Expiry::nearExpiry},
        {"under a day", kNow.addSecs(23 * 3600), Expiry::none},
        {"an hour ago", kNow.addSecs(-3600), Expiry::expired},
        {"no expiry", std::nullopt, Expiry::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProductDetailScreen::expiryState(batch(QStringLiteral("P1"), QStringLiteral("X"), c.expiry), kNow),
                  c.state)
            << c.what;

    // On screen: the badges, and the undated batch's own wording.
    signIn();
    const Product p = store(product(QStringLiteral("P1"), QStringLiteral("Paracetamol 500")));
    storeBatch(batch(p.productId, QStringLiteral("OLD"), kNow.addDays(-2)));
    storeBatch(batch(p.productId, QStringLiteral("SOON"), kNow.addDays(89)));
    storeBatch(batch(p.productId, QStringLiteral("LATER"), kNow.addDays(90)));
    storeBatch(batch(p.productId, QStringLiteral("UNDATED"), std::nullopt, 4));
    ProductDetailScreen* screen = detail(p);
    ASSERT_EQ(screen->batches().size(), 4u);
    // Keyed by the "Batch: …" text so that the checks don't depend on the order of the cards. A
    // card without that text would land under an empty key.
    QMap<QString, QStringList> shown;
    for (const QStringList& texts : cardTexts(namedChild<QTabWidget>(screen, QStringLiteral("tabs"))->widget(1)))
        shown[texts.filter(QStringLiteral("Batch: ")).value(0)] = texts;
    EXPECT_TRUE(shown[QStringLiteral("Batch: OLD")].contains(QStringLiteral("EXPIRED")));
    EXPECT_TRUE(shown[QStringLiteral("Batch: SOON")].contains(QStringLiteral("NEAR EXPIRY")));
    EXPECT_FALSE(shown[QStringLiteral("Batch: LATER")].contains(QStringLiteral("NEAR EXPIRY")));
    const QStringList undated = shown[QStringLiteral("Batch: UNDATED")];
    EXPECT_TRUE(undated.contains(QStringLiteral("Expiry: No expiry (non-perishable)")));
    EXPECT_TRUE(undated.contains(QStringLiteral("4 strip")));
    EXPECT_TRUE(undated.contains(QStringLiteral("MRP: ₹120.50")));
    // An undated batch must get neither badge; a missing date is not to be taken for a past one.
    EXPECT_FALSE(undated.contains(QStringLiteral("EXPIRED")) || undated.contains(QStringLiteral("NEAR EXPIRY")));
    // The test clock stands at 12 March 2025, and 90 days on is 10 June.
    EXPECT_TRUE(shown[QStringLiteral("Batch: LATER")].contains(QStringLiteral("Expiry: Jun 10, 2025")));

    const catalogue::WorkbookTable book = screen->workbookExport();
    ASSERT_EQ(book.rows.size(), 4u);
    const catalogue::PdfTable pdf = screen->pdfExport();
    // Counts the undated rows while comparing the two exports row by row: both must list the
    // batches in the same order with the same expiry text, and just one of the four has none.
    int noExpiry = 0;
    for (size_t i = 0; i < 4; ++i) {
        noExpiry += std::get<QString>(book.rows[i][2]) == QStringLiteral("No expiry");
        EXPECT_EQ(pdf.rows[i][1], std::get<QString>(book.rows[i][2]));
    }
    EXPECT_EQ(noExpiry, 1);
}

// The stock card warns at the trigger itself, so 10 of 10 warns and 11 does not. The margin must
// be above 20 to be highlighted: 20 stays neutral, 20.5 does not. A missing GST rate shows a dash,
// unlike a margin of 0, which shows as "0.0%".
TEST_F(ProductDetailScreenTest, TheFigureCardsWarnAtTheTriggerAndHighlightAMarginAboveTwenty) {
    struct Case {
        int stock;
        double margin;
        std::optional<double> gst;
        Tone stockTone, marginTone;
        const char* marginText;
        const char* gstText;
    };
    const Case cases[] = {
        {10, 20, 18.0, Tone::warning, Tone::neutral, "20.0%", "18.0%"},
        {11, 20.5, 12.5, Tone::normal, Tone::highlighted, "20.5%", "12.5%"},
        {-3, 0, std::nullopt, Tone::warning, Tone::neutral, "0.0%", "—"},
    };
    signIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stock);
        // Handed in from elsewhere, not stored: the screen shows it as given.
        Product p = product(QStringLiteral("FOREIGN"), QStringLiteral("Shared Product"), c.stock, 10);
        p.margin = c.margin;
        p.gstRate = c.gst;
        ProductDetailScreen* screen = detail(p);
        EXPECT_EQ(screen->figureTone(QStringLiteral("Total Stock")), c.stockTone);
        EXPECT_EQ(screen->figureTone(QStringLiteral("Margin")), c.marginTone);
        EXPECT_EQ(screen->figureValue(QStringLiteral("Margin")), QString::fromUtf8(c.marginText));
        EXPECT_EQ(screen->figureValue(QStringLiteral("GST Rate")), QString::fromUtf8(c.gstText));
        EXPECT_EQ(screen->figureValue(QStringLiteral("Selling Price")), QStringLiteral("₹100.00"));
        // Without a rate the tax section drops the row altogether, while the figure card above
        // keeps its place with a dash.
        EXPECT_EQ(screen->sectionValue(QStringLiteral("Financial & Tax"), QStringLiteral("GST Rate")).has_value(),
                  c.gst.has_value());
        // Lets background work of this round's screen finish before the next round opens another.
        QThreadPool::globalInstance()->waitForDone();
    }
}

TEST_F(ProductDetailScreenTest, TheSectionsFollowTheCategoryAndTheStoredProductReplacesTheOneHandedIn) {
    signIn();
    Product stored = product(QStringLiteral("P1"), QStringLiteral("Dolo 650"));
    stored.category = ProductDetailScreen::kHealthCategory;
    stored.composition = QStringLiteral("Paracetamol");
    stored.strength = QStringLiteral("650 mg");
    // The first number is the smallest quantity and the second the percentage, shown below as
    // "5.0% off (Min 10)".
    stored.discountPolicy = {10, 5};
    // Zero months is a value of its own here and must read "No Warranty", not "0 months".
    stored.warrantyPolicy.warrantyPeriodMonths = 0;
    store(stored);
    // Same id but an older name: the screen is opened with this copy and must show the name from
    // the database once loaded.
    Product stale = stored;
    stale.name = QStringLiteral("Old Name");
    ProductDetailScreen* screen = detail(stale);
    EXPECT_EQ(screen->product().name, QStringLiteral("Dolo 650"));
    EXPECT_EQ(screen->sectionValue(QStringLiteral("Basic Information"), QStringLiteral("Composition")),
              QStringLiteral("Paracetamol"));
    EXPECT_EQ(screen->sectionValue(QStringLiteral("Basic Information"), QStringLiteral("Barcode")),
              QStringLiteral("N/A"));
    EXPECT_EQ(screen->sectionValue(QStringLiteral("Customer Policies"), QStringLiteral("Bulk Discount")),
              QStringLiteral("5.0% off (Min 10)"));
    EXPECT_EQ(screen->sectionValue(QStringLiteral("Customer Policies"), QStringLiteral("Warranty Period")),
              QStringLiteral("No Warranty"));
    EXPECT_EQ(screen->sectionValue(QStringLiteral("Inventory & Storage"), QStringLiteral("Reorder (Min Stock)")),
              QStringLiteral("10 strip"));

    Product grocery = product(QStringLiteral("P2"), QStringLiteral("Rice"));
    grocery.category = QStringLiteral("Grocery");
    // Composition is filled in on purpose. Its row must still be missing below, which proves that
    // the category decides and not an empty value.
    grocery.composition = QStringLiteral("Rice");
    store(grocery);
    screen = detail(grocery);
    EXPECT_FALSE(screen->sectionValue(QStringLiteral("Basic Information"), QStringLiteral("Composition")));
    EXPECT_FALSE(screen->sectionValue(QStringLiteral("Basic Information"), QStringLiteral("Strength")));
    EXPECT_EQ(screen->sectionValue(QStringLiteral("Regulatory & Supply"), QStringLiteral("Schedule Type")),
              QStringLiteral("Schedule OTC"));
    EXPECT_FALSE(screen->sectionValue(QStringLiteral("Category Attributes"), QStringLiteral("Colour")));
}

TEST_F(ProductDetailScreenTest, WithoutBatchesTheTabSaysSoAndNothingCanBeExported) {
    signIn();
    const Product p = store(product(QStringLiteral("P1"), QStringLiteral("Paracetamol 500")));
    ProductDetailScreen* screen = detail(p);
    QStringList texts;
    // With no batches the tab shows a message in ordinary labels, so the texts come from child
    // widgets here and not from cardTexts().
    for (const QLabel* l : namedChild<QTabWidget>(screen, QStringLiteral("tabs"))->widget(1)->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("No active batches found")));
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("exportExcel"))->isEnabled());
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("exportPdf"))->isEnabled());

    storeBatch(batch(p.productId, QStringLiteral("B1"), kNow.addDays(200)));
    // Opened again because the first screen loaded before the batch was stored.
    screen = detail(p);
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("exportExcel"))->isEnabled());
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("exportPdf"))->isEnabled());
    EXPECT_EQ(namedChild<QTabWidget>(screen, QStringLiteral("tabs"))->tabText(1), QStringLiteral("Batches"));
}

TEST_F(ProductDetailScreenTest, TheSalesTabListsTheLastSalesNewestFirst) {
    signIn();
    const Product p = store(product(QStringLiteral("P1"), QStringLiteral("Paracetamol 500")));
    for (int i = 0; i < 12; ++i) {
        // L0 is twelve hours old and L11 one hour, so a higher number means a newer sale. Of the
        // twelve the screen keeps ten: L11 comes first, and L0 and L1 fall off the end.
        InvoiceLineItem line(kNow.addSecs(-3600 * (12 - i)));
        line.lineItemId = QStringLiteral("L%1").arg(i);
        // The number is padded to two digits, so the last id is INV-00000011. The card shows its
        // last six characters, "000011".
        line.invoiceId = QStringLiteral("INV-000000%1").arg(i, 2, 10, QLatin1Char('0'));
        line.vendorId = kVendor;
        line.productId = p.productId;
        line.orderedQuantity = 2;
        line.unit = QStringLiteral("strip");
        // Each amount differs, so ₹211.00 can come from L11 alone: 200 + 11.
        line.amount = 200 + i;
        db().invoiceDao().upsertLineItem(InvoiceLineItemMapper::toCompanion(line));
    }
    ProductDetailScreen* screen = detail(p);
    ASSERT_EQ(screen->sales().size(), 10u);
    EXPECT_EQ(screen->sales()[0].lineItemId, QStringLiteral("L11"));
    QStringList texts;
    for (const QStringList& card : cardTexts(namedChild<QTabWidget>(screen, QStringLiteral("tabs"))->widget(2)))
        texts << card;
    EXPECT_TRUE(texts.contains(QStringLiteral("Qty: 2.0 strip")));
    EXPECT_TRUE(texts.contains(QStringLiteral("ID: 000011")));
    EXPECT_TRUE(texts.contains(QStringLiteral("₹211.00")));
    // One hour before the test clock's 10:30.
    EXPECT_TRUE(texts.contains(QStringLiteral("Sold on Mar 12, 2025 09:30")));
}

TEST_F(ProductDetailScreenTest, ADeleteAsksFirstWarnsOfStockAndClosesWithTrue) {
    struct Case {
        int stock;
        bool confirm;
        bool warned;
    };
    // Stock with consent, no stock with consent, and stock with refusal: the warning depends on
    // the stock and not on the answer.
    for (const Case& c : {Case{12, true, true}, Case{0, true, false}, Case{12, false, true}}) {
        SCOPED_TRACE(c.stock);
        signIn();
        // Clears the last round's result, which would otherwise pass for this round's.
        popped.reset();
        // The letter keeps the two rounds with stock 12 apart. Without it the refused delete would
        // work on the id that the first round has already deleted.
        const Product p = store(product(QStringLiteral("P-%1").arg(c.stock) + (c.confirm ? u'y' : u'n'),
                                        QStringLiteral("Paracetamol 500"), c.stock));
        ProductDetailScreen* screen = detail(p);
        bool finished = false;
        QObject::connect(screen, &ProductDetailScreen::deleteFinished, [&] { finished = true; });
        const QStringList texts =
            answerDelete([&] { namedChild<QPushButton>(screen, QStringLiteral("delete"))->click(); }, c.confirm);
        EXPECT_TRUE(mentions(texts, QStringLiteral("Are you sure you want to delete \"Paracetamol 500\"? This action "
                                                   "cannot be undone.")));
        EXPECT_EQ(mentions(texts, QStringLiteral("This product still has 12 units in stock.")), c.warned);
        // Checked apart from the full sentence, so that a warning with another number, such as "0
        // units in stock", fails the round without stock.
        EXPECT_EQ(mentions(texts, QStringLiteral("units in stock")), c.warned);
        if (!c.confirm) {
            EXPECT_EQ(router->currentScreen(), screen);
            // After a refusal the screen stays on top and the row is untouched. Nothing is waited
            // for, since no delete was started.
            EXPECT_FALSE(db().productDao().getProductById(kVendor, p.productId)->isDeleted);
            continue;
        }
        ASSERT_TRUE(processEventsUntil([&] { return finished; }));
        ASSERT_TRUE(popped.as<bool>().has_value());
        EXPECT_EQ(popped.as<bool>(), std::optional<bool>(true));
        EXPECT_EQ(snack(), QStringLiteral("Product deleted successfully"));
        // The success message is shown in the error style, so the kind can't be used to tell
        // success from failure; the text has to be checked.
        EXPECT_EQ(SnackBar::current(window.get())->kind(), SnackBar::Kind::error);
        // Deleting marks the row and does not remove it, so the DAO still finds the product by its
        // id.
        EXPECT_TRUE(db().productDao().getProductById(kVendor, p.productId)->isDeleted);
    }
}

TEST_F(ProductDetailScreenTest, AFailedDeleteSaysSoAndKeepsTheScreen) {
    signIn();
    const Product p = store(product(QStringLiteral("P1"), QStringLiteral("Paracetamol 500"), 0));
    ProductDetailScreen* screen = detail(p);
    // With the table renamed, the delete fails in the database itself. It is renamed only after
    // the screen has loaded, or the load would fail instead.
    db().connection().execute(QStringLiteral("ALTER TABLE products RENAME TO products_away"));
    bool finished = false;
    QObject::connect(screen, &ProductDetailScreen::deleteFinished, [&] { finished = true; });
    answerDelete([&] { namedChild<QPushButton>(screen, QStringLiteral("delete"))->click(); }, true);
    // deleteFinished has to come after a failure too; without it the wait would run out.
    ASSERT_TRUE(processEventsUntil([&] { return finished; }));
    // The table gets its name back before the checks, since the last one reads the product from
    // it.
    db().connection().execute(QStringLiteral("ALTER TABLE products_away RENAME TO products"));
    EXPECT_EQ(router->currentScreen(), screen);
    EXPECT_FALSE(popped.as<bool>().has_value());
    EXPECT_FALSE(screen->isLoading());
    // The wording of the failure is left open: some message must be shown, but not the one for
    // success.
    EXPECT_FALSE(snack().isEmpty());
    EXPECT_NE(snack(), QStringLiteral("Product deleted successfully"));
    EXPECT_FALSE(db().productDao().getProductById(kVendor, p.productId)->isDeleted);
}

// The exports go with the view right, and edit and delete each with their own. The edit round has
// no view right, so it shows the edit button without the exports.
TEST_F(ProductDetailScreenTest, TheActionsFollowTheUsersRights) {
    struct Case {
        const char* what;
        QStringList permissions;
        bool exports, edit, remove;
    };
    const Case cases[] = {
        {"view", {QStringLiteral("inventory_view")}, true, false, false},
        {"edit", {QStringLiteral("inventory_edit")}, false, true, false},
        {"delete", {QStringLiteral("inventory_view"), QStringLiteral("inventory_delete")}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signIn(QStringLiteral("cashier"), c.permissions);
        const Product p = store(product(QStringLiteral("P1"), QStringLiteral("Paracetamol 500")));
        ProductDetailScreen* screen = detail(p);
        // isVisibleTo asks whether the button would show if the screen did, so the result doesn't
        // depend on the window's state. The export buttons exist but are hidden; edit and delete
        // are not created at all without the right, hence the null checks below.
        EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("exportExcel"))->isVisibleTo(screen), c.exports);
        EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("exportPdf"))->isVisibleTo(screen), c.exports);
        EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("edit")) != nullptr, c.edit);
        EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("delete")) != nullptr, c.remove);
        QThreadPool::globalInstance()->waitForDone();
    }
}

TEST_F(ProductDetailScreenTest, AnEditThatSavesLoadsTheProductAgain) {
    signIn();
    Product p = store(product(QStringLiteral("P1"), QStringLiteral("Paracetamol 500")));
    ProductDetailScreen* screen = detail(p);
    namedChild<QPushButton>(screen, QStringLiteral("edit"))->click();
    ASSERT_EQ(router->currentScreen()->objectName(), QStringLiteral("AddProductScreen"));
    // What the form's route was opened with; it must carry the product, or the form would open as
    // a new one.
    const auto opening = lastOpened<AddProductScreen::Opening>(QStringLiteral("AddProductScreen"));
    ASSERT_TRUE(opening && opening->product);
    EXPECT_EQ(opening->product->productId, p.productId);
    p.name = QStringLiteral("Paracetamol 650");
    store(p);
    // Closes the form with no result although the stored name has changed. The detail screen must
    // keep the old name, as a form left without saving causes no reload.
    ASSERT_TRUE(router->maybePop());
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->product().name, QStringLiteral("Paracetamol 500"));

    namedChild<QPushButton>(screen, QStringLiteral("edit"))->click();
    // Handing back a product is what tells the detail screen that something was saved. It then
    // reads the name from the database, where it was changed above.
    ASSERT_TRUE(router->pop(kAddProductRoute, p));
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(screen->product().name, QStringLiteral("Paracetamol 650"));
    // The name label's tool tip has to follow the reload as well.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("name"))->toolTip(), QStringLiteral("Paracetamol 650"));
}

} // namespace
