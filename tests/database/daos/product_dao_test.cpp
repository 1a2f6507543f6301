// The catalogue and stock access object: look-ups, first-expiry-first-out lists, the product and
// batch searches, sync reads, and the writes that keep each product's total stock.

#include <gtest/gtest.h>

#include <functional>

#include "database/app_database.h"
#include "database/daos/product_dao.h"
#include "support/fixtures.h"
#include "support/log_capture.h"
#include "utils/preferences.h"
#include "utils/system_time.h"

namespace {

// The fixture's database is opened for this vendor, yet rows of both vendors go into the same
// file. That lets a test prove that a query filters by vendor, since the other vendor's rows are
// really there to be picked up by mistake.
const QString kVendor = QStringLiteral("VEND-1");
const QString kOther = QStringLiteral("VEND-2");
// One day in milliseconds, 86,400,000. The LL suffix makes the whole product 64-bit.
const qint64 kDay = 24LL * 3600 * 1000;
// The instant the fixed clock reports. QDateTime::fromMSecsSinceEpoch gives local time, so
// kNow.date() in the batch search test is the calendar day in the time zone of the machine that
// runs the tests.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1765800000000LL);

QDateTime at(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

// Lines collected by captureLog. The list lives as long as the process and is shared by the tests
// in it, so a test that uses it has to clear it first.
QStringList logLines;
// qInstallMessageHandler takes a plain function pointer, which a capturing lambda cannot become,
// so the text goes into a namespace-level list instead of a local one.
void captureLog(QtMsgType, const QMessageLogContext&, const QString& text) { logLines << text; }

// GoogleTest builds a new fixture object for each test, so each test starts with its own folder,
// clock and database. Rows are planted with the add helpers, which write past the access object;
// the test then calls the access object and reads the result back, either through it or through
// product() and batch().
class ProductDaoTest : public ::testing::Test {
protected:
    // setCurrent swaps a process-wide pointer and hands back the one it replaced. TearDown runs
    // before the members are destroyed, so the pointer to this fixture's time is taken out again
    // before that object dies.
    void SetUp() override { previousTime = SystemTime::setCurrent(&time); }
    void TearDown() override { SystemTime::setCurrent(previousTime); }

    Database& db() { return app.connection(); }

    // Inserts a product directly with sql::insert, so no taxonomy links are resolved and no stock
    // total is computed. The fill function runs after the defaults and can override each of them.
    // Fields left unset get the column defaults of the table. The result is the row id, which the
    // upsert test compares with what upsertProduct returns.
    qint64 addProduct(const QString& productId, const std::function<void(ProductsCompanion&)>& fill = {},
                      const QString& vendorId = kVendor) {
        ProductsCompanion p;
        p.productId = productId;
        p.vendorId = vendorId;
        p.name = productId;
        p.lastModifiedAt = at(1000);
        p.isSynced = true;
        if (fill) fill(p);
        return sql::insert(db(), p);
    }
    // Inserts a batch directly, with 5 units in stock unless fill says otherwise. The product's
    // total stock does not follow, and the product need not exist: several tests below add batches
    // for products they never create. A test that needs a correct total calls
    // updateProductTotalStock or writes through the access object.
    qint64 addBatch(const QString& batchId, const QString& productId,
                    const std::function<void(ProductBatchesCompanion&)>& fill = {}, const QString& vendorId = kVendor) {
        ProductBatchesCompanion b;
        b.batchId = batchId;
        b.productId = productId;
        b.vendorId = vendorId;
        b.quantityAvailable = qint64(5);
        b.lastModifiedAt = at(1000);
        b.isSynced = true;
        if (fill) fill(b);
        return sql::insert(db(), b);
    }
    // Reads by product id alone, without a vendor filter and including inactive and deleted rows,
    // so it shows what is stored and not what the access object would let through. The row must
    // exist, because the result is dereferenced unchecked.
    ProductRow product(const QString& productId) {
        return *sql::selectSingle<ProductRow>(db(), QStringLiteral("WHERE \"product_id\" = ?"), {productId});
    }
    // Like product(), this sees the batches of both vendors and deleted ones, and requires that
    // the batch exists.
    ProductBatchRow batch(const QString& batchId) {
        return *sql::selectSingle<ProductBatchRow>(db(), QStringLiteral("WHERE \"batch_id\" = ?"), {batchId});
    }
    // Adds one taxonomy row for kVendor and returns its row id, which a child row then takes as
    // parentId. Table and column names cannot be bound as SQL parameters, so they are put into the
    // text; the values are bound. Without a parent column the statement has three values, with one
    // it has four, and params must grow in step.
    qint64 addNode(const QString& table, const QString& name, const QString& parentColumn = QString(),
                   qint64 parentId = 0, bool deleted = false) {
        QString sqlText = QStringLiteral("INSERT INTO \"%1\" (\"vendor_id\", \"name\", \"is_deleted\"").arg(table);
        SqlParams params{kVendor, name, deleted};
        if (!parentColumn.isEmpty()) {
            sqlText += QStringLiteral(", \"%1\"").arg(parentColumn);
            params.emplace_back(parentId);
        }
        sqlText +=
            parentColumn.isEmpty() ? QStringLiteral(") VALUES (?, ?, ?)") : QStringLiteral(") VALUES (?, ?, ?, ?)");
        return db().execute(sqlText, params).lastInsertRowId;
    }
    // Keeps the order of the rows, so comparing the list with an expected one checks the sort
    // order as well as the contents. Tests that do not care about the order sort the list first.
    static QStringList batchIds(const std::vector<ProductBatchRow>& rows) {
        QStringList ids;
        for (const auto& r : rows) ids << r.batchId;
        return ids;
    }
    static QStringList productIds(const std::vector<ProductRow>& rows) {
        QStringList ids;
        for (const auto& r : rows) ids << r.productId;
        return ids;
    }

    // The declaration order of these members matters: preferences and the database need the
    // folder's path, and time refers to both preferences and clock. Members are destroyed in
    // reverse, so the database closes while its folder object still exists.
    TempFolder folder;
    Preferences preferences{folder.path()};
    FixedClock clock{kNow};
    SystemTime time{preferences, clock};
    SystemTime* previousTime = nullptr;
    // The last argument is a callback that supplies the passphrase; it ignores what it is passed
    // and gives the same test passphrase each time.
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; }};
    ProductDao& dao = app.productDao();
};

// ---- Look-ups --------------------------------------------------------------------------------------

TEST_F(ProductDaoTest, LookupsAreScopedByVendorAndKeepInactiveAndDeletedRows) {
    // P1 is inactive and deleted at once, and the look-up by id must still return it. Filtering
    // such rows is left to the look-ups that serve the counter, such as the one by barcode.
    addProduct(QStringLiteral("P1"), [](ProductsCompanion& p) {
        p.isActive = false;
        p.isDeleted = true;
    });
    addProduct(QStringLiteral("P2"), {}, kOther);
    addBatch(QStringLiteral("B1"), QStringLiteral("P1"), [](ProductBatchesCompanion& b) { b.isDeleted = true; });

    EXPECT_TRUE(dao.getProductById(kVendor, QStringLiteral("P1")).has_value());
    EXPECT_FALSE(dao.getProductById(kVendor, QStringLiteral("P2")).has_value());
    EXPECT_TRUE(dao.getProductById(kOther, QStringLiteral("P2")).has_value());
    EXPECT_TRUE(dao.getBatchById(kVendor, QStringLiteral("B1")).has_value());
    EXPECT_FALSE(dao.getBatchById(kOther, QStringLiteral("B1")).has_value());
}

