// The invoice access object: keyed upserts of invoices, lines, payments and status changes, the
// hard deletes, the sales-list search with its filters and order, the report queries and counts,
// the tax return's and the day's sales' reads of a few columns, id lists past the engine's
// bound-value limit and the change sets.

#include <algorithm>
#include <functional>
#include <tuple>

#include "database/core/text_pool.h"
#include "database/daos/document_series.h"
#include "database/daos/invoice_dao.h"
#include "support/document_dao_fixture.h"

namespace {

using namespace document_daos;

// Test-side description of a bill, filled by position, so the field order is part of every
// initialiser below. In a list such as {"F", date, status, 75.0, "Farah", {}, "INV-105", "Cash",
// false, kOtherVendor} the {} is a missing phone. A field added anywhere but at the end shifts the
// values after it.
struct Invoice {
    QString id;
    QDateTime date;
    InvoiceStatus status = InvoiceStatus::completed;
    double total = 100.0;
    QString customerName = QStringLiteral("Walk-in");
    std::optional<QString> phone = std::nullopt;
    QString number = QString();
    QString mode = QStringLiteral("Cash");
    bool deleted = false;
    QString vendor = kVendor;
};

// Sets the fields common to the tests and leaves the others absent, so a test adds the customer,
// user, balance or sync state on the returned record. An empty number becomes "INV-" and the id,
// so bill I1 is stored as INV-I1. Because date, status, total and the rest are present here,
// upserting this over an existing bill rewrites them; a partial edit needs a bare companion.
InvoicesCompanion invoice(const Invoice& i) {
    InvoicesCompanion c;
    c.invoiceId = i.id;
    c.vendorId = i.vendor;
    c.invoiceNo = i.number.isEmpty() ? QStringLiteral("INV-") + i.id : i.number;
    c.invoiceDate = i.date;
    c.status = i.status;
    c.totalAmount = i.total;
    c.customerName = i.customerName;
    c.customerPhone = i.phone;
    c.paymentMode = i.mode;
    c.isDeleted = i.deleted;
    return c;
}

// Every line gets product PRD-1 and an ordered quantity of 1.0, which later assertions rely on:
// the product query looks for PRD-1, and the vendor test expects 1.0 to survive a refused edit to
// 9.0.
InvoiceLineItemsCompanion line(const QString& lineId, const QString& invoiceId, const QString& vendor = kVendor) {
    InvoiceLineItemsCompanion c;
    c.lineItemId = lineId;
    c.invoiceId = invoiceId;
    c.vendorId = vendor;
    c.productId = QStringLiteral("PRD-1");
    c.orderedQuantity = 1.0;
    return c;
}

// The amount is fixed at 50.0, the value the tests look for when they check that an edit left it
// alone.
PaymentsCompanion payment(const QString& paymentId, const QString& invoiceId, const QString& vendor = kVendor) {
    PaymentsCompanion c;
    c.paymentId = paymentId;
    c.invoiceId = invoiceId;
    c.vendorId = vendor;
    c.amount = 50.0;
    return c;
}

// The vendor is fixed here, unlike in the helpers above, so histories made this way belong to
// kVendor. Notes and sync state stay absent and are set by the caller where they matter.
InvoiceStatusHistoriesCompanion change(const QString& invoiceId, const QDateTime& at, InvoiceStatus from,
                                       InvoiceStatus to) {
    InvoiceStatusHistoriesCompanion c;
    c.invoiceId = invoiceId;
    c.vendorId = kVendor;
    c.changedAt = at;
    c.fromStatus = from;
    c.toStatus = to;
    return c;
}

// Works for any row type with an invoiceId, so bills, lines, payments and histories share it. It
// keeps the order of the rows and any repeats; a test that does not care about order passes the
// result through sorted().
template <class Row>
QStringList invoiceIds(const std::vector<Row>& rows) {
    QStringList ids;
    for (const Row& r : rows) ids << r.invoiceId;
    return ids;
}

// Takes the list by value, so the caller's list keeps its order.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

class InvoiceDaoTest : public DocumentDaoTest {
protected:
    InvoiceDao& dao() { return db.invoiceDao(); }
    // Writes the bills in one transaction, in the order given, then empties the captured log. A
    // test that checks log lines after this therefore sees just those of its own calls.
    void add(const std::vector<Invoice>& invoices) {
        conn().transaction([&] {
            for (const Invoice& i : invoices) dao().upsertInvoice(invoice(i));
        });
        debugLines.take();
    }
};

// An upsert returns the id of the row it wrote, so equal ids from the first write and the edit
// show that the row was updated in place and not replaced or doubled.
TEST_F(InvoiceDaoTest, UpsertsUpdateOnlyPresentFieldsOfTheKeyedRowAndLogFirst) {
    const qint64 invoiceRow = dao().upsertInvoice(invoice({"I1", local(2025, 6, 1, 10), InvoiceStatus::draft, 80.0}));
    // Built bare and not with invoice(), which would bring its own date, total and number. With
    // just the key, vendor and status present, the stored 80.0 and INV-I1 have to survive the
    // edit.
    InvoicesCompanion edit;
    edit.invoiceId = QStringLiteral("I1");
    edit.vendorId = kVendor;
    edit.status = InvoiceStatus::completed;
    EXPECT_EQ(dao().upsertInvoice(edit), invoiceRow);
    const auto stored = dao().getInvoiceById(kVendor, QStringLiteral("I1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, InvoiceStatus::completed);
    EXPECT_EQ(stored->totalAmount, 80.0);
    EXPECT_EQ(stored->invoiceNo, QStringLiteral("INV-I1"));

    const qint64 lineRow = dao().upsertLineItem(line("L1", "I1"));
    InvoiceLineItemsCompanion lineEdit = line("L1", "I1");
    // line() has filled in the product, so it is made absent again. An absent value leaves the
    // column alone, which is why PRD-1 is still there afterwards, while the duration becomes 30.
    lineEdit.productId = Value<QString>();
    lineEdit.durationDays = 30;
    EXPECT_EQ(dao().upsertLineItem(lineEdit), lineRow);
    EXPECT_EQ(dao().getLineItemByLineItemId("L1")->durationDays, 30);
    EXPECT_EQ(dao().getLineItemByLineItemId("L1")->productId, QStringLiteral("PRD-1"));

    const qint64 paymentRow = dao().upsertPayment(payment("PAY1", "I1"));
    // Neither vendor nor amount is named: the payment is found by its id, the amount stays 50.0,
    // and the vendor's count of one payment shows that the row kept its vendor.
    PaymentsCompanion paymentEdit;
    paymentEdit.paymentId = QStringLiteral("PAY1");
    paymentEdit.invoiceId = QStringLiteral("I1");
    paymentEdit.notes = std::optional<QString>(QStringLiteral("late"));
    EXPECT_EQ(dao().upsertPayment(paymentEdit), paymentRow);
    EXPECT_EQ(dao().getPaymentById("PAY1")->amount, 50.0);
    EXPECT_EQ(dao().getPaymentById("PAY1")->notes, QStringLiteral("late"));
    EXPECT_EQ(dao().getPaymentCount(kVendor), 1);

    const QString invoiceLine = QStringLiteral("InvoiceDao: [LOCAL DB] Upserting invoice I1 (Vendor: VEND-1)");
    const QString lineLine = QStringLiteral("InvoiceDao: [LOCAL DB] Upserting line item L1 for invoice I1");
    const QString paymentLine = QStringLiteral("InvoiceDao: [LOCAL DB] Upserting payment PAY1 for invoice I1");
    // Each upsert logs one line whether it inserts or updates, so the lines come in equal pairs.
    // The reads in between add nothing to this log.
    EXPECT_EQ(debugLines.take(), QStringList({invoiceLine, invoiceLine, lineLine, lineLine, paymentLine, paymentLine}));
}

// The ids are the same but the vendor differs. Such a write has to throw, since matching by key
// alone would let one vendor change another's bill, line or payment.
TEST_F(InvoiceDaoTest, RecordsOfOneVendorNeverRewriteAnothersRows) {
    add({{"I1", local(2025, 6, 1), InvoiceStatus::completed, 80.0, "Asha", {}, {}, "Cash", false, kOtherVendor}});
    dao().upsertLineItem(line("L1", "I1", kOtherVendor));
    dao().upsertPayment(payment("PAY1", "I1", kOtherVendor));

    // This line names kVendor while the stored L1 belongs to kOtherVendor; that mismatch alone is
    // what makes the call fail.
    InvoiceLineItemsCompanion lineEdit = line("L1", "I1");
    lineEdit.orderedQuantity = 9.0;
    EXPECT_THROW(dao().upsertLineItem(lineEdit), std::exception);
    PaymentsCompanion paymentEdit = payment("PAY1", "I1");
    paymentEdit.amount = 999.0;
    EXPECT_THROW(dao().upsertPayment(paymentEdit), std::exception);
    EXPECT_THROW(dao().upsertInvoice(invoice({"I1", local(2025, 6, 2), InvoiceStatus::cancelled, 1.0})),
                 std::exception);

    // The refused writes must leave no trace: the quantity is still 1.0 and not 9.0, the amount
    // 50.0 and not 999.0, the total 80.0 and not 1.0, and the line keeps its vendor.
    EXPECT_EQ(dao().getLineItemByLineItemId("L1")->orderedQuantity, 1.0);
    EXPECT_EQ(dao().getLineItemByLineItemId("L1")->vendorId, kOtherVendor);
    EXPECT_EQ(dao().getPaymentById("PAY1")->amount, 50.0);
    EXPECT_EQ(dao().getInvoiceById(kOtherVendor, "I1")->totalAmount, 80.0);

    // A record that names no vendor is matched by its key alone.
    InvoiceLineItemsCompanion unscoped;
    unscoped.lineItemId = QStringLiteral("L1");
    unscoped.invoiceId = QStringLiteral("I1");
    unscoped.refillAlertDismissed = true;
    dao().upsertLineItem(unscoped);
    EXPECT_TRUE(dao().getLineItemByLineItemId("L1")->refillAlertDismissed);
}

// The bad record sits between two good ones on purpose. L1 comes before the failure and would
// remain if the lines were written one by one without a common transaction; L3 comes after it and
// would appear if the bad record were merely skipped.
TEST_F(InvoiceDaoTest, PluralLineUpsertIsWrittenWholeOrNotAtAll) {
    // Has an invoice and a vendor but no line id, so there is no key to match or store it by.
    InvoiceLineItemsCompanion keyless;
    keyless.invoiceId = QStringLiteral("I1");
    keyless.vendorId = kVendor;
    EXPECT_THROW(dao().upsertLineItems({line("L1", "I1"), keyless, line("L3", "I1")}), std::exception);
    EXPECT_FALSE(dao().getLineItemByLineItemId("L1"));
    EXPECT_FALSE(dao().getLineItemByLineItemId("L3"));
    // The same two good lines go in without the bad one, which shows that the failed call left
    // nothing behind that blocks them.
    dao().upsertLineItems({line("L1", "I1"), line("L3", "I1")});
    EXPECT_EQ(dao().getLineItemsForInvoice(kVendor, QStringLiteral("I1")).size(), 2u);
}

// Histories have no id of their own in the record, so a row is recognised by its invoice, its time
// and, where given, its two statuses. The test needs all three rows to stay in place to the end,
// as the count depends on them.
TEST_F(InvoiceDaoTest, StatusChangesAreKnownByInvoiceTimeAndStatuses) {
    // The 250 milliseconds matter: the time is part of the key, and the look-up below tells apart
    // two moments one millisecond apart.
    const QDateTime at = local(2025, 6, 1, 9, 30, 0, 250);
    const qint64 first = dao().upsertStatusHistory(change("I1", at, InvoiceStatus::draft, InvoiceStatus::confirmed));
    // The same change again updates its row.
    InvoiceStatusHistoriesCompanion again = change("I1", at, InvoiceStatus::draft, InvoiceStatus::confirmed);
    again.isSynced = true;
    EXPECT_EQ(dao().upsertStatusHistory(again), first);
    // Another change of the same invoice in the same millisecond is a row of its own.
    const qint64 second =
        dao().upsertStatusHistory(change("I1", at, InvoiceStatus::confirmed, InvoiceStatus::completed));
    EXPECT_NE(second, first);
    // A record that does not name the statuses is matched by invoice and time.
    InvoiceStatusHistoriesCompanion note;
    note.invoiceId = QStringLiteral("I1");
    note.vendorId = kVendor;
    // One millisecond later, so that matching by invoice and time alone cannot hit either of the
    // two rows already stored at the earlier time.
    note.changedAt = at.addMSecs(1);
    const qint64 third = dao().upsertStatusHistory(note);
    note.notes = std::optional<QString>(QStringLiteral("checked"));
    EXPECT_EQ(dao().upsertStatusHistory(note), third);

    const auto historyRows = [&] {
        // Counts through plain SQL, across vendors and without the access object's own conditions,
        // so a stray duplicate could not be hidden by a filter.
        return conn().query(QStringLiteral("SELECT \"id\" FROM \"invoice_status_histories\"")).size();
    };
    // Five upserts have been made, but two of them repeated an earlier key, which leaves three
    // rows.
    EXPECT_EQ(historyRows(), 3u);
    const auto found = dao().getStatusHistoryByInvoiceAndTime(kVendor, "I1", at.toMSecsSinceEpoch() + 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->notes, QStringLiteral("checked"));
    // Two rows do exist for I1 at this time, but they belong to kVendor, so the other vendor has
    // to get nothing.
    EXPECT_FALSE(dao().getStatusHistoryByInvoiceAndTime(kOtherVendor, "I1", at.toMSecsSinceEpoch()));

    // The id given back by the upsert is the one this delete expects; the result is the number of
    // rows removed.
    EXPECT_EQ(dao().deleteStatusHistoryByRowId(first), 1);
    EXPECT_EQ(historyRows(), 2u);
}

// No delete cascades. Removing the lines of I1 and then I1 itself leaves its payment and its
// status history in place, so a caller who wants the whole bill gone has to delete each kind.
TEST_F(InvoiceDaoTest, HardDeletesRemoveOnlyWhatTheyName) {
    add({{"I1", local(2025, 6, 1), InvoiceStatus::completed}, {"I2", local(2025, 6, 1), InvoiceStatus::draft}});
    dao().upsertLineItems({line("L1", "I1"), line("L2", "I1"), line("L3", "I2")});
    dao().upsertPayment(payment("PAY1", "I1"));
    dao().upsertStatusHistory(change("I1", local(2025, 6, 1, 1), InvoiceStatus::draft, InvoiceStatus::completed));
    // Clears the lines logged by the three upserts above, so that the next check sees the delete's
    // line alone.
    debugLines.take();

    EXPECT_EQ(dao().deleteLineItemsForInvoice("I1"), 2);
    EXPECT_EQ(debugLines.take(),
              QStringList(QStringLiteral("InvoiceDao: [LOCAL DB] Deleting line items for invoice I1")));
    EXPECT_EQ(dao().deleteInvoiceById("I1"), 1); // whatever its status
    EXPECT_FALSE(dao().getInvoiceById(kVendor, "I1"));
    EXPECT_TRUE(dao().getInvoiceById(kVendor, "I2"));
    // Asking for both bills shows both sides at once: the two lines of I1 are gone and the one
    // line of I2 is still there.
    EXPECT_EQ(invoiceIds(dao().getLineItemsForInvoices(kVendor, {"I1", "I2"})), QStringList({"I2"}));
    EXPECT_TRUE(dao().getPaymentById("PAY1"));
    // A starting time of 0 shuts out no row with a later change time, so this serves as a read of
    // the vendor's whole history.
    EXPECT_EQ(dao().getStatusHistoriesModifiedSince(kVendor, 0).size(), 1u);
}

// The seven bills sit on the edges of the conditions: A on the first midnight of March, D one
// millisecond before it, B and C half a second apart in the last second of the month, E deleted, F
// of another vendor, and G with "cash" in lower case and the same amount as D.
TEST_F(InvoiceDaoTest, SearchFiltersOrdersAndPages) {
    add({
        {"A", local(2025, 3, 1, 0, 0, 0, 0), InvoiceStatus::completed, 500.0, "Asha Rao", "98450 10001", "INV-100",
         "Cash"},
        {"B", local(2025, 3, 31, 23, 59, 59, 0), InvoiceStatus::draft, 50.0, "bharat", {}, "INV-101", "UPI"},
        {"C", local(2025, 3, 31, 23, 59, 59, 500), InvoiceStatus::cancelled, 1500.0, "Chitra", "080 555", "INV-102",
         "Card"},
        {"D", local(2025, 2, 28, 23, 59, 59, 999), InvoiceStatus::completed, 250.0, "Dinesh", {}, "X_7", "Cash"},
        {"E", local(2025, 3, 15, 12), InvoiceStatus::completed, 999.0, "Asha Rao", {}, "INV-104", "Cash", true},
        {"F",
         local(2025, 3, 10, 8),
         InvoiceStatus::completed,
         75.0,
         "Farah",
         {},
         "INV-105",
         "Cash",
         false,
         kOtherVendor},
        {"G", local(2025, 3, 20, 18), InvoiceStatus::confirmed, 250.0, "asha", "98450 10007", "INV-106", "cash"},
    });
    using Filters = InvoiceSearchFilters;
    // The times of day would give wrong results if taken as they stand: 15:00 on the 1st is after
    // A, and 01:00 on the 31st is before B and C. All three are expected, so the range has to be
    // widened to whole days, while D on 28 February stays out.
    const Filters march{.dateRange = Filters::DateRange{local(2025, 3, 1, 15), local(2025, 3, 31, 1)}};
    // One search and the ids it should give, in order. When the sort is by customer name, the
    // expected list holds names in place of ids.
    struct Case {
        const char* what;
        QString query;
        Filters filters;
        InvoiceSearchPage page;
        int limit;
        QStringList expected;
    };
    // The query works as a pattern inside name, number or phone. A single blank finds A by "Asha
    // Rao", C by "080 555" and G by "98450 10007", but not B or D, which have none. In "INV_10"
    // the underscore stands for the hyphen, so D with number X_7 drops out. Without a page setting
    // the order is newest first, so a new bill in this data has to be placed by date in most of
    // the lists.
    const std::vector<Case> cases = {
        {"no query, newest first, deleted and other vendor left out", "", {}, {}, 20, {"C", "B", "G", "A", "D"}},
        {"a blank matches names and phones with a blank", " ", {}, {}, 20, {"C", "G", "A"}},
        {"a percent sign matches everything", "%", {}, {}, 20, {"C", "B", "G", "A", "D"}},
        {"an underscore matches any character", "INV_10", {}, {}, 20, {"C", "B", "G", "A"}},
        {"the name ignores ASCII case", "ASHA", {}, {}, 20, {"G", "A"}},
        {"the invoice number", "X_7", {}, {}, 20, {"D"}},
        {"the phone", "10007", {}, {}, 20, {"G"}},
        {"the range runs from midnight of its first day up to the midnight after its last",
         "",
         march,
         {},
         20,
         {"C", "B", "G", "A"}},
        {"payment mode All adds no condition",
         "",
         {.paymentMode = QStringLiteral("All")},
         {},
         20,
         {"C", "B", "G", "A", "D"}},
        {"payment mode is exact", "", {.paymentMode = QStringLiteral("cash")}, {}, 20, {"G"}},
        {"amount bounds include their ends", "", {.minAmount = 250.0, .maxAmount = 500.0}, {}, 20, {"G", "A", "D"}},
        {"status", "", {.status = InvoiceStatus::completed}, {}, 20, {"A", "D"}},
        {"by amount ascending",
         "",
         {},
         {.sortBy = QStringLiteral("totalAmount"), .ascending = true},
         20,
         {"B", "D", "G", "A", "C"}},
        {"by customer name descending, byte order",
         "",
         {},
         {.sortBy = QStringLiteral("customerName")},
         20,
         {"bharat", "asha", "Dinesh", "Chitra", "Asha Rao"}},
        {"an unknown sort key orders by date",
         "",
         {},
         {.sortBy = QStringLiteral("invoiceNo"), .ascending = true},
         20,
         {"D", "A", "G", "B", "C"}},
        {"a limit", "", {}, {}, 2, {"C", "B"}},
    };
    for (const Case& c : cases) {
        const auto rows = dao().searchInvoices(c.limit, c.query, kVendor, c.filters, c.page);
        // Compared without sorting, since the order is part of what is tested. Under the name
        // sort, lower case comes after upper case in byte order, so descending gives bharat and
        // asha before Dinesh.
        QStringList got;
        for (const InvoiceRow& r : rows)
            got << (c.page.sortBy == QLatin1String("customerName") ? r.customerName : r.invoiceId);
        EXPECT_EQ(got, c.expected) << c.what;
    }
    // Page after page, each begun after the last row of the one before, gives the whole list once
    // in every order, across ties (G and D cost the same).
    for (const InvoiceSearchPage& order : {InvoiceSearchPage{}, InvoiceSearchPage{.ascending = true},
                                          InvoiceSearchPage{.sortBy = QStringLiteral("totalAmount"), .ascending = true},
                                          InvoiceSearchPage{.sortBy = QStringLiteral("totalAmount")},
                                          InvoiceSearchPage{.sortBy = QStringLiteral("customerName")}})
        for (const int size : {1, 2}) {
            // Names the order and page size in a failure message, as the same assertions run for
            // ten combinations.
            SCOPED_TRACE(order.sortBy.toStdString() + (order.ascending ? " ascending" : " descending") + ", pages of " +
                         std::to_string(size));
            // The list read in one go, with a limit well above the five rows, is the standard for
            // the paged reading.
            QStringList whole;
            for (const InvoiceRow& r : dao().searchInvoices(20, "", kVendor, {}, order)) whole << r.invoiceId;
            QStringList paged;
            // Starts as a copy of the order with no key yet, so the first read begins at the top;
            // sort and direction have to stay the same from page to page, or the key would point
            // into another order.
            InvoiceSearchPage page = order;
            // Pages of one need six reads, five with a row and one empty that ends the loop. The
            // limit of ten stops the loop if the key should fail to move on, and the comparison
            // below then reports it.
            for (int guard = 0; guard < 10; ++guard) {
                const auto rows = dao().searchInvoices(size, "", kVendor, {}, page);
                if (rows.empty()) break;
                for (const InvoiceRow& r : rows) paged << r.invoiceId;
                const InvoiceRow& last = rows.back();
                // The key has to hold the last row's value in the very column that is sorted on; a
                // date given for an amount order would compare unlike things. Orders other than by
                // amount or name go by date.
                const SqlValue value = order.sortBy == QLatin1String("totalAmount")    ? SqlValue(last.totalAmount)
                                       : order.sortBy == QLatin1String("customerName") ? SqlValue(last.customerName)
                                                                                       : SqlValue(last.invoiceDate);
                // The id beside the value settles ties. G and D both cost 250.0, so with pages of
                // one the value alone could not say whether the other of the two had been given
                // already: it would be repeated or skipped.
                page.after = PageKey{{value, last.invoiceId}};
            }
            EXPECT_EQ(paged, whole);
            // Keeps the comparison from passing on two empty lists: of the seven bills, E is
            // deleted and F is another vendor's, which leaves five.
            EXPECT_EQ(whole.size(), 5);
        }
}

// The amounts are chosen so that a wrong sum shows which bill slipped in: 103.75 would mean the
// cancelled one was counted, 120.25 the draft, 107.25 the other vendor's, 1100.25 the deleted one.
TEST_F(InvoiceDaoTest, RevenueSumsWhatTheSearchFindsLeavingOutDraftsAndCancelledBills) {
    add({
        {"A", local(2025, 3, 1), InvoiceStatus::completed, 100.25},
        {"B", local(2025, 3, 2), InvoiceStatus::draft, 20.0},
        {"C", local(2025, 3, 3), InvoiceStatus::cancelled, 3.5},
        {"D", local(2025, 3, 4), InvoiceStatus::completed, 1000.0, "Walk-in", {}, {}, "Cash", true},
        {"E", local(2025, 3, 5), InvoiceStatus::completed, 7.0, "Walk-in", {}, {}, "Cash", false, kOtherVendor},
    });
    EXPECT_DOUBLE_EQ(dao().getTotalRevenue(kVendor, ""), 100.25);
    EXPECT_DOUBLE_EQ(dao().getTotalRevenue(kVendor, "", {.status = InvoiceStatus::completed}), 100.25);
    // Asking for a status by name lifts the usual exclusion: drafts are left out of the plain sum,
    // yet a filter for drafts gives their 20.0.
    EXPECT_DOUBLE_EQ(dao().getTotalRevenue(kVendor, "", {.status = InvoiceStatus::draft}), 20.0);
    // With nothing found the sum is 0.0 and not an error or a null.
    EXPECT_DOUBLE_EQ(dao().getTotalRevenue(kVendor, "no such customer"), 0.0);
}

// A lies exactly on the start and B exactly on the end, and both are expected, so the range
// includes its two ends; E, one millisecond later, is out. C and D differ from the rest by status,
// F by vendor.
TEST_F(InvoiceDaoTest, ReportQueriesByPeriodStatusAndUser) {
    const QDateTime from = local(2025, 4, 1), to = local(2025, 4, 30, 23, 59, 59);
    std::vector<Invoice> invoices = {
        {"A", from, InvoiceStatus::completed},
        {"B", to, InvoiceStatus::delivered, 10.0, "x", {}, {}, "Cash", true},
        {"C", local(2025, 4, 10), InvoiceStatus::draft},
        {"D", local(2025, 4, 11), InvoiceStatus::cancelled},
        {"E", to.addMSecs(1), InvoiceStatus::completed},
        {"F", local(2025, 4, 12), InvoiceStatus::confirmed, 10.0, "x", {}, {}, "Cash", false, kOtherVendor},
    };
    add(invoices);
    // One record is reused with a new id for each bill. As it holds just the key, the vendor and
    // the user, each upsert adds the user and keeps the date, status and deleted mark that add()
    // stored.
    InvoicesCompanion byUser;
    byUser.invoiceId = QStringLiteral("A");
    byUser.vendorId = kVendor;
    byUser.userId = QStringLiteral("u1");
    dao().upsertInvoice(byUser);
    byUser.invoiceId = QStringLiteral("B");
    dao().upsertInvoice(byUser);
    byUser.invoiceId = QStringLiteral("C");
    dao().upsertInvoice(byUser);

    // Each query is kept as a function, so that the three methods with their different arguments
    // run through the same check. They capture by reference and have to be run while from and to
    // are alive, as they are here.
    struct Case {
        const char* what;
        std::function<std::vector<InvoiceRow>()> run;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"in range: live, no drafts or cancelled",
         [&] { return dao().getInvoicesInDateRange(kVendor, from, to); },
         {"A"}},
        {"active in range: deleted included",
         [&] { return dao().getActiveInvoicesInDateRange(kVendor, from, to); },
         {"A", "B"}},
        {"one user's in range: live, drafts left out",
         [&] { return dao().getUserInvoicesInDateRange(kVendor, "u1", from, to); },
         {"A"}},
    };
    // Sorted first, because the cases test which bills are found and not their order.
    for (const Case& c : cases) EXPECT_EQ(sorted(invoiceIds(c.run())), c.expected) << c.what;
}

// The expected ids are gathered from the table itself: a row needs a balance above zero and must
// not be cancelled. B shows that half a unit on a draft is enough, C that a deleted bill still
// counts, E and F that zero and an overpayment of 5.0 do not.
TEST_F(InvoiceDaoTest, PendingBalanceKeepsDraftsAndDeletedButNotCancelled) {
    struct Row {
        const char* id;
        InvoiceStatus status;
        double balance;
        bool deleted;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"A", InvoiceStatus::completed, 10.0, false, true}, {"B", InvoiceStatus::draft, 0.5, false, true},
        {"C", InvoiceStatus::completed, 20.0, true, true},  {"D", InvoiceStatus::cancelled, 30.0, false, false},
        {"E", InvoiceStatus::completed, 0.0, false, false}, {"F", InvoiceStatus::completed, -5.0, false, false},
    };
    QStringList expected;
    for (const Row& r : rows) {
        InvoicesCompanion c = invoice({r.id, local(2025, 1, 1), r.status});
        // Set after invoice() has filled the record, which leaves the balance absent and the
        // deleted mark false.
        c.balanceAmount = r.balance;
        c.isDeleted = r.deleted;
        dao().upsertInvoice(c);
        if (r.expected) expected << QString::fromLatin1(r.id);
    }
    EXPECT_EQ(sorted(invoiceIds(dao().getInvoicesWithPendingBalance(kVendor))), expected);
}

// Deliveries depend on the present status, picks do not. B has a delivery time in May but has
// moved on to completed, so it is no delivery, though it is a pick; E is cancelled and still
// counts as picked.
TEST_F(InvoiceDaoTest, DeliveryAndPickCountsOfAUser) {
    const QDateTime from = local(2025, 5, 1), to = local(2025, 5, 31, 23, 59, 59);
    struct Row {
        const char* id;
        InvoiceStatus status;
        const char* courier;
        std::optional<QDateTime> deliveredAt;
        const char* picker;
        std::optional<QDateTime> pickedAt;
    };
    // A uses both ends of the period, delivered at its start and picked at its end. C is delivered
    // one millisecond too late and D picked one too early. F would count for both if it were not
    // deleted, and D's delivery belongs to u2.
    const std::vector<Row> rows = {
        {"A", InvoiceStatus::delivered, "u1", from, "u1", to},
        {"B", InvoiceStatus::completed, "u1", local(2025, 5, 5), "u1", local(2025, 5, 5)}, // moved on from delivered
        {"C", InvoiceStatus::delivered, "u1", to.addMSecs(1), "u1", std::nullopt},
        {"D", InvoiceStatus::delivered, "u2", local(2025, 5, 6), "u1", from.addMSecs(-1)},
        {"E", InvoiceStatus::cancelled, "u1", std::nullopt, "u1", local(2025, 5, 7)},
        {"F", InvoiceStatus::delivered, "u1", local(2025, 5, 8), "u1", local(2025, 5, 8)}, // deleted below
    };
    for (const Row& r : rows) {
        InvoicesCompanion c = invoice({r.id, local(2025, 5, 1), r.status});
        c.deliveryPersonId = std::optional<QString>(QString::fromLatin1(r.courier));
        c.deliveredAt = r.deliveredAt;
        c.pickerUserId = std::optional<QString>(QString::fromLatin1(r.picker));
        c.pickedAt = r.pickedAt;
        // Compared through std::string because the id is a plain character pointer, and == on two
        // of those would compare addresses and not text.
        c.isDeleted = r.id == std::string("F");
        dao().upsertInvoice(c);
    }
    EXPECT_EQ(dao().countDeliveredInvoices(kVendor, "u1", from, to), 1); // A
    EXPECT_EQ(dao().countDeliveredInvoices(kVendor, "u2", from, to), 1); // D
    EXPECT_EQ(dao().countPickedInvoices(kVendor, "u1", from, to), 3);    // A, B, E
    EXPECT_EQ(dao().countPickedInvoices(kOtherVendor, "u1", from, to), 0);
}

// C and D are later than B but confirmed and cancelled, so the last completed bill is B of 5
// January. The second half then uses bill A to hang the product's lines on.
TEST_F(InvoiceDaoTest, LastCompletedInvoiceOfACustomerAndRecentSalesOfAProduct) {
    std::vector<Invoice> invoices = {
        {"A", local(2025, 1, 1), InvoiceStatus::completed},
        {"B", local(2025, 1, 5), InvoiceStatus::completed},
        {"C", local(2025, 1, 9), InvoiceStatus::confirmed},
        {"D", local(2025, 1, 10), InvoiceStatus::cancelled},
    };
    for (const Invoice& i : invoices) {
        InvoicesCompanion c = invoice(i);
        c.customerId = QStringLiteral("CUST-1");
        dao().upsertInvoice(c);
    }
    const auto last = dao().getLastInvoiceForCustomer(kVendor, "CUST-1");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->invoiceId, QStringLiteral("B"));
    EXPECT_FALSE(dao().getLastInvoiceForCustomer(kVendor, "CUST-2"));

