// Products at a GST rate no longer in force: which they are on a day, and the one action that gives
// a selection a rate in force, with and without carrying the change of tax into the prices.

#include "database/daos/invoice_dao.h"
#include "services/inventory/gst_rate_rules.h"
#include "services/inventory/inventory_fixture.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"

namespace inventory_test {
namespace {

// Works on a day when 12 % and 28 % are no longer in force, with rows stored as already synced. An
// edit then shows in the sync flag and the modification time.
class ProductRerateTest : public ::testing::Test {
protected:
    void SetUp() override { k.clock.set(QDateTime(QDate(2026, 12, 15), QTime(10, 0))); }

    // The default prices carry 12 % tax: 112 is 100 with tax and 100.80 is 90 with tax, so a
    // change of rate gives figures that are easy to check.
    void product(const QString& id, double rate, const QString& hsn = QStringLiteral("3004"), double mrp = 112,
                 double selling = 100.80, bool deleted = false, bool hsnApplicable = true) {
        ProductsCompanion p;
        p.productId = id;
        p.vendorId = kVendor;
        p.name = QStringLiteral("Product ") + id;
        p.gstRate = rate;
        p.hsnCode = hsn;
        p.hsnApplicable = hsnApplicable;
        p.mrp = mrp;
        p.sellingPrice = selling;
        p.costPrice = 80.0;
        p.isDeleted = deleted;
        // An old date and a set sync flag, so that a product which was really edited can be told
        // from one left alone.
        p.lastModifiedAt = QDateTime(QDate(2025, 1, 1), QTime(9, 0));
        p.isSynced = true;
        sql::insert(k.conn(), p);
    }
    void batch(const QString& id, const QString& productId, double mrp,
               const QString& status = QStringLiteral("active")) {
        k.batch(id, 10, productId);
        // The shared helper sets neither price nor status, so both are added here, and the row is
        // marked synced to make a later edit visible.
        k.conn().execute(
            QStringLiteral("UPDATE product_batches SET mrp = ?, status = ?, is_synced = 1 WHERE batch_id = ?"),
            {mrp, status, id});
    }
    // The product must exist; a deleted one is still found, which the test of GONE relies on.
    ProductRow stored(const QString& id) { return *k.app.productDao().getProductById(kVendor, id); }
    QStringList ids(const std::vector<Product>& products) {
        QStringList out;
        for (const Product& p : products) out << p.productId;
        return out;
    }
    // The catalogue of the tests: two 12 % medicines and a 28 % good among products at rates in force,
    // one outside GST and one deleted.
    void catalogue() {
        product(QStringLiteral("A"), 12);
        product(QStringLiteral("B"), 12);
        product(QStringLiteral("C"), 28, QStringLiteral("2106"), 128, 118);
        product(QStringLiteral("D"), 5);
        product(QStringLiteral("E"), 18, QStringLiteral("3304"));
        product(QStringLiteral("H"), 40, QStringLiteral("2202"));
        product(QStringLiteral("GONE"), 12, QStringLiteral("3004"), 112, 100.8, true);
        product(QStringLiteral("LOOSE"), 0, QString(), 10, 10, false, false);
    }

