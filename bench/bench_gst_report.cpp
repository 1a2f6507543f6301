// The GST figures of a financial year as the GST return screen asks for them: the annual report of a
// shop with 20,000 bills of five lines and 2,000 goods receipts in the year, read from the local file
// month by month — against reading the same bill, line and batch rows of each month with plain
// prepared statements on the same file in the same run (the reading alone). Prints both times and
// the ratio (goal: at most 1.5, the figures costing little beside the reading).
//
//   bench_gst_report [--bills=N] [google benchmark flags]

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

#include "bench_support.h"
#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/party_mapper.h"
#include "database/mappers/product_mapper.h"
#include "services/reports/gst_service.h"
#include "utils/clock.h"
#include "utils/local_time_zone.h"

namespace {

const QString kVendor = QStringLiteral("VEND-BENCH");
const QString kPassphrase = QStringLiteral("8c1f0e2d3b4a59687786a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");
int g_bills = 20000;
int g_batches = 2000;
constexpr int kLines = 5;
constexpr int kProducts = 200;
constexpr int kSuppliers = 20;
const QDateTime kNow(QDate(2025, 6, 15), QTime(10, 0));

class BenchClock : public Clock {
public:
    QDateTime now() const override { return kNow; }
};

struct Shop {
    QTemporaryDir folder;
    std::unique_ptr<AppDatabase> app;
    std::unique_ptr<GstService> gst;
};

// A moment of the financial year 2024-25, the i-th of n spread evenly over it.
QDateTime inYear(int i, int n) {
    const QDateTime from(QDate(2024, 4, 1), QTime(0, 0));
    const qint64 span = from.msecsTo(QDateTime(QDate(2025, 3, 31), QTime(23, 0)));
    return from.addMSecs(span / n * i);
}

void fill(Database& db) {
    const double rates[] = {5, 12, 18, 12, 5};
    db.transaction([&] {
        for (int p = 0; p < kProducts; ++p) {
            Product product(kNow);
            product.productId = QStringLiteral("P%1").arg(p);
            product.vendorId = kVendor;
            product.name = QStringLiteral("Product %1").arg(p);
            product.gstRate = rates[p % 5];
            product.hsnApplicable = p % 40 != 39;
            product.hsnCode = QStringLiteral("30%1").arg(p % 25, 2, 10, QLatin1Char('0'));
            sql::insert(db, ProductMapper::toCompanion(product));
        }
        for (int s = 0; s < kSuppliers; ++s) {
            Supplier supplier(kNow);
            supplier.supplierId = QStringLiteral("S%1").arg(s);
            supplier.vendorId = kVendor;
            supplier.name = QStringLiteral("Supplier %1").arg(s);
            if (s % 4 != 3) supplier.gstNumber = QStringLiteral("29ABCDE1234F1ZW");
            supplier.state = s % 5 == 4 ? QStringLiteral("Kerala") : QStringLiteral("Karnataka");
            sql::insert(db, SupplierMapper::toCompanion(supplier));
        }
        for (int i = 0; i < g_bills; ++i) {
            const QDateTime date = inYear(i, g_bills);
            Invoice invoice(date);
            invoice.invoiceId = QStringLiteral("INV-%1").arg(i, 7, 10, QLatin1Char('0'));
            invoice.invoiceNo = QStringLiteral("V1-ABC-PH/%1").arg(i);
            invoice.vendorId = kVendor;
            invoice.customerId = QStringLiteral("C%1").arg(i % 300);
            invoice.customerName = QStringLiteral("Customer %1").arg(i % 300);
            if (i % 10 == 0) invoice.customerGst = QStringLiteral("29AAACQ1234K1ZF");
            invoice.status = i % 100 == 99 ? InvoiceStatus::cancelled : InvoiceStatus::completed;
            for (int l = 0; l < kLines; ++l) {
                const int p = (i * 7 + l * 13) % kProducts;
                InvoiceLineItem line(date);
                line.lineItemId = invoice.invoiceId + QStringLiteral("-L%1").arg(l);
                line.invoiceId = invoice.invoiceId;
                line.vendorId = kVendor;
                line.productId = QStringLiteral("P%1").arg(p);
                line.productName = QStringLiteral("Product %1").arg(p);
                line.hsnCode = QStringLiteral("30%1").arg(p % 25, 2, 10, QLatin1Char('0'));
                line.orderedQuantity = line.deliveredQuantity = 2;
                line.rate = 50 + p;
                line.amount = 2 * line.rate;
                line.gstRate = rates[p % 5];
                line.cgst = line.sgst = line.amount * *line.gstRate / 200;
                invoice.subtotal += line.amount;
                invoice.cgst += line.cgst;
                invoice.sgst += line.sgst;
                sql::insert(db, InvoiceLineItemMapper::toCompanion(line));
            }
            invoice.totalAmount = invoice.subtotal + invoice.cgst + invoice.sgst;
            sql::insert(db, InvoiceMapper::toCompanion(invoice));
        }
        for (int b = 0; b < g_batches; ++b) {
            const QDateTime date = inYear(b, g_batches);
            ProductBatch batch(date);
            batch.batchId = QStringLiteral("B-%1").arg(b);
            batch.batchNumber = batch.batchId;
            batch.productId = QStringLiteral("P%1").arg((b * 11) % kProducts);
            batch.supplierId = QStringLiteral("S%1").arg(b % kSuppliers);
            batch.vendorId = kVendor;
            batch.quantityReceived = batch.quantityAvailable = 10 + b % 50;
            batch.costPrice = 40 + b % 30;
            batch.receivedDate = date;
            batch.gstRate = rates[((b * 11) % kProducts) % 5];
            sql::insert(db, ProductBatchMapper::toCompanion(batch));
        }
    });
}

Shop& shop() {
    static Shop* s = [] {
        auto* made = new Shop;
        made->app = std::make_unique<AppDatabase>(
            kVendor, made->folder.path(), [](const QString&) { return kPassphrase; }, [] { return kNow; });
        std::fprintf(stderr, "filling %d bills of %d lines and %d batches...\n", g_bills, kLines, g_batches);
        fill(made->app->connection());
        GstService::Dependencies d;
        AppDatabase* app = made->app.get();
        d.session.database = [app] { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), app); };
        d.session.vendorId = [] { return kVendor; };
        d.session.userId = [] { return QStringLiteral("U1"); };
        d.session.hasPermission = [](const QString&) { return true; };
        d.session.now = [] { return kNow; };
        d.currentVendor = []() -> std::optional<Vendor> {
            Vendor shop(kNow);
            shop.vendorId = kVendor;
            shop.gstNumber = QStringLiteral("29ABCDE1234F1ZW");
            shop.state = QStringLiteral("Karnataka");
            return shop;
        };
        d.isOnline = [] { return false; };
        d.deviceClock = std::make_shared<BenchClock>();
        made->gst = std::make_unique<GstService>(std::move(d));
        return made;
    }();
    return *s;
}

