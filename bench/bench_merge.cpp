// A change set of 50,000 records from another counter (10,000 each of products, batches, customers,
// two-line invoices and their sale transactions) merged into a keyed shop file that holds older
// versions of half of them, against raw prepared statements writing, with its final values, every
// row the merge left changed (records, lines, batches, parties, ledger rows: an UPDATE by business
// key where the file held rows of the table, then an INSERT when it changed nothing, 500 rows to a
// transaction) on a copy of the same starting file, in the same run. Prints both times and their
// ratio (goal: at most 3).
//
//   bench_merge [google benchmark flags]

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <variant>
#include <vector>

#include "bench_support.h"
#include "merge_target.h"
#include "raw_rows.h"
#include "database/app_database.h"
#include "services/merge/change_application.h"
#include "utils/local_time_zone.h"

namespace {

// Generates numbered shop records as JSON, merges them through the application's own merge code,
// and times that against plain row writes. The record functions derive everything from an index
// and a newer/older flag, so both versions of a record share their ids. run() prepares the shared
// state once: a starting file with the older half, the full newer set, and the rows that one trial
// merge changed. Each benchmark round then works on its own copy of the starting file, and main
// turns the two rates into a time ratio. The merge side also leaves its time by category in
// g_spent for the closing printout.
const QString kVendor = QStringLiteral("VEND-BENCH");
// Counter and Raw both open the shop files with this one key, so the raw side can read what the
// application's side wrote.
const QString kPassphrase = QStringLiteral("8c1e96a1caf615a04e2ed353029ecde79441d51b927221aef22dea680a902577");
constexpr int kEach = 10000;
// Five kinds of kEach records, matching the five arrays of changeSet; a sixth kind would need this
// factor changed too. Invoice lines are not counted, though 10,000 invoices bring 20,000 of them.
constexpr int kRecords = 5 * kEach;
// Every time stamp is an offset from this instant, so each run generates the same records.
constexpr qint64 kBase = 1765800000000LL;
constexpr qint64 kHour = 3600000LL;

// Milliseconds are kept because neighbouring records differ by just one: for i = 3 the older stamp
// ends in .003, and whole seconds would make it equal to that of i = 0.
QString iso(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs); }
QString productId(int i) { return QStringLiteral("VEND-BENCH-PRD-%1").arg(i); }
QString batchId(int i) { return QStringLiteral("VEND-BENCH-BAT-%1").arg(i); }
QString customerId(int i) { return QStringLiteral("VEND-BENCH-CUST-%1").arg(i); }
QString invoiceId(int i) { return QStringLiteral("VEND-BENCH-INV-%1").arg(i); }

// Record i as another counter sends it; the older version (`newer` false) has other prices, line
// quantities, phone and amount, an hour earlier.
QJsonObject product(int i, bool newer) {
    // The hour exceeds the largest index offset (9,999 ms), so every newer stamp lies after every
    // older one, and not just after that of its own record.
    const qint64 t = kBase + (newer ? kHour : 0) + i;
    return QJsonObject{{"productId", productId(i)},
                       {"name", QStringLiteral("Dolo 650mg Tablet %1").arg(i)},
                       {"genericName", "Paracetamol"},
                       {"sku", QStringLiteral("SKU-%1").arg(i)},
                       {"barcode", QStringLiteral("890%1").arg(1000000000LL + i)},
                       {"hsnCode", "3004"},
                       {"gstRate", 12},
                       {"category", "Medicines"},
                       {"mrp", newer ? 32.5 : 30.5},
                       {"sellingPrice", newer ? 30.0 : 28.0},
                       {"costPrice", 20},
                       {"unit", "strip"},
                       {"vendorId", kVendor},
                       {"totalStock", 0},
                       {"createdAt", iso(kBase - 30 * 24 * kHour)},
                       {"createdBy", "U2"},
                       {"lastModifiedAt", iso(t)},
                       {"lastModifiedBy", "U2"},
                       {"isSynced", true},
                       {"isDeleted", false}};
}