    Terminal k{QStringLiteral("K1")};
};

// The list is ordered by HSN code, so C with 2106 comes before A and B with 3004. GONE is at 12 %
// too but deleted, and neither the count nor the list includes it.
TEST_F(ProductRerateTest, TheProductsAtARateNotInForceOnTheDayAreCountedAndListedByHsnCode) {
    catalogue();
    EXPECT_EQ(k.products.countProductsAtRatesNotInForce(), 3);
    EXPECT_EQ(ids(k.products.getProductsAtRatesNotInForce()), (QStringList{"C", "A", "B"}));
    // The day before the rates of 22 September 2025, 12 and 28 % were in force and 40 % was not.
    k.clock.set(QDateTime(QDate(2025, 9, 21), QTime(20, 0)));
    // Moving the clock is enough to change the answer: nothing about rates in force is stored with
    // the product.
    EXPECT_EQ(k.products.countProductsAtRatesNotInForce(), 1);
    EXPECT_EQ(ids(k.products.getProductsAtRatesNotInForce()), (QStringList{"H"}));

    // A rate that has gone out of force is noted with the day it ended. For 7 % there is no such
    // day to name, so its note comes without one.
    const std::tuple<std::optional<double>, QDate, const char*> notes[] = {
        {12.0, QDate(2026, 12, 15), "GST rate not in force since 22 Sep 2025"},
        // 28 % stayed for goods with cess (which a product does not record) until 31 January 2026.
        {28.0, QDate(2025, 9, 22), ""},
        {28.0, QDate(2026, 2, 1), "GST rate not in force since 1 Feb 2026"},
        {3.0, QDate(2026, 12, 15), ""},
        {0.25, QDate(2017, 7, 1), ""},
        {12.0, QDate(2025, 9, 21), ""},
        {5.0, QDate(2026, 12, 15), ""},
        {std::nullopt, QDate(2026, 12, 15), ""},
        {7.0, QDate(2026, 12, 15), "GST rate not in force"},
    };
    for (const auto& [rate, day, note] : notes)
        EXPECT_EQ(GstRateRules::staleNote(rate, day), QString::fromUtf8(note))
            << rate.value_or(-1) << " " << day.toString().toStdString();
}

TEST_F(ProductRerateTest, ReRatingWithoutRepricingChangesOnlyTheRateOfEachChosenProductAsASyncedEdit) {
    catalogue();
    batch(QStringLiteral("A1"), QStringLiteral("A"), 112);
    const int nudges = k.gateway.nudges();
    // Four ids go in and two products change: GONE is deleted and NONE does not exist. Both are
    // passed over without failing the rest, and the result counts the changed ones.
    EXPECT_EQ(k.products.rerateProducts({"A", "B", "GONE", "NONE"}, 5, false), 2);
    for (const char* id : {"A", "B"}) {
        const ProductRow p = stored(QString::fromLatin1(id));
        EXPECT_DOUBLE_EQ(p.gstRate, 5) << id;
        EXPECT_DOUBLE_EQ(p.mrp, 112) << id;
        EXPECT_DOUBLE_EQ(p.sellingPrice, 100.80) << id;
        EXPECT_EQ(p.lastModifiedAt, k.clock.now()) << id;
        EXPECT_EQ(p.lastModifiedBy, QStringLiteral("U1")) << id;
        EXPECT_FALSE(p.isSynced) << id;
    }
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("GONE")).gstRate, 12) << "a deleted product is left as it is";
    EXPECT_TRUE(stored(QStringLiteral("C")).isSynced) << "a product not chosen is not touched";
    EXPECT_DOUBLE_EQ(k.batchRow(QStringLiteral("A1")).mrp, 112);
    // Without repricing a batch has nothing to change, so it must not be marked for syncing
    // either.
    EXPECT_TRUE(k.batchRow(QStringLiteral("A1")).isSynced);
    // One nudge for the whole selection, not one for each product.
    EXPECT_EQ(k.gateway.nudges(), nudges + 1);
    // Only C at 28 % is left, since A and B are now at a rate in force.
    EXPECT_EQ(k.products.countProductsAtRatesNotInForce(), 1);
}

