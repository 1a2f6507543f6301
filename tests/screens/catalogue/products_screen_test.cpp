/*
 * Exercises the product list from loading to export: paging, delayed search, keyboard and mouse,
 * permissions, layout widths and the files it writes. The tests fill the database, open the list
 * and wait for its first page, then act on real widgets and compare cards, labels and counters.
 * Reload and request counters show how often the screen went to the database, which the listed
 * products alone could not tell. Loads run in the background, so a test has to settle the screen
 * before it reads a result, except where it checks what happens at once.
 */
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QSet>

#include "widgets/paged_list_view.h"
#include "screens/catalogue/product_row_delegate.h"

#include "catalogue_screen_fixture.h"
#include "screens/catalogue/product_detail_screen.h"
#include "screens/catalogue/products_screen.h"
#include "support/pdf_tools.h"
#include "support/recording_file_services.h"
#include "support/xlsx_reader.h"
#include "support/named_child.h"

using namespace catalogue_screens;

namespace {

class ProductsScreenTest : public CatalogueScreenTest {
protected:
    // Opens a new screen on each call, so products stored beforehand are in its first load. Just
    // the first page is there on return.
    ProductsScreen* list() {
        auto* screen = open<ProductsScreen>(QStringLiteral("/products"));
        EXPECT_TRUE(screen);
        EXPECT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
        return screen;
    }
    // Scrolls to the end and waits for the page that asks for, if any.
    static void nextPage(ProductsScreen* screen) {
        scrollToEnd(namedChild<PagedListView>(screen, QStringLiteral("productList")));
        // Where the last page is already in, nothing is loading and the wait ends at once.
        processEventsUntil([&] { return !screen->isLoadingMore(); });
    }
    // The suggestions chip's text: the count of suggestions still open, as the list shows it.
    static QString suggestionsShown(ProductsScreen* screen) {
        // The text can be read while the chip is hidden, which lets a test tell a count of zero
        // from a count not yet loaded.
        return namedChild<QPushButton>(screen, QStringLiteral("suggestionsChip"))->text();
    }
    // Waits until no reload is waiting or running.
    static bool settle(ProductsScreen* screen) {
        // The search pause has to be part of the condition: during it nothing is loading yet, and
        // a wait on the loads alone would end before the typed search began.
        return processEventsUntil(
            [&] { return !screen->isLoading() && !screen->isLoadingMore() && !screen->isSearchPausing(); });
    }
    // A click on the card at `index`, or on its edit button.
    static void clickCard(ProductsScreen* screen, int index) {
        // A list view may put its layout off until later. Laying out now makes the card's
        // rectangle match what the click will hit.
        namedChild<PagedListView>(screen, QStringLiteral("productList"))->doItemsLayout();
        QTest::mouseClick(namedChild<PagedListView>(screen, QStringLiteral("productList"))->viewport(), Qt::LeftButton,
                          {}, screen->cardRect(index).center());
    }
    static void clickEdit(ProductsScreen* screen, int index) {
        namedChild<PagedListView>(screen, QStringLiteral("productList"))->doItemsLayout();
        // There is no rectangle when the user may not edit, so the click needs a user with that
        // right.
        const std::optional<QRect> button = screen->editButtonRect(index);
        ASSERT_TRUE(button);
        QTest::mouseClick(namedChild<PagedListView>(screen, QStringLiteral("productList"))->viewport(), Qt::LeftButton,
                          {}, button->center());
    }
    // Keeps the order of the list and any repeated id, so callers can check for duplicates.
    static QStringList ids(const ProductsScreen* screen) {
        QStringList out;
        for (const Product& p : screen->products()) out << p.productId;
        return out;
    }
};

TEST_F(ProductsScreenTest, EachProductShowsItsStockColourAndOnlyAnEmptyShelfIsAStockOut) {
    struct Case {
        const char* id;
        int stock;
        catalogue::StockLevel level;
    };
    // The trigger is 10 for each product: a stock of 10 is already low and 11 is healthy. A stock
    // of -1 counts as low, not as out, so just one of the four is a stock-out.
    const Case cases[] = {{"A-EMPTY", 0, catalogue::StockLevel::out},
                          {"B-AT-TRIGGER", 10, catalogue::StockLevel::low},
                          {"C-ABOVE", 11, catalogue::StockLevel::healthy},
                          {"D-NEGATIVE", -1, catalogue::StockLevel::low}};
    signIn();
    for (const Case& c : cases) {
        const Product p = store(product(QString::fromLatin1(c.id), QString::fromLatin1(c.id), c.stock, 10));
        EXPECT_EQ(catalogue::stockLevel(p), c.level) << c.id;
    }
    ProductsScreen* screen = list();
    ASSERT_EQ(screen->products().size(), 4u);
    // Ids and names are equal and alphabetical, so card i is expected to show cases[i].
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(screen->cardData(i, ProductRowDelegate::AccentRole).value<QColor>(),
                  catalogue::stockColour(cases[i].level))
            << cases[i].id;
        EXPECT_EQ(screen->cardData(i, ProductRowDelegate::FigureRole).toString(),
                  QStringLiteral("▣ %1 UNITS").arg(cases[i].stock));
    }
    // Keeps the colour checks above meaningful, as equal colours would hide a mix-up of the two
    // levels.
    EXPECT_NE(catalogue::stockColour(catalogue::StockLevel::out), catalogue::stockColour(catalogue::StockLevel::low));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("stockOuts"))->text(), QStringLiteral("1"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("activeSkus"))->text(), QStringLiteral("4"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("summary"))->text(),
              QStringLiteral("Managing 4 items in stock."));
}

