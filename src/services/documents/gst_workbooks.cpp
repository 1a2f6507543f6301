/*
 * Builds two Excel workbooks of GST figures and writes them to the documents folder. An export
 * takes its figures from the GST service or from a finished report, fills a WorkbookBuilder
 * through bytesOf, and hands the resulting bytes to write. The functions that make bytes and names
 * use no member, so they work without a service, a terminal or a permission. A missing temporary
 * folder, file service or permission ends the export with an AppException.
 */
#include "services/documents/gst_workbooks.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "services/documents/workbook.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"
#include "utils/file_services.h"
#include "utils/round.h"

namespace {

using S = QString;

// The texts are decoded as UTF-8 because a heading such as "Value (₹)" is not plain ASCII.
WorkbookRow headings(std::initializer_list<const char*> texts) {
    WorkbookRow row;
    for (const char* t : texts) row.emplace_back(QString::fromUtf8(t));
    return row;
}

// The builder works on a path, so the workbook is saved in a temporary folder and read back as
// bytes. The folder is removed with its contents when the function returns or throws.
QByteArray bytesOf(const std::function<void(WorkbookBuilder&)>& fill) {
    QTemporaryDir folder;
    if (!folder.isValid()) throw AppException(QStringLiteral("No temporary folder for the workbook"));
    const QString path = folder.filePath(QStringLiteral("gst.xlsx"));
    {
        // The inner block destroys the builder before the file is opened for reading.
        WorkbookBuilder book(path);
        fill(book);
        book.save();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("Cannot read the workbook back"));
    const QByteArray data = file.readAll();
    // readAll has no error result of its own: a failed read can look like an empty file, so empty
    // counts as failure.
    if (data.isEmpty()) throw AppException(QStringLiteral("Excel serialization returned null"));
    return data;
}

} // namespace

GstWorkbooks::GstWorkbooks(GstService& gst, std::function<FileServices*()> files,
                           std::function<bool(const QString&)> hasPermission)
    : m_gst(gst), m_files(std::move(files)), m_hasPermission(std::move(hasPermission)) {}

double GstWorkbooks::fix2(double value) { return round2(value); }

QString GstWorkbooks::gstr1FileName(int month, int year) {
    // The month is padded to two digits, so April 2026 gives "GSTR1_2026_04.xlsx" and the names
    // sort by month within a year.
    return QStringLiteral("GSTR1_%1_%2.xlsx").arg(year).arg(month, 2, 10, QLatin1Char('0'));
}

QString GstWorkbooks::gstr3BFileName(const GstReportData& report) {
    QString stem = report.periodLabel();
    // Works on UTF-16 units, so a label "Apr 2026" gives "GSTR3B_Apr_2026.xlsx", and an emoji
    // becomes two underscores, where ExportNames::safeStem would write one.
    for (QChar& c : stem) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!keep) c = u'_';
    }
    return QStringLiteral("GSTR3B_") + stem + QStringLiteral(".xlsx");
}

// Gives each table its own sheet in the order of the data, and a table without rows still gets its
// headings. The values are written as they come, with no rounding here.
QByteArray GstWorkbooks::gstr1Bytes(const Gstr1Data& data) {
    return bytesOf([&data](WorkbookBuilder& book) {
        for (const Gstr1Table& table : data.tables) {
            book.addSheet(table.sheet);
            WorkbookRow heads;
            for (const QString& h : table.headings) heads.emplace_back(h);
            book.appendRow(heads);
            for (const auto& row : table.rows) {
                WorkbookRow cells;
                for (const Gstr1Table::Cell& c : row) {
                    // Numbers stay numbers so that the spreadsheet can add them up. A cell that
                    // holds neither a number nor text is still written, as an empty one, because
                    // leaving it out would shift the rest of the row to the left.
                    if (const auto* n = std::get_if<double>(&c))
                        cells.emplace_back(*n);
                    else if (const auto* t = std::get_if<QString>(&c))
                        cells.emplace_back(*t);
                    else
                        cells.emplace_back(std::monostate{});
                }
                book.appendRow(cells);
            }
        }
    });
}

