#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "utils/ordered_json.h"

// One staff member's pay in a payroll run: every earning, deduction and employer cost. The staff
// details are copied in when the slip is calculated, so later edits of the staff record leave it
// alone. A changed slip is built again; there is no copy-with.
struct PaySlip {
    explicit PaySlip(const QDateTime& now) : createdAt(now), lastModifiedAt(now) {}

    qint64 id = 0;
    QString slipId;
    QString vendorId;
    QString runId;
    QString staffId;
    QString staffName;
    QString employeeCode;
    QString designation;
    std::optional<QString> department;
    QString state; // the staff member's state, for professional tax
    QString taxRegime = QStringLiteral("new_regime");
    QString payMonth; // yyyy-MM
    qint64 workingDays = 26;
    double presentDays = 0; // days paid for
    double lopDays = 0;     // unpaid days
    double otHours = 0;
    qint64 pieceCount = 0;
    double basicPay = 0; // earnings: from here to bonus
    double gradePay = 0;
    double da = 0;
    double hra = 0;
    double conveyance = 0;
    double medicalAllowance = 0;
    double specialAllowance = 0;
    double childEduAllowance = 0;
    double lta = 0;
    double nightShiftAllowance = 0;
    double otPay = 0;
    double incentive = 0;
    double commission = 0;
    double bonus = 0;
    QString customEarningsJson = QStringLiteral("[]");
    double grossEarnings = 0; // gross pay of the month
    double lopDeduction = 0;  // deductions: from here to advanceRecovery
    double epfEmployee = 0;
    double esiEmployee = 0;
    double professionalTax = 0;
    double tds = 0;
    double advanceRecovery = 0; // instalments of salary advances taken this month
    QString customDeductionsJson = QStringLiteral("[]");
    double totalDeductions = 0;
    double netPay = 0;      // gross earnings less total deductions
    double epfEmployer = 0; // employer's EPF, the pension part epfEPS included
    double epfEPS = 0;
    double edli = 0;
    double esiEmployer = 0;
    double gratuity = 0;
    double totalCTCThisMonth = 0;                      // gross earnings plus epfEmployer, esiEmployer and gratuity
    QString paymentStatus = QStringLiteral("pending"); // "pending", then "paid" when the run is disbursed
    std::optional<QDateTime> paidDate;
    std::optional<QString> paymentMode;
    std::optional<QString> bankAccountId;
    std::optional<QString> transactionRef;
    std::optional<QString> financialTxnId;
    std::optional<QString> journalEntryId;
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    QString lastModifiedBy;
    bool isSynced = false;
    bool isDeleted = false;
    // The version of the statutory tables the slip was worked by; empty for a slip worked before
    // the tables carried one.
    QString statutoryTablesVersion;

    // The change-set form; the custom earnings and deductions travel as their stored JSON text.
    OrderedJson toJson() const;
    static PaySlip fromJson(const QJsonObject& json, const QDateTime& now);
};