    conn().transaction([&] {
        for (int i = 0; i < 12; ++i) {
            InvoiceLineItemsCompanion c = line(numbered("L", i), "A");
            // One minute apart, so that the newest-first order of the lines is certain and does
            // not rest on the time at which the test wrote them.
            c.createdAt = local(2025, 1, 1).addSecs(i * 60);
            dao().upsertLineItem(c);
        }
    });
    const auto sales = dao().getProductSales(kVendor, "PRD-1");
    // Twelve lines are stored and the read stops at ten: the newest is number 11 and the oldest
    // given is number 2, which leaves out 0 and 1.
    ASSERT_EQ(sales.size(), 10u);
    EXPECT_EQ(sales.front().lineItemId, numbered("L", 11));
    EXPECT_EQ(sales.back().lineItemId, numbered("L", 2));
}

// The work is split over two calls. The line query looks at the line alone, with a duration above
// zero and an alert not dismissed; the state of the bill is checked afterwards, by passing the
// bills' ids to the second query.
TEST_F(InvoiceDaoTest, RefillLinesAndTheirCompletedInvoices) {
    add({{"A", local(2025, 1, 1), InvoiceStatus::completed},
         {"B", local(2025, 1, 1), InvoiceStatus::confirmed},
         {"C", local(2025, 1, 1), InvoiceStatus::completed, 1.0, "x", {}, {}, "Cash", true}});
    struct Line {
        const char* id;
        const char* invoice;
        int days;
        bool dismissed;
    };
    for (const Line& l : std::vector<Line>{{"L1", "A", 30, false},
                                           {"L2", "A", 0, false},
                                           {"L3", "B", 10, false},
                                           {"L4", "C", 10, false},
                                           {"L5", "A", 30, true}}) {
        InvoiceLineItemsCompanion c = line(l.id, l.invoice);
        c.durationDays = l.days;
        c.refillAlertDismissed = l.dismissed;
        dao().upsertLineItem(c);
    }
    QStringList lineIds, ofInvoices;
    for (const InvoiceLineItemRow& r : dao().getRefillableLineItems(kVendor)) {
        lineIds << r.lineItemId;
        ofInvoices << r.invoiceId;
    }
    // L2 drops out for its zero days and L5 for its dismissed alert. L3 and L4 stay although their
    // bills are confirmed and deleted.
    EXPECT_EQ(sorted(lineIds), QStringList({"L1", "L3", "L4"}));
    // From bills A, B and C just A is left: B is not completed and C is deleted.
    EXPECT_EQ(invoiceIds(dao().getCompletedInvoicesByIds(kVendor, ofInvoices)), QStringList({"A"}));
    EXPECT_TRUE(dao().getCompletedInvoicesByIds(kVendor, {}).empty());
}

