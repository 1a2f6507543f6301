#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "database/daos/financial_dao.h"
#include "purchasing_screen_fixture.h"
#include "support/recording_file_services.h"
#include "support/recording_printing_service.h"
#include "support/xlsx_reader.h"
#include "screens/purchasing/purchase_batch_detail_screen.h"
#include "screens/purchasing/purchases_screen.h"
#include "services/inventory/batch_expiry_service.h"
#include "services/purchasing/supplier_service.h"
#include "screens/purchasing/purchasing_routes.h"
#include "support/named_child.h"

using namespace purchasing_screens;

namespace {

// The rights of a manager who may do everything these screens offer. The cancel test later signs
// in with the view right alone to see the button go.
const QStringList kAll{QStringLiteral("procurement_view"), QStringLiteral("procurement_search_filter"),
                       QStringLiteral("procurement_export"), QStringLiteral("procurement_delete")};

class ProcurementScreensTest : public PurchasingScreenTest {
protected:
    // The id doubles as the batch number, so searches and job names can be checked by it. No
    // supplier is set. daysAgo moves the creation time back, which decides the place in the
    // newest-first list.
    ProductBatch batch(const QString& id, int received, int available, double cost = 10,
                       std::optional<QDateTime> expiry = std::nullopt, const QString& product = QStringLiteral("P1"),
                       int daysAgo = 0) {
        ProductBatch b(ctx().systemTime().now().addDays(-daysAgo));
        b.batchId = id;
        b.batchNumber = id;
        b.productId = product;
        b.vendorId = kVendor;
        b.quantityReceived = received;
        b.quantityAvailable = available;
        b.costPrice = cost;
        b.mrp = cost * 2;
        b.expiryDate = expiry;
        db().productDao().upsertBatch(ProductBatchMapper::toCompanion(b));
        return b;
    }
    PurchasesScreen* history() {
        auto* screen = open<PurchasesScreen>(QStringLiteral("/purchases"));
        EXPECT_TRUE(screen);
        EXPECT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
        return screen;
    }
    // isLoading() may still be false right after applyFilters(), so the wait also asks for a
    // higher load count. Without it the old list could be taken for the new one.
    void reload(PurchasesScreen* screen) {
        const int before = screen->loadCount();
        screen->applyFilters();
        ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading() && screen->loadCount() > before; }));
    }
    // Sorted by id, as the filter tests ask which batches are listed and not in what order.
    QStringList listed(PurchasesScreen* screen) {
        QStringList ids;
        for (const ProductBatch& b : screen->batches()) ids << b.batchId;
        ids.sort();
        return ids;
    }
    // The batch travels as the route's argument, exactly as the caller holds it. A test can thus
    // open the page on a copy that no longer matches the database.
    PurchaseBatchDetailScreen* detail(const ProductBatch& b) {
        auto* screen = open<PurchaseBatchDetailScreen>(kPurchaseDetailRoute, b);
        EXPECT_TRUE(screen);
        EXPECT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
        return screen;
    }
};

// 150 batches of 2 × 10 rupees are stored but 100 are listed, and the total covers those: 100 × 20
// = 2,000 and not 3,000.
TEST_F(ProcurementScreensTest, TheHistoryListsAtMostAHundredAndTotalsThem) {
    signIn(QStringLiteral("manager"), kAll);
    product(QStringLiteral("P1"), 10, 20);
    for (int i = 0; i < 150; ++i) batch(QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')), 2, 2, 10);
    // Received before the others, so the newest hundred leave it out.
    batch(QStringLiteral("ORPHAN"), 1, 1, 10, std::nullopt, QStringLiteral("GONE"), 1);
    PurchasesScreen* screen = history();
    EXPECT_EQ(screen->batches().size(), 100u);
    EXPECT_DOUBLE_EQ(screen->totalValue(), 100 * 2 * 10);
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("total"))->text(), QStringLiteral("ACTIVE VALUE  ₹2,000.00"));
    // The search goes to the database, not to the hundred rows shown: ORPHAN was outside them and
    // is found. Typing is enough to start it, without applyFilters().
    namedChild<QLineEdit>(screen, QStringLiteral("search"))->setText(QStringLiteral("ORPH"));
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading() && screen->batches().size() == 1; }, 3000));
    EXPECT_EQ(screen->rowTitle(0), QStringLiteral("UNKNOWN PRODUCT"));
}