// In the home shell the list has the window less its menu: on a 1280-pixel window, three cards of
// long-named products still share the page, their names cut, without a sideways scroll.
TEST_F(ProductsScreenTest, ThreeCardsOfLongNamesShareAPageAsNarrowAsTheShellsContent) {
    signIn();
    for (const char* id : {"P1", "P2", "P3"}) {
        Product p =
            product(QString::fromLatin1(id), QStringLiteral("Adhesive Bandage Strips Extra Long Pack Of Sixty"));
        p.genericName = QStringLiteral("Chlorhexidine Gluconate And Cetrimide Antiseptic Solution");
        store(p);
    }
    ProductsScreen* screen = list();
    window->resize(1280, 800);
    ASSERT_TRUE(processEventsUntil([&] { return screen->columns() == 3; }));
    // The room the shell leaves it, beside its 260-pixel menu.
    PagedListView* view = namedChild<PagedListView>(screen, QStringLiteral("productList"));
    // 1280 less the 260-pixel menu leaves 1020, and a further 40 off gives the 980 that the wait
    // below looks for.
    view->setFixedWidth(1020 - 40);
    // The three cards stand side by side on one row, inside the list.
    ASSERT_TRUE(processEventsUntil([&] {
        // The new width arrives through the event loop, so the layout is done again on each try
        // until both the width and the row are right.
        view->doItemsLayout();
        return view->width() == 980 && screen->cardRect(2).top() == screen->cardRect(0).top();
    }));
    // Equal tops alone would allow cards to overlap, so the third must also start right of the
    // second and end inside the viewport.
    EXPECT_GT(screen->cardRect(2).left(), screen->cardRect(1).right());
    EXPECT_LT(screen->cardRect(2).right(), view->viewport()->width());
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    const QString name = screen->shownName(0);
    EXPECT_TRUE(name.endsWith(QStringLiteral("…"))) << name.toStdString();
    // The painted name is cut with an ellipsis, while the tooltip still carries the whole of it.
    EXPECT_EQ(screen->cardData(0, Qt::ToolTipRole).toString(),
              QStringLiteral("Adhesive Bandage Strips Extra Long Pack Of Sixty"));
}

TEST_F(ProductsScreenTest, PagesOfTwentyAreAskedForUntilAShortOneComesBack) {
    struct Case {
        int stored;
        std::vector<size_t> sizes; // after the first page and after each scroll to the end
        int requests;
    };
    // With 20 stored, the first page is full and cannot show that it is the last, so a second
    // request comes back empty. With 19, the short first page ends it after one. With 45, pages of
    // 20, 20 and 5 take three requests, and the last scroll asks for nothing.
    for (const Case& c : {Case{20, {20, 20, 20}, 2}, Case{19, {19, 19}, 1}, Case{45, {20, 40, 45, 45}, 3}}) {
        SCOPED_TRACE(c.stored);
        signIn();
        // Rows from the round before would change the page sizes, so each round starts from an
        // empty table.
        db().connection().execute(QStringLiteral("DELETE FROM products"));
        storeMany(c.stored);
        ProductsScreen* screen = list();
        ASSERT_TRUE(screen);
        for (size_t step = 0; step < c.sizes.size(); ++step) {
            if (step > 0) nextPage(screen);
            EXPECT_EQ(screen->products().size(), c.sizes[step]) << step;
        }
        EXPECT_FALSE(screen->hasMore());
        EXPECT_EQ(screen->requestCount(), c.requests);
        const QStringList listed = ids(screen);
        // Counting distinct ids catches a product that two pages both contain, which the list's
        // size would not show.
        EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()).size(), c.stored);
        // Lets background work finish before the next round signs in again and empties the table.
        QThreadPool::globalInstance()->waitForDone();
    }
}

