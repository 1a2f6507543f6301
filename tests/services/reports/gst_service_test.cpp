// The GST figures of a month, a quarter and a financial year: which documents count, how the tax
// is split and credited, and where an old month is read from.

#include "database/daos/invoice_dao.h"
#include "services/reports/gst_fixture.h"
#include "services/gst/gst_rules.h"
#include "utils/error_handler.h"
#include "utils/round.h"

#include <cmath>
#include <limits>

// Found by the test framework beside the type, for its failure messages.
void PrintTo(const GstHeads& h, std::ostream* os) {
    *os << "{I " << h[0] << ", C " << h[1] << ", S " << h[2] << ", cess " << h[3] << "}";
}

namespace gst_test {
namespace {

// Gives the message of an AppException, so that a test can check which refusal it met. Other
// exceptions pass through and fail the test, and work that ends normally yields a text that no
// expected message equals.
QString failureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const AppException& e) {
        return e.message();
    }
    return QStringLiteral("(no failure)");
}

// The first and third bills stand on the very first and last millisecond of March and count, while
// one at midnight on 1 April does not: a month runs from its start up to, but not including, the
// start of the next.
TEST_F(GstTest, AMonthCountsItsCompletedBillsByRateAndHsnAndLeavesTheRestOut) {
    addProduct(QStringLiteral("P1"), 12);
    store(bill(QStringLiteral("INV1"), at(2025, 3, 1, 0), {{1000, 12}, {500, 5}}, QStringLiteral("29AAACQ1234K1ZF")));
    store(bill(QStringLiteral("INV2"), at(2025, 3, 15), {{200, 12}}));
    store(bill(QStringLiteral("INV3"), QDateTime(QDate(2025, 3, 31), QTime(23, 59, 59, 999)), {{300, 12}}));
    Invoice draft = bill(QStringLiteral("DRAFT"), at(2025, 3, 10), {{400, 12}});
    draft.status = InvoiceStatus::draft;
    store(draft);
    Invoice cancelled = bill(QStringLiteral("CANC"), at(2025, 3, 11), {{400, 12}});
    cancelled.status = InvoiceStatus::cancelled;
    store(cancelled);
    // This bill keeps its completed status and is only marked as deleted, so the mark has to be
    // tested apart from the status.
    Invoice deleted = bill(QStringLiteral("DEL"), at(2025, 3, 12), {{400, 12}});
    deleted.isDeleted = true;
    store(deleted);
    store(bill(QStringLiteral("APRIL"), at(2025, 4, 1, 0), {{400, 12}}));

    const GstReportData r = gst->generateMonthlyReport(3, 2025);
    EXPECT_EQ(r.totalInvoices, 3);
    EXPECT_EQ(r.b2bInvoices, 1);
    EXPECT_EQ(r.b2bMissingGstin, 0);
    // 1000 + 500 + 200 + 300 = 2000; each of the bills to be left out holds 400, so one let in
    // would show at once.
    EXPECT_DOUBLE_EQ(r.totalTaxableValue, 2000);
    // Half of each rate: 1500 at 6 % is 90 and 500 at 2.5 % is 12.50, together 102.50, with the
    // same again as SGST.
    EXPECT_DOUBLE_EQ(r.outputCgst, 102.5);
    EXPECT_DOUBLE_EQ(r.outputSgst, 102.5);
    EXPECT_DOUBLE_EQ(r.outputIgst, 0);
    EXPECT_DOUBLE_EQ(r.intraStateTaxable, 2000);
    EXPECT_TRUE(r.hasGstin);
    EXPECT_TRUE(r.hasState);
    // One code sold at two rates makes two entries, since the rate is part of the key. They stand
    // in the order in which they were first met, 12 % before 5 %.
    ASSERT_EQ(r.hsnSummary.size(), 2u);
    const auto& entries = r.hsnSummary.entries();
    EXPECT_EQ(entries[0].key, QStringLiteral("3004_12.0"));
    EXPECT_DOUBLE_EQ(entries[0].summary.taxableValue, 1500);
    EXPECT_DOUBLE_EQ(entries[0].summary.cgst, 90);
    EXPECT_DOUBLE_EQ(entries[0].summary.sgst, 90);
    EXPECT_EQ(entries[1].key, QStringLiteral("3004_5.0"));
    EXPECT_DOUBLE_EQ(entries[1].summary.taxableValue, 500);
    EXPECT_DOUBLE_EQ(entries[1].summary.cgst, 12.5);
    EXPECT_DOUBLE_EQ(entries[1].summary.sgst, 12.5);
    EXPECT_EQ(r.periodLabel(), QStringLiteral("March 2025"));
}

TEST_F(GstTest, TheTaxChargedDecidesTheStateSplitAndNonGstGoodsAddNothing) {
    addProduct(QStringLiteral("P1"), 18);
    // The product stands outside GST. Its bill below carries a rate of 5 on the line all the same,
    // to show that the product's standing wins over the line's rate.
    addProduct(QStringLiteral("LOOSE"), std::nullopt, false);
    addCustomer(QStringLiteral("KER"), QStringLiteral("Kerala"));
    store(bill(QStringLiteral("IGST"), at(2025, 3, 2), {{100, 18, QStringLiteral("P1"), QStringLiteral("3004"), true}},
               std::nullopt, QStringLiteral("KER")));
    // The line has an empty code, for the count of bills without HSN, and the buyer a GSTIN of the
    // right shape that fails its check digit: the bill counts as one to a business and also as one
    // whose GSTIN is missing.
    Invoice local = bill(QStringLiteral("LOCAL"), at(2025, 3, 3), {{50, 18, QStringLiteral("P1"), QString()}},
                         QStringLiteral("29ABCDE1234F1ZX")); // the check digit fails
    // Spaces around the state and its lower case must not make the bill look as if it crossed
    // states.
    local.deliveryState = QStringLiteral(" karnataka ");
    store(local);
    store(bill(QStringLiteral("NONGST"), at(2025, 3, 4), {{70, 5, QStringLiteral("LOOSE")}}));

    const GstReportData r = gst->generateMonthlyReport(3, 2025);
    // The non-GST bill is counted among the invoices, while its 70 appears in no taxable figure:
    // 100 + 50 = 150.
    EXPECT_EQ(r.totalInvoices, 3);
    EXPECT_DOUBLE_EQ(r.interStateTaxable, 100);
    EXPECT_DOUBLE_EQ(r.interStateIgst, 18);
    EXPECT_DOUBLE_EQ(r.intraStateTaxable, 50);
    EXPECT_DOUBLE_EQ(r.intraStateCgst + r.intraStateSgst, 9);
    EXPECT_DOUBLE_EQ(r.totalTaxableValue, 150);
    EXPECT_EQ(r.invoicesMissingHsn, 1);
    EXPECT_EQ(r.b2bInvoices, 1);
    EXPECT_EQ(r.b2bMissingGstin, 1);
    // A line without a code is gathered under "N/A" with its rate. The assertion comes first
    // because the next line follows the pointer.
    ASSERT_NE(r.hsnSummary.find(QStringLiteral("N/A_18.0")), nullptr);
    EXPECT_EQ(r.hsnSummary.find(QStringLiteral("N/A_18.0"))->hsnCode, QStringLiteral("N/A"));
}