// P1 is the only live owner of 890100 at first. P2 and P3 share 890200, but one is inactive and
// the other deleted, so that barcode must find nothing.
TEST_F(ProductDaoTest, BarcodeFindsOnlyLiveProductsAndTheLastModifiedOfTwo) {
    addProduct(QStringLiteral("P1"), [](ProductsCompanion& p) { p.barcode = QStringLiteral("890100"); });
    addProduct(QStringLiteral("P2"), [](ProductsCompanion& p) {
        p.barcode = QStringLiteral("890200");
        p.isActive = false;
    });
    addProduct(QStringLiteral("P3"), [](ProductsCompanion& p) {
        p.barcode = QStringLiteral("890200");
        p.isDeleted = true;
    });
    EXPECT_EQ(dao.getProductByBarcode(kVendor, QStringLiteral("890100"))->productId, QStringLiteral("P1"));
    EXPECT_FALSE(dao.getProductByBarcode(kVendor, QStringLiteral("890200")).has_value());
    // A barcode has to match whole: 8901 is the start of 890100 and still finds nothing, unlike
    // the product search, which matches parts of a barcode.
    EXPECT_FALSE(dao.getProductByBarcode(kVendor, QStringLiteral("8901")).has_value());
    EXPECT_FALSE(dao.getProductByBarcode(kOther, QStringLiteral("890100")).has_value());

    // A second live product with the barcode: the counter gets the one modified last, and the
    // shared barcode is logged once.
    addProduct(QStringLiteral("P4"), [](ProductsCompanion& p) {
        p.barcode = QStringLiteral("890100");
        p.lastModifiedAt = at(5000);
    });
    addProduct(QStringLiteral("P5"), [](ProductsCompanion& p) {
        p.barcode = QStringLiteral("890100");
        p.lastModifiedAt = at(3000);
    });
    {
        // The capture sits in its own block so that it holds only the lines of this one look-up.
        // P1, P4 and P5 now share the barcode with modification times 1000, 5000 and 3000, so P4
        // wins, and three owners still make one log line.
        LogCapture log;
        EXPECT_EQ(dao.getProductByBarcode(kVendor, QStringLiteral("890100"))->productId, QStringLiteral("P4"));
        EXPECT_EQ(log.lines().filter(QStringLiteral("890100")).size(), 1) << log.joined().toStdString();
    }
    // Only the modification time is set. Moving P1 from 1000 to 9000 puts it past P4's 5000, which
    // shows that the choice depends on the time and not on insertion order or row id.
    ProductsCompanion touched;
    touched.lastModifiedAt = at(9000);
    dao.updateProductById(QStringLiteral("P1"), touched);
    EXPECT_EQ(dao.getProductByBarcode(kVendor, QStringLiteral("890100"))->productId, QStringLiteral("P1"));
    // P2 and P3 do share 890200, but neither is live, so the look-up has no clash to report and
    // must stay silent.
    LogCapture quiet;
    EXPECT_EQ(dao.getProductByBarcode(kVendor, QStringLiteral("890200")), std::nullopt);
    EXPECT_TRUE(quiet.lines().isEmpty()) << "nothing to say without a shared barcode";
}

// B1 and B3 have the same product, number and supplier and differ in vendor and date, so a look-up
// that forgets the vendor could return B3. B2 is deleted and has no batch number.
TEST_F(ProductDaoTest, BatchLookupsByProductNumberAndSupplier) {
    addBatch(QStringLiteral("B1"), QStringLiteral("P1"), [](ProductBatchesCompanion& b) {
        b.batchNumber = QStringLiteral("AB12X");
        b.supplierId = QStringLiteral("S1");
        b.receivedDate = at(5 * kDay);
    });
    addBatch(QStringLiteral("B2"), QStringLiteral("P2"), [](ProductBatchesCompanion& b) {
        b.supplierId = QStringLiteral("S1");
        b.receivedDate = at(9 * kDay);
        b.isDeleted = true;
    });
    addBatch(
        QStringLiteral("B3"), QStringLiteral("P1"),
        [](ProductBatchesCompanion& b) {
            b.batchNumber = QStringLiteral("AB12X");
            b.supplierId = QStringLiteral("S1");
            b.receivedDate = at(20 * kDay);
        },
        kOther);

    // The number is stored as AB12X and asked for in lower case, so the comparison must ignore
    // letter case.
    EXPECT_EQ(dao.findBatchByProductAndNumber(kVendor, QStringLiteral("P1"), QStringLiteral("ab12x"))->batchId,
              QStringLiteral("B1"));
    EXPECT_FALSE(dao.findBatchByProductAndNumber(kVendor, QStringLiteral("P2"), QStringLiteral("AB12X")).has_value());
    // B2 is the only batch of P2 and is deleted; this look-up returns it all the same.
    EXPECT_EQ(dao.findFirstBatchByProduct(kVendor, QStringLiteral("P2"))->batchId, QStringLiteral("B2"));
    EXPECT_FALSE(dao.findFirstBatchByProduct(kVendor, QStringLiteral("P9")).has_value());
    // The latest receipt of the vendor, deleted or not; the other vendor's later one does not count.
    EXPECT_EQ(dao.getLastPurchaseForSupplier(kVendor, QStringLiteral("S1"))->batchId, QStringLiteral("B2"));
}

// ---- First expiry first out -----------------------------------------------------------------------

TEST_F(ProductDaoTest, SellingOrderPutsUndatedBatchesAfterDatedOnes) {
    // Builds a fill function for a batch with the given expiry day and quantity. The inner lambda
    // captures by copy because it is called after dated has returned and its parameters are gone.
    const auto dated = [](qint64 day, qint64 qty) {
        return [=](ProductBatchesCompanion& b) {
            b.expiryDate = std::optional<QDateTime>(at(day * kDay));
            b.quantityAvailable = qty;
        };
    };
    addBatch(QStringLiteral("UNDATED"), QStringLiteral("P1"), [](ProductBatchesCompanion& b) {
        // An engaged field holding an empty optional writes NULL explicitly, whereas a field never
        // assigned is absent from the insert. The same form is used for the other nullable columns
        // in these tests.
        b.expiryDate = std::optional<QDateTime>();
        b.quantityAvailable = qint64(9);
    });
    addBatch(QStringLiteral("LATE"), QStringLiteral("P1"), dated(40, 3));
    addBatch(QStringLiteral("EARLY-EMPTY"), QStringLiteral("P1"), dated(10, 0));
    addBatch(QStringLiteral("EARLY"), QStringLiteral("P1"), dated(20, 2));
    // Reuses dated for the date and quantity and then adds the status. With expiry on day 5 and
    // stock 4 this batch would come first if the status were ignored.
    addBatch(QStringLiteral("EXPIRED"), QStringLiteral("P1"), [&](ProductBatchesCompanion& b) {
        dated(5, 4)(b);
        b.status = QStringLiteral("expired");
    });
    addBatch(QStringLiteral("DELETED"), QStringLiteral("P1"), [&](ProductBatchesCompanion& b) {
        dated(6, 4)(b);
        b.isDeleted = true;
    });
    addBatch(QStringLiteral("OTHER"), QStringLiteral("P1"), dated(1, 4), kOther);

    EXPECT_EQ(batchIds(dao.getBatchesForProduct(kVendor, QStringLiteral("P1"))),
              (QStringList{"EARLY-EMPTY", "EARLY", "LATE", "UNDATED"}));
    // The list above keeps EARLY-EMPTY, which expires on day 10, but it has nothing to sell. The
    // batch to sell next is therefore EARLY on day 20.
    EXPECT_EQ(dao.getNearestExpiryBatch(kVendor, QStringLiteral("P1"))->batchId, QStringLiteral("EARLY"));

    // With no dated batch in stock, the undated one is the one to sell.
    dao.setBatchAvailable(kVendor, QStringLiteral("EARLY"), 0);
    dao.setBatchAvailable(kVendor, QStringLiteral("LATE"), 0);
    EXPECT_EQ(dao.getNearestExpiryBatch(kVendor, QStringLiteral("P1"))->batchId, QStringLiteral("UNDATED"));
}

// The dates sit on each end of the window and one millisecond outside it, so an inclusive
// comparison turned into a strict one, or the reverse, changes a list. NO-STOCK lies inside the
// window and fails on its quantity alone.
TEST_F(ProductDaoTest, ExpiringAndExpiredLists) {
    const qint64 from = 100 * kDay, to = 130 * kDay;
    struct Case {
        const char* id;
        std::optional<qint64> expiry;
        qint64 qty;
        const char* status;
    };
    const std::vector<Case> cases = {
        {"AT-FROM", from, 1, "active"},
        {"AT-TO", to, 1, "active"},
        {"BEFORE", from - 1, 1, "active"},
        {"AFTER", to + 1, 1, "active"},
        {"NO-STOCK", from + 5, 0, "active"},
        {"UNDATED", std::nullopt, 1, "active"},
        {"UNDATED-EXP", std::nullopt, 1, "expired"},
        {"MARKED", to + 50, 1, "expired"},
    };
    for (const Case& c : cases) {
        addBatch(QString::fromLatin1(c.id), QStringLiteral("P1"), [&](ProductBatchesCompanion& b) {
            b.expiryDate = c.expiry ? std::optional<QDateTime>(at(*c.expiry)) : std::optional<QDateTime>();
            b.quantityAvailable = c.qty;
            b.status = QString::fromLatin1(c.status);
        });
    }

    // Both ends of the window count, and a batch needs stock and a date to appear: NO-STOCK and
    // UNDATED are missing for those reasons, BEFORE and AFTER for a single millisecond.
    EXPECT_EQ(batchIds(dao.getExpiringBatches(kVendor, at(from), at(to))), (QStringList{"AT-FROM", "AT-TO"}));
    // A batch expiring exactly at "now" is not expired yet; undated ones marked expired come last.
    const auto expired = dao.getExpiredBatches(kVendor, from);
    // BEFORE qualifies by its date, one millisecond before the limit, although its status is still
    // active. MARKED qualifies by its status although its date is far ahead. AT-FROM is equal to
    // the limit and stays out.
    EXPECT_EQ(batchIds(expired), (QStringList{"BEFORE", "MARKED", "UNDATED-EXP"}));
    // back() on an empty vector is undefined, so the test has to stop here if the list is empty.
    ASSERT_FALSE(expired.empty());
    // The last row is UNDATED-EXP, so the page key is built from a missing expiry date. Paging
    // must handle that key and find nothing after it; a plain comparison with NULL in SQL is
    // neither true nor false.
    EXPECT_TRUE(dao.getExpiredBatches(kVendor, from,
                                      ProductDao::expiredPageAfter(expired.back().expiryDate, expired.back().batchId))
                    .empty());
}

