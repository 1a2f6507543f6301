#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "utils/ordered_json.h"

// One business expense.
struct Expense {
    explicit Expense(const QDateTime& now) : expenseDate(now), createdAt(now), lastModifiedAt(now) {}

    qint64 id = 0;
    QString expenseId;
    QString vendorId;
    QDateTime expenseDate;
    // "Rent", "Electricity", "Salary", "Transportation", "Maintenance", "Marketing", "Telephone",
    // "Misc", or "Custom" with the name in customCategory.
    QString expenseCategory = QStringLiteral("Misc");
    std::optional<QString> customCategory;
    double amount = 0;
    std::optional<QString> description;
    QString paymentMode = QStringLiteral("cash"); // the form writes "cash", "bank_transfer", "upi", "card"
    std::optional<QString> bankAccountId;
    std::optional<QString> vendorName; // the payee
    std::optional<QString> referenceNo;
    std::optional<QString> receiptImagePath;
    std::optional<QString> journalEntryId; // the posting entry, none until posted
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    QString lastModifiedBy;
    bool isSynced = false;
    bool isDeleted = false;

    struct Changes {
        std::optional<QDateTime> expenseDate{};
        std::optional<QString> expenseCategory{};
        std::optional<QString> customCategory{};
        std::optional<double> amount{};
        std::optional<QString> description{};
        std::optional<QString> paymentMode{};
        std::optional<QString> vendorName{};
        std::optional<QString> referenceNo{};
        std::optional<QString> journalEntryId{};
        std::optional<QDateTime> lastModifiedAt{};
        std::optional<QString> lastModifiedBy{};
        std::optional<bool> isSynced{};
        std::optional<bool> isDeleted{};
    };
    // What is not given stays, so no optional field is ever cleared; the bank account and the receipt
    // image cannot be changed this way. Nothing is refreshed by itself.
    Expense copyWith(const Changes& changes) const;

    OrderedJson toJson() const;
    static Expense fromJson(const QJsonObject& json, const QDateTime& now);
};
