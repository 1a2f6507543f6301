// A 500-line A4 tax invoice made into PDF bytes through the PDF service (settings, layout, paint),
// against a plain painter that writes the same cell texts at fixed places on a PDF writer, with the
// header row again on each new page and the page breaks where the invoice has them.

#include <openssl/crypto.h>
#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

#include "bench_support.h"
#include "services/documents/engine/document_fonts.h"
#include "services/documents/pdf_service.h"
#include "services/documents/print_settings_service.h"
#include "utils/number_forms.h"
#include "utils/preferences.h"

namespace {

// Times two ways of making the same bill into PDF bytes and prints how they compare. The bill, the
// service and the row counts per page are each built once, on first use, and shared by both timed
// functions. The counts come from the service's own layout, so the plain painter breaks its pages
// where the layout does. Main makes one untimed PDF, registers the two sides alternately for each
// round, then prints the medians and the ratio.
constexpr int kLines = 500;
// A fixed moment rather than the clock's, so the bill carries the same dates in each run.
const QDateTime kWhen(QDate(2026, 3, 5), QTime(14, 30));

struct Bill {
    Invoice invoice{kWhen};
    std::vector<InvoiceLineItem> lines;
    std::optional<Vendor> shop;
};

const Bill& bill() {
    static const Bill b = [] {
        Bill made;
        made.invoice.invoiceNo = QStringLiteral("INV-500");
        made.invoice.status = InvoiceStatus::completed;
        made.invoice.customerName = QStringLiteral("Ravi Kumar");
        made.invoice.customerPhone = QStringLiteral("9000000001");
        made.invoice.paymentMode = QStringLiteral("upi");
        Vendor shop(kWhen);
        shop.businessName = QStringLiteral("Demo Medicals");
        shop.address = QStringLiteral("12 MG Road, Bengaluru");
        shop.state = QStringLiteral("Karnataka");
        shop.pincode = QStringLiteral("560001");
        shop.phone = QStringLiteral("9876543210");
        shop.gstNumber = QStringLiteral("29ABCDE1234F1Z5");
        made.shop = shop;
        for (int i = 0; i < kLines; ++i) {
            InvoiceLineItem l(kWhen);
            l.productName = QStringLiteral("Product %1 tablets 10s").arg(i + 1);
            l.batchNumber = QStringLiteral("B%1").arg(1000 + i);
            // Quantities cycle through 1 to 5 and prices through 20 to 99, so cell texts vary in
            // width but not between runs. For i = 7: quantity 3, price 27, rate 24.3, discount 2.7
            // x 3 = 8.1, amount 72.9.
            l.orderedQuantity = 1 + i % 5;
            l.mrp = 20 + i % 80;
            l.rate = l.mrp * 0.9;
            l.discount = (l.mrp - l.rate) * l.orderedQuantity;
            l.amount = l.rate * l.orderedQuantity;
            l.gstRate = 12;
            // The 12% tax is split into two halves of 6% and added on top of the amount: 72.9
            // gives 4.374 twice, so the row's total is 81.648.
            l.cgst = l.sgst = l.amount * 0.06;
            made.invoice.subtotal += l.amount;
            made.invoice.cgst += l.cgst;
            made.invoice.sgst += l.sgst;
            made.lines.push_back(l);
        }
        made.invoice.totalAmount = made.invoice.subtotal + made.invoice.cgst + made.invoice.sgst;
        return made;
    }();
    return b;
}

// Member order matters: each member is built from the one above it. Destruction runs the other
// way, so the temporary folder goes last, after what was given its path.
struct Service {
    QTemporaryDir folder;
    Preferences preferences{folder.path()};
    PrintSettingsService settings{preferences, {}};
    PdfService pdf{settings};
};

Service& service() {
    static Service s;
    return s;
}

// The rows on each page of the invoice as the service lays it out.
const std::vector<int>& rowsPerPage() {
    // A row is recognised by its name text, which bill() begins with "Product ". Changing those
    // names without changing the test below would leave the plain painter with no rows to draw.
    static const std::vector<int> counts = [] {
        const Bill& b = bill();
        const doc::LaidOutDocument document = PdfService::invoiceDocument(b.invoice, b.lines, b.shop, PrintSettings{},
                                                                          PdfService::InvoiceLayout::TaxInvoice);
        std::vector<int> out;
        for (const doc::Page& page : document.pages) {
            int rows = 0;
            for (const doc::TextRun& run : page.texts())
                if (run.text.startsWith(QStringLiteral("Product "))) ++rows;
            // A page without rows is kept as 0, so the plain painter still makes that page, with
            // its header alone.
            out.push_back(rows);
        }
        return out;
    }();
    return counts;
}

void BM_InvoicePdf(benchmark::State& state) {
    const Bill& b = bill();
    Service& s = service();
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = s.pdf.generateInvoicePdfBytes(b.invoice, b.lines, b.shop);
        bytes = size_t(pdf.size());
        benchmark::DoNotOptimize(pdf.constData());
    }
    // The page count comes from the layout, not from the bytes just made; it is read after the
    // loop, outside the timing.
    state.counters["pages"] = double(rowsPerPage().size());
    state.counters["kB"] = double(bytes) / 1024;
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainPainter(benchmark::State& state) {
    const Bill& b = bill();
    // Taken before the loop, as are the fonts below, so the plain side's time includes no layout
    // work.
    const std::vector<int>& pages = rowsPerPage();
    const QStringList header{"S.No", "Description", "Batch", "Qty", "MRP", "Disc", "Rate", "GST%", "Total"};
    // Left edges in points, matched by index to the header and to the cells of a row; a column
    // added to one must be added to all three and to the loop's limit of 9. A4 is about 595 points
    // wide, so the last column has some 48 points.
    const double xs[] = {47, 77, 270, 362, 392, 432, 472, 512, 547};
    const QFont headerFont = DocumentFonts::font({10, true});
    const QFont bodyFont = DocumentFonts::font({9});
    const QFont nameFont = DocumentFonts::font({12});
    for (auto _ : state) {
        QByteArray pdf;
        {
            // The buffer, writer and painter live in an inner block and are destroyed in reverse
            // order, so the array is read only after all three are gone.
            QBuffer buffer(&pdf);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            // At 72 dots per inch one unit is one point, and with no margins the origin is the
            // paper's corner. Both are set before the painter starts, as the fixed positions rely
            // on them.
            writer.setResolution(72);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            size_t next = 0;
            for (size_t page = 0; page < pages.size(); ++page) {
                // Starting the painter already opens the first page; a call for page 0 too would
                // leave a blank sheet in front.
                if (page > 0) writer.newPage();
                double y = 60;
                painter.setFont(headerFont);
                for (qsizetype c = 0; c < header.size(); ++c) painter.drawText(QPointF(xs[c], y), header[c]);
                // `next` runs on across pages, while `r` restarts on each. Baselines step by 25
                // from the header's 60, so a page's first row is at 85 and its tenth at 310.
                for (int r = 0; r < pages[page] && next < b.lines.size(); ++r, ++next) {
                    y += 25;
                    const InvoiceLineItem& l = b.lines[next];
                    painter.setFont(nameFont);
                    painter.drawText(QPointF(xs[1], y), l.productName);
                    painter.setFont(bodyFont);
                    // The second cell is left empty because the name has been drawn above in its
                    // larger font. Batch and tax rate are dereferenced unchecked, which holds
                    // because bill() sets both on every line.
                    const QString cells[] = {QString::number(next + 1),
                                             QString(),
                                             *l.batchNumber,
                                             NumberForms::whole(l.orderedQuantity),
                                             NumberForms::twoDecimals(l.mrp),
                                             NumberForms::twoDecimals(l.discount),
                                             NumberForms::twoDecimals(l.rate),
                                             NumberForms::shortestDecimal(*l.gstRate) + u'%',
                                             NumberForms::twoDecimals(l.amount + l.cgst + l.sgst)};
                    for (int c = 0; c < 9; ++c)
                        if (!cells[c].isEmpty()) painter.drawText(QPointF(xs[c], y), cells[c]);
                }
            }
            // Ending the painter completes the PDF while the writer and its buffer still exist.
            painter.end();
        }
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    // Must come before the application object, which picks its platform when constructed. A
    // platform already set in the environment is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The fonts, the layout's first reading and the PDF writer's first use are paid before the first
    // round, so that neither side's first round carries them.
    service().pdf.generateInvoicePdfBytes(bill().invoice, bill().lines, bill().shop);
    // The two in turns, round by round: their ratio is taken between readings made moments apart.
    for (int round = 0; round < kRepetitions; ++round) {
        registerRound("BM_PlainPainter", round, BM_PlainPainter);
        registerRound("BM_InvoicePdf", round, BM_InvoicePdf);
    }
    RateCollector& rates = runBenchmarks(argc, argv);
    // From here to the end of main this name hides the function service().
    const double service = medianOfRounds(rates, "BM_InvoicePdf", "real_time");
    const double plain = medianOfRounds(rates, "BM_PlainPainter", "real_time");
    // Without a positive time for both sides there is nothing to compare, and the run exits with
    // 1.
    if (service <= 0 || plain <= 0) return 1;
    std::printf("\n%d-line A4 tax invoice: %.1f ms through the PDF service, %.1f ms plain painter (%zu pages)\n",
                kLines, service, plain, rowsPerPage().size());
    // This can differ from dividing the two medians printed above. With rounds of 10/5, 12/8 and
    // 20/9 ms the ratios are 2.00, 1.50 and 2.22, median 2.00, while the medians 12 and 8 would
    // give 1.50.
    std::printf("service/plain time ratio, the median of %d rounds' own: %.2f (goal <= 2.00)\n", kRepetitions,
                medianRoundRatio(rates, "BM_InvoicePdf", "BM_PlainPainter"));
    // The goal is only printed: a ratio above 2.00 still exits with 0.
    return 0;
}