TEST_F(ProductsScreenTest, TypingReloadsOnceHalfASecondAfterTheLastKeyAndClearingReloadsAtOnce) {
    signIn();
    storeMany(5);
    store(product(QStringLiteral("X1"), QStringLiteral("Zinc Tablets")));
    ProductsScreen* screen = list();
    const int reloads = screen->reloadCount();
    // Keys come 60 milliseconds apart, well inside the pause, so each one restarts it and no
    // reload has begun after the third.
    QTest::keyClicks(screen->searchField(), QStringLiteral("zin"), Qt::NoModifier, 60);
    EXPECT_EQ(screen->reloadCount(), reloads);
    EXPECT_TRUE(screen->isSearchPausing());
    EXPECT_GT(screen->searchPauseLeftMs(), 0);
    EXPECT_LE(screen->searchPauseLeftMs(), ProductsScreen::kSearchDelayMs);
    ASSERT_TRUE(processEventsUntil([&] { return screen->reloadCount() == reloads + 1; }));
    ASSERT_TRUE(settle(screen));
    // Waits past a whole further pause, so that a second, late reload would show up in the count.
    QTest::qWait(ProductsScreen::kSearchDelayMs + 100);
    EXPECT_EQ(screen->reloadCount(), reloads + 1);
    ASSERT_EQ(screen->products().size(), 1u);
    EXPECT_EQ(screen->products()[0].name, QStringLiteral("Zinc Tablets"));
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("clearSearch"))->isHidden());

    namedChild<QPushButton>(screen, QStringLiteral("clearSearch"))->click();
    // Checked without running the event loop in between: clearing has to start the reload itself,
    // not set off the pause again.
    EXPECT_EQ(screen->reloadCount(), reloads + 2);
    EXPECT_FALSE(screen->isSearchPausing());
    ASSERT_TRUE(settle(screen));
    EXPECT_EQ(screen->products().size(), 6u);
    // Still the same count after settling, so emptying the field did not queue another search as
    // well.
    EXPECT_EQ(screen->reloadCount(), reloads + 2);
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("clearSearch"))->isHidden());
}

TEST_F(ProductsScreenTest, OverlappingReloadsListEachProductOnceAndOnlyWhatTheLastOneAskedFor) {
    signIn();
    storeMany(45);
    for (int i = 1; i <= 5; ++i) store(product(QStringLiteral("Z%1").arg(i), QStringLiteral("Zinc %1").arg(i)));
    ProductsScreen* screen = list();
    ASSERT_EQ(screen->products().size(), 20u);
    // A next page of the whole catalogue on its way, then a typed search whose reload starts together
    // with a refresh and a save in the form.
    scrollToEnd(namedChild<PagedListView>(screen, QStringLiteral("productList")));
    // The helper nextPage would wait for this page to arrive. Here it must still be on its way
    // when the search starts.
    ASSERT_TRUE(screen->isLoadingMore());
    clickEdit(screen, 0);
    ASSERT_EQ(router->currentScreen()->objectName(), QStringLiteral("AddProductScreen"));
    bool fired = false;
    QObject::connect(screen, &ProductsScreen::reloading, screen, [&] {
        // The hook acts once, and just for the reload of the finished search text. Refresh and the
        // form's result start reloads of their own, so the flag has to be set before them or the
        // hook would call itself again.
        if (fired || screen->searchField()->text() != QStringLiteral("zinc")) return;
        fired = true;
        screen->findChild<QPushButton*>(QStringLiteral("refresh"))->click();
        router->pop(kAddProductRoute, product(QStringLiteral("P-SAVED"), QStringLiteral("Saved")));
    });
    // The keys are sent straight to the field, so typing works although the form lies on top of
    // the list.
    QTest::keyClicks(screen->searchField(), QStringLiteral("zinc"));
    ASSERT_TRUE(processEventsUntil([&] { return fired; }));
    EXPECT_EQ(router->currentScreen(), screen);
    ASSERT_TRUE(settle(screen));
    QStringList listed = ids(screen);
    listed.sort();
    // A late answer from the earlier page or from an overtaken reload would bring in other ids or
    // list a Z product twice.
    EXPECT_EQ(listed, (QStringList{"Z1", "Z2", "Z3", "Z4", "Z5"}));
    EXPECT_FALSE(screen->hasMore());

    // Cleared, the whole catalogue pages on from where its first page ended.
    namedChild<QPushButton>(screen, QStringLiteral("clearSearch"))->click();
    ASSERT_TRUE(settle(screen));
    nextPage(screen);
    nextPage(screen);
    listed = ids(screen);
    // Pages of 20, 20 and 10 make the 45 + 5 products stored. The product popped from the form was
    // never stored, so it does not count.
    EXPECT_EQ(listed.size(), 50);
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()).size(), 50);
}

