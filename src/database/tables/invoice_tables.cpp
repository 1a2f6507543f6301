#include "database/tables/invoice_tables.h"

#include "database/core/table_impl.h"

QUARNO_DEFINE_TABLE(InvoicesTable, InvoiceRow, InvoicesCompanion, "Invoices", "invoices", QUARNO_COLUMNS_INVOICES)

QUARNO_DEFINE_TABLE(InvoiceLineItemsTable, InvoiceLineItemRow, InvoiceLineItemsCompanion, "InvoiceLineItems",
                    "invoice_line_items", QUARNO_COLUMNS_INVOICE_LINE_ITEMS)

QUARNO_DEFINE_TABLE(PaymentsTable, PaymentRow, PaymentsCompanion, "Payments", "payments", QUARNO_COLUMNS_PAYMENTS)

QUARNO_DEFINE_TABLE(InvoiceStatusHistoriesTable, InvoiceStatusHistoryRow, InvoiceStatusHistoriesCompanion,
                    "InvoiceStatusHistories", "invoice_status_histories", QUARNO_COLUMNS_INVOICE_STATUS_HISTORIES)
