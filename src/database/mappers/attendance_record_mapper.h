#pragma once

#include "database/tables/staff_tables.h"
#include "models/attendance_record.h"

// One day of attendance and its `attendance_records` row. The record carries no row id.
struct AttendanceRecordMapper {
    static AttendanceRecordsCompanion toCompanion(const AttendanceRecord& record);
};

struct AttendanceRecordRowMapper {
    static AttendanceRecord toModel(const AttendanceRecordRow& row);
};
