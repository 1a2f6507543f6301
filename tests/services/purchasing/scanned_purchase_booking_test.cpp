/*
 * Checks that booking a reviewed purchase bill stores the supplier, taxonomy path, products,
 * batches, ledger rows and transactions together, or nothing at all. Each test starts from a
 * freshly seeded shop, shapes a bill with line() and bill(), books it through the real services,
 * and reads the tables back. Refused bills must leave the seeded counts as they were. Recorders
 * for the peer nudge and the taxonomy change also note whether the database was still in a
 * transaction, since others may hear of a booking only after its commit. The linking of a scanned
 * supplier to a stored one is tested apart from booking.
 */
#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>
#include <memory>

#include "database/app_database.h"
#include "database/core/database.h"
#include "database/core/table_ops.h"
#include "database/daos/financial_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/inventory/batch_expiry_service.h"
#include "services/inventory/product_service.h"
#include "services/inventory/stock_reconciler.h"
#include "services/purchasing/scanned_purchase_booking.h"
#include "services/purchasing/supplier_service.h"
#include "services/common/sync_gateway.h"
#include "services/taxonomy/vendor_taxonomy_service.h"
#include "support/fixtures.h"
#include "support/write_counter.h"
#include "utils/error_handler.h"
#include "utils/preferences.h"

namespace {

const QString kVendor = QStringLiteral("V1");

// Hears the peer nudges and whether the booking's transaction was still open at each.
class RecordingGateway : public SyncGateway {
public:
    // The database check comes in as a callable because it is needed at the moment of each nudge,
    // not when the gateway is built.
    explicit RecordingGateway(std::function<bool()> inTransaction) : m_inTransaction(std::move(inTransaction)) {}
    void syncUserToCloud(const QString&) override {}
    void syncBankAccountToCloud(const QString&) override {}
    void broadcastPeerSyncRequest() override {
        QMutexLocker lock(&m_mutex);
        ++nudges;
        // Once true, this stays true: a later nudge outside a transaction cannot hide an earlier
        // one inside it.
        early = early || m_inTransaction();
    }
    int nudgeCount() {
        QMutexLocker lock(&m_mutex);
        return nudges;
    }
    bool anyEarly() {
        QMutexLocker lock(&m_mutex);
        return early;
    }

private:
    std::function<bool()> m_inTransaction;
    QMutex m_mutex;
    int nudges = 0;
    bool early = false;
};

// A Karnataka pharmacy's counter with a cashier's rights to procure and add products: its keyed
// database with the shop's taxonomy Medicines > Pain Relief > Tablets, the product P (no stock)
// and the services a scanned bill's booking works through.
struct Shop {
    // Seeds through the DAOs and plain inserts rather than the taxonomy and product services, so
    // no backup is counted before a test begins. The result is one category, one subcategory, one
    // product type and one product, the very counts expectNothingWritten() compares with.
    Shop() {
        // The clock is set before the first row is written, since the database takes its time from
        // it.
        clock.set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        accounting.seedDefaultAccounts();
        VendorsCompanion v;
        v.vendorId = kVendor;
        v.businessName = QStringLiteral("Rao Medicals");
        v.state = QStringLiteral("Karnataka");
        sql::insert(conn(), v);
        VendorTaxonomyDao& tree = app.vendorTaxonomyDao();
        VendorCategoryRow category;
        category.vendorId = kVendor;
        category.name = QStringLiteral("Medicines");
        category.remoteId = QStringLiteral("c1");
        // Each insert returns the row id that the next level stores as its parent, so the tree has
        // to be built from the top down.
        const qint64 medicines = tree.insertCategory(category);
        VendorSubcategoryRow sub;
        sub.vendorId = kVendor;
        sub.categoryId = medicines;
        sub.name = QStringLiteral("Pain Relief");
        sub.remoteId = QStringLiteral("s1");
        const qint64 pain = tree.insertSubcategory(sub);
        VendorProductTypeRow type;
        type.vendorId = kVendor;
        type.subcategoryId = pain;
        type.name = QStringLiteral("Tablets");
        type.remoteId = QStringLiteral("t1");
        tree.insertProductType(type);
        ProductsCompanion p;
        p.productId = QStringLiteral("P");
        p.vendorId = kVendor;
        p.name = QStringLiteral("Pantoprazole 40 mg Tablet");
        p.sku = QStringLiteral("V1-PAN000001");
        p.gstRate = 12.0;
        sql::insert(conn(), p);
    }
    // Runs before the members are destroyed, so a posting still under way does not meet a closed
    // database or an accounting service that is gone.
    ~Shop() { bridge.waitForPostings(); }

