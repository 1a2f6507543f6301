#pragma once

#include <QJsonObject>
#include <functional>
#include <vector>

#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "services/merge/change_application.h"

class StockReconciler;

// The merge of the bills ("invoices"). Only a winning version is written, its lines replaced whole
// when it carries "items"; in the same savepoint the stock reconciler re-derives the bill's stock
// from the version's lines, handed the lines it replaces so a batch it no longer names gets its
// units back. A bill holds stock only in the statuses that sell (completed, delivered, partially
// returned, returned): in any other, cancelled and draft included, its lines apply as nothing. A
// deleted bill keeps its header; its lines go and their stock comes back. The paid figures are
// derived from the bill's payments after it is written.
struct InvoiceMerge {
    struct Incoming {
        Invoice invoice;
        std::vector<InvoiceLineItem> lines;
        bool hasItems = false;
        QString vendorId;
    };
    // The bill and its lines; a line that cannot be read refuses the bill.
    static Incoming read(const QJsonObject& json, const std::function<QDateTime()>& now);
    static ChangeApplication::Applier invoiceApplier(StockReconciler& reconciler);
    static QByteArray canonicalText(const Invoice& invoice, const std::vector<InvoiceLineItem>& lines);
};