int g_serviceInvoices = 0;
int g_rawInvoices = 0;

void BM_AnnualReportThroughService(benchmark::State& state) {
    Shop& s = shop();
    for (auto _ : state) {
        const GstService::AnnualReport year = s.gst->generateAnnualReport(2024);
        g_serviceInvoices = year.total.totalInvoices;
        benchmark::DoNotOptimize(year.total.totalTaxableValue);
    }
    state.SetItemsProcessed(state.iterations());
}

// Touches every column of the current row as its kind says, as any reader of the row must.
double readRow(sqlite3_stmt* stmt) {
    double touched = 0;
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
            touched += double(sqlite3_column_int64(stmt, c));
            break;
        case SQLITE_FLOAT:
            touched += sqlite3_column_double(stmt, c);
            break;
        case SQLITE_TEXT:
            touched += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                         sqlite3_column_bytes(stmt, c))
                           .size();
            break;
        default:
            break;
        }
    }
    return touched;
}

// Each month's bills, their lines (ids in chunks of 500) and batches, on a connection of its own.
void BM_AnnualRowsRaw(benchmark::State& state) {
    Shop& s = shop();
    sqlite3* db = nullptr;
    sqlite3_open_v2(s.app->filePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray key = "PRAGMA key = '" + kPassphrase.toUtf8() + "';";
    sqlite3_exec(db, key.constData(), nullptr, nullptr, nullptr);
    sqlite3_stmt* invoices = nullptr;
    sqlite3_stmt* batches = nullptr;
    QByteArray linesSql = "SELECT * FROM invoice_line_items WHERE vendor_id = ? AND invoice_id IN (?";
    for (int i = 1; i < 500; ++i) linesSql += ",?";
    linesSql += ")";
    sqlite3_stmt* lines = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT * FROM invoices WHERE vendor_id = ? AND is_deleted = 0 AND invoice_date BETWEEN ? "
                           "AND ? AND status NOT IN (0, 10)",
                           -1, &invoices, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, linesSql.constData(), -1, &lines, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db,
                           "SELECT * FROM product_batches WHERE vendor_id = ? AND is_deleted = 0 AND received_date "
                           "BETWEEN ? AND ?",
                           -1, &batches, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    const QByteArray vendor = kVendor.toUtf8();
    int idColumn = -1;
    for (int c = 0; c < sqlite3_column_count(invoices); ++c)
        if (std::strcmp(sqlite3_column_name(invoices, c), "invoice_id") == 0) idColumn = c;
    double touched = 0;
    for (auto _ : state) {
        int count = 0;
        for (int i = 0; i < 12; ++i) {
            const int month = (3 + i) % 12 + 1;
            const int year = month >= 4 ? 2024 : 2025;
            const qint64 from = QDateTime(QDate(year, month, 1), QTime(0, 0)).toMSecsSinceEpoch();
            const qint64 to =
                QDateTime(QDate(year, month, 1).addMonths(1).addDays(-1), QTime(23, 59, 59, 999)).toMSecsSinceEpoch();
            std::vector<QByteArray> ids;
            sqlite3_bind_text(invoices, 1, vendor.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(invoices, 2, from);
            sqlite3_bind_int64(invoices, 3, to);
            while (sqlite3_step(invoices) == SQLITE_ROW) {
                touched += readRow(invoices);
                ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(invoices, idColumn)));
                ++count;
            }
            sqlite3_reset(invoices);
            for (size_t start = 0; start < ids.size(); start += 500) {
                sqlite3_bind_text(lines, 1, vendor.constData(), -1, SQLITE_STATIC);
                for (size_t k = 0; k < 500; ++k) {
                    if (start + k < ids.size())
                        sqlite3_bind_text(lines, int(k) + 2, ids[start + k].constData(), -1, SQLITE_STATIC);
                    else
                        sqlite3_bind_null(lines, int(k) + 2);
                }
                while (sqlite3_step(lines) == SQLITE_ROW) touched += readRow(lines);
                sqlite3_reset(lines);
            }
            sqlite3_bind_text(batches, 1, vendor.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(batches, 2, from);
            sqlite3_bind_int64(batches, 3, to);
            while (sqlite3_step(batches) == SQLITE_ROW) touched += readRow(batches);
            sqlite3_reset(batches);
        }
        g_rawInvoices = count;
        benchmark::DoNotOptimize(touched);
    }
    sqlite3_finalize(invoices);
    sqlite3_finalize(lines);
    sqlite3_finalize(batches);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone();
    quietDebugMessages();
    QCoreApplication app(argc, argv);
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--bills=", 8) == 0) {
            g_bills = std::max(1000, std::atoi(argv[i] + 8));
            g_batches = std::max(100, g_bills / 10);
        } else {
            args.push_back(argv[i]);
        }
    }
    benchmark::RegisterBenchmark("BM_AnnualRowsRaw", BM_AnnualRowsRaw)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_AnnualReportThroughService", BM_AnnualReportThroughService)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    RateCollector& rates = runBenchmarks(int(args.size()), args.data());
    const double raw = rates.value("BM_AnnualRowsRaw");
    const double service = rates.value("BM_AnnualReportThroughService");
    if (g_serviceInvoices != g_rawInvoices)
        std::fprintf(stderr, "the report counted %d bills, the raw reading %d\n", g_serviceInvoices, g_rawInvoices);
    const double rawMs = raw > 0 ? 1000 / raw : 0, serviceMs = service > 0 ? 1000 / service : 0;
    std::printf("\nAnnual GST report of %d bills of %d lines and %d batches: service %.2f ms, raw reading of the "
                "same rows %.2f ms, ratio %.2f (goal <= 1.5)\n",
                g_bills, kLines, g_batches, serviceMs, rawMs, rawMs > 0 ? serviceMs / rawMs : 0.0);
    return 0;
}
