/*
 * Declares the row and companion types of four sales tables, each from one column list that the
 * matching definition in the source file reads again, so a column is added or changed in one place
 * for both. An entry gives the field, the column name, the column type, the SQL default and an
 * extra constraint, with nullptr for none. Defaults are SQL text: a string carries its own single
 * quotes, as in 'cash', while a number stands bare, as in 0.0. Invoices, payments and status
 * changes can be flagged as deleted; a line has no such flag, so readers must look at its invoice.
 */
#pragma once

#include "database/core/table.h"
#include "models/enums.h"

// Sales invoices and the tables that hang off them by `invoice_id`: their lines, the payments
// received against them and the history of their workflow status. Children name the invoice by
// its business key as plain text; nothing here is a foreign key.

#define QUARNO_COLUMNS_INVOICES(X)                                                                                     \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(invoiceId, "invoice_id", TextCol, nullptr, "UNIQUE")                                                             \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(invoiceNo, "invoice_no", TextCol, "''", nullptr)                                                                 \
    X(userId, "user_id", TextCol, "''", nullptr)                                                                       \
    X(invoiceDate, "invoice_date", DateTimeCol, "0", nullptr)                                                          \
    X(invoiceType, "invoice_type", EnumCol<InvoiceType>, "0", nullptr)                                                 \
    X(status, "status", EnumCol<InvoiceStatus>, "0", nullptr)                                                          \
    X(paymentStatus, "payment_status", EnumCol<PaymentStatus>, "0", nullptr)                                           \
    X(customerId, "customer_id", TextCol, "''", nullptr)                                                               \
    X(customerName, "customer_name", TextCol, "''", nullptr)                                                           \
    X(customerPhone, "customer_phone", NullableTextCol, nullptr, nullptr)                                              \
    X(customerEmail, "customer_email", NullableTextCol, nullptr, nullptr)                                              \
    X(customerGst, "customer_gst", NullableTextCol, nullptr, nullptr)                                                  \
    X(deliveryAddress, "delivery_address", NullableTextCol, nullptr, nullptr)                                          \
    X(deliveryCity, "delivery_city", NullableTextCol, nullptr, nullptr)                                                \
    X(deliveryState, "delivery_state", NullableTextCol, nullptr, nullptr)                                              \
    X(deliveryPincode, "delivery_pincode", NullableTextCol, nullptr, nullptr)                                          \
    X(deliveryLatitude, "delivery_latitude", NullableRealCol, nullptr, nullptr)                                        \
    X(deliveryLongitude, "delivery_longitude", NullableRealCol, nullptr, nullptr)                                      \
    X(subtotal, "subtotal", RealCol, "0.0", nullptr)                                                                   \
    X(cgst, "cgst", RealCol, "0.0", nullptr)                                                                           \
    X(sgst, "sgst", RealCol, "0.0", nullptr)                                                                           \
    X(igst, "igst", RealCol, "0.0", nullptr)                                                                           \
    X(discount, "discount", RealCol, "0.0", nullptr)                                                                   \
    X(deliveryCharges, "delivery_charges", RealCol, "0.0", nullptr)                                                    \
    X(roundOff, "round_off", RealCol, "0.0", nullptr)                                                                  \
    X(totalAmount, "total_amount", RealCol, "0.0", nullptr)                                                            \
    X(paymentMode, "payment_mode", TextCol, "''", nullptr)                                                             \
    X(paidAmount, "paid_amount", RealCol, "0.0", nullptr)                                                              \
    X(balanceAmount, "balance_amount", RealCol, "0.0", nullptr)                                                        \
    X(bankAccountId, "bank_account_id", NullableTextCol, nullptr, nullptr)                                             \
    X(bankAccountName, "bank_account_name", NullableTextCol, nullptr, nullptr)                                         \
    X(deliveryPersonId, "delivery_person_id", NullableTextCol, nullptr, nullptr)                                       \
    X(deliveryPersonName, "delivery_person_name", NullableTextCol, nullptr, nullptr)                                   \
    X(estimatedDeliveryTime, "estimated_delivery_time", NullableDateTimeCol, nullptr, nullptr)                         \
    X(actualDeliveryTime, "actual_delivery_time", NullableDateTimeCol, nullptr, nullptr)                               \
    X(pickerUserId, "picker_user_id", NullableTextCol, nullptr, nullptr)                                               \
    X(pickerUserName, "picker_user_name", NullableTextCol, nullptr, nullptr)                                           \
    X(customerNotes, "customer_notes", NullableTextCol, nullptr, nullptr)                                              \
    X(internalNotes, "internal_notes", NullableTextCol, nullptr, nullptr)                                              \
    X(deliveryNotes, "delivery_notes", NullableTextCol, nullptr, nullptr)                                              \
    X(rejectionReason, "rejection_reason", NullableTextCol, nullptr, nullptr)                                          \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(confirmedAt, "confirmed_at", NullableDateTimeCol, nullptr, nullptr)                                              \
    X(pickingStartedAt, "picking_started_at", NullableDateTimeCol, nullptr, nullptr)                                   \
    X(pickedAt, "picked_at", NullableDateTimeCol, nullptr, nullptr)                                                    \
    X(dispatchedAt, "dispatched_at", NullableDateTimeCol, nullptr, nullptr)                                            \
    X(deliveredAt, "delivered_at", NullableDateTimeCol, nullptr, nullptr)                                              \
    X(completedAt, "completed_at", NullableDateTimeCol, nullptr, nullptr)                                              \
    X(cancelledAt, "cancelled_at", NullableDateTimeCol, nullptr, nullptr)                                              \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(lastSyncedAt, "last_synced_at", NullableDateTimeCol, nullptr, nullptr)                                           \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(deletedAt, "deleted_at", NullableDateTimeCol, nullptr, nullptr)                                                  \
    X(deletedBy, "deleted_by", NullableTextCol, nullptr, nullptr)                                                      \
    X(syncVersion, "sync_version", IntCol, "1", nullptr)                                                               \
    X(createdBy, "created_by", TextCol, "''", nullptr)

