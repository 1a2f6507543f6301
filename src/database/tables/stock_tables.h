#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "database/core/table.h"

// This terminal's ledger of applied effects: one row per (batch or party, business transaction).
// Local to the terminal; it never travels.
#define QUARNO_COLUMNS_STOCK_LEDGERS(X)                                                                                \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(batchId, "batch_id", TextCol, "''", nullptr)                                                                     \
    X(transactionId, "transaction_id", TextCol, "''", nullptr)                                                         \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(appliedAt, "applied_at", DateTimeCol, "0", nullptr)                                                              \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(appliedDelta, "applied_delta", IntCol, "0", nullptr)                                                             \
    X(appliedAmount, "applied_amount", RealCol, "0.0", nullptr)

QUARNO_DECLARE_TABLE(StockLedgersTable, StockLedgerRow, StockLedgersCompanion, QUARNO_COLUMNS_STOCK_LEDGERS, (), ())

// The shop's stock write-offs. `damage_id` is deliberately not unique in the schema; the writers
// look a record up before they write it.
#define QUARNO_COLUMNS_DAMAGE_RECORDS(X)                                                                               \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(damageId, "damage_id", TextCol, "''", nullptr)                                                                   \
    X(productId, "product_id", TextCol, "''", nullptr)                                                                 \
    X(productName, "product_name", TextCol, "''", nullptr)                                                             \
    X(batchId, "batch_id", TextCol, "''", nullptr)                                                                     \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(batchNumber, "batch_number", TextCol, "''", nullptr)                                                             \
    X(quantity, "quantity", IntCol, "0", nullptr)                                                                      \
    X(reason, "reason", TextCol, "''", nullptr)                                                                        \
    X(lossAmount, "loss_amount", RealCol, "0.0", nullptr)                                                              \
    X(recordedBy, "recorded_by", TextCol, "''", nullptr)                                                               \
    X(recordedAt, "recorded_at", DateTimeCol, "0", nullptr)                                                            \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(deletedAt, "deleted_at", NullableDateTimeCol, nullptr, nullptr)                                                  \
    X(deletedBy, "deleted_by", NullableTextCol, nullptr, nullptr)

QUARNO_DECLARE_TABLE(DamageRecordsTable, DamageRecordRow, DamageRecordsCompanion, QUARNO_COLUMNS_DAMAGE_RECORDS, (), ())

// One warning per batch that nears its expiry while it still holds stock; one per (vendor, batch)
// by the writer, not by the schema.
#define QUARNO_COLUMNS_EXPIRY_ALERTS(X)                                                                                \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(productId, "product_id", TextCol, "''", nullptr)                                                                 \
    X(batchId, "batch_id", TextCol, "''", nullptr)                                                                     \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(batchNumber, "batch_number", TextCol, "''", nullptr)                                                             \
    X(expiryDate, "expiry_date", DateTimeCol, "0", nullptr)                                                            \
    X(daysToExpiry, "days_to_expiry", IntCol, "0", nullptr)                                                            \
    X(quantityAvailable, "quantity_available", IntCol, "0", nullptr)                                                   \
    X(alertLevel, "alert_level", TextCol, "'info'", nullptr)                                                           \
    X(isAcknowledged, "is_acknowledged", BoolCol, "0", nullptr)                                                        \
    X(acknowledgedAt, "acknowledged_at", NullableDateTimeCol, nullptr, nullptr)                                        \
    X(acknowledgedBy, "acknowledged_by", NullableTextCol, nullptr, nullptr)                                            \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "'system'", nullptr)                                                           \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)

QUARNO_DECLARE_TABLE(ExpiryAlertsTable, ExpiryAlertRow, ExpiryAlertsCompanion, QUARNO_COLUMNS_EXPIRY_ALERTS, (), ())

// ---- Stock ledger --------------------------------------------------------------------------------

// The ledger key of a damage write-off: "DMG_" and the decimal of a stable hash over the vendor id,
// product id, batch id and recording time in whole milliseconds, written one after the other. A
// write-off recorded here and the same record arriving later from the cloud meet in one row.
QString damageLedgerKey(const QString& vendorId, const QString& productId, const QString& batchId,
                        const QDateTime& recordedAt);

// ---- Damage records ------------------------------------------------------------------------------

// How the sync engine names a damage record: its damage id, or, when that is empty, its product id
// and recording time in whole milliseconds joined by "_".
QString damageRecordSyncKey(const DamageRecordRow& record);

// ---- Expiry alerts -------------------------------------------------------------------------------

namespace alert_level {
inline const QString kCritical = QStringLiteral("critical");
inline const QString kWarning = QStringLiteral("warning");
inline const QString kInfo = QStringLiteral("info");
} // namespace alert_level

// Whole days from `now` to `expiry`: the time between them over 24 hours, truncated toward zero.
qint64 wholeDaysToExpiry(const QDateTime& now, const QDateTime& expiry);
// "critical" below 30 days, "warning" below 90, "info" below 180; nothing from 180 days on.
std::optional<QString> expiryAlertLevel(qint64 daysToExpiry);