// Records the keys that reach a widget past its children.
class KeysSeen : public QObject {
public:
    QList<int> keys;
    bool eventFilter(QObject*, QEvent* event) override {
        // Installed on the screen, the filter sees a key of the list just when the list has
        // ignored it and Qt passes it on to the parent. Returning false lets the key travel
        // further.
        if (event->type() == QEvent::KeyPress) keys << static_cast<QKeyEvent*>(event)->key();
        return false;
    }
};

TEST_F(ProductsScreenTest, TheKeyboardMovesThroughTheCardsOpensOneAndTypingOnTheListSearchesIt) {
    signIn();
    storeMany(3);
    store(product(QStringLiteral("X1"), QStringLiteral("Zinc Tablets")));
    ProductsScreen* screen = list();
    ASSERT_EQ(screen->products().size(), 4u);
    PagedListView* view = namedChild<PagedListView>(screen, QStringLiteral("productList"));
    view->setFocus();
    // Taking the focus highlights the first card, so the arrows have a place to start from.
    EXPECT_EQ(view->currentRow(), 0);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Up);
    // From row 0, two steps down and one up end on row 1, the second product, P002.
    EXPECT_EQ(view->currentRow(), 1);
    QTest::keyClick(view, Qt::Key_Return);
    auto* detail = qobject_cast<ProductDetailScreen*>(router->currentScreen());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->product().productId, QStringLiteral("P002"));
    ASSERT_TRUE(router->maybePop());

    // Escape is the window's, not the list's.
    KeysSeen seen;
    screen->installEventFilter(&seen);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(seen.keys.contains(Qt::Key_Escape));
    screen->removeEventFilter(&seen);

    // Letters typed on the list go on in the search field, which searches after the pause; the
    // field's arrows and Enter drive the list.
    const int reloads = screen->reloadCount();
    view->setFocus();
    // The three letters are all sent to the list, even after the focus has moved to the field, and
    // must still arrive there complete and in order.
    QTest::keyClicks(view, QStringLiteral("zin"));
    EXPECT_EQ(screen->searchField()->text(), QStringLiteral("zin"));
    EXPECT_TRUE(screen->searchField()->hasFocus());
    EXPECT_TRUE(screen->isSearchPausing());
    ASSERT_TRUE(settle(screen));
    // Three letters make one reload, as they do when typed in the field itself.
    EXPECT_EQ(screen->reloadCount(), reloads + 1);
    ASSERT_EQ(screen->products().size(), 1u);
    // Enter in the field opens the highlighted card, here the single match, without a move back to
    // the list.
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    detail = qobject_cast<ProductDetailScreen*>(router->currentScreen());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->product().productId, QStringLiteral("X1"));
}

