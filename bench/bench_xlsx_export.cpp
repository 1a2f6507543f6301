// The workbook of a 10,000-row list: our builder (cells converted from their kinds, texts as UTF-8,
// date cells formatted) against the spreadsheet writer given the same cells directly, both writing
// a file, in the same run. Prints both times and the ratio (goal: at most 2).
#include <openssl/crypto.h>
#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <vector>
#include <xlsxwriter.h>

#include "bench_support.h"
#include "services/documents/workbook.h"

namespace {

constexpr int kRows = 10000;

struct Line {
    QString product, batch, unit;
    double rate, amount, tax;
    qint64 quantity;
    QDate date;
};

// Built on the first call and kept for the whole run, so both benchmarks read the same rows in the
// same order.
const std::vector<Line>& lines() {
    static const std::vector<Line> all = [] {
        std::vector<Line> out;
        out.reserve(kRows);
        // Row 1000, for example: product 3 (1000 % 997), batch B-1000, unit pcs as 1000 is not a
        // multiple of 3, rate 10.5 + 100 = 110.5, amount 331.5, tax 19.89, quantity 1, date
        // 2026-09-28. Product names repeat after 997 rows while every batch is distinct, so the
        // text columns mix repeated and new strings.
        for (int i = 0; i < kRows; ++i)
            out.push_back({QStringLiteral("Product %1 of the catalogue").arg(i % 997), QStringLiteral("B-%1").arg(i),
                           i % 3 ? QStringLiteral("pcs") : QStringLiteral("kg"), 10.5 + i % 300, (10.5 + i % 300) * 3,
                           (10.5 + i % 300) * 0.18, qint64(1 + i % 40), QDate(2026, 1, 1).addDays(i % 365)});
        return out;
    }();
    return all;
}

// One temporary folder shared by both benchmarks; being static, it lasts until the program exits,
// when its destructor removes it with the files written there.
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

void BM_WorkbookBuilder(benchmark::State& state) {
    const QString path = folder().filePath(QStringLiteral("builder.xlsx"));
    for (auto _ : state) {
        WorkbookBuilder book(path, QStringLiteral("Stock"));
        // One row object serves the whole pass: all eight cells are assigned again for each line,
        // so no value carries over from the line before.
        WorkbookRow row(8);
        for (const Line& l : lines()) {
            // The cell order must stay that of columns 0 to 7 in BM_DirectWriter, or the two
            // workbooks no longer hold the same data.
            row[0] = l.product;
            row[1] = l.batch;
            row[2] = l.quantity;
            row[3] = l.unit;
            row[4] = l.rate;
            row[5] = l.amount;
            row[6] = l.tax;
            row[7] = l.date;
            book.appendRow(row);
        }
        book.save();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

void BM_DirectWriter(benchmark::State& state) {
    const QByteArray path = folder().filePath(QStringLiteral("direct.xlsx")).toUtf8();
    // The baseline gets its texts already in UTF-8, as a writer fed by C would.
    std::vector<std::array<QByteArray, 3>> texts;
    // Index 0 is the product, 1 the batch and 2 the unit, which goes to column 3.
    for (const Line& l : lines()) texts.push_back({l.product.toUtf8(), l.batch.toUtf8(), l.unit.toUtf8()});
    for (auto _ : state) {
        lxw_workbook* workbook = workbook_new(path.constData());
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Stock");
        lxw_format* date = workbook_add_format(workbook);
        // A workbook stores a date as a plain number; without this format column 7 would show day
        // counts.
        format_set_num_format(date, "dd mmm yyyy");
        for (int i = 0; i < kRows; ++i) {
            const Line& l = lines()[size_t(i)];
            const auto r = lxw_row_t(i);
            worksheet_write_string(sheet, r, 0, texts[size_t(i)][0].constData(), nullptr);
            worksheet_write_string(sheet, r, 1, texts[size_t(i)][1].constData(), nullptr);
            worksheet_write_number(sheet, r, 2, double(l.quantity), nullptr);
            worksheet_write_string(sheet, r, 3, texts[size_t(i)][2].constData(), nullptr);
            worksheet_write_number(sheet, r, 4, l.rate, nullptr);
            worksheet_write_number(sheet, r, 5, l.amount, nullptr);
            worksheet_write_number(sheet, r, 6, l.tax, nullptr);
            lxw_datetime when{l.date.year(), l.date.month(), l.date.day(), 0, 0, 0};
            worksheet_write_datetime(sheet, r, 7, &when, date);
        }
        // Writes the file and frees the workbook with its sheet and format, so each pass must
        // create all three anew.
        workbook_close(workbook);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

BENCHMARK(BM_WorkbookBuilder)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DirectWriter)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    QCoreApplication app(argc, argv);
    RateCollector& rates = runBenchmarks(argc, argv);
    const double builder = rates.value("BM_WorkbookBuilder");
    const double direct = rates.value("BM_DirectWriter");
    // Turns rows per second back into milliseconds per workbook: 200,000 rows a second gives
    // 10,000 / 200,000 * 1000 = 50 ms. A rate of zero gives 0 instead of a division by zero.
    const double builderMs = builder > 0 ? kRows / builder * 1e3 : 0;
    const double directMs = direct > 0 ? kRows / direct * 1e3 : 0;
    std::printf("\n%d rows of 8 cells to a file: builder %.1f ms, writer directly %.1f ms\n", kRows, builderMs,
                directMs);
    // The goal is only printed: a ratio above 2 leaves the exit code at 0.
    std::printf("builder/direct time ratio: %.2f (goal <= 2.00)\n", directMs > 0 ? builderMs / directMs : 0.0);
    return 0;
}
