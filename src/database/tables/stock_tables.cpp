#include "database/tables/stock_tables.h"

#include "database/core/database.h"
#include "database/core/table_impl.h"
#include "database/core/table_ops.h"
#include "database/tables/catalogue_tables.h"
#include "utils/stable_hash.h"

QUARNO_DEFINE_TABLE(StockLedgersTable, StockLedgerRow, StockLedgersCompanion, "StockLedgers", "stock_ledgers",
                    QUARNO_COLUMNS_STOCK_LEDGERS,
                    QStringList{QStringLiteral("batch_id"), QStringLiteral("transaction_id")})
QUARNO_DEFINE_TABLE(DamageRecordsTable, DamageRecordRow, DamageRecordsCompanion, "DamageRecords", "damage_records",
                    QUARNO_COLUMNS_DAMAGE_RECORDS)
QUARNO_DEFINE_TABLE(ExpiryAlertsTable, ExpiryAlertRow, ExpiryAlertsCompanion, "ExpiryAlerts", "expiry_alerts",
                    QUARNO_COLUMNS_EXPIRY_ALERTS)

namespace {
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
}

qint64 upsertStockLedger(Database& db, const StockLedgersCompanion& entry) {
    return db.transaction([&]() -> qint64 {
        const auto found = db.query(QStringLiteral("SELECT \"id\" FROM \"stock_ledgers\" WHERE \"vendor_id\" = ? AND "
                                                   "\"batch_id\" = ? AND \"transaction_id\" = ? LIMIT 1"),
                                    {entry.vendorId.valueOr(QString()), entry.batchId.valueOr(QString()),
                                     entry.transactionId.valueOr(QString())});
        if (found.empty()) return sql::insert(db, entry);
        const qint64 id = found.front().at(0).integer();
        sql::update(db, entry, QStringLiteral("\"id\" = ?"), {SqlValue(id)});
        return id;
    });
}

QString damageLedgerKey(const QString& vendorId, const QString& productId, const QString& batchId,
                        const QDateTime& recordedAt) {
    const QString text = vendorId + productId + batchId + QString::number(recordedAt.toMSecsSinceEpoch());
    return QStringLiteral("DMG_") + QString::number(fnv1a64(text));
}

QString damageRecordSyncKey(const DamageRecordRow& record) {
    if (!record.damageId.isEmpty()) return record.damageId;
    return record.productId + u'_' + QString::number(record.recordedAt.toMSecsSinceEpoch());
}

qint64 wholeDaysToExpiry(const QDateTime& now, const QDateTime& expiry) {
    return (expiry.toMSecsSinceEpoch() - now.toMSecsSinceEpoch()) / kDayMs; // truncates toward zero
}

std::optional<QString> expiryAlertLevel(qint64 daysToExpiry) {
    if (daysToExpiry < 30) return alert_level::kCritical;
    if (daysToExpiry < 90) return alert_level::kWarning;
    if (daysToExpiry < 180) return alert_level::kInfo;
    return std::nullopt;
}

std::optional<qint64> writeExpiryAlert(Database& db, const ProductBatchRow& batch, const QDateTime& now) {
    if (!batch.expiryDate || batch.quantityAvailable <= 0) return std::nullopt;
    const qint64 days = wholeDaysToExpiry(now, *batch.expiryDate);
    const auto level = expiryAlertLevel(days);
    if (!level) return std::nullopt;

    return db.transaction([&]() -> qint64 {
        const auto found = db.query(QStringLiteral("SELECT \"id\" FROM \"expiry_alerts\" WHERE \"vendor_id\" = ? AND "
                                                   "\"batch_id\" = ? ORDER BY \"id\" LIMIT 1"),
                                    {batch.vendorId, batch.batchId});
        ExpiryAlertsCompanion alert;
        alert.daysToExpiry = days;
        alert.quantityAvailable = batch.quantityAvailable;
        alert.alertLevel = *level;
        alert.isSynced = false;
        alert.lastModifiedAt = now;
        if (!found.empty()) {
            const qint64 id = found.front().at(0).integer();
            sql::update(db, alert, QStringLiteral("\"id\" = ?"), {SqlValue(id)});
            return id;
        }
        alert.productId = batch.productId;
        alert.batchId = batch.batchId;
        alert.vendorId = batch.vendorId;
        alert.batchNumber = batch.batchNumber;
        alert.expiryDate = *batch.expiryDate;
        alert.isAcknowledged = false;
        alert.acknowledgedAt = std::optional<QDateTime>();
        alert.acknowledgedBy = std::optional<QString>();
        alert.createdAt = now;
        alert.createdBy = QStringLiteral("system");
        alert.isDeleted = false;
        return sql::insert(db, alert);
    });
}
