/*
 * Pins down how products, batches, stock ledger entries, damage records and expiry alerts are
 * written to their tables and read back. Each test fills a model, maps it to a companion, inserts
 * or updates through the fixture, then checks the row struct, the raw column or the rebuilt model.
 * The tests rest on the difference between an absent column, which an insert fills with its
 * default and an update leaves alone, and a present null, which clears the stored value. Products
 * use both for their empty optionals, while batches write theirs as nulls. Attribute lists are
 * kept as JSON text and are parsed when the model is rebuilt.
 */
#include "database/mappers/product_mapper.h"

#include "support/mapper_test_support.h"
#include "utils/app_exception.h"

namespace {

using namespace mapper_tests;

// Holds a value in every optional field, so a test can take it and reset just the fields it is
// about. The three shop taxonomy links are not set here, as they live in the row and are reached
// by SQL or through ProductRow.
Product fullProduct() {
    Product p(at(1765800000123));
    p.productId = QStringLiteral("VEND-M-PRD-T1-1765800000123-AB12");
    p.name = QStringLiteral("Paracetamol 500");
    p.genericName = QStringLiteral("Acetaminophen");
    p.shortName = QStringLiteral("PCM");
    p.sku = QStringLiteral("SKU-9");
    p.barcode = QStringLiteral("8901234567890");
    p.hsnCode = QStringLiteral("3004");
    p.gstRate = 12.0;
    p.hsnApplicable = false;
    p.category = QStringLiteral("Medicines");
    p.subCategory = QStringLiteral("Tablets");
    p.productType = QStringLiteral("Analgesic");
    p.brand = QStringLiteral("Cureall");
    // The first attribute has a label. The second has none and carries double quotes in its value,
    // so the pair covers both the null label and the escaping in the stored JSON.
    p.customAttributes = {{QStringLiteral("colour"), QStringLiteral("white"), QStringLiteral("Colour")},
                          {QStringLiteral("coat"), QStringLiteral("film \"thin\""), std::nullopt}};
    p.manufacturer = QStringLiteral("Cureall Labs");
    p.composition = QStringLiteral("Paracetamol 500 mg");
    p.formulation = QStringLiteral("tablet");
    p.strength = QStringLiteral("500 mg");
    p.packSize = 10;
    p.packSizeUnit = QStringLiteral("strip");
    p.mrp = 32.5;
    p.sellingPrice = 30.25;
    p.costPrice = 21.75;
    p.margin = 28.1;
    p.scheduleType = QStringLiteral("H");
    p.isPrescriptionRequired = true;
    p.storageConditions = QStringLiteral("Below 25 C");
    p.rackLocation = QStringLiteral("A-3");
    p.unit = QStringLiteral("strip");
    p.defaultDosagePerDay = 3;
    p.defaultRefillDays = 5;
    p.vendorId = kVendor;
    p.totalStock = 140;
    // The two numbers in each policy differ, so a mapper that crossed trigger with reorder
    // quantity, or minimum quantity with percentage, would be caught.
    p.reorderPolicy = ReorderPolicy{25, 100};
    p.discountPolicy = DiscountPolicy{12, 7.5};
    p.warrantyPolicy = WarrantyPolicy{6, QStringLiteral("Sealed packs only")};
    p.preferredSupplierId = QStringLiteral("VEND-M-SUP-T1-0001-123");
    p.returnPeriodDays = 10;
    p.refundPercentage = 80;
    p.returnToSupplierBeforeExpiryDays = 60;
    p.searchTerms = QStringLiteral("paracetamol 500 acetaminophen pcm");
    p.imageUrl = QStringLiteral("https://img.example/pcm.png");
    // Set on purpose although the mapper leaves it out, so the tests can prove that the text does
    // not reach the table.
    p.description = QStringLiteral("in the form only");
    // The millisecond part, 456 here, would be lost if times were stored in whole seconds, and the
    // comparison after the round trip would fail.
    p.lastModifiedAt = at(1765800100456);
    p.lastModifiedBy = QStringLiteral("user-2");
    p.lastSyncedAt = at(1765800050789);
    p.isSynced = true;
    p.isDeleted = true;
    p.deletedAt = at(1765800200001);
    p.deletedBy = QStringLiteral("user-3");
    p.isActive = false;
    p.createdAt = at(1765800000123);
    p.createdBy = QStringLiteral("user-1");
    return p;
}

// Field by field, with the policies and attributes spelt out; the description is left to the caller.
void expectSameProduct(const Product& a, const Product& b) {
    EXPECT_EQ(a.productId, b.productId);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.genericName, b.genericName);
    EXPECT_EQ(a.shortName, b.shortName);
    EXPECT_EQ(a.sku, b.sku);
    EXPECT_EQ(a.barcode, b.barcode);
    EXPECT_EQ(a.hsnCode, b.hsnCode);
    EXPECT_EQ(a.gstRate, b.gstRate);
    EXPECT_EQ(a.hsnApplicable, b.hsnApplicable);
    EXPECT_EQ(a.category, b.category);
    EXPECT_EQ(a.subCategory, b.subCategory);
    EXPECT_EQ(a.productType, b.productType);
    EXPECT_EQ(a.brand, b.brand);
    // Guards the indexing below. A failed ASSERT returns from this helper only, so the calling
    // test carries on with its remaining checks.
    ASSERT_EQ(a.customAttributes.size(), b.customAttributes.size());
    for (std::size_t i = 0; i < a.customAttributes.size(); ++i) {
        EXPECT_EQ(a.customAttributes[i].key, b.customAttributes[i].key);
        EXPECT_EQ(a.customAttributes[i].value, b.customAttributes[i].value);
        EXPECT_EQ(a.customAttributes[i].label, b.customAttributes[i].label);
    }
    EXPECT_EQ(a.manufacturer, b.manufacturer);
    EXPECT_EQ(a.composition, b.composition);
    EXPECT_EQ(a.formulation, b.formulation);
    EXPECT_EQ(a.strength, b.strength);
    EXPECT_EQ(a.packSize, b.packSize);
    EXPECT_EQ(a.packSizeUnit, b.packSizeUnit);
    EXPECT_EQ(a.mrp, b.mrp);
    EXPECT_EQ(a.sellingPrice, b.sellingPrice);
    EXPECT_EQ(a.costPrice, b.costPrice);
    EXPECT_EQ(a.margin, b.margin);
    EXPECT_EQ(a.scheduleType, b.scheduleType);
    EXPECT_EQ(a.isPrescriptionRequired, b.isPrescriptionRequired);
    EXPECT_EQ(a.storageConditions, b.storageConditions);
    EXPECT_EQ(a.rackLocation, b.rackLocation);
    EXPECT_EQ(a.unit, b.unit);
    EXPECT_EQ(a.defaultDosagePerDay, b.defaultDosagePerDay);
    EXPECT_EQ(a.defaultRefillDays, b.defaultRefillDays);
    EXPECT_EQ(a.vendorId, b.vendorId);
    EXPECT_EQ(a.totalStock, b.totalStock);
    EXPECT_EQ(a.reorderPolicy.triggerQuantity, b.reorderPolicy.triggerQuantity);
    EXPECT_EQ(a.reorderPolicy.reorderQuantity, b.reorderPolicy.reorderQuantity);
    EXPECT_EQ(a.discountPolicy.minQuantity, b.discountPolicy.minQuantity);
    EXPECT_EQ(a.discountPolicy.discountPercentage, b.discountPolicy.discountPercentage);
    EXPECT_EQ(a.warrantyPolicy.warrantyPeriodMonths, b.warrantyPolicy.warrantyPeriodMonths);
    EXPECT_EQ(a.warrantyPolicy.warrantyConditions, b.warrantyPolicy.warrantyConditions);
    EXPECT_EQ(a.preferredSupplierId, b.preferredSupplierId);
    EXPECT_EQ(a.returnPeriodDays, b.returnPeriodDays);
    EXPECT_EQ(a.refundPercentage, b.refundPercentage);
    EXPECT_EQ(a.returnToSupplierBeforeExpiryDays, b.returnToSupplierBeforeExpiryDays);
    EXPECT_EQ(a.searchTerms, b.searchTerms);
    EXPECT_EQ(a.imageUrl, b.imageUrl);
    EXPECT_EQ(a.lastModifiedAt, b.lastModifiedAt);
    EXPECT_EQ(a.lastModifiedBy, b.lastModifiedBy);
    EXPECT_EQ(a.lastSyncedAt, b.lastSyncedAt);
    EXPECT_EQ(a.isSynced, b.isSynced);
    EXPECT_EQ(a.isDeleted, b.isDeleted);
    EXPECT_EQ(a.deletedAt, b.deletedAt);
    EXPECT_EQ(a.deletedBy, b.deletedBy);
    EXPECT_EQ(a.isActive, b.isActive);
    EXPECT_EQ(a.createdAt, b.createdAt);
    EXPECT_EQ(a.createdBy, b.createdBy);
}

