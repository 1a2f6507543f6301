/*
 * Turns the four column lists for returns into table definitions, giving each its name, its column
 * macro and its traits. Both headers are keyed by their return id, while the line tables state no
 * business key, since lines may repeat. All four are vendor scoped, and the indexes follow the
 * ways rows are looked up.
 */
#include "database/tables/return_tables.h"

#include "database/core/table_impl.h"

// Sales returns are indexed singly by invoice, customer and date, so a search on one of them need
// not scan the table. The line tables below index the return id instead, the column that gathers
// the lines of one header. The `Columns` names come from the list in the header file, so renaming
// a member there has to be matched here.
QUARNO_DEFINE_TABLE(SalesReturnsTable, SalesReturnRow, SalesReturnsCompanion, "SalesReturns", "sales_returns",
                    QUARNO_COLUMNS_SALES_RETURNS,
                    TableTraits{.businessKey = {SalesReturnRow::Columns::returnId},
                                .vendorScoped = true,
                                .indexes = {{SalesReturnRow::Columns::originalInvoiceId},
                                            {SalesReturnRow::Columns::customerId},
                                            {SalesReturnRow::Columns::returnDate}}})

QUARNO_DEFINE_TABLE(SalesReturnLineItemsTable, SalesReturnLineItemRow, SalesReturnLineItemsCompanion,
                    "SalesReturnLineItems", "sales_return_line_items", QUARNO_COLUMNS_SALES_RETURN_LINE_ITEMS,
                    TableTraits{.vendorScoped = true, .indexes = {{SalesReturnLineItemRow::Columns::returnId}}})

QUARNO_DEFINE_TABLE(PurchaseReturnsTable, PurchaseReturnRow, PurchaseReturnsCompanion, "PurchaseReturns",
                    "purchase_returns", QUARNO_COLUMNS_PURCHASE_RETURNS,
                    // The GST month reads its returns to suppliers by date.
                    TableTraits{.businessKey = {PurchaseReturnRow::Columns::returnId},
                                .vendorScoped = true,
                                .indexes = {{PurchaseReturnRow::Columns::returnDate}}})

QUARNO_DEFINE_TABLE(PurchaseReturnLineItemsTable, PurchaseReturnLineItemRow, PurchaseReturnLineItemsCompanion,
                    "PurchaseReturnLineItems", "purchase_return_line_items", QUARNO_COLUMNS_PURCHASE_RETURN_LINE_ITEMS,
                    TableTraits{.vendorScoped = true, .indexes = {{PurchaseReturnLineItemRow::Columns::returnId}}})
