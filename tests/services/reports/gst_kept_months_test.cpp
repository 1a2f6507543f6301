// A year's GST figures from the months kept since they were worked: after any write a month's
// figures read, the year equals one worked afresh from every document, and only the months written
// are read again.

#include "database/daos/kept_gst_months_dao.h"
#include "services/reports/gst_fixture.h"
#include "utils/error_handler.h"

namespace gst_test {
namespace {

// Only AppException is turned into text, so an exception of another type escapes to the test
// framework and fails the test. The fixed "(no failure)" makes work that did not throw show up as
// a plain mismatch of messages.
QString failureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const AppException& e) {
        return e.message();
    }
    return QStringLiteral("(no failure)");
}

// Every figure of two reports, to the bit, and their HSN entries in order.
void expectSame(const GstReportData& a, const GstReportData& b, const QString& what) {
    SCOPED_TRACE(what.toStdString());
    // The table pairs a name for the failure message with a pointer to the member, so one loop
    // compares all the amounts. A figure added to GstReportData is compared here only once it has
    // its own row in this table or the next.
    static const std::vector<std::pair<const char*, double GstReportData::*>> amounts = {
        {"totalTaxableValue", &GstReportData::totalTaxableValue},
        {"outputCgst", &GstReportData::outputCgst},
        {"outputSgst", &GstReportData::outputSgst},
        {"outputIgst", &GstReportData::outputIgst},
        {"purchaseTaxableValue", &GstReportData::purchaseTaxableValue},
        {"itcCgst", &GstReportData::itcCgst},
        {"itcSgst", &GstReportData::itcSgst},
        {"itcIgst", &GstReportData::itcIgst},
        {"salesReturnTaxable", &GstReportData::salesReturnTaxable},
        {"salesReturnCgst", &GstReportData::salesReturnCgst},
        {"salesReturnSgst", &GstReportData::salesReturnSgst},
        {"salesReturnIgst", &GstReportData::salesReturnIgst},
        {"purchaseReturnTaxable", &GstReportData::purchaseReturnTaxable},
        {"purchaseReturnCgst", &GstReportData::purchaseReturnCgst},
        {"purchaseReturnSgst", &GstReportData::purchaseReturnSgst},
        {"purchaseReturnIgst", &GstReportData::purchaseReturnIgst},
        {"intraStateTaxable", &GstReportData::intraStateTaxable},
        {"intraStateCgst", &GstReportData::intraStateCgst},
        {"intraStateSgst", &GstReportData::intraStateSgst},
        {"interStateTaxable", &GstReportData::interStateTaxable},
        {"interStateIgst", &GstReportData::interStateIgst},
        {"registeredItcCgst", &GstReportData::registeredItcCgst},
        {"registeredItcSgst", &GstReportData::registeredItcSgst},
        {"registeredItcIgst", &GstReportData::registeredItcIgst},
        {"unregisteredItcCgstOrIgst", &GstReportData::unregisteredItcCgstOrIgst},
        {"unregisteredItcSgst", &GstReportData::unregisteredItcSgst},
        {"unregisteredPurchaseValue", &GstReportData::unregisteredPurchaseValue},
        {"nilRatedTaxable", &GstReportData::nilRatedTaxable},
        {"salesReturnNilRated", &GstReportData::salesReturnNilRated},
    };
    // EXPECT_EQ and not EXPECT_DOUBLE_EQ: a kept figure has to come back exactly, and sums taken
    // in another order, differing only in the last bits, would fail.
    for (const auto& [name, field] : amounts) EXPECT_EQ(a.*field, b.*field) << name;
    // The counts need a table of their own, because a pointer to an int member cannot stand in a
    // list of pointers to double members.
    static const std::vector<std::pair<const char*, int GstReportData::*>> counts = {
        {"registeredBatchCount", &GstReportData::registeredBatchCount},
        {"unregisteredBatchCount", &GstReportData::unregisteredBatchCount},
        {"totalInvoices", &GstReportData::totalInvoices},
        {"b2bInvoices", &GstReportData::b2bInvoices},
        {"invoicesMissingHsn", &GstReportData::invoicesMissingHsn},
        {"b2bMissingGstin", &GstReportData::b2bMissingGstin},
    };
    for (const auto& [name, field] : counts) EXPECT_EQ(a.*field, b.*field) << name;
    EXPECT_EQ(a.month, b.month);
    EXPECT_EQ(a.year, b.year);
    EXPECT_EQ(a.hasGstin, b.hasGstin);
    EXPECT_EQ(a.hasState, b.hasState);
    // The loop below indexes both summaries by the size of the first, so unequal sizes must stop
    // here. ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(a.hsnSummary.size(), b.hsnSummary.size());
    // Entries are matched by position and not looked up by key, so a summary holding the same
    // codes in another order fails.
    for (size_t i = 0; i < a.hsnSummary.size(); ++i) {
        const HsnSummaryMap::Entry& x = a.hsnSummary.entries()[i];
        const HsnSummaryMap::Entry& y = b.hsnSummary.entries()[i];
        EXPECT_EQ(x.key, y.key);
        EXPECT_EQ(x.summary.hsnCode, y.summary.hsnCode);
        EXPECT_EQ(x.summary.description, y.summary.description);
        EXPECT_EQ(x.summary.products, y.summary.products);
        EXPECT_EQ(x.summary.uqc, y.summary.uqc);
        // One label names both the entry and the figure, since the same thirteen amounts are
        // compared again for each code and rate.
        for (const auto& [name, field] : std::vector<std::pair<const char*, double HsnWiseSummary::*>>{
                 {"gstRate", &HsnWiseSummary::gstRate},
                 {"quantity", &HsnWiseSummary::quantity},
                 {"totalValue", &HsnWiseSummary::totalValue},
                 {"taxableValue", &HsnWiseSummary::taxableValue},
                 {"cgst", &HsnWiseSummary::cgst},
                 {"sgst", &HsnWiseSummary::sgst},
                 {"igst", &HsnWiseSummary::igst},
                 {"returnQuantity", &HsnWiseSummary::returnQuantity},
                 {"returnTotalValue", &HsnWiseSummary::returnTotalValue},
                 {"returnTaxableValue", &HsnWiseSummary::returnTaxableValue},
                 {"returnCgst", &HsnWiseSummary::returnCgst},
                 {"returnSgst", &HsnWiseSummary::returnSgst},
                 {"returnIgst", &HsnWiseSummary::returnIgst}})
            EXPECT_EQ(x.summary.*field, y.summary.*field) << x.key.toStdString() << ' ' << name;
    }
}