// Long id lists cannot be bound in one statement, so the reads have to work piece by piece and
// still give each row once. The counts show rows lost between pieces as well as rows given twice.
TEST_F(InvoiceDaoTest, IdListsPastTheBoundValueLimit) {
    QStringList ids;
    conn().transaction([&] {
        for (int i = 0; i < 1100; ++i) {
            const QString id = numbered("I", i);
            ids << id;
            dao().upsertInvoice(invoice({id, local(2025, 1, 1), InvoiceStatus::completed}));
            dao().upsertLineItem(line(numbered("L", i), id));
            PaymentsCompanion p = payment(numbered("P", i), id);
            // Odd numbers are deleted, which leaves 550 of the 1100 payments live.
            p.isDeleted = i % 2 == 1;
            dao().upsertPayment(p);
        }
        // Hangs on a bill that is in the list but belongs to the other vendor; if the vendor
        // condition were missing, the line count would be 1101.
        dao().upsertLineItem(line("L-other", numbered("I", 3), kOtherVendor));
    });
    debugLines.take();
    // The repeat stands at the very end, far from its first place, so the two can fall into
    // different pieces of the list. Without care for that, line and bill number 5 would come twice
    // and the counts would be 1101.
    ids << numbered("I", 5); // repeated
    EXPECT_EQ(dao().getLineItemsForInvoices(kVendor, ids).size(), 1100u);
    EXPECT_EQ(dao().getPaymentsByInvoiceIds(kVendor, ids).size(), 550u); // live ones only
    EXPECT_EQ(dao().getCompletedInvoicesByIds(kVendor, ids).size(), 1100u);
    EXPECT_TRUE(dao().getLineItemsForInvoices(kVendor, {}).empty());
    EXPECT_TRUE(dao().getPaymentsByInvoiceIds(kVendor, {}).empty());
}