TEST_F(ProductsScreenTest, WithoutTheRightToSearchTypingOnTheListSearchesNothing) {
    // May view the inventory but has no right to search it.
    signIn(QStringLiteral("cashier"), {QStringLiteral("inventory_view")});
    storeMany(3);
    ProductsScreen* screen = list();
    const int reloads = screen->reloadCount();
    namedChild<PagedListView>(screen, QStringLiteral("productList"))->setFocus();
    QTest::keyClicks(namedChild<PagedListView>(screen, QStringLiteral("productList")), QStringLiteral("zin"));
    EXPECT_TRUE(screen->searchField()->text().isEmpty());
    // No pause means no search is waiting either, so the unchanged count below is not just read
    // too early.
    EXPECT_FALSE(screen->isSearchPausing());
    EXPECT_EQ(screen->reloadCount(), reloads);
    EXPECT_EQ(screen->products().size(), 3u);
}

TEST_F(ProductsScreenTest, RightsDecideWhatTheTabOffers) {
    struct Case {
        const char* what;
        QStringList permissions;
        bool suggestions;
        bool denied, searchBar, chip, edit;
    };
    const QString view = QStringLiteral("inventory_view");
    // The chip needs both the right to add and at least one open suggestion, as the two add cases
    // show. The edit button follows its own right, and without the right to view the denial is
    // shown.
    const Case cases[] = {
        {"nothing", {}, true, true, false, false, false},
        {"view only", {view}, true, false, false, false, false},
        {"search", {view, QStringLiteral("inventory_search")}, true, false, true, false, false},
        {"add with suggestions", {view, QStringLiteral("inventory_add")}, true, false, false, true, false},
        {"add without suggestions", {view, QStringLiteral("inventory_add")}, false, false, false, false, false},
        {"edit", {view, QStringLiteral("inventory_edit")}, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signIn(QStringLiteral("cashier"), c.permissions);
        // Suggestions of an earlier round would show the chip in the case that expects none.
        db().connection().execute(QStringLiteral("DELETE FROM product_suggestions"));
        storeMany(2);
        if (c.suggestions) {
            suggest(QStringLiteral("Ghee"));
            suggest(QStringLiteral("Amla Juice"));
        }
        ProductsScreen* screen = list();
        // Holds for the denied case as well: the products are loaded there too, and the denial is
        // a matter of what is shown.
        ASSERT_TRUE(processEventsUntil([&] { return screen->products().size() == 2; }));
        // Asks for visibility relative to the screen, so the answer does not depend on whether the
        // window itself is showing.
        EXPECT_EQ(namedChild<QWidget>(screen, QStringLiteral("accessDenied"))->isVisibleTo(screen), c.denied);
        if (c.denied) {
            QStringList texts;
            for (const QLabel* l : namedChild<QWidget>(screen, QStringLiteral("accessDenied"))->findChildren<QLabel*>())
                texts << l->text();
            EXPECT_TRUE(texts.contains(QStringLiteral("Access Denied")));
            EXPECT_TRUE(texts.contains(ProductsScreen::kDenied));
            // Under the denial the search bar, chip and edit button are not looked at.
            continue;
        }
        EXPECT_EQ(!namedChild<QWidget>(screen, QStringLiteral("searchBar"))->isHidden(), c.searchBar);
        EXPECT_EQ(!namedChild<QPushButton>(screen, QStringLiteral("suggestionsChip"))->isHidden(), c.chip);
        if (c.chip) {
            EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("suggestionsChip"))->text(),
                      QStringLiteral("💡 Suggestions (2)"));
        }
        // The area that takes the click and the role the delegate reads are separate answers, and
        // they have to agree.
        EXPECT_EQ(screen->editButtonRect(0).has_value(), c.edit);
        EXPECT_EQ(screen->cardData(0, ProductRowDelegate::EditableRole).toBool(), c.edit);
        QThreadPool::globalInstance()->waitForDone();
    }
}