// Batch i belongs to product i, one to one; invoice lines rely on this when they use a single
// index for both. The versions differ in cost price, MRP and modification stamp, while the
// quantities stay the same.
QJsonObject batch(int i, bool newer) {
    const qint64 t = kBase + (newer ? kHour : 0) + i;
    return QJsonObject{{"batchId", batchId(i)},
                       {"productId", productId(i)},
                       {"batchNumber", QStringLiteral("DL%1").arg(i)},
                       {"expiryDate", iso(kBase + 400 * 24 * kHour)},
                       {"receivedDate", iso(kBase - 2 * 24 * kHour)},
                       {"quantityReceived", 1000},
                       {"quantityAvailable", 1000},
                       {"quantityReserved", 0},
                       {"quantitySold", 0},
                       {"costPrice", newer ? 12.5 : 12.0},
                       {"mrp", newer ? 32.5 : 30.5},
                       {"supplierId", "VEND-BENCH-SUP-1"},
                       {"vendorId", kVendor},
                       {"status", "active"},
                       {"createdAt", iso(kBase - 2 * 24 * kHour)},
                       {"createdBy", "U2"},
                       {"lastModifiedAt", iso(t)},
                       {"lastModifiedBy", "U2"},
                       {"isSynced", true},
                       {"isDeleted", false}};
}

QJsonObject customer(int i, bool newer) {
    const qint64 t = kBase + (newer ? kHour : 0) + i;
    return QJsonObject{{"customerId", customerId(i)},
                       {"name", QStringLiteral("Ramesh Kumar %1").arg(i)},
                       {"phone", QStringLiteral("9845%1").arg(newer ? 100000 + i : 200000 + i)},
                       {"city", "Bengaluru"},
                       {"state", "Karnataka"},
                       {"pincode", "560011"},
                       {"creditLimit", 5000},
                       {"outstandingBalance", 0},
                       {"vendorId", kVendor},
                       {"isActive", true},
                       {"createdAt", iso(kBase - 10 * 24 * kHour)},
                       {"createdBy", "U2"},
                       {"lastModifiedAt", iso(t)},
                       {"lastModifiedBy", "U2"},
                       {"isSynced", true},
                       {"isDeleted", false}};
}

// The invoice's subtotal, total and balance and the sale's debit all come from here, so bill and
// ledger agree. Newer totals run from 100 to 106 (i = 10 gives 100 + 3 = 103) and never equal the
// older 90, so each updated invoice has a changed amount.
double invoiceTotal(int i, bool newer) { return newer ? 100.0 + i % 7 : 90.0; }

// Two lines: one on the invoice's own batch, one on the next product's.
QJsonObject invoice(int i, bool newer) {
    // The creation time leaves out the newer version's hour: both versions are the same bill with
    // the same date, and only the modification stamp moves.
    const qint64 created = kBase + i;
    const qint64 t = created + (newer ? kHour : 0);
    const QString id = invoiceId(i);
    QJsonArray items;
    for (int l = 0; l < 2; ++l) {
        // The remainder wraps the last invoice's second line from 10,000 back to batch 0, which
        // exists. In the older set the second line of an even invoice names an odd product and
        // batch, which that set does not contain.
        const int b = (i + l) % kEach;
        const double quantity = l == 0 ? (newer ? 1 + i % 3 : 2) : 1;
        items.append(QJsonObject{{"lineItemId", QStringLiteral("%1-L%2").arg(id).arg(l)},
                                 {"invoiceId", id},
                                 {"vendorId", kVendor},
                                 {"productId", productId(b)},
                                 {"productName", QStringLiteral("Dolo 650mg Tablet %1").arg(b)},
                                 {"batchId", batchId(b)},
                                 {"batchNumber", QStringLiteral("DL%1").arg(b)},
                                 {"orderedQuantity", quantity},
                                 {"deliveredQuantity", quantity},
                                 {"unit", "strip"},
                                 {"mrp", 32.5},
                                 {"rate", 30},
                                 {"amount", quantity * 30},
                                 {"gstRate", 12},
                                 {"itemStatus", "delivered"},
                                 {"createdAt", iso(created)},
                                 {"lastModifiedAt", iso(t)}});
    }
    return QJsonObject{{"invoiceId", id},
                       {"invoiceNo", QStringLiteral("VEND-BENCH-K7Q-PH/2612/%1").arg(i + 1, 5, 10, QLatin1Char('0'))},
                       {"vendorId", kVendor},
                       {"userId", "U2"},
                       {"customerId", customerId(i)},
                       {"customerName", QStringLiteral("Ramesh Kumar %1").arg(i)},
                       {"invoiceDate", iso(created)},
                       {"status", "completed"},
                       {"paymentStatus", "unpaid"},
                       {"subtotal", invoiceTotal(i, newer)},
                       {"totalAmount", invoiceTotal(i, newer)},
                       {"paymentMode", "credit"},
                       {"paidAmount", 0},
                       {"balanceAmount", invoiceTotal(i, newer)},
                       {"createdAt", iso(created)},
                       {"createdBy", "U2"},
                       {"lastModifiedAt", iso(t)},
                       {"lastModifiedBy", "U2"},
                       {"isSynced", true},
                       {"isDeleted", false},
                       {"items", items}};
}

