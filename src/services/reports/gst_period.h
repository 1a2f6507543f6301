#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "models/party.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "models/returns.h"
#include "models/vendor.h"
#include "services/reports/gst_report_data.h"

// One goods receipt as the supplier billed it: its own date, supplier and amount (goods plus tax),
// and the batch it went into, which holds its product and the rate it was taxed at.
struct GstReceipt {
    QDateTime date;
    QString supplierId;
    QString batchId;
    QString productId;
    double amount = 0;             // what the supplier is owed for it, tax included
    std::optional<double> gstRate; // the batch's stored rate
    // For a receipt known only by its batch (a month kept in the cloud): the goods' value before
    // tax, the tax then being this value at the rate.
    std::optional<double> goodsValue;
};

// A bill's line as the return reads it: its product, code, unit, quantity and taxes.
struct GstSaleLine {
    QString productId;
    QString productName;
    QString hsnCode;
    QString unit;
    double deliveredQuantity = 0;
    double amount = 0;
    std::optional<double> gstRate;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;

    // From a whole line or from the return's narrow read of one: the same fields either way.
    template <class Line>
    static GstSaleLine of(Line&& l) {
        GstSaleLine line;
        line.productId = std::move(l.productId);
        line.productName = std::move(l.productName);
        line.hsnCode = std::move(l.hsnCode);
        line.unit = std::move(l.unit);
        line.deliveredQuantity = l.deliveredQuantity;
        line.amount = l.amount;
        line.gstRate = l.gstRate;
        line.cgst = l.cgst;
        line.sgst = l.sgst;
        line.igst = l.igst;
        return line;
    }
};

// A sale as the return reads it, with its lines in the order they were read.
struct GstBill {
    QString invoiceId;
    QString invoiceNo;
    QDateTime invoiceDate;
    QString customerId;
    QString customerName;
    std::optional<QString> customerGst;
    std::optional<QString> deliveryState;
    double totalAmount = 0;
    std::vector<GstSaleLine> lines;

    static GstBill of(Invoice&& invoice);
};

// One calendar month of the shop's documents, as the GST figures and the GSTR-1 workbook read them,
// and the local records they are looked up against. A bill holds its lines; a return's lines are
// grouped by its id.
struct GstPeriodDocuments {
    QDateTime from; // the first day, 00:00:00.000 local time
    QDateTime to;   // the last day, 23:59:59.999 local time
    bool fromCloud = false;

    std::vector<GstBill> invoices;
    // The numbers of the month's bills that were cancelled: issued, so counted among the month's
    // documents, but supplying nothing.
    std::vector<QString> cancelledInvoiceNos;
    // Where each of the month's bills is in `invoices` (the first, should an id come twice).
    QHash<QString, qsizetype> invoiceAt;
    std::vector<SalesReturn> salesReturns;
    QHash<QString, std::vector<SalesReturnLineItem>> salesReturnLines;
    // The bills the month's returns were made against that are not among the month's own, and the
    // lines stored under those ids (kept apart: a line may outlive its bill's row).
    QHash<QString, GstBill> returnedInvoices;
    QHash<QString, std::vector<GstSaleLine>> returnedLines;
    std::vector<GstReceipt> receipts;
    std::vector<PurchaseReturn> purchaseReturns;
    QHash<QString, std::vector<PurchaseReturnLineItem>> purchaseReturnLines;

    static QDateTime monthStart(int month, int year);
    static QDateTime monthEnd(int month, int year);

    // Appends a bill of the month and notes where it is.
    void addInvoice(GstBill&& bill);
    // The month's bill of this id, else the returned one, else none.
    const GstBill* bill(const QString& invoiceId) const;
    // The lines stored under a bill's id: a month's bill's own, else those read for a returned one.
    const std::vector<GstSaleLine>& linesOf(const QString& invoiceId) const;
};

struct GstLookups {
    std::optional<Vendor> shop;
    QSet<QString> nonGstProductIds;
    QHash<QString, Product> products;   // of the period's receipts and returned lines
    QHash<QString, Supplier> suppliers; // of the period's receipts
    QHash<QString, Customer> customers; // of the period's invoices and sales returns
};

// One table of the GSTR-1 workbook, as the return's offline tool names its sheet and columns.
// Rows are given heading by heading, so a value always sits under its own heading.
struct Gstr1Table {
    using Cell = std::variant<std::monostate, double, QString>;
    QString sheet;
    QStringList headings;
    std::vector<std::vector<Cell>> rows;

    Gstr1Table(QString sheet, QStringList headings) : sheet(std::move(sheet)), headings(std::move(headings)) {}
    // A row of the named cells; a heading left out stays empty. A name the table lacks is a fault
    // of the caller and throws std::logic_error.
    void add(std::initializer_list<std::pair<const char*, Cell>> cells);
    // The cell under `heading` of row `row` (an empty cell for an unknown heading).
    Cell cell(size_t row, const QString& heading) const;
};

// The GSTR-1 tables of one month: b2b, b2cl, b2cs, cdnr, cdnur, exemp, then hsn for a month before
// May 2025, else hsn(b2b), hsn(b2c) and docs, in that order.
struct Gstr1Data {
    int month = 0;
    int year = 0;
    std::vector<Gstr1Table> tables;
    const Gstr1Table* table(const QString& sheet) const;
};

// The arithmetic of the figures, on documents already read.
namespace GstComputation {

// An invoice line that counts for GST: it has a rate and its product is not a non-GST one.
bool isGstLine(const GstSaleLine& line, const QSet<QString>& nonGst);
// Inter-state when a GST line carries IGST: the tax charged decides, not the states compared.
bool isInterState(const std::vector<GstSaleLine>& lines, const QSet<QString>& nonGst);
bool isInterState(const std::vector<SalesReturnLineItem>& lines);

// Which GSTR-1 table a bill's taxed supplies belong to.
enum class SupplyKind { b2b, b2cl, b2cs };
SupplyKind kindOf(const GstBill& invoice, bool interState);

// The period's sales by HSN code and rate, net of its returns (a return line takes the code its
// bill's line of the same product had, else its product's). With `registered` set, only the bills
// and notes of registered buyers (true: the b2b and cdnr supplies) or only all the others (false).
HsnSummaryMap hsnOf(const GstPeriodDocuments& documents, const GstLookups& lookups,
                    std::optional<bool> registered = std::nullopt);

// Whether a tax period reports its HSN summary in two parts, to registered buyers and to
// consumers, with the table of documents issued beside it.
bool splitsHsn(int month, int year);

// A document number cut into its series and its place in it: the trailing run of digits is the
// place, all before it the series ("INV/2505/0012" is ("INV/2505/", 12)). A number without
// trailing digits is a series of its own at place 0.
std::pair<QString, qint64> seriesOf(const QString& number);

// Adds the month's documents into `report` (which holds the period, the flags and any earlier sums).
void addMonth(GstReportData& report, const GstPeriodDocuments& documents, const GstLookups& lookups);

// The GSTR-1 tables of the month. Throws an AppException "Place of supply unknown for invoice N."
// when an inter-state document has no place of supply, and one naming the bill and the product
// when a taxed line has no HSN code.
Gstr1Data gstr1(int month, int year, const GstPeriodDocuments& documents, const GstLookups& lookups);

} // namespace GstComputation
