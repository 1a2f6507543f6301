// A shop's backlog of 50,000 changed rows (12,500 each of products, batches, customers and invoices,
// every invoice with two lines) built into one change set and serialised to bytes, against raw
// prepared SELECTs of the same rows and columns on the same keyed file, in the same run. Prints the
// ratio of the two (goal: at most 3).
//
// The lines are looked up by invoice id as the change set does, 500 keys to a statement. The file has
// the index on the lines' invoice id that the tables are to declare, so neither side scans for them.

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>

#include "bench_support.h"
#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "services/change_sets/change_set_builder.h"
#include "utils/local_time_zone.h"

namespace {

const QString kVendor = QStringLiteral("VEND-BENCH");
const QString kUser = QStringLiteral("VEND-BENCH-USR-1");
const QString kPassphrase = QStringLiteral("8c1e96a1caf615a04e2ed353029ecde79441d51b927221aef22dea680a902577");
constexpr int kEach = 12500;
// Counts the four main kinds of row but not the 25,000 invoice lines, although both sides read
// those too. The rates of both benchmarks and the check in BM_ChangeSet use this number.
constexpr int kRows = 4 * kEach;
constexpr qint64 kBase = 1711949400000LL; // 1 April 2024, 11:00 IST
constexpr qint64 kDay = 86400000LL;

QDateTime at(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

// Each pass writes a product, a batch of it, a customer, and an invoice to that customer with two
// lines for that batch. All 75,000 inserts share one transaction, as a commit for each would make
// the filling very slow.
void fill(Database& db) {
    db.transaction([&] {
        for (int i = 0; i < kEach; ++i) {
            // Steps of 997 ms give each pass its own time, and with it unique ids for product,
            // batch and invoice. The last pass lies 12,461,503 ms after kBase, about three and a
            // half hours.
            const qint64 t = kBase + i * 997LL;
            ProductsCompanion p;
            p.productId = QStringLiteral("VEND-BENCH-PRD-T1-%1-K%2").arg(t).arg(i % 97, 2, 10, QLatin1Char('0'));
            p.vendorId = kVendor;
            p.name = QStringLiteral("Dolo 650mg Tablet (Strip of 15) %1").arg(i);
            p.genericName = QStringLiteral("Paracetamol");
            p.sku = QStringLiteral("SKU-%1").arg(i, 6, 10, QLatin1Char('0'));
            // The number after 890 stays at ten digits, as the largest is 1,098,979,581, so each
            // barcode has 13 characters.
            p.barcode = QStringLiteral("890%1").arg(1000000000LL + i * 7919LL);
            p.hsnCode = QStringLiteral("3004");
            p.gstRate = 12.0;
            p.category = QStringLiteral("Medicines");
            p.subCategory = QStringLiteral("Tablet");
            p.productType = QStringLiteral("Allopathy");
            p.brand = QStringLiteral("Dolo");
            // Every fourth product carries a JSON list inside its text column, the others an empty
            // one, so text that itself holds quotes is part of the work.
            p.customAttributesJson = i % 4 == 0
                                         ? QStringLiteral(R"([{"key":"colour","value":"white","label":"Colour"}])")
                                         : QStringLiteral("[]");
            p.manufacturer = QStringLiteral("Sunvale Pharma");
            p.composition = QStringLiteral("Paracetamol 650mg");
            p.strength = QStringLiteral("650mg");
            p.mrp = 30.5 + i % 50;
            p.sellingPrice = 28.25 + i % 50;
            p.costPrice = 20.0 + i % 50;
            // Dividing by three gives many values without a short decimal form, such as 9.25 / 3 =
            // 3.0833..., so that writing numbers out is not measured on round ones alone.
            p.margin = (8.25 + i % 7) / 3.0;
            p.scheduleType = QStringLiteral("H");
            p.rackLocation = QStringLiteral("R%1").arg(i % 40);
            p.unit = QStringLiteral("strip");
            p.searchTerms = QStringLiteral("dolo 650mg tablet paracetamol medicines tablet allopathy dolo");
            p.totalStock = qint64(i % 200);
            // Later than lastSyncedAt below and far later than the zero time both benchmarks ask
            // from, so each row counts as changed.
            p.lastModifiedAt = at(t);
            p.lastModifiedBy = kUser;
            p.lastSyncedAt = at(kBase - kDay);
            p.createdAt = at(kBase - 30 * kDay);
            p.createdBy = kUser;
            sql::insert(db, p);

            ProductBatchesCompanion b;
            b.batchId = QStringLiteral("VEND-BENCH-BAT-T1-%1").arg(t);
            b.productId = p.productId.value();
            b.batchNumber = QStringLiteral("DL%1").arg(i, 5, 10, QLatin1Char('0'));
            b.expiryDate = std::optional<QDateTime>(at(kBase + 400 * kDay));
            b.manufacturingDate = std::optional<QDateTime>(at(kBase - 60 * kDay));
            b.receivedDate = at(kBase - 2 * kDay);
            b.quantityReceived = qint64(100);
            // Runs from 80 down to 1 and never reaches 0; with the quantity sold it always makes
            // 80.
            b.quantityAvailable = qint64(80 - i % 80);
            b.quantitySold = qint64(i % 80);
            b.costPrice = 12.5 + i % 9;
            b.mrp = 30.0 + i % 50;
            b.supplierId = QStringLiteral("VEND-BENCH-SUP-T1-3-417");
            b.supplierState = std::optional<QString>(QStringLiteral("Karnataka"));
            b.gstRate = std::optional<double>(12.0);
            b.cgst = 0.75;
            b.sgst = 0.75;
            b.invoiceNumber = std::optional<QString>(QStringLiteral("SB/24-25/%1").arg(i));
            b.vendorId = kVendor;
            b.createdAt = at(kBase - 2 * kDay);
            b.createdBy = kUser;
            b.lastModifiedAt = at(t);
            b.lastModifiedBy = kUser;
            sql::insert(db, b);

            CustomersCompanion c;
            c.customerId = QStringLiteral("VEND-BENCH-CUST-T1-%1-%2").arg(i + 1).arg(100 + i % 900);
            c.name = QStringLiteral("Ramesh Kumar %1").arg(i);
            c.phone = std::optional<QString>(QStringLiteral("98450%1").arg(i, 5, 10, QLatin1Char('0')));
            // Two customers in three have no e-mail set, so the rows are not all filled alike.
            if (i % 3 == 0) c.email = std::optional<QString>(QStringLiteral("ramesh%1@example.in").arg(i));
            c.address = std::optional<QString>(QStringLiteral("%1, 4th Cross, Jayanagar").arg(i % 300));
            c.city = std::optional<QString>(QStringLiteral("Bengaluru"));
            c.district = std::optional<QString>(QStringLiteral("Bengaluru Urban"));
            c.state = std::optional<QString>(QStringLiteral("Karnataka"));
            c.pincode = std::optional<QString>(QStringLiteral("560011"));
            c.creditLimit = 5000.0;
            c.outstandingBalance = (i % 1000) * 1.25;
            c.vendorId = kVendor;
            c.createdAt = at(kBase - 10 * kDay);
            c.createdBy = kUser;
            c.lastModifiedAt = at(t);
            c.lastModifiedBy = kUser;
            sql::insert(db, c);

            InvoicesCompanion inv;
            inv.invoiceId = QStringLiteral("VEND-BENCH-INV-T1-%1-%2").arg(t).arg(100 + i % 900);
            inv.vendorId = kVendor;
            inv.invoiceNo = QStringLiteral("VEND-BENCH-T1-PH/2404/%1").arg(i + 1, 4, 10, QLatin1Char('0'));
            inv.userId = kUser;
            inv.invoiceDate = at(t);
            inv.status = InvoiceStatus::completed;
            inv.paymentStatus = PaymentStatus::paid;
            inv.customerId = c.customerId.value();
            inv.customerName = c.name.value();
            inv.customerPhone = c.phone.value();
            // For i = 0 the subtotal is 50, each tax 3 and the total 56 + 0.24 = 56.24. The fields
            // below read the subtotal back, so it has to be set first.
            inv.subtotal = 2 * (25.0 + i % 9);
            inv.cgst = 0.06 * inv.subtotal.value();
            inv.sgst = 0.06 * inv.subtotal.value();
            inv.roundOff = 0.24;
            inv.totalAmount = 1.12 * inv.subtotal.value() + 0.24;
            inv.paymentMode = QStringLiteral("cash");
            inv.paidAmount = inv.totalAmount.value();
            inv.createdAt = at(t);
            inv.confirmedAt = std::optional<QDateTime>(at(t));
            inv.completedAt = std::optional<QDateTime>(at(t + 1000));
            inv.lastModifiedAt = at(t + 1000);
            inv.lastModifiedBy = kUser;
            inv.createdBy = kUser;
            sql::insert(db, inv);
            for (int l = 0; l < 2; ++l) {
                InvoiceLineItemsCompanion li;
                // The counter 2 * i + l keeps the two lines of an invoice apart, since both share
                // the same t: pass 3 gives 6 and 7.
                li.lineItemId = QStringLiteral("LI%1_%2").arg(t).arg(2 * i + l);
                li.invoiceId = inv.invoiceId.value();
                li.vendorId = kVendor;
                // Product, batch and invoice ids are read back from the companions of this pass,
                // so each line points at rows that were just inserted.
                li.productId = p.productId.value();
                li.productName = p.name.value();
                li.genericName = QStringLiteral("Paracetamol");
                li.hsnCode = QStringLiteral("3004");
                li.batchId = std::optional<QString>(b.batchId.value());
                li.batchNumber = std::optional<QString>(b.batchNumber.value());
                li.expiryDate = std::optional<QDateTime>(at(kBase + 400 * kDay));
                li.orderedQuantity = 1.0 + l;
                li.deliveredQuantity = 1.0 + l;
                li.unit = QStringLiteral("strip");
                li.mrp = 30.0 + i % 50;
                li.rate = 25.0 + i % 9;
                li.amount = (1.0 + l) * (25.0 + i % 9);
                li.gstRate = 12.0;
                li.cgst = 0.06 * li.amount.value();
                li.sgst = 0.06 * li.amount.value();
                li.itemStatus = QStringLiteral("delivered");
                li.returnPeriodDays = qint64(7);
                li.refundPercentage = 100.0;
                li.createdAt = at(t);
                li.lastModifiedAt = at(t);
                sql::insert(db, li);
            }
        }
    });
    // Made after the rows are in, so the index is built in one go and not updated at each insert.
    db.executeScript(QStringLiteral("CREATE INDEX IF NOT EXISTS \"idx_invoice_line_items_invoice_id\" ON "
                                    "\"invoice_line_items\" (\"invoice_id\");"));
}

// The order of the members matters: app is declared after dir and so is destroyed first, which
// closes the database before its temporary folder is removed.
struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> app;
    Shop() {
        app = std::make_unique<AppDatabase>(kVendor, dir.path(), [](const QString&) { return kPassphrase; });
        fill(app->connection());
    }
};

// Built on the first call and kept until the program ends. main calls it before the benchmarks
// start, so none of them pays for the filling.
Shop& shop() {
    static Shop s;
    return s;
}

// Processor time of the calling thread alone: waiting for the disk or for other programs is left
// out, and so is work done on other threads.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The rows of the four selections and the line look-ups, every column read as its stored kind.
class RawReader {
public:
    // The key must be set before anything reads the file. A wrong key only shows when the file is
    // read, which preparing a SELECT does, so it is ok() that reports it.
    explicit RawReader(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        const QByteArray key = "PRAGMA key = '" + kPassphrase.toUtf8() + "';";
        sqlite3_exec(m_db, key.constData(), nullptr, nullptr, nullptr);
        const char* where = " WHERE \"vendor_id\" = ? AND (\"last_modified_at\" > ? OR \"is_synced\" = 0)";
        // readAll relies on this order: invoices stand third, at index 2, where it gathers the ids
        // for the line look-up.
        for (const TableSchema* schema :
             {&ProductRow::schema(), &ProductBatchRow::schema(), &InvoiceRow::schema(), &CustomerRow::schema()})
            m_changed.push_back(prepare("SELECT " + schema->selectList().toStdString() + " FROM \"" +
                                        schema->sqlName.toStdString() + "\"" + where));
        std::string marks;
        // Always 500 places, so one prepared statement serves every block of ids, including one
        // that is not full.
        for (int i = 0; i < 500; ++i) marks += i == 0 ? "?" : ", ?";
        m_lines = prepare("SELECT " + InvoiceLineItemRow::schema().selectList().toStdString() +
                          " FROM \"invoice_line_items\" WHERE \"vendor_id\" = ? AND \"invoice_id\" IN (" + marks + ")");
    }
    // The statements go before the connection they belong to. Finalizing a null statement does
    // nothing, so one that failed to prepare needs no test.
    ~RawReader() {
        for (sqlite3_stmt* s : m_changed) sqlite3_finalize(s);
        sqlite3_finalize(m_lines);
        sqlite3_close_v2(m_db);
    }
    bool ok() const { return m_ok; }

