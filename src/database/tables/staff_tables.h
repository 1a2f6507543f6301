/*
 * Lists the columns for staff, their attendance, their leave applications and their yearly leave
 * balances, and expands each list into a row, a companion and a table type. Each table has its own
 * UNIQUE text id without a default, so two rows cannot share one. Leave and balances point to
 * staff by `staff_id`, whereas attendance uses `user_id`, which takes the "STAFF_" form for people
 * without a login; a join from attendance to staff must handle both forms. All four carry
 * `is_synced` and `is_deleted`, but only staff also records when and by whom a row was deleted.
 */
#pragma once

#include "database/core/table.h"

// Employees of a shop, with or without a login. Other tables name a staff member by `staff_id`
// as plain text; `user_id` links the login user and carries no uniqueness of its own.
#define QUARNO_COLUMNS_STAFF(X)                                                                                        \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(staffId, "staff_id", TextCol, nullptr, "UNIQUE")                                                                 \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(employeeCode, "employee_code", TextCol, "''", nullptr)                                                           \
    X(userId, "user_id", NullableTextCol, nullptr, nullptr)                                                            \
    X(name, "name", TextCol, "''", nullptr)                                                                            \
    X(phone, "phone", TextCol, "''", nullptr)                                                                          \
    X(email, "email", NullableTextCol, nullptr, nullptr)                                                               \
    X(designation, "designation", TextCol, "''", nullptr)                                                              \
    X(department, "department", NullableTextCol, nullptr, nullptr)                                                     \
    X(employmentType, "employment_type", TextCol, "'permanent'", nullptr)                                              \
    X(salaryType, "salary_type", TextCol, "'consolidated'", nullptr)                                                   \
    X(joiningDate, "joining_date", DateTimeCol, "0", nullptr)                                                          \
    X(confirmationDate, "confirmation_date", NullableDateTimeCol, nullptr, nullptr)                                    \
    X(resignationDate, "resignation_date", NullableDateTimeCol, nullptr, nullptr)                                      \
    X(panNo, "pan_no", NullableTextCol, nullptr, nullptr)                                                              \
    X(aadharNo, "aadhar_no", NullableTextCol, nullptr, nullptr)                                                        \
    X(pfAccountNo, "pf_account_no", NullableTextCol, nullptr, nullptr)                                                 \
    X(esiNo, "esi_no", NullableTextCol, nullptr, nullptr)                                                              \
    X(bankName, "bank_name", NullableTextCol, nullptr, nullptr)                                                        \
    X(accountHolderName, "account_holder_name", NullableTextCol, nullptr, nullptr)                                     \
    X(accountNo, "account_no", NullableTextCol, nullptr, nullptr)                                                      \
    X(ifscCode, "ifsc_code", NullableTextCol, nullptr, nullptr)                                                        \
    X(state, "state", TextCol, "''", nullptr)                                                                          \
    X(taxRegime, "tax_regime", TextCol, "'new_regime'", nullptr)                                                       \
    X(isActive, "is_active", BoolCol, "1", nullptr)                                                                    \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(deletedAt, "deleted_at", NullableDateTimeCol, nullptr, nullptr)                                                  \
    X(deletedBy, "deleted_by", NullableTextCol, nullptr, nullptr)                                                      \
    X(gender, "gender", NullableTextCol, nullptr, nullptr)                                                             \
    X(priorPay, "prior_pay", TextCol, "''", nullptr)

// `user_id` is nullable since a staff member may have no login: null means none, and a staff id of
// S7 then appears in attendance as "STAFF_S7". `is_active` is the one flag here that starts at 1,
// and it is separate from `is_deleted`, so a query for current staff has to consider both.
// Confirmation and resignation dates are nullable, so an event that has not happened is null,
// while `joining_date` falls back to 0. The bank and identity numbers are text, which keeps
// leading zeros and letters intact.
QUARNO_DECLARE_TABLE(StaffTableTable, StaffRow, StaffTableCompanion, QUARNO_COLUMNS_STAFF, (), ())

