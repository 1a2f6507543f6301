// A bill rehearsed after an opening, so that the first bill at the counter finds the writer warm:
// it writes what a bill writes and keeps none of it (no row, no page of the log, no number, no
// hub's hold, no nudge), and gives way to a bill that comes meanwhile.

#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "database/daos/product_search_index.h"
#include "services/billing/billing_fixture.h"

namespace billing_test {
namespace {

// Counts the rows written to the bills' table while it is registered, and runs `onFirst` (under the
// connection, inside the statement) at the first of them.
class InvoiceRows : public RowChangeObserver {
public:
    explicit InvoiceRows(Database& db) : m_db(db) { m_db.addRowChangeObserver(this); }
    ~InvoiceRows() override { m_db.removeRowChangeObserver(this); }
    void rowChanged(const char* table, qint64) override {
        if (std::strcmp(table, "invoices") != 0) return;
        if (rows++ == 0 && onFirst) onFirst();
    }
    void unreportedChanges(const QString&) override {}
    void rolledBack() override {}
    void committed() override {}

    std::function<void()> onFirst;
    int rows = 0;

private:
    Database& m_db;
};

// A product the rehearsal may sell (a price, a rate in force on the counter's day) and its batch.
void stockToSell(Counter& k, double gstRate = 12) {
    ProductsCompanion p;
    p.productId = QStringLiteral("P2");
    p.vendorId = kVendor;
    p.name = QStringLiteral("Product P2");
    p.scheduleType = QStringLiteral("OTC");
    p.sellingPrice = 112.0;
    p.gstRate = gstRate;
    sql::insert(k.conn(), p);
    k.batch(QStringLiteral("B2"), 10, QStringLiteral("P2"));
}

// Every row of every table of the file, as text (a virtual table's rows are those of its own tables),
// once the catalogue search's loader has written its packed copy: that is its own work, at its own
// time.
QStringList everyRow(Counter& k) {
    EXPECT_TRUE(k.app.productSearchIndex().keepCopy(std::chrono::seconds(20)));
    QStringList out;
    for (const ResultRow& t : k.conn().query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                                            "sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY name"))) {
        const QString table = t.at(0).toText();
        QStringList rows;
        for (const ResultRow& r : k.conn().query(QStringLiteral("SELECT * FROM \"") + table + u'"')) {
            QStringList cells;
            for (int i = 0; i < r.size(); ++i) cells << r.at(i).toText();
            rows << cells.join(u'|');
        }
        rows.sort();
        out << table + u':' + rows.join(u';');
    }
    return out;
}

// The tables whose rows differ, with their rows now.
std::string differences(const QStringList& before, const QStringList& now) {
    QStringList out;
    for (const QString& t : now)
        if (!before.contains(t)) out << t;
    for (const QString& t : before)
        if (!now.contains(t)) out << QStringLiteral("was ") + t;
    return out.join(u'\n').toStdString();
}

class BillRehearsalTest : public BillingTest {
protected:
    void SetUp() override {
        BillingTest::SetUp();
        stockToSell(c);
    }

    qint64 logBytes() { return QFileInfo(c.app.filePath() + QStringLiteral("-wal")).size(); }
    QString numberMark() {
        return DocumentNumbers::markKey(kVendor, DocumentKind::taxInvoice, c.terminalKey, c.clock.now().date());
    }
    InvoiceService::Rehearsal rehearse(const std::function<bool()>& stop = [] { return false; }) {
        return c.invoices->rehearseBill(stop);
    }
    Invoice realBill(int units) {
        return c.invoices->createInvoice(
            c.bill({c.line(QStringLiteral("B2"), units, 100, 12, QStringLiteral("P2"))}, InvoiceStatus::completed, 0));
    }
};