// Apart from the row id, invoice_id is the one column with neither a default nor a nullable type,
// so a writer has to supply it. Dates of later stages, such as picked_at, are nullable and can
// tell "not yet" from a time, but invoice_date and created_at fall back to 0, which reads as a
// real instant. The enum columns fall back to 0 too, so the enumerator with that value is what an
// omitted status means. No constraint ties total_amount, paid_amount and balance_amount: with 500
// total and 200 paid, the writer must store the 300 itself.
QUARNO_DECLARE_TABLE(InvoicesTable, InvoiceRow, InvoicesCompanion, QUARNO_COLUMNS_INVOICES, (), ())

// A line has a business key of its own; nothing else is unique, so one invoice may hold two lines
// of the same product and batch.
#define QUARNO_COLUMNS_INVOICE_LINE_ITEMS(X)                                                                           \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(lineItemId, "line_item_id", TextCol, nullptr, "UNIQUE")                                                          \
    X(invoiceId, "invoice_id", TextCol, "''", nullptr)                                                                 \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(productId, "product_id", TextCol, "''", nullptr)                                                                 \
    X(productName, "product_name", TextCol, "''", nullptr)                                                             \
    X(genericName, "generic_name", TextCol, "''", nullptr)                                                             \
    X(hsnCode, "hsn_code", TextCol, "''", nullptr)                                                                     \
    X(batchId, "batch_id", NullableTextCol, nullptr, nullptr)                                                          \
    X(batchNumber, "batch_number", NullableTextCol, nullptr, nullptr)                                                  \
    X(expiryDate, "expiry_date", NullableDateTimeCol, nullptr, nullptr)                                                \
    X(orderedQuantity, "ordered_quantity", RealCol, "0.0", nullptr)                                                    \
    X(pickedQuantity, "picked_quantity", RealCol, "0.0", nullptr)                                                      \
    X(deliveredQuantity, "delivered_quantity", RealCol, "0.0", nullptr)                                                \
    X(acceptedQuantity, "accepted_quantity", RealCol, "0.0", nullptr)                                                  \
    X(rejectedQuantity, "rejected_quantity", RealCol, "0.0", nullptr)                                                  \
    X(returnedQuantity, "returned_quantity", RealCol, "0.0", nullptr)                                                  \
    X(unit, "unit", TextCol, "''", nullptr)                                                                            \
    X(mrp, "mrp", RealCol, "0.0", nullptr)                                                                             \
    X(rate, "rate", RealCol, "0.0", nullptr)                                                                           \
    X(unitDiscount, "unit_discount", RealCol, "0.0", nullptr)                                                          \
    X(bulkDiscount, "bulk_discount", RealCol, "0.0", nullptr)                                                          \
    X(discount, "discount", RealCol, "0.0", nullptr)                                                                   \
    X(amount, "amount", RealCol, "0.0", nullptr)                                                                       \
    X(gstRate, "gst_rate", RealCol, "0.0", nullptr)                                                                    \
    X(cgst, "cgst", RealCol, "0.0", nullptr)                                                                           \
    X(sgst, "sgst", RealCol, "0.0", nullptr)                                                                           \
    X(igst, "igst", RealCol, "0.0", nullptr)                                                                           \
    X(itemStatus, "item_status", TextCol, "'pending'", nullptr)                                                        \
    X(rejectionReason, "rejection_reason", NullableTextCol, nullptr, nullptr)                                          \
    X(returnReason, "return_reason", NullableTextCol, nullptr, nullptr)                                                \
    X(packSize, "pack_size", RealCol, "1.0", nullptr)                                                                  \
    X(packSizeUnit, "pack_size_unit", TextCol, "'piece'", nullptr)                                                     \
    X(dosagePerDay, "dosage_per_day", RealCol, "1.0", nullptr)                                                         \
    X(durationDays, "duration_days", IntCol, "0", nullptr)                                                             \
    X(refillAlertDismissed, "refill_alert_dismissed", BoolCol, "0", nullptr)                                           \
    X(refillAlertFollowUpAt, "refill_alert_follow_up_at", NullableDateTimeCol, nullptr, nullptr)                       \
    X(refillAlertNotes, "refill_alert_notes", NullableTextCol, nullptr, nullptr)                                       \
    X(returnPeriodDays, "return_period_days", IntCol, "0", nullptr)                                                    \
    X(refundPercentage, "refund_percentage", RealCol, "0.0", nullptr)                                                  \
    X(warrantyPeriodMonths, "warranty_period_months", IntCol, "0", nullptr)                                            \
    X(warrantyConditions, "warranty_conditions", NullableTextCol, nullptr, nullptr)                                    \
    X(pickedBy, "picked_by", NullableTextCol, nullptr, nullptr)                                                        \
    X(pickedAt, "picked_at", NullableDateTimeCol, nullptr, nullptr)                                                    \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)