// The ledger side of invoice i: its reference id, reference number, customer and debit are built
// by the same expressions as in invoice(), so a change to one has to be made in the other.
QJsonObject sale(int i, bool newer) {
    const qint64 created = kBase + i;
    const qint64 t = created + (newer ? kHour : 0);
    return QJsonObject{{"transactionId", QStringLiteral("VEND-BENCH-TXN-%1").arg(i)},
                       {"date", iso(created)},
                       {"type", "sale"},
                       {"entityType", "customer"},
                       {"entityId", customerId(i)},
                       {"entityName", QStringLiteral("Ramesh Kumar %1").arg(i)},
                       {"debitAmount", invoiceTotal(i, newer)},
                       {"creditAmount", 0},
                       {"referenceId", invoiceId(i)},
                       {"referenceNo", QStringLiteral("VEND-BENCH-K7Q-PH/2612/%1").arg(i + 1, 5, 10, QLatin1Char('0'))},
                       {"description", "Sale"},
                       {"paymentMode", "credit"},
                       {"vendorId", kVendor},
                       {"createdAt", iso(created)},
                       {"createdBy", "U2"},
                       {"lastModifiedAt", iso(t)},
                       {"lastModifiedBy", "U2"},
                       {"isSynced", true},
                       {"isDeleted", false}};
}

// Every record's newer version, or the older version of the even-numbered half.
QJsonObject changeSet(bool newer) {
    QJsonArray products, batches, customers, invoices, transactions;
    for (int i = 0; i < kEach; ++i) {
        // Skipping odd indexes leaves 5,000 of each kind, 25,000 records in all. When the full
        // newer set is merged over them, the even half meets an existing record and the odd half
        // is new to the file.
        if (!newer && i % 2 != 0) continue;
        products.append(product(i, newer));
        batches.append(batch(i, newer));
        customers.append(customer(i, newer));
        invoices.append(invoice(i, newer));
        transactions.append(sale(i, newer));
    }
    return QJsonObject{{"products", products},
                       {"batches", batches},
                       {"customers", customers},
                       {"invoices", invoices},
                       {"transactions", transactions}};
}

// One terminal of the shop over the file in `folder`, an administrator signed in.
struct Counter {
    explicit Counter(const QString& folder)
        : app(
              kVendor, folder, [](const QString&) { return kPassphrase; }, [] { return now(); }),
          target(app, prefsFolder.path(), {kVendor, QStringLiteral("U1"), QStringLiteral("K7Q"), &Counter::now}) {}
    // Two hours after the base, hence later than every generated modification stamp, the newest of
    // which is one hour and 9,999 ms after it.
    static QDateTime now() { return QDateTime::fromMSecsSinceEpoch(kBase + 2 * kHour); }
    void apply(const QJsonObject& set) {
        target.timed([&](ChangeApplication& merge) {
            // The set is presented as coming from peer U2, the user the records name as their
            // author, while this terminal is signed in as U1.
            merge.applyChangesFrom(set, MergeSource::peer(QStringLiteral("U2")), false);
        });
    }
    // Moves the write-ahead log's content into the main database file and empties the log.
    // Run::copy() takes the main file alone, so rows still in the log would be missing from the
    // copies. The connection itself stays open until the Counter is destroyed.
    void close() { app.connection().executeScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")); }

    // The order of these members matters: target is built from the folder's path and from app, so
    // both must come before it. Destruction runs in reverse, with the folder removed last.
    QTemporaryDir prefsFolder;
    AppDatabase app;
    MergeTarget target;
};

// Nanoseconds by category, replaced in every round of BM_Merge and printed by main as
// milliseconds. It stays empty when that benchmark does not run.
std::map<QString, qint64> g_spent; // of the last timed merge

// ---- the rows the merge left changed, read back with their final values ----

using raw_rows::Table;

// The shop files of this benchmark, opened with their key.
struct Raw : raw_rows::Raw {
    explicit Raw(const QString& path) : raw_rows::Raw(path, kPassphrase) {}
};

// ---- the two sides ----

struct Run {
    // Declared first because startFolder's initializer uses its path.
    QTemporaryDir root;
    QString startFolder = QDir(root.path()).filePath(QStringLiteral("start"));
    // Built once and reused by the trial merge and every timed round, so generating the JSON never
    // counts as merge time.
    QJsonObject newer = changeSet(true);
    std::vector<Table> changed;
    int copies = 0;