TEST_F(BillRehearsalTest, ARehearsedBillLeavesTheFileItsLogItsNumbersAndTheHubAsTheyWere) {
    const QStringList before = everyRow(c);
    const qint64 logBefore = logBytes();
    std::atomic<int> notified{0};
    const int listener = c.conn().addChangeListener([&](const TableChangeSet&) { ++notified; });
    InvoiceRows written(c.conn());

    EXPECT_EQ(rehearse(), InvoiceService::Rehearsal::rehearsed);
    c.invoices->flushNumbers();
    c.conn().removeChangeListener(listener);

    EXPECT_EQ(written.rows, 1) << "no bill was written to rehearse it";
    EXPECT_EQ(differences(before, everyRow(c)), "");
    EXPECT_EQ(logBytes(), logBefore);
    EXPECT_EQ(notified.load(), 0);
    EXPECT_EQ(c.gateway.nudges(), 0);
    EXPECT_TRUE(c.hub.reserved.empty());
    EXPECT_FALSE(c.preferences.getInt(numberMark()).has_value());

    // The counter's first bill takes the series' first number and the units still there.
    const Invoice first = realBill(2);
    EXPECT_TRUE(first.invoiceNo.endsWith(QStringLiteral("/000001"))) << first.invoiceNo.toStdString();
    EXPECT_EQ(c.batchRow(QStringLiteral("B2")).quantityAvailable, 8);
    EXPECT_EQ(c.countRows(QStringLiteral("invoices")), 1);
}

TEST_F(BillRehearsalTest, ItGivesWayToABillThatComesMeanwhileAndToTheClose) {
    struct Case {
        const char* what;
        bool billComes; // else the close asks it to stop
    };
    for (const Case& k : {Case{"a bill", true}, Case{"the close", false}}) {
        SCOPED_TRACE(k.what);
        const qint64 unitsBefore = c.batchRow(QStringLiteral("B2")).quantityAvailable;
        const qint64 billsBefore = c.countRows(QStringLiteral("invoices"));
        std::atomic<bool> stop{false};
        std::atomic<bool> asked{false};
        std::thread counter;
        std::optional<Invoice> stored;
        InvoiceRows written(c.conn());
        // Half-way through the rehearsed bill, the counter's own bill comes (or the window closes).
        written.onFirst = [&] {
            if (!k.billComes) {
                stop = true;
                return;
            }
            counter = std::thread([&] { stored = realBill(1); });
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!c.conn().othersWaiting() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            asked = c.conn().othersWaiting();
        };
        EXPECT_EQ(rehearse([&] { return stop.load(); }), InvoiceService::Rehearsal::gaveWay);
        if (counter.joinable()) counter.join();
        if (k.billComes) {
            EXPECT_TRUE(asked) << "the bill never waited for the rehearsal";
            ASSERT_TRUE(stored.has_value());
            EXPECT_EQ(c.countRows(QStringLiteral("invoices")), billsBefore + 1);
            EXPECT_EQ(c.batchRow(QStringLiteral("B2")).quantityAvailable, unitsBefore - 1);
            EXPECT_TRUE(stored->invoiceNo.endsWith(QStringLiteral("/000001"))) << stored->invoiceNo.toStdString();
        } else {
            EXPECT_EQ(c.countRows(QStringLiteral("invoices")), billsBefore);
            EXPECT_EQ(c.batchRow(QStringLiteral("B2")).quantityAvailable, unitsBefore);
        }
        EXPECT_FALSE(c.conn().inTransaction());
    }
}

TEST(BillRehearsal, NoneIsMadeForAUserWhoMayNotBillOrWithNothingToSell) {
    struct Case {
        const char* what;
        std::function<void(Counter&)> arrange;
        double gstRate = 12;
    };
    const std::vector<Case> cases = {
        {"a user who may not bill",
         [](Counter& k) {
             QMutexLocker lock(&k.permissionMutex);
             k.permissions.removeAll(QStringLiteral("sales_add_invoice"));
         }},
        {"no unit left",
         [](Counter& k) { k.conn().execute(QStringLiteral("UPDATE product_batches SET quantity_available = 0")); }},
        {"stock past its expiry",
         [](Counter& k) {
             k.conn().execute(QStringLiteral("UPDATE product_batches SET expiry_date = ?"),
                              {k.clock.now().addDays(-1)});
         }},
        {"stock only at a rate not in force", [](Counter&) {}, 13},
    };
    for (const Case& x : cases) {
        SCOPED_TRACE(x.what);
        Counter k;
        k.accounting.seedDefaultAccounts();
        k.customer(QStringLiteral("C1"), 0);
        stockToSell(k, x.gstRate);
        x.arrange(k);
        const QStringList before = everyRow(k);
        InvoiceRows written(k.conn());
        EXPECT_EQ(k.invoices->rehearseBill([] { return false; }), InvoiceService::Rehearsal::none);
        EXPECT_EQ(written.rows, 0);
        EXPECT_EQ(differences(before, everyRow(k)), "");
    }
}

} // namespace
} // namespace billing_test
