#include <functional>
#include <gtest/gtest.h>

#include "database/daos/challan_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/returns_dao.h"
#include "services/merge/catalogue_fixture.h"
#include "support/log_capture.h"

using namespace merge_test;

namespace {

QJsonObject line(const QString& id, const QString& invoiceId, const QString& batchId, double quantity) {
    return QJsonObject{{"lineItemId", id},
                       {"invoiceId", invoiceId},
                       {"vendorId", kVendor},
                       {"productId", "P1"},
                       {"productName", "Product P1"},
                       {"batchId", batchId},
                       {"batchNumber", "BN-" + batchId},
                       {"orderedQuantity", quantity},
                       {"rate", 10},
                       {"amount", quantity * 10}};
}

QJsonObject invoice(const QString& id, int modifiedMinute, const char* status, const QJsonArray& items,
                    Fields fields = {}) {
    return with(QJsonObject{{"invoiceId", id},
                            {"invoiceNo", "V1-K7Q-PH/2612/0001"},
                            {"customerId", "C1"},
                            {"customerName", "Customer C1"},
                            {"vendorId", kVendor},
                            {"invoiceDate", at(0)},
                            {"status", status},
                            {"totalAmount", 100},
                            {"paymentMode", "Cash"},
                            {"paidAmount", 0},
                            {"balanceAmount", 100},
                            {"createdAt", at(0)},
                            {"lastModifiedAt", at(modifiedMinute)},
                            {"items", items}},
                fields);
}

QJsonObject payment(const QString& id, double amount, int modifiedMinute, bool deleted = false) {
    return QJsonObject{
        {"paymentId", id},       {"invoiceId", "I1"},  {"vendorId", kVendor}, {"amount", amount},
        {"paymentMode", "Cash"}, {"receivedBy", "U2"}, {"receivedAt", at(1)}, {"lastModifiedAt", at(modifiedMinute)},
        {"isDeleted", deleted}};
}

// A terminal holding product P1 with batches A and B of 20 units each.
struct Counter : Terminal {
    Counter() {
        fromCloud(changeSet({{"products", QJsonArray{product("P1", 1)}},
                             {"batches", QJsonArray{batch("A", "P1", 1, 20), batch("B", "P1", 1, 20)}}}));
    }
    std::pair<int, int> stock() {
        return {int(storedBatch(*this, "A")->quantityAvailable), int(storedBatch(*this, "B")->quantityAvailable)};
    }
    void invoices(const QJsonObject& record, bool cloud = false) {
        const QJsonObject set = changeSet({{"invoices", QJsonArray{record}}});
        cloud ? fromCloud(set) : fromPeer(set);
    }
    std::optional<InvoiceRow> header() { return app.invoiceDao().getInvoiceById(kVendor, "I1"); }
    std::size_t lines() { return app.invoiceDao().getLineItemsForInvoice(kVendor, "I1").size(); }
};

const QJsonArray kTwoLines{line("L1", "I1", "A", 3), line("L2", "I1", "B", 5)};

TEST(InvoiceMerge, ABillNamingAnotherBillsLineIsRefusedAloneAndMovesNothing) {
    Counter t;
    t.invoices(invoice("I1", 5, "completed", kTwoLines));
    ASSERT_EQ(t.stock(), (std::pair{17, 15}));
    LogCapture log;
    // I2's version names I1's line L1 (and a line of its own); I3 comes in the same set.
    t.fromPeer(changeSet({{"invoices", QJsonArray{with(invoice("I2", 6, "completed",
                                                                 {line("L1", "I2", "A", 4), line("L9", "I2", "B", 1)}),
                                                         {{"invoiceNo", "V1-K7Q-PH/2612/0002"}}),
                                                    with(invoice("I3", 6, "completed", {line("L3", "I3", "B", 2)}),
                                                         {{"invoiceNo", "V1-K7Q-PH/2612/0003"}})}}}));
    EXPECT_TRUE(log.contains("Refused invoices record I2: line L1 belongs to another invoice")) << log.joined().toStdString();
    EXPECT_FALSE(t.app.invoiceDao().getInvoiceById(kVendor, "I2").has_value());
    const auto l1 = t.app.invoiceDao().getLineItemByLineItemId("L1");
    ASSERT_TRUE(l1.has_value());
    EXPECT_EQ(l1->invoiceId, QStringLiteral("I1"));
    EXPECT_EQ(l1->orderedQuantity, 3);
    EXPECT_EQ(t.lines(), 2u);
    EXPECT_TRUE(t.app.invoiceDao().getInvoiceById(kVendor, "I3").has_value());
    EXPECT_EQ(t.stock(), (std::pair{17, 13}));
}

TEST(InvoiceMerge, EachVersionMovesStockOnce) {
    Counter t;
    t.invoices(invoice("I1", 5, "completed", kTwoLines));
    EXPECT_EQ(t.stock(), (std::pair{17, 15}));
    t.invoices(invoice("I1", 5, "completed", kTwoLines));
    EXPECT_EQ(t.stock(), (std::pair{17, 15}));
    // The cloud's echo of the version held unsynced: only the header is marked.
    t.invoices(invoice("I1", 5, "completed", kTwoLines), true);
    EXPECT_TRUE(t.header()->isSynced);
    EXPECT_EQ(t.stock(), (std::pair{17, 15}));
    EXPECT_EQ(t.lines(), 2u);

    // A newer version without the line of B gives B its units back.
    t.invoices(invoice("I1", 7, "completed", QJsonArray{line("L1", "I1", "A", 4)}));
    EXPECT_EQ(t.stock(), (std::pair{16, 20}));
    EXPECT_EQ(t.lines(), 1u);
    EXPECT_EQ(storedBatch(t, "A")->quantitySold, 4);
}

TEST(InvoiceMerge, ABillWithALineOfAnotherVendorIsRefusedWhole) {
    const QJsonArray mixed{line("L1", "I1", "A", 4), with(line("L2", "I1", "B", 2), {{"vendorId", "VND-OTHER"}})};
    for (const bool cloud : {false, true}) {
        SCOPED_TRACE(cloud ? "from the cloud" : "from a peer");
        Counter t;
        LogCapture log;
        t.invoices(invoice("I1", 5, "completed", mixed), cloud);
        EXPECT_TRUE(log.contains("SyncService: [MERGE] Refused invoices record I1: a line names another vendor"))
            << log.joined().toStdString();
        EXPECT_FALSE(t.header().has_value());
        EXPECT_EQ(t.lines(), 0u);
        EXPECT_EQ(t.stock(), (std::pair{20, 20}));

        // A stored version stays as it was when a newer one carries such a line.
        t.invoices(invoice("I1", 5, "completed", kTwoLines), cloud);
        t.invoices(invoice("I1", 9, "completed", mixed, {{"totalAmount", 999}}), cloud);
        EXPECT_EQ(t.header()->totalAmount, 100);
        EXPECT_EQ(t.lines(), 2u);
        EXPECT_EQ(t.stock(), (std::pair{17, 15}));
    }
}

TEST(InvoiceMerge, OnlyTheSellingStatusesHoldStock) {
    struct Case {
        const char* name;
        QJsonObject later;
        std::pair<int, int> stock;
        std::size_t lines;
    };
    const Case cases[] = {
        {"a newer draft", invoice("I1", 7, "draft", kTwoLines), {20, 20}, 2},
        {"a newer cancelled version", invoice("I1", 7, "cancelled", kTwoLines), {20, 20}, 2},
        {"a newer cancelled header alone",
         with(invoice("I1", 7, "cancelled", {}), {{"items", QJsonValue()}}),
         {20, 20},
         2},
        {"a newer deletion", invoice("I1", 7, "completed", kTwoLines, {{"isDeleted", true}}), {20, 20}, 0},
        {"a newer completed version", invoice("I1", 7, "completed", kTwoLines), {17, 15}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counter t;
        t.invoices(invoice("I1", 5, "completed", kTwoLines));
        t.invoices(c.later);
        EXPECT_EQ(t.stock(), c.stock);
        EXPECT_EQ(t.lines(), c.lines);
        ASSERT_TRUE(t.header().has_value());
        EXPECT_EQ(t.header()->isDeleted, c.later.value("isDeleted").toBool());
        EXPECT_TRUE(t.markers().isEmpty());
    }
    // A draft new here moves nothing.
    Counter t;
    t.invoices(invoice("I1", 5, "draft", kTwoLines));
    EXPECT_EQ(t.stock(), (std::pair{20, 20}));
    EXPECT_EQ(t.lines(), 2u);
}

TEST(PaymentMerge, TheBillsPaidFiguresComeFromItsLivePayments) {
    Counter t;
    t.invoices(invoice("I1", 5, "completed", kTwoLines));
    t.fromPeer(changeSet({{"payments", QJsonArray{payment("PM1", 0.1, 5), payment("PM2", 0.2, 5)}}}));
    auto row = t.header();
    EXPECT_EQ(row->paidAmount, 0.3);
    EXPECT_EQ(row->balanceAmount, 99.7);
    EXPECT_EQ(row->paymentStatus, PaymentStatus::partiallyPaid);
    // Its version is the bill's own: the figures do not move it.
    EXPECT_EQ(row->lastModifiedAt, QDateTime::fromString(at(5), Qt::ISODateWithMs));
    EXPECT_FALSE(row->isSynced);

    t.fromPeer(changeSet({{"payments", QJsonArray{payment("PM2", 0.2, 9, true)}}}));
    row = t.header();
    EXPECT_EQ(row->paidAmount, 0.1);
    EXPECT_EQ(row->balanceAmount, 99.9);
    // An older live copy does not bring it back.
    t.fromPeer(changeSet({{"payments", QJsonArray{payment("PM2", 0.2, 6)}}}));
    EXPECT_EQ(t.header()->paidAmount, 0.1);

    t.fromPeer(changeSet({{"payments", QJsonArray{payment("PM3", 99.9, 10)}}}));
    EXPECT_EQ(t.header()->paymentStatus, PaymentStatus::paid);
    EXPECT_EQ(t.header()->balanceAmount, 0);
}

TEST(PaymentMerge, ABillArrivingAfterItsPaymentsTakesTheirFigures) {
    Counter t;
    t.fromPeer(changeSet({{"payments", QJsonArray{payment("PM1", 40, 5)}}}));
    t.invoices(invoice("I1", 5, "completed", kTwoLines, {{"paidAmount", 0}, {"balanceAmount", 100}}));
    EXPECT_EQ(t.header()->paidAmount, 40);
    EXPECT_EQ(t.header()->balanceAmount, 60);
}

// ---- challans ----

QJsonObject challanItem(const QString& productId, QJsonValue quantity) {
    return QJsonObject{{"challanId", "CH1"},        {"productId", productId}, {"productName", "Product " + productId},
                       {"orderQuantity", quantity}, {"lastCostPrice", 10},    {"vendorId", kVendor}};
}

QJsonObject challan(int modifiedMinute, const char* status, const QJsonArray& items, bool deleted = false) {
    return QJsonObject{
        {"challanId", "CH1"},   {"challanNo", "CH-0001"}, {"supplierId", "S1"},  {"supplierName", "Supplier S1"},
        {"totalAmount", 150},   {"status", status},       {"vendorId", kVendor}, {"lastModifiedAt", at(modifiedMinute)},
        {"isDeleted", deleted}, {"items", items}};
}

TEST(ChallanMerge, AReceivedOrderMovesNoStockAndKeepsEveryItem) {
    Counter t;
    t.fromPeer(changeSet(
        {{"challans",
          QJsonArray{challan(5, "received", {challanItem("P1", 5.0), challanItem("P1", 3), challanItem("P2", 2)})}}}));
    EXPECT_EQ(t.stock(), (std::pair{20, 20}));
    EXPECT_FALSE(t.app.financialDao().getLedgerEntry(kVendor, "A", "CH1").has_value());
    const auto items = t.app.challanDao().getChallanItems(kVendor, "CH1");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].orderQuantity, 5);
    EXPECT_TRUE(t.markers().isEmpty());