TEST_F(ProductRerateTest, ReRatingWithRepricingCarriesTheTaxChangeIntoMrpAndSalePriceToThePaisa) {
    catalogue();
    batch(QStringLiteral("A1"), QStringLiteral("A"), 112);
    batch(QStringLiteral("A2"), QStringLiteral("A"), 56.01);
    batch(QStringLiteral("A3"), QStringLiteral("A"), 0.56);
    batch(QStringLiteral("AX"), QStringLiteral("A"), 112, QStringLiteral("cancelled"));
    batch(QStringLiteral("C1"), QStringLiteral("C"), 128);
    // Two old rates in one call: each product is repriced by its own factor, A from 12 % and C
    // from 28 %.
    EXPECT_EQ(k.products.rerateProducts({"A", "C"}, 18, true), 2);

    // 12 % to 18 %: × 118 / 112.
    const ProductRow a = stored(QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(a.gstRate, 18);
    EXPECT_DOUBLE_EQ(a.mrp, 118);
    EXPECT_DOUBLE_EQ(a.sellingPrice, 106.20);
    // The margin has to be worked out again from the new sale price. On a cost of 80 the gain is
    // 26.20, which is 32.75 %.
    EXPECT_DOUBLE_EQ(a.margin, (106.20 - 80) / 80 * 100);
    EXPECT_DOUBLE_EQ(k.batchRow(QStringLiteral("A1")).mrp, 118);
    // Each batch is repriced from its own MRP and rounded to the paisa, not given the product's
    // new price: 56.01 × 118 / 112 is a little over 59.01.
    EXPECT_DOUBLE_EQ(k.batchRow(QStringLiteral("A2")).mrp, 59.01); // 59.0105…
    EXPECT_DOUBLE_EQ(k.batchRow(QStringLiteral("A3")).mrp, 0.59);  // 0.59 exactly
    for (const char* id : {"A1", "A2", "A3"}) {
        EXPECT_FALSE(k.batchRow(QString::fromLatin1(id)).isSynced) << id;
        EXPECT_EQ(k.batchRow(QString::fromLatin1(id)).lastModifiedAt, k.clock.now()) << id;
    }
    EXPECT_DOUBLE_EQ(k.batchRow(QStringLiteral("AX")).mrp, 112) << "a cancelled batch keeps its price";
    // 28 % to 18 %: × 118 / 128, so 118 becomes 108.78 (108.78125).
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("C")).mrp, 118);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("C")).sellingPrice, 108.78);
    EXPECT_DOUBLE_EQ(k.batchRow(QStringLiteral("C1")).mrp, 118);
    EXPECT_EQ(k.products.countProductsAtRatesNotInForce(), 1) << "B is left at 12 %";

    // The arithmetic itself, halves up: 56 paise × 105 / 112 is 52.5 paise.
    const std::tuple<qint64, double, double, qint64> cases[] = {{11200, 12, 5, 10500}, {56, 12, 5, 53},
                                                                {5601, 12, 5, 5251},   {10000, 28, 18, 9219},
                                                                {0, 12, 5, 0},         {-11200, 12, 5, -10500}};
    // Amounts are whole paise. 5601 × 105 / 112 is 5250.94 and gives 5251; 10000 × 118 / 128 is
    // 9218.75 and gives 9219. Zero stays zero, and a negative amount mirrors the positive one.
    for (const auto& [paise, from, to, expected] : cases)
        EXPECT_EQ(GstRateRules::repriced(Money::fromPaise(paise), from, to).paise(), expected) << paise;
}