TEST_F(GstTest, AReturnTakesTheCodeAndTableOfTheBillItWasMadeAgainstWheneverThatBillWasMade) {
    // The products' own code differs from the codes on the bills, 3006 to 3008, so the entry a
    // return lands in tells which of the two was used.
    for (const char* id : {"P1", "P2", "P3", "P4"}) addProduct(QString::fromLatin1(id), 12); // coded 3004
    store(bill(QStringLiteral("MAR"), at(2025, 3, 5), {{1000, 12, QStringLiteral("P1"), QStringLiteral("3006")}}));
    store(bill(QStringLiteral("FEB"), at(2025, 2, 5), {{1000, 12, QStringLiteral("P2"), QStringLiteral("3007"), true}},
               kKeralaGstin));
    // A bill whose row was removed while its lines stayed.
    const Invoice gone =
        bill(QStringLiteral("GONE"), at(2025, 2, 6), {{1000, 12, QStringLiteral("P3"), QStringLiteral("3008")}});
    store(gone);
    // Takes away the bill's row alone. R-GONE must still find the code 3008 through the lines that
    // remain.
    app.invoiceDao().deleteInvoiceById(gone.invoiceId);
    storeReturn(QStringLiteral("R-MAR"), QStringLiteral("ID-MAR"), at(2025, 3, 20), {{100, 12, QStringLiteral("P1")}});
    storeReturn(QStringLiteral("R-FEB"), QStringLiteral("ID-FEB"), at(2025, 3, 21),
                {{200, 12, QStringLiteral("P2"), QString(), true}});
    storeReturn(QStringLiteral("R-GONE"), QStringLiteral("ID-GONE"), at(2025, 3, 22),
                {{300, 12, QStringLiteral("P3")}});
    // ID-NONE was never stored, neither bill nor lines, so here the product's own code 3004 is
    // what is left to go by.
    storeReturn(QStringLiteral("R-NONE"), QStringLiteral("ID-NONE"), at(2025, 3, 23),
                {{400, 12, QStringLiteral("P4")}});

    const GstReportData r = gst->generateMonthlyReport(3, 2025);
    EXPECT_EQ(r.totalInvoices, 1);
    // All four returns are dated in March and count there, whenever their bills were made: 100 +
    // 200 + 300 + 400 = 1000. Only the one of 200 was charged IGST, 24 at 12 %.
    EXPECT_DOUBLE_EQ(r.salesReturnTaxable, 1000);
    EXPECT_DOUBLE_EQ(r.salesReturnIgst, 24);
    // Each returned line goes under its bill's line's code, the product's own only without one.
    const struct {
        const char* key;
        double sold, returned;
    } codes[] = {{"3006_12.0", 1000, 100}, {"3007_12.0", 0, 200}, {"3008_12.0", 0, 300}, {"3004_12.0", 0, 400}};
    // Four entries for four returns: no two share a code, and only 3006 has a sale in March. The
    // others exist through their returns alone, with nothing sold.
    ASSERT_EQ(r.hsnSummary.size(), std::size(codes));
    for (const auto& c : codes) {
        const HsnWiseSummary* h = r.hsnSummary.find(QString::fromLatin1(c.key));
        ASSERT_NE(h, nullptr) << c.key;
        EXPECT_DOUBLE_EQ(h->taxableValue, c.sold) << c.key;
        EXPECT_DOUBLE_EQ(h->returnTaxableValue, c.returned) << c.key;
    }

    // The note against the registered buyer's bill is a credit note to them; the rest come off the
    // consumer sales of the shop's state.
    const Gstr1Data tables = gst->gstr1Tables(3, 2025);
    const Gstr1Table* cdnr = tables.table(QStringLiteral("cdnr"));
    ASSERT_NE(cdnr, nullptr);
    ASSERT_EQ(cdnr->rows.size(), 1u);
    // A cell is compared as a Cell holding the same kind of value, text here and a double for
    // amounts, so the kind is checked as well as the content.
    EXPECT_EQ(cdnr->cell(0, QStringLiteral("GSTIN/UIN of Recipient")), Gstr1Table::Cell(kKeralaGstin));
    EXPECT_EQ(cdnr->cell(0, QStringLiteral("Note Number")), Gstr1Table::Cell(QStringLiteral("R-FEB")));
    EXPECT_EQ(cdnr->cell(0, QStringLiteral("Place Of Supply")), Gstr1Table::Cell(QStringLiteral("32-Kerala")));
    const Gstr1Table* b2cs = tables.table(QStringLiteral("b2cs"));
    ASSERT_NE(b2cs, nullptr);
    // One row for the consumer sales of the shop's state: 1000 sold in March less the returns of
    // 100, 300 and 400 leaves the 200 expected below. The 200 of R-FEB is not taken off, as it
    // stands in the credit notes.
    ASSERT_EQ(b2cs->rows.size(), 1u);
    EXPECT_EQ(b2cs->cell(0, QStringLiteral("Place Of Supply")), Gstr1Table::Cell(QStringLiteral("29-Karnataka")));
    EXPECT_EQ(b2cs->cell(0, QStringLiteral("Taxable Value")), Gstr1Table::Cell(200.0));
}

