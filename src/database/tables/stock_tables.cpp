/*
 * Defines the tables for stock ledger entries, damage records and expiry alerts, and the small
 * functions that derive their keys and alert levels. Damage keys are computed from the event's own
 * data, so the same event gives the same key again. For expiry, one function turns two instants
 * into a day count, and another sorts such a count into a level or none. The functions keep no
 * state and touch no database.
 */
#include "database/tables/stock_tables.h"

#include "database/core/table_impl.h"
#include "utils/stable_hash.h"

// A batch and a transaction together identify a ledger entry, so one transaction touching two
// batches gives two rows, but the same pair cannot be stored twice. The separate index on the
// transaction is needed because the unique key leads with the batch and does not help a search by
// transaction alone.
QUARNO_DEFINE_TABLE(StockLedgersTable, StockLedgerRow, StockLedgersCompanion, "StockLedgers", "stock_ledgers",
                    QUARNO_COLUMNS_STOCK_LEDGERS,
                    TableTraits{
                        .uniqueKeys = {{StockLedgerRow::Columns::batchId, StockLedgerRow::Columns::transactionId}},
                        .businessKey = {StockLedgerRow::Columns::batchId, StockLedgerRow::Columns::transactionId},
                        .vendorScoped = true,
                        .indexes = {{StockLedgerRow::Columns::transactionId}}})
QUARNO_DEFINE_TABLE(DamageRecordsTable, DamageRecordRow, DamageRecordsCompanion, "DamageRecords", "damage_records",
                    QUARNO_COLUMNS_DAMAGE_RECORDS,
                    TableTraits{
                        .businessKey = {DamageRecordRow::Columns::damageId},
                        .vendorScoped = true,
                        .indexes = {{DamageRecordRow::Columns::damageId}, {DamageRecordRow::Columns::productId}}})
QUARNO_DEFINE_TABLE(ExpiryAlertsTable, ExpiryAlertRow, ExpiryAlertsCompanion, "ExpiryAlerts", "expiry_alerts",
                    QUARNO_COLUMNS_EXPIRY_ALERTS,
                    TableTraits{.businessKey = {ExpiryAlertRow::Columns::batchId},
                                .vendorScoped = true,
                                // The dashboard's alerts, nearest first: the ones still open in their
                                // order, never the years of acknowledged ones. Led by the state that
                                // no look-up of one batch's alert names, so those keep the first.
                                .indexes = {{ExpiryAlertRow::Columns::batchId},
                                            {ExpiryAlertRow::Columns::isAcknowledged, ExpiryAlertRow::Columns::vendorId,
                                             ExpiryAlertRow::Columns::daysToExpiry}}})

namespace {
// 86,400,000 ms: a fixed 24-hour day, whatever the local clock does at a daylight saving change.
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
}

// Derives the key from its inputs alone, with no random part or counter, so a repeated call for
// the same damage yields the same key.
QString damageLedgerKey(const QString& vendorId, const QString& productId, const QString& batchId,
                        const QDateTime& recordedAt) {
    // The time enters as epoch milliseconds, so the same instant gives the same text in whatever
    // time zone it is expressed. The order of the parts is part of the key: changing it would give
    // a known event a different one.
    const QString text = vendorId + productId + batchId + QString::number(recordedAt.toMSecsSinceEpoch());
    // The hash is written in decimal after the prefix. It must stay stable between runs, which a
    // per-process seeded hash such as `qHash` may not be.
    return QStringLiteral("DMG_") + QString::number(fnv1a64(text));
}

// Prefers the record's stored id and builds a substitute from product and time only when that id
// is empty.
QString damageRecordSyncKey(const DamageRecordRow& record) {
    if (!record.damageId.isEmpty()) return record.damageId;
    // For product P7 recorded at 1700000000000 this gives "P7_1700000000000"; vendor and batch
    // take no part.
    return record.productId + u'_' + QString::number(record.recordedAt.toMSecsSinceEpoch());
}

// Counts full 24-hour spans between the two instants, not calendar dates crossed; the result is
// negative once expiry lies at least one full day back.
qint64 wholeDaysToExpiry(const QDateTime& now, const QDateTime& expiry) {
    // With 36 hours left, 129,600,000 / 86,400,000 gives 1. Twelve hours past expiry gives 0, not
    // -1, so 0 covers just under a day on either side of the expiry instant.
    return (expiry.toMSecsSinceEpoch() - now.toMSecsSinceEpoch()) / kDayMs; // truncates toward zero
}

// The limits are tested from the smallest up and each is exclusive, so the first match is the most
// urgent level; reordering the tests would hide the urgent ones.
std::optional<QString> expiryAlertLevel(qint64 daysToExpiry) {
    // Negative counts land here too, so stock already expired is critical. 29 is critical, 30 is a
    // warning.
    if (daysToExpiry < 30) return alert_level::kCritical;
    // Covers 30 to 89 days.
    if (daysToExpiry < 90) return alert_level::kWarning;
    // Covers 90 to 179 days.
    if (daysToExpiry < 180) return alert_level::kInfo;
    // From 180 days on there is no level, and callers must check for the empty result before using
    // it.
    return std::nullopt;
}