// Compares the figures of the total and of the months but not monthsRead, which is meant to
// differ: a year read back says 0 where the year it is compared with says 12.
void expectSameYear(const GstService::AnnualReport& a, const GstService::AnnualReport& b) {
    expectSame(a.total, b.total, QStringLiteral("the year"));
    // Guards the indexing of b.months in the loop below, which runs to the size of a.months.
    ASSERT_EQ(a.months.size(), b.months.size());
    for (size_t i = 0; i < a.months.size(); ++i) expectSame(a.months[i], b.months[i], a.months[i].periodLabel());
}

// The financial year 2024 runs from April 2024 to March 2025, so months[0] is April, months[2]
// June and months[9] January. July, December, February and March start without a document, which
// leaves room for tests to write into a month that was kept empty.
class GstKeptMonthsTest : public GstTest {
protected:
    // FY 2024 of a shop in Karnataka: taxed, nil-rated and non-GST sales, a registered buyer, a
    // return of an earlier month's bill, receipts from a registered and an unregistered supplier
    // (one into a batch that stored no rate) and a purchase return.
    void SetUp() override {
        GstTest::SetUp();
        addProduct(QStringLiteral("P1"), 12);
        addProduct(QStringLiteral("P2"), 5, true, QStringLiteral("3003"));
        // P3 has no rate, no code and stands outside GST, so B3 below mixes a line that counts
        // with one that adds nothing to the figures.
        addProduct(QStringLiteral("P3"), std::nullopt, false, QString());
        addProduct(QStringLiteral("P4"), 0, true, QStringLiteral("0401"));
        addSupplier(QStringLiteral("S1"), kShopGstin, QStringLiteral("Karnataka"));
        // S2 has no GSTIN and sits in another state than the shop. Its one receipt, BT2, is what
        // several later cases act through.
        addSupplier(QStringLiteral("S2"), std::nullopt, QStringLiteral("Kerala"));
        store(bill(QStringLiteral("B1"), at(2024, 4, 3), {{100, 12}, {40, 5, QStringLiteral("P2"), QStringLiteral("3003")}}));
        store(bill(QStringLiteral("B2"), at(2024, 6, 9), {{250.5, 12}, {30, 0, QStringLiteral("P4"), QStringLiteral("0401")}},
                   kKeralaGstin));
        // The last value of the first line marks it as charged with IGST, so the year holds
        // inter-state tax beside the CGST and SGST of the other bills.
        store(bill(QStringLiteral("B3"), at(2024, 9, 20), {{80, 12, QStringLiteral("P1"), QStringLiteral("3004"), true},
                                                            {15, 0, QStringLiteral("P3"), QString()}}));
        store(bill(QStringLiteral("B4"), at(2025, 1, 14), {{60.25, 5, QStringLiteral("P2"), QStringLiteral("3003")}}));
        // The return counts in August while its bill is June's. That link across months is why a
        // change to the bill's line later has to renew two months and not one.
        storeReturn(QStringLiteral("R1"), QStringLiteral("ID-B2"), at(2024, 8, 2), {{50, 12}});
        store(batch(QStringLiteral("BT1"), QStringLiteral("P1"), QStringLiteral("S1"), 10, 20, at(2024, 5, 5), 12));
        // With no rate stored on the batch, its credit is worked at P2's present rate. Without
        // such a batch, changing a product's rate would leave the year's figures as they were.
        store(batch(QStringLiteral("BT2"), QStringLiteral("P2"), QStringLiteral("S2"), 4, 33.3, at(2024, 10, 1),
                    std::nullopt));
        purchaseReturn(QStringLiteral("PR1"), at(2024, 11, 12), 40, 12);
    }

