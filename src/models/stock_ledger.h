#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

// The local mark that one document's stock delta (or, for a party, its money) has been applied once.
// Never leaves the terminal.
struct StockLedger {
    QString batchId{};       // the batch, or the party's business key for a money mark
    QString transactionId{}; // the document's key, possibly with a prefix such as "RCV_" or "DEL_"
    QString vendorId{};
    QDateTime appliedAt{};
    QDateTime lastModifiedAt{}; // of the document version that was applied
    int appliedDelta = 0;       // change of the batch's available units
    double appliedAmount = 0;   // change of its sold units, or the money amount of a money mark

    // `now` is the server-corrected time the mark is applied at.
    static StockLedger entry(const QString& batchId, const QDateTime& lastModifiedAt, const QString& transactionId,
                             const QString& vendorId, const QDateTime& now, int appliedDelta = 0,
                             double appliedAmount = 0) {
        return StockLedger{batchId, transactionId, vendorId, now, lastModifiedAt, appliedDelta, appliedAmount};
    }
};

// A write-off of damaged, expired, recalled or lost units.
struct DamageRecord {
    explicit DamageRecord(const QDateTime& now) : recordedAt(now), lastModifiedAt(now), createdAt(now) {}

    QString damageId;
    QString productId;
    QString productName;
    QString batchId;
    QString vendorId;
    QString batchNumber;
    int quantity = 0;
    QString reason; // "expired", "damaged", "recalled", "lost"; "Expired" for the daily expiry write-off
    double lossAmount = 0;
    QString recordedBy;
    QDateTime recordedAt;
    bool isSynced = false;
    QDateTime lastModifiedAt;
    QDateTime createdAt;
    QString createdBy;
    QString lastModifiedBy;
    bool isDeleted = false;
    std::optional<QDateTime> deletedAt;
    std::optional<QString> deletedBy;

    // The key of a write-off a user enters.
    static QString enteredId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
    // The key of the daily expiry write-off of a batch, the same on every terminal.
    static QString expiryWriteOffId(const QString& batchId) { return QStringLiteral("EXP_") + batchId; }
};

// The warning that a batch with stock nears its expiry date; one per batch.
struct ExpiryAlert {
    explicit ExpiryAlert(const QDateTime& now) : expiryDate(now), createdAt(now), lastModifiedAt(now) {}

    QString productId;
    QString batchId;
    QString vendorId;
    QString batchNumber;
    QDateTime expiryDate;
    int daysToExpiry = 0;
    int quantityAvailable = 0;
    QString alertLevel = QStringLiteral("info"); // "critical", "warning" or "info"
    bool isAcknowledged = false;
    std::optional<QDateTime> acknowledgedAt;
    std::optional<QString> acknowledgedBy;
    QDateTime createdAt;
    QString createdBy = QStringLiteral("system");
    bool isSynced = false;
    QDateTime lastModifiedAt;
    bool isDeleted = false;

    // The level a batch with this many whole days left gets: "critical" below 30 (expired included),
    // "warning" below 90, "info" below 180, and no alert from 180 days on.
    static std::optional<QString> levelForDays(int daysToExpiry) {
        if (daysToExpiry < 30) return QStringLiteral("critical");
        if (daysToExpiry < 90) return QStringLiteral("warning");
        if (daysToExpiry < 180) return QStringLiteral("info");
        return std::nullopt;
    }
};