    // Gives a sum over everything read, so that nothing is optimised away.
    std::size_t readAll() {
        std::size_t sum = 0;
        std::vector<std::string> invoiceIds;
        for (std::size_t s = 0; s < m_changed.size(); ++s) {
            sqlite3_stmt* st = m_changed[s];
            // SQLITE_STATIC makes no copy; m_vendor is a member and outlives every use of the
            // statements.
            sqlite3_bind_text(st, 1, m_vendor.constData(), int(m_vendor.size()), SQLITE_STATIC);
            // Changed since time zero, the same starting point that BM_ChangeSet gives the
            // builder.
            sqlite3_bind_int64(st, 2, 0);
            while (sqlite3_step(st) == SQLITE_ROW) {
                sum += readRow(st);
                // Relies on the select list giving the invoice id as its second column. The text
                // is copied into a string because SQLite's pointer is good only until the next
                // step.
                if (s == 2) invoiceIds.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            }
            sqlite3_reset(st);
        }
        // 12,500 invoices make 25 blocks of 500 ids.
        for (std::size_t start = 0; start < invoiceIds.size(); start += 500) {
            sqlite3_bind_text(m_lines, 1, m_vendor.constData(), int(m_vendor.size()), SQLITE_STATIC);
            const std::size_t end = std::min(invoiceIds.size(), start + 500);
            for (std::size_t i = start; i < start + 500; ++i) {
                // The vendor is parameter 1, so ids fill 2 to 501: in the block from 500, id 500
                // goes to place 2 and id 999 to place 501. Places past the end are set to NULL,
                // which matches no row and clears the id left there by the block before. The
                // strings are bound without a copy, as invoiceIds no longer changes.
                if (i < end)
                    sqlite3_bind_text(m_lines, int(i - start) + 2, invoiceIds[i].data(), int(invoiceIds[i].size()),
                                      SQLITE_STATIC);
                else
                    sqlite3_bind_null(m_lines, int(i - start) + 2);
            }
            while (sqlite3_step(m_lines) == SQLITE_ROW) sum += readRow(m_lines);
            sqlite3_reset(m_lines);
        }
        return sum;
    }

private:
    // A failure is only noted in m_ok and leaves a null statement, so a caller has to ask ok()
    // before readAll.
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) m_ok = false;
        return st;
    }
    static std::size_t readRow(sqlite3_stmt* st) {
        std::size_t sum = 0;
        const int n = sqlite3_column_count(st);
        for (int c = 0; c < n; ++c) {
            // Asking for the stored type first means each value is fetched as it is, without a
            // conversion by SQLite that would slow the baseline.
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: sum += std::size_t(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: sum += std::size_t(sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT: {
                const unsigned char* text = sqlite3_column_text(st, c);
                const int bytes = sqlite3_column_bytes(st, c);
                // Adds the length and the last byte, so "abc" gives 3 + 99 = 102. The length test
                // keeps an empty text from being read before its start. NULL and blob columns add
                // nothing.
                sum += std::size_t(bytes) + (bytes > 0 ? text[bytes - 1] : 0);
                break;
            }
            default: break;
            }
        }
        return sum;
    }

    sqlite3* m_db = nullptr;
    bool m_ok = true;
    QByteArray m_vendor = kVendor.toUtf8();
    std::vector<sqlite3_stmt*> m_changed;
    sqlite3_stmt* m_lines = nullptr;
};