    // Writes the return's header and its one line straight into the tables, tied to supplier S1,
    // product P1 and batch BT1, so these must exist first. Half the rate goes to each of CGST and
    // SGST: 40 at 12 % gives 40 × 12 / 200 = 2.40 a head and a total of 44.80.
    void purchaseReturn(const QString& id, const QDateTime& date, double amount, double rate) {
        const qint64 ms = date.toMSecsSinceEpoch();
        conn().execute(QStringLiteral("INSERT INTO purchase_returns (return_id, vendor_id, supplier_id, return_no, "
                                      "return_date, subtotal, cgst, sgst, total_amount, status) VALUES (?, ?, 'S1', ?, "
                                      "?, ?, ?, ?, ?, 'completed')"),
                       {id, vendor(), id, ms, amount, amount * rate / 200, amount * rate / 200,
                        amount * (1 + rate / 100)});
        // The line repeats the header's amount and tax, so the two agree whichever of them a
        // report adds up.
        conn().execute(QStringLiteral("INSERT INTO purchase_return_line_items (return_id, vendor_id, product_id, "
                                      "batch_id, quantity, amount, gst_rate, cgst, sgst) VALUES (?, ?, 'P1', 'BT1', 1, "
                                      "?, ?, ?, ?)"),
                       {id, vendor(), amount, rate, amount * rate / 200, amount * rate / 200});
    }

    // Goes through the kept months: it reads the documents of those not kept or no longer valid,
    // and leaves the year kept for the next call.
    GstService::AnnualReport year() { return gst->generateAnnualReport(2024); }
    // The year worked from every document, none kept.
    GstService::AnnualReport fresh() {
        // Forgetting first forces all twelve months to be worked from documents, and the check on
        // monthsRead proves it, so that a kept year is not compared with itself. The call also
        // leaves the year kept again, which callers may count on; a report to be compared must be
        // taken before it.
        KeptGstMonthsDao(app).forget();
        GstService::AnnualReport y = year();
        EXPECT_EQ(y.monthsRead, 12);
        return y;
    }
};

