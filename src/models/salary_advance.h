#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "utils/ordered_json.h"

// Money lent to a staff member and taken back from pay in monthly instalments (EMIs). A changed
// advance is built again; there is no copy-with.
struct SalaryAdvance {
    explicit SalaryAdvance(const QDateTime& now) : advanceDate(now), createdAt(now), lastModifiedAt(now) {}

    qint64 id = 0;
    QString advanceId;
    QString vendorId;
    QString staffId;
    QString staffName;
    QDateTime advanceDate;
    double advanceAmount = 0;
    std::optional<QString> purpose;
    qint64 totalEMIs = 1;
    double emiAmount = 0;
    qint64 paidEMIs = 0;
    double balanceAmount = 0;                     // still to be repaid
    QString status = QStringLiteral("active");    // "active" while anything is owed, then "closed"
    QString paymentMode = QStringLiteral("cash"); // how it was paid out
    std::optional<QString> bankAccountId;
    std::optional<QString> financialTxnId;
    std::optional<QString> journalEntryId; // the entry that posts the payout
    std::optional<QDateTime> closedAt;
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    bool isSynced = false;
    bool isDeleted = false;

    OrderedJson toJson() const;
    static SalaryAdvance fromJson(const QJsonObject& json, const QDateTime& now);
};