TEST_F(ProductsScreenTest, TheSuggestionsChipOpensTheListAndItsClosingReloadsTheFigures) {
    signIn();
    storeMany(1);
    const qint64 ghee = suggest(QStringLiteral("Ghee"));
    ProductsScreen* screen = list();
    ASSERT_TRUE(processEventsUntil([&] { return suggestionsShown(screen) == QStringLiteral("💡 Suggestions (1)"); }));
    namedChild<QPushButton>(screen, QStringLiteral("suggestionsChip"))->click();
    EXPECT_EQ(router->currentScreen()->objectName(), QStringLiteral("ProductSuggestionsScreen"));
    // Written straight to the database while the other screen is open, so the list can learn of it
    // just by reloading when that screen closes.
    db().productSuggestionDao().markDismissed(ghee);
    ASSERT_TRUE(router->maybePop());
    ASSERT_TRUE(processEventsUntil([&] { return suggestionsShown(screen) == QStringLiteral("💡 Suggestions (0)"); }));
    // At zero the chip is hidden although its text is kept up to date.
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("suggestionsChip"))->isHidden());

    // The home screen's counter does the same.
    suggest(QStringLiteral("Amla Juice"));
    // A counter of 0 brings no reload, so the new suggestion stays unseen. The step to 1 is a
    // change and fetches it.
    screen->setRefreshCounter(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(suggestionsShown(screen), QStringLiteral("💡 Suggestions (0)"));
    screen->setRefreshCounter(1);
    ASSERT_TRUE(processEventsUntil([&] { return suggestionsShown(screen) == QStringLiteral("💡 Suggestions (1)"); }));
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("suggestionsChip"))->isHidden());
}

TEST_F(ProductsScreenTest, TheExportsCarryEveryLoadedPageAndAreRealFiles) {
    signIn();
    RecordingFileServices files(terminal->folder.path());
    // The context keeps a plain pointer to this local object, so it has to be taken back before
    // the test ends.
    ctx().setFileServices(&files);
    // Opened before anything is stored: with no products listed there is nothing to export.
    ProductsScreen* empty = list();
    EXPECT_FALSE(namedChild<QPushButton>(empty, QStringLiteral("exportExcel"))->isEnabled());
    EXPECT_FALSE(namedChild<QPushButton>(empty, QStringLiteral("exportPdf"))->isEnabled());

    storeMany(57);
    for (const char* id : {"Z1", "Z2", "Z3"}) store(product(QString::fromLatin1(id), QString::fromLatin1(id), 0));
    ProductsScreen* screen = list();
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("exportExcel"))->isEnabled());
    // 57 + 3 products make three full pages of 20. The exports cover what is loaded, so both
    // further pages are fetched first.
    nextPage(screen);
    nextPage(screen);
    ASSERT_EQ(screen->products().size(), 60u);
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("stockOuts"))->text(), QStringLiteral("3"));

    const catalogue::WorkbookTable book = screen->workbookExport();
    EXPECT_EQ(book.rows.size(), 60u);
    EXPECT_EQ(book.headers.size(), 14);
    EXPECT_EQ(book.summaryLine, QStringLiteral("Total Products: 60  |  Out of Stock: 3"));
    const catalogue::PdfTable pdf = screen->pdfExport();
    EXPECT_EQ(pdf.rows.size(), 60u);
    EXPECT_EQ(pdf.footer, QStringLiteral("Total: 60  |  Out of Stock: 3"));
    // Fields the product leaves unset are empty strings, which keeps the seven columns in place.
    EXPECT_EQ(pdf.rows[0],
              (QStringList{QStringLiteral("Product 001"), QStringLiteral("SKU-P001"), QString(),
                           QStringLiteral("General"), QStringLiteral("Rs. 120.00"), QStringLiteral("50"), QString()}));

    bool done = false;
    QObject::connect(screen, &ProductsScreen::exportFinished, [&] { done = true; });
    namedChild<QPushButton>(screen, QStringLiteral("exportExcel"))->click();
    // Writing a whole workbook can take longer than a page load, hence the longer limit of 20
    // seconds.
    ASSERT_TRUE(processEventsUntil([&] { return done; }, 20000));
    ASSERT_EQ(files.written.size(), 1u);
    const XlsxReader::Book sheet = XlsxReader::read(files.written[0]);
    QStringList texts;
    for (const auto& cell : sheet.cells) texts << cell.value;
    EXPECT_TRUE(texts.contains(QStringLiteral("Total Products: 60  |  Out of Stock: 3")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Selling Price (Rs.)")));
    // The header row's row: the first product's prices and stock are number cells.
    int firstRow = 0;
    // Takes the row number from the cell's name by dropping its first character, so A7 gives 7.
    // This works because 14 columns end at N and need one letter each.
    for (auto it = sheet.cells.begin(); it != sheet.cells.end(); ++it)
        if (it.value().value == QStringLiteral("Product 001")) firstRow = it.key().mid(1).toInt();
    ASSERT_GT(firstRow, 0);
    // Type n marks a number cell. A price stored as text would look the same but could not be
    // summed in a spreadsheet.
    EXPECT_EQ(sheet.cells.value(QStringLiteral("G%1").arg(firstRow)).type, QStringLiteral("n"));
    EXPECT_EQ(sheet.cells.value(QStringLiteral("G%1").arg(firstRow)).value, QStringLiteral("120"));
    EXPECT_EQ(sheet.cells.value(QStringLiteral("M%1").arg(firstRow)).value, QStringLiteral("50"));

    // The same connection serves both exports, so the flag has to be cleared before the second one
    // starts.
    done = false;
    namedChild<QPushButton>(screen, QStringLiteral("exportPdf"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return done; }, 30000));
    ASSERT_EQ(files.shared.size(), 1u);
    // The PDF is handed over as bytes, so they are put into a file first and its text is read back
    // from there.
    const QString text =
        PdfTools::text(PdfTools::write(terminal->folder.file(QStringLiteral("read.pdf")), files.shared[0].bytes));
    EXPECT_TRUE(text.contains(QStringLiteral("Inventory Master")));
    EXPECT_TRUE(text.contains(QStringLiteral("Product 057")));
    // The footer is built with two spaces on either side of the bar, but the text read back has
    // one.
    EXPECT_TRUE(text.contains(QStringLiteral("Total: 60 | Out of Stock: 3")));
    // Must come before the end of the test, when the local object goes and the context would be
    // left pointing at it.
    ctx().setFileServices(nullptr);
}

