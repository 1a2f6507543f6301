#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// An order list for one supplier, drafted from the products due for reorder.
struct ProcurementChallan {
    explicit ProcurementChallan(const QDateTime& now) : generatedAt(now), createdAt(now), lastModifiedAt(now) {}

    QString challanId;
    QString challanNo;
    QString supplierId;
    QString supplierName;
    QString vendorId;
    QDateTime generatedAt;
    double totalEstimatedValue = 0; // sum of order quantity times last cost price
    QString status = QStringLiteral("draft");
    std::optional<QString> notes;
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    QString lastModifiedBy;
    bool isSynced = false;
    bool isDeleted = false;
    std::optional<QDateTime> deletedAt;
    std::optional<QString> deletedBy;

    // A challan whose goods have arrived moves stock; the status may come in any letter case.
    bool isReceived() const { return status.compare(QLatin1String("received"), Qt::CaseInsensitive) == 0; }
};

struct ChallanItem {
    explicit ChallanItem(const QDateTime& now) : createdAt(now), lastModifiedAt(now) {}

    QString challanId;
    QString vendorId;
    QString productId;
    QString productName;
    QString genericName;
    int suggestedQuantity = 0; // the product's reorder trigger quantity
    int orderQuantity = 0;
    QString unit;
    double lastCostPrice = 0;
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    QString lastModifiedBy;
    bool isSynced = false;
};