// The narrow reads are checked against the full-row reads of the same data, so the two have to
// agree on which rows they select as well as on the values. A change to the conditions of one
// needs the same change in the other.
TEST_F(InvoiceDaoTest, TaxReadsGiveWhatTheWholeRowsHoldInTheirColumns) {
    const QDateTime from = local(2025, 4, 1), to = local(2025, 4, 30, 23, 59, 59);
    QStringList ids;
    conn().transaction([&] {
        // Past one chunk of ids, bills of one to three lines, so that no bill's id is carried onto
        // the next one's lines.
        for (int i = 0; i < 600; ++i) {
            const QString id = numbered("I", i);
            ids << id;
            // One bill a minute from the start of April, 599 minutes at most, so all 600 lie
            // within the range and no two share a time.
            InvoicesCompanion c = invoice({id, from.addSecs(i * 60), InvoiceStatus::completed, 10.0 + i});
            c.customerId = numbered("C", i % 5);
            // Odd bills have neither tax number nor state, so present and missing values alternate
            // and a value carried over from the bill before would show.
            if (i % 2 == 0) {
                c.customerGst = QStringLiteral("29ABCDE1234F1ZW");
                c.deliveryState = QStringLiteral("Kerala");
            }
            dao().upsertInvoice(c);
            // One, two and three lines in turn, so 600 bills make 200 x (1 + 2 + 3) = 1200 lines.
            for (int n = 0; n < 1 + i % 3; ++n) {
                InvoiceLineItemsCompanion l = line(numbered(id + "-L", n), id);
                l.productId = numbered("P", (i + n) % 7);
                l.productName = numbered("Product ", (i + n) % 7);
                // The first line of a bill has a code and the later ones an empty text, so a
                // bill's second line would show a code left over from the first.
                l.hsnCode = n == 0 ? QStringLiteral("3004") : QString();
                l.unit = QStringLiteral("strip");
                // The figures differ by bill or by line, so two columns read in the wrong order
                // would not match. Only cgst and sgst are equal to each other.
                l.deliveredQuantity = n + 0.5;
                l.amount = i * 1.25 + n;
                l.gstRate = 5.0 * n;
                l.cgst = l.sgst = i * 0.03;
                l.igst = n * 0.1;
                dao().upsertLineItem(l);
            }
        }
        // A draft, a bill of the other vendor and, below, the other vendor's line on bill 3 must
        // all stay out; the counts of 600 and 1200 leave no room for them.
        dao().upsertInvoice(invoice({"DRAFT", from, InvoiceStatus::draft}));
        dao().upsertInvoice(invoice({"ELSEWHERE", from, InvoiceStatus::completed, 1, "x", {}, {}, "Cash", false,
                                     kOtherVendor}));
        dao().upsertLineItem(line("L-other", numbered("I", 3), kOtherVendor));
    });
    debugLines.take();

    const std::vector<InvoiceRow> whole = dao().getInvoicesInDateRange(kVendor, from, to);
    std::vector<InvoiceTaxRow> bills;
    TextPool billTexts;
    // The rows are handed over one at a time and moved into the list, in the order of the full
    // read, since the loop below compares them by position.
    dao().forEachTaxInvoiceInDateRange(
        kVendor, from, to, [&](InvoiceTaxRow&& b) { bills.push_back(std::move(b)); }, &billTexts);
    // These two checks stop the test on a wrong count: the loop indexes both lists by the same
    // number and would run past the end of a shorter one.
    ASSERT_EQ(whole.size(), 600u);
    ASSERT_EQ(bills.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const InvoiceRow& w = whole[i];
        const InvoiceTaxRow& b = bills[i];
        EXPECT_EQ(std::tie(b.invoiceId, b.invoiceNo, b.invoiceDate, b.customerId, b.customerName, b.customerGst,
                           b.deliveryState, b.totalAmount),
                  std::tie(w.invoiceId, w.invoiceNo, w.invoiceDate, w.customerId, w.customerName, w.customerGst,
                           w.deliveryState, w.totalAmount))
            << w.invoiceId.toStdString();
    }

    using Line = std::tuple<QString, QString, QString, QString, QString, double, double, double, double, double, double>;
    // Tuples compare field by field from the left, which gives both lists the same sorted order
    // without a comparison function.
    std::vector<Line> expected, read;
    for (const InvoiceLineItemRow& l : dao().getLineItemsForInvoices(kVendor, ids))
        expected.emplace_back(l.invoiceId, l.productId, l.productName, l.hsnCode, l.unit, l.deliveredQuantity, l.amount,
                              l.gstRate, l.cgst, l.sgst, l.igst);
    TextPool lineTexts;
    dao().forEachTaxLineOfInvoices(
        kVendor, ids,
        [&](InvoiceLineTaxRow&& l) {
            read.emplace_back(l.invoiceId, l.productId, l.productName, l.hsnCode, l.unit, l.deliveredQuantity, l.amount,
                              l.gstRate, l.cgst, l.sgst, l.igst);
        },
        &lineTexts);
    ASSERT_EQ(expected.size(), 1200u);
    // Lines are compared as a set, because no order is asked of the two line reads. Exact equality
    // of the doubles is fair here, as both sides read the same stored values and compute nothing.
    std::sort(expected.begin(), expected.end());
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, expected);
}