TEST_F(GstKeptMonthsTest, AYearKeptOnceIsReadBackWithoutItsDocuments) {
    const GstService::AnnualReport first = year();
    EXPECT_EQ(first.monthsRead, 12);
    // All twelve are kept, the months without a document too; otherwise an empty July would be
    // read again at each report.
    EXPECT_EQ(KeptGstMonthsDao(app).keptCount(vendor()), 12);
    const GstService::AnnualReport again = year();
    EXPECT_EQ(again.monthsRead, 0);
    expectSameYear(again, first);
    // The month and the quarter read the same kept months.
    expectSame(gst->generateMonthlyReport(6, 2024), first.months[2], QStringLiteral("June alone"));
    // The months are added in calendar order, since the comparison is exact: 140 for April, 0 for
    // May and 280.50 for June make 420.50.
    const GstReportData q1 = gst->generateQuarterlyReport(1, 2024);
    EXPECT_EQ(q1.totalTaxableValue, first.months[0].totalTaxableValue + first.months[1].totalTaxableValue +
                                        first.months[2].totalTaxableValue);
}

// After each write the year equals a fresh one, and only the months the write touched are read again.
TEST_F(GstKeptMonthsTest, AfterAWriteTheYearEqualsAFreshOneAndReadsOnlyTheMonthsItTouched) {
    // monthsRead is how many months the report after the write must work again. changesFigures
    // tells whether the write moves the year at all, so that a case whose write had no effect
    // cannot pass unnoticed.
    struct Case {
        const char* what;
        std::function<void()> write;
        int monthsRead;
        bool changesFigures;
    };
    // The cases share one database and their writes pile up, so their order matters. The rate of
    // P2, the GSTIN of S2 and the standing of P2 all show through batch BT2; the standing comes
    // last of the three, as it takes that product out of GST.
    const std::vector<Case> cases = {
        {"a bill in a kept month",
         [this] { store(bill(QStringLiteral("B9"), at(2024, 7, 7), {{99.99, 12}})); }, 1, true},
        {"a bill cancelled",
         [this] {
             // The status is bound as the number the application stores for it, through
             // storedEnumIndex, so the case does not depend on the order of the enum.
             conn().execute(QStringLiteral("UPDATE invoices SET status = ? WHERE invoice_id = 'ID-B4'"),
                              {qint64(storedEnumIndex(InvoiceStatus::cancelled))});
         },
         1, true},
        {"a return of an earlier month's bill",
         [this] {
             // The bill is April's and the return February's. Only February is read again, as the
             // bill itself has not changed.
             storeReturn(QStringLiteral("R2"), QStringLiteral("ID-B1"), at(2025, 2, 3), {{20, 5, QStringLiteral("P2")}});
         },
         1, true},
        // The returned line takes its bill's code: the bill's month and the return's.
        {"the code of a bill's line that a later month returned",
         [this] {
             // ID-B2-L1 is the first line of June's bill B2, which R1 returned in August, hence
             // two months.
             conn().execute(QStringLiteral("UPDATE invoice_line_items SET hsn_code = '30049099' WHERE line_item_id = "
                                             "'ID-B2-L1'"));
         },
         2, true},
        {"a goods receipt",
         [this] {
             store(batch(QStringLiteral("BT3"), QStringLiteral("P1"), QStringLiteral("S1"), 3, 50, at(2024, 12, 1),
                             12));
         },
         1, true},
        {"the rate a batch was received at",
         [this] {
             // BT1 stores its own rate, so the change stays within May, the month it was received.
             // November's return of the same batch carries a rate on its own line and is not read
             // again.
             conn().execute(QStringLiteral("UPDATE product_batches SET gst_rate = 18 WHERE batch_id = 'BT1'"));
         },
         1, true},
        {"a receipt withdrawn",
         [this] {
             // The receipt is a row of financial_transactions beside the batch. Marking that row
             // as deleted is enough to take the purchase out of May; the batch row stays as it is.
             conn().execute(QStringLiteral("UPDATE financial_transactions SET is_deleted = 1 WHERE transaction_id = "
                                             "'PUR-BT1'"));
         },
         1, true},
        {"a purchase return",
         [this] { purchaseReturn(QStringLiteral("PR2"), at(2025, 3, 30), 25, 5); }, 1, true},
        // A batch that stored no rate is credited at its product's: a new rate reaches every month.
        {"a product's rate changed to one in force",
         [this] { setProductRate(QStringLiteral("P2"), 18); }, 12, true},
        {"a supplier's GSTIN",
         [this] {
             // A supplier row has no date, so all twelve months are worked again. BT2 passes from
             // the unregistered to the registered receipts, which the comparison below sees in
             // registeredBatchCount.
             conn().execute(QStringLiteral("UPDATE suppliers SET gst_number = '32ABCDE1234F1Z9' WHERE supplier_id = "
                                             "'S2'"));
         },
         12, true},
        {"a product's GST standing",
         [this] {
             // Like a rate, a product's standing bears on documents of any month, so no kept month
             // may outlive the change.
             conn().execute(QStringLiteral("UPDATE products SET hsn_applicable = 0 WHERE product_id = 'P2'"));
         },
         12, true},
        // As a merge may bring them: the product after the bills that sold it outside GST.
        {"a product arriving after its bills",
         [this] {
             store(bill(QStringLiteral("B8"), at(2025, 3, 3), {{70, 12, QStringLiteral("P8")}}));
             // Keeps the year while B8's product has no row yet. Without this call the bill's own
             // write would still be pending, and the reading that follows could not be put down to
             // the product's arrival.
             year();
             addProduct(QStringLiteral("P8"), 12, false);
         },
         12, true},
        // What the counter writes all day without touching a month's figures.
        {"the rows marked as uploaded, stock sold from a batch, a supplier paid",
         [this] {
             // These updates touch all the rows of the four tables, and still no month may be read
             // again: what counts is which column was written, not that a row was.
             for (const char* table : {"invoices", "invoice_line_items", "financial_transactions", "purchase_returns"})
                 conn().execute(QStringLiteral("UPDATE ") + QString::fromLatin1(table) + QStringLiteral(" SET is_synced = 1"));
             conn().execute(QStringLiteral("UPDATE product_batches SET quantity_available = quantity_available - 1"));
             conn().execute(QStringLiteral("UPDATE suppliers SET outstanding_balance = outstanding_balance + 10"));
             conn().execute(QStringLiteral("UPDATE products SET total_stock = total_stock + 1"));
         },
         0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from a year worked afresh and then kept, so that months read afterwards
        // are due to the case's own write.
        KeptGstMonthsDao(app).forget();
        const GstService::AnnualReport before = year();
        c.write();
        // Has to come before fresh(), which drops the kept months that this report is meant to
        // use.
        const GstService::AnnualReport after = year();
        EXPECT_EQ(after.monthsRead, c.monthsRead);
        expectSameYear(after, fresh());
        // A sample of totals, chosen so that each changing case moves at least one: a cancelled
        // bill the invoice count, a line's new code the HSN entries, a supplier's GSTIN the
        // registered receipts. front() needs an entry in the summary, which the bills of the
        // fixture provide.
        const bool differs = after.total.totalInvoices != before.total.totalInvoices ||
                             after.total.totalGstLiability() != before.total.totalGstLiability() ||
                             after.total.totalTaxableValue != before.total.totalTaxableValue ||
                             after.total.purchaseTaxableValue != before.total.purchaseTaxableValue ||
                             after.total.hsnSummary.size() != before.total.hsnSummary.size() ||
                             after.total.hsnSummary.entries().front().key != before.total.hsnSummary.entries().front().key ||
                             after.total.registeredBatchCount != before.total.registeredBatchCount;
        EXPECT_EQ(differs, c.changesFigures);
    }
}

TEST_F(GstKeptMonthsTest, AMonthIsKeptWithTheShopsStateItWasWorkedIn) {
    const GstService::AnnualReport first = year();
    // The state is changed on the fixture's shop and no table is written, so nothing that watches
    // the tables can notice it. The kept months have to be matched against the state they were
    // worked in.
    shop.state = QStringLiteral("Kerala");
    const GstService::AnnualReport moved = year();
    EXPECT_EQ(moved.monthsRead, 12);
    // The Karnataka supplier's receipt now crosses states.
    EXPECT_NE(moved.total.itcIgst, first.total.itcIgst);
    expectSameYear(moved, fresh());
}

TEST_F(GstKeptMonthsTest, ACancelledYearKeepsNothingAndTellsItsProgressUntilThen) {
    year();
    store(bill(QStringLiteral("B9"), at(2024, 5, 7), {{10, 12}}));
    // The year kept above is dropped, so the cancelled run has twelve months to work and an empty
    // store to leave empty.
    KeptGstMonthsDao(app).forget();
    store(bill(QStringLiteral("B10"), at(2024, 10, 7), {{10, 12}}));
    GstService::CancelToken cancel{false};
    std::vector<std::pair<int, int>> told;
    EXPECT_EQ(failureOf([&] {
                  gst->generateAnnualReport(2024, &cancel, [&](int done, int total) {
                      told.emplace_back(done, total);
                      // The flag is raised from inside the progress call after the third month.
                      // The run must notice it before the fourth is told, so the list ends at {3,
                      // 12}.
                      if (done == 3) cancel = true;
                  });
              }),
              AppErrorHandler::kCancelled);
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{1, 12}, {2, 12}, {3, 12}}));
    // Three months were finished before the stop, yet none of them was kept: months are kept once
    // the run completes, not one by one.
    EXPECT_EQ(KeptGstMonthsDao(app).keptCount(vendor()), 0);
    told.clear();
    // A null token means a run that cannot be cancelled. Reading twelve months here confirms again
    // that the cancelled run left nothing behind.
    const GstService::AnnualReport whole = gst->generateAnnualReport(2024, nullptr, [&](int done, int total) {
        told.emplace_back(done, total);
    });
    EXPECT_EQ(whole.monthsRead, 12);
    EXPECT_EQ(told.size(), 12u);
    EXPECT_EQ(told.back(), std::make_pair(12, 12));
}