    QString fileIn(const QString& folder) const { return QDir(folder).filePath(AppDatabase::fileNameFor(kVendor)); }
    // A fresh copy of the starting file in a folder of its own.
    QString copy() {
        // The running number gives each copy a folder of its own; QFile::copy does not overwrite
        // an existing file, so a reused name could leave an earlier round's data in place.
        const QString folder = QDir(root.path()).filePath(QStringLiteral("copy-%1").arg(++copies));
        QDir().mkpath(folder);
        QFile::copy(fileIn(startFolder), fileIn(folder));
        return folder;
    }
};

// The static's initializer runs on the first call alone; later calls return the same object, so
// both benchmarks start from one file and one list of changed rows.
Run& run() {
    static Run* r = [] {
        auto* made = new Run;
        QDir().mkpath(made->startFolder);
        std::fprintf(stderr, "building the starting file (older versions of half the records)...\n");
        {
            // The inner scope destroys the Counter, and with it the application's database object,
            // before the file is copied.
            Counter start(made->startFolder);
            start.apply(changeSet(false));
            start.close();
        }
        std::fprintf(stderr, "merging once to find the rows the merge changes...\n");
        const QString folder = made->copy();
        {
            Counter once(folder);
            once.apply(made->newer);
            once.close();
        }
        // The starting file goes first and the merged one second: what is wanted are the rows as
        // the merge left them, which the raw side then writes.
        made->changed = raw_rows::rowsNotIn(Raw(made->fileIn(made->startFolder)), Raw(made->fileIn(folder)));
        for (const Table& t : made->changed)
            std::fprintf(stderr, "  %-28s %zu rows\n", qPrintable(t.name), t.rows.size());
        QDir(folder).removeRecursively();
        return made;
    }();
    return *r;
}

// Only apply() is timed. Copying the file, opening the database and cleaning up happen with the
// timer paused, and it is resumed at the end of each round because the library expects a running
// timer there.
void BM_Merge(benchmark::State& state) {
    Run& r = run();
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = r.copy();
        auto counter = std::make_unique<Counter>(folder);
        counter->app.connection(); // opened before the clock runs, as on a running terminal
        state.ResumeTiming();
        counter->apply(r.newer);
        state.PauseTiming();
        // Taken before the reset below, which destroys the target that holds the figures.
        g_spent = counter->target.spent;
        // The database object goes before its folder, so the files are not removed from under an
        // open connection.
        counter.reset();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_RawWrites(benchmark::State& state) {
    Run& r = run();
    qint64 rows = 0;
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = r.copy();
        state.ResumeTiming();
        // The Raw object is a temporary that lives until the end of this statement, so opening the
        // file with its key and destroying the object fall within the timed stretch along with the
        // writes.
        rows = raw_rows::writeRows(Raw(r.fileIn(folder)), r.changed, &failed);
        state.PauseTiming();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
    if (failed) state.SkipWithError("a raw write failed");
    state.counters["rows"] = double(rows);
    // Counts the merged records and not the rows written, the same number as in BM_Merge. With
    // equal work per round, the quotient of the two rates is a ratio of times; the row count is
    // reported separately above.
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The merge's debug lines would drown the figures.
} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone(); // as the application does at start-up
    quietDebugMessages();
    QCoreApplication app(argc, argv);
    // Prepares the files before any benchmark starts, so the long set-up and its progress lines
    // come ahead of the results.
    run();
    // Two rounds each: a round merges 50,000 records (13-15 s), a sample large enough by itself.
    benchmark::RegisterBenchmark("BM_RawWrites", BM_RawWrites)->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark("BM_Merge", BM_Merge)->Unit(benchmark::kMillisecond)->Iterations(2);
    RateCollector& rates = runBenchmarks(argc, argv);
    const double merged = rates.value("BM_Merge");
    const double raw = rates.value("BM_RawWrites");
    std::printf("\nrecords/s: merge %.0f, raw prepared update-then-insert of its changed rows %.0f\n", merged, raw);
    // Rates are inverse to times, so raw is divided by merge: a merge of 10 s is 5,000 records/s,
    // raw writes of 4 s are 12,500, and 12,500 / 5,000 = 2.50, the same as 10 / 4. A merge rate of
    // zero prints 0.00 and avoids the division.
    std::printf("merge / raw time: %.2f (goal <= 3.00)\n", merged > 0 ? raw / merged : 0.0);
    std::printf("the last merge by category (ms):");
    for (const auto& [category, ns] : g_spent) std::printf(" %s %.0f;", qPrintable(category), double(ns) / 1e6);
    std::printf("\n");
    return 0;
}