// Adds nothing to the base fixture. It gives the product tests a suite name of their own.
class ProductMapperTest : public MapperTest {};

TEST_F(ProductMapperTest, FullProductRoundTripsThroughTheTable) {
    const Product original = fullProduct();
    const qint64 rowId = insert(ProductMapper::toCompanion(original));
    // The row is kept as well as the model, because the JSON text and the flattened policy columns
    // can be seen only there.
    const ProductRow row = read<ProductRow>(rowId);
    const Product back = ProductRowMapper::toModel(row);

    expectSameProduct(back, original);
    // The original holds a description, so a null here shows that it was dropped. The raw column
    // is checked next to rule out that it was stored and merely not read back.
    EXPECT_EQ(back.description, std::nullopt);
    EXPECT_TRUE(stored(QStringLiteral("products"), QStringLiteral("description"), rowId).isNull());
    // Fixes the exact text: no spaces, members in the order key, value, label, and a missing label
    // written as null instead of being left out. The quotes around thin are escaped once for JSON
    // and once more for the C++ literal.
    EXPECT_EQ(row.customAttributesJson,
              QStringLiteral("[{\"key\":\"colour\",\"value\":\"white\",\"label\":\"Colour\"},"
                             "{\"key\":\"coat\",\"value\":\"film \\\"thin\\\"\",\"label\":null}]"));
    // Each policy object is spread over plain columns, so ReorderPolicy{25, 100} becomes a trigger
    // of 25 and a quantity of 100.
    EXPECT_EQ(row.reorderTriggerQty, 25);
    EXPECT_EQ(row.reorderQty, 100);
    EXPECT_EQ(row.discountMinQty, 12);
    EXPECT_EQ(row.discountPct, 7.5);
    EXPECT_EQ(row.warrantyPeriodMonths, 6);
    EXPECT_EQ(row.warrantyConditions, QStringLiteral("Sealed packs only"));
}

