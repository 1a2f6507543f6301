#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "utils/ordered_json.h"

// One leave application of a staff member.
struct StaffLeave {
    explicit StaffLeave(const QDateTime& now) : fromDate(now), toDate(now), createdAt(now), lastModifiedAt(now) {}

    qint64 id = 0;
    QString leaveId;
    QString vendorId;
    QString staffId;
    QString leaveType = QStringLiteral("CL"); // "EL", "CL", "SL", "CO", or "LOP" (unpaid)
    QDateTime fromDate;
    QDateTime toDate;
    double totalDays = 1; // both ends counted
    std::optional<QString> reason;
    QString status = QStringLiteral("pending"); // "pending", "approved", "rejected"
    std::optional<QString> approvedBy;          // who decided, either way
    std::optional<QDateTime> approvedAt;
    std::optional<QString> remarks; // "Approved" or "Rejected by manager" once decided
    double payImpact = 0;
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    bool isSynced = false;
    bool isDeleted = false;

    // The leave as decided: the five values are stored exactly as passed (none clears), the copy is
    // unsynced, and what was applied for stays.
    StaffLeave copyWith(const QString& status, const std::optional<QString>& approvedBy,
                        const std::optional<QDateTime>& approvedAt, const std::optional<QString>& remarks,
                        const QDateTime& lastModifiedAt) const;

    // "<vendorId>-LV-<terminal key or UNK>-<epoch ms>", the time through the process's unique
    // millisecond source.
    static QString makeId(const QString& vendorId, const QString& terminalKey, const QDateTime& now);

    OrderedJson toJson() const;
    static StaffLeave fromJson(const QJsonObject& json, const QDateTime& now);
};

// One staff member's leave allowance and use in one year, in days. Allowances are never reduced:
// the days left of a kind are its allowance less its availed days.
struct StaffLeaveBalance {
    explicit StaffLeaveBalance(const QDateTime& now) : lastUpdatedAt(now), lastModifiedAt(now) {}

    qint64 id = 0;
    QString balanceId;
    QString vendorId;
    QString staffId;
    qint64 leaveYear = 0;
    double elBalance = 15;
    double clBalance = 12;
    double slBalance = 12;
    double coBalance = 0;
    double elAvailed = 0;
    double clAvailed = 0;
    double slAvailed = 0;
    double coAvailed = 0;
    double lopTaken = 0; // approved leave of any type other than EL, CL, SL and CO
    QDateTime lastUpdatedAt;
    QDateTime lastModifiedAt;
    bool isSynced = false;
    bool isDeleted = false;

    struct Changes {
        std::optional<double> elAvailed{};
        std::optional<double> clAvailed{};
        std::optional<double> slAvailed{};
        std::optional<double> coAvailed{};
        std::optional<double> lopTaken{};
        std::optional<QDateTime> lastModifiedAt{};
        std::optional<bool> isSynced{};
    };
    // What is not given stays; the allowances and keys always do.
    StaffLeaveBalance copyWith(const Changes& changes) const;

    OrderedJson toJson() const;
    static StaffLeaveBalance fromJson(const QJsonObject& json, const QDateTime& now);
};