TEST_F(GstTest, InputCreditFollowsTheSupplierAndTheRateTheBatchWasReceivedAt) {
    addProduct(QStringLiteral("P1"), 12);
    // The space before the state is deliberate: the supplier must still count as one of the shop's
    // own state.
    addSupplier(QStringLiteral("REG-KA"), kShopGstin, QStringLiteral(" Karnataka"));
    addSupplier(QStringLiteral("UNREG"), std::nullopt, QStringLiteral("Karnataka"));
    addSupplier(QStringLiteral("REG-KL"), kKeralaGstin, QStringLiteral("Kerala"));
    // The expected figures of a receipt of 10 × 100 = 1000 at 12 %, so 120 of tax: 60 and 60
    // within the state, or 120 as IGST across it. An unregistered supplier's tax goes to the
    // unregistered figures and leaves the claimable credit at 0.
    struct Case {
        const char* name;
        const char* supplier;
        double itcCgst, itcSgst, itcIgst, unregisteredCgstOrIgst, unregisteredSgst, unregisteredValue;
    };
    const Case cases[] = {
        {"registered in the state", "REG-KA", 60, 60, 0, 0, 0, 0},
        {"unregistered", "UNREG", 0, 0, 0, 60, 60, 1000},
        {"registered in another state", "REG-KL", 0, 0, 120, 0, 0, 0},
        {"a supplier not on file", "NOBODY", 0, 0, 0, 60, 60, 1000},
    };
    // Each case is received in a month of its own, January to April, so its report holds that one
    // receipt and needs no clearing between cases.
    int month = 0;
    for (const Case& c : cases) {
        ++month;
        store(batch(QStringLiteral("B%1").arg(month), QStringLiteral("P1"), QString::fromLatin1(c.supplier), 10, 100,
                    at(2025, month, 5), 12));
        const GstReportData r = gst->generateMonthlyReport(month, 2025);
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(r.purchaseTaxableValue, 1000);
        EXPECT_DOUBLE_EQ(r.itcCgst, c.itcCgst);
        EXPECT_DOUBLE_EQ(r.itcSgst, c.itcSgst);
        EXPECT_DOUBLE_EQ(r.itcIgst, c.itcIgst);
        EXPECT_DOUBLE_EQ(r.registeredItcIgst, c.itcIgst);
        EXPECT_DOUBLE_EQ(r.unregisteredItcCgstOrIgst, c.unregisteredCgstOrIgst);
        EXPECT_DOUBLE_EQ(r.unregisteredItcSgst, c.unregisteredSgst);
        EXPECT_DOUBLE_EQ(r.unregisteredPurchaseValue, c.unregisteredValue);
    }
    // The product's rate changes after the Kerala receipt: the credit stays what was charged.
    setProductRate(QStringLiteral("P1"), 18);
    // March is the third case, the Kerala supplier. The batch stores 12, so the credit stays at
    // 120; at the product's new rate it would be 180.
    EXPECT_DOUBLE_EQ(gst->generateMonthlyReport(3, 2025).itcIgst, 120);
    // A product that is not taxable gives no credit and no purchase value.
    addProduct(QStringLiteral("EXEMPT"), 12, false);
    // May holds no other receipt, so the purchase value of 0 is due to this product alone.
    store(batch(QStringLiteral("BX"), QStringLiteral("EXEMPT"), QStringLiteral("REG-KA"), 10, 100, at(2025, 5, 5), 12));
    EXPECT_DOUBLE_EQ(gst->generateMonthlyReport(5, 2025).purchaseTaxableValue, 0);
}

TEST_F(GstTest, EachReceiptCountsInItsOwnMonthWithItsSupplierAndACancelledOneNowhere) {
    addProduct(QStringLiteral("P1"), 12);
    addSupplier(QStringLiteral("REG-KA"), kShopGstin, QStringLiteral("Karnataka"));
    addSupplier(QStringLiteral("REG-KL"), kKeralaGstin, QStringLiteral("Kerala"));
    // March: 10 × 100 at 12 % from the Karnataka supplier.
    store(batch(QStringLiteral("B1"), QStringLiteral("P1"), QStringLiteral("REG-KA"), 10, 100, at(2025, 3, 5), 12));
    // April: 5 more of the same batch number, cost and expiry, topped up into B1 from the Kerala supplier.
    receipt(QStringLiteral("TOPUP"), QStringLiteral("B1"), QStringLiteral("REG-KL"), at(2025, 4, 2), 560);
    // March: a receipt voided before anything of it was sold.
    ProductBatch voided =
        batch(QStringLiteral("B2"), QStringLiteral("P1"), QStringLiteral("REG-KA"), 50, 100, at(2025, 3, 9), 12);
    voided.isDeleted = true;
    voided.status = QStringLiteral("cancelled");
    sql::insert(conn(), ProductBatchMapper::toCompanion(voided));
    receipt(QStringLiteral("VOID"), QStringLiteral("B2"), QStringLiteral("REG-KA"), at(2025, 3, 9), 5600, true);

    const GstReportData march = gst->generateMonthlyReport(3, 2025);
    // B1's own 10 × 100 and nothing more: the top-up of April must not reach back into the month
    // the batch began, nor the voided 5000 count.
    EXPECT_DOUBLE_EQ(march.purchaseTaxableValue, 1000);
    EXPECT_DOUBLE_EQ(march.itcCgst, 60);
    EXPECT_DOUBLE_EQ(march.itcSgst, 60);
    EXPECT_DOUBLE_EQ(march.itcIgst, 0);
    EXPECT_EQ(march.registeredBatchCount, 1);

    const GstReportData april = gst->generateMonthlyReport(4, 2025);
    // 560 / 1.12 = 500, leaving 60 of tax, all of it IGST. Taking B1's first supplier instead
    // would give 30 and 30.
    EXPECT_DOUBLE_EQ(april.purchaseTaxableValue, 500);
    EXPECT_DOUBLE_EQ(april.itcIgst, 60) << "the top-up's own supplier is across the state line";
    EXPECT_DOUBLE_EQ(april.itcCgst + april.itcSgst, 0);
    EXPECT_EQ(april.registeredBatchCount, 1);
}

TEST_F(GstTest, NilRatedSalesAreReportedApartFromTheTaxedOnes) {
    addProduct(QStringLiteral("P1"), 12);
    store(bill(QStringLiteral("MIXED"), at(2025, 3, 3), {{1000, 12}, {300, 0}}));
    const GstReportData r = gst->generateMonthlyReport(3, 2025);
    // totalTaxableValue holds the nil-rated 300 too, so the net taxed figure is 1300 − 300 = 1000,
    // while the intra-state figure leaves the 300 out from the start.
    EXPECT_DOUBLE_EQ(r.totalTaxableValue, 1300);
    EXPECT_DOUBLE_EQ(r.nilRatedTaxable, 300);
    EXPECT_DOUBLE_EQ(r.netTaxedOutward(), 1000);
    EXPECT_DOUBLE_EQ(r.netNilRated(), 300);
    EXPECT_DOUBLE_EQ(r.intraStateTaxable, 1000) << "of the taxed supplies only";
    EXPECT_EQ(r.invoicesMissingHsn, 0);
}