TEST_F(ProductDaoTest, ExpiredListComesInPagesOfFifty) {
    // One transaction around the inserts avoids 55 separate commits. The ids are padded to two
    // digits, B00 to B54, and the expiry days run from 1 to 55, so the order by date and the order
    // by id agree, and all dates lie before the limit of day 100.
    db().transaction([&] {
        for (int i = 0; i < 55; ++i)
            addBatch(QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("P1"),
                     [&](ProductBatchesCompanion& b) { b.expiryDate = std::optional<QDateTime>(at((i + 1) * kDay)); });
    });
    const auto first = dao.getExpiredBatches(kVendor, 100 * kDay);
    ASSERT_EQ(first.size(), 50u);
    // The key of the first page's last row, B49 on day 50, is where the next page resumes. That
    // leaves B50 to B54, the five rows expected, with none repeated or skipped.
    const auto second = dao.getExpiredBatches(
        kVendor, 100 * kDay, ProductDao::expiredPageAfter(first.back().expiryDate, first.back().batchId));
    ASSERT_EQ(second.size(), 5u);
    EXPECT_EQ(first.front().batchId, QStringLiteral("B00"));
    EXPECT_EQ(second.back().batchId, QStringLiteral("B54"));
}

// ---- Batch search -----------------------------------------------------------------------------------

TEST_F(ProductDaoTest, BatchSearchFiltersAndSortKeys) {
    // The window for batches expiring soon starts at local midnight of the current day and not at
    // the current moment, so the dates below are built from that midnight.
    const QDateTime midnight(kNow.date(), QTime(0, 0));
    const qint64 m = midnight.toMSecsSinceEpoch();
    struct Stock {
        const char* id;
        const char* number;
        qint64 received;
        double cost;
        qint64 qty;
        std::optional<qint64> expiry;
    };
    // Each column rises with the id, so a wrong sort key or direction shows at once. The expiry
    // dates test the 90-day window, which is 90 * 86,400,000 = 7,776,000,000 ms: B1 lies 1 ms
    // before it, B2 on its start, B3 on its end and B4 1 ms after. The quantities 0, 1, 9 and 10
    // surround the low-stock range in the same way.
    const std::vector<Stock> stock = {
        {"B1", "LOT-A1", 10 * kDay, 5.0, 0, m - 1},
        {"B2", "LOT-B2", 20 * kDay, 15.0, 1, m},
        {"B3", "lot-a3", 30 * kDay, 25.0, 9, m + 7776000000LL},
        {"B4", "X-99", 40 * kDay, 35.0, 10, m + 7776000001LL},
        {"B5", "LOT-C5", 50 * kDay, 45.0, 50, std::nullopt},
    };
    for (const Stock& s : stock) {
        addBatch(QString::fromLatin1(s.id), QStringLiteral("P1"), [&](ProductBatchesCompanion& b) {
            b.batchNumber = QString::fromLatin1(s.number);
            b.receivedDate = at(s.received);
            b.costPrice = s.cost;
            b.quantityAvailable = s.qty;
            b.expiryDate = s.expiry ? std::optional<QDateTime>(at(*s.expiry)) : std::optional<QDateTime>();
        });
    }
    // Neither this batch nor ELSEWHERE is in an expected list, so each case below also checks that
    // deleted batches and those of the other vendor are left out.
    addBatch(QStringLiteral("GONE"), QStringLiteral("P1"), [](ProductBatchesCompanion& b) { b.isDeleted = true; });
    addBatch(QStringLiteral("ELSEWHERE"), QStringLiteral("P1"), {}, kOther);

    // Each case changes a new filter through set, and expected gives both the ids and their order.
    struct Case {
        const char* name;
        std::function<void(BatchSearchFilter&)> set;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"no filter: newest received first", [](BatchSearchFilter&) {}, {"B5", "B4", "B3", "B2", "B1"}},
        {"batch number anywhere, any case",
         [](BatchSearchFilter& f) { f.batchNumber = QStringLiteral("t-a"); },
         {"B3", "B1"}},
        {"received range, both ends included",
         [](BatchSearchFilter& f) {
             f.receivedFrom = at(20 * kDay);
             f.receivedTo = at(40 * kDay);
         },
         {"B4", "B3", "B2"}},
        {"one end of the range alone filters nothing",
         [](BatchSearchFilter& f) { f.receivedFrom = at(45 * kDay); },
         {"B5", "B4", "B3", "B2", "B1"}},
        {"cost bounds included",
         [](BatchSearchFilter& f) {
             f.minCost = 15.0;
             f.maxCost = 35.0;
         },
         {"B4", "B3", "B2"}},
        {"low stock keeps 1 to 9", [](BatchSearchFilter& f) { f.lowStock = true; }, {"B3", "B2"}},
        {"expiring soon: today's midnight to 90 days later",
         [](BatchSearchFilter& f) { f.expiringSoon = true; },
         {"B3", "B2"}},
        {"cost ascending",
         [](BatchSearchFilter& f) {
             f.sortBy = QStringLiteral("costPrice");
             f.ascending = true;
         },
         {"B1", "B2", "B3", "B4", "B5"}},
        {"quantity descending",
         [](BatchSearchFilter& f) { f.sortBy = QStringLiteral("quantityAvailable"); },
         {"B5", "B4", "B3", "B2", "B1"}},
        {"expiry ascending puts the undated batch last",
         [](BatchSearchFilter& f) {
             // SQL engines differ on where NULL sorts, and some put it first when ascending. B5
             // has no date and must come last here and in the descending case as well, so the
             // direction must not move it.
             f.sortBy = QStringLiteral("expiryDate");
             f.ascending = true;
         },
         {"B1", "B2", "B3", "B4", "B5"}},
        {"expiry descending",
         [](BatchSearchFilter& f) { f.sortBy = QStringLiteral("expiryDate"); },
         {"B4", "B3", "B2", "B1", "B5"}},
        {"an unknown sort key is the received date, and never SQL",
         [](BatchSearchFilter& f) {
             // The key matches no known sort name, so the search falls back to the received date
             // while ascending still applies: days 10 to 50 give B1 to B5. If the text reached the
             // statement, the query would fail or the table would be lost.
             f.sortBy = QStringLiteral("\"cost_price\"; DROP TABLE \"product_batches\"; --");
             f.ascending = true;
         },
         {"B1", "B2", "B3", "B4", "B5"}},
    };
    for (const Case& c : cases) {
        // A new filter for each case, so nothing set by one case carries over into the next.
        BatchSearchFilter filter;
        filter.vendorId = kVendor;
        c.set(filter);
        EXPECT_EQ(batchIds(dao.searchBatches(filter)), c.expected) << c.name;
    }
}

// ---- Product lists ----------------------------------------------------------------------------------

