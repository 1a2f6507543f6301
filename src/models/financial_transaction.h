#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "models/enums.h"
#include "utils/ordered_json.h"

// One movement of money or credit with a customer, a supplier or the shop itself.
struct FinancialTransaction {
    explicit FinancialTransaction(const QDateTime& now) : date(now), createdAt(now), lastModifiedAt(now) {}

    QString transactionId;
    QDateTime date;
    FinancialTransactionType type = FinancialTransactionType::sale;
    EntityType entityType = EntityType::customer;
    QString entityId;
    QString entityName;
    double debitAmount = 0;             // charged to the party: a customer's balance moves by debit minus credit
    double creditAmount = 0;            // credited to the party
    std::optional<QString> referenceId; // the invoice, return, ... it belongs to
    std::optional<QString> referenceNo;
    QString description;
    QString paymentMode; // as entered; see isBankPaymentMode
    std::optional<QString> bankAccountId;
    std::optional<QString> bankAccountName;
    QString vendorId;
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    QString lastModifiedBy;
    bool isSynced = false;
    bool isDeleted = false;
    std::optional<QDateTime> deletedAt;
    std::optional<QString> deletedBy;

    // What the money ledger records.
    struct CreateArgs {
        QString transactionId{};
        QDateTime date{};
        FinancialTransactionType type = FinancialTransactionType::sale;
        EntityType entityType = EntityType::customer;
        QString entityId{};
        QString entityName{};
        double debitAmount = 0;
        double creditAmount = 0;
        std::optional<QString> referenceId{};
        std::optional<QString> referenceNo{};
        QString description{};
        QString paymentMode{};
        std::optional<QString> bankAccountId{};
        std::optional<QString> bankAccountName{};
        QString vendorId{};
        QString createdBy{};
    };
    // A transaction recorded at `now`: created and last modified then, by its creator, unsynced and
    // not deleted. The given fields are kept as they are.
    static FinancialTransaction create(const CreateArgs& args, const QDateTime& now);

    // The change-set form: every field in order, the two enumerations by value name. A reader takes
    // "adjustment" for a type and "internal" for an entity type it does not know.
    OrderedJson toJson() const;
    static FinancialTransaction fromJson(const QJsonObject& json, const QDateTime& now);
};