// Unlike the lines of the tax read, these rows have to come in exactly the order of the full read,
// so neither list is sorted before the comparison.
TEST_F(InvoiceDaoTest, ModeReadsGiveTheRangesSalesInTheOrderOfTheWholeRows) {
    const QDateTime from = local(2025, 4, 1), to = local(2025, 4, 30, 23, 59, 59);
    conn().transaction([&] {
        // Written neither in date order nor in id order, so the order the rows come in is the
        // engine's own; both ends of the range are included.
        for (int i = 0; i < 40; ++i) {
            // Bills 0 and 1 sit on the two ends of the range. The others are spread by whole
            // hours: i = 2 falls on hour 14, i = 3 on hour 21, i = 6 on hour 2. As 7 and 40 share
            // no factor, no two get the same hour.
            const QDateTime at = i == 0 ? from : i == 1 ? to : from.addSecs(((i * 7) % 40) * 3600);
            // The ids run 0, 13, 26, 39, 12 and so on; 13 and 40 share no factor, so each of the
            // forty is used once and no upsert overwrites an earlier bill. Each total is different
            // too, so two swapped rows would be noticed.
            InvoicesCompanion c = invoice({numbered("M", (i * 13) % 40), at, InvoiceStatus::completed, 10.25 + i, "x",
                                           {}, {}, i % 3 == 0 ? QStringLiteral("UPI") : QStringLiteral(" cash ")});
            c.userId = numbered("U", i % 4);
            dao().upsertInvoice(c);
        }
        // Six bills that must not appear, each for one reason: draft, cancelled, deleted, a
        // millisecond before the range, a millisecond after it, and another vendor's.
        dao().upsertInvoice(invoice({"DRAFT", from, InvoiceStatus::draft}));
        dao().upsertInvoice(invoice({"CANCELLED", from, InvoiceStatus::cancelled}));
        dao().upsertInvoice(invoice({"DELETED", from, InvoiceStatus::completed, 1, "x", {}, {}, "Cash", true}));
        dao().upsertInvoice(invoice({"BEFORE", from.addMSecs(-1), InvoiceStatus::completed}));
        dao().upsertInvoice(invoice({"AFTER", to.addMSecs(1), InvoiceStatus::completed}));
        dao().upsertInvoice(invoice({"ELSEWHERE", from, InvoiceStatus::completed, 1, "x", {}, {}, "Cash", false,
                                     kOtherVendor}));
    });
    debugLines.take();

    using Sale = std::tuple<QString, QString, double>;
    // The mode is compared as stored, so " cash " has to come through with its blanks; neither
    // read may trim it.
    std::vector<Sale> expected, read;
    for (const InvoiceRow& w : dao().getInvoicesInDateRange(kVendor, from, to))
        expected.emplace_back(w.userId, w.paymentMode, w.totalAmount);
    TextPool texts;
    dao().forEachModeInvoiceInDateRange(
        kVendor, from, to, [&](InvoiceModeRow&& b) { read.emplace_back(b.userId, b.paymentMode, b.totalAmount); },
        &texts);
    // Forty and not forty-six: the count shows that none of the six left-out bills is in the
    // standard itself, which the comparison alone could not tell.
    ASSERT_EQ(expected.size(), 40u);
    EXPECT_EQ(read, expected);
}