TEST(GstRulesTest, RatesSignsAndUnitsAsTheReturnWritesThem) {
    // Whole rates are written without decimals and 0.25 with both of its own. The first element
    // names std::pair so that the type of the whole list can be deduced.
    for (const auto& [rate, text] : {std::pair{0.25, "0.25%"}, {3.0, "3%"}, {40.0, "40%"}, {12.0, "12%"}, {0.0, "0%"}})
        EXPECT_EQ(GstRules::rateText(rate), QString::fromLatin1(text));
    for (const auto& [amount, sign] :
         {std::pair{-0.00000000000000006, 0}, {0.004, 0}, {-0.005, -1}, {0.006, 1}, {-16096.0, -1}})
        EXPECT_EQ(GstRules::sign2(amount), sign) << amount;
    // The sign is that of the amount at two decimals, right at half a paisa too.
    const double half = 0.005;
    for (const double amount :
         {half, std::nextafter(half, 0.0), -half, std::nextafter(-half, 0.0), 0.0, -0.0, 0.01, 0.0049999999, 0.015,
          -0.015, 1e300, -1e300, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min()}) {
        // The expected sign is taken from round2 itself, so the two functions are held to agree. A
        // NaN is neither above nor below 0, which makes its expected sign 0.
        const double r = round2(amount);
        EXPECT_EQ(GstRules::sign2(amount), r > 0 ? 1 : r < 0 ? -1 : 0) << amount;
    }
    // Counted units such as strips and packs share one code, capitals do not matter, and an
    // unknown or empty unit falls to OTHERS instead of being refused.
    for (const auto& [unit, uqc] : {std::pair{"strip", "NOS-NUMBERS"},
                                    {"Tablet", "NOS-NUMBERS"},
                                    {"pack", "NOS-NUMBERS"},
                                    {"piece", "NOS-NUMBERS"},
                                    {"bottle", "BTL-BOTTLES"},
                                    {"box", "BOX-BOX"},
                                    {"kg", "KGS-KILOGRAMS"},
                                    {"g", "GMS-GRAMMES"},
                                    {"litre", "LTR-LITRES"},
                                    {"ml", "MLT-MILILITRE"},
                                    {"sachet", "OTH-OTHERS"},
                                    {"", "OTH-OTHERS"}})
        EXPECT_EQ(GstRules::uqcOf(QString::fromLatin1(unit)), QString::fromLatin1(uqc)) << unit;
    // The limit depends on the date given: 250000 up to 31 July 2024 and 100000 from 1 August, so
    // a bill of 150000 is large on one day and not on the day before.
    EXPECT_DOUBLE_EQ(GstRules::largeInvoiceLimit(QDate(2024, 7, 31)), 250000);
    EXPECT_DOUBLE_EQ(GstRules::largeInvoiceLimit(QDate(2024, 8, 1)), 100000);
    // The tax inside a supplier's bill, as the books post it and the return claims it.
    EXPECT_DOUBLE_EQ(GstRules::taxInside(560, 12), 60);
    EXPECT_DOUBLE_EQ(GstRules::taxInside(100, 0), 0);
    EXPECT_DOUBLE_EQ(GstRules::taxInside(10.01, 5), 0.48);
    // Spaces around a GSTIN and lower case are accepted, but its last character must fit: the same
    // number ending in X is not a registration.
    EXPECT_TRUE(GstRules::isRegistered(QStringLiteral(" 29abcde1234f1zw ")));
    EXPECT_FALSE(GstRules::isRegistered(QStringLiteral("29ABCDE1234F1ZX")));
    EXPECT_FALSE(GstRules::isRegistered(std::nullopt));
}

// A financial year is named by the calendar year it begins in, so the fourth quarter of 2024 is
// January to March 2025. The dates lie on the edges: the first and last of the six bills fall just
// outside FY 2024.
TEST_F(GstTest, QuartersAndYearsAreThoseOfTheFinancialYear) {
    addProduct(QStringLiteral("P1"), 12);
    int n = 0;
    for (const QDateTime& date :
         {at(2024, 3, 31), at(2024, 4, 1, 0), at(2024, 12, 31), at(2025, 1, 1, 0), at(2025, 3, 31), at(2025, 4, 1, 0)})
        store(bill(QStringLiteral("B%1").arg(++n), date, {{100, 12}}));

    const GstReportData q4 = gst->generateQuarterlyReport(4, 2024);
    EXPECT_EQ(q4.periodLabel(), QString::fromUtf8("Q4 2024  (Jan–Mar)"));
    EXPECT_EQ(q4.totalInvoices, 2); // January and March 2025
    // A report over several months has no month of its own and carries 0 there.
    EXPECT_EQ(q4.month, 0);
    EXPECT_TRUE(q4.hasGstin);
    EXPECT_EQ(gst->generateQuarterlyReport(1, 2024).totalInvoices, 1); // April 2024 only

    const GstService::AnnualReport year = gst->generateAnnualReport(2024);
    EXPECT_EQ(year.total.periodLabel(), QStringLiteral("FY 2024"));
    // The four inner dates of six: 1 April, 31 December, 1 January and 31 March.
    EXPECT_EQ(year.total.totalInvoices, 4); // April 2024 to March 2025
    EXPECT_DOUBLE_EQ(year.total.totalTaxableValue, 400);
    // Twelve months whether or not they hold bills, from April to March. The tests index them by
    // position, so the order and the count are part of the contract.
    ASSERT_EQ(year.months.size(), 12u);
    EXPECT_EQ(year.months.front().month, 4);
    EXPECT_EQ(year.months.front().year, 2024);
    EXPECT_EQ(year.months.back().month, 3);
    EXPECT_EQ(year.months.back().year, 2025);
    EXPECT_EQ(year.months.back().totalInvoices, 1);
    EXPECT_EQ(year.months[9].totalInvoices, 1); // January 2025
}

TEST_F(GstTest, AMonthOlderThanEighteenMonthsComesFromTheCloudWhollyAndFiltered) {
    addProduct(QStringLiteral("P1"), 12);
    const QDateTime march = GstPeriodDocuments::monthStart(3, 2024);
    // The local bill is of 999 and the cloud's of 100, so the total tells which of the two sources
    // a report was worked from.
    store(bill(QStringLiteral("LOCAL"), at(2024, 3, 5), {{999, 12}}));
    storeInCloud(bill(QStringLiteral("CLOUD"), at(2024, 3, 6), {{100, 12}}));
    // The cloud's answer may hold more than the report should count, so a draft, another shop's
    // bill and one of the next month are placed there as well; the filter must leave one bill of
    // 100.
    Invoice draft = bill(QStringLiteral("CDRAFT"), at(2024, 3, 7), {{100, 12}});
    draft.status = InvoiceStatus::draft;
    storeInCloud(draft);
    Invoice other = bill(QStringLiteral("OTHER"), at(2024, 3, 8), {{100, 12}});
    other.vendorId = QStringLiteral("ANOTHER-SHOP");
    storeInCloud(other);
    storeInCloud(bill(QStringLiteral("APRIL"), at(2024, 4, 2), {{100, 12}}));

    // The limit is 540 days from the month's start. At 541 the month is read from the cloud and
    // the local 999 plays no part: the two sources are not mixed.
    clock.set(march.addDays(541));
    GstReportData r = gst->generateMonthlyReport(3, 2024);
    EXPECT_EQ(r.totalInvoices, 1);
    EXPECT_DOUBLE_EQ(r.totalTaxableValue, 100);
    EXPECT_DOUBLE_EQ(r.outputCgst, 6);
    EXPECT_EQ(log->sentTo(QStringLiteral("historical")).size(), 1u);

    // One day inside the limit the local bill counts again, and the number of requests stays at 1:
    // the cloud was not asked.
    clock.set(march.addDays(539));
    r = gst->generateMonthlyReport(3, 2024);
    EXPECT_EQ(r.totalInvoices, 1);
    EXPECT_DOUBLE_EQ(r.totalTaxableValue, 999);
    EXPECT_EQ(log->sentTo(QStringLiteral("historical")).size(), 1u);

    clock.set(march.addDays(541));
    // Offline, an old month fails instead of falling back to the local bill, which would pass for
    // the whole month. The fourth quarter of 2023 is January to March 2024 and fails for the same
    // reason.
    online = false;
    EXPECT_EQ(failureOf([&] { gst->generateMonthlyReport(3, 2024); }), GstService::kOffline);
    EXPECT_EQ(failureOf([&] { gst->generateQuarterlyReport(4, 2023); }), GstService::kOffline);
    online = true;
    // Without a session the failure is another one than being offline, and its message names the
    // month that could not be fetched.
    token.reset(); // no session: the cloud gives nothing
    EXPECT_EQ(failureOf([&] { gst->generateMonthlyReport(3, 2024); }),
              QStringLiteral("Failed to fetch historical data for 3/2024 from server."));
}

