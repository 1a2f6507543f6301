#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// One goods receipt of a product: stock is held, sold and written off per batch.
struct ProductBatch {
    explicit ProductBatch(const QDateTime& now) : receivedDate(now), createdAt(now), lastModifiedAt(now) {}

    QString batchId;
    QString productId;
    QString batchNumber;
    std::optional<QDateTime> expiryDate; // none for goods that do not expire
    std::optional<QDateTime> manufacturingDate;
    QDateTime receivedDate;
    int quantityReceived = 0;
    int quantityAvailable = 0;
    int quantityReserved = 0;
    int quantitySold = 0;
    double costPrice = 0;
    double mrp = 0;
    QString supplierId;
    std::optional<QString> supplierState;
    std::optional<QString> purchaseOrderId;
    std::optional<QString> invoiceNumber;
    QString vendorId;
    QString status = QStringLiteral("active"); // "active", "expired", "cancelled" (screens also know "recalled")
    std::optional<double> gstRate;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    QString lastModifiedBy;
    bool isSynced = false;
    bool isDeleted = false;
    std::optional<QDateTime> deletedAt;
    std::optional<QString> deletedBy;

    // The days a batch without an expiry date reports.
    static constexpr int noExpiryDays = 99999;

    struct CreateArgs {
        QString batchId{};
        QString productId{};
        QString batchNumber{};
        std::optional<QDateTime> expiryDate{};
        std::optional<QDateTime> manufacturingDate{};
        int quantityReceived = 0;
        double costPrice = 0;
        double mrp = 0;
        QString supplierId{};
        std::optional<QString> supplierState{};
        QString vendorId{};
        QString createdBy{};
        std::optional<double> gstRate{};
        double cgst = 0;
        double sgst = 0;
        double igst = 0;
        std::optional<QString> invoiceNumber{};
    };

    // A newly received, active batch with all its units available; `now` is the server-corrected time.
    static ProductBatch create(const CreateArgs& args, const QDateTime& now);

    // "<vendorId>-BATCH-<terminal key or UNK>-<userId>-<epoch ms>", the time from the process's unique
    // millisecond source.
    static QString makeId(const QString& vendorId, const QString& terminalKey, const QString& userId,
                          const QDateTime& now);

    // Expired once the expiry instant lies before `now`; never without an expiry date.
    bool isExpired(const QDateTime& now) const;
    // Whole days from `now` to the expiry, truncated toward zero (36 h left: 1; 23 h either side: 0);
    // noExpiryDays without an expiry date.
    int daysToExpiry(const QDateTime& now) const;
};