// The export takes the same hundred batches as the list, and its summary line gives the same
// total.
TEST_F(ProcurementScreensTest, TheWorkbookHoldsTheListedHundredWithTheirTotal) {
    signIn(QStringLiteral("manager"), kAll);
    for (int i = 0; i < 150; ++i)
        batch(QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')), 2, 2, 10, std::nullopt, QStringLiteral("GONE"));
    RecordingFileServices files(terminal->folder.path());
    ctx().setFileServices(&files);
    PurchasesScreen* screen = history();
    bool done = false;
    // Connected before the export starts, so the signal cannot be missed. Writing the workbook
    // takes longer than a load, hence the longer wait.
    QObject::connect(screen, &PurchasesScreen::exportFinished, [&] { done = true; });
    screen->exportExcel();
    ASSERT_TRUE(processEventsUntil([&] { return done; }, 15000));
    ASSERT_EQ(files.written.size(), 1u);
    const XlsxReader::Book book = XlsxReader::read(files.written[0]);
    // Cells that read exactly "Unknown" are counted; with one in each batch row their number is
    // the number of rows.
    int unknown = 0;
    QStringList texts;
    for (const auto& cell : book.cells) {
        texts << cell.value;
        if (cell.value == QStringLiteral("Unknown")) ++unknown;
    }
    // A product missing from the catalogue is named "Unknown" on every row.
    EXPECT_EQ(unknown, 100);
    // The summary sits in a single cell among other text, so it is looked for as a part of the
    // cell. 100 batches of 20 rupees make 2,000.00.
    EXPECT_EQ(texts.filter(QStringLiteral("  |  Batches: 100  |  Total Value: Rs.2,000.00")).size(), 1)
        << qPrintable(texts.filter(QStringLiteral("Batches")).join(u'|'));
    // The recorder lives on this test's stack, so the context must let go of it before the test
    // returns.
    ctx().setFileServices(nullptr);
}

// Printing is tried once with a service that records the job and once with one that throws. Either
// way the page must come out of its printing state with the button usable again.
TEST_F(ProcurementScreensTest, TheDetailPrintsItsDocumentAndSaysWhyWhenItCannot) {
    signIn(QStringLiteral("manager"), kAll);
    product(QStringLiteral("P1"), 10, 20);
    // The slash is deliberate: it must reach the job name unchanged.
    const ProductBatch b = batch(QStringLiteral("B/7"), 10, 10);
    struct FailingDialog : RecordingPrintingService {
        bool printWithDialog(const QString&, const PrintableDocument&, int) override {
            throw AppException(QStringLiteral("the printer is offline"));
        }
    };
    RecordingPrintingService printing;
    FailingDialog failing;
    // The cast gives both list entries one pointer type, which the braced list needs.
    for (RecordingPrintingService* service : {&printing, static_cast<RecordingPrintingService*>(&failing)}) {
        ctx().setPrintingService(service);
        PurchaseBatchDetailScreen* screen = detail(b);
        namedChild<QPushButton>(screen, QStringLiteral("print"))->click();
        ASSERT_TRUE(processEventsUntil([&] { return !screen->isPrinting(); }));
        EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("print"))->isEnabled());
        if (service == &printing) {
            ASSERT_EQ(printing.jobs.size(), 1u);
            EXPECT_EQ(printing.jobs[0].jobName, QStringLiteral("Procurement_Detail_B/7.pdf"));
            // A job that went through is not announced; a message appears for a failure, with the
            // exception's own text.
            EXPECT_EQ(snack(), QString());
        } else {
            EXPECT_EQ(snack(), QStringLiteral("Printing failed: the printer is offline"));
        }
    }
    ctx().setPrintingService(nullptr);
}

// The batches sit on both sides of each limit. Low stock takes 9 but neither 10 nor an empty
// batch; expiring soon takes day 90 but neither day 91 nor a batch that has already expired.
TEST_F(ProcurementScreensTest, LowStockAndExpiringSoonSelectTheirBatches) {
    signIn(QStringLiteral("manager"), kAll);
    // Expiry dates are counted from today's midnight, so the result at the limit does not depend
    // on the hour the test runs.
    const QDateTime midnight(ctx().systemTime().now().date(), QTime(0, 0));
    batch(QStringLiteral("EMPTY"), 10, 0);
    batch(QStringLiteral("NINE"), 10, 9);
    batch(QStringLiteral("TEN"), 10, 10, 10, midnight.addDays(90));
    batch(QStringLiteral("GONE"), 10, 10, 10, midnight.addDays(-1));
    batch(QStringLiteral("LATE"), 10, 10, 10, midnight.addDays(91));
    PurchasesScreen* screen = history();
    namedChild<QCheckBox>(screen, QStringLiteral("lowStock"))->setChecked(true);
    reload(screen);
    EXPECT_EQ(listed(screen), QStringList{QStringLiteral("NINE")});
    // The first filter is taken off before the second goes on. Left on, it would demand both, and
    // TEN with its stock of 10 would vanish.
    namedChild<QCheckBox>(screen, QStringLiteral("lowStock"))->setChecked(false);
    namedChild<QCheckBox>(screen, QStringLiteral("expiring"))->setChecked(true);
    reload(screen);
    EXPECT_EQ(listed(screen), QStringList{QStringLiteral("TEN")});
}

