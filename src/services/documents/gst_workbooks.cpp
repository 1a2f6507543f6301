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

WorkbookRow headings(std::initializer_list<const char*> texts) {
    WorkbookRow row;
    for (const char* t : texts) row.emplace_back(QString::fromUtf8(t));
    return row;
}

QString dateText(const QDateTime& at) { return QLocale::c().toString(at.date(), QStringLiteral("dd-MMM-yyyy")); }

WorkbookCell rateOrZero(double rate) { return rate > 0 ? rate : 0.0; }

QByteArray bytesOf(const std::function<void(WorkbookBuilder&)>& fill) {
    QTemporaryDir folder;
    if (!folder.isValid()) throw AppException(QStringLiteral("No temporary folder for the workbook"));
    const QString path = folder.filePath(QStringLiteral("gst.xlsx"));
    {
        WorkbookBuilder book(path);
        fill(book);
        book.save();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("Cannot read the workbook back"));
    const QByteArray data = file.readAll();
    if (data.isEmpty()) throw AppException(QStringLiteral("Excel serialization returned null"));
    return data;
}

} // namespace

GstWorkbooks::GstWorkbooks(GstService& gst, std::function<FileServices*()> files,
                           std::function<bool(const QString&)> hasPermission)
    : m_gst(gst), m_files(std::move(files)), m_hasPermission(std::move(hasPermission)) {}

double GstWorkbooks::fix2(double value) { return round2(value); }

QString GstWorkbooks::gstr1FileName(int month, int year) {
    return QStringLiteral("GSTR1_%1_%2.xlsx").arg(year).arg(month, 2, 10, QLatin1Char('0'));
}

QString GstWorkbooks::gstr3BFileName(const GstReportData& report) {
    QString stem = report.periodLabel();
    for (QChar& c : stem) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!keep) c = u'_';
    }
    return QStringLiteral("GSTR3B_") + stem + QStringLiteral(".xlsx");
}

QByteArray GstWorkbooks::gstr1Bytes(const Gstr1Data& data) {
    return bytesOf([&data](WorkbookBuilder& book) {
        book.addSheet(S("B2B"));
        book.appendRow(headings({"Receiver GSTIN/UIN", "Receiver Name", "Invoice Number", "Invoice Date",
                                 "Invoice Value", "Place Of Supply", "Reverse Charge", "Applicable % of Tax Rate",
                                 "Invoice Type", "E-Commerce GSTIN", "Rate", "Taxable Value", "Cess Amount"}));
        for (const auto& inv : data.invoices) {
            if (!inv.b2b) continue;
            for (const auto& g : inv.groups)
                book.appendRow({inv.invoice.customerGst.value_or(QString()), inv.invoice.customerName,
                                inv.invoice.invoiceNo, dateText(inv.invoice.invoiceDate), inv.invoice.totalAmount,
                                inv.placeOfSupply, S("N"), S(), S("Regular"), S(),
                                g.rate > 0 ? WorkbookCell(g.rate) : WorkbookCell(S()), g.taxable, qint64(0)});
        }
        book.addSheet(S("B2CS"));
        book.appendRow(headings({"Type", "Place Of Supply", "Applicable % of Tax Rate", "Rate", "Taxable Value",
                                 "Cess Amount", "E-Commerce GSTIN"}));
        for (const auto& inv : data.invoices) {
            if (inv.b2b) continue;
            for (const auto& g : inv.groups)
                book.appendRow({S("OE"), inv.placeOfSupply, S(), rateOrZero(g.rate), g.taxable, 0.0, S()});
        }
        book.addSheet(S("CDNR"));
        book.appendRow(headings({"Receiver GSTIN/UIN", "Receiver Name", "Note Number", "Note Date", "Note Type",
                                 "Place Of Supply", "Invoice Number", "Invoice Date", "Applicable % of Tax Rate",
                                 "Note Value", "Rate", "Taxable Value", "Cess Amount"}));
        for (const auto& ret : data.returns) {
            if (!ret.registered) continue;
            const SalesReturn& r = ret.salesReturn;
            for (const auto& g : ret.groups)
                book.appendRow({ret.receiverGstin, r.customerName, r.returnNo, dateText(r.returnDate), S("C"),
                                ret.placeOfSupply, r.originalInvoiceNo, S(), S(), r.totalAmount, rateOrZero(g.rate),
                                g.taxable, 0.0});
        }
        book.addSheet(S("CDNUR"));
        book.appendRow(headings({"Type", "Note Number", "Note Date", "Note Type", "Place Of Supply", "Invoice Number",
                                 "Invoice Date", "Applicable % of Tax Rate", "Note Value", "Rate", "Taxable Value",
                                 "Cess Amount"}));
        for (const auto& ret : data.returns) {
            if (ret.registered) continue;
            const SalesReturn& r = ret.salesReturn;
            for (const auto& g : ret.groups)
                book.appendRow({S("B2CL"), r.returnNo, dateText(r.returnDate), S("C"), ret.placeOfSupply,
                                r.originalInvoiceNo, S(), S(), r.totalAmount, rateOrZero(g.rate), g.taxable, 0.0});
        }
        book.addSheet(S("HSN"));
        book.appendRow(headings({"HSN/SAC", "Description", "UQC", "Total Quantity", "Total Value", "Taxable Value",
                                 "IGST", "CGST", "SGST/UTGST", "Cess"}));
        for (const auto& h : data.hsn)
            book.appendRow({h.hsn, h.desc, S("NOS"), h.qty, h.total, h.taxable, h.igst, h.cgst, h.sgst, qint64(0)});
    });
}