TEST_F(ProductDaoTest, ProductSearchLooksInEveryColumnWithLikeMeaning) {
    // The short name is stored as NULL on purpose. A NULL in one searched column must not hide a
    // match in another, and P1 has to be found by name, generic name and barcode alike.
    addProduct(QStringLiteral("P1"), [](ProductsCompanion& p) {
        p.name = QStringLiteral("Dolo 650mg Tablet");
        p.genericName = QStringLiteral("Paracetamol");
        p.barcode = QStringLiteral("8901234567890");
        p.shortName = std::optional<QString>();
    });
    addProduct(QStringLiteral("P2"), [](ProductsCompanion& p) {
        p.name = QStringLiteral("Atta 5kg");
        p.shortName = std::optional<QString>(QStringLiteral("ATTA5"));
        // This text holds a percent sign as data, while the queries below use the same sign as a
        // wildcard.
        p.searchTerms = QStringLiteral("wheat flour 100%");
        p.category = QStringLiteral("Grocery");
    });
    addProduct(QStringLiteral("P3"), [](ProductsCompanion& p) {
        p.name = QStringLiteral("Calpa 500 Syrup");
        p.manufacturer = QStringLiteral("Sunvale Pharma");
        p.strength = QStringLiteral("125mg/5ml");
    });
    addProduct(QStringLiteral("P4"), [](ProductsCompanion& p) {
        p.name = QStringLiteral("Ämla Öl"); // non-ASCII letters compare exactly
    });
    addProduct(QStringLiteral("P5"), [](ProductsCompanion& p) {
        p.name = QStringLiteral("Dolo inactive");
        p.isActive = false;
    });
    addProduct(QStringLiteral("P6"), [](ProductsCompanion& p) {
        p.name = QStringLiteral("Dolo deleted");
        p.isDeleted = true;
    });
    addProduct(
        QStringLiteral("P7"), [](ProductsCompanion& p) { p.name = QStringLiteral("Dolo elsewhere"); }, kOther);

    // The query follows LIKE, so '%' stands for a run of characters and '_' for a single one:
    // 5%Syrup finds "Calpa 500 Syrup" and D_lo finds "Dolo". Case folds for ASCII letters only,
    // hence Ämla is found and äMLA is not. The inactive, deleted and other vendor's Dolo products
    // must stay out of each list.
    struct Case {
        QString query;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {QString(), {"P2", "P3", "P1", "P4"}}, // every live product, by name (bytewise)
        {QStringLiteral("%"), {"P2", "P3", "P1", "P4"}},
        {QStringLiteral("dOLO"), {"P1"}},
        {QStringLiteral("paracet"), {"P1"}},
        {QStringLiteral("4567"), {"P1"}},
        {QStringLiteral("atta5"), {"P2"}},
        {QStringLiteral("grocery"), {"P2"}},
        {QStringLiteral("sunvale"), {"P3"}},
        {QStringLiteral("mg/5"), {"P3"}},
        {QStringLiteral("5%Syrup"), {"P3"}},
        {QStringLiteral("D_lo"), {"P1"}},
        {QStringLiteral("general"), {"P2", "P3", "P1", "P4"}}, // the default sub-category
        {QStringLiteral("Ämla"), {"P4"}},
        {QStringLiteral("äMLA"), {}},
        {QStringLiteral("nothing like it"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(productIds(dao.searchProducts(kVendor, c.query, 10)), c.expected) << c.query.toStdString();

    // The whole list is P2, P3, P1, P4. Skipping one row and taking two gives P3 and P1.
    EXPECT_EQ(productIds(dao.searchProducts(kVendor, QString(), 2, 1)), (QStringList{"P3", "P1"}));
    EXPECT_EQ(productIds(dao.getAllProducts(kVendor, 3)), (QStringList{"P2", "P3", "P1"}));
    const auto firstThree = dao.getAllProducts(kVendor, 3);
    // The next page is keyed on back(), so the list must not be empty. The key joins name and
    // product id, so products with the same name still have a definite place in the order.
    ASSERT_EQ(firstThree.size(), 3u);
    EXPECT_EQ(
        productIds(dao.getAllProducts(kVendor, 3, PageKey{{firstThree.back().name, firstThree.back().productId}})),
        (QStringList{"P4"}));
}

// The counter takes the first row on Enter: the name typed whole comes first, then names that
// start with it, then names with a word that does, then every other match, each group by name.
TEST_F(ProductDaoTest, ProductSearchRanksTheNameBeforeOtherMatches) {
    // The names are chosen so that one query falls into several groups. For "para", PA and PB
    // start with it, CP and DO have it at the start of a word after a bracket or a hyphen, and AP
    // has it in the middle of a word.
    const std::vector<std::pair<const char*, const char*>> products = {
        {"MV", "Multivitamin Capsule"}, {"VC", "Vitamin C 500mg"},      {"VCZ", "Vitamin C Zinc"},
        {"VE", "Vitamin E"},            {"CP", "Calpol (paracetamol)"}, {"PA", "Paracetamol 650"},
        {"PB", "Paracip 500"},          {"DO", "Dolo-para"},            {"AP", "Apara Balm"},
        {"CV", "Celin-C 500"},          {"GL", "Glucose 25% Drip"},     {"DX", "5% Dextrose"},
        {"DI", "Dextrose 5% Infusion"}, {"VX", "vitamin c"},
    };
    // The init-capture copies name into the lambda, because a structured binding could not be
    // captured by its own name before C++20.
    for (const auto& [id, name] : products)
        addProduct(QString::fromLatin1(id), [name = name](ProductsCompanion& p) { p.name = QString::fromUtf8(name); });
    // In the last group the order is by name and not by where the match was found, so for "para"
    // Acid Relief, matched by brand, precedes Apara Balm, matched inside its name.
    addProduct(QStringLiteral("BR"), [](ProductsCompanion& p) {
        p.name = QStringLiteral("Acid Relief");
        p.brand = QStringLiteral("Paradigm"); // found by its brand alone: last
    });

    struct Case {
        const char* query;
        QStringList expected;
        bool literal = false; // searchProductsContaining: '%' is the character itself
    };
    // For "vitamin c" the whole name VX leads in either letter case, then VC and VCZ start with
    // it, and MV has it only inside "Multivitamin Capsule". In the last case the names sort
    // bytewise, so lower-case VX follows the capitalised ones. The literal 5% must not match names
    // that have a 5 without a percent sign.
    const std::vector<Case> cases = {
        {"vitamin c", {"VX", "VC", "VCZ", "MV"}},
        {"Vitamin C", {"VX", "VC", "VCZ", "MV"}},
        {"para", {"PA", "PB", "CP", "DO", "BR", "AP"}},
        {"c 500", {"CV", "VC"}},
        {"vitamin e", {"VE"}},
        {"paracetamol 650", {"PA"}},
        {"5%", {"DX", "DI", "GL"}, true},
        {"vitamin", {"VC", "VCZ", "VE", "VX", "MV"}}, // within a group by name, as stored
    };
    for (const Case& c : cases) {
        const QString query = QString::fromLatin1(c.query);
        SCOPED_TRACE(c.query);
        // The two searches share the ranking and differ in how they read wildcards, so one table
        // of cases serves both.
        const auto rows = c.literal ? dao.searchProductsContaining(kVendor, query, 10) : dao.searchProducts(kVendor, query, 10);
        EXPECT_EQ(productIds(rows), c.expected);
    }
    // Pages follow the same order.
    EXPECT_EQ(productIds(dao.searchProducts(kVendor, QStringLiteral("para"), 2, 3)), (QStringList{"DO", "BR"}));
    // With a limit of one the exact name must still be the row returned, which holds only if the
    // ranking is applied before the limit.
    EXPECT_EQ(productIds(dao.searchProducts(kVendor, QStringLiteral("vitamin c"), 1)), (QStringList{"VX"}));
}

TEST_F(ProductDaoTest, LowStockIsStrictlyBelowTheThreshold) {
    // The ids carry the totals, T-2 to T11, so the expected lists can be read directly. Negative
    // stock is possible and counts as low.
    for (qint64 total : {-2, 0, 10, 11}) {
        addProduct(QStringLiteral("T%1").arg(total), [&](ProductsCompanion& p) { p.totalStock = total; });
    }
    addProduct(QStringLiteral("OFF"), [](ProductsCompanion& p) {
        p.totalStock = qint64(0);
        p.isActive = false;
    });
    // Threshold 11 takes 10 but not 11, and threshold -2 takes nothing, since -2 is not below
    // itself. OFF has a total of 0 and would appear in the first three lists if inactive products
    // were not left out.
    const std::vector<std::pair<qint64, QStringList>> cases = {
        {11, {"T-2", "T0", "T10"}}, {1, {"T-2", "T0"}}, {0, {"T-2"}}, {-2, {}}};
    for (const auto& [threshold, expected] : cases)
        EXPECT_EQ(productIds(dao.getLowStockProducts(kVendor, threshold)), expected) << threshold;
}

TEST_F(ProductDaoTest, CountsAndNonGstIds) {
    // LIVE and OFF are outside GST, one active and one not. GST keeps the column's default and
    // must not be listed, which shows that the default is true.
    addProduct(QStringLiteral("LIVE"), [](ProductsCompanion& p) { p.hsnApplicable = false; });
    addProduct(QStringLiteral("OFF"), [](ProductsCompanion& p) {
        p.isActive = false;
        p.hsnApplicable = false;
    });
    addProduct(QStringLiteral("GONE"), [](ProductsCompanion& p) { p.isDeleted = true; });
    addProduct(QStringLiteral("GST"));
    addProduct(
        QStringLiteral("ELSEWHERE"), [](ProductsCompanion& p) { p.hsnApplicable = false; }, kOther);
    addBatch(QStringLiteral("B1"), QStringLiteral("LIVE"));
    addBatch(QStringLiteral("B2"), QStringLiteral("LIVE"), [](ProductBatchesCompanion& b) { b.isDeleted = true; });
    addBatch(QStringLiteral("B3"), QStringLiteral("LIVE"), {}, kOther);

    // The two counts follow different rules. Products must be active and not deleted, so LIVE and
    // GST make 2. Batches are counted deleted or not, so B1 and B2 make 2 and only the other
    // vendor's B3 is left out.
    EXPECT_EQ(dao.getProductCount(kVendor), 2);
    EXPECT_EQ(dao.getBatchCount(kVendor), 2);
    EXPECT_EQ(dao.getBatchCount(QStringLiteral("NOBODY")), 0);
    QStringList nonGst = dao.getNonGstProductIds(kVendor);
    // The order of the ids is not part of what is tested, so the list is sorted before it is
    // compared.
    nonGst.sort();
    EXPECT_EQ(nonGst, (QStringList{"LIVE", "OFF"}));
}

// The products at a rate outside those in force are the plain NOT IN statement's, at rates below,
// between, on and above them, inactive ones included and deleted ones, those outside GST and
// another shop's left out, for an unsorted list with a rate twice and for none; and the count reads
// the products at other rates, not the many at the rates in force.
TEST_F(ProductDaoTest, RatesOutsideThoseInForceAreTheNotInStatementsReadByTheirRanges) {
    // The rates sit below, on, between and above those used as in force further down. NEAR is a
    // hair above 5, so it must fall into the range after 5 and not be taken as equal to it.
    const std::pair<const char*, const char*> rates[] = {
        {"NEG", "-1"},         {"ZERO", "0"},      {"QUARTER", "0.25"}, {"FOUR", "4"},   {"FIVE", "5"},
        {"NEAR", "5.0000001"}, {"EIGHTEEN", "18"}, {"THIRTY", "30"},    {"FORTY", "40"}, {"HIGH", "41"}};
    for (const auto& [id, rate] : rates) {
        addProduct(QString::fromLatin1(id));
        // The rate is placed in the statement as a number literal exactly as written in the table
        // above, while the product id is bound.
        db().execute(QStringLiteral("UPDATE products SET gst_rate = %1 WHERE product_id = ?").arg(QLatin1String(rate)),
                     {QString::fromLatin1(id)});
    }
    // The rate of 12 lies between 5 and 18. IDLE is the only one of these four products that may
    // be counted, because being inactive does not exclude it; GONE, LOOSE and ELSEWHERE each break
    // one of the other conditions.
    addProduct(QStringLiteral("IDLE"), [](ProductsCompanion& p) {
        p.gstRate = 12.0;
        p.isActive = false;
    });
    addProduct(QStringLiteral("GONE"), [](ProductsCompanion& p) {
        p.gstRate = 12.0;
        p.isDeleted = true;
    });
    addProduct(QStringLiteral("LOOSE"), [](ProductsCompanion& p) {
        p.gstRate = 12.0;
        p.hsnApplicable = false;
    });
    addProduct(
        QStringLiteral("ELSEWHERE"), [](ProductsCompanion& p) { p.gstRate = 12.0; }, kOther);

    for (const std::vector<double>& inForce :
         {std::vector<double>{40, 5, 0, 18, 5}, std::vector<double>{12}, std::vector<double>{}}) {
        // The parameters must follow the order of the question marks: the vendor first, then one
        // value for each rate, the repeated 5 included.
        SqlParams params{kVendor};
        QString notIn;
        for (const double r : inForce) {
            notIn += notIn.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
            params.emplace_back(r);
        }
        // The expected ids come from a plain reference query and not from a fixed list. For an
        // empty list of rates the NOT IN clause is dropped altogether, so each rated product
        // qualifies. The first list leaves seven: NEG, QUARTER, FOUR, NEAR, THIRTY, HIGH and IDLE.
        QStringList expected;
        for (const ResultRow& row :
             db().query(QStringLiteral("SELECT product_id FROM products WHERE vendor_id = ? AND is_deleted = 0 AND "
                                       "hsn_applicable = 1 AND gst_rate IS NOT NULL") +
                            (notIn.isEmpty() ? QString() : QStringLiteral(" AND gst_rate NOT IN (") + notIn + u')'),
                        params))
            expected << row.at(0).toText();
        expected.sort();
        SCOPED_TRACE(expected.join(u' ').toStdString());
        EXPECT_EQ(dao.countProductsWithRateOutside(kVendor, inForce), expected.size());
        QStringList listed = productIds(dao.getProductsWithRateOutside(kVendor, inForce));
        listed.sort();
        EXPECT_EQ(listed, expected);
    }

    // Three hundred more at a rate in force: the count's engine steps stay below their number.
    db().transaction([&] {
        for (int i = 0; i < 300; ++i)
            addProduct(QStringLiteral("R%1").arg(i), [](ProductsCompanion& p) { p.gstRate = 18.0; });
    });
    // The step counter runs on for the whole connection, so only the difference around the call
    // tells the cost of this count.
    const quint64 before = db().stepsRun();
    // Still seven, as in the first list above: the 300 new products are at 18, a rate in force.
    // Visiting each of them would take at least one step a row, which the limit below rules out.
    EXPECT_EQ(dao.countProductsWithRateOutside(kVendor, {0, 5, 18, 40}), 7);
    EXPECT_LT(db().stepsRun() - before, 300u);
}

// ---- Sync reads -------------------------------------------------------------------------------------

TEST_F(ProductDaoTest, ChangeSetsCarryLaterAndUnsyncedRowsDeletedOnesIncluded) {
    // A row belongs to the change set if it was modified strictly later than this or is not yet
    // synced. AT-SINCE fails both tests, AT-SINCE-UNSYNCED passes on the flag alone, and
    // LATER-DELETED passes by one millisecond.
    const qint64 since = 5000;
    addProduct(QStringLiteral("AT-SINCE"), [&](ProductsCompanion& p) { p.lastModifiedAt = at(since); });
    addProduct(QStringLiteral("AT-SINCE-UNSYNCED"), [&](ProductsCompanion& p) {
        p.lastModifiedAt = at(since);
        p.isSynced = false;
    });
    addProduct(QStringLiteral("LATER-DELETED"), [&](ProductsCompanion& p) {
        p.lastModifiedAt = at(since + 1);
        p.isDeleted = true;
    });
    addProduct(
        QStringLiteral("ELSEWHERE"), [&](ProductsCompanion& p) { p.lastModifiedAt = at(since + 1); }, kOther);
    // OLD keeps the helper's defaults, modified at 1000 and synced, so it is neither later nor
    // unsynced.
    addBatch(QStringLiteral("OLD"), QStringLiteral("X"));
    addBatch(QStringLiteral("NEW"), QStringLiteral("X"), [&](ProductBatchesCompanion& b) {
        b.lastModifiedAt = at(since + 1);
        b.isDeleted = true;
    });

    QStringList ids = productIds(dao.getProductsModifiedSince(kVendor, since));
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"AT-SINCE-UNSYNCED", "LATER-DELETED"}));
    EXPECT_EQ(batchIds(dao.getBatchesModifiedSince(kVendor, since)), QStringList{"NEW"});
    // From time 0 the vendor's three products all count as later, synced and deleted ones
    // included, while the other vendor's product still stays out.
    EXPECT_EQ(dao.getProductsModifiedSince(kVendor, 0).size(), 3u);
}

