/*
 * Checks the low-stock screen at two levels. The static rules for class, progress and shortage run
 * on bare products built in memory, with no window or database. The screen tests store products
 * for the shop first and open the screen afterwards, since the list is read when the screen loads,
 * then compare cards, counts, filters and export tables. They take the router, window and database
 * from the shared catalogue fixture and wait for loading to end before reading anything. The last
 * test starts with the database closed, to tell a failed load from an empty list.
 */
#include <QLineEdit>
#include <QPushButton>

#include "catalogue_screen_fixture.h"
#include "database/core/table_ops.h"
#include "screens/catalogue/low_stock_screen.h"
#include "widgets/paged_list_view.h"
#include "support/named_child.h"

using namespace catalogue_screens;

namespace {

using StockClass = LowStockScreen::StockClass;

class LowStockScreenTest : public CatalogueScreenTest {
protected:
    // The base set-up runs first because the route is added to its router. The page is a bare
    // widget whose object name is all that the supplier test checks after clicking the reorder
    // button.
    void SetUp() override {
        CatalogueScreenTest::SetUp();
        router->addRoute(QStringLiteral("/smart-reorder"), [](const RouteRequest&) -> QWidget* {
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("SmartChallanScreen"));
            return w;
        });
    }
    // Opens the route and pumps events until loading ends, so callers can read cards and counts at
    // once. Store products before calling this; a later change needs another load(), as the last
    // test does.
    LowStockScreen* screen() {
        auto* s = open<LowStockScreen>(QStringLiteral("/low-stock"));
        EXPECT_TRUE(s);
        EXPECT_TRUE(processEventsUntil([&] { return !s->isLoading(); }));
        return s;
    }
    // Inserts the row straight through the SQL layer under the test shop's id, with nothing but id
    // and name filled in, which is enough for the name lookup.
    void supplier(const QString& id, const QString& name) {
        SuppliersCompanion s;
        s.supplierId = id;
        s.vendorId = kVendor;
        s.name = name;
        sql::insert(db().connection(), s);
    }
    // Turns the list into stock figures so that one comparison checks both which products are
    // listed and their order. Give the products distinct stocks, or a wrong order could go unseen.
    static QStringList stocks(const std::vector<Product>& products) {
        QStringList out;
        for (const Product& p : products) out << QString::number(p.totalStock);
        return out;
    }
};

// A product with just the two numbers the rules are tested on; the rest stays as the constructor
// leaves it.
Product at(int stock, int trigger) {
    Product p(kNow);
    p.totalStock = stock;
    p.reorderPolicy.triggerQuantity = trigger;
    return p;
}

// The critical limit is the trigger divided by four and rounded up: trigger 10 gives 2.5, so 3 is
// critical and 4 is low; trigger 5 gives 1.25, so 2 is still critical. Zero or negative stock is
// out of stock whatever the trigger, even a trigger of 0.
TEST(LowStockRules, AProductIsCriticalUpToAQuarterOfItsTriggerRoundedUp) {
    struct Case {
        int stock, trigger;
        StockClass expected;
    };
    const Case cases[] = {
        {3, 10, StockClass::critical}, {4, 10, StockClass::low},       {0, 10, StockClass::outOfStock},
        {-2, 10, StockClass::outOfStock}, {1, 1, StockClass::critical}, {1, 4, StockClass::critical},
        {2, 4, StockClass::low},       {2, 5, StockClass::critical},   {0, 0, StockClass::outOfStock},
        {-3, 0, StockClass::outOfStock},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LowStockScreen::classify(at(c.stock, c.trigger)), c.expected) << c.stock << "/" << c.trigger;
}