// A file whose store lost a trigger may have taken writes the counters missed: it keeps nothing.
TEST_F(GstKeptMonthsTest, AStoreMadeAgainAtTheOpeningHoldsNoSummary) {
    year();
    // From here a new invoice no longer sets off this trigger, so the bill stored next stands for
    // a write the counters may have missed while July is still held as kept.
    conn().executeScript(QStringLiteral("DROP TRIGGER \"gst_month_invoices_add\";"));
    store(bill(QStringLiteral("B9"), at(2024, 7, 7), {{99.99, 12}}));
    // Stands for the next opening of the file: it finds the trigger missing, puts it back and
    // drops what was kept, as nothing shows which months were written meanwhile.
    KeptGstMonthsDao::ensureStore(conn());
    EXPECT_EQ(KeptGstMonthsDao(app).keptCount(vendor()), 0);
    EXPECT_EQ(conn()
                  .queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name = "
                                              "'gst_month_invoices_add'"))
                  .integer(),
              1);
    const GstService::AnnualReport y = year();
    EXPECT_EQ(y.monthsRead, 12);
    expectSameYear(y, fresh());
}

// A code that covers many products is kept by its count and first names: the months read back
// describe it as when worked, and a change in a kept month or in another still gives the fresh year.
TEST_F(GstKeptMonthsTest, ACodeOfManyProductsIsKeptByItsCountAndFirstNames) {
    // Gives each product one line of 10 at 18 % under the same code, so the lines of a bill meet
    // in one HSN entry and differ only in their product.
    const auto lines = [](std::initializer_list<const char*> ids) {
        std::vector<Line> out;
        for (const char* id : ids) out.push_back({10, 18, QString::fromLatin1(id), QStringLiteral("3306")});
        return out;
    };
    // Six lines but five products, T1 being sold twice; the count expected below is of products,
    // not of lines.
    store(bill(QStringLiteral("M1"), at(2024, 4, 20), lines({"T5", "T1", "T4", "T2", "T3", "T1"})));
    store(bill(QStringLiteral("M2"), at(2024, 5, 20), lines({"T4", "T6", "T5", "T7", "T8", "T9"})));
    store(bill(QStringLiteral("M3"), at(2024, 6, 20), lines({"T2", "T1"})));
    const QString key = HsnWiseSummary::keyOf(QStringLiteral("3306"), 18);
    // A month without the code gives "(none)" instead of following a null pointer, so a lost entry
    // fails as a readable mismatch.
    const auto describedAs = [&key](const GstReportData& r) {
        const HsnWiseSummary* h = r.hsnSummary.find(key);
        return h ? h->description : QStringLiteral("(none)");
    };
    const GstService::AnnualReport worked = year();
    const GstService::AnnualReport kept = year();
    EXPECT_EQ(kept.monthsRead, 0);
    expectSameYear(kept, worked);
    EXPECT_EQ(describedAs(kept.months[0]), QStringLiteral("Product T1, Product T2 and 3 other products"));
    EXPECT_EQ(describedAs(kept.months[1]), QStringLiteral("Product T4, Product T5 and 4 other products"));
    EXPECT_EQ(describedAs(kept.months[2]), QStringLiteral("Product T1 and Product T2"));
    EXPECT_EQ(kept.months[0].hsnSummary.find(key)->productCount, 5);
    // April's and May's products overlap past the names kept: the year names its first products
    // and does not claim a count it cannot know.
    EXPECT_EQ(describedAs(kept.total), QStringLiteral("Product T1, Product T2 and other products"));
    // Nine different products were sold in the year, T1 to T9. From the kept names and counts only
    // a lower bound is sure, and May alone already has 6.
    EXPECT_GE(kept.total.hsnSummary.find(key)->productCount, 6);

    struct Change {
        const char* what;
        std::function<void()> write;
        int monthsRead;
    };
    const std::vector<Change> changes = {
        {"a product added to a kept month's code",
         [&] { store(bill(QStringLiteral("M4"), at(2024, 6, 21), lines({"T0"}))); }, 1},
        {"a line of the code moved to another code",
         [&] {
             // ID-M2-L2 is May's line of T6. Its old entry has to lose the product and the one for
             // 3004 gain it, all within May.
             conn().execute(QStringLiteral("UPDATE invoice_line_items SET hsn_code = '3004' WHERE line_item_id = "
                                           "'ID-M2-L2'"));
         },
         1},
        {"a bill of the code in a month not yet holding it",
         [&] { store(bill(QStringLiteral("M5"), at(2024, 8, 2), lines({"T9", "T3"}))); }, 1},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Makes sure the year is kept before the write. In later rounds fresh() has already left
        // it so, and this call then reads nothing.
        year();
        c.write();
        const GstService::AnnualReport after = year();
        EXPECT_EQ(after.monthsRead, c.monthsRead);
        expectSameYear(after, fresh());
    }
    // With T0 added June has three products, and three are still named in full, without a count of
    // others.
    EXPECT_EQ(describedAs(year().months[2]), QStringLiteral("Product T0, Product T1 and Product T2"));
}

TEST_F(GstKeptMonthsTest, AMonthFromTheCloudIsNeverKept) {
    // FY 2024's April is now more than eighteen months back.
    clock.set(at(2025, 12, 1));
    online = true;
    gst->generateAnnualReport(2024);
    const qint64 kept = KeptGstMonthsDao(app).keptCount(vendor());
    // July 2024 on; April to June began more than 540 days back.
    EXPECT_EQ(kept, 9);
    // The three months from the cloud are fetched again at each report: 12 − 9 = 3.
    EXPECT_EQ(gst->generateAnnualReport(2024).monthsRead, 12 - kept);
}

} // namespace
} // namespace gst_test