TEST_F(ProductDaoTest, IdListsOfAnyLengthComeBackWhole) {
    // The list is long enough that a read which splits it into parts has to join them again
    // without losing or repeating a row.
    QStringList wanted;
    db().transaction([&] {
        for (int i = 0; i < 1200; ++i) {
            const QString id = QStringLiteral("P%1").arg(i);
            addProduct(id);
            addBatch(QStringLiteral("B%1").arg(i), id);
            wanted << id;
        }
    });
    addProduct(QStringLiteral("ELSEWHERE"), {}, kOther);
    // A repeated id, one of the other vendor and one that does not exist. The repeat stands far
    // from its first place in the list, so it could land in a different part of a split read and
    // bring P7 back twice.
    wanted << QStringLiteral("P7") << QStringLiteral("ELSEWHERE") << QStringLiteral("MISSING");

    const auto products = dao.getProductsByIds(kVendor, wanted);
    EXPECT_EQ(products.size(), 1200u);
    // The size alone could be right with one product repeated and another missing, so the distinct
    // ids are counted as well.
    QSet<QString> distinct;
    for (const auto& p : products) distinct.insert(p.productId);
    EXPECT_EQ(distinct.size(), 1200);

    // Each second batch, B0 to B1198, which makes 600 ids.
    QStringList batches;
    for (int i = 0; i < 1200; i += 2) batches << QStringLiteral("B%1").arg(i);
    EXPECT_EQ(dao.getBatchesByIds(kVendor, batches).size(), 600u);
    // An empty list means no rows. It must neither fail nor be taken as having no filter.
    EXPECT_TRUE(dao.getProductsByIds(kVendor, {}).empty());
    EXPECT_TRUE(dao.getBatchesByIds(kOther, batches).empty());
}