void BM_RawRead(benchmark::State& state) {
    Shop& s = shop();
    // Connection, key and statements are set up before the loop, so only the reading is timed.
    RawReader raw(s.app->filePath());
    if (!raw.ok()) {
        state.SkipWithError("the raw statements did not prepare");
        return;
    }
    std::size_t sum = 0;
    double cpu = 0;
    for (auto _ : state) {
        // The thread's time is taken around each pass and later divided by the iterations, giving
        // a processor time per pass beside the library's own figures.
        const double before = threadCpuMs();
        sum += raw.readAll();
        cpu += threadCpuMs() - before;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["cpu_ms"] = cpu / double(state.iterations());
}

void BM_ChangeSet(benchmark::State& state) {
    Shop& s = shop();
    // The builder wants a shared pointer, but the static Shop owns the database. An empty owner
    // combined with the raw pointer gives one that never deletes it.
    const ChangeSetBuilder builder([&s] { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), s.app.get()); },
                                   [] {
                                       return ChangeSetSession{kVendor, QStringLiteral("admin")};
                                   });
    qsizetype bytes = 0;
    int records = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double before = threadCpuMs();
        // Time zero asks for the whole backlog. The change set is destroyed at the end of each
        // pass, after the processor time is taken, so cpu_ms covers building it but not freeing
        // it.
        const ChangeSet changes = builder.build(QDateTime::fromMSecsSinceEpoch(0));
        cpu += threadCpuMs() - before;
        bytes = changes.json.size();
        records = changes.recordCount();
    }
    // Guards the comparison: a change set with fewer records would look fast for having done less
    // work. The count is expected to leave out the invoice lines, as kRows does.
    if (records != kRows) state.SkipWithError("the change set does not hold every row");
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["cpu_ms"] = cpu / double(state.iterations());
    state.counters["MB"] = double(bytes) / 1e6;
}

BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ChangeSet)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// The raw read runs once before and once after the change set, so a machine that speeds up or
// slows down meanwhile shows in one of the two. The separate name lets main fetch each result.
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Name("BM_RawRead_again");

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone(); // as the application does at start-up
    QCoreApplication app(argc, argv);
    // Fills the shop now, outside any timing, and after the application object exists.
    shop();
    RateCollector& rates = runBenchmarks(argc, argv);
    // The better of the two raw runs is the baseline, so a disturbance in one of them cannot make
    // the change set look better than it is.
    const double raw = std::max(rates.value("BM_RawRead"), rates.value("BM_RawRead_again"));
    const double built = rates.value("BM_ChangeSet");
    const double rawCpu = std::min(rates.value("BM_RawRead", "cpu_ms"), rates.value("BM_RawRead_again", "cpu_ms"));
    const double builtCpu = rates.value("BM_ChangeSet", "cpu_ms");
    std::printf("\nrows/s built into a change set: %.0f, raw prepared reads: %.0f\n", built, raw);
    // For equal rows the ratio of times is the inverse of the ratio of rates: 600,000 raw against
    // 300,000 built rows a second is 2.00. The processor figures are times already, so they are
    // divided the other way round. A missing result prints 0.
    std::printf("change set / raw read time: %.2f (goal <= 3.00); on the thread's CPU time: %.2f\n",
                built > 0 ? raw / built : 0.0, rawCpu > 0 ? builtCpu / rawCpu : 0.0);
    return 0;
}