// Both shortages are trigger minus stock when a trigger is set: 10 − 3 = 7 and 10 − (−5) = 15.
// With trigger 0 and stock −3 the card gives 0 while the sheet gives 3. Progress is stock over
// trigger, held at 0 for negative stock; without a trigger it is 1 for stock 2 and 0 for none.
TEST(LowStockRules, WithoutATriggerTheCardShowsNoShortageButTheSheetCountsIt) {
    struct Case {
        int stock, trigger;
        double progress;
        int card, sheet;
    };
    const Case cases[] = {
        {0, 0, 0.0, 0, 0}, {-3, 0, 0.0, 0, 3}, {2, 0, 1.0, 0, 0}, {3, 10, 0.3, 7, 7}, {-5, 10, 0.0, 15, 15},
    };
    for (const Case& c : cases) {
        const Product p = at(c.stock, c.trigger);
        EXPECT_DOUBLE_EQ(LowStockScreen::progress(p), c.progress) << c.stock << "/" << c.trigger;
        EXPECT_EQ(LowStockScreen::cardShortage(p), c.card) << c.stock << "/" << c.trigger;
        EXPECT_EQ(LowStockScreen::sheetShortage(p), c.sheet) << c.stock << "/" << c.trigger;
    }
}

TEST_F(LowStockScreenTest, CardsAreSortedByClassThenStockAndCountsCoverEverything) {
    signIn();
    // Listed in this order: low at 6, critical at 3, out at 0, critical at 1, out at −2.
    const int stockOf[] = {6, 3, 0, 1, -2};
    // Neither this storing order nor the item names match the expected result, so the order seen
    // below has to come from the screen's own sorting.
    for (int i = 0; i < 5; ++i) store(product(QStringLiteral("P%1").arg(i), QStringLiteral("Item %1").arg(i), stockOf[i]));
    // Stock 50 lies above the trigger, so this product must appear neither among the cards nor in
    // "All (5)".
    store(product(QStringLiteral("OK"), QStringLiteral("Well stocked"), 50));
    LowStockScreen* s = screen();
    EXPECT_EQ(stocks(s->listed()), (QStringList{"-2", "0", "1", "3", "6"}));
    EXPECT_EQ(s->summaryCount(StockClass::outOfStock)->text(), QStringLiteral("2"));
    EXPECT_EQ(s->summaryCount(StockClass::critical)->text(), QStringLiteral("2"));
    EXPECT_EQ(s->summaryCount(StockClass::low)->text(), QStringLiteral("1"));
    EXPECT_EQ(s->chip(LowStockScreen::Filter::all)->text(), QStringLiteral("All (5)"));
    EXPECT_EQ(s->chip(LowStockScreen::Filter::critical)->text(), QStringLiteral("Critical (2)"));
    // Stops the test here if the number is wrong, as the lines below read cards by index.
    ASSERT_EQ(s->cardCount(), 5);
    EXPECT_EQ(s->cardText(0, QStringLiteral("badge")), QStringLiteral("OUT OF STOCK"));
    EXPECT_EQ(s->cardText(0, QStringLiteral("current")), QStringLiteral("-2 strip"));
    // The trigger is 10, so a stock of −2 is short by 10 − (−2) = 12.
    EXPECT_EQ(s->cardText(0, QStringLiteral("shortage")), QStringLiteral("+12 strip"));
    EXPECT_EQ(s->cardText(3, QStringLiteral("badge")), QStringLiteral("CRITICAL"));
    EXPECT_EQ(s->cardText(4, QStringLiteral("badge")), QStringLiteral("LOW"));
    EXPECT_EQ(s->cardText(4, QStringLiteral("mrp")), QStringLiteral("₹120.00"));

    // The filter cuts the cards and the PDF rows down to the two critical products, while the
    // footer and the summary line go on counting all five.
    s->setFilter(LowStockScreen::Filter::critical);
    EXPECT_EQ(stocks(s->listed()), (QStringList{"1", "3"}));
    EXPECT_EQ(s->pdfTable().rows.size(), 2u);
    EXPECT_EQ(s->pdfTable().footer, QStringLiteral("Out of Stock: 2  |  Critical: 2  |  Low: 1"));
    EXPECT_EQ(s->workbookTable().summaryLine,
              QStringLiteral("Out of Stock: 2  |  Critical: 2  |  Low: 1  |  Total: 5"));
}

