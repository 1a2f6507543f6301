/*
 * Exercises the reorder screen, which groups low products by preferred supplier and turns each
 * group into a stored and printed challan. Tests seed products and suppliers, open the screen,
 * then call generate, which waits for the screen's finishing signal. A recording print service
 * stands in for the printer and can be told to fail on a given job, which shows what remains after
 * a partial run.
 */
#include "database/daos/challan_dao.h"
#include "purchasing_screen_fixture.h"
#include "screens/purchasing/smart_challan_screen.h"
#include "services/purchasing/supplier_service.h"
#include "support/recording_printing_service.h"

using namespace purchasing_screens;

namespace {

// Records the dialog prints and refuses the one it is told to.
class FailingPrints : public RecordingPrintingService {
public:
    int failAt = 0; // 1-based; 0 never
    bool printWithDialog(const QString& jobName, const PrintableDocument& document, int copies) override {
        // The jobs recorded so far plus one is the number of the print being asked for. With
        // failAt = 2 the first goes through and the second throws before it is recorded, so jobs
        // stays at one.
        if (int(jobs.size()) + 1 == failAt) throw AppException(QStringLiteral("printer jammed"));
        return RecordingPrintingService::printWithDialog(jobName, document, copies);
    }
};

class SmartChallanTest : public PurchasingScreenTest {
protected:
    void SetUp() override {
        PurchasingScreenTest::SetUp();
        // The context exists only after the base setup. It is given a pointer to a fixture member,
        // which outlives the context destroyed in the base teardown.
        ctx().setPrintingService(&prints);
    }
    void TearDown() override { PurchasingScreenTest::TearDown(); }
    // A product at its trigger, of that preferred supplier ("" for none).
    void lowProduct(const QString& id, const QString& supplierId, int trigger = 10, int reorder = 0) {
        Product p = product(id, 10, 20);
        // Zero stock is at or below even a trigger of 0, so the product is listed whatever trigger
        // the test picks.
        p.totalStock = 0;
        p.reorderPolicy.triggerQuantity = trigger;
        p.reorderPolicy.reorderQuantity = reorder;
        p.preferredSupplierId = supplierId.isEmpty() ? std::nullopt : std::optional<QString>(supplierId);
        // The second upsert replaces the row product() has just written, now with the stock,
        // reorder policy and supplier.
        db().productDao().upsertProduct(ProductMapper::toCompanion(p));
    }
    void supplierNamed(const QString& id, const QString& name) {
        // Saved through the service rather than the DAO, as the application itself would do it.
        Supplier s = Supplier::create({id, name, kVendor, QStringLiteral("U1"), {}}, ctx().systemTime().now());
        ctx().purchasing().suppliers().saveSupplier(s);
    }
    SmartChallanScreen* screen() {
        auto* s = open<SmartChallanScreen>(QStringLiteral("/smart-reorder"));
        EXPECT_TRUE(s);
        EXPECT_TRUE(processEventsUntil([&] { return !s->isLoading(); }));
        return s;
    }
    bool generate(SmartChallanScreen* s) {
        bool done = false;
        // Connected before the start so that a signal sent early is not missed. The signal also
        // comes after a failed run, so true means finished, not succeeded.
        QObject::connect(s, &SmartChallanScreen::generated, [&] { done = true; });
        s->generateChallans();
        return processEventsUntil([&] { return done; }, 15000);
    }