// A batch kept only in the cloud is valued at what its tax was charged on: from a supplier without a
// GSTIN its cost holds that tax as well.
TEST_F(GstTest, AnOldMonthsReceiptsAreValuedBeforeTheirTaxWhateverTheBatchCostHolds) {
    addProduct(QStringLiteral("P1"), 12);
    addSupplier(QStringLiteral("REG"), kShopGstin, QStringLiteral("Karnataka"));
    addSupplier(QStringLiteral("UNREG"), std::nullopt, QStringLiteral("Karnataka"));
    struct Stored {
        const char* id;
        const char* supplier;
        double cost;     // what one unit stands in the stock at
        double taxSplit; // CGST, and SGST the same
    };
    // Ten units of each batch are worth 500 before tax: 10 × 50 for the registered supplier; 10 ×
    // 56 = 560 less the split of 60 for the unregistered one; and 10 × 50 taken as it stands where
    // no split is stored. Together that is the 1500 expected below.
    for (const Stored& s :
         {Stored{"B-REG", "REG", 50, 30}, Stored{"B-UNREG", "UNREG", 56, 30}, Stored{"B-OLDER", "UNREG", 50, 0}}) {
        ProductBatch b = batch(QString::fromLatin1(s.id), QStringLiteral("P1"), QString::fromLatin1(s.supplier), 10,
                               s.cost, at(2024, 3, 5), 12);
        b.cgst = b.sgst = s.taxSplit;
        // The batch is put into the cloud in the JSON the application's own encoder writes, so the
        // report reads back the form that is really stored.
        backUpElsewhere(QStringLiteral("batches"), ChangeSetEncoders::batchToJson(b).toJsonValue().toObject());
    }
    clock.set(GstPeriodDocuments::monthStart(3, 2024).addDays(541));
    const GstReportData r = gst->generateMonthlyReport(3, 2024);
    EXPECT_DOUBLE_EQ(r.purchaseTaxableValue, 1500);
    // Only the registered supplier's 30 + 30 is claimable; the same tax from the unregistered one
    // is left out.
    EXPECT_DOUBLE_EQ(r.itcCgst + r.itcSgst, 60);
    EXPECT_DOUBLE_EQ(r.unregisteredPurchaseValue, 1000) << "a batch without its tax split is valued at its cost";
}

// The cloud's history of an old month whose answer lacks its last chunk is no history: the report
// fails instead of showing the bills that happened to arrive, and the next whole answer serves.
TEST_F(GstTest, AnOldMonthsHistoryCutBeforeItsLastChunkFailsTheReport) {
    addProduct(QStringLiteral("P1"), 12);
    const QDateTime march = GstPeriodDocuments::monthStart(3, 2024);
    for (int day = 1; day <= 3; ++day)
        storeInCloud(bill(QStringLiteral("CLOUD-%1").arg(day), at(2024, 3, day), {{100, 12}}));
    clock.set(march.addDays(541));
    // The server gives its real answer, but the cut lies beyond any length of body, so all the
    // bills go out and only the end of the chunked answer is lacking. Being set for one request,
    // it leaves the second report a whole answer.
    CloudStandinServer::Override cut;
    cut.passThrough = true;
    cut.chunkedCutAt = std::numeric_limits<qsizetype>::max();
    cut.times = 1;
    server.setOverride("GET", QStringLiteral("/api/v1/sync/historical"), cut);
    EXPECT_EQ(failureOf([&] { gst->generateMonthlyReport(3, 2024); }),
              QStringLiteral("Failed to fetch historical data for 3/2024 from server."));
    // A single request was sent: the cut answer is not asked for again within the same report.
    EXPECT_EQ(log->sentTo(QStringLiteral("historical")).size(), 1u);

    const GstReportData r = gst->generateMonthlyReport(3, 2024);
    EXPECT_EQ(r.totalInvoices, 3);
    EXPECT_DOUBLE_EQ(r.totalTaxableValue, 300);
}

TEST_F(GstTest, AReportNeedsItsRightAndStopsWhenCancelled) {
    // At 600 days the months asked for lie beyond the limit and would go to the cloud, so an empty
    // log proves that the right is checked before anything is fetched.
    clock.set(GstPeriodDocuments::monthStart(3, 2024).addDays(600));
    refused.insert(QStringLiteral("financials_gst_return"));
    for (const auto& run : std::vector<std::function<void()>>{[&] { gst->generateMonthlyReport(3, 2024); },
                                                              [&] { gst->generateQuarterlyReport(4, 2023); },
                                                              [&] { gst->generateAnnualReport(2023); }})
        EXPECT_EQ(failureOf(run), AppErrorHandler::kForbidden);
    EXPECT_TRUE(log->sentTo(QStringLiteral("historical")).empty());

    refused.clear();
    // The token is raised before the run begins; the year must stop before its first month, again
    // without a request.
    GstService::CancelToken cancel{true};
    EXPECT_EQ(failureOf([&] { gst->generateAnnualReport(2023, &cancel); }), AppErrorHandler::kCancelled);
    EXPECT_TRUE(log->sentTo(QStringLiteral("historical")).empty());
}

// Rupees per head (IGST, CGST, SGST, cess) as the set-off holds them, in paise.
GstHeads heads(double igst, double cgst, double sgst, double cess = 0) {
    GstHeads h;
    h[GstHeads::igst] = qRound64(igst * 100);
    h[GstHeads::cgst] = qRound64(cgst * 100);
    h[GstHeads::sgst] = qRound64(sgst * 100);
    h[GstHeads::cess] = qRound64(cess * 100);
    return h;
}