TEST_F(ProductsScreenTest, OnlyAPrescriptionProductOfTheExactHealthCategoryIsMarkedRxOnly) {
    struct Case {
        const char* id;
        const char* category;
        bool prescription;
        bool badge;
    };
    // The category is compared with its exact case, so B gets no badge despite its prescription. C
    // lacks the prescription and D the category.
    const Case cases[] = {{"A", "HEALTH & WELLNESS", true, true},
                          {"B", "Health & Wellness", true, false},
                          {"C", "HEALTH & WELLNESS", false, false},
                          {"D", "GROCERY", true, false}};
    signIn();
    for (const Case& c : cases) {
        Product p = product(QString::fromLatin1(c.id), QString::fromLatin1(c.id));
        p.category = QString::fromLatin1(c.category);
        p.isPrescriptionRequired = c.prescription;
        store(p);
    }
    ProductsScreen* screen = list();
    ASSERT_EQ(screen->products().size(), 4u);
    // As ids and names run from A to D, card i is again the product of cases[i].
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(screen->cardData(i, ProductRowDelegate::BadgeRole).toString(),
                  cases[i].badge ? QStringLiteral("Rx ONLY") : QString())
            << cases[i].id;
}

TEST_F(ProductsScreenTest, AScannedCodeSearchesTheCatalogueAndTheWideLayoutWaitsForTheWedgeScanner) {
    signIn();
    storeMany(3);
    Product coded = product(QStringLiteral("B1"), QStringLiteral("Barcoded Soap"));
    coded.barcode = QStringLiteral("8901234567890");
    store(coded);
    ProductsScreen* screen = list();
    EXPECT_EQ(screen->columns(), 3);
    // In the wide layout the button just shows the message that the scanner is ready and opens no
    // page.
    namedChild<QPushButton>(screen, QStringLiteral("scanBarcode"))->click();
    EXPECT_EQ(snack(), ProductsScreen::kScannerReady);
    EXPECT_EQ(router->currentScreen(), screen);

    window->resize(950, 700);
    ASSERT_TRUE(processEventsUntil([&] { return screen->columns() == 2; }));
    EXPECT_FALSE(namedChild<QWidget>(screen, QStringLiteral("figures"))->isHidden());
    // The narrower window drops to one column and also hides the figures and the export button.
    // From here on the scan button opens the scanner page.
    window->resize(800, 700);
    ASSERT_TRUE(processEventsUntil([&] { return screen->columns() == 1; }));
    EXPECT_TRUE(namedChild<QWidget>(screen, QStringLiteral("figures"))->isHidden());
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("exportExcel"))->isHidden());
    const int reloads = screen->reloadCount();
    namedChild<QPushButton>(screen, QStringLiteral("scanBarcode"))->click();
    ASSERT_EQ(router->currentScreen()->objectName(), QStringLiteral("BarcodeScannerPage"));
    // A result of -1 stands for no scan: it must neither reach the search field nor cause a
    // reload.
    ASSERT_TRUE(router->pop(kScanBarcodeRoute, QStringLiteral("-1")));
    EXPECT_EQ(screen->reloadCount(), reloads);
    EXPECT_TRUE(screen->searchField()->text().isEmpty());

    namedChild<QPushButton>(screen, QStringLiteral("scanBarcode"))->click();
    ASSERT_TRUE(router->pop(kScanBarcodeRoute, QStringLiteral("8901234567890")));
    EXPECT_EQ(screen->searchField()->text(), QStringLiteral("8901234567890"));
    // A scanned code is complete, so the reload starts at once without the pause that typing has.
    EXPECT_EQ(screen->reloadCount(), reloads + 1);
    ASSERT_TRUE(settle(screen));
    ASSERT_EQ(screen->products().size(), 1u);
    EXPECT_EQ(screen->products()[0].productId, QStringLiteral("B1"));
    // After settling the count is unchanged, so filling the field did not start a delayed search
    // on top of the direct one.
    EXPECT_EQ(screen->reloadCount(), reloads + 1);
}

