// The catalogue service: what a new product holds, its ids and SKUs, what finds it, what an edit or a
// retirement keeps, and what is refused.

#include <QRegularExpression>
#include <QSet>

#include "database/mappers/product_mapper.h"
#include "services/inventory/inventory_fixture.h"
#include "services/session/database_service.h"
#include "support/log_capture.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"

namespace inventory_test {
namespace {

// Builds an input the service accepts, so a test changes just the field it is about. With the
// default prices the margin is (100 - 80) / 80 = 25 % of cost. Barcode, brand, manufacturer and
// generic name stay unset so the service's handling of missing values shows. Each product made
// here carries the same SKU, and tests create many of them, so they depend on duplicates being
// accepted.
ProductService::NewProduct required(const QString& name, double cost = 80, double selling = 100) {
    ProductService::NewProduct p;
    p.name = name;
    p.sku = QStringLiteral("SKU-1");
    p.category = QStringLiteral("Medicines");
    p.subCategory = QStringLiteral("Tablets");
    p.productType = QStringLiteral("Analgesic");
    p.unit = QStringLiteral("strip");
    p.costPrice = cost;
    p.mrp = 120;
    p.sellingPrice = selling;
    p.gstRate = 12;
    // The surrounding spaces are deliberate: the first test expects "3004" back, which shows the
    // code is trimmed on the way in.
    p.hsnCode = QStringLiteral(" 3004 ");
    return p;
}

// googletest builds a new fixture object for each test, so each starts with its own Terminal. The
// tests rely on that when they compare absolute row counts, product counts and nudge counts.
class ProductServiceTest : public ::testing::Test {
protected:
    Product create(const ProductService::NewProduct& p) { return k7q.products.createProduct(p); }
    // Keeps the order of the input, so a comparison with a literal list also checks the sorting of
    // the result.
    QStringList names(const std::vector<Product>& products) {
        QStringList out;
        for (const Product& p : products) out << p.name;
        return out;
    }
    // Writes the column by plain SQL, going past the service, so a stock level can be set without
    // any batch behind it, even a negative one.
    void setStock(const QString& productId, int stock) {
        k7q.conn().execute(QStringLiteral("UPDATE \"products\" SET \"total_stock\" = ? WHERE \"product_id\" = ?"),
                           {stock, productId});
    }
    // A service whose session has no vendor database open.
    static BooksSession withoutDatabase(BooksSession s) {
        // The session is taken by value, so only the copy loses its database and the fixture's own
        // service can go on reading the same data. The return type has to be spelled out, because
        // a lambda body that only throws would be deduced as returning void.
        s.database = []() -> std::shared_ptr<AppDatabase> { throw AppException(DatabaseService::kNotInitialized); };
        return s;
    }

