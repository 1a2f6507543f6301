/*
 * Builds the three report services over one test shop and turns short descriptions of records into
 * rows for them to read. The services reach the database, clock, permissions and connection state
 * through callbacks that look at the fixture on each call, so a test can change these after SetUp.
 * A bill is first made by sale(), which returns the header and keeps the lines under the bill's
 * id; storeSale then writes both to the local database, while storeSaleInCloud hands both over as
 * one backed-up change.
 */
#pragma once

// The shop of the GST tests with the sales reports' services over it, and the records those reports
// are made of: products with a cost and a form, batches with stock and expiry, users of several
// roles, customers and bills with their lines, written as the counter writes them.

#include "database/daos/user_dao.h"
#include "database/mappers/user_mapper.h"
#include "services/reports/analytics_service.h"
#include "services/reports/daily_sales_service.h"
#include "services/reports/gst_fixture.h"
#include "services/reports/user_performance_service.h"

namespace sales_reports_test {

using gst_test::at;

// Gives the message of an AppException, or a fixed text when the work succeeds, so a comparison
// with the expected message fails readably. Any other exception passes through and fails the test.
inline QString failureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const AppException& e) {
        return e.message();
    }
    return QStringLiteral("(no failure)");
}

class SalesReportsTest : public gst_test::GstTest {
protected:
    // The base class goes first, because the callbacks and the clock used here belong to the state
    // it prepares.
    void SetUp() override {
        GstTest::SetUp();
        BooksSession session;
        session.database = [this] { return lent(); };
        session.vendorId = [this] { return vendor(); };
        session.userId = [] { return QStringLiteral("U1"); };
        // Permissions are granted unless a test puts the key into `refused`, which takes effect at
        // the next call.
        session.hasPermission = [this](const QString& key) { return !refused.contains(key); };
        session.now = [this] { return clock.now(); };
        AnalyticsService::Dependencies d;
        d.session = session;
        // Looked up on each call and handed out as a plain pointer; the fixture keeps ownership.
        d.history = [this]() -> HistoricalJournalSource* { return sync.get(); };
        d.isOnline = [this] { return online.load(); };
        // A shared pointer with an empty owner: it points at the fixture's clock but never deletes
        // it. The clock has to outlive the service.
        d.deviceClock = std::shared_ptr<const Clock>(std::shared_ptr<const Clock>(), &clock);
        // Only the dependencies are moved from. They hold a copy of the session, so the local one
        // is still whole for the two services built next.
        analytics = std::make_unique<AnalyticsService>(std::move(d));
        performance = std::make_unique<UserPerformanceService>(session);
        daily = std::make_unique<DailySalesService>(session);
    }

    // Tests fill this by position, so a new field belongs at the end; put in the middle it would
    // shift the values in the existing calls.
    struct ProductSpec {
        QString id;
        double cost = 0;
        QString form{};
        int stock = 0;
        int trigger = 10;
        double mrp = 0;
        bool deleted = false;
    };
    void addProduct(const ProductSpec& s) {
        Product p(clock.now());
        p.productId = s.id;
        p.vendorId = vendor();
        p.name = QStringLiteral("Product ") + s.id;
        p.costPrice = s.cost;
        p.formulation = s.form;
        p.totalStock = s.stock;
        p.reorderPolicy.triggerQuantity = s.trigger;
        p.mrp = s.mrp;
        p.isDeleted = s.deleted;
        sql::insert(conn(), ProductMapper::toCompanion(p));
    }
    // Each batch is put under product "P1", whether or not the test has added that product.
    // Without an expiry the batch has no date at all.
    void addBatch(const QString& id, int quantity, std::optional<QDateTime> expiry,
                  const QString& status = QStringLiteral("active")) {
        ProductBatch b = batch(id, QStringLiteral("P1"), QStringLiteral("S1"), quantity, 10, clock.now(), 12);
        b.expiryDate = expiry;
        b.status = status;
        store(b);
    }
    void addUser(const QString& id, const QString& role, bool active = true, const QString& name = {},
                 const QString& vendorId = {}) {
        User::CreateArgs a;
        a.userId = id;
        a.vendorId = vendorId.isEmpty() ? vendor() : vendorId;
        a.role = role;
        // A name left out is a null string and becomes the id with " Name" after it. An empty
        // string that is not null is kept, which is how a test gets a user with a blank name.
        a.fullName = name.isNull() ? id + QStringLiteral(" Name") : name;
        a.passwordHash = QStringLiteral("$2b$10$x");
        User u = User::create(a, clock.now());
        u.isActive = active;
        lent()->userDao().upsertUser(UserMapper::toCompanion(u));
    }
    void addCustomerBy(const QString& id, const QString& createdBy, const QDateTime& when) {
        Customer c(when);
        c.customerId = id;
        c.vendorId = vendor();
        c.name = QStringLiteral("Customer ") + id;
        c.createdBy = createdBy;
        sql::insert(conn(), CustomerMapper::toCompanion(c));
    }

