/*
 * Defines the plain records of a sale: the invoice, the log of its status changes and the payments
 * received for it. The history and payment records point to their invoice by invoiceId text, not
 * by pointer. Each record needs a time to be constructed, which fills its own date fields. Nothing
 * here keeps the amounts, the statuses and the related records in step; the code that changes one
 * must change the others.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "models/enums.h"

// A sale: the customer, delivery details, totals, payment state and the time of each workflow step.
struct Invoice {
    // Sets the three dates that must have a value; the workflow times below are optional and start
    // empty, meaning that step has not happened.
    explicit Invoice(const QDateTime& now) : invoiceDate(now), createdAt(now), lastModifiedAt(now) {}

    QString invoiceId;
    QString vendorId;
    QString invoiceNo;
    QString userId;
    QDateTime invoiceDate;
    InvoiceType invoiceType = InvoiceType::retail;
    InvoiceStatus status = InvoiceStatus::draft;
    // Separate from `status`: neither is derived from the other, so both have to be set.
    PaymentStatus paymentStatus = PaymentStatus::unpaid;
    QString customerId;
    QString customerName;
    std::optional<QString> customerPhone;
    std::optional<QString> customerEmail;
    std::optional<QString> customerGst;
    std::optional<QString> deliveryAddress;
    std::optional<QString> deliveryCity;
    std::optional<QString> deliveryState;
    std::optional<QString> deliveryPincode;
    std::optional<double> deliveryLatitude;
    std::optional<double> deliveryLongitude;
    double subtotal = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double discount = 0;
    double deliveryCharges = 0;
    double roundOff = 0;
    // A stored value, not worked out from the parts above; changing subtotal, a tax, discount or
    // roundOff leaves it as it was.
    double totalAmount = 0;
    QString paymentMode; // empty while nothing is received
    double paidAmount = 0;
    // Also stored, so it must be set again whenever totalAmount or paidAmount changes.
    double balanceAmount = 0;
    std::optional<QString> bankAccountId;
    std::optional<QString> bankAccountName;
    std::optional<QString> deliveryPersonId;
    std::optional<QString> deliveryPersonName;
    std::optional<QDateTime> estimatedDeliveryTime;
    std::optional<QDateTime> actualDeliveryTime;
    std::optional<QString> pickerUserId;
    std::optional<QString> pickerUserName;
    std::optional<QString> customerNotes;
    std::optional<QString> internalNotes;
    std::optional<QString> deliveryNotes;
    std::optional<QString> rejectionReason;
    QDateTime createdAt;
    std::optional<QDateTime> confirmedAt;
    std::optional<QDateTime> pickingStartedAt;
    std::optional<QDateTime> pickedAt;
    std::optional<QDateTime> dispatchedAt;
    std::optional<QDateTime> deliveredAt;
    std::optional<QDateTime> completedAt;
    std::optional<QDateTime> cancelledAt;
    QDateTime lastModifiedAt;
    QString lastModifiedBy;
    std::optional<QDateTime> lastSyncedAt;
    bool isSynced = false;
    bool isDeleted = false;
    // Set apart from isDeleted: setting the flag does not fill the time or deletedBy.
    std::optional<QDateTime> deletedAt;
    std::optional<QString> deletedBy;
    int syncVersion = 1;
    QString createdBy;

    // The number where one is shown: a draft holds none until it is completed.
    QString shownNo() const {
        // The || binds tighter than the ?:, so either condition alone gives "Draft". A draft that
        // already holds invoiceNo "A-12" shows "Draft"; once confirmed it shows "A-12", and a
        // confirmed invoice without a number still shows "Draft".
        return status == InvoiceStatus::draft || invoiceNo.isEmpty() ? QStringLiteral("Draft") : invoiceNo;
    }

    // Every member has a default, so one left out compiles and ends up empty in the invoice;
    // create checks nothing.
    struct CreateArgs {
        QString invoiceId{};
        QString invoiceNo{};
        QString vendorId{};
        QString userId{};
        InvoiceType invoiceType = InvoiceType::retail;
        QString customerId{};
        QString customerName{};
        std::optional<QString> customerPhone{};
    };

    // A new draft bill, unpaid, with every amount 0, made and last changed by `userId`.
    static Invoice create(const CreateArgs& args, const QDateTime& now) {
        // Status, payment status and amounts are not set below: they keep the defaults of the
        // struct, so changing those defaults changes what a new bill starts with.
        Invoice inv(now);
        inv.invoiceId = args.invoiceId;
        inv.invoiceNo = args.invoiceNo;
        inv.vendorId = args.vendorId;
        inv.userId = args.userId;
        inv.invoiceType = args.invoiceType;
        inv.customerId = args.customerId;
        inv.customerName = args.customerName;
        inv.customerPhone = args.customerPhone;
        // One userId fills three fields: userId, createdBy and lastModifiedBy.
        inv.createdBy = args.userId;
        inv.lastModifiedBy = args.userId;
        return inv;
    }
};

// One change of an invoice's status.
struct InvoiceStatusHistory {
    explicit InvoiceStatusHistory(const QDateTime& now) : changedAt(now), createdAt(now), lastModifiedAt(now) {}

    QString invoiceId;
    QString vendorId;
    // Both ends default to draft, so a record whose statuses are not set reads as a change from
    // draft to draft.
    InvoiceStatus fromStatus = InvoiceStatus::draft;
    InvoiceStatus toStatus = InvoiceStatus::draft;
    QString changedBy;
    QString changedByName;
    QDateTime changedAt;
    std::optional<QString> notes;
    std::optional<QString> reason;
    bool isSynced = false;
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    bool isDeleted = false;
};

// One payment received against an invoice.
struct Payment {
    // receivedAt also starts at `now`; a payment taken earlier needs it set afterwards.
    explicit Payment(const QDateTime& now) : receivedAt(now), createdAt(now), lastModifiedAt(now) {}

    QString paymentId;
    QString invoiceId;
    QString vendorId;
    double amount = 0;
    // Starts as "cash", unlike the invoice's own paymentMode, which starts empty.
    QString paymentMode = QStringLiteral("cash");
    std::optional<QString> transactionId;
    std::optional<QString> upiId;
    std::optional<QString> cardLast4;
    QString receivedBy;
    QDateTime receivedAt;
    std::optional<QString> notes;
    bool isSynced = false;
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    QString lastModifiedBy;
    bool isDeleted = false;
    std::optional<QDateTime> deletedAt;
    std::optional<QString> deletedBy;
};