TEST_F(ProductsScreenTest, ACardOpensItsDetailAndAClosedDetailReloadsOnlyAfterADelete) {
    signIn();
    storeMany(2);
    ProductsScreen* screen = list();
    clickCard(screen, 1);
    ASSERT_EQ(router->currentScreen()->objectName(), QStringLiteral("ProductDetailScreen"));
    // Taken while the detail is open, so a reload caused by its closing would show.
    int reloads = screen->reloadCount();
    ASSERT_TRUE(router->maybePop());
    EXPECT_EQ(screen->reloadCount(), reloads);
    clickCard(screen, 1);
    // The value true is the detail's word that it deleted the product. The list reloads on that
    // alone; no row is removed here.
    ASSERT_TRUE(router->pop(kProductDetailRoute, true));
    EXPECT_EQ(screen->reloadCount(), reloads + 1);

    // The form closed without a save changes nothing either.
    ASSERT_TRUE(settle(screen));
    // Read again after the reload has settled, so the form is measured from a quiet state.
    reloads = screen->reloadCount();
    clickEdit(screen, 0);
    const auto opening = lastOpened<AddProductScreen::Opening>(QStringLiteral("AddProductScreen"));
    // Opened from a card, the form receives the product to edit, unlike an opening that carries
    // just a name.
    ASSERT_TRUE(opening && opening->product);
    EXPECT_EQ(opening->product->productId, QStringLiteral("P001"));
    ASSERT_TRUE(router->maybePop());
    EXPECT_EQ(screen->reloadCount(), reloads);
}

TEST_F(ProductsScreenTest, AFailedPageSaysSoAndKeepsTheListForARetry) {
    signIn();
    storeMany(25);
    ProductsScreen* screen = list();
    ASSERT_EQ(screen->products().size(), 20u);
    // The catalogue's table cannot be read for a moment.
    db().connection().execute(QStringLiteral("ALTER TABLE products RENAME TO products_away"));
    // With 25 stored and 20 shown, this asks for the last five while the table is missing.
    scrollToEnd(namedChild<PagedListView>(screen, QStringLiteral("productList")));
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoadingMore(); }));
    EXPECT_EQ(screen->products().size(), 20u);
    // The failure must not be taken for a short page, which would end the paging and leave the
    // last five out of reach.
    EXPECT_TRUE(screen->hasMore());
    EXPECT_FALSE(snack().isEmpty());
    // The message appears in the snack bar, while the body stays a list and does not turn into the
    // error page.
    EXPECT_EQ(screen->bodyState(), QStringLiteral("list"));

    db().connection().execute(QStringLiteral("ALTER TABLE products_away RENAME TO products"));
    // Back to the top first: a scroll bar already at its end would not move, and the scroll to the
    // end would then ask for nothing.
    namedChild<PagedListView>(screen, QStringLiteral("productList"))->verticalScrollBar()->setValue(0);
    nextPage(screen);
    // The retry goes on where the list stopped: 20 + 5 = 25, and the short page ends the paging.
    EXPECT_EQ(screen->products().size(), 25u);
    EXPECT_FALSE(screen->hasMore());
}

} // namespace
