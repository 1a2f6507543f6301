/*
 * Carries an attendance record to the companion used for writing and back from a stored row, value
 * by value. Status and times are passed on as they stand, with neither worked out from the other.
 */
#include "database/mappers/attendance_record_mapper.h"

AttendanceRecordsCompanion AttendanceRecordMapper::toCompanion(const AttendanceRecord& record) {
    AttendanceRecordsCompanion c;
    c.recordId = record.recordId;
    c.userId = record.userId;
    c.vendorId = record.vendorId;
    c.date = record.date;
    c.checkInTime = record.checkInTime;
    c.checkOutTime = record.checkOutTime;
    c.status = record.status;
    c.isManual = record.isManual;
    c.remarks = record.remarks;
    c.lastModifiedAt = record.lastModifiedAt;
    c.isSynced = record.isSynced;
    c.isDeleted = record.isDeleted;
    return c;
}

// The constructor takes the modification time, as the row's copied fields include no creation
// time. A row marked deleted is mapped like any other.
AttendanceRecord AttendanceRecordRowMapper::toModel(const AttendanceRecordRow& row) {
    AttendanceRecord r(row.lastModifiedAt);
    r.recordId = row.recordId;
    r.userId = row.userId;
    r.vendorId = row.vendorId;
    r.date = row.date;
    r.checkInTime = row.checkInTime;
    r.checkOutTime = row.checkOutTime;
    r.status = row.status;
    r.isManual = row.isManual;
    r.remarks = row.remarks;
    r.lastModifiedAt = row.lastModifiedAt;
    r.isSynced = row.isSynced;
    r.isDeleted = row.isDeleted;
    return r;
}