    BooksSession session() {
        BooksSession s;
        s.database = [this] { return shared; };
        s.vendorId = [] { return kVendor; };
        s.userId = [] { return QStringLiteral("U1"); };
        s.hasPermission = [this](const QString& key) { return permissions.contains(key); };
        s.now = [this] { return clock.now(); };
        s.terminalKey = [] { return QStringLiteral("K7Q"); };
        s.sync = [this]() -> SyncGateway* { return &gateway; };
        return s;
    }
    // Each call makes a new service, so what must outlast one, the backup count and its early
    // flag, is kept in Shop. The administrator answer is false: a cashier's booking has to be able
    // to extend the tree all the same.
    std::shared_ptr<VendorTaxonomyService> taxonomy() {
        VendorTaxonomyService::Dependencies d;
        d.database = shared;
        d.vendorId = kVendor;
        d.deviceClock = &clock;
        d.isActiveAdministrator = [] { return false; };
        d.onSyncRequired = [this](const TaxonomyChange&) {
            QMutexLocker lock(&mutex);
            ++backups;
            // Sampled while the change is being reported, and kept once true, as in the gateway. A
            // backup sent from inside the transaction could tell of nodes that a rollback then
            // removes.
            backupEarly = backupEarly || conn().inTransaction();
        };
        return std::make_shared<VendorTaxonomyService>(std::move(d));
    }
    Database& conn() { return app.connection(); }
    // The default condition "1" holds for each row, so leaving it out counts the whole table. The
    // text goes into the SQL unescaped.
    qint64 count(const QString& table, const QString& where = QStringLiteral("1")) {
        return conn()
            .queryScalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where)
            .integer();
    }
    int backupCount() {
        QMutexLocker lock(&mutex);
        return backups;
    }
    void supplierRow(const QString& id, const QString& name, const std::optional<QString>& gstin,
                     const std::optional<QString>& phone = std::nullopt, bool deleted = false) {
        SuppliersCompanion c;
        c.supplierId = id;
        c.vendorId = kVendor;
        c.name = name;
        c.gstNumber = gstin;
        c.phone = phone;
        // Differs from the Bengaluru that bill() fills in, so a test can tell a city taken from
        // the bill from one left as stored.
        c.city = QStringLiteral("Mysuru");
        c.state = QStringLiteral("Karnataka");
        c.isDeleted = deleted;
        sql::insert(conn(), c);
    }
    // Every booking's purchase transactions, in the order they were written.
    std::vector<FinancialTransactionRow> purchases() {
        std::vector<FinancialTransactionRow> out;
        // The list comes newest first, so putting each match at the front turns it round;
        // purchases[0] is then the first line booked.
        for (const auto& row : app.financialDao().getAllTransactions(kVendor, 100))
            if (row.type == FinancialTransactionType::purchase) out.insert(out.begin(), row);
        return out;
    }

    QStringList permissions{QStringLiteral("procurement_add"), QStringLiteral("inventory_add"),
                            QStringLiteral("supplier_view")};
    TempFolder folder;
    FixedClock clock;
    // Stands after the folder and clock it is built from and before the services that use it.
    // Moving it would change the order of construction and destruction.
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; },
                    [this] { return clock.now(); }};
    // The deleter does nothing because app is a member and not on the heap. Unlike an ownerless
    // pointer, this one has a use count, so weak pointers made from it work while Shop lives.
    std::shared_ptr<AppDatabase> shared{&app, [](AppDatabase*) {}};
    RecordingGateway gateway{[this] { return conn().inTransaction(); }};
    QMutex mutex;
    int backups = 0;
    bool backupEarly = false;
    Preferences preferences{folder.path()};
    AccountingService accounting{
        session(), AccountingService::Options{[] { return false; },
                                              [] { return static_cast<HistoricalJournalSource*>(nullptr); }}};
    JournalBridgeService bridge{accounting};
    FinancialReconciler moneyReconciler{session()};
    FinancialService financial{session(), moneyReconciler, bridge};
    StockReconciler stock{session()};
    BatchExpiryService batches{session(), financial, moneyReconciler, bridge, accounting, stock, preferences};
    ProductService products{session()};
    SupplierService suppliers{session(), financial};
    // Comes last as it is handed the supplier, product and batch services above. The taxonomy is
    // passed as a factory, so the booking obtains a service by calling it.
    ScannedPurchaseBooking booking{session(), suppliers, products, batches, [this] { return taxonomy(); }};
};