TEST_F(ProductMapperTest, LeavesOutRowIdTaxonomyLinksDescriptionAndUnheldNotNullFields) {
    // These five are absent even when the product is full. The names must stand in the order
    // absentColumns reports them, since list equality depends on order.
    const QStringList always = {QStringLiteral("id"), QStringLiteral("vendor_category_id"),
                                QStringLiteral("vendor_subcategory_id"), QStringLiteral("vendor_product_type_id"),
                                QStringLiteral("description")};
    EXPECT_EQ(absentColumns(ProductMapper::toCompanion(fullProduct())), always);

    // Twelve optionals are reset below and they part into two groups. Six join the absent columns,
    // which makes eleven names with the five fixed ones, while the other six stay in the write as
    // nulls.
    Product bare = fullProduct();
    bare.genericName.reset();
    bare.shortName.reset();
    bare.hsnCode.reset();
    bare.gstRate.reset();
    bare.brand.reset();
    bare.storageConditions.reset();
    bare.rackLocation.reset();
    bare.warrantyPolicy.warrantyConditions.reset();
    bare.preferredSupplierId.reset();
    bare.imageUrl.reset();
    bare.deletedAt.reset();
    bare.deletedBy.reset();
    const ProductsCompanion c = ProductMapper::toCompanion(bare);
    // The fields that join the list are generic name, HSN code, GST rate, brand, storage
    // conditions and rack location. Moving one of them to the null group would change what a save
    // does to the stored value, as the next test shows.
    EXPECT_EQ(absentColumns(c),
              (QStringList{QStringLiteral("id"), QStringLiteral("generic_name"), QStringLiteral("hsn_code"),
                           QStringLiteral("gst_rate"), QStringLiteral("vendor_category_id"),
                           QStringLiteral("vendor_subcategory_id"), QStringLiteral("vendor_product_type_id"),
                           QStringLiteral("brand"), QStringLiteral("storage_conditions"),
                           QStringLiteral("rack_location"), QStringLiteral("description")}));
    // The nullable ones are present nulls.
    EXPECT_TRUE(c.shortName.present());
    // The companion value is itself optional, so present with nullopt means write a null, which is
    // not the same as leaving the column out.
    EXPECT_EQ(c.shortName.value(), std::nullopt);
    EXPECT_TRUE(c.warrantyConditions.present());
    EXPECT_EQ(c.imageUrl.value(), std::nullopt);
}

