/*
 * Defines the storage of sales invoices, their lines, payments and status changes from the column
 * lists in the header. All four tables are scoped by vendor, and all but the status history name a
 * business key. The three child tables each index invoice_id, so the rows of one invoice can be
 * found without scanning the whole table.
 */
#include "database/tables/invoice_tables.h"

#include "database/core/table_impl.h"

// The order within the two paired indexes matters: with the user first, the engine seeks to one
// user's entries and reads a range of times there, while the time alone cannot use them that way.
// invoice_id needs no index here, as its UNIQUE constraint brings one.
QUARNO_DEFINE_TABLE(InvoicesTable, InvoiceRow, InvoicesCompanion, "Invoices", "invoices", QUARNO_COLUMNS_INVOICES,
                    TableTraits{.businessKey = {InvoiceRow::Columns::invoiceId},
                                .vendorScoped = true,
                                // The audit counts each user's picked and delivered bills of a period.
                                .indexes = {{InvoiceRow::Columns::customerId},
                                            {InvoiceRow::Columns::invoiceDate},
                                            {InvoiceRow::Columns::pickerUserId, InvoiceRow::Columns::pickedAt},
                                            {InvoiceRow::Columns::deliveryPersonId,
                                             InvoiceRow::Columns::deliveredAt}}})

QUARNO_DEFINE_TABLE(InvoiceLineItemsTable, InvoiceLineItemRow, InvoiceLineItemsCompanion, "InvoiceLineItems",
                    "invoice_line_items", QUARNO_COLUMNS_INVOICE_LINE_ITEMS,
                    TableTraits{.businessKey = {InvoiceLineItemRow::Columns::lineItemId},
                                .vendorScoped = true,
                                .indexes = {{InvoiceLineItemRow::Columns::invoiceId},
                                            {InvoiceLineItemRow::Columns::productId}}})

QUARNO_DEFINE_TABLE(PaymentsTable, PaymentRow, PaymentsCompanion, "Payments", "payments", QUARNO_COLUMNS_PAYMENTS,
                    TableTraits{.businessKey = {PaymentRow::Columns::paymentId},
                                .vendorScoped = true,
                                .indexes = {{PaymentRow::Columns::invoiceId}}})

QUARNO_DEFINE_TABLE(InvoiceStatusHistoriesTable, InvoiceStatusHistoryRow, InvoiceStatusHistoriesCompanion,
                    "InvoiceStatusHistories", "invoice_status_histories", QUARNO_COLUMNS_INVOICE_STATUS_HISTORIES,
                    TableTraits{.vendorScoped = true, .indexes = {{InvoiceStatusHistoryRow::Columns::invoiceId}}})