    // A newer deletion keeps the header and drops the items.
    t.fromPeer(changeSet({{"challans", QJsonArray{challan(9, "received", {}, true)}}}));
    EXPECT_TRUE(t.app.challanDao().getChallanById(kVendor, "CH1")->isDeleted);
    EXPECT_TRUE(t.app.challanDao().getChallanItems(kVendor, "CH1").empty());
    EXPECT_EQ(t.stock(), (std::pair{20, 20}));
}

// ---- sales returns ----

QJsonObject returnLine(const QString& returnId, const QString& batchId, double quantity) {
    return QJsonObject{
        {"returnId", returnId}, {"vendorId", kVendor},  {"productId", "P1"}, {"productName", "Product P1"},
        {"batchId", batchId},   {"quantity", quantity}, {"rate", 10},        {"amount", quantity * 10}};
}

QJsonObject salesReturn(const QString& id, int modifiedMinute, const QJsonArray& items, bool deleted = false) {
    return QJsonObject{{"returnId", id},       {"returnNo", "SR-" + id},
                       {"vendorId", kVendor},  {"returnDate", at(2)},
                       {"customerId", "C1"},   {"originalInvoiceId", "I1"},
                       {"createdAt", at(2)},   {"lastModifiedAt", at(modifiedMinute)},
                       {"isDeleted", deleted}, {"items", items}};
}