// The highest number has to be found by value and not by text. As text "999999" sorts after
// "1000000", so a plain text maximum would stick at 999999 and the number after it would be given
// out twice.
TEST_F(InvoiceDaoTest, HighestRunningNumberOfASeriesOfEitherFormWhateverItsWidthOrState) {
    // Vendor and deleted have defaults, so most cases give the number alone.
    struct Stored {
        const char* number;
        QString vendor = kVendor;
        bool deleted = false;
    };
    struct Case {
        const char* name;
        std::vector<Stored> stored;
        QString series;
        qint64 highest;
    };
    // The series text ends with the slash. This keeps ABCD/2627/ and ABC/CN2627/ apart from it,
    // both of which begin with ABC.
    const QString mine = QStringLiteral("ABC/2627/");
    // Deleted bills count, since their numbers have been used: with 4 live and 42 deleted the
    // answer is 42. A series with no bill gives 0. In the mixed case each stranger has a number
    // above 5, so any one that got in would change the result.
    const std::vector<Case> cases = {
        {"no bills", {}, mine, 0},
        {"one bill", {{"ABC/2627/000007"}}, mine, 7},
        {"past six digits", {{"ABC/2627/999999"}, {"ABC/2627/1000000"}}, mine, 1000000},
        {"deleted bills count", {{"ABC/2627/000004"}, {"ABC/2627/000042", kVendor, true}}, mine, 42},
        {"other terminals, years, kinds, vendors and forms",
         {{"ABC/2627/000005"},
          {"XYZ/2627/000500"},
          {"ABC/2526/000600"},
          {"ABC/CN2627/00700"},
          {"ABC/2627/000900", kOtherVendor},
          {"ABCD/2627/000800"},
          {"VEND-1-ABC-PH/2612/0950"},
          {"INV-0600"}},
         mine,
         5},
        // A number of the earlier form is read the same way: its series ends after its month.
        {"the earlier form", {{"VEND-1-ABC-PH/2612/0031"}, {"VEND-1-ABC-PH/2612/0030"}, {"VEND-1-ABC-PH/2701/0090"}},
         QStringLiteral("VEND-1-ABC-PH/2612/"), 31},
    };
    for (const Case& kase : cases) {
        // The ids start again at zero for each case, so without emptying the table the bills of a
        // longer case before would remain and raise the highest number. WHERE 1 holds for every
        // row.
        conn().execute(QStringLiteral("DELETE FROM invoices WHERE 1"));
        int n = 0;
        std::vector<Invoice> rows;
        for (const Stored& s : kase.stored)
            rows.push_back({numbered("I", n++), local(2026, 12, 1), InvoiceStatus::completed, 100.0,
                            QStringLiteral("Walk-in"), std::nullopt, QString::fromLatin1(s.number),
                            QStringLiteral("Cash"), s.deleted, s.vendor});
        add(rows);
        EXPECT_EQ(document_series::highest(conn(), document_series::kInvoices, kVendor, kase.series), kase.highest)
            << kase.name;
    }
    // Made with the file, so that the look-up is a seek and not a read of every bill.
    EXPECT_EQ(conn()
                  .queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
                               {QString::fromLatin1(document_series::kInvoices.index)})
                  .integer(),
              1);
}