// Mirrors the stored row P, including its 12 % GST. The scan made by line() says 5 %, so a total
// shows which of the two rates was booked.
Product catalogueProduct() {
    Product p(QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
    p.productId = QStringLiteral("P");
    p.vendorId = kVendor;
    p.name = QStringLiteral("Pantoprazole 40 mg Tablet");
    p.gstRate = 12.0;
    return p;
}

// A line as the review starts it: the scan's figures in the fields, selected.
ReviewedPurchaseLine line(const QString& name, double quantity, double cost, double mrp,
                          std::optional<Product> product = std::nullopt, const QString& batch = QString()) {
    // The scan keeps the raw figures while the text fields hold them formatted, with the quantity
    // rounded: 2.7 is scanned as 2.7 but shown as "3". Tests overwrite or blank a field to see
    // whether the text or the scan is used.
    AiScannedPurchaseItem scanned;
    scanned.name = name;
    scanned.quantity = quantity;
    scanned.costPrice = cost;
    scanned.mrp = mrp;
    scanned.gstRate = 5.0;
    scanned.hsnCode = QStringLiteral("30049099");
    scanned.unit = QStringLiteral("bottle");
    scanned.category = QStringLiteral("medicines");
    scanned.subCategory = QStringLiteral("Cough & Cold");
    scanned.productType = QStringLiteral("Syrups");
    ReviewedPurchaseLine l;
    l.item = AiMatchedPurchaseItem::of(scanned, std::move(product));
    l.quantityText = QString::number(std::round(quantity), 'f', 0);
    l.costText = QString::number(cost, 'f', 2);
    l.mrpText = QString::number(mrp, 'f', 2);
    l.batchText = batch;
    // The same day on each line, so lines differ in expiry only if a test says so; batches merge
    // on it.
    l.expiryDate = QDateTime(QDate(2027, 6, 30), QTime(0, 0));
    return l;
}

ReviewedPurchaseBill bill(std::vector<ReviewedPurchaseLine> lines) {
    ReviewedPurchaseBill b;
    b.lines = std::move(lines);
    // The spaces are deliberate: the stored supplier must carry the trimmed name. The e-mail is
    // left unset, which must come out as no value.
    b.supplierName = QStringLiteral("  Shree Ganesh Pharma  ");
    b.phone = QStringLiteral("9845012345");
    b.gstNumber = QStringLiteral("29AAACS1234K1ZD");
    b.city = QStringLiteral("Bengaluru");
    b.state = QStringLiteral("Karnataka");
    return b;
}

// Turns an AppException into its message so that it can be compared with an expected refusal.
// Another kind of exception is not caught and fails the test. The bracketed text stands for a
// normal return, so a refusal that did not come shows up plainly.
template <class Work>
QString failureOf(Work work) {
    try {
        work();
    } catch (const AppException& e) {
        return e.message();
    }
    return QStringLiteral("(nothing thrown)");
}

class ScannedPurchaseBookingTest : public ::testing::Test {
protected:
    // Nothing of a booking is stored: no supplier, taxonomy node, product, batch, ledger row or
    // transaction, and nobody was told.
    void expectNothingWritten() {
        // Works only for a test that seeded no supplier itself. The counts of 1 further down are
        // the rows Shop seeds, so a second row means that part of a booking stayed behind.
        EXPECT_EQ(shop.count(QStringLiteral("suppliers")), 0);
        EXPECT_EQ(shop.count(QStringLiteral("vendor_subcategories")), 1);
        EXPECT_EQ(shop.count(QStringLiteral("vendor_product_types")), 1);
        EXPECT_EQ(shop.count(QStringLiteral("products")), 1);
        EXPECT_EQ(shop.count(QStringLiteral("product_batches")), 0);
        EXPECT_EQ(shop.count(QStringLiteral("stock_ledgers")), 0);
        EXPECT_EQ(shop.count(QStringLiteral("financial_transactions")), 0);
        // A posting still waiting would not be in the table yet, and the zero would prove nothing.
        shop.bridge.waitForPostings();
        EXPECT_EQ(shop.count(QStringLiteral("journal_entries")), 0);
        EXPECT_EQ(shop.gateway.nudgeCount(), 0);
        EXPECT_EQ(shop.backupCount(), 0);
    }

    Shop shop;
};

// Takes both routes in one bill: a line matched to product P, and a line without a product that
// needs a subcategory, a type and a product of its own. Everything is then followed to its table.
TEST_F(ScannedPurchaseBookingTest, ABillWithANewSupplierAKnownProductAndANewLineIsBookedWhole) {
    ReviewedPurchaseBill b =
        bill({line(QStringLiteral("Pantoprazole 40mg"), 20, 30, 52, catalogueProduct(), QStringLiteral("PT2405")),
              line(QStringLiteral(" Benadryl Syrup "), 10, 21, 35)});
    b.invoiceNumber = QStringLiteral(" SG/2026/118 ");
    const auto booked = shop.booking.book(b);

    ASSERT_EQ(shop.count(QStringLiteral("suppliers")), 1);
    const Supplier& supplier = booked.supplier;
    // The id is built from the shop, the terminal key and a running number, here the first. Only
    // the start is compared because the rest is not fixed by the test.
    EXPECT_TRUE(supplier.supplierId.startsWith(QStringLiteral("V1-SUP-K7Q-0001-")));
    EXPECT_EQ(supplier.name, QStringLiteral("Shree Ganesh Pharma"));
    EXPECT_EQ(supplier.gstNumber, QStringLiteral("29AAACS1234K1ZD"));
    EXPECT_EQ(supplier.email, std::nullopt);
    // The shop's "medicines" is its Medicines; the rest of the path is made once.
    EXPECT_EQ(shop.count(QStringLiteral("vendor_categories")), 1);
    EXPECT_EQ(shop.count(QStringLiteral("vendor_subcategories"), QStringLiteral("name = 'Cough & Cold'")), 1);
    EXPECT_EQ(shop.count(QStringLiteral("vendor_product_types"), QStringLiteral("name = 'Syrups'")), 1);

    // The known product, though out of stock, takes its receipt; the new line is one new product.
    ASSERT_EQ(booked.batches.size(), 2u);
    EXPECT_EQ(booked.batches[0].productId, QStringLiteral("P"));
    EXPECT_EQ(shop.count(QStringLiteral("products")), 2);
    const Product made = *shop.products.getProduct(booked.batches[1].productId);
    EXPECT_EQ(made.name, QStringLiteral("Benadryl Syrup"));
    EXPECT_EQ(made.sku, QStringLiteral("V1-SKU000002"));
    // The product keeps the spelling of the scan, in lower case, although the tree matched it to
    // the existing Medicines and added no category.
    EXPECT_EQ(made.category, QStringLiteral("medicines"));
    EXPECT_EQ(made.subCategory, QStringLiteral("Cough & Cold"));
    EXPECT_EQ(made.productType, QStringLiteral("Syrups"));
    EXPECT_EQ(made.costPrice, 21.0);
    EXPECT_EQ(made.mrp, 35.0);
    // The line carries no selling price, so the MRP of 35 is taken for it.
    EXPECT_EQ(made.sellingPrice, 35.0);
    EXPECT_EQ(made.gstRate, 5.0);
    EXPECT_EQ(made.unit, QStringLiteral("bottle"));

    for (const ProductBatch& batch : booked.batches) {
        // The receipt's ledger key is "RCV_" and the batch id. Finding it shows that the stock
        // came in through a ledger entry and not only as a quantity on the batch.
        EXPECT_TRUE(
            shop.app.financialDao().getLedgerEntry(kVendor, batch.batchId, QStringLiteral("RCV_") + batch.batchId));
        EXPECT_EQ(batch.invoiceNumber, QStringLiteral("SG/2026/118"));
        EXPECT_EQ(batch.supplierId, supplier.supplierId);
    }
    EXPECT_EQ(booked.batches[0].batchNumber, QStringLiteral("PT2405"));
    EXPECT_EQ(booked.batches[0].quantityReceived, 20);
    const auto purchases = shop.purchases();
    // One transaction for each line, not one for the bill; both bear the trimmed invoice number.
    ASSERT_EQ(purchases.size(), 2u);
    EXPECT_EQ(purchases[0].referenceNo, QStringLiteral("SG/2026/118"));
    // 20 × 30 at 12 % and 10 × 21 at 5 %: the goods and their tax.
    EXPECT_NEAR(shop.app.supplierDao().getSupplierById(kVendor, supplier.supplierId)->outstandingBalance,
                600 + 72 + 210 + 10.5, 0.001);

    // The others, the journal and the cloud heard of it only once it was committed.
    shop.bridge.waitForPostings();
    EXPECT_EQ(shop.count(QStringLiteral("journal_entries"), QStringLiteral("reference_type = 'purchase'")), 2);
    EXPECT_GT(shop.gateway.nudgeCount(), 0);
    EXPECT_FALSE(shop.gateway.anyEarly());
    // One report for the new subcategory and one for the new product type. Medicines was already
    // there and gives none.
    EXPECT_EQ(shop.backupCount(), 2);
    EXPECT_FALSE(shop.backupEarly);
}

TEST_F(ScannedPurchaseBookingTest, AFailedReceiptOfTheSecondLineLeavesNothingOfTheBooking) {
    // Lets batch B1 in and refuses only B2, so the error strikes during the writing and not in the
    // checks before it. The new product stands on the first line, so its supplier, taxonomy,
    // product and batch are what a rollback has to undo.
    shop.conn().executeScript(
        QStringLiteral("CREATE TRIGGER refuse_second BEFORE INSERT ON product_batches WHEN NEW.batch_number = 'B2' "
                       "BEGIN SELECT RAISE(ABORT, 'disk refused the batch'); END;"));
    const ReviewedPurchaseBill b = bill({line(QStringLiteral("Benadryl Syrup"), 10, 21, 35, std::nullopt, "B1"),
                                         line(QStringLiteral("Pantoprazole"), 20, 30, 52, catalogueProduct(), "B2")});
    EXPECT_NE(failureOf([&] { shop.booking.book(b); }), QStringLiteral("(nothing thrown)"));
    expectNothingWritten();
    // Row counts cannot show a change to a row that was already there, so the known product is
    // checked for a supplier left on it.
    EXPECT_EQ(shop.app.productDao().getProductById(kVendor, QStringLiteral("P"))->preferredSupplierId, std::nullopt);
}

TEST_F(ScannedPurchaseBookingTest, RefusalsAreCheckedBeforeAnythingIsWritten) {
    // The faulty line stands second, between a good line and an unselected one, so the refusal has
    // to name its position and not just the first line.
    struct Case {
        const char* what;
        QString qtyText;
        double scannedQty;
        QString costText;
        QString mrpText;
        QString refusal;
    };
    const QString quantity = QStringLiteral("Line 2: Enter a quantity from 1 to 1,000,000.");
    const QString misread = QStringLiteral("Line 2: the cost looks misread — check it");
    // An empty text falls back to the scan and is then held to the same limits: 0.4 cuts down to 0
    // and is refused. "inf" must count as a number read; taken as unreadable, it would fall back
    // to the scanned 35 and pass.
    const Case cases[] = {
        {"blank Qty, scanned -5", "", -5, "21", "35", quantity},
        {"blank Qty, scanned 0.4", "", 0.4, "21", "35", quantity},
        {"Qty 0", "0", 3, "21", "35", quantity},
        {"Qty over a million", "1000001", 3, "21", "35", quantity},
        {"negative cost", "3", 3, "-1", "35", QStringLiteral("Line 2: Enter a cost of 0 or more.")},
        {"infinite MRP", "3", 3, "21", "inf", QStringLiteral("Line 2: Enter an MRP of 0 or more.")},
        {"a barcode as the cost", "3", 3, "8901234567894", "35", misread},
        {"a paisa above ten lakh as the MRP", "3", 3, "21", "1000000.01", misread},
        {"blank cost, a barcode scanned", "3", 3, "", "35", misread},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scanned cost is a 13-digit barcode in all the cases. Where a cost of 21 is typed,
        // the typed figure has to win; where the field is blank, the barcode comes through and is
        // refused.
        ReviewedPurchaseLine bad = line(QStringLiteral("Benadryl Syrup"), c.scannedQty, 8901234567894.0, 35);
        bad.quantityText = c.qtyText;
        bad.costText = c.costText;
        bad.mrpText = c.mrpText;
        // Its quantity of -1 would be refused if it were looked at, so the expected messages also
        // show that unselected lines are passed over.
        ReviewedPurchaseLine unselected = line(QStringLiteral("Zinc"), -1, 1, 1);
        unselected.selected = false;
        const ReviewedPurchaseBill b =
            bill({line(QStringLiteral("Pantoprazole"), 20, 30, 52, catalogueProduct()), bad, unselected});
        // The check a caller can make beforehand and the one inside book() must give the same
        // words, or the user would be told two different things.
        EXPECT_EQ(ScannedPurchaseBooking::refusal(b), c.refusal);
        EXPECT_EQ(failureOf([&] { shop.booking.book(b); }), c.refusal);
    }
    ReviewedPurchaseBill none = bill({line(QStringLiteral("Pantoprazole"), 20, 30, 52, catalogueProduct())});
    none.lines[0].selected = false;
    EXPECT_EQ(failureOf([&] { shop.booking.book(none); }), ScannedPurchaseBooking::kNothingSelected);
    ReviewedPurchaseBill nameless = bill({line(QStringLiteral("Pantoprazole"), 20, 30, 52, catalogueProduct())});
    nameless.supplierName = QStringLiteral("   ");
    EXPECT_EQ(failureOf([&] { shop.booking.book(nameless); }), ScannedPurchaseBooking::kNameRequired);
    // Left to the end because the shop is shared by the whole test: the earlier bookings need this
    // right in order to reach the refusals they are about.
    shop.permissions.removeAll(QStringLiteral("procurement_add"));
    EXPECT_EQ(failureOf([&] { shop.booking.book(bill({line(QStringLiteral("Pantoprazole"), 20, 30, 52)})); }),
              AppErrorHandler::kForbidden);
    // One look at the end covers the bookings above, as a row left by one of them would still be
    // there.
    expectNothingWritten();
}

TEST_F(ScannedPurchaseBookingTest, ABarcodeReadAsTheCostBooksOnceTheCostIsCorrected) {
    // 1,00,000 units at a 13-digit "cost": the supplier's balance would pass 10^17 rupees.
    ReviewedPurchaseLine misread = line(QStringLiteral("Benadryl Syrup"), 100000, 8901234567894.0, 35);
    ReviewedPurchaseBill b = bill({misread});
    EXPECT_EQ(failureOf([&] { shop.booking.book(b); }), QStringLiteral("Line 1: the cost looks misread — check it"));
    expectNothingWritten();

    // Exactly ten lakh is still accepted, while the case of 1000000.01 above is refused, so the
    // limit includes its own value. The scan behind the field still holds the barcode, and the
    // typed cost replaces it.
    b.lines[0].costText = QStringLiteral("1000000");
    b.lines[0].quantityText = QStringLiteral("2");
    const auto booked = shop.booking.book(b);
    ASSERT_EQ(booked.batches.size(), 1u);
    EXPECT_EQ(booked.batches[0].costPrice, 1000000.0);
    // 2 × ₹10,00,000 and 5 % GST.
    EXPECT_NEAR(shop.app.supplierDao().getSupplierById(kVendor, booked.supplier.supplierId)->outstandingBalance,
                2100000.0, 0.001);
}

TEST_F(ScannedPurchaseBookingTest, AProcurerWhoMayNotAddProductsIsRefusedANewLineBeforeAnyWrite) {
    // Also drops the right to see suppliers. The bill's supplier is new, so the second booking
    // shows that creating one while booking needs only the right to procure.
    shop.permissions = {QStringLiteral("procurement_add")};
    const ReviewedPurchaseBill withNew = bill({line(QStringLiteral("Pantoprazole"), 20, 30, 52, catalogueProduct()),
                                               line(QStringLiteral("Benadryl Syrup"), 10, 21, 35)});
    {
        // Every row a statement touches, rolled back or not.
        const WriteCounter writes(shop.conn());
        // Zero rows touched is stricter than empty tables: it shows that the refusal came before
        // the first write and not from a rollback.
        EXPECT_EQ(failureOf([&] { shop.booking.book(withNew); }), AppErrorHandler::kForbidden);
        EXPECT_EQ(writes.rows(), 0);
    }
    expectNothingWritten();

    // Receiving into known products alone needs no more than the right to procure.
    ReviewedPurchaseBill knownOnly = withNew;
    // Deselecting the new line removes the only reason for needing the right to add products; the
    // line itself stays in the bill.
    knownOnly.lines[1].selected = false;
    const auto booked = shop.booking.book(knownOnly);
    ASSERT_EQ(booked.batches.size(), 1u);
    EXPECT_EQ(booked.batches[0].productId, QStringLiteral("P"));
    EXPECT_EQ(shop.count(QStringLiteral("products")), 1);
}

TEST_F(ScannedPurchaseBookingTest, AFieldThatDoesNotReadTakesTheScanInTheTotalAndInTheBatchAlike) {
    ReviewedPurchaseLine truncated = line(QStringLiteral("Pantoprazole"), 2.7, 30, 52, catalogueProduct(), "A");
    // The blank field sends the booking to the scanned 2.7, which is cut down to 2. Rounding would
    // give 3, the figure line() had written here, so the two ways can be told apart.
    truncated.quantityText = QString();
    ReviewedPurchaseLine unreadCost = line(QStringLiteral("Benadryl Syrup"), 4, 21, 35, std::nullopt, "B");
    // Text that is no number is treated like a blank field: the scanned cost of 21 is used, and
    // for the emptied MRP the scanned 35.
    unreadCost.costText = QStringLiteral("abc");
    unreadCost.mrpText = QString();
    // An MRP below the cost is the shop's business, not a refusal.
    ReviewedPurchaseLine cheapMrp = line(QStringLiteral("Pantoprazole"), 1, 30, 52, catalogueProduct(), "C");
    cheapMrp.mrpText = QStringLiteral("10");
    const ReviewedPurchaseBill b = bill({truncated, unreadCost, cheapMrp});

    EXPECT_EQ(ScannedPurchaseBooking::selectedCount(b), 3);
    // 60 + 84 + 30 = 174, the goods without GST. The quantities and costs are the ones the batches
    // below are stored with, so the total shown before booking agrees with what is booked.
    EXPECT_DOUBLE_EQ(ScannedPurchaseBooking::estimatedTotal(b), 2 * 30 + 4 * 21 + 1 * 30);
    const auto booked = shop.booking.book(b);
    ASSERT_EQ(booked.batches.size(), 3u);
    EXPECT_EQ(booked.batches[0].quantityReceived, 2);
    EXPECT_EQ(booked.batches[1].costPrice, 21.0);
    EXPECT_EQ(booked.batches[1].mrp, 35.0);
    EXPECT_EQ(booked.batches[2].mrp, 10.0);
    EXPECT_EQ(booked.batches[2].costPrice, 30.0);
}

TEST_F(ScannedPurchaseBookingTest, NewLinesOfOneNameAreOneProductAndBlankBatchesMergeIntoAutoBatch) {
    // The three names differ only in case and a trailing space. They must find one another within
    // the bill, as none of them is in the catalogue when the booking starts.
    ReviewedPurchaseLine first = line(QStringLiteral("Crocin 650"), 5, 20, 30);
    ReviewedPurchaseLine second = line(QStringLiteral("crocin 650 "), 3, 20, 30);
    ReviewedPurchaseLine dearer = line(QStringLiteral("CROCIN 650"), 2, 22, 30);
    const auto booked = shop.booking.book(bill({first, second, dearer}));

    // The seeded P and one Crocin.
    EXPECT_EQ(shop.count(QStringLiteral("products")), 2);
    ASSERT_EQ(booked.batches.size(), 3u);
    EXPECT_EQ(booked.batches[1].productId, booked.batches[0].productId);
    EXPECT_EQ(booked.batches[2].productId, booked.batches[0].productId);
    // Same number, cost and expiry day: one batch; another cost: the next free number.
    EXPECT_EQ(booked.batches[0].batchNumber, QStringLiteral("AUTO-BATCH"));
    EXPECT_EQ(booked.batches[1].batchId, booked.batches[0].batchId);
    // The second result is the merged batch after its own receipt, 5 + 3 = 8.
    EXPECT_EQ(booked.batches[1].quantityReceived, 8);
    EXPECT_EQ(booked.batches[2].batchNumber, QStringLiteral("AUTO-BATCH-2"));
    EXPECT_EQ(shop.count(QStringLiteral("product_batches")), 2);
    // Without an invoice number each purchase is referenced by its batch number.
    const auto purchases = shop.purchases();
    // Three purchases against two batches: merging joins the stock, but each line keeps its own
    // transaction.
    ASSERT_EQ(purchases.size(), 3u);
    EXPECT_EQ(purchases[0].referenceNo, QStringLiteral("AUTO-BATCH"));
    EXPECT_EQ(purchases[2].referenceNo, QStringLiteral("AUTO-BATCH-2"));
    // One taxonomy path for the one product.
    EXPECT_EQ(shop.backupCount(), 2);
}

TEST_F(ScannedPurchaseBookingTest, ALinkedSupplierKeepsWhatABlankFieldLeavesAndTakesWhatIsTyped) {
    shop.supplierRow(QStringLiteral("S1"), QStringLiteral("Ganesh Pharma"), QStringLiteral("29AAACS1234K1ZD"),
                     QStringLiteral("9845012345"));
    ReviewedPurchaseBill b = bill({line(QStringLiteral("Pantoprazole"), 2, 30, 52, catalogueProduct())});
    // The stored supplier is put on the bill as a chosen link, so the booking updates S1 instead
    // of making a supplier from the typed fields.
    b.linkedSupplier = shop.suppliers.getSupplierById(QStringLiteral("S1"));
    b.supplierName = QStringLiteral(" Shree Ganesh Pharma ");
    // A field of spaces counts as blank just like the empty phone below, and neither may wipe what
    // is stored.
    b.gstNumber = QStringLiteral("  ");
    b.phone = QString();
    b.city = QStringLiteral("Bengaluru");
    b.email = QStringLiteral("orders@sgpharma.test");
    const auto booked = shop.booking.book(b);

    EXPECT_EQ(shop.count(QStringLiteral("suppliers")), 1);
    const Supplier stored = *shop.suppliers.getSupplierById(QStringLiteral("S1"));
    EXPECT_EQ(booked.supplier.supplierId, QStringLiteral("S1"));
    EXPECT_EQ(stored.name, QStringLiteral("Shree Ganesh Pharma"));
    EXPECT_EQ(stored.gstNumber, QStringLiteral("29AAACS1234K1ZD"));
    EXPECT_EQ(stored.phone, QStringLiteral("9845012345"));
    EXPECT_EQ(stored.city, QStringLiteral("Bengaluru"));
    EXPECT_EQ(stored.email, QStringLiteral("orders@sgpharma.test"));
    // Two units at 30 are 60, and the 12 % of the known product adds 7.20.
    EXPECT_NEAR(stored.outstandingBalance, 60 + 7.2, 0.001);
}

TEST_F(ScannedPurchaseBookingTest, ABillLinksItselfOnlyToASupplierOfItsGstinOrPhone) {
    // S1 and S2 both contain the scanned name, S1 has another GSTIN, and S3 holds the right one
    // but is deleted. Each would be a wrong link that the first lookup has to avoid.
    shop.supplierRow(QStringLiteral("S1"), QStringLiteral("Ganesh Pharma Agencies"), QStringLiteral("29AAAAA0000A1Z5"));
    shop.supplierRow(QStringLiteral("S2"), QStringLiteral("Ganesh Pharma Distributors"), std::nullopt,
                     QStringLiteral("080 2222 3333"));
    shop.supplierRow(QStringLiteral("S3"), QStringLiteral("Zeta Traders"), QStringLiteral("29AAACS1234K1ZD"),
                     std::nullopt, true);
    AiScannedSupplier scanned;
    scanned.name = QStringLiteral("Ganesh Pharma");
    scanned.gstNumber = QStringLiteral("29AAACS1234K1ZD");
    // The name is held by two suppliers and the code only by a deleted one: a new supplier.
    EXPECT_EQ(shop.booking.automaticLink(scanned), std::nullopt);

    shop.supplierRow(QStringLiteral("S4"), QStringLiteral("SG Pharma"), QStringLiteral("29AAACS1234K1ZD"));
    // Spaces and lower case are there to show that the code is normalised before it is compared.
    scanned.gstNumber = QStringLiteral(" 29aaacs1234k1zd ");
    ASSERT_TRUE(shop.booking.automaticLink(scanned));
    EXPECT_EQ(shop.booking.automaticLink(scanned)->supplierId, QStringLiteral("S4"));

    // A code that is no GSTIN is not compared; the phone's last ten digits are, however written.
    scanned.gstNumber = QStringLiteral("29AAACS1234K1Z");
    // The digits are 918022223333, and the last ten are 8022223333. S2's "080 2222 3333" comes to
    // the same ten, as does S5's number; with both matching, S2 is the one expected.
    scanned.phone = QStringLiteral("+91 80 2222 3333");
    shop.supplierRow(QStringLiteral("S5"), QStringLiteral("Phone Pharma"), std::nullopt, QStringLiteral("8022223333"));
    ASSERT_TRUE(shop.booking.automaticLink(scanned));
    EXPECT_EQ(shop.booking.automaticLink(scanned)->supplierId, QStringLiteral("S2"));
    // Eight digits are too few to compare, even though they are the end of two stored numbers.
    scanned.phone = QStringLiteral("22223333");
    EXPECT_EQ(shop.booking.automaticLink(scanned), std::nullopt);

    // Linking reads the suppliers, which takes the right to see them.
    scanned.gstNumber = QStringLiteral("29AAACS1234K1ZD");
    // Shows that the link works just before the right is taken away, so the empty answer after it
    // can only come from the missing right. The answer is no link, not an exception.
    ASSERT_TRUE(shop.booking.automaticLink(scanned));
    shop.permissions.removeAll(QStringLiteral("supplier_view"));
    EXPECT_EQ(shop.booking.automaticLink(scanned), std::nullopt);
}

} // namespace