struct ReturnedLine {
    double returned;
    QString status;
    bool operator==(const ReturnedLine& o) const { return returned == o.returned && status == o.status; }
};

std::vector<ReturnedLine> returnedLines(Counter& t) {
    std::vector<ReturnedLine> out;
    for (const InvoiceLineItemRow& l : t.app.invoiceDao().getLineItemsForInvoice(kVendor, "I1"))
        out.push_back({l.returnedQuantity, l.itemStatus});
    return out;
}

TEST(SalesReturnMerge, ReturnsAreSpreadOverTheBillsLinesInOrder) {
    struct Case {
        const char* name;
        QJsonArray lines;
        QJsonArray returns;
        std::vector<ReturnedLine> expected;
        InvoiceStatus status;
        std::pair<int, int> stock;
    };
    const Case cases[] = {
        {"4 and 6 of 10",
         {line("L1", "I1", "A", 10)},
         {salesReturn("R1", 5, {returnLine("R1", "A", 4)}), salesReturn("R2", 5, {returnLine("R2", "A", 6)})},
         {{10, "returned"}},
         InvoiceStatus::returned,
         {20, 20}},
        {"6 over lines of 5 and 3",
         {line("L1", "I1", "A", 5), line("L2", "I1", "A", 3)},
         {salesReturn("R1", 5, {returnLine("R1", "A", 6)})},
         {{5, "returned"}, {1, "partiallyReturned"}},
         InvoiceStatus::partiallyReturned,
         {18, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counter t;
        t.invoices(invoice("I1", 3, "completed", c.lines));
        t.fromPeer(changeSet({{"salesReturns", c.returns}}));
        EXPECT_EQ(returnedLines(t), c.expected);
        EXPECT_EQ(t.header()->status, c.status);
        EXPECT_EQ(t.stock(), c.stock);
        EXPECT_EQ(t.header()->lastModifiedAt, QDateTime::fromString(at(3), Qt::ISODateWithMs));
    }
}

TEST(SalesReturnMerge, TheOnlyReturnDeletedLeavesTheBillCompletedAgain) {
    Counter t;
    t.invoices(invoice("I1", 3, "completed", {line("L1", "I1", "A", 10)}));
    t.fromPeer(changeSet({{"salesReturns", QJsonArray{salesReturn("R1", 5, {returnLine("R1", "A", 4)})}}}));
    ASSERT_EQ(t.header()->status, InvoiceStatus::partiallyReturned);
    ASSERT_EQ(t.stock(), (std::pair{14, 20}));
    t.fromPeer(changeSet({{"salesReturns", QJsonArray{salesReturn("R1", 9, {returnLine("R1", "A", 4)}, true)}}}));
    EXPECT_EQ(t.header()->status, InvoiceStatus::completed);
    EXPECT_EQ(returnedLines(t), (std::vector<ReturnedLine>{{0, "delivered"}}));
    EXPECT_EQ(t.stock(), (std::pair{10, 20}));
    EXPECT_EQ(t.header()->lastModifiedAt, QDateTime::fromString(at(3), Qt::ISODateWithMs));
    EXPECT_TRUE(t.app.returnsDao().getSalesReturnById(kVendor, "R1")->isDeleted);
}

TEST(SalesReturnMerge, AReturnWhoseBillWaitsForItsBatchIsAppliedWithTheBillWhenTheBatchComes) {
    Counter t;
    // The bill's edit is newer than the return, so the retry meets the return first: its restock alone
    // would pass what batch C received, and it waits for the bill within the same application.
    t.invoices(invoice("I1", 8, "completed", {line("L1", "I1", "C", 10)}));
    t.fromPeer(changeSet({{"salesReturns", QJsonArray{salesReturn("R1", 5, {returnLine("R1", "C", 4)})}}}));
    QStringList waiting = t.markers();
    waiting.sort();
    EXPECT_EQ(waiting, (QStringList{"I1/invoice", "R1/salesReturn"}));
    EXPECT_EQ(t.header()->status, InvoiceStatus::partiallyReturned);

    t.fromPeer(changeSet({{"batches", QJsonArray{batch("C", "P1", 1, 20)}}}));
    EXPECT_TRUE(t.markers().isEmpty()) << t.markers().join(u' ').toStdString();
    const auto c = storedBatch(t, "C");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->quantityAvailable, 14);
    EXPECT_EQ(c->quantitySold, 6);
    EXPECT_EQ(returnedLines(t), (std::vector<ReturnedLine>{{4, "partiallyReturned"}}));

    // The same documents again move nothing more.
    t.invoices(invoice("I1", 8, "completed", {line("L1", "I1", "C", 10)}));
    t.fromPeer(changeSet({{"salesReturns", QJsonArray{salesReturn("R1", 5, {returnLine("R1", "C", 4)})}}}));
    EXPECT_EQ(storedBatch(t, "C")->quantityAvailable, 14);
    EXPECT_TRUE(t.markers().isEmpty());
}

TEST(SalesReturnMerge, AReturnWithdrawnBeforeItsBillArrivedLeavesTheBillAsAWithdrawnOneDoes) {
    // Whichever versions a terminal saw, the bill's figures follow the returns it holds.
    Counter t;
    t.fromPeer(changeSet({{"salesReturns", QJsonArray{salesReturn("R1", 9, {returnLine("R1", "A", 4)}, true)}}}));
    t.invoices(invoice("I1", 3, "completed", {line("L1", "I1", "A", 10)}));
    EXPECT_EQ(t.header()->status, InvoiceStatus::completed);
    EXPECT_EQ(returnedLines(t), (std::vector<ReturnedLine>{{0, "delivered"}}));
    EXPECT_EQ(t.stock(), (std::pair{10, 20}));
    // A cancelled bill is not brought back by a return.
    t.invoices(invoice("I1", 6, "cancelled", {line("L1", "I1", "A", 10)}));
    t.fromPeer(changeSet({{"salesReturns", QJsonArray{salesReturn("R2", 9, {returnLine("R2", "A", 2)})}}}));
    EXPECT_EQ(t.header()->status, InvoiceStatus::cancelled);
}

TEST(InvoiceMerge, AGiveBackThatMustWaitIsMadeByTheRetry) {
    Counter t;
    t.invoices(invoice("I1", 5, "completed", {line("L1", "I1", "A", 5)}));
    // A return against a bill not held yet takes its units back from what I1 sold.
    t.fromPeer(changeSet({{"salesReturns", QJsonArray{with(salesReturn("R1", 5, {returnLine("R1", "A", 4)}),
                                                           {{"originalInvoiceId", "I2"}})}}}));
    ASSERT_EQ(t.stock(), (std::pair{19, 20}));
    // Moving I1 to B would leave A's sold count below nothing: A's give-back waits.
    t.invoices(invoice("I1", 7, "completed", {line("L1", "I1", "B", 5)}));
    EXPECT_EQ(t.stock(), (std::pair{19, 15}));
    EXPECT_EQ(t.markers(), QStringList{"I1/invoice"});
    // The bill the return was made against arrives; the retry then gives A its units back.
    t.invoices(with(invoice("I2", 5, "completed", {line("L9", "I2", "A", 4)}),
                    {{"invoiceId", "I2"}, {"invoiceNo", "V1-K7Q-PH/2612/0002"}}));
    EXPECT_TRUE(t.markers().isEmpty()) << t.markers().join(u' ').toStdString();
    EXPECT_EQ(t.stock(), (std::pair{20, 15}));
    EXPECT_EQ(storedBatch(t, "A")->quantitySold, 0);
}

// ---- purchase returns ----

QJsonObject purchaseLine(const QString& batchId, double quantity) {
    return QJsonObject{{"returnId", "PR1"},  {"vendorId", kVendor},  {"productId", "P1"},
                       {"batchId", batchId}, {"quantity", quantity}, {"costRate", 10}};
}

QJsonObject purchaseReturn(int modifiedMinute, const QJsonArray& items, bool deleted = false) {
    return QJsonObject{{"returnId", "PR1"},    {"returnNo", "PR-0001"}, {"supplierId", "S1"},
                       {"vendorId", kVendor},  {"returnDate", at(2)},   {"lastModifiedAt", at(modifiedMinute)},
                       {"isDeleted", deleted}, {"items", items}};
}

TEST(PurchaseReturnMerge, EachVersionTakesItsUnitsOffOnceAFirstDownloadIncluded) {
    Counter t;
    t.fromPeer(
        changeSet({{"purchaseReturns", QJsonArray{purchaseReturn(5, {purchaseLine("A", 3), purchaseLine("B", 2)})}}}),
        "U2", true);
    EXPECT_EQ(t.stock(), (std::pair{17, 18}));
    t.fromPeer(
        changeSet({{"purchaseReturns", QJsonArray{purchaseReturn(5, {purchaseLine("A", 3), purchaseLine("B", 2)})}}}));
    EXPECT_EQ(t.stock(), (std::pair{17, 18}));
    // A newer version without B gives B its units back.
    t.fromPeer(changeSet({{"purchaseReturns", QJsonArray{purchaseReturn(7, {purchaseLine("A", 4)})}}}));
    EXPECT_EQ(t.stock(), (std::pair{16, 20}));
    t.fromPeer(changeSet({{"purchaseReturns", QJsonArray{purchaseReturn(9, {purchaseLine("A", 4)}, true)}}}));
    EXPECT_EQ(t.stock(), (std::pair{20, 20}));
    EXPECT_TRUE(t.app.returnsDao().getPurchaseReturnById(kVendor, "PR1")->isDeleted);
    EXPECT_TRUE(t.app.returnsDao().getPurchaseReturnItems(kVendor, "PR1").empty());
}

// ---- lines of a commit group ----

// One document kind with lines: its category, a version of document `id` holding `lines` (batch or
// product, quantity), and the lines stored for it.
struct LinedKind {
    const char* category;
    std::function<QJsonObject(const QString& id, int minute, const std::vector<std::pair<QString, int>>& lines,
                              bool deleted)>
        make;
    std::function<std::vector<std::pair<QString, int>>(Counter&, const QString& id)> stored;
};

std::vector<LinedKind> linedKinds() {
    const auto linesOf = [](const std::vector<std::pair<QString, int>>& lines, auto&& one) {
        QJsonArray out;
        for (const auto& [what, quantity] : lines) out.append(one(what, quantity));
        return out;
    };
    return {
        {"salesReturns",
         [=](const QString& id, int minute, const auto& lines, bool deleted) {
             return salesReturn(id, minute,
                                linesOf(lines, [&](const QString& b, int q) { return returnLine(id, b, q); }), deleted);
         },
         [](Counter& t, const QString& id) {
             std::vector<std::pair<QString, int>> out;
             for (const auto& l : t.app.returnsDao().getSalesReturnItems(kVendor, id))
                 out.emplace_back(l.batchId, int(l.quantity));
             return out;
         }},
        {"purchaseReturns",
         [=](const QString& id, int minute, const auto& lines, bool deleted) {
             return with(purchaseReturn(minute,
                                        linesOf(lines,
                                                [&](const QString& b, int q) {
                                                    return with(purchaseLine(b, q), {{"returnId", id}});
                                                }),
                                        deleted),
                         {{"returnId", id}, {"returnNo", "PR-" + id}});
         },
         [](Counter& t, const QString& id) {
             std::vector<std::pair<QString, int>> out;
             for (const auto& l : t.app.returnsDao().getPurchaseReturnItems(kVendor, id))
                 out.emplace_back(l.batchId, int(l.quantity));
             return out;
         }},
        {"challans",
         [=](const QString& id, int minute, const auto& lines, bool deleted) {
             return with(challan(minute, "sent",
                                 linesOf(lines,
                                         [&](const QString& p, int q) {
                                             return with(challanItem(p, q), {{"challanId", id}});
                                         }),
                                 deleted),
                         {{"challanId", id}, {"challanNo", "CH-" + id}});
         },
         [](Counter& t, const QString& id) {
             std::vector<std::pair<QString, int>> out;
             for (const auto& l : t.app.challanDao().getChallanItems(kVendor, id))
                 out.emplace_back(l.productId, l.orderQuantity);
             return out;
         }},
    };
}

TEST(DocumentLineMerge, AGroupReplacesTheLinesOfItsWrittenVersionsAloneAndEachOnce) {
    using Lines = std::vector<std::pair<QString, int>>;
    for (const LinedKind& kind : linedKinds()) {
        SCOPED_TRACE(kind.category);
        Counter t;
        const auto apply = [&](std::initializer_list<QJsonObject> records) {
            QJsonArray list;
            for (const QJsonObject& r : records) list.append(r);
            QJsonObject set;
            set.insert(QString::fromLatin1(kind.category), list);
            t.fromPeer(set);
        };
        apply({kind.make("D1", 5, {{"A", 1}, {"A", 1}}, false), kind.make("D2", 5, {{"B", 2}}, false),
               kind.make("D4", 5, {{"A", 1}}, false)});
        // One group: a newer D1, D2 deleted, D3 new with two lines of one batch, D4 as it is held.
        const auto second = [&] {
            apply({kind.make("D1", 7, {{"A", 2}}, false), kind.make("D2", 7, {{"B", 2}}, true),
                   kind.make("D3", 7, {{"B", 1}, {"B", 1}}, false), kind.make("D4", 5, {{"A", 1}}, false)});
        };
        second();
        const std::pair<const char*, Lines> expected[] = {
            {"D1", {{"A", 2}}}, {"D2", {}}, {"D3", {{"B", 1}, {"B", 1}}}, {"D4", {{"A", 1}}}};
        for (const auto& [id, lines] : expected) EXPECT_EQ(kind.stored(t, id), lines) << id;
        // The same group again writes nothing twice.
        second();
        for (const auto& [id, lines] : expected) EXPECT_EQ(kind.stored(t, id), lines) << id;
    }
}

} // namespace