TEST_F(LowStockScreenTest, SearchAndFilterNarrowTheListButNotTheCounts) {
    signIn();
    Product generic = product(QStringLiteral("G"), QStringLiteral("Crocin"), 2);
    generic.genericName = QStringLiteral("Paracetamol");
    store(generic);
    store(product(QStringLiteral("H"), QStringLiteral("Dettol"), 5));
    LowStockScreen* s = screen();
    // The text is part of the generic name but not of "Crocin", and is in capitals, so the match
    // must cover generic names and ignore case. No events are pumped before the check: the list
    // has to follow the text at once.
    namedChild<QLineEdit>(s, QStringLiteral("search"))->setText(QStringLiteral("PARACET"));
    ASSERT_EQ(s->cardCount(), 1);
    EXPECT_EQ(s->cardText(0, QStringLiteral("name")), QStringLiteral("Crocin"));
    EXPECT_EQ(s->cardText(0, QStringLiteral("generic")), QStringLiteral("Paracetamol"));
    EXPECT_EQ(s->chip(LowStockScreen::Filter::all)->text(), QStringLiteral("All (2)"));
    EXPECT_EQ(s->summaryCount(StockClass::low)->text(), QStringLiteral("1"));

    // Clearing the search first leaves the filter as the sole reason for the empty list. The
    // stocks are 2 and 5, so no product is out of stock.
    namedChild<QLineEdit>(s, QStringLiteral("search"))->clear();
    s->setFilter(LowStockScreen::Filter::outOfStock);
    EXPECT_EQ(s->bodyState(), QStringLiteral("empty"));
    EXPECT_EQ(s->emptyTitle(), QStringLiteral("No products match this filter"));
    // Products are loaded, so the exports stay offered; with none listed they have nothing to write.
    EXPECT_TRUE(namedChild<QPushButton>(s, QStringLiteral("exportExcel"))->isEnabled());
    EXPECT_TRUE(s->pdfTable().rows.empty());
    // One click has to bring the filter back to all and show both cards again.
    namedChild<QPushButton>(s, QStringLiteral("clearFilters"))->click();
    EXPECT_EQ(s->filter(), LowStockScreen::Filter::all);
    EXPECT_EQ(s->cardCount(), 2);
}

TEST_F(LowStockScreenTest, TheArrowsMoveThroughTheCardsAndTypingOnTheListSearchesIt) {
    signIn();
    store(product(QStringLiteral("A"), QStringLiteral("Amla"), 0));
    store(product(QStringLiteral("B"), QStringLiteral("Bandage"), 2));
    store(product(QStringLiteral("C"), QStringLiteral("Crocin"), 5));
    LowStockScreen* s = screen();
    ASSERT_EQ(s->cardCount(), 3);
    PagedListView* view = namedChild<PagedListView>(s, QStringLiteral("lowStockList"));
    EXPECT_EQ(view->currentRow(), 0);
    // From the search field as from the list; the highlight wraps at the ends.
    namedChild<QLineEdit>(s, QStringLiteral("search"))->setFocus();
    // The highlight starts on row 0, so two presses in the search field reach row 2, the last. One
    // more Down on the list wraps to 0, and Up from there wraps back to 2.
    QTest::keyClick(namedChild<QLineEdit>(s, QStringLiteral("search")), Qt::Key_Down);
    QTest::keyClick(namedChild<QLineEdit>(s, QStringLiteral("search")), Qt::Key_Down);
    EXPECT_EQ(view->currentRow(), 2);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->currentRow(), 0);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(view->currentRow(), 2);

    // All four keys are sent to the list, even once the search field has taken the focus, so the
    // list must pass each on; a lost first letter would leave "roc". The highlight then drops from
    // row 2 to row 0, the one card left.
    QTest::keyClicks(view, QStringLiteral("croc"));
    EXPECT_EQ(namedChild<QLineEdit>(s, QStringLiteral("search"))->text(), QStringLiteral("croc"));
    EXPECT_TRUE(namedChild<QLineEdit>(s, QStringLiteral("search"))->hasFocus());
    ASSERT_EQ(s->cardCount(), 1);
    EXPECT_EQ(s->cardText(0, QStringLiteral("name")), QStringLiteral("Crocin"));
    EXPECT_EQ(view->currentRow(), 0);
}