QByteArray GstWorkbooks::gstr3BBytes(const GstReportData& r, double compositionValue, double exemptValue) {
    // A dash is text and marks a cell without a figure, while 0.0 is written as a number.
    const S dash = S("-");
    return bytesOf([&](WorkbookBuilder& book) {
        book.addSheet(S("3.1 Outward Supplies"));
        book.appendRow(headings({"Sl", "Nature of Supplies", "Total Taxable Value", "IGST", "CGST", "SGST/UTGST", "Cess"}));
        // Returns are taken off before rounding, so a figure is rounded once: 10.006 less 0.004
        // gives 10.00, where rounding each part first would give 10.01.
        book.appendRow({S("(a)"), S("Outward taxable supplies (other than zero rated, nil rated and exempted)"),
                        fix2(r.netTaxedOutward()), fix2(r.outputIgst - r.salesReturnIgst),
                        fix2(r.outputCgst - r.salesReturnCgst), fix2(r.outputSgst - r.salesReturnSgst), 0.0});
        book.appendRow({S("(b)"), S("Outward taxable supplies (zero rated)"), 0.0, 0.0, 0.0, 0.0, 0.0});
        book.appendRow({S("(c)"), S("Other outward supplies (Nil rated, exempted)"), fix2(r.netNilRated()), dash, dash,
                        dash, dash});
        book.appendRow({S("(d)"), S("Inward supplies (liable to reverse charge)"), 0.0, 0.0, 0.0, 0.0, 0.0});
        book.appendRow({S("(e)"), S("Non-GST outward supplies"), 0.0, dash, dash, dash, dash});

        book.addSheet(S("3.2 State-wise Split"));
        book.appendRow(headings({"Type", "Place of Supply", "Total Taxable Value", "Amount of Tax (IGST / CGST+SGST)"}));
        // Intra-state tax is both heads together: CGST 9 and SGST 9 show as 18.
        book.appendRow({S("Intra-State"), S("Same state as business"), fix2(r.intraStateTaxable),
                        fix2(r.intraStateCgst + r.intraStateSgst)});
        book.appendRow({S("Inter-State"), S("Other state(s)"), fix2(r.interStateTaxable), fix2(r.interStateIgst)});

        book.addSheet(S("4 Eligible ITC"));
        book.appendRow(headings({"Section", "Details", "IGST", "CGST", "SGST/UTGST", "Cess"}));
        book.appendRow({S("4(A)(5)"), S("All other ITC (purchases from REGISTERED dealers only)"),
                        fix2(r.registeredItcIgst), fix2(r.registeredItcCgst), fix2(r.registeredItcSgst), 0.0});
        book.appendRow({S("4(B)(2)"), QString::fromUtf8("ITC reversed — others (purchase return adjustments)"),
                        fix2(r.purchaseReturnIgst), fix2(r.purchaseReturnCgst), fix2(r.purchaseReturnSgst), 0.0});
        book.appendRow({S("4(C)"), QString::fromUtf8("Net ITC available  [4(A) − 4(B)]"),
                        fix2(r.itcIgst - r.purchaseReturnIgst), fix2(r.itcCgst - r.purchaseReturnCgst),
                        fix2(r.itcSgst - r.purchaseReturnSgst), 0.0});
        // The empty first cell keeps the note in the Details column. The tax of all heads is added
        // into one figure under IGST, and dashes fill the other columns.
        book.appendRow({S(), S("NOTE: ITC from unregistered suppliers NOT included (see Sheet 5)"),
                        fix2(r.unregisteredItcCgstOrIgst + r.unregisteredItcSgst), dash, dash, dash});

        book.addSheet(S("5 Exempt Inward Supplies"));
        book.appendRow(headings({"Details", "Value (₹)", "Notes"}));
        book.appendRow({S("From composition taxable persons"), fix2(compositionValue), S("Enter manually if applicable")});
        book.appendRow({S("Exempt / nil-rated inward supplies"), fix2(exemptValue), S("Enter manually if applicable")});
        // What suppliers without a GSTIN sold the shop: no credit was taken, their tax is in the stock's cost.
        book.appendRow({S("Purchases from unregistered suppliers"), fix2(r.unregisteredPurchaseValue),
                        S("No input tax credit claimed")});

        book.addSheet(S("6.1 Tax Payable"));
        // The order of these headings must match the order of the cells in the loop below. Those
        // cells are written without fix2, just as paymentRows gives them, since rounding one here
        // could make it disagree with the total.
        book.appendRow(headings({"Tax Head", "Output Tax (Liability)", "Credit Carried In",
                                 "ITC Credit (Registered Suppliers)", "Paid through ITC: IGST", "Paid through ITC: CGST",
                                 "Paid through ITC: SGST/UTGST", "Paid through ITC: Cess", "Tax Paid in Cash",
                                 "Credit Carried Forward"}));
        // Each head's output tax as the credit pays it, the carried-in credit first in its order;
        // the TOTAL adds the cells shown above it, so the sheet adds up on paper.
        for (const GstPaymentRow& row : r.paymentRows())
            book.appendRow({row.head, row.output, row.creditIn, row.credit, row.paidBy[GstHeads::igst],
                            row.paidBy[GstHeads::cgst], row.paidBy[GstHeads::sgst], row.paidBy[GstHeads::cess],
                            row.cash, row.creditOut});
    });
}

// The file services are asked for at each write. An unset function and a null answer both count as
// none. Use the path returned, not the name passed in, because a name already taken gets a suffix.
QString GstWorkbooks::write(const QString& fileName, const QByteArray& bytes) {
    FileServices* files = m_files ? m_files() : nullptr;
    if (!files) throw AppException(QStringLiteral("No file services are available on this terminal"));
    return files->writeNewFile(files->documentsFolder(), fileName, bytes);
}

QString GstWorkbooks::exportGstr1(int month, int year, const GstService::CancelToken* cancel) {
    const Gstr1Data data = m_gst.gstr1Data(month, year, cancel);
    const QByteArray bytes = gstr1Bytes(data);
    // The service has the token while it gathers the data; this second look comes after the
    // workbook is built and is the last point at which a cancel leaves no file behind. A null
    // token means the export cannot be cancelled.
    if (cancel && cancel->load()) throw AppException(AppErrorHandler::kCancelled);
    return write(gstr1FileName(month, year), bytes);
}

QString GstWorkbooks::exportGstr3B(const GstReportData& report, double compositionValue, double exemptValue) {
    // Checked before any bytes are built. An unset permission function counts as a refusal.
    if (!m_hasPermission || !m_hasPermission(QStringLiteral("financials_export_gst")))
        throw AppException(AppErrorHandler::kForbidden);
    return write(gstr3BFileName(report), gstr3BBytes(report, compositionValue, exemptValue));
}