// One person's attendance on one day in one shop. `user_id` is a login user's id, or "STAFF_" and
// the staff id for staff without a login; `record_id` joins vendor, day and person, so a person has
// at most one row a day.
#define QUARNO_COLUMNS_ATTENDANCE_RECORDS(X)                                                                           \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(recordId, "record_id", TextCol, nullptr, "UNIQUE")                                                               \
    X(userId, "user_id", TextCol, "''", nullptr)                                                                       \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(date, "date", DateTimeCol, "0", nullptr)                                                                         \
    X(checkInTime, "check_in_time", NullableDateTimeCol, nullptr, nullptr)                                             \
    X(checkOutTime, "check_out_time", NullableDateTimeCol, nullptr, nullptr)                                           \
    X(status, "status", TextCol, "'PRESENT'", nullptr)                                                                 \
    X(isManual, "is_manual", BoolCol, "0", nullptr)                                                                    \
    X(remarks, "remarks", NullableTextCol, nullptr, nullptr)                                                           \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)

QUARNO_DECLARE_TABLE(AttendanceRecordsTable, AttendanceRecordRow, AttendanceRecordsCompanion,
                     QUARNO_COLUMNS_ATTENDANCE_RECORDS, (), ())

// Leave applications and their decision.
#define QUARNO_COLUMNS_STAFF_LEAVES(X)                                                                                 \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(leaveId, "leave_id", TextCol, nullptr, "UNIQUE")                                                                 \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(staffId, "staff_id", TextCol, "''", nullptr)                                                                     \
    X(leaveType, "leave_type", TextCol, "'CL'", nullptr)                                                               \
    X(fromDate, "from_date", DateTimeCol, "0", nullptr)                                                                \
    X(toDate, "to_date", DateTimeCol, "0", nullptr)                                                                    \
    X(totalDays, "total_days", RealCol, "1.0", nullptr)                                                                \
    X(reason, "reason", NullableTextCol, nullptr, nullptr)                                                             \
    X(status, "status", TextCol, "'pending'", nullptr)                                                                 \
    X(approvedBy, "approved_by", NullableTextCol, nullptr, nullptr)                                                    \
    X(approvedAt, "approved_at", NullableDateTimeCol, nullptr, nullptr)                                                \
    X(remarks, "remarks", NullableTextCol, nullptr, nullptr)                                                           \
    X(payImpact, "pay_impact", RealCol, "0.0", nullptr)                                                                \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)

QUARNO_DECLARE_TABLE(StaffLeavesTable, StaffLeaveRow, StaffLeavesCompanion, QUARNO_COLUMNS_STAFF_LEAVES, (), ())

// A staff member's leave account for one calendar year: days allowed and taken per counted kind,
// and the loss-of-pay days. Nothing keeps two rows from covering the same vendor, staff and year.
#define QUARNO_COLUMNS_STAFF_LEAVE_BALANCES(X)                                                                         \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(balanceId, "balance_id", TextCol, nullptr, "UNIQUE")                                                             \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(staffId, "staff_id", TextCol, "''", nullptr)                                                                     \
    X(leaveYear, "leave_year", IntCol, "0", nullptr)                                                                   \
    X(elBalance, "el_balance", RealCol, "15.0", nullptr)                                                               \
    X(clBalance, "cl_balance", RealCol, "12.0", nullptr)                                                               \
    X(slBalance, "sl_balance", RealCol, "12.0", nullptr)                                                               \
    X(coBalance, "co_balance", RealCol, "0.0", nullptr)                                                                \
    X(elAvailed, "el_availed", RealCol, "0.0", nullptr)                                                                \
    X(clAvailed, "cl_availed", RealCol, "0.0", nullptr)                                                                \
    X(slAvailed, "sl_availed", RealCol, "0.0", nullptr)                                                                \
    X(coAvailed, "co_availed", RealCol, "0.0", nullptr)                                                                \
    X(lopTaken, "lop_taken", RealCol, "0.0", nullptr)                                                                  \
    X(lastUpdatedAt, "last_updated_at", DateTimeCol, "0", nullptr)                                                     \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)

QUARNO_DECLARE_TABLE(StaffLeaveBalancesTable, StaffLeaveBalanceRow, StaffLeaveBalancesCompanion,
                     QUARNO_COLUMNS_STAFF_LEAVE_BALANCES, (), ())