// A draft is billed at its products' rates when it is completed, so its lines follow a re-rate at
// the price with tax they had; a completed bill keeps what it charged.
TEST_F(ProductRerateTest, TheLinesOfOpenDraftsFollowTheirProductsToTheNewRate) {
    catalogue();
    // Stores a bill with one line per product, each 100 plus 6 and 6 of tax. The header is the
    // same figures times the number of lines, so a draft of two starts at 200 and 224.
    const auto bill = [&](const QString& id, InvoiceStatus status, const QStringList& products) {
        InvoicesCompanion inv;
        inv.invoiceId = id;
        inv.vendorId = kVendor;
        inv.status = status;
        inv.subtotal = 100.0 * products.size();
        inv.cgst = 6.0 * products.size();
        inv.sgst = 6.0 * products.size();
        inv.totalAmount = 112.0 * products.size();
        inv.balanceAmount = 112.0 * products.size();
        sql::insert(k.conn(), inv);
        int n = 0;
        for (const QString& product : products) {
            InvoiceLineItemsCompanion line;
            line.lineItemId = id + QStringLiteral("-L") + QString::number(++n);
            line.invoiceId = id;
            line.vendorId = kVendor;
            line.productId = product;
            line.orderedQuantity = 1.0;
            line.rate = 100.0;
            line.amount = 100.0;
            // Every line is put at 12 %, even that of D, whose product is at 5 %. A re-rate that
            // touched lines of products not chosen would therefore be noticed.
            line.gstRate = 12.0;
            line.cgst = 6.0;
            line.sgst = 6.0;
            sql::insert(k.conn(), line);
        }
    };
    bill(QStringLiteral("DRAFT"), InvoiceStatus::draft, {"A", "D"});
    bill(QStringLiteral("SOLD"), InvoiceStatus::completed, {"A"});
    // The result counts products, so it is 1 here although a draft line changes as well.
    EXPECT_EQ(k.products.rerateProducts({"A"}, 5, false), 1);

    // Queries afresh on each call and adds the amount and all the taxes into one column, the price
    // with tax that must not move.
    const auto lineOf = [&](const QString& id) {
        return k.conn()
            .query(QStringLiteral("SELECT gst_rate, amount + cgst + sgst + igst, rate FROM invoice_line_items "
                                  "WHERE line_item_id = ?"),
                   {id})
            .front();
    };
    EXPECT_EQ(lineOf(QStringLiteral("DRAFT-L1")).at(0).real(), 5.0);
    EXPECT_DOUBLE_EQ(lineOf(QStringLiteral("DRAFT-L1")).at(1).real(), 112);
    // The unit rate keeps its full precision, 106.666…, so that adding 5 % leads back to 112.
    EXPECT_NEAR(lineOf(QStringLiteral("DRAFT-L1")).at(2).real(), 112 / 1.05, 1e-9);
    EXPECT_EQ(lineOf(QStringLiteral("DRAFT-L2")).at(0).real(), 12.0) << "a line of another product stays";
    EXPECT_EQ(lineOf(QStringLiteral("SOLD-L1")).at(0).real(), 12.0) << "a completed bill keeps its rate";
    const auto draft = k.app.invoiceDao().getInvoiceById(kVendor, QStringLiteral("DRAFT"));
    EXPECT_DOUBLE_EQ(draft->totalAmount, 224);
    // The re-rated line counts 106.66 and the other one 100. That leaves 5.34, or two equal halves
    // of 2.67, as the tax within the line's 112.
    EXPECT_DOUBLE_EQ(draft->subtotal, 206.66);
    EXPECT_FALSE(draft->isSynced);
}

TEST_F(ProductRerateTest, ARateNotInForceOrAUserWithoutProductRightsChangesNothing) {
    catalogue();
    batch(QStringLiteral("A1"), QStringLiteral("A"), 112);
    // Returns the message of the refusal, or a text of its own when nothing was thrown, so that a
    // missing refusal is plain in the test output. It asks for repricing, which would move the
    // batch's MRP too.
    const auto failure = [this](double rate) {
        try {
            k.products.rerateProducts({"A", "B"}, rate, true);
        } catch (const AppException& e) {
            return e.message();
        }
        return QStringLiteral("(no failure)");
    };
    EXPECT_EQ(failure(12), QStringLiteral("Choose a GST rate in force today."));
    EXPECT_EQ(failure(28), QStringLiteral("Choose a GST rate in force today.")) << "28 % is kept only with a cess";
    // The session looks permissions up in this list, so the change reaches the service already
    // built.
    k.permissions.removeAll(QStringLiteral("inventory_edit"));
    // A rate of 5 % would be accepted, so this refusal can only come from the missing right.
    EXPECT_EQ(failure(5), AppErrorHandler::kForbidden);
    // Checked after all three refusals: neither the rate nor the sync flag may have been touched
    // by any of them.
    for (const char* id : {"A", "B"}) {
        EXPECT_DOUBLE_EQ(stored(QString::fromLatin1(id)).gstRate, 12) << id;
        EXPECT_TRUE(stored(QString::fromLatin1(id)).isSynced) << id;
    }
    EXPECT_DOUBLE_EQ(k.batchRow(QStringLiteral("A1")).mrp, 112);
}

} // namespace
} // namespace inventory_test