    // The terminal code reappears inside each product id, which is why the id pattern and the
    // made-up ids below contain K7Q.
    Terminal k7q{QStringLiteral("K7Q")};
};

TEST_F(ProductServiceTest, ANewProductTakesTheCatalogueDefaultsAndIsStoredAsReturned) {
    const Product p = create(required(QStringLiteral("Paracetamol 500")));
    // The id must end in a run of digits and four upper-case letters or digits. Both ends of the
    // pattern are anchored, so extra text before or after fails too.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^V1-PRD-K7Q-\\d+-[A-Z0-9]{4}$")).match(p.productId).hasMatch())
        << p.productId.toStdString();
    const Product stored = *k7q.products.getProduct(p.productId);
    // The same checks run on the returned object and on the one read back, so a default that is
    // filled in on only one of the two paths is caught.
    for (const Product* x : {&p, &stored}) {
        EXPECT_EQ(x->barcode, QString());
        EXPECT_EQ(x->packSize, 1);
        EXPECT_EQ(x->packSizeUnit, QStringLiteral("piece"));
        EXPECT_EQ(x->scheduleType, QStringLiteral("OTC"));
        EXPECT_TRUE(x->hsnApplicable);
        EXPECT_EQ(x->reorderPolicy.triggerQuantity, 10);
        EXPECT_EQ(x->returnPeriodDays, 0);
        EXPECT_EQ(x->refundPercentage, 0);
        EXPECT_EQ(x->totalStock, 0);
        // Margin is measured against cost: 20 of 80 is 25. Measured against the selling price it
        // would be 20.
        EXPECT_DOUBLE_EQ(x->margin, 25);
        EXPECT_EQ(x->hsnCode, QStringLiteral("3004"));
        EXPECT_EQ(x->genericName, std::nullopt);
        EXPECT_EQ(x->createdBy, QStringLiteral("U1"));
        EXPECT_EQ(x->vendorId, kVendor);
        EXPECT_FALSE(x->isSynced);
    }
    // One creation gives exactly one nudge, and reading the product back adds none.
    EXPECT_EQ(k7q.gateway.nudges(), 1);

    // A cost of 0 would make the margin a division by zero; the service is expected to answer 0
    // instead. The same product also covers the brand standing in for a missing manufacturer and a
    // generic name made of spaces.
    ProductService::NewProduct free = required(QStringLiteral("Sample"), 0, 10);
    free.brand = QStringLiteral("Acme");
    free.genericName = QStringLiteral("   ");
    free.description = QStringLiteral("shown on the form only");
    const Product sample = create(free);
    EXPECT_EQ(sample.margin, 0);
    EXPECT_EQ(sample.manufacturer, QStringLiteral("Acme"));
    EXPECT_EQ(sample.description, QStringLiteral("shown on the form only"));
    const Product sampleStored = *k7q.products.getProduct(sample.productId);
    EXPECT_EQ(sampleStored.manufacturer, QStringLiteral("Acme"));
    EXPECT_EQ(sampleStored.genericName, std::nullopt);
    // The description is present on the returned product but absent after a read, so callers can't
    // count on it surviving a reload.
    EXPECT_EQ(sampleStored.description, std::nullopt);
    // Neither brand nor manufacturer: the manufacturer stays empty.
    EXPECT_EQ(create(required(QStringLiteral("Plain"))).manufacturer, QString());
}

TEST_F(ProductServiceTest, IdsMadeInOneBurstAreAllDifferent) {
    QSet<QString> ids;
    // The set drops repeats, so its size is the number of distinct ids. Four characters out of 36
    // give 1,679,616 endings, and 1000 random draws from those would contain a repeat in roughly
    // one run out of four, so random endings alone would not pass this reliably.
    for (int i = 0; i < 1000; ++i) ids.insert(k7q.products.newProductId());
    EXPECT_EQ(ids.size(), 1000);
}

TEST_F(ProductServiceTest, SearchFindsLiveProductsByAnyColumnWithLikesWildcards) {
    create(required(QStringLiteral("Paracetamol 500")));
    create(required(QStringLiteral("Amoxicillin 250")));
    ProductService::NewProduct zinc = required(QStringLiteral("Zinc Syrup"));
    // "20 mg" stands in no other field of any product here, so finding it shows that the search
    // looks beyond the name.
    zinc.strength = QStringLiteral("20 mg");
    create(zinc);
    // This name would match both "PARA" and "50%", so its absence from those results shows that
    // retired products are left out.
    const Product gone = create(required(QStringLiteral("Paracetamol Drops 50")));
    k7q.products.deleteProduct(gone.productId);

    struct Case {
        const char* query;
        QStringList expected;
    };
    // An empty query finds nothing, while a query of spaces lists all live products. The expected
    // lists are in name order, which differs from the order of creation, so the sorting is checked
    // as well. The upper-case queries check that letter case is ignored.
    const Case cases[] = {
        {"", {}},
        {"   ", {QStringLiteral("Amoxicillin 250"), QStringLiteral("Paracetamol 500"), QStringLiteral("Zinc Syrup")}},
        {"PARA", {QStringLiteral("Paracetamol 500")}},
        {"20 MG", {QStringLiteral("Zinc Syrup")}},
        // No stored text holds "50%": the "%" matches anything.
        {"50%", {QStringLiteral("Amoxicillin 250"), QStringLiteral("Paracetamol 500")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(k7q.products.searchProducts(QString::fromUtf8(c.query))), c.expected) << c.query;
    // With both paging arguments at 1, just the second of the three names comes back, so paging is
    // applied after sorting.
    EXPECT_EQ(names(k7q.products.searchProducts(QStringLiteral("   "), 1, 1)),
              QStringList{QStringLiteral("Paracetamol 500")});
}

TEST_F(ProductServiceTest, ARetiredProductIsFoundOnlyByItsIdAndAmongNames) {
    ProductService::NewProduct p = required(QStringLiteral("Cetirizine"));
    p.barcode = QStringLiteral("8901234567890");
    const Product kept = create(required(QStringLiteral("Ibuprofen")));
    const Product retired = create(p);
    // Taken after both creations, so the later checks count only the nudges that the deletions
    // cause.
    const int nudges = k7q.gateway.nudges();
    // Without moving the clock, the deletion time would equal the creation time, and the check on
    // lastModifiedAt would pass even if the deletion left it alone.
    k7q.clock.advanceMs(5000);
    k7q.products.deleteProduct(retired.productId);
    EXPECT_EQ(k7q.gateway.nudges(), nudges + 1);

    // Deletion keeps the row and marks it, so a read by id still returns the product with who
    // retired it and when.
    const Product stored = *k7q.products.getProduct(retired.productId);
    EXPECT_TRUE(stored.isDeleted);
    EXPECT_FALSE(stored.isActive);
    EXPECT_EQ(stored.deletedAt, k7q.clock.now());
    EXPECT_EQ(stored.deletedBy, QStringLiteral("U1"));
    EXPECT_EQ(stored.lastModifiedAt, k7q.clock.now());

    EXPECT_TRUE(k7q.products.searchProducts(QStringLiteral("ceti")).empty());
    EXPECT_EQ(names(k7q.products.getAllProducts(10)), QStringList{QStringLiteral("Ibuprofen")});
    EXPECT_EQ(k7q.products.getProductByBarcode(p.barcode), std::nullopt);
    EXPECT_EQ(k7q.products.getProductCount(), 1);
    // One retired, one live and one unknown id: the first two come back with their names, and the
    // unknown one is left out of the map instead of getting an empty name.
    const auto found =
        k7q.products.getProductNamesByIds({retired.productId, kept.productId, QStringLiteral("V1-PRD-K7Q-1-NONE")});
    EXPECT_EQ(found, (std::map<QString, QString>{{retired.productId, QStringLiteral("Cetirizine")},
                                                 {kept.productId, QStringLiteral("Ibuprofen")}}));

    // An id nobody carries: nothing written, nobody told.
    k7q.products.deleteProduct(QStringLiteral("V1-PRD-K7Q-1-NONE"));
    EXPECT_EQ(k7q.gateway.nudges(), nudges + 1);
}

TEST_F(ProductServiceTest, TheStoredClassificationGivesTheNamesAndTheShopLinksOfTheStoredRow) {
    ProductService::NewProduct named = required(QStringLiteral("Linked"));
    named.subCategory = QStringLiteral("Syrups");
    named.productType = QStringLiteral("Cough");
    const Product linked = create(named);
    const Product unlinked = create(required(QStringLiteral("Unlinked")));
    // Retiring the product first shows that the classification is still read for a row that
    // searches no longer return.
    k7q.products.deleteProduct(linked.productId);
    // The two link ids are set by SQL, with different values, so a mix-up between the columns
    // would show.
    k7q.conn().execute(QStringLiteral("UPDATE \"products\" SET \"vendor_subcategory_id\" = 7, "
                                      "\"vendor_product_type_id\" = 70 WHERE \"product_id\" = ?"),
                       {linked.productId});

    struct Case {
        const char* name;
        QString productId;
        const char* subCategory;
        const char* productType;
        std::optional<qint64> subCategoryId;
        std::optional<qint64> productTypeId;
    };
    const Case cases[] = {
        // Retired, and linked to the shop's own entries.
        {"linked", linked.productId, "Syrups", "Cough", 7, 70},
        // Its names matched none of the shop's entries.
        {"unlinked", unlinked.productId, "Tablets", "Analgesic", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto stored = k7q.products.getStoredClassification(c.productId);
        // Stops the test here, because the checks below dereference the optional.
        ASSERT_TRUE(stored.has_value()) << c.name;
        EXPECT_EQ(stored->subCategory, QString::fromLatin1(c.subCategory)) << c.name;
        EXPECT_EQ(stored->productType, QString::fromLatin1(c.productType)) << c.name;
        EXPECT_EQ(stored->subCategoryId, c.subCategoryId) << c.name;
        EXPECT_EQ(stored->productTypeId, c.productTypeId) << c.name;
    }
    EXPECT_FALSE(k7q.products.getStoredClassification(QStringLiteral("V1-PRD-K7Q-1-NONE")).has_value());
    // This id does exist, so the empty answer comes from the missing database. The lookup reports
    // that as "nothing found" and does not throw.
    ProductService closed(withoutDatabase(k7q.session()));
    EXPECT_FALSE(closed.getStoredClassification(unlinked.productId).has_value());
}

TEST_F(ProductServiceTest, TwoLiveProductsWithOneBarcodeGiveTheOneModifiedLast) {
    ProductService::NewProduct p = required(QStringLiteral("Old label"));
    p.barcode = QStringLiteral("890100");
    create(p);
    // Gives the second product a later modification time. With equal times nothing in this test
    // would say which of the two must win.
    k7q.clock.advanceMs(1000);
    p.name = QStringLiteral("New label");
    const Product newer = create(p);
    // Has to exist before the lookup, since the warning about the shared barcode is logged during
    // that call.
    LogCapture log;
    EXPECT_EQ(k7q.products.getProductByBarcode(QStringLiteral("890100"))->productId, newer.productId);
    EXPECT_TRUE(log.contains(QStringLiteral("barcode 890100 is shared")));
    // The trailing space is enough to miss: the scanned text is compared as it is, without
    // trimming.
    EXPECT_EQ(k7q.products.getProductByBarcode(QStringLiteral("890100 ")), std::nullopt);
}

TEST_F(ProductServiceTest, ReorderSuggestionsAreProductsAtOrBelowTheirTrigger) {
    const Product atTrigger = create(required(QStringLiteral("At trigger")));
    const Product above = create(required(QStringLiteral("Above")));
    const Product negative = create(required(QStringLiteral("Oversold")));
    // The default trigger is 10, so these three levels sit on the limit, one above it and below
    // zero: 10 is due, 11 is not, and -2 is due.
    setStock(atTrigger.productId, 10);
    setStock(above.productId, 11);
    setStock(negative.productId, -2);
    QStringList due = names(k7q.products.getReorderSuggestions());
    // Sorted here so that the test does not depend on the order in which suggestions are returned.
    due.sort();
    EXPECT_EQ(due, (QStringList{QStringLiteral("At trigger"), QStringLiteral("Oversold")}));
}

// A proposal is trimmed, put in upper case, cut to three characters and padded with X, followed by
// the live product count plus one in six digits: " ab " becomes ABX, and with no products the
// number is 000001. A blank prefix falls back to SKU. Repeated calls give the same number, so a
// proposal reserves nothing.
TEST_F(ProductServiceTest, SkuProposalsCountTheLiveProducts) {
    EXPECT_EQ(k7q.products.generateSKU(QStringLiteral("zn")), QStringLiteral("V1-ZNX000001"));
    EXPECT_EQ(k7q.products.generateSKU(), QStringLiteral("V1-SKU000001"));
    EXPECT_EQ(k7q.products.generateSKU(QStringLiteral("   ")), QStringLiteral("V1-SKU000001"));
    EXPECT_EQ(k7q.products.generateSKU(QStringLiteral(" ab ")), QStringLiteral("V1-ABX000001"));
    // After 41 products the next number is 42. They all share one SKU, so the number comes from
    // counting products and not from the SKUs already in use.
    for (int i = 0; i < 41; ++i) create(required(QStringLiteral("P%1").arg(i)));
    EXPECT_EQ(k7q.products.generateSKU(QStringLiteral("paracetamol")), QStringLiteral("V1-PAR000042"));

    ProductService closed(withoutDatabase(k7q.session()));
    // Without a database a fixed placeholder is returned in place of an exception, and the
    // requested prefix is not used.
    EXPECT_EQ(closed.generateSKU(QStringLiteral("paracetamol")), QStringLiteral("SKU-000000"));
}

TEST_F(ProductServiceTest, AFormOpenedBeforeASaleSavesWithoutUndoingTheSale) {
    const Product created = create(required(QStringLiteral("Paracetamol 500")));
    k7q.batch(QStringLiteral("B1"), 10, created.productId);
    // Brings the product's total in line with its batches, here the single batch of 10, so the
    // form below is loaded with a stock of 10.
    k7q.app.productDao().updateProductTotalStock(kVendor, created.productId);
    // This copy is the stale form: it keeps stock 10 and no new supplier while the row changes
    // underneath it.
    Product form = *k7q.products.getProduct(created.productId);
    ASSERT_EQ(form.totalStock, 10);

    // A sale meanwhile, and a goods receipt that names the product's supplier.
    k7q.app.productDao().setBatchAvailable(kVendor, QStringLiteral("B1"), 7);
    k7q.app.productDao().updateProductTotalStock(kVendor, created.productId);
    ProductsCompanion received;
    // Only the supplier is set in this companion, so the update leaves the other columns as they
    // are.
    received.preferredSupplierId = std::optional<QString>(QStringLiteral("S-NEW"));
    k7q.app.productDao().updateProductById(created.productId, received);

    k7q.clock.advanceMs(60000);
    form.name = QStringLiteral("Paracetamol 650");
    form.sellingPrice = 120; // cost 80: a 50 % margin
    // The author of a record is not editable: the row must still say U1 after the save.
    form.createdBy = QStringLiteral("someone else");
    form.hsnCode.reset(); // the user cleared it
    form.hsnApplicable = false;
    // The save has to write the edited fields without writing the whole stale copy back. Otherwise
    // the stock would return from 7 to 10 and the supplier would be lost.
    k7q.products.updateProduct(form);

    const ProductRow row = *k7q.app.productDao().getProductById(kVendor, created.productId);
    EXPECT_EQ(row.name, QStringLiteral("Paracetamol 650"));
    EXPECT_EQ(row.totalStock, 7);
    EXPECT_EQ(row.preferredSupplierId, std::optional<QString>(QStringLiteral("S-NEW")));
    // Recomputed from the new price: (120 - 80) / 80 is 50 %.
    EXPECT_DOUBLE_EQ(row.margin, 50);
    EXPECT_EQ(row.createdBy, QStringLiteral("U1"));
    EXPECT_EQ(row.createdAt, created.createdAt);
    EXPECT_EQ(row.lastModifiedAt, k7q.clock.now());
    // Clearing the code stores an empty string in the row, which the service turns back into "no
    // value" when it reads the product. The GST rate drops from 12 to 0 because HSN no longer
    // applies.
    EXPECT_EQ(row.hsnCode, QString());
    EXPECT_EQ(row.gstRate, 0);
    // The search text is rebuilt on save, in lower case; if it kept the old name, a search would
    // go on finding the product under it.
    EXPECT_TRUE(row.searchTerms.startsWith(QStringLiteral("paracetamol 650")));
    EXPECT_EQ(k7q.products.getProduct(created.productId)->hsnCode, std::nullopt);
}

TEST_F(ProductServiceTest, RefusedWritesWriteNothing) {
    const Product stored = create(required(QStringLiteral("Kept")));
    const int nudges = k7q.gateway.nudges();

    ProductService::NewProduct discount = required(QStringLiteral("Too generous"));
    // One bad value per input, the rest being valid, so each refusal can only come from the value
    // under test.
    discount.discountPolicy = DiscountPolicy{1, 150};
    ProductService::NewProduct gst = required(QStringLiteral("Odd rate"));
    gst.gstRate = -5;
    EXPECT_THROW(create(discount), ValidationException);
    EXPECT_THROW(create(gst), ValidationException);
    Product refund = stored;
    refund.refundPercentage = 101;
    EXPECT_THROW(k7q.products.updateProduct(refund), ValidationException);

    // Cleared only after the validation checks, so those refusals are not caused by missing
    // rights. From here on the inputs are valid, and only the missing right can stop them.
    k7q.permissions.clear();
    // True only when the write throws an AppException with the forbidden message. A write that
    // succeeds gives false, and so does one that fails with another message.
    const auto forbidden = [](const std::function<void()>& write) {
        try {
            write();
        } catch (const AppException& e) {
            return e.message() == AppErrorHandler::kForbidden;
        }
        return false;
    };
    Product renamed = stored;
    renamed.name = QStringLiteral("Renamed");
    EXPECT_TRUE(forbidden([&] { create(required(QStringLiteral("New"))); }));
    EXPECT_TRUE(forbidden([&] { k7q.products.updateProduct(renamed); }));
    EXPECT_TRUE(forbidden([&] { k7q.products.deleteProduct(stored.productId); }));

    // The one row is the product created at the start: none of the refused creations left anything
    // behind, and no refused write sent a nudge.
    EXPECT_EQ(k7q.countRows(QStringLiteral("products")), 1);
    const Product after = *k7q.products.getProduct(stored.productId);
    EXPECT_EQ(after.name, QStringLiteral("Kept"));
    EXPECT_FALSE(after.isDeleted);
    EXPECT_EQ(k7q.gateway.nudges(), nudges);
}

TEST_F(ProductServiceTest, WithoutADatabaseWritesThrowAndReadsAreEmpty) {
    // Stored through the working session, so the empty reads below are due to the closed session
    // and not to an empty table.
    const Product stored = create(required(QStringLiteral("Kept")));
    ProductService closed(withoutDatabase(k7q.session()));
    // Compares the message as well as the type, so a write that fails for some other reason does
    // not count.
    const auto notInitialized = [](const std::function<void()>& write) {
        try {
            write();
        } catch (const AppException& e) {
            return e.message() == DatabaseService::kNotInitialized;
        }
        return false;
    };
    EXPECT_TRUE(notInitialized([&] { closed.createProduct(required(QStringLiteral("New"))); }));
    EXPECT_TRUE(notInitialized([&] { closed.updateProduct(stored); }));
    EXPECT_TRUE(notInitialized([&] { closed.deleteProduct(stored.productId); }));

    // Reads hide the missing database behind an empty result, so a caller can't tell it apart from
    // an empty catalogue. The writes above do report it.
    EXPECT_TRUE(closed.searchProducts(QStringLiteral("kept")).empty());
    EXPECT_TRUE(closed.getAllProducts(10).empty());
    EXPECT_EQ(closed.getProductCount(), 0);
    EXPECT_EQ(closed.getProduct(stored.productId), std::nullopt);
    EXPECT_TRUE(closed.getProductNamesByIds({stored.productId}).empty());
    EXPECT_TRUE(closed.getReorderSuggestions().empty());
}

TEST_F(ProductServiceTest, AProductCreatedInACallersTransactionThatRollsBackLeavesNothing) {
    const int nudges = k7q.gateway.nudges();
    // The creation must join the transaction that is already open. If it committed by itself, the
    // product would remain after the outer rollback. The exception passes on through transaction()
    // to the caller, which is what the outer check waits for.
    EXPECT_THROW(k7q.conn().transaction([&] {
        create(required(QStringLiteral("Scanned")));
        EXPECT_EQ(k7q.gateway.nudges(), nudges); // not before the commit
        throw AppException(QStringLiteral("the bill scan failed"));
    }),
                 AppException);
    EXPECT_EQ(k7q.countRows(QStringLiteral("products")), 0);
    // The nudge waits for the commit, and the rollback discards it, so nothing is announced for a
    // product that does not exist.
    EXPECT_EQ(k7q.gateway.nudges(), nudges);
}

} // namespace
} // namespace inventory_test