// The count and the labels follow different rules: two price bounds count as two filters but share
// one label, while direction and sort field count as one together.
TEST_F(ProcurementScreensTest, FilterBoundsCountAndLabelAsTheyAreSet) {
    signIn(QStringLiteral("manager"), kAll);
    PurchasesScreen* screen = history();
    EXPECT_EQ(screen->activeFilterCount(), 0);
    namedChild<QLineEdit>(screen, QStringLiteral("minPrice"))->setText(QStringLiteral("5"));
    // A negative bound is refused and the last good one stays, so minCost() is still 5. Text that
    // is no number, as with "abc" below, clears the bound instead.
    namedChild<QLineEdit>(screen, QStringLiteral("minPrice"))->setText(QStringLiteral("-5"));
    EXPECT_EQ(screen->minCost(), 5.0);
    namedChild<QLineEdit>(screen, QStringLiteral("maxPrice"))->setText(QStringLiteral("50"));
    EXPECT_EQ(screen->activeFilterCount(), 2);
    EXPECT_EQ(screen->activeFilterLabels(), QStringList{QStringLiteral("Price Range")});
    namedChild<QLineEdit>(screen, QStringLiteral("minPrice"))->setText(QStringLiteral("abc"));
    EXPECT_FALSE(screen->minCost());
    namedChild<QLineEdit>(screen, QStringLiteral("maxPrice"))->clear();
    EXPECT_EQ(screen->activeFilterCount(), 0);

    namedChild<QCheckBox>(screen, QStringLiteral("ascending"))->setChecked(true);
    EXPECT_EQ(screen->activeFilterCount(), 1);
    EXPECT_EQ(screen->activeFilterLabels(), QStringList{QStringLiteral("Ascending")});
    // Ascending was already counted; choosing another sort field keeps the count at 1 and changes
    // the label from "Ascending" to "Sorted".
    namedChild<QComboBox>(screen, QStringLiteral("sort"))->setCurrentIndex(1); // "Expiry Date"
    EXPECT_EQ(screen->activeFilterCount(), 1);
    EXPECT_EQ(screen->activeFilterLabels(), QStringList{QStringLiteral("Sorted")});
    screen->resetFilters();
    EXPECT_EQ(screen->activeFilterCount(), 0);
}

// The purchase is booked through the inventory service, since a cancellation has to undo what a
// real receipt did to stock, ledger and supplier balance.
TEST_F(ProcurementScreensTest, AnUntouchedReceiptCanBeCancelledAndItsSupplierCreditGoes) {
    signIn(QStringLiteral("manager"), kAll);
    product(QStringLiteral("P1"), 40, 50, 0);
    Supplier ramesh = Supplier::create({QString(), QStringLiteral("Ramesh Traders"), kVendor, QStringLiteral("U1"), {}},
                                       ctx().systemTime().now());
    ramesh.supplierId = QStringLiteral("S1");
    ctx().purchasing().suppliers().saveSupplier(ramesh);
    BatchExpiryService::Receipt receipt;
    receipt.productId = QStringLiteral("P1");
    receipt.batchNumber = QStringLiteral("B1");
    receipt.quantity = 10;
    receipt.costPrice = 40;
    receipt.mrp = 50;
    receipt.supplierId = QStringLiteral("S1");
    const ProductBatch received = onWorker([&] { return ctx().inventory().batchExpiry().addBatch(receipt); });
    // 10 × 40 = 400 at 0 % GST is owed before the cancellation; this is the figure that must
    // return to zero.
    ASSERT_DOUBLE_EQ(db().supplierDao().getSupplierById(kVendor, QStringLiteral("S1"))->outstandingBalance, 400);

    PurchaseBatchDetailScreen* screen = detail(received);
    EXPECT_EQ(screen->headerTitle(), QStringLiteral("PRODUCT P1"));
    EXPECT_EQ(screen->supplierTitle(), QStringLiteral("Ramesh Traders"));
    // isVisibleTo() asks whether the button would show if the window did, so the check does not
    // depend on the window being on screen.
    ASSERT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("cancelPurchase"))->isVisibleTo(window.get()));
    namedChild<QPushButton>(screen, QStringLiteral("cancelPurchase"))->click();
    // Nothing is reversed until this question is answered with its "Cancel Purchase" button.
    QMessageBox* box = dialog(QStringLiteral("cancelPurchaseDialog"));
    ASSERT_TRUE(box);
    click(box, QStringLiteral("Cancel Purchase"));
    ASSERT_TRUE(processEventsUntil([&] { return popped.as<bool>().has_value(); }));
    EXPECT_EQ(snack(), QStringLiteral("Purchase cancelled and stock reversed."));
    const auto stored = db().productDao().getBatchById(kVendor, received.batchId);
    EXPECT_EQ(stored->quantityAvailable, 0);
    // The reversal has its own ledger entry, keyed by the batch id behind a prefix. Its -10 takes
    // back all that was received.
    EXPECT_EQ(db().financialDao()
                  .getLedgerEntry(kVendor, received.batchId, QStringLiteral("PCANCEL_") + received.batchId)
                  ->appliedDelta,
              -10);
    EXPECT_DOUBLE_EQ(db().supplierDao().getSupplierById(kVendor, QStringLiteral("S1"))->outstandingBalance, 0);
}