TEST(GstSetOffTest, TheCreditPaysEachHeadInTheOrderTheActSets) {
    using H = GstHeads;
    // One step of the expected set-off: the credit of head from pays the tax of head against, in
    // rupees.
    struct Used {
        int from, against;
        double amount;
    };
    // creditIn is what the month before left, credit what the month itself earned and output the
    // tax it charged. The last two may be negative: output of −50 CGST joins the CGST credit and
    // does not lower the 40 of SGST owed, while credit of −30 is owed and paid from the 100
    // carried in, leaving 70.
    struct Case {
        const char* name;
        GstHeads creditIn, credit, output;
        std::vector<Used> used;
        GstHeads cash, creditOut;
    };
    // The second case traced: 1000 of IGST credit pays IGST 200 and CGST 600, and its last 200
    // goes to SGST. The 400 of SGST still due comes from the month's own 500, leaving 100, and the
    // CGST credit of 500 is left whole because IGST credit goes first.
    const Case cases[] = {
        {"last month's credit pays this month's tax", heads(0, 1509.40, 1509.40), heads(0, 0, 0),
         heads(0, 344.59, 344.59), {{H::cgst, H::cgst, 344.59}, {H::sgst, H::sgst, 344.59}}, heads(0, 0, 0),
         heads(0, 1164.81, 1164.81)},
        {"the IGST credit goes first and wholly: IGST, then CGST, then SGST", heads(1000, 500, 0), heads(0, 0, 500),
         heads(200, 600, 600),
         {{H::igst, H::igst, 200}, {H::igst, H::cgst, 600}, {H::igst, H::sgst, 200}, {H::sgst, H::sgst, 400}},
         heads(0, 0, 0), heads(0, 500, 100)},
        {"CGST credit never pays SGST", heads(0, 0, 0), heads(0, 1000, 0), heads(0, 0, 300), {}, heads(0, 0, 300),
         heads(0, 1000, 0)},
        {"SGST credit never pays CGST", heads(0, 0, 800), heads(0, 0, 0), heads(0, 250, 0), {}, heads(0, 250, 0),
         heads(0, 0, 800)},
        {"CGST and SGST credit pay IGST once their own head is paid", heads(0, 0, 0), heads(0, 500, 500),
         heads(700, 100, 100),
         {{H::cgst, H::cgst, 100}, {H::cgst, H::igst, 400}, {H::sgst, H::sgst, 100}, {H::sgst, H::igst, 300}},
         heads(0, 0, 0), heads(0, 0, 100)},
        {"what no credit pays is paid in cash", heads(100, 0, 0), heads(0, 0, 0), heads(50, 100, 100),
         {{H::igst, H::igst, 50}, {H::igst, H::cgst, 50}}, heads(0, 50, 100), heads(0, 0, 0)},
        {"returns beyond the sales add to the head's own credit only", heads(0, 0, 0), heads(0, 0, 0),
         heads(0, -50, 40), {}, heads(0, 0, 40), heads(0, 50, 0)},
        {"purchase returns beyond the credit are owed", heads(0, 100, 0), heads(0, -30, 0), heads(0, 0, 0),
         {{H::cgst, H::cgst, 30}}, heads(0, 0, 0), heads(0, 70, 0)},
        {"cess credit pays cess alone", heads(500, 0, 0, 20), heads(0, 0, 0), heads(0, 0, 0, 30),
         {{H::cess, H::cess, 20}}, heads(0, 0, 0, 10), heads(500, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GstSetOff s = GstSetOff::work(c.creditIn, c.credit, c.output);
        // Starts at zero for all pairs, and the loops below compare all of them, so a payment the
        // case does not list, such as CGST credit against SGST, fails as surely as a wrong amount.
        qint64 expected[H::count][H::count] = {};
        for (const Used& u : c.used) expected[u.from][u.against] = qRound64(u.amount * 100);
        for (int from = 0; from < H::count; ++from)
            for (int against = 0; against < H::count; ++against)
                EXPECT_EQ(s.used[from][against], expected[from][against]) << from << " against " << against;
        EXPECT_EQ(s.cash, c.cash);
        EXPECT_EQ(s.creditOut, c.creditOut);
        // Nothing is made or lost: what came in and was charged is what was set off, paid or left.
        EXPECT_EQ(c.creditIn.total() + c.credit.total() - c.output.total(), s.creditOut.total() - s.cash.total());
    }
}

// The return of November carried its credit; December's is paid from it, and so on, month by month
// from the first month the file holds, in each kind of report.
TEST_F(GstTest, EachMonthSetsOffWithTheCreditTheMonthBeforeCarriedOut) {
    addProduct(QStringLiteral("P1"), 12);
    addSupplier(QStringLiteral("REG-KA"), kShopGstin, QStringLiteral("Karnataka"));
    // The only purchase: 10 × 1000 at 12 % gives 1200 of tax, 600 CGST and 600 SGST, which the
    // sales of April and May then use up in part.
    store(batch(QStringLiteral("B1"), QStringLiteral("P1"), QStringLiteral("REG-KA"), 10, 1000, at(2025, 3, 5), 12));
    store(bill(QStringLiteral("A1"), at(2025, 4, 10), {{1000, 12}}));
    store(bill(QStringLiteral("M1"), at(2025, 5, 10), {{5000, 18, QStringLiteral("P1"), QStringLiteral("3004"), true}}));

    const GstReportData february = gst->generateMonthlyReport(2, 2025);
    // setOff can be empty, so it is asserted before it is followed.
    ASSERT_TRUE(february.setOff);
    EXPECT_EQ(february.setOff->creditOut, heads(0, 0, 0)) << "before the file's first month nothing carries";
    const GstReportData march = gst->generateMonthlyReport(3, 2025);
    EXPECT_EQ(march.setOff->creditIn, heads(0, 0, 0));
    EXPECT_EQ(march.setOff->creditOut, heads(0, 600, 600));
    const GstReportData april = gst->generateMonthlyReport(4, 2025);
    EXPECT_DOUBLE_EQ(april.itcCgst + april.itcSgst, 0) << "the month's own credit stays its own";
    // April's sale of 1000 at 12 % charges 60 and 60, paid from the 600 and 600 that March left,
    // so 540 of each go on to May and no cash is due.
    EXPECT_EQ(april.setOff->creditIn, heads(0, 600, 600));
    EXPECT_EQ(april.setOff->cash, heads(0, 0, 0));
    EXPECT_EQ(april.setOff->creditOut, heads(0, 540, 540));
    const std::vector<GstPaymentRow> rows = april.paymentRows();
    // Five rows, one for each of the four heads and the total last, so rows[1] is CGST and rows[4]
    // adds 540 + 540 = 1080. The net is negative because it is credit left over, not tax to pay.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].head, QStringLiteral("CGST"));
    EXPECT_DOUBLE_EQ(rows[1].creditIn, 600);
    EXPECT_DOUBLE_EQ(rows[1].paidBy[GstHeads::cgst], 60);
    EXPECT_DOUBLE_EQ(rows[1].cash, 0);
    EXPECT_DOUBLE_EQ(rows[4].creditOut, 1080);
    EXPECT_DOUBLE_EQ(rows[4].net, -1080);
    // An inter-state sale: the CGST credit, then the SGST credit, pay its IGST.
    const GstReportData may = gst->generateMonthlyReport(5, 2025);
    // May charges 5000 × 18 % = 900 of IGST with no IGST credit to hand: the CGST credit gives its
    // whole 540 and the SGST credit the other 360, keeping 180. The amounts in used are in paise.
    EXPECT_EQ(may.setOff->creditIn, heads(0, 540, 540));
    EXPECT_EQ(may.setOff->used[GstHeads::cgst][GstHeads::igst], 54000);
    EXPECT_EQ(may.setOff->used[GstHeads::sgst][GstHeads::igst], 36000);
    EXPECT_EQ(may.setOff->cash, heads(0, 0, 0));
    EXPECT_EQ(may.setOff->creditOut, heads(0, 0, 180));

    // The quarter begins with what March carried out and ends with what June carries on.
    const GstReportData q1 = gst->generateQuarterlyReport(1, 2025);
    ASSERT_TRUE(q1.setOff);
    EXPECT_EQ(q1.setOff->creditIn, heads(0, 600, 600));
    EXPECT_EQ(q1.setOff->creditOut, heads(0, 0, 180));
    EXPECT_EQ(q1.setOff->output, heads(900, 60, 60));
    // The year's months carry into each other as the months alone do.
    const GstService::AnnualReport year = gst->generateAnnualReport(2024);
    // FY 2024 ends in March 2025, the month of the purchase, so its closing credit is what FY 2025
    // opens with.
    EXPECT_EQ(year.months[11].setOff->creditOut, heads(0, 600, 600)) << "March 2025";
    EXPECT_EQ(year.total.setOff->creditIn, heads(0, 0, 0));
    EXPECT_EQ(year.total.setOff->creditOut, heads(0, 600, 600));
    const GstService::AnnualReport next = gst->generateAnnualReport(2025);
    EXPECT_EQ(next.months[1].setOff->creditIn, april.setOff->creditOut);
    EXPECT_EQ(next.total.setOff->creditIn, heads(0, 600, 600));

    // A bill added to April since changes what April carries into May.
    store(bill(QStringLiteral("A2"), at(2025, 4, 20), {{1000, 12}}));
    EXPECT_EQ(gst->generateMonthlyReport(5, 2025).setOff->creditIn, heads(0, 480, 480));
}

TEST(GstReportDataTest, MergingAddsIntoKnownKeysAndAppendsNewOnes) {
    // The target keeps its own identity through a merge: its month stays 3 and its hasGstin stays
    // set, though the other report is of April and has none.
    GstReportData into(3, 2025);
    into.hsnSummary.findOrAdd(QStringLiteral("3004_12.0"), QStringLiteral("3004"), 12).taxableValue = 100;
    into.totalInvoices = 2;
    into.hasGstin = true;
    GstReportData other(4, 2025);
    // The entry is filled through the reference before another one is added to the same map, so
    // the test does not depend on a reference outliving the map's growth.
    HsnWiseSummary& a = other.hsnSummary.findOrAdd(QStringLiteral("3004_12.0"), QStringLiteral("3004"), 12);
    a.taxableValue = 50;
    a.cgst = 3;
    other.hsnSummary.findOrAdd(QStringLiteral("N/A_5.0"), QStringLiteral("N/A"), 5).taxableValue = 20;
    other.totalInvoices = 1;
    other.unregisteredPurchaseValue = 7;

    into.merge(other);
    // The shared key adds up, 100 + 50 = 150, and stays first, while the new key is appended after
    // it. The order of the target's entries is not disturbed.
    ASSERT_EQ(into.hsnSummary.size(), 2u);
    EXPECT_EQ(into.hsnSummary.entries()[0].key, QStringLiteral("3004_12.0"));
    EXPECT_DOUBLE_EQ(into.hsnSummary.entries()[0].summary.taxableValue, 150);
    EXPECT_DOUBLE_EQ(into.hsnSummary.entries()[0].summary.cgst, 3);
    EXPECT_EQ(into.hsnSummary.entries()[1].key, QStringLiteral("N/A_5.0"));
    EXPECT_DOUBLE_EQ(into.hsnSummary.entries()[1].summary.taxableValue, 20);
    EXPECT_EQ(into.totalInvoices, 3);
    EXPECT_DOUBLE_EQ(into.unregisteredPurchaseValue, 7);
    EXPECT_EQ(into.month, 3);
    EXPECT_TRUE(into.hasGstin);

    // Entries found by code and rate are those of their keys, and are the same entries the keys find.
    HsnSummaryMap map;
    HsnWiseSummary& byCode = map.findOrAddCode(QStringLiteral("3004"), 12);
    byCode.quantity = 4;
    // Addresses are compared and not values: both ways of looking up must reach the same entry, or
    // a code's figures would be split between two.
    EXPECT_EQ(&map.findOrAdd(QStringLiteral("3004_12.0"), QStringLiteral("3004"), 12), &byCode);
    EXPECT_EQ(&map.findOrAddCode(QStringLiteral("3004"), 12.0), &byCode);
    // Now the other way round: the entry is made by its key, and the look-up by code and rate must
    // find it instead of adding a second one at 5 %.
    map.findOrAdd(QStringLiteral("3004_5.0"), QStringLiteral("3004"), 5).quantity = 9;
    EXPECT_DOUBLE_EQ(map.findOrAddCode(QStringLiteral("3004"), 5).quantity, 9) << "an entry the key made first";
    EXPECT_EQ(map.findOrAddCode(QString(), 0).hsnCode, QStringLiteral("N/A"));
    map.findOrAddCode(QStringLiteral("3004"), 12).quantity += 1; // a look-up after others were added
    // Three entries after all the look-ups: 3004 at 12, 3004 at 5 and N/A at 0. The first holds 4
    // + 1 = 5, so the later look-up by code found it again.
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.entries()[0].key, QStringLiteral("3004_12.0"));
    EXPECT_DOUBLE_EQ(map.entries()[0].summary.quantity, 5);
    EXPECT_EQ(map.entries()[2].key, QStringLiteral("N/A_0.0"));
    // Rates equal as numbers are one entry exactly when their keys are one.
    EXPECT_EQ(&map.findOrAddCode(QString(), -0.0) == &map.findOrAddCode(QString(), 0.0),
              HsnWiseSummary::keyOf(QString(), -0.0) == HsnWiseSummary::keyOf(QString(), 0.0));

    EXPECT_EQ(HsnWiseSummary::keyOf(QString(), 2.5), QStringLiteral("N/A_2.5"));
    // The rate is written with one decimal in the key even when it is whole, so 0 gives "0.0".
    EXPECT_EQ(HsnWiseSummary::keyOf(QStringLiteral("3004"), 0), QStringLiteral("3004_0.0"));
}

} // namespace
} // namespace gst_test

