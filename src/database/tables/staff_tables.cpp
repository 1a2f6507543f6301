/*
 * Defines the four staff tables from their column lists. Each is vendor scoped and has a single
 * text id as its business key, the same column its list marks UNIQUE. Only attendance asks for a
 * further index.
 */
#include "database/tables/staff_tables.h"

#include "database/core/table_impl.h"

// The key is the text `staff_id`, not the numeric row id, because the other tables refer to a
// staff member by that text. Attendance adds an index on the date, which serves reading a day or a
// range of days across people.
QUARNO_DEFINE_TABLE(StaffTableTable, StaffRow, StaffTableCompanion, "StaffTable", "staff", QUARNO_COLUMNS_STAFF,
                    TableTraits{.businessKey = {StaffRow::Columns::staffId}, .vendorScoped = true})
QUARNO_DEFINE_TABLE(AttendanceRecordsTable, AttendanceRecordRow, AttendanceRecordsCompanion, "AttendanceRecords",
                    "attendance_records", QUARNO_COLUMNS_ATTENDANCE_RECORDS,
                    TableTraits{.businessKey = {AttendanceRecordRow::Columns::recordId},
                                .vendorScoped = true,
                                .indexes = {{AttendanceRecordRow::Columns::date}}})
QUARNO_DEFINE_TABLE(StaffLeavesTable, StaffLeaveRow, StaffLeavesCompanion, "StaffLeaves", "staff_leaves",
                    QUARNO_COLUMNS_STAFF_LEAVES,
                    TableTraits{.businessKey = {StaffLeaveRow::Columns::leaveId}, .vendorScoped = true})
QUARNO_DEFINE_TABLE(StaffLeaveBalancesTable, StaffLeaveBalanceRow, StaffLeaveBalancesCompanion, "StaffLeaveBalances",
                    "staff_leave_balances", QUARNO_COLUMNS_STAFF_LEAVE_BALANCES,
                    TableTraits{.businessKey = {StaffLeaveBalanceRow::Columns::balanceId}, .vendorScoped = true})
