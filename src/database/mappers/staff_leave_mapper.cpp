/*
 * Converts leave applications and yearly leave balances between their records and their table
 * rows, each with one function for writing and one for reading. The two pairs share nothing:
 * converting an approved application does not touch a balance. Values are copied without checks,
 * and rows marked deleted are converted like the others, so leaving them out is up to the caller.
 */
#include "database/mappers/staff_leave_mapper.h"

StaffLeavesCompanion StaffLeaveMapper::toCompanion(const StaffLeave& leave) {
    StaffLeavesCompanion c;
    c.leaveId = leave.leaveId;
    c.vendorId = leave.vendorId;
    c.staffId = leave.staffId;
    c.leaveType = leave.leaveType;
    c.fromDate = leave.fromDate;
    c.toDate = leave.toDate;
    // Stored as given rather than counted from the two dates, so a leave from the 3rd to the 5th
    // may carry 3 days or 2.5; changing a date does not change this figure here.
    c.totalDays = leave.totalDays;
    c.reason = leave.reason;
    c.status = leave.status;
    c.approvedBy = leave.approvedBy;
    c.approvedAt = leave.approvedAt;
    c.remarks = leave.remarks;
    c.payImpact = leave.payImpact;
    c.createdAt = leave.createdAt;
    c.createdBy = leave.createdBy;
    c.lastModifiedAt = leave.lastModifiedAt;
    c.isSynced = leave.isSynced;
    c.isDeleted = leave.isDeleted;
    return c;
}

StaffLeave StaffLeaveRowMapper::toModel(const StaffLeaveRow& row) {
    StaffLeave l(row.createdAt);
    // Only the reading direction carries the row id; the companion above is built without setting
    // one.
    l.id = row.id;
    l.leaveId = row.leaveId;
    l.vendorId = row.vendorId;
    l.staffId = row.staffId;
    l.leaveType = row.leaveType;
    l.fromDate = row.fromDate;
    l.toDate = row.toDate;
    l.totalDays = row.totalDays;
    l.reason = row.reason;
    l.status = row.status;
    l.approvedBy = row.approvedBy;
    l.approvedAt = row.approvedAt;
    l.remarks = row.remarks;
    l.payImpact = row.payImpact;
    l.createdAt = row.createdAt;
    l.createdBy = row.createdBy;
    l.lastModifiedAt = row.lastModifiedAt;
    l.isSynced = row.isSynced;
    l.isDeleted = row.isDeleted;
    return l;
}

StaffLeaveBalancesCompanion StaffLeaveBalanceMapper::toCompanion(const StaffLeaveBalance& balance) {
    StaffLeaveBalancesCompanion c;
    c.balanceId = balance.balanceId;
    c.vendorId = balance.vendorId;
    c.staffId = balance.staffId;
    c.leaveYear = balance.leaveYear;
    c.elBalance = balance.elBalance;
    c.clBalance = balance.clBalance;
    c.slBalance = balance.slBalance;
    c.coBalance = balance.coBalance;
    // The availed figures are copied apart from the balances above: with a balance of 12 and 2
    // availed, both numbers are stored as they are and neither is subtracted from the other.
    c.elAvailed = balance.elAvailed;
    c.clAvailed = balance.clAvailed;
    c.slAvailed = balance.slAvailed;
    c.coAvailed = balance.coAvailed;
    c.lopTaken = balance.lopTaken;
    c.lastUpdatedAt = balance.lastUpdatedAt;
    c.lastModifiedAt = balance.lastModifiedAt;
    c.isSynced = balance.isSynced;
    c.isDeleted = balance.isDeleted;
    return c;
}

StaffLeaveBalance StaffLeaveBalanceRowMapper::toModel(const StaffLeaveBalanceRow& row) {
    // A balance row is read without a creation time, so the constructor gets the last modification
    // time instead. Both lastUpdatedAt and lastModifiedAt are set from their own columns further
    // down, which keeps the two times apart even if the constructor gave them one value.
    StaffLeaveBalance b(row.lastModifiedAt);
    b.id = row.id;
    b.balanceId = row.balanceId;
    b.vendorId = row.vendorId;
    b.staffId = row.staffId;
    b.leaveYear = row.leaveYear;
    b.elBalance = row.elBalance;
    b.clBalance = row.clBalance;
    b.slBalance = row.slBalance;
    b.coBalance = row.coBalance;
    b.elAvailed = row.elAvailed;
    b.clAvailed = row.clAvailed;
    b.slAvailed = row.slAvailed;
    b.coAvailed = row.coAvailed;
    b.lopTaken = row.lopTaken;
    b.lastUpdatedAt = row.lastUpdatedAt;
    b.lastModifiedAt = row.lastModifiedAt;
    b.isSynced = row.isSynced;
    b.isDeleted = row.isDeleted;
    return b;
}