// ---- Product writes ---------------------------------------------------------------------------------

TEST_F(ProductDaoTest, UpsertProductUpdatesTheVendorsRowOrInsertsOne) {
    qInstallMessageHandler(captureLog);
    // The list outlives a single test, so lines from an earlier use have to go first.
    logLines.clear();
    const qint64 rowId = addProduct(QStringLiteral("P1"), [](ProductsCompanion& p) {
        p.name = QStringLiteral("Dolo 650");
        p.mrp = 30.5;
    });
    // The price is not named here, so the update must leave it at 30.5. The call returns the id of
    // the existing row, which shows that the row was updated in place and not replaced.
    ProductsCompanion change;
    change.productId = QStringLiteral("P1");
    change.vendorId = kVendor;
    change.name = QStringLiteral("Dolo 650mg Tablet");
    EXPECT_EQ(dao.upsertProduct(change), rowId);
    // Passing nullptr gives logging back to Qt's default handler, so later messages no longer go
    // into the shared list.
    qInstallMessageHandler(nullptr);

    const ProductRow stored = product(QStringLiteral("P1"));
    EXPECT_EQ(stored.name, QStringLiteral("Dolo 650mg Tablet"));
    EXPECT_EQ(stored.mrp, 30.5);
    EXPECT_TRUE(logLines.contains(QStringLiteral("ProductDao: [LOCAL DB] Upserting product P1 (Vendor: VEND-1)")));

    // The same fields with a new product id take the insert path, and the id returned is that of
    // the new row.
    ProductsCompanion fresh = change;
    fresh.productId = QStringLiteral("P2");
    const qint64 newId = dao.upsertProduct(fresh);
    EXPECT_NE(newId, rowId);
    EXPECT_EQ(product(QStringLiteral("P2")).id, newId);

    // The same product id under another vendor is not that vendor's row: the insert meets the key.
    ProductsCompanion foreign = change;
    foreign.vendorId = kOther;
    foreign.name = QStringLiteral("taken over");
    EXPECT_ANY_THROW(dao.upsertProduct(foreign));
    EXPECT_EQ(product(QStringLiteral("P1")).name, QStringLiteral("Dolo 650mg Tablet"));

    // A record without a product id cannot be matched to a row, so it is refused with its own
    // exception type and not with a database error.
    ProductsCompanion keyless;
    keyless.vendorId = kVendor;
    EXPECT_THROW(dao.upsertProduct(keyless), InvalidDataException);
}

// A batch of products is one write: without a caller's transaction it commits once (not once per
// record, which made 2,000 records take seconds), and a record that fails leaves none of the list.
TEST_F(ProductDaoTest, UpsertProductsCommitsTheListOnceAndWholeOrNotAtAll) {
    // P1 exists beforehand, so the list mixes one update with 49 inserts and the count still ends
    // at 50.
    addProduct(QStringLiteral("P1"));
    std::vector<ProductsCompanion> list;
    for (int i = 1; i <= 50; ++i) {
        ProductsCompanion p;
        p.productId = QStringLiteral("P%1").arg(i);
        p.vendorId = kVendor;
        p.name = QStringLiteral("Product %1").arg(i);
        list.push_back(p);
    }
    int commits = 0;
    // The listener runs for each commit that changed a table, so the counter tells how many
    // transactions the call used. It refers to the local counter and is therefore removed before
    // the test ends.
    const int listener = db().addChangeListener([&](const TableChangeSet&) { ++commits; });
    dao.upsertProducts(list);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(dao.getProductCount(kVendor), 50);
    EXPECT_EQ(product(QStringLiteral("P1")).name, QStringLiteral("Product 1"));

    // The last record's product id belongs to another vendor: its insert fails and takes the rest back.
    addProduct(QStringLiteral("THEIRS"), {}, kOther);
    // Two records that can be written come before the one that fails. P1 gets a new name, which
    // makes the rollback visible in a row that existed before the call.
    std::vector<ProductsCompanion> failing{list[0], list[1]};
    failing[0].name = QStringLiteral("changed");
    ProductsCompanion clash;
    clash.productId = QStringLiteral("THEIRS");
    clash.vendorId = kVendor;
    failing.push_back(clash);
    // Adding THEIRS was a write on the same connection, so the counter starts again before the
    // failing call.
    commits = 0;
    EXPECT_THROW(dao.upsertProducts(failing), DatabaseException);
    db().removeChangeListener(listener);
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(product(QStringLiteral("P1")).name, QStringLiteral("Product 1"));

    EXPECT_NO_THROW(dao.upsertProducts({}));
}

TEST_F(ProductDaoTest, ProductWritesResolveShopTaxonomyExactlyAndLiveOnly) {
    // Each level hangs on the row id of the level above: Tablets under Medicines, and Allopathy
    // under Tablets. Grocery exists only as a deleted row, and Flour belongs to Staples, whose id
    // is held in the variable grocery.
    const qint64 medicines = addNode(QStringLiteral("vendor_categories"), QStringLiteral("Medicines"));
    addNode(QStringLiteral("vendor_categories"), QStringLiteral("Grocery"), {}, 0, true);
    const qint64 grocery = addNode(QStringLiteral("vendor_categories"), QStringLiteral("Staples"));
    const qint64 tablets = addNode(QStringLiteral("vendor_subcategories"), QStringLiteral("Tablets"),
                                   QStringLiteral("category_id"), medicines);
    addNode(QStringLiteral("vendor_subcategories"), QStringLiteral("Flour"), QStringLiteral("category_id"), grocery);
    const qint64 allopathy = addNode(QStringLiteral("vendor_product_types"), QStringLiteral("Allopathy"),
                                     QStringLiteral("subcategory_id"), tablets);

    using Ids = std::tuple<std::optional<qint64>, std::optional<qint64>, std::optional<qint64>>;
    // The expected ids are for category, sub-category and product type, in that order, with
    // nullopt for a link that stays empty.
    struct Case {
        const char* name;
        QString category, subCategory, productType;
        Ids expected;
    };
    // Resolution goes from the top down and stops at the first name that finds no live row under
    // its parent. In the last case Medicines resolves but Flour belongs to Staples, so the product
    // type stays empty too, although Allopathy does exist under Tablets.
    const std::vector<Case> cases = {
        {"whole chain", "Medicines", "Tablets", "Allopathy", {medicines, tablets, allopathy}},
        {"letter case differs", "medicines", "Tablets", "Allopathy", {std::nullopt, std::nullopt, std::nullopt}},
        {"trailing blank", "Medicines ", "Tablets", "Allopathy", {std::nullopt, std::nullopt, std::nullopt}},
        {"soft-deleted category", "Grocery", "Flour", "General", {std::nullopt, std::nullopt, std::nullopt}},
        {"sub-category of another category",
         "Medicines",
         "Flour",
         "Allopathy",
         {medicines, std::nullopt, std::nullopt}},
    };
    int n = 0;
    // Each case writes a new product id, so the links come from that case's names and not from an
    // earlier row.
    for (const Case& c : cases) {
        ProductsCompanion p;
        p.productId = QStringLiteral("P%1").arg(++n);
        p.vendorId = kVendor;
        p.category = c.category;
        p.subCategory = c.subCategory;
        p.productType = c.productType;
        dao.upsertProduct(p);
        const ProductRow row = product(p.productId.value());
        EXPECT_EQ(Ids(row.vendorCategoryId, row.vendorSubcategoryId, row.vendorProductTypeId), c.expected) << c.name;
    }
}