QByteArray GstWorkbooks::gstr3BBytes(const GstReportData& r, double compositionValue, double exemptValue) {
    const S dash = S("-");
    return bytesOf([&](WorkbookBuilder& book) {
        book.addSheet(S("3.1 Outward Supplies"));
        book.appendRow(headings({"Sl", "Nature of Supplies", "Total Taxable Value", "IGST", "CGST", "SGST/UTGST", "Cess"}));
        book.appendRow({S("(a)"), S("Outward taxable supplies (other than zero rated, nil rated and exempted)"),
                        fix2(r.totalTaxableValue - r.salesReturnTaxable), fix2(r.outputIgst - r.salesReturnIgst),
                        fix2(r.outputCgst - r.salesReturnCgst), fix2(r.outputSgst - r.salesReturnSgst), 0.0});
        book.appendRow({S("(b)"), S("Outward taxable supplies (zero rated)"), 0.0, 0.0, 0.0, 0.0, 0.0});
        book.appendRow({S("(c)"), S("Other outward supplies (Nil rated, exempted)"), 0.0, dash, dash, dash, dash});
        book.appendRow({S("(d)"), S("Inward supplies (liable to reverse charge)"), 0.0, 0.0, 0.0, 0.0, 0.0});
        book.appendRow({S("(e)"), S("Non-GST outward supplies"), 0.0, dash, dash, dash, dash});

        book.addSheet(S("3.2 State-wise Split"));
        book.appendRow(headings({"Type", "Place of Supply", "Total Taxable Value", "Amount of Tax (IGST / CGST+SGST)"}));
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
        book.appendRow({S(), S("NOTE: ITC from unregistered suppliers NOT included (see Sheet 5)"),
                        fix2(r.unregisteredItcCgstOrIgst + r.unregisteredItcSgst), dash, dash, dash});

        book.addSheet(S("5 Exempt Inward Supplies"));
        book.appendRow(headings({"Details", "Value (₹)", "Notes"}));
        book.appendRow({S("From composition taxable persons"), fix2(compositionValue), S("Enter manually if applicable")});
        book.appendRow({S("Exempt / nil-rated inward supplies"), fix2(exemptValue), S("Enter manually if applicable")});
        // The value of what unregistered suppliers sold the shop: the base of a reverse charge.
        book.appendRow({QString::fromUtf8("RCM territory — unregistered supplier purchases"),
                        fix2(r.unregisteredPurchaseValue), S("Verify RCM applicability; pay GST + claim ITC")});

        book.addSheet(S("6.1 Tax Payable"));
        book.appendRow(headings({"Tax Head", "Output Tax (Liability)", "ITC Credit (Registered Suppliers)",
                                 "Net Payable / (Credit)"}));
        struct Head {
            const char* name;
            double output;
            double credit;
            double net;
        };
        const Head heads[] = {
            {"IGST", fix2(r.outputIgst - r.salesReturnIgst), fix2(r.itcIgst - r.purchaseReturnIgst), fix2(r.netIgst())},
            {"CGST", fix2(r.outputCgst - r.salesReturnCgst), fix2(r.itcCgst - r.purchaseReturnCgst), fix2(r.netCgst())},
            {"SGST/UTGST", fix2(r.outputSgst - r.salesReturnSgst), fix2(r.itcSgst - r.purchaseReturnSgst),
             fix2(r.netSgst())},
        };
        double output = 0, credit = 0, net = 0;
        for (const Head& h : heads) {
            book.appendRow({S(h.name), h.output, h.credit, h.net});
            output += h.output;
            credit += h.credit;
            net += h.net;
        }
        // The TOTAL adds the cells shown above it, so the sheet adds up on paper.
        book.appendRow({S("TOTAL"), fix2(output), fix2(credit), fix2(net)});
    });
}

QString GstWorkbooks::write(const QString& fileName, const QByteArray& bytes) {
    FileServices* files = m_files ? m_files() : nullptr;
    if (!files) throw AppException(QStringLiteral("No file services are available on this terminal"));
    return files->writeNewFile(files->documentsFolder(), fileName, bytes);
}

QString GstWorkbooks::exportGstr1(int month, int year, const GstService::CancelToken* cancel) {
    const Gstr1Data data = m_gst.gstr1Data(month, year, cancel);
    const QByteArray bytes = gstr1Bytes(data);
    if (cancel && cancel->load()) throw AppException(AppErrorHandler::kCancelled);
    return write(gstr1FileName(month, year), bytes);
}

QString GstWorkbooks::exportGstr3B(const GstReportData& report, double compositionValue, double exemptValue) {
    if (!m_hasPermission || !m_hasPermission(QStringLiteral("financials_export_gst")))
        throw AppException(AppErrorHandler::kForbidden);
    return write(gstr3BFileName(report), gstr3BBytes(report, compositionValue, exemptValue));
}