    struct SaleLine {
        QString productId;
        double quantity = 1;
        double rate = 100;
        QString name{}; // the product's name when empty
    };
    // Also filled by position. The defaults describe a live, completed cash bill by "U1" for
    // customer "C1".
    struct Sale {
        QString id;
        QDateTime date;
        double total = 0; // the lines' amounts when 0
        std::vector<SaleLine> lines{};
        QString userId = QStringLiteral("U1");
        QString mode = QStringLiteral("Cash");
        InvoiceStatus status = InvoiceStatus::completed;
        bool deleted = false;
        QString customerId = QStringLiteral("C1");
    };
    // Writes nothing to a database. Line ids are numbered from 1 within the bill, so bill "A" has
    // "A-L1" and "A-L2".
    Invoice sale(const Sale& s) {
        Invoice inv(s.date);
        inv.invoiceId = s.id;
        inv.invoiceNo = s.id;
        inv.vendorId = vendor();
        inv.invoiceDate = s.date;
        inv.customerId = s.customerId;
        inv.userId = s.userId;
        inv.paymentMode = s.mode;
        inv.status = s.status;
        inv.isDeleted = s.deleted;
        int n = 0;
        std::vector<InvoiceLineItem> items;
        double sum = 0;
        for (const SaleLine& l : s.lines) {
            InvoiceLineItem item(s.date);
            item.lineItemId = s.id + QStringLiteral("-L%1").arg(++n);
            item.invoiceId = s.id;
            item.vendorId = vendor();
            item.productId = l.productId;
            item.productName = l.name.isEmpty() ? QStringLiteral("Product ") + l.productId : l.name;
            item.orderedQuantity = item.deliveredQuantity = l.quantity;
            item.rate = l.rate;
            // Plain rate times quantity with no tax or discount, so 2.7 units at 100 give exactly
            // the 270 that a test adds up by hand.
            item.amount = l.rate * l.quantity;
            sum += item.amount;
            items.push_back(item);
        }
        // A given total replaces the sum on the header only and leaves the lines alone. Zero means
        // "use the lines", so lines with amounts cannot be paired with a total of zero.
        inv.totalAmount = s.total != 0 ? s.total : sum;
        // The callers fetch the lines from here by bill id. A second bill with the same id
        // replaces them.
        m_saleLines[s.id] = items;
        return inv;
    }
    Invoice storeSale(const Sale& s) {
        const Invoice inv = sale(s);
        sql::insert(conn(), InvoiceMapper::toCompanion(inv));
        for (const InvoiceLineItem& l : m_saleLines[s.id]) sql::insert(conn(), InvoiceLineItemMapper::toCompanion(l));
        return inv;
    }
    // Adds no row to the local tables itself, so a report that shows this bill has read it from
    // the history.
    void storeSaleInCloud(const Sale& s) {
        const Invoice inv = sale(s);
        backUpElsewhere(QStringLiteral("invoices"),
                        ChangeSetEncoders::invoiceWithItemsToJson(inv, m_saleLines[s.id]).toJsonValue().toObject());
    }

    // Declared in the derived class, the services are destroyed before the base fixture's members
    // that their callbacks use.
    std::unique_ptr<AnalyticsService> analytics;
    std::unique_ptr<UserPerformanceService> performance;
    std::unique_ptr<DailySalesService> daily;

private:
    QHash<QString, std::vector<InvoiceLineItem>> m_saleLines;
};

} // namespace sales_reports_test
