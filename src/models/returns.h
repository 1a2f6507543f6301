#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// A customer's return against an invoice (credit note).
struct SalesReturn {
    explicit SalesReturn(const QDateTime& now) : returnDate(now), createdAt(now), lastModifiedAt(now) {}

    QString returnId;
    QString originalInvoiceId;
    QString originalInvoiceNo;
    QString vendorId;
    QString returnNo;
    QString userId;
    QDateTime returnDate;
    QString customerId;
    QString customerName;
    double subtotal = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double totalAmount = 0; // subtotal plus the three taxes: what is refunded
    std::optional<QString> reason;
    QString status = QStringLiteral("completed");
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    QString lastModifiedBy;
    bool isSynced = false;
    bool isDeleted = false;
    std::optional<QDateTime> deletedAt;
    std::optional<QString> deletedBy;
};

// Goods the shop sends back to a supplier (debit note).
struct PurchaseReturn {
    explicit PurchaseReturn(const QDateTime& now) : returnDate(now), createdAt(now), lastModifiedAt(now) {}

    QString returnId;
    QString supplierId;
    QString supplierName;
    QString vendorId;
    QString returnNo;
    QString userId;
    QDateTime returnDate;
    std::optional<QString> originalInvoiceNo; // the supplier's bill the goods came on
    double subtotal = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double totalAmount = 0; // subtotal plus the three taxes: what is claimed from the supplier
    std::optional<QString> reason;
    QString status = QStringLiteral("completed");
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    QString lastModifiedBy;
    bool isSynced = false;
    bool isDeleted = false;
    std::optional<QDateTime> deletedAt;
    std::optional<QString> deletedBy;
};

struct SalesReturnLineItem {
    explicit SalesReturnLineItem(const QDateTime& now) : createdAt(now), lastModifiedAt(now) {}

    QString returnId;
    QString vendorId;
    QString productId;
    QString productName;
    QString batchId; // empty when no batch is recorded
    QString batchNumber;
    double quantity = 0;
    QString unit;
    double rate = 0; // the invoice line's rate, before GST
    double amount = 0;
    double gstRate = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    QString lastModifiedBy;
    bool isSynced = false;
};

struct PurchaseReturnLineItem {
    explicit PurchaseReturnLineItem(const QDateTime& now) : createdAt(now), lastModifiedAt(now) {}

    QString returnId;
    QString vendorId;
    QString productId;
    QString productName;
    QString batchId; // empty when no batch is recorded
    QString batchNumber;
    double quantity = 0;
    QString unit;
    double costRate = 0; // the batch's cost price, before GST
    double amount = 0;
    double gstRate = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    QString lastModifiedBy;
    bool isSynced = false;
};