// Sends the same bare product first as an insert and then as an update, because an absent column
// has a different effect in each.
TEST_F(ProductMapperTest, UnheldOptionalFieldsTakeDefaultsOnInsertAndKeepStoredValuesOnUpdate) {
    Product bare = fullProduct();
    bare.genericName.reset();
    bare.hsnCode.reset();
    bare.gstRate.reset();
    bare.brand.reset();
    bare.storageConditions.reset();
    bare.rackLocation.reset();
    // Belongs to the other group: it is written as a null, so it has to come back empty from the
    // insert and from the update alike.
    bare.shortName.reset();

    const qint64 newRow = insert(ProductMapper::toCompanion(bare));
    const Product inserted = ProductRowMapper::toModel(read<ProductRow>(newRow));
    // The model had no generic name but reads back an empty one, because the absent column took
    // the table's default. Empty and missing are therefore not kept apart for the six left-out
    // fields.
    EXPECT_EQ(inserted.genericName, QString());
    EXPECT_EQ(inserted.hsnCode, QString());
    // The missing rate likewise returns as a held 0.0 and not as nullopt.
    EXPECT_EQ(inserted.gstRate, 0.0);
    EXPECT_EQ(inserted.brand, QString());
    EXPECT_EQ(inserted.storageConditions, QString());
    EXPECT_EQ(inserted.rackLocation, QString());
    EXPECT_EQ(inserted.shortName, std::nullopt);

    Product other = fullProduct();
    // The bare product is already stored under the first id, so the row to be updated gets an id
    // of its own.
    other.productId = QStringLiteral("P-2");
    const qint64 storedRow = insert(ProductMapper::toCompanion(other));
    // Takes over the id of the target row, so the update does not try to give it the id of the
    // product inserted above.
    bare.productId = other.productId;
    updateRow(storedRow, ProductMapper::toCompanion(bare));
    const Product updated = ProductRowMapper::toModel(read<ProductRow>(storedRow));
    // The update did not mention this column, so the value from the insert stands. It follows that
    // resetting the optional in the model cannot blank a stored generic name.
    EXPECT_EQ(updated.genericName, QStringLiteral("Acetaminophen"));
    EXPECT_EQ(updated.hsnCode, QStringLiteral("3004"));
    // Stays at 12.0, whereas the insert above gave 0.0 for the same missing rate.
    EXPECT_EQ(updated.gstRate, 12.0);
    EXPECT_EQ(updated.brand, QStringLiteral("Cureall"));
    EXPECT_EQ(updated.storageConditions, QStringLiteral("Below 25 C"));
    EXPECT_EQ(updated.rackLocation, QStringLiteral("A-3"));
    // A cleared short name, image or warranty text is cleared in the row.
    EXPECT_EQ(updated.shortName, std::nullopt);
}

