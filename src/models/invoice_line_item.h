#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// One line of a bill, with the arithmetic of its discount, amount and GST split.
struct InvoiceLineItem {
    explicit InvoiceLineItem(const QDateTime& now) : createdAt(now), lastModifiedAt(now) {}

    QString lineItemId;
    QString invoiceId;
    QString vendorId;
    QString productId;
    QString productName;
    QString genericName;
    QString hsnCode;
    std::optional<QString> batchId;
    std::optional<QString> batchNumber;
    std::optional<QDateTime> expiryDate;
    double orderedQuantity = 0;
    double pickedQuantity = 0;
    double deliveredQuantity = 0;
    double acceptedQuantity = 0;
    double rejectedQuantity = 0;
    double returnedQuantity = 0;
    QString unit;
    double mrp = 0;
    double rate = 0;         // net rate charged per unit, before GST
    double unitDiscount = 0; // per unit below the MRP
    double bulkDiscount = 0; // on the whole line
    double discount = 0;     // computed
    double amount = 0;       // computed: quantity times rate
    std::optional<double> gstRate;
    double cgst = 0; // computed
    double sgst = 0; // computed
    double igst = 0; // computed
    QString itemStatus = QStringLiteral("pending");
    std::optional<QString> rejectionReason;
    std::optional<QString> returnReason;
    double packSize = 1;
    QString packSizeUnit = QStringLiteral("piece");
    double dosagePerDay = 1;
    int durationDays = 0;
    bool refillAlertDismissed = false;
    std::optional<QDateTime> refillAlertFollowUpAt;
    std::optional<QString> refillAlertNotes;
    int returnPeriodDays = 0;
    double refundPercentage = 0;
    int warrantyPeriodMonths = 0;
    std::optional<QString> warrantyConditions;
    std::optional<QString> pickedBy;
    std::optional<QDateTime> pickedAt;
    QDateTime createdAt;
    QDateTime lastModifiedAt;
    bool isSynced = false;

    struct CreateArgs {
        QString lineItemId{};
        QString invoiceId{};
        QString vendorId{};
        QString productId{};
        QString productName{};
        QString genericName{};
        QString hsnCode{};
        double orderedQuantity = 0;
        QString unit{};
        double mrp = 0;
        double rate = 0;
        std::optional<double> gstRate{};
        double unitDiscount = 0;
        double bulkDiscount = 0;
        int returnPeriodDays = 0;
        double refundPercentage = 0;
        int warrantyPeriodMonths = 0;
        std::optional<QString> warrantyConditions{};
    };

    // A new pending line with its amounts worked out; the refund share is held to 0..100 %.
    static InvoiceLineItem create(const CreateArgs& args, const QDateTime& now);

    // discount = round2(unitDiscount x quantity + bulkDiscount); amount = round2(quantity x rate),
    // CGST and SGST each round2(half the tax on the rounded amount), IGST 0 - except for a rate that
    // is a tax-inclusive price backed out (not in whole paise, while it is with its tax): then the
    // amount and the taxes add up to that price times the quantity, to the paisa, the amount a
    // paisa or two off where that takes. Stamps lastModifiedAt.
    void calculateAmounts(const QDateTime& now);

    // The same, with the whole tax as IGST for an inter-state sale, or CGST and SGST otherwise; the
    // amount may move a paisa so that the line still adds up. Discount stays. Stamps lastModifiedAt.
    void recalculateTaxesByState(bool isInterState, const QDateTime& now);

    // Moves the line to another GST rate at the same price with tax: the rate before tax is that
    // price backed out at the new rate, the amount and taxes are worked out again (all IGST when the
    // line carried IGST), so the line still adds up to what it charged. Stamps lastModifiedAt.
    void rerate(double newRate, const QDateTime& now);

    // Whether a sale is taxed as inter-state: the shop's and the customer's states, trimmed and
    // lower-cased, are both non-empty and differ. A customer without a state counts as local.
    static bool isInterStateSale(const QString& shopState, const std::optional<QString>& customerState) {
        const QString shop = shopState.trimmed().toLower();
        const QString customer = customerState.value_or(QString()).trimmed().toLower();
        return !shop.isEmpty() && !customer.isEmpty() && shop != customer;
    }

private:
    void computeAmounts();
    // The amount and the taxes that add up to the tax-inclusive line total.
    void fitAmounts(bool interState);
};
