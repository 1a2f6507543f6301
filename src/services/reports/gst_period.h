#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "models/party.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "models/returns.h"
#include "models/vendor.h"
#include "services/reports/gst_report_data.h"

// One calendar month of the shop's documents, as the GST figures and the GSTR-1 workbook read them,
// and the local records they are looked up against. Lines are grouped by their document's id.
struct GstPeriodDocuments {
    QDateTime from; // the first day, 00:00:00.000 local time
    QDateTime to;   // the last day, 23:59:59.999 local time
    bool fromCloud = false;

    std::vector<Invoice> invoices;
    QHash<QString, std::vector<InvoiceLineItem>> invoiceLines;
    std::vector<SalesReturn> salesReturns;
    QHash<QString, std::vector<SalesReturnLineItem>> salesReturnLines;
    std::vector<ProductBatch> batches;
    std::vector<PurchaseReturn> purchaseReturns;
    QHash<QString, std::vector<PurchaseReturnLineItem>> purchaseReturnLines;

    static QDateTime monthStart(int month, int year);
    static QDateTime monthEnd(int month, int year);
};

struct GstLookups {
    std::optional<Vendor> shop;
    QSet<QString> nonGstProductIds;
    QHash<QString, Product> products;   // of the period's batches
    QHash<QString, Supplier> suppliers; // of the period's batches
    QHash<QString, Customer> customers; // of the period's invoices and sales returns (GSTR-1 only)
};

// The GSTR-1 tables of one month, before they become cells.
struct Gstr1Data {
    struct RateGroup {
        double rate = 0;
        double taxable = 0;
        double cgst = 0;
        double sgst = 0;
        double igst = 0;
    };
    struct InvoiceRows {
        Invoice invoice{QDateTime()};
        bool b2b = false;
        QString placeOfSupply; // "NN-State name" or "00-Unknown"
        std::vector<RateGroup> groups;
    };
    struct ReturnRows {
        SalesReturn salesReturn{QDateTime()};
        bool registered = false;
        QString receiverGstin;
        QString placeOfSupply;
        std::vector<RateGroup> groups;
    };
    struct Hsn {
        QString key;
        QString hsn;
        QString desc;
        double qty = 0;
        double total = 0;
        double taxable = 0;
        double igst = 0;
        double cgst = 0;
        double sgst = 0;
    };

    int month = 0;
    int year = 0;
    std::vector<InvoiceRows> invoices;
    std::vector<ReturnRows> returns;
    std::vector<Hsn> hsn;
};

// The arithmetic of the figures, on documents already read.
namespace GstComputation {

// An invoice line that counts for GST: it has a rate and its product is not a non-GST one.
bool isGstLine(const InvoiceLineItem& line, const QSet<QString>& nonGst);
// Inter-state when a GST line carries IGST: the tax charged decides, not the states compared.
bool isInterState(const std::vector<InvoiceLineItem>& lines, const QSet<QString>& nonGst);

// Adds the month's documents into `report` (which holds the period, the flags and any earlier sums).
void addMonth(GstReportData& report, const GstPeriodDocuments& documents, const GstLookups& lookups);

// The GSTR-1 tables of the month. Throws an AppException "Place of supply unknown for invoice N."
// when an inter-state document has no place of supply.
Gstr1Data gstr1(int month, int year, const GstPeriodDocuments& documents, const GstLookups& lookups);

} // namespace GstComputation
