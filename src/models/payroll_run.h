#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "utils/ordered_json.h"

// The payroll of one month for the shop.
struct PayrollRun {
    explicit PayrollRun(const QDateTime& now) : runDate(now), createdAt(now), lastModifiedAt(now) {}

    qint64 id = 0;
    QString runId;
    QString vendorId;
    QString payMonth; // yyyy-MM
    QDateTime runDate;
    QString status = QStringLiteral("draft"); // "draft", then "finalized", then "disbursed"
    double totalGrossEarnings = 0;            // the totals are sums over the run's slips
    double totalDeductions = 0;
    double totalNetPay = 0;
    double totalEmployerEPF = 0;
    double totalEmployerESI = 0;
    double totalGratuity = 0;
    qint64 staffCount = 0; // number of slips
    std::optional<QString> notes;
    std::optional<QDateTime> finalizedAt;
    std::optional<QString> finalizedBy;
    std::optional<QDateTime> disbursedAt;
    std::optional<QString> disbursedBy;
    std::optional<QString> journalEntryId; // the entry that posts the disbursement
    // How the disbursal paid the net pay: this much out of cash in hand and the rest from the shop's
    // bank account of that id. None on a run paid before the paying account was asked: its slips'
    // own payment modes then say what went through the bank.
    std::optional<double> paidFromCash;
    std::optional<QString> paidFromBankAccountId;
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    QString lastModifiedBy;
    bool isSynced = false;
    bool isDeleted = false;

    // Who moved the run on and when; what is not given stays.
    struct Stamps {
        std::optional<QDateTime> finalizedAt{};
        std::optional<QString> finalizedBy{};
        std::optional<QDateTime> disbursedAt{};
        std::optional<QString> disbursedBy{};
    };
    // The run in its new status, unsynced; everything else, journalEntryId and lastModifiedBy included,
    // stays as it was.
    PayrollRun copyWith(const QString& status, const QDateTime& lastModifiedAt, const Stamps& stamps) const;
    PayrollRun copyWith(const QString& status, const QDateTime& lastModifiedAt) const;

    OrderedJson toJson() const;
    static PayrollRun fromJson(const QJsonObject& json, const QDateTime& now);
};