// A code that covers many products is described by all of them, not by the first line met; the
// month's summaries merged together keep every name once.
TEST(HsnDescription, NamesEveryProductOfTheCodeOnce) {
    // Names are trimmed before they are compared, so " Paracetamol 500 " adds nothing, and they
    // are sorted without regard to case, azithromycin before Cetirizine. Three products are all
    // named; five are cut to two names and the count of the other three.
    const struct {
        QStringList products;
        QString description;
    } cases[] = {
        {{}, QString()},
        {{QStringLiteral("Paracetamol 500")}, QStringLiteral("Paracetamol 500")},
        {{QStringLiteral("Paracetamol 500"), QStringLiteral("Azithromycin 250"), QStringLiteral(" Paracetamol 500 ")},
         QStringLiteral("Azithromycin 250 and Paracetamol 500")},
        {{QStringLiteral("Cetirizine"), QStringLiteral("azithromycin"), QStringLiteral("Dolo 650")},
         QStringLiteral("azithromycin, Cetirizine and Dolo 650")},
        {{QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("E")},
         QStringLiteral("A, B and 3 other products")},
    };
    for (const auto& c : cases) {
        HsnWiseSummary h;
        for (const QString& p : c.products) h.addProduct(p);
        EXPECT_EQ(h.description, c.description) << c.products.join(u'|').toStdString();
        // The month's lines noted on its map and settled at once describe the code alike.
        HsnSummaryMap map;
        // addLine only notes the line's product; the names and the description are there once
        // settleProducts has run, so a reader of the map must settle it first.
        for (const QString& p : c.products) map.addLine(QStringLiteral("3004"), 12, p);
        map.settleProducts();
        const HsnWiseSummary* settled = map.find(HsnWiseSummary::keyOf(QStringLiteral("3004"), 12));
        // A case without products adds no line, so its map must hold no entry at all rather than
        // one with an empty description.
        ASSERT_EQ(settled != nullptr, !c.products.isEmpty());
        if (settled) {
            EXPECT_EQ(settled->products, h.products);
            EXPECT_EQ(settled->description, c.description);
        }
    }
    // Names differing only in case are both kept, in one order whichever line came first.
    HsnWiseSummary first, second;
    for (const QString& p : {QStringLiteral("dolo 650"), QStringLiteral("Dolo 650"), QStringLiteral("Azee")})
        first.addProduct(p);
    second.addProducts({QStringLiteral("Azee"), QStringLiteral("Dolo 650"), QStringLiteral("dolo 650 ")});
    EXPECT_EQ(first.products, second.products);
    EXPECT_EQ(first.products, QStringList({QStringLiteral("Azee"), QStringLiteral("Dolo 650"), QStringLiteral("dolo 650")}));
    HsnWiseSummary month, week;
    month.addProduct(QStringLiteral("Dolo 650"));
    week.addProduct(QStringLiteral("Crocin"));
    week.addProduct(QStringLiteral("Dolo 650"));
    // Crocin sorts before the name already there, and Dolo 650, which both sides hold, is listed
    // once; the description is made again from the merged list.
    month.mergeFrom(week);
    EXPECT_EQ(month.products, QStringList({QStringLiteral("Crocin"), QStringLiteral("Dolo 650")}));
    EXPECT_EQ(month.description, QStringLiteral("Crocin and Dolo 650"));
}