TEST_F(ProductMapperTest, SavingAProductKeepsItsShopTaxonomyLinks) {
    const qint64 rowId = insert(ProductMapper::toCompanion(fullProduct()));
    // Written with SQL because the product mapper never puts these columns in its companion. Three
    // different numbers show that the links are not mixed up when the row is read.
    db().execute(QStringLiteral("UPDATE \"products\" SET \"vendor_category_id\" = 4, \"vendor_subcategory_id\" = 5, "
                                "\"vendor_product_type_id\" = 6 WHERE \"id\" = ?"),
                 {SqlValue(rowId)});
    Product edited = fullProduct();
    edited.name = QStringLiteral("Paracetamol 650");
    // A save from the product form must leave the links out. Were they written as nulls, changing
    // a name would cut the product off from its category, subcategory and type.
    updateRow(rowId, ProductMapper::toCompanion(edited));
    const ProductRow row = read<ProductRow>(rowId);
    // Proves that the update really took place, without which the unchanged links would say
    // nothing.
    EXPECT_EQ(row.name, QStringLiteral("Paracetamol 650"));
    EXPECT_EQ(row.vendorCategoryId, 4);
    EXPECT_EQ(row.vendorSubcategoryId, 5);
    EXPECT_EQ(row.vendorProductTypeId, 6);
}

TEST_F(ProductMapperTest, AttributesAndPoliciesOfAPlainProduct) {
    // Everything but the id is left as the constructor made it, so the values below are the
    // model's own starting values as the mapper passes them on.
    Product p(at(1765800000000));
    p.productId = QStringLiteral("P-plain");
    const ProductsCompanion c = ProductMapper::toCompanion(p);
    // An empty list is written as an empty JSON array, not as a null or an empty string.
    EXPECT_EQ(c.customAttributesJson.value(), QStringLiteral("[]"));
    // A new product starts with a reorder trigger of 10 and a reorder quantity of 0. Both are
    // present in the write, so they do not depend on the table's defaults.
    EXPECT_EQ(c.reorderTriggerQty.value(), 10);
    EXPECT_EQ(c.reorderQty.value(), 0);
    EXPECT_EQ(c.warrantyConditions.value(), std::nullopt);

    const qint64 rowId = insert(c);
    EXPECT_TRUE(stored(QStringLiteral("products"), QStringLiteral("warranty_conditions"), rowId).isNull());
    const Product back = ProductRowMapper::toModel(read<ProductRow>(rowId));
    EXPECT_TRUE(back.customAttributes.empty());
    EXPECT_EQ(back.reorderPolicy.triggerQuantity, 10);
    EXPECT_EQ(back.reorderPolicy.reorderQuantity, 0);
    EXPECT_EQ(back.warrantyPolicy.warrantyConditions, std::nullopt);
}

