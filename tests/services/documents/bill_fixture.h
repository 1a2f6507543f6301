#pragma once

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <optional>

#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "models/vendor.h"
#include "services/documents/engine/laid_out_document.h"
#include "services/documents/pdf_service.h"
#include "services/documents/print_settings_service.h"
#include "support/pdf_tools.h"
#include "utils/preferences.h"
#include "utils/printing_service.h"

// The shop, the bill and its one line that the bill documents are checked with.
namespace BillFixture {

inline const QDateTime kBillTime(QDate(2026, 3, 5), QTime(14, 30));

inline Vendor shop() {
    Vendor v(kBillTime);
    v.vendorId = QStringLiteral("V1");
    v.businessName = QStringLiteral("Shop");
    v.address = QStringLiteral("12 MG Road");
    v.state = QStringLiteral("Karnataka");
    v.pincode = QStringLiteral("560001");
    v.phone = QStringLiteral("9876543210");
    v.gstNumber = QStringLiteral("29ABCDE1234F1Z5");
    return v;
}

inline InvoiceLineItem line(const QString& name = QStringLiteral("Paracetamol")) {
    InvoiceLineItem l(kBillTime);
    l.productName = name;
    l.batchNumber = QStringLiteral("B12");
    l.orderedQuantity = 2;
    l.unit = QStringLiteral("strip");
    l.mrp = 56;
    l.discount = 5;
    l.rate = 45;
    l.amount = 90;
    l.gstRate = 12;
    l.cgst = 5.40;
    l.sgst = 5.40;
    return l;
}

inline Invoice invoice(InvoiceStatus status = InvoiceStatus::completed) {
    Invoice inv(kBillTime);
    inv.invoiceId = QStringLiteral("I1");
    inv.invoiceNo = QStringLiteral("INV-1");
    inv.status = status;
    inv.customerName = QStringLiteral("Ravi");
    inv.customerPhone = QStringLiteral("9000000001");
    inv.subtotal = 90;
    inv.cgst = 5.40;
    inv.sgst = 5.40;
    inv.totalAmount = 101;
    inv.paidAmount = 101;
    inv.paymentMode = QStringLiteral("upi");
    return inv;
}

inline PrintSettings laser() { return PrintSettings{}; }
inline PrintSettings thermal(ThermalPaperWidth width = ThermalPaperWidth::Mm80) {
    PrintSettings s;
    s.printerType = PrinterType::Thermal;
    s.thermalPaperWidth = width;
    return s;
}

// A laid-out document with what a PDF reader finds in it.
struct Printed {
    doc::LaidOutDocument document;
    QString text; // pdftotext, blanks collapsed
    std::vector<QSizeF> sizes;

    // Every run of the document whose text is exactly `wanted`.
    std::vector<doc::TextRun> runs(const QString& wanted) const {
        std::vector<doc::TextRun> out;
        for (const doc::Page& page : document.pages)
            for (const doc::TextRun& run : page.texts())
                if (run.text == wanted) out.push_back(run);
        return out;
    }
    // The size of the one run reading `wanted` (0 and a failure when there is not exactly one).
    double sizeOf(const QString& wanted) const {
        const auto found = runs(wanted);
        EXPECT_EQ(found.size(), 1u) << wanted.toStdString();
        return found.empty() ? 0 : found.front().style.size;
    }
    bool has(const QString& wanted) const { return text.contains(wanted); }
    // The texts on the baseline of the first run reading `wanted`, left to right, joined by blanks:
    // a row of the document as a reader sees it.
    QString rowOf(const QString& wanted) const {
        for (const doc::Page& page : document.pages) {
            const auto texts = page.texts();
            for (const doc::TextRun& run : texts) {
                if (run.text != wanted) continue;
                std::vector<doc::TextRun> same;
                for (const doc::TextRun& other : texts)
                    if (std::abs(other.origin.y() - run.origin.y()) < 0.5) same.push_back(other);
                std::sort(same.begin(), same.end(),
                          [](const auto& a, const auto& b) { return a.origin.x() < b.origin.x(); });
                QStringList parts;
                for (const doc::TextRun& r : same) parts << r.text;
                return parts.join(u' ');
            }
        }
        return {};
    }
    // The page (from 0) of the first run reading `wanted`, or -1.
    int pageOf(const QString& wanted) const {
        for (size_t p = 0; p < document.pages.size(); ++p)
            for (const doc::TextRun& run : document.pages[p].texts())
                if (run.text == wanted) return int(p);
        return -1;
    }
};

inline Printed read(doc::LaidOutDocument document) {
    Printed p{std::move(document), {}, {}};
    QTemporaryDir dir;
    const QString file = PdfTools::write(dir.path() + "/bill.pdf", p.document.toPdf());
    p.text = PdfTools::text(file);
    p.sizes = PdfTools::pageSizes(file);
    return p;
}

inline Printed read(const QByteArray& bytes) {
    Printed p;
    QTemporaryDir dir;
    const QString file = PdfTools::write(dir.path() + "/bill.pdf", bytes);
    p.text = PdfTools::text(file);
    p.sizes = PdfTools::pageSizes(file);
    return p;
}

// A printing service that keeps a copy of every document it is given.
class KeepingPrinter : public PrintingService {
public:
    struct Job {
        QString name;
        doc::LaidOutDocument document;
    };
    std::vector<Job> jobs;

    std::vector<PrinterDescription> listPrinters() override { return {}; }
    void printDirect(const PrinterDescription&, const QString& jobName, const PrintableDocument& document,
                     int) override {
        keep(jobName, document);
    }
    bool printWithDialog(const QString& jobName, const PrintableDocument& document, int) override {
        keep(jobName, document);
        return true;
    }

private:
    void keep(const QString& name, const PrintableDocument& document) {
        const auto* laid = dynamic_cast<const doc::LaidOutDocument*>(&document);
        ASSERT_NE(laid, nullptr);
        jobs.push_back({name, *laid});
    }
};

// The PDF service over stored settings and a keeping printer.
class PdfServiceTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    Preferences preferences{folder.path()};
    KeepingPrinter printer;
    PrintSettingsService settings{preferences, [this] { return &printer; }};
    PdfService service{settings};

    void use(const PrintSettings& s) { settings.save(s); }
};

} // namespace BillFixture