// A purchase can be cancelled while its batch is whole: available equals received and nothing is
// sold or reserved. The first part tries this rule on plain objects, the second on a copy that has
// gone stale.
TEST_F(ProcurementScreensTest, MovedStockOffersNoCancelAndAMoveSinceListingIsRefused) {
    struct Case {
        const char* name;
        int sold, reserved, available;
        bool offered;
    };
    // The written-off case has nothing sold or reserved; its 9 against 10 received is the single
    // sign that stock has moved.
    for (const Case& c : {Case{"untouched", 0, 0, 10, true}, Case{"one sold", 1, 0, 9, false},
                          Case{"one reserved", 0, 1, 9, false}, Case{"one written off", 0, 0, 9, false}}) {
        ProductBatch b(QDateTime::currentDateTime());
        b.quantityReceived = 10;
        b.quantitySold = c.sold;
        b.quantityReserved = c.reserved;
        b.quantityAvailable = c.available;
        EXPECT_EQ(PurchaseBatchDetailScreen::canCancel(b), c.offered) << c.name;
    }

    signIn(QStringLiteral("manager"), kAll);
    product(QStringLiteral("P1"), 10, 20);
    const ProductBatch listedBatch = batch(QStringLiteral("B1"), 10, 10);
    // Sold elsewhere after the list was read.
    ProductBatch sold = listedBatch;
    sold.quantityAvailable = 8;
    sold.quantitySold = 2;
    db().productDao().upsertBatch(ProductBatchMapper::toCompanion(sold));
    // The page gets the old copy with 10 available. The refusal quotes 8 available and 2 sold,
    // which shows that the stored batch is read again before anything is changed.
    PurchaseBatchDetailScreen* screen = detail(listedBatch);
    screen->cancelPurchase();
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isCancelling() && !snack().isEmpty(); }));
    EXPECT_EQ(snack(),
              QStringLiteral("This purchase cannot be cancelled because some of its stock has already been sold, "
                             "reserved, or written off (received 10, available 8, sold 2, reserved 0). Use a "
                             "purchase return or stock adjustment instead."));
    // A refusal leaves the page open.
    EXPECT_EQ(router->currentScreen(), screen);

    // Without the right nothing is offered.
    signIn(QStringLiteral("manager"), {QStringLiteral("procurement_view")});
    EXPECT_FALSE(
        namedChild<QPushButton>(detail(listedBatch), QStringLiteral("cancelPurchase"))->isVisibleTo(window.get()));
}

// The margin is taken over the whole batch, with a total cost of zero replaced by one rupee so the
// division works: (10 × 50 - 0) / 1 gives 50000 %. With a cost of 40 it is (500 - 400) / 400 = 25
// %.
TEST_F(ProcurementScreensTest, AFreeBatchHasAMarginOverOneRupee) {
    ProductBatch b(QDateTime::currentDateTime());
    b.quantityReceived = 10;
    b.costPrice = 0;
    b.mrp = 50;
    EXPECT_EQ(PurchaseBatchDetailScreen::marginText(b), QStringLiteral("50000.0%"));
    b.costPrice = 40;
    EXPECT_EQ(PurchaseBatchDetailScreen::marginText(b), QStringLiteral("25.0%"));
}

} // namespace