TEST_F(ProductDaoTest, UpdatesThatNameNoTaxonomyLevelKeepTheLinks) {
    const qint64 medicines = addNode(QStringLiteral("vendor_categories"), QStringLiteral("Medicines"));
    const qint64 tablets = addNode(QStringLiteral("vendor_subcategories"), QStringLiteral("Tablets"),
                                   QStringLiteral("category_id"), medicines);
    const qint64 syrups = addNode(QStringLiteral("vendor_subcategories"), QStringLiteral("Syrups"),
                                  QStringLiteral("category_id"), medicines);
    // Allopathy is placed under Syrups only, so it can be linked only after the product has moved
    // there from Tablets.
    const qint64 allopathy = addNode(QStringLiteral("vendor_product_types"), QStringLiteral("Allopathy"),
                                     QStringLiteral("subcategory_id"), syrups);
    ProductsCompanion p;
    p.productId = QStringLiteral("P1");
    p.vendorId = kVendor;
    p.category = QStringLiteral("Medicines");
    p.subCategory = QStringLiteral("Tablets");
    dao.upsertProduct(p);
    // The links must be in place before the updates below; otherwise their survival would prove
    // nothing.
    ASSERT_EQ(product(QStringLiteral("P1")).vendorSubcategoryId, tablets);

    // Neither this update nor the rename names a category, sub-category or product type. They go
    // through updateProductById and upsertProduct, so both write paths are checked for leaving the
    // links alone.
    ProductsCompanion supplier;
    supplier.vendorId = kVendor;
    supplier.preferredSupplierId = std::optional<QString>(QStringLiteral("S9"));
    supplier.lastModifiedAt = at(77000);
    dao.updateProductById(QStringLiteral("P1"), supplier);
    ProductsCompanion rename;
    rename.productId = QStringLiteral("P1");
    rename.vendorId = kVendor;
    rename.name = QStringLiteral("Renamed");
    dao.upsertProduct(rename);
    ProductRow row = product(QStringLiteral("P1"));
    EXPECT_EQ(row.preferredSupplierId, QStringLiteral("S9"));
    // The rename gave no modification time, so the one set by the supplier update must remain.
    EXPECT_EQ(row.lastModifiedAt, at(77000));
    EXPECT_EQ(row.vendorCategoryId, medicines);
    EXPECT_EQ(row.vendorSubcategoryId, tablets);

    // Naming one level re-derives the links from the names the row is left with.
    ProductsCompanion move;
    // The category is not named, so it has to come from the stored row, Medicines, for Syrups to
    // be found beneath it.
    move.subCategory = QStringLiteral("Syrups");
    move.productType = QStringLiteral("Allopathy");
    dao.updateProductById(QStringLiteral("P1"), move);
    row = product(QStringLiteral("P1"));
    EXPECT_EQ(row.vendorCategoryId, medicines);
    EXPECT_EQ(row.vendorSubcategoryId, syrups);
    EXPECT_EQ(row.vendorProductTypeId, allopathy);

    // A record that names another vendor does not reach this vendor's product.
    ProductsCompanion foreign;
    // The vendor in the record restricts the update. The product belongs to kVendor, so no row
    // matches and the call does nothing, without an exception.
    foreign.vendorId = kOther;
    foreign.name = QStringLiteral("hijacked");
    dao.updateProductById(QStringLiteral("P1"), foreign);
    EXPECT_EQ(product(QStringLiteral("P1")).name, QStringLiteral("Renamed"));
}

// ---- Batch writes and total stock ---------------------------------------------------------------

TEST_F(ProductDaoTest, UpsertBatchWritesAndRecomputesTheTotalWithoutTouchingTheProductsTime) {
    // The starting total of 999 is wrong on purpose. Reaching 10, from 7 + 3, shows that the total
    // is summed again from the batches and not adjusted by a difference.
    addProduct(QStringLiteral("P1"), [](ProductsCompanion& p) { p.totalStock = qint64(999); });
    addBatch(QStringLiteral("B1"), QStringLiteral("P1"),
             [](ProductBatchesCompanion& b) { b.quantityAvailable = qint64(7); });

    ProductBatchesCompanion fresh;
    fresh.batchId = QStringLiteral("B2");
    fresh.vendorId = kVendor;
    fresh.productId = QStringLiteral("P1");
    fresh.quantityAvailable = qint64(3);
    dao.upsertBatch(fresh);
    EXPECT_EQ(product(QStringLiteral("P1")).totalStock, 10);

    // Only the status changes, and that alone takes the 7 units of B1 out of the total, from 10
    // down to 3. The batch itself keeps its quantity.
    ProductBatchesCompanion expire;
    expire.batchId = QStringLiteral("B1");
    expire.vendorId = kVendor;
    expire.productId = QStringLiteral("P1");
    expire.status = QStringLiteral("expired");
    EXPECT_EQ(dao.upsertBatch(expire), batch(QStringLiteral("B1")).id);
    const ProductRow after = product(QStringLiteral("P1"));
    EXPECT_EQ(after.totalStock, 3);
    // The total is derived from the batches, so writing it is no edit of the product. A new
    // modification time or a cleared synced flag would put the product into the next change set.
    EXPECT_EQ(after.lastModifiedAt, at(1000));
    EXPECT_TRUE(after.isSynced);
    EXPECT_EQ(batch(QStringLiteral("B1")).quantityAvailable, 7); // absent fields stay

    // Without a vendor the batch is stored as given and no total moves.
    ProductBatchesCompanion vendorless;
    // The 50 units are active and belong to P1, but without a vendor it is unknown whose total to
    // compute, so the total stays at 3.
    vendorless.batchId = QStringLiteral("B3");
    vendorless.productId = QStringLiteral("P1");
    vendorless.quantityAvailable = qint64(50);
    dao.upsertBatch(vendorless);
    EXPECT_EQ(batch(QStringLiteral("B3")).vendorId, QString());
    EXPECT_EQ(product(QStringLiteral("P1")).totalStock, 3);
}

TEST_F(ProductDaoTest, TotalStockCountsOnlyActiveLiveBatchesOfTheVendor) {
    addProduct(QStringLiteral("P1"), [](ProductsCompanion& p) { p.totalStock = qint64(999); });
    // The only batch is deleted, so there is nothing to sum. The total must become 0 and not NULL
    // or the old 999.
    addBatch(QStringLiteral("GONE"), QStringLiteral("P1"), [](ProductBatchesCompanion& b) { b.isDeleted = true; });
    dao.updateProductTotalStock(kVendor, QStringLiteral("P1"));
    EXPECT_EQ(product(QStringLiteral("P1")).totalStock, 0);

    // The 8 units count in full: the 5 reserved are not subtracted, and a past expiry date changes
    // nothing while the status is active. With NEG at -2 the total is 6; CANCELLED and ELSEWHERE,
    // 5 units each, stay out.
    addBatch(QStringLiteral("A"), QStringLiteral("P1"), [](ProductBatchesCompanion& b) {
        b.quantityAvailable = qint64(8);
        b.quantityReserved = qint64(5);
        b.expiryDate = std::optional<QDateTime>(at(1)); // past its date but still active
    });
    addBatch(QStringLiteral("NEG"), QStringLiteral("P1"),
             [](ProductBatchesCompanion& b) { b.quantityAvailable = qint64(-2); });
    addBatch(QStringLiteral("CANCELLED"), QStringLiteral("P1"),
             [](ProductBatchesCompanion& b) { b.status = QStringLiteral("cancelled"); });
    addBatch(QStringLiteral("ELSEWHERE"), QStringLiteral("P1"), {}, kOther);
    dao.updateProductTotalStock(kVendor, QStringLiteral("P1"));
    EXPECT_EQ(product(QStringLiteral("P1")).totalStock, 6);
    // For an unknown product the update matches no row, which is not an error.
    EXPECT_NO_THROW(dao.updateProductTotalStock(kVendor, QStringLiteral("NO-SUCH")));
}