TEST_F(LowStockScreenTest, ThePreferredSupplierIsNamedOrReportedUnassigned) {
    signIn();
    supplier(QStringLiteral("S1"), QStringLiteral("Metro Pharma"));
    Product known = product(QStringLiteral("A"), QStringLiteral("Alpha"), 0);
    known.preferredSupplierId = QStringLiteral("S1");
    Product unknown = product(QStringLiteral("B"), QStringLiteral("Beta"), 1, 0);
    // No supplier is stored under this id, so the product must read as unassigned although its id
    // field is filled.
    unknown.preferredSupplierId = QStringLiteral("S-GONE");
    // Replaces the stock of 1 given above. At −3 Beta sorts ahead of Alpha at 0, and its trigger
    // of 0 makes the card show a dash where the sheet shows 3.
    unknown.totalStock = -3;
    store(known);
    store(unknown);
    LowStockScreen* s = screen();
    ASSERT_EQ(s->cardCount(), 2);
    EXPECT_EQ(s->cardText(0, QStringLiteral("name")), QStringLiteral("Beta"));
    EXPECT_EQ(s->cardText(0, QStringLiteral("supplier")), QStringLiteral("No supplier assigned"));
    EXPECT_EQ(s->cardText(0, QStringLiteral("shortage")), QStringLiteral("—"));
    EXPECT_EQ(s->cardText(1, QStringLiteral("supplier")), QStringLiteral("Metro Pharma"));
    const catalogue::WorkbookTable sheet = s->workbookTable();
    ASSERT_EQ(sheet.rows.size(), 2u);
    ASSERT_EQ(sheet.rows[0].size(), 11u);
    EXPECT_EQ(std::get<qint64>(sheet.rows[0][6]), 3); // the shortage, trigger 0 and stock −3
    // A blank cell is held as std::monostate, not as an empty string, so reading it with
    // std::get<QString> would throw.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(sheet.rows[0][1]));
    // The exports word a missing supplier differently from the card, which says "No supplier
    // assigned".
    EXPECT_EQ(std::get<QString>(sheet.rows[0][9]), QStringLiteral("Unassigned"));
    EXPECT_EQ(std::get<QString>(sheet.rows[1][9]), QStringLiteral("Metro Pharma"));
    EXPECT_EQ(s->pdfTable().rows[0][4], QStringLiteral("Unassigned"));
    EXPECT_EQ(s->pdfTable().rows[0][2], QStringLiteral("-3 strip"));

    s->smartReorderButton()->click();
    EXPECT_EQ(router->currentScreen()->objectName(), QStringLiteral("SmartChallanScreen"));
}

TEST_F(LowStockScreenTest, OnlyALoadThatSucceededSaysEverythingIsWellStocked) {
    // Signed in, but the shop's file is not open: a failure, not an empty shop.
    ctx().auth().setCurrentUser(testUser(kVendor));
    LowStockScreen* s = screen();
    EXPECT_EQ(s->bodyState(), QStringLiteral("error"));
    EXPECT_EQ(s->errorText(), DatabaseService::kNotInitialized);
    EXPECT_EQ(snack(), DatabaseService::kNotInitialized);
    EXPECT_EQ(SnackBar::current(window.get())->kind(), SnackBar::Kind::error);
    EXPECT_FALSE(namedChild<QPushButton>(s, QStringLiteral("exportExcel"))->isEnabled());

    onWorker([&] { ctx().database().initialize(kVendor); });
    store(product(QStringLiteral("OK"), QStringLiteral("Plenty"), 50));
    bool done = false;
    // Connected before load() so that the signal cannot be missed. The same screen is loaded
    // again, which shows that it recovers from the error state without being reopened.
    QObject::connect(s, &LowStockScreen::settled, [&] { done = true; });
    s->load();
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    EXPECT_EQ(s->bodyState(), QStringLiteral("empty"));
    // The one product has stock 50, so the list is empty after a load that worked. This title
    // differs from the one shown when a filter hides everything.
    EXPECT_EQ(s->emptyTitle(), QStringLiteral("All products are well stocked"));
}

} // namespace