TEST_F(ProductMapperTest, AttributeTextWrittenElsewhereIsReadStrictly) {
    // One stored text and its expected outcome. The count is looked at only when fails is false,
    // so the failing cases carry 0.
    struct Case {
        const char* name;
        QString text;
        bool fails;
        std::size_t count;
    };
    // The tolerated texts come first. In the third, [{"key":null},{}] gives two attributes,
    // because null or missing members are accepted. The rest are refused: text that does not
    // parse, a top level that is no array, an element that is no object, and members of the wrong
    // type, such as the number 5 as a value.
    const std::vector<Case> cases = {
        {"empty text", QString(), false, 0},
        {"empty array", QStringLiteral("[]"), false, 0},
        {"missing and null members", QStringLiteral("[{\"key\":null},{}]"), false, 2},
        {"not JSON", QStringLiteral("[{"), true, 0},
        {"object, not array", QStringLiteral("{\"key\":\"a\"}"), true, 0},
        {"element not an object", QStringLiteral("[\"a\"]"), true, 0},
        {"value not text", QStringLiteral("[{\"key\":\"a\",\"value\":5}]"), true, 0},
        {"label not text", QStringLiteral("[{\"key\":\"a\",\"label\":true}]"), true, 0},
    };
    // A single row serves all the cases, each overwriting the text left by the one before.
    const qint64 rowId = insert(ProductMapper::toCompanion(fullProduct()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Goes round the mapper, which builds this text from the attribute list and so offers no
        // way to hand it broken JSON.
        db().execute(QStringLiteral("UPDATE \"products\" SET \"custom_attributes_json\" = ? WHERE \"id\" = ?"),
                     {SqlValue(c.text), SqlValue(rowId)});
        // Stands outside the EXPECT_THROW, so reading the row must succeed even with bad text. The
        // error belongs to toModel, where the JSON is parsed.
        const ProductRow row = read<ProductRow>(rowId);
        if (c.fails) {
            EXPECT_THROW(ProductRowMapper::toModel(row), AppException);
        } else {
            const Product p = ProductRowMapper::toModel(row);
            ASSERT_EQ(p.customAttributes.size(), c.count);
            for (const auto& a : p.customAttributes) {
                // None of the accepted texts holds a value or a label. A missing value becomes an
                // empty string, while a missing label stays nullopt. The loop has nothing to do
                // for the two empty cases.
                EXPECT_EQ(a.value, QString());
                EXPECT_EQ(a.label, std::nullopt);
            }
        }
    }
}

// ---- Batches -------------------------------------------------------------------------------------

ProductBatch fullBatch() {
    // A batch with all its optionals held and figures that agree with each other. Tests that need
    // another batch beside it change batchId.
    ProductBatch b(at(1765800000000));
    b.batchId = QStringLiteral("VEND-M-BATCH-T1-u1-1765800000000");
    b.productId = QStringLiteral("P-1");
    b.batchNumber = QStringLiteral("B-77");
    b.expiryDate = at(1798000000000);
    b.manufacturingDate = at(1735000000000);
    b.receivedDate = at(1765800000111);
    // The received quantity is the sum of the next three: 80 available, 5 reserved and 15 sold
    // make 100.
    b.quantityReceived = 100;
    b.quantityAvailable = 80;
    b.quantityReserved = 5;
    b.quantitySold = 15;
    b.costPrice = 2.25;
    b.mrp = 3.5;
    b.supplierId = QStringLiteral("SUP-1");
    b.supplierState = QStringLiteral("Kerala");
    b.gstRate = 12.0;
    b.cgst = 0.0;
    b.sgst = 0.0;
    // 100 units at 2.25 cost 225, and 12 percent of that is 27. The whole tax sits in igst, with
    // cgst and sgst at zero.
    b.igst = 27.0;
    b.purchaseOrderId = QStringLiteral("PO-3");
    b.invoiceNumber = QStringLiteral("INV-9");
    b.vendorId = kVendor;
    b.status = QStringLiteral("expired");
    b.createdAt = at(1765800000000);
    b.createdBy = QStringLiteral("u1");
    b.lastModifiedAt = at(1765800000999);
    b.lastModifiedBy = QStringLiteral("u2");
    b.isSynced = true;
    b.isDeleted = true;
    b.deletedAt = at(1765800001000);
    b.deletedBy = QStringLiteral("u3");
    return b;
}

class ProductBatchMapperTest : public MapperTest {};

TEST_F(ProductBatchMapperTest, EveryFieldRoundTripsIncludingTheTaxFields) {
    const ProductBatch original = fullBatch();
    const ProductBatchesCompanion c = ProductBatchMapper::toCompanion(original);
    // Unlike products, a batch leaves out nothing but its row id, so a save rewrites the whole
    // record.
    EXPECT_EQ(absentColumns(c), QStringList{QStringLiteral("id")});

    const ProductBatchRow row = read<ProductBatchRow>(insert(c));
    EXPECT_EQ(row.supplierState, QStringLiteral("Kerala"));
    EXPECT_EQ(row.gstRate, 12.0);
    EXPECT_EQ(row.igst, 27.0);
    const ProductBatch back = ProductBatchRowMapper::toModel(row);
    // Read back and written again, it gives the same partial write: nothing was lost or changed.
    EXPECT_EQ(ProductBatchMapper::toCompanion(back), c);
    // Checked against the original because the companion comparison alone would miss a field that
    // toCompanion had lost on both occasions.
    EXPECT_EQ(back.expiryDate, original.expiryDate);
    EXPECT_EQ(back.supplierState, original.supplierState);
    EXPECT_EQ(back.gstRate, original.gstRate);
}

TEST_F(ProductBatchMapperTest, ClearedDatesAndTaxFieldsAreWrittenAsNull) {
    // Two ways to reach a null are covered: a batch inserted without dates, and below it a stored
    // batch whose dates are taken away later.
    ProductBatch undated = fullBatch();
    undated.expiryDate.reset();
    undated.manufacturingDate.reset();
    const qint64 newRow = insert(ProductBatchMapper::toCompanion(undated));
    EXPECT_TRUE(stored(QStringLiteral("product_batches"), QStringLiteral("expiry_date"), newRow).isNull());
    EXPECT_TRUE(stored(QStringLiteral("product_batches"), QStringLiteral("manufacturing_date"), newRow).isNull());

    ProductBatch dated = fullBatch();
    // Needs a new id because the undated batch is already in the table.
    dated.batchId = QStringLiteral("B-2");
    const qint64 storedRow = insert(ProductBatchMapper::toCompanion(dated));
    ProductBatch cleared = dated;
    cleared.expiryDate.reset();
    cleared.manufacturingDate.reset();
    cleared.supplierState.reset();
    // In the product table a missing rate keeps the stored one. For a batch it has to be written
    // as a null, so the 12.0 stored by the insert goes away.
    cleared.gstRate.reset();
    updateRow(storedRow, ProductBatchMapper::toCompanion(cleared));
    const ProductBatch back = ProductBatchRowMapper::toModel(read<ProductBatchRow>(storedRow));
    EXPECT_EQ(back.expiryDate, std::nullopt);
    EXPECT_EQ(back.manufacturingDate, std::nullopt);
    EXPECT_EQ(back.supplierState, std::nullopt);
    EXPECT_EQ(back.gstRate, std::nullopt);
    // The cleared batch still holds its igst, so emptying the rate does not take the tax amount
    // with it.
    EXPECT_EQ(back.igst, 27.0);
}

// ---- Stock ledger, damage records and expiry alerts ----------------------------------------------

TEST_F(MapperTest, StockLedgerEntryIsWrittenWhole) {
    // The two times among the arguments are 500 and 900, and the checks below show that the first
    // ends up in lastModifiedAt and the second in appliedAt. The negative delta shows that the
    // sign is kept.
    const StockLedger e = StockLedger::entry(QStringLiteral("B-1"), at(1765800000500), QStringLiteral("RCV_T-1"),
                                             kVendor, at(1765800000900), -3, 12.5);
    const StockLedgersCompanion c = StockLedgerMapper::toCompanion(e);
    EXPECT_EQ(absentColumns(c), QStringList{QStringLiteral("id")});
    const StockLedgerRow row = read<StockLedgerRow>(insert(c));
    EXPECT_EQ(row.batchId, QStringLiteral("B-1"));
    EXPECT_EQ(row.transactionId, QStringLiteral("RCV_T-1"));
    EXPECT_EQ(row.vendorId, kVendor);
    EXPECT_EQ(row.appliedAt, at(1765800000900));
    EXPECT_EQ(row.lastModifiedAt, at(1765800000500));
    EXPECT_EQ(row.appliedDelta, -3);
    EXPECT_EQ(row.appliedAmount, 12.5);
}

// Begins with a deleted record, so that undoing the deletion has stored values to remove.
TEST_F(MapperTest, DamageRecordRoundTripsAndClearsItsDeletion) {
    DamageRecord d(at(1765800000000));
    d.damageId = QStringLiteral("EXP_B-1");
    d.productId = QStringLiteral("P-1");
    d.productName = QStringLiteral("Paracetamol");
    d.batchId = QStringLiteral("B-1");
    d.vendorId = kVendor;
    d.batchNumber = QStringLiteral("77");
    d.quantity = 4;
    d.reason = QStringLiteral("Expired");
    d.lossAmount = 9.0;
    d.recordedBy = QStringLiteral("system");
    d.recordedAt = at(1765800000321);
    d.isSynced = true;
    d.lastModifiedAt = at(1765800000654);
    d.createdBy = QStringLiteral("u1");
    d.lastModifiedBy = QStringLiteral("u2");
    d.isDeleted = true;
    d.deletedAt = at(1765800000777);
    d.deletedBy = QStringLiteral("u3");
    const DamageRecordsCompanion c = DamageRecordMapper::toCompanion(d);
    EXPECT_EQ(absentColumns(c), QStringList{QStringLiteral("id")});
    const qint64 rowId = insert(c);
    // Insert, read, rebuild and map again, then compare with the first write. Any column that
    // changed on the way makes the two companions differ.
    EXPECT_EQ(DamageRecordMapper::toCompanion(DamageRecordRowMapper::toModel(read<DamageRecordRow>(rowId))), c);

    // Keeps the damage id and the other fields of the record, so the update differs from the
    // stored row in the deletion fields alone.
    DamageRecord restored = d;
    restored.isDeleted = false;
    restored.deletedAt.reset();
    restored.deletedBy.reset();
    // The time and user of the deletion must be written as nulls. If they were left out, the row
    // would be marked as not deleted and still say when and by whom it was.
    updateRow(rowId, DamageRecordMapper::toCompanion(restored));
    const DamageRecord back = DamageRecordRowMapper::toModel(read<DamageRecordRow>(rowId));
    EXPECT_FALSE(back.isDeleted);
    EXPECT_EQ(back.deletedAt, std::nullopt);
    EXPECT_EQ(back.deletedBy, std::nullopt);
}

TEST_F(MapperTest, ExpiryAlertRoundTrips) {
    ExpiryAlert a(at(1765800000000));
    a.productId = QStringLiteral("P-1");
    a.batchId = QStringLiteral("B-1");
    a.vendorId = kVendor;
    a.batchNumber = QStringLiteral("77");
    // Lies 2,200,000,000 ms after the creation time, about 25.5 days, which agrees with the 25
    // whole days set next.
    a.expiryDate = at(1768000000000);
    a.daysToExpiry = 25;
    a.quantityAvailable = 40;
    a.alertLevel = QStringLiteral("critical");
    a.isAcknowledged = true;
    a.acknowledgedAt = at(1765800000400);
    a.acknowledgedBy = QStringLiteral("u9");
    a.isSynced = true;
    a.lastModifiedAt = at(1765800000500);
    const ExpiryAlertsCompanion c = ExpiryAlertMapper::toCompanion(a);
    EXPECT_EQ(absentColumns(c), QStringList{QStringLiteral("id")});
    const ExpiryAlert back = ExpiryAlertRowMapper::toModel(read<ExpiryAlertRow>(insert(c)));
    EXPECT_EQ(ExpiryAlertMapper::toCompanion(back), c);
    EXPECT_EQ(back.expiryDate, at(1768000000000));
    EXPECT_EQ(back.acknowledgedAt, at(1765800000400));
    // The test never sets this field. Only id was absent from the write, so the text was already
    // in the companion and is no default of the table.
    EXPECT_EQ(back.createdBy, QStringLiteral("system"));
}

} // namespace