TEST_F(ProductDaoTest, TotalStockCountsActiveLiveBatchesOfTheProductAndLeavesTheVersionAlone) {
    addProduct(QStringLiteral("P1"), [](ProductsCompanion& p) { p.totalStock = qint64(999); });
    dao.updateProductTotalStock(kVendor, QStringLiteral("P1"));
    EXPECT_EQ(product(QStringLiteral("P1")).totalStock, 0) << "no batches";

    // The quantities differ from one another, so a wrong total points to the batch that was
    // counted by mistake. Only A1 and A2 qualify, 5 + 3 = 8; X1 is expired, D1 is deleted, O1
    // belongs to the other vendor and O2 to another product.
    addBatch(QStringLiteral("A1"), QStringLiteral("P1"), [](auto& b) { b.quantityAvailable = qint64(5); });
    addBatch(QStringLiteral("A2"), QStringLiteral("P1"), [](auto& b) { b.quantityAvailable = qint64(3); });
    addBatch(QStringLiteral("X1"), QStringLiteral("P1"), [](auto& b) {
        b.quantityAvailable = qint64(7);
        b.status = batch_status::kExpired;
    });
    addBatch(QStringLiteral("D1"), QStringLiteral("P1"), [](auto& b) {
        b.quantityAvailable = qint64(4);
        b.isDeleted = true;
    });
    addBatch(
        QStringLiteral("O1"), QStringLiteral("P1"), [](auto& b) { b.quantityAvailable = qint64(100); }, kOther);
    addBatch(QStringLiteral("O2"), QStringLiteral("P2"), [](auto& b) { b.quantityAvailable = qint64(50); });

    dao.updateProductTotalStock(kVendor, QStringLiteral("P1"));
    const ProductRow stored = product(QStringLiteral("P1"));
    EXPECT_EQ(stored.totalStock, 8);
    EXPECT_EQ(stored.lastModifiedAt, at(1000));
    EXPECT_TRUE(stored.isSynced);
}

TEST_F(ProductDaoTest, UpsertBatchesWritesAllOrNothingAndSkipsKeylessRecords) {
    addProduct(QStringLiteral("P1"));
    addProduct(QStringLiteral("P2"));
    addBatch(QStringLiteral("B1"), QStringLiteral("P1"),
             [](ProductBatchesCompanion& b) { b.quantityAvailable = qint64(4); });
    addBatch(QStringLiteral("FOREIGN"), QStringLiteral("X"), {}, kOther);
    // The helper does not maintain totals, so P1 is brought to 4 here before the access object's
    // own writes are tested.
    dao.updateProductTotalStock(kVendor, QStringLiteral("P1"));

    // Builds a batch record for kVendor. A null product id leaves that field absent, which means
    // unchanged on an update, and not empty.
    const auto record = [](const char* id, const char* productId, qint64 qty) {
        ProductBatchesCompanion b;
        b.batchId = QString::fromLatin1(id);
        b.vendorId = kVendor;
        if (productId) b.productId = QString::fromLatin1(productId);
        b.quantityAvailable = qty;
        return b;
    };
    ProductBatchesCompanion vendorless = record("B9", "P1", 100);
    // Assigning a default-constructed Value makes the field absent again, so this record has lost
    // half of its key.
    vendorless.vendorId = Value<QString>();

    // B1 goes from 4 to 6 and B3 adds 1, so P1 holds 7, and B2 gives P2 its 2. The record without
    // a vendor is passed over and the others are still written. The single upsertBatch differs
    // here: it stores such a batch.
    dao.upsertBatches({record("B1", "P1", 6), record("B2", "P2", 2), vendorless, record("B3", "P1", 1)});
    EXPECT_EQ(product(QStringLiteral("P1")).totalStock, 7);
    EXPECT_EQ(product(QStringLiteral("P2")).totalStock, 2);
    EXPECT_TRUE(sql::select<ProductBatchRow>(db(), QStringLiteral("WHERE \"batch_id\" = 'B9'")).empty());

    // A write names the columns that change; one that moves a batch to another product still moves it,
    // and one that names only the key leaves the row as it was.
    dao.upsertBatches({record("B3", "P2", 1), record("B2", nullptr, 2)});
    EXPECT_EQ(batch(QStringLiteral("B3")).productId, QStringLiteral("P2"));
    // B2 was written without naming its product, yet its 2 units still count for P2, together with
    // the 1 unit of B3, which has just moved there.
    EXPECT_EQ(product(QStringLiteral("P2")).totalStock, 3);
    ProductBatchesCompanion keyOnly;
    keyOnly.batchId = QStringLiteral("B2");
    keyOnly.vendorId = kVendor;
    // With no column to change there is nothing to set, but the call must still return the id of
    // the existing row.
    EXPECT_EQ(dao.upsertBatch(keyOnly), batch(QStringLiteral("B2")).id);
    EXPECT_EQ(batch(QStringLiteral("B2")).quantityAvailable, 2);
    EXPECT_EQ(batch(QStringLiteral("B2")).productId, QStringLiteral("P2"));
    dao.upsertBatches({record("B3", "P1", 1)});
    // B3 has gone back to P1 and its record names only P1. Recomputing P2 explicitly makes the
    // check below independent of whether the write itself refreshed the product that the batch
    // left.
    dao.updateProductTotalStock(kVendor, QStringLiteral("P2"));
    EXPECT_EQ(product(QStringLiteral("P1")).totalStock, 7);
    EXPECT_EQ(product(QStringLiteral("P2")).totalStock, 2);

    // The last record's batch id belongs to another vendor: its insert fails and takes the rest back.
    EXPECT_ANY_THROW(dao.upsertBatches({record("B1", "P1", 50), record("B4", "P2", 9), record("FOREIGN", "P2", 1)}));
    // B1 keeps the 6 from the earlier write, not the 50 from the failed list, and the totals stay
    // at 7 and 2, so stock and totals are rolled back together.
    EXPECT_EQ(batch(QStringLiteral("B1")).quantityAvailable, 6);
    EXPECT_TRUE(sql::select<ProductBatchRow>(db(), QStringLiteral("WHERE \"batch_id\" = 'B4'")).empty());
    EXPECT_EQ(product(QStringLiteral("P1")).totalStock, 7);
    EXPECT_EQ(product(QStringLiteral("P2")).totalStock, 2);
}

TEST_F(ProductDaoTest, BatchWritesInsideAFailingCallerTransactionLeaveNothing) {
    addProduct(QStringLiteral("P1"));
    ProductBatchesCompanion b;
    b.batchId = QStringLiteral("B1");
    b.vendorId = kVendor;
    b.productId = QStringLiteral("P1");
    b.quantityAvailable = qint64(5);
    // Both writes succeed inside the caller's transaction and the exception comes after them. They
    // must join that transaction and not commit on their own, or the batch would remain after the
    // caller fails.
    EXPECT_THROW(db().transaction([&] {
        dao.upsertBatch(b);
        dao.upsertBatches({b});
        throw AppException(QStringLiteral("invoice failed"));
    }),
                 AppException);
    EXPECT_FALSE(dao.getBatchById(kVendor, QStringLiteral("B1")).has_value());
    // The total written along with the batch is rolled back too, so it cannot claim 5 units that
    // no batch holds.
    EXPECT_EQ(product(QStringLiteral("P1")).totalStock, 0);
}

TEST_F(ProductDaoTest, StockHealWritesMarkTheBatchUnsyncedAndLeaveTheTotal) {
    // The total equals the 5 units that B1 starts with. Once B1 is set to 12 the two disagree,
    // which makes it visible that these writes leave the total alone.
    addProduct(QStringLiteral("P1"), [](ProductsCompanion& p) { p.totalStock = qint64(5); });
    addBatch(QStringLiteral("B1"), QStringLiteral("P1"),
             [](ProductBatchesCompanion& b) { b.quantityReserved = qint64(5); });
    addBatch(QStringLiteral("B2"), QStringLiteral("P1"), {}, kOther);

    // The result is the number of rows changed. For a batch of the other vendor or an unknown one
    // it is 0, with no exception, so a caller has to look at the result to learn that nothing was
    // written.
    EXPECT_EQ(dao.setBatchAvailable(kVendor, QStringLiteral("B1"), 12), 1);
    // Called without a quantity, this sets the reserved stock to 0.
    EXPECT_EQ(dao.setBatchReserved(kVendor, QStringLiteral("B1")), 1);
    EXPECT_EQ(dao.setBatchAvailable(kVendor, QStringLiteral("B2"), 12), 0);
    EXPECT_EQ(dao.setBatchReserved(kVendor, QStringLiteral("NONE")), 0);

    const ProductBatchRow b1 = batch(QStringLiteral("B1"));
    EXPECT_EQ(b1.quantityAvailable, 12);
    EXPECT_EQ(b1.quantityReserved, 0);
    EXPECT_FALSE(b1.isSynced);
    // A figure of this terminal, no edit: the batch keeps its version.
    EXPECT_EQ(b1.lastModifiedAt, at(1000));
    EXPECT_EQ(batch(QStringLiteral("B2")).quantityAvailable, 5);
    // Still 5 although B1 now has 12 available. The total follows only when it is computed again,
    // as updateProductTotalStock does.
    EXPECT_EQ(product(QStringLiteral("P1")).totalStock, 5);
}

} // namespace