// A row belongs to the change set if it was changed after the given time or is not yet synced. The
// limit itself is not included: A, synced and changed exactly then, is out, while B at the same
// time is in because it is unsynced, and C is in by one millisecond. D is old and deleted but
// unsynced, so deletions reach the set as well.
TEST_F(InvoiceDaoTest, CountsIncludeDeletedRowsAndChangeSetsHoldUnsyncedOnes) {
    const qint64 since = local(2025, 7, 1, 12).toMSecsSinceEpoch();
    struct Row {
        const char* id;
        qint64 modifiedAt;
        bool synced;
        bool deleted;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"A", since, true, false, false},    {"B", since, false, false, true},    {"C", since + 1, true, false, true},
        {"D", since - 5, false, true, true}, {"E", since - 5, true, true, false},
    };
    QStringList expected;
    // Each row of the table is written as a bill, a payment and a history with the same marks, so
    // the three kinds are held to one rule.
    for (const Row& r : rows) {
        InvoicesCompanion c = invoice({r.id, local(2025, 7, 1)});
        c.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(r.modifiedAt);
        c.isSynced = r.synced;
        c.isDeleted = r.deleted;
        dao().upsertInvoice(c);
        // The payment takes the bill's id as its own, so one expected list serves for both.
        PaymentsCompanion p = payment(r.id, r.id);
        p.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(r.modifiedAt);
        p.isSynced = r.synced;
        p.isDeleted = r.deleted;
        dao().upsertPayment(p);
        InvoiceStatusHistoriesCompanion h =
            change(r.id, local(2025, 7, 1), InvoiceStatus::draft, InvoiceStatus::completed);
        h.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(r.modifiedAt);
        h.isSynced = r.synced;
        dao().upsertStatusHistory(h);
        if (r.expected) expected << QString::fromLatin1(r.id);
    }
    add({{"X", local(2025, 7, 1), InvoiceStatus::completed, 1.0, "x", {}, {}, "Cash", false, kOtherVendor}});

    EXPECT_EQ(sorted(invoiceIds(dao().getInvoicesModifiedSince(kVendor, since))), expected);
    EXPECT_EQ(sorted(invoiceIds(dao().getPaymentsModifiedSince(kVendor, since))), expected);
    // Histories are given no deleted mark here; D is still expected, because being unsynced is
    // enough.
    EXPECT_EQ(sorted(invoiceIds(dao().getStatusHistoriesModifiedSince(kVendor, since))), QStringList({"B", "C", "D"}));
    // From time 0 all five bills come back, the synced ones too, which makes this a full read.
    EXPECT_EQ(dao().getInvoicesModifiedSince(kVendor, 0).size(), rows.size());
    EXPECT_EQ(dao().getInvoiceCount(kVendor), 5);
    EXPECT_EQ(dao().getPaymentCount(kVendor), 5);
    EXPECT_EQ(dao().getInvoiceCount(kOtherVendor), 1);
    EXPECT_EQ(dao().getAllInvoices(kVendor, 10).size(), 5u); // deleted ones too
}

// The lines' own upsert has already finished when the exception comes, and still its rows have to
// go. A write inside a caller's transaction must therefore not be made final before the caller's
// transaction ends.
TEST_F(InvoiceDaoTest, AServiceTransactionThatFailsLeavesNothing) {
    EXPECT_THROW(conn().transaction([&] {
        dao().upsertInvoice(invoice({"I1", local(2025, 1, 1)}));
        dao().upsertLineItems({line("L1", "I1"), line("L2", "I1")});
        dao().upsertPayment(payment("PAY1", "I1"));
        // Stands for a later step of a sale failing after the bill is written. The exception has
        // to reach the caller with its type unchanged, as well as undoing the writes.
        throw AppException(QStringLiteral("stock ran out"));
    }),
                 AppException);
    EXPECT_EQ(dao().getInvoiceCount(kVendor), 0);
    EXPECT_TRUE(dao().getLineItemsForInvoice(kVendor, "I1").empty());
    EXPECT_EQ(dao().getPaymentCount(kVendor), 0);
}

} // namespace