// Summaries merged keep their first names and count their products once while the names kept tell
// them apart, and claim no count they cannot know once they do not.
TEST(HsnDescription, MergedSummariesCountTheirProductsOnlyAsFarAsTheirNamesTell) {
    // A month's summary as its report keeps it: the count and the first names.
    const auto summaryOf = [](std::initializer_list<const char*> names) {
        HsnWiseSummary h;
        QStringList list;
        for (const char* n : names) list << QString::fromLatin1(n);
        h.addProducts(list);
        // A list of more than three names is cut to its first three, while productCount keeps the
        // full number: A, C, D, E, F is held as A, C, D with a count of 5.
        h.keepFirstNames();
        return h;
    };
    // A count is exact while unlisted names can be told apart. B sorts before D, the last name
    // listed of A, C, D, and is not listed, so it is new: 5 + 1 = 6. Z sorts after C, the last
    // listed of A, B, C, and might be the hidden fourth, so the count stays at 4 and is marked as
    // not exact.
    const struct {
        const char* what;
        HsnWiseSummary a, b;
        int count;
        bool exact;
        const char* description;
        qsizetype listed; // two whole lists stay whole; any cut one cuts what it makes
    } cases[] = {
        {"both whole", summaryOf({"B", "A"}), summaryOf({"C", "A"}), 3, true, "A, B and C", 3},
        {"both whole, more than listed", summaryOf({"A", "C"}), summaryOf({"B", "D", "E"}), 5, true,
         "A, B and 3 other products", 5},
        {"a whole side before the other's last listed name", summaryOf({"A", "B"}),
         summaryOf({"A", "C", "D", "E", "F"}), 6, true, "A, B and 4 other products", 3},
        {"a whole side after it", summaryOf({"Z"}), summaryOf({"A", "B", "C", "D"}), 4, false,
         "A, B and other products", 3},
        {"both cut short", summaryOf({"A", "B", "C", "X"}), summaryOf({"B", "C", "D", "Y"}), 4, false,
         "A, B and other products", 3},
        {"into none", HsnWiseSummary(), summaryOf({"E", "D", "C", "B", "A"}), 5, true, "A, B and 3 other products",
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pair is merged both ways, as the result must not depend on which month came first.
        // The target is a copy, so the second pass starts from the untouched summaries.
        for (const bool swapped : {false, true}) {
            HsnWiseSummary into = swapped ? c.b : c.a;
            into.mergeFrom(swapped ? c.a : c.b);
            EXPECT_EQ(into.productCount, c.count) << swapped;
            EXPECT_EQ(into.productCountExact, c.exact) << swapped;
            EXPECT_EQ(into.description, QString::fromLatin1(c.description)) << swapped;
            EXPECT_EQ(into.products.size(), c.listed) << swapped;
        }
    }
}