QUARNO_DECLARE_TABLE(InvoiceLineItemsTable, InvoiceLineItemRow, InvoiceLineItemsCompanion,
                     QUARNO_COLUMNS_INVOICE_LINE_ITEMS, (), ())

#define QUARNO_COLUMNS_PAYMENTS(X)                                                                                     \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(paymentId, "payment_id", TextCol, nullptr, "UNIQUE")                                                             \
    X(invoiceId, "invoice_id", TextCol, "''", nullptr)                                                                 \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(amount, "amount", RealCol, "0.0", nullptr)                                                                       \
    X(paymentMode, "payment_mode", TextCol, "'cash'", nullptr)                                                         \
    X(transactionId, "transaction_id", NullableTextCol, nullptr, nullptr)                                              \
    X(upiId, "upi_id", NullableTextCol, nullptr, nullptr)                                                              \
    X(cardLast4, "card_last4", NullableTextCol, nullptr, nullptr)                                                      \
    X(receivedBy, "received_by", TextCol, "''", nullptr)                                                               \
    X(receivedAt, "received_at", DateTimeCol, "0", nullptr)                                                            \
    X(notes, "notes", NullableTextCol, nullptr, nullptr)                                                               \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(deletedAt, "deleted_at", NullableDateTimeCol, nullptr, nullptr)                                                  \
    X(deletedBy, "deleted_by", NullableTextCol, nullptr, nullptr)

QUARNO_DECLARE_TABLE(PaymentsTable, PaymentRow, PaymentsCompanion, QUARNO_COLUMNS_PAYMENTS, (), ())

// No business key: the writers recognise one change by vendor, invoice and change time, and the
// table accepts any number of changes for one invoice, also at the same instant.
#define QUARNO_COLUMNS_INVOICE_STATUS_HISTORIES(X)                                                                     \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(invoiceId, "invoice_id", TextCol, "''", nullptr)                                                                 \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(fromStatus, "from_status", EnumCol<InvoiceStatus>, "0", nullptr)                                                 \
    X(toStatus, "to_status", EnumCol<InvoiceStatus>, "0", nullptr)                                                     \
    X(changedBy, "changed_by", TextCol, "''", nullptr)                                                                 \
    X(changedByName, "changed_by_name", TextCol, "''", nullptr)                                                        \
    X(changedAt, "changed_at", DateTimeCol, "0", nullptr)                                                              \
    X(notes, "notes", NullableTextCol, nullptr, nullptr)                                                               \
    X(reason, "reason", NullableTextCol, nullptr, nullptr)                                                             \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)

QUARNO_DECLARE_TABLE(InvoiceStatusHistoriesTable, InvoiceStatusHistoryRow, InvoiceStatusHistoriesCompanion,
                     QUARNO_COLUMNS_INVOICE_STATUS_HISTORIES, (), ())
