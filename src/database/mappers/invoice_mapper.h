#pragma once

#include "database/tables/invoice_tables.h"
#include "models/invoice.h"
#include "models/invoice_line_item.h"

// Sales documents to the partial-write records of their tables and back. None of these records
// carries the local row id, so `id` is never written. Every nullable field is written even when it
// is null: saving a bill without delivery details, notes or step times clears them in the stored row.

struct InvoiceMapper {
    static InvoicesCompanion toCompanion(const Invoice& invoice);
};
struct InvoiceRowMapper {
    static Invoice toModel(const InvoiceRow& row);
    static Invoice toModelMoved(InvoiceRow&& row);
};

struct InvoiceLineItemMapper {
    // A line without a GST rate leaves `gst_rate` out (NOT NULL): a new line stores 0.0, a stored
    // line keeps its rate.
    static InvoiceLineItemsCompanion toCompanion(const InvoiceLineItem& line);
};
struct InvoiceLineItemRowMapper {
    static InvoiceLineItem toModel(const InvoiceLineItemRow& row);
    // The same, taking the row's texts over instead of copying them.
    static InvoiceLineItem toModelMoved(InvoiceLineItemRow&& row);
};

struct InvoiceStatusHistoryMapper {
    static InvoiceStatusHistoriesCompanion toCompanion(const InvoiceStatusHistory& entry);
};
struct InvoiceStatusHistoryRowMapper {
    static InvoiceStatusHistory toModel(const InvoiceStatusHistoryRow& row);
};

struct PaymentMapper {
    static PaymentsCompanion toCompanion(const Payment& payment);
};
struct PaymentRowMapper {
    static Payment toModel(const PaymentRow& row);
};
