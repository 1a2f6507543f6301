#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "utils/ordered_json.h"

// How one staff member is paid from a given date. Amounts are rupees a month, percentages numbers
// of per cent.
struct SalaryStructure {
    explicit SalaryStructure(const QDateTime& now) : effectiveFrom(now), createdAt(now), lastModifiedAt(now) {}

    qint64 id = 0;
    QString structureId;
    QString vendorId;
    QString staffId;
    QDateTime effectiveFrom;
    std::optional<QDateTime> effectiveTo; // none while current
    // "monthly_fixed" (component-wise), "consolidated" (one gross amount), "daily_wage", "hourly"
    QString salaryType = QStringLiteral("consolidated");
    double totalCTC = 0;
    double grossMonthly = 0;
    double basicPay = 0;
    double gradePay = 0;
    double daPercent = 0;
    double hraPercent = 40;
    double conveyance = 1600;
    double medicalAllowance = 1250;
    double specialAllowance = 0;
    double childEduAllowance = 0;
    double lta = 0;
    double nightShiftAllowance = 0;
    double otRatePerHour = 0;
    QString incentiveType = QStringLiteral("fixed");
    double incentiveAmount = 0;
    double commissionPercent = 0;
    double bonusPercent = 8.33;
    QString customAllowancesJson = QStringLiteral("[]");
    bool isPfApplicable = true;
    QString pfContributionType = QStringLiteral("statutory"); // "statutory", "actual" or "voluntary"
    double voluntaryPfAmount = 0;
    bool isEsiApplicable = true;
    bool isPtApplicable = true;
    bool isTdsApplicable = true;
    double dailyWageRate = 0;
    double hourlyRate = 0;
    double pieceRate = 0;
    qint64 workingDaysPerMonth = 26;
    double standardHoursPerDay = 8;
    std::optional<QString> notes;
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    bool isSynced = false;
    bool isDeleted = false;

    // The same structure marked unsynced; lastModifiedAt is left as it was.
    SalaryStructure copyWith() const;

    // The change-set form; the custom allowances travel as their stored JSON text.
    OrderedJson toJson() const;
    static SalaryStructure fromJson(const QJsonObject& json, const QDateTime& now);
};