    FailingPrints prints;
};

TEST_F(SmartChallanTest, QuantitiesFollowTheReorderQuantityOrTwiceTheTrigger) {
    struct Case {
        int trigger, reorder, proposed;
    };
    // With no reorder quantity the proposal is twice the trigger (10 gives 20), a set reorder
    // quantity wins (5 gives 5), and with neither it is 0.
    for (const Case& c : {Case{10, 0, 20}, Case{10, 5, 5}, Case{0, 0, 0}}) {
        Product p(QDateTime::currentDateTime());
        p.reorderPolicy.triggerQuantity = c.trigger;
        p.reorderPolicy.reorderQuantity = c.reorder;
        EXPECT_EQ(SmartChallanScreen::proposedQuantity(p), c.proposed) << c.trigger << "/" << c.reorder;
    }
    signIn();
    lowProduct(QStringLiteral("P0"), QString(), 0, 0);
    SmartChallanScreen* s = screen();
    // Minus leaves 0 at 0 and also stops at 1: from 0 the steps minus, plus, minus give 0, 1, 1.
    // Dropping a product is done with delist instead.
    s->minus(QStringLiteral("P0"));
    EXPECT_EQ(s->orderQuantity(QStringLiteral("P0")), 0);
    s->plus(QStringLiteral("P0"));
    EXPECT_EQ(s->orderQuantity(QStringLiteral("P0")), 1);
    s->minus(QStringLiteral("P0"));
    EXPECT_EQ(s->orderQuantity(QStringLiteral("P0")), 1);
}

TEST_F(SmartChallanTest, EachSupplierGetsOneChallanSavedThenPrintedAndStockStays) {
    signIn();
    supplierNamed(QStringLiteral("S1"), QStringLiteral("Ramesh Traders"));
    lowProduct(QStringLiteral("P1"), QStringLiteral("S1"));
    lowProduct(QStringLiteral("P2"), QString());
    // This supplier id has no stored supplier. The product keeps a group of its own, apart from
    // the one without any supplier, though both show the same heading.
    lowProduct(QStringLiteral("P3"), QStringLiteral("GONE"));
    SmartChallanScreen* s = screen();
    ASSERT_EQ(s->groups().size(), 3u);
    EXPECT_EQ(s->heading(QStringLiteral("S1")), QStringLiteral("RAMESH TRADERS"));
    EXPECT_EQ(s->heading(SmartChallanScreen::kUnknown), QStringLiteral("UNASSIGNED SUPPLIERS"));
    EXPECT_EQ(s->heading(QStringLiteral("GONE")), QStringLiteral("UNASSIGNED SUPPLIERS"));
    // Counts the groups whose supplier was actually found: S1, but neither the unassigned group
    // nor GONE.
    EXPECT_EQ(s->suppliersFound(), 1);
    // A group with nothing left to order drafts nothing but still counts as a supplier.
    s->delist(QStringLiteral("P3"));
    EXPECT_EQ(s->excelSummary(), QStringLiteral("Suppliers: 3  |  Products: 2"));

    ASSERT_TRUE(generate(s));
    EXPECT_EQ(snack(), QStringLiteral("2 Challans generated and sent to printer"));
    // Success closes the screen and leaves just the home page.
    EXPECT_EQ(router->depth(), 1);
    ASSERT_EQ(prints.jobs.size(), 2u);
    EXPECT_EQ(count(QStringLiteral("procurement_challans")), 2);
    // The group without a supplier is stored under fixed values, and its challan id ends in the
    // same word as its supplier id.
    EXPECT_EQ(count(QStringLiteral("procurement_challans"),
                    QStringLiteral("supplier_id = 'unknown' AND supplier_name = 'Unknown Supplier' AND challan_id LIKE "
                                   "'CHL-%-unknown'")),
              1);
    // The capitals belong to the heading; the stored challan keeps the name as entered.
    EXPECT_EQ(count(QStringLiteral("procurement_challans"), QStringLiteral("supplier_name = 'Ramesh Traders'")), 1);
    // A challan is a request for goods, so generating one must not raise the stock.
    EXPECT_EQ(db().productDao().getProductById(kVendor, QStringLiteral("P1"))->totalStock, 0);
}

TEST_F(SmartChallanTest, AFailureOnTheSecondGroupKeepsTheFirstAndTheScreen) {
    signIn();
    supplierNamed(QStringLiteral("S1"), QStringLiteral("Ramesh Traders"));
    lowProduct(QStringLiteral("P1"), QStringLiteral("S1"));
    lowProduct(QStringLiteral("P2"), QString());
    // The S1 group comes first and prints; the unassigned group then hits the failure.
    prints.failAt = 2;
    SmartChallanScreen* s = screen();
    ASSERT_TRUE(generate(s));
    EXPECT_EQ(snack(), QStringLiteral("An unexpected error occurred. Please try again."));
    EXPECT_EQ(router->currentScreen(), s);
    EXPECT_FALSE(s->isLoading());
    EXPECT_EQ(prints.jobs.size(), 1u);
    // The first challan is not rolled back when the second group fails, and both groups stay on
    // the screen.
    EXPECT_EQ(count(QStringLiteral("procurement_challans"), QStringLiteral("supplier_id = 'S1'")), 1);
    EXPECT_EQ(s->groups().size(), 2u);
}

} // namespace
