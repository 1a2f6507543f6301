#include "services/merge/staff_merge.h"

#include "database/app_database.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/payroll_dao.h"
#include "database/daos/staff_dao.h"
#include "database/mappers/attendance_record_mapper.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/staff_leave_mapper.h"
#include "database/mappers/staff_mapper.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/merge/family_merge.h"
#include "services/merge/invoice_readers.h"
#include "services/merge/merge_reader.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

template <class Record, class Row, class Companion>
ChangeApplication::Applier applierOf(const RowFamily<Record, Row, Companion>& table) {
    return [f = rowFamily(table)](CategoryApplication& app, const QJsonArray& list) { applyFamily(app, list, f); };
}
} // namespace

AttendanceRecord StaffMerge::jsonToAttendance(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    AttendanceRecord a(now());
    a.recordId = r.requiredText(S("recordId"));
    a.userId = r.requiredText(S("userId"));
    a.vendorId = r.requiredText(S("vendorId"));
    a.date = r.requiredDate(S("date"));
    a.checkInTime = r.dateOrNull(S("checkInTime"));
    a.checkOutTime = r.dateOrNull(S("checkOutTime"));
    a.status = r.text(S("status"), S("PRESENT"));
    a.isManual = r.boolean(S("isManual"), false);
    a.remarks = r.textOrNull(S("remarks"));
    a.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    a.isSynced = r.boolean(S("isSynced"), false);
    a.isDeleted = r.boolean(S("isDeleted"), false);
    return a;
}

Staff StaffMerge::jsonToStaff(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    Staff s(now());
    s.staffId = r.requiredText(S("staffId"));
    s.vendorId = r.requiredText(S("vendorId"));
    s.employeeCode = r.text(S("employeeCode"));
    s.userId = r.textOrNull(S("userId"));
    s.name = r.text(S("name"));
    s.phone = r.text(S("phone"));
    s.email = r.textOrNull(S("email"));
    s.designation = r.text(S("designation"));
    s.department = r.textOrNull(S("department"));
    s.employmentType = r.text(S("employmentType"), S("permanent"));
    s.salaryType = r.text(S("salaryType"), S("consolidated"));
    s.joiningDate = r.dateOrNow(S("joiningDate"));
    s.confirmationDate = r.dateOrNull(S("confirmationDate"));
    s.resignationDate = r.dateOrNull(S("resignationDate"));
    s.panNo = r.textOrNull(S("panNo"));
    s.aadharNo = r.textOrNull(S("aadharNo"));
    s.pfAccountNo = r.textOrNull(S("pfAccountNo"));
    s.esiNo = r.textOrNull(S("esiNo"));
    s.bankName = r.textOrNull(S("bankName"));
    s.accountHolderName = r.textOrNull(S("accountHolderName"));
    s.accountNo = r.textOrNull(S("accountNo"));
    s.ifscCode = r.textOrNull(S("ifscCode"));
    s.state = r.text(S("state"));
    s.taxRegime = r.text(S("taxRegime"), S("new_regime"));
    s.isActive = r.boolean(S("isActive"), true);
    s.createdAt = r.dateOrNow(S("createdAt"));
    s.createdBy = r.text(S("createdBy"));
    s.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    s.lastModifiedBy = r.text(S("lastModifiedBy"));
    s.isSynced = r.boolean(S("isSynced"), false);
    s.isDeleted = r.boolean(S("isDeleted"), false);
    s.deletedAt = r.dateOrNull(S("deletedAt"));
    s.deletedBy = r.textOrNull(S("deletedBy"));
    s.gender = r.textOrNull(S("gender"));
    s.priorPay = r.text(S("priorPay"));
    return s;
}

StaffLeave StaffMerge::jsonToStaffLeave(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    StaffLeave l(now());
    l.leaveId = r.requiredText(S("leaveId"));
    l.vendorId = r.requiredText(S("vendorId"));
    l.staffId = r.requiredText(S("staffId"));
    l.leaveType = r.text(S("leaveType"), S("CL"));
    l.fromDate = r.dateOrNow(S("fromDate"));
    l.toDate = r.dateOrNow(S("toDate"));
    l.totalDays = r.number(S("totalDays"), 1.0);
    l.reason = r.textOrNull(S("reason"));
    l.status = r.text(S("status"), S("pending"));
    l.approvedBy = r.textOrNull(S("approvedBy"));
    l.approvedAt = r.dateOrNull(S("approvedAt"));
    l.remarks = r.textOrNull(S("remarks"));
    l.payImpact = r.number(S("payImpact"), 0.0);
    l.createdAt = r.dateOrNow(S("createdAt"));
    l.createdBy = r.text(S("createdBy"));
    l.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    l.isSynced = r.boolean(S("isSynced"), false);
    l.isDeleted = r.boolean(S("isDeleted"), false);
    return l;
}

QString StaffMerge::statusHistoryKey(const InvoiceStatusHistory& h) {
    return h.invoiceId + u'@' + QString::number(h.changedAt.toMSecsSinceEpoch());
}

ChangeApplication::Applier StaffMerge::attendanceApplier() {
    RowFamily<AttendanceRecord, AttendanceRecordRow, AttendanceRecordsCompanion> t;
    t.keyField = S("recordId");
    t.logSuffix = S(" attendance records");
    t.read = jsonToAttendance;
    t.key = &AttendanceRecord::recordId;
    t.canonical = [](const AttendanceRecord& a) {
        return VersionOrder::canonicalText(ChangeSetEncoders::attendanceToJson(a));
    };
    t.find = [](AppDatabase& db, const QString& vendorId, const QString& key) {
        return db.miscDao().getAttendanceRecord(vendorId, key);
    };
    t.toModel = AttendanceRecordRowMapper::toModel;
    t.toCompanion = AttendanceRecordMapper::toCompanion;
    t.upsert = [](AppDatabase& db, const AttendanceRecordsCompanion& c) { db.miscDao().upsertAttendanceRecord(c); };
    t.insert = [](AppDatabase& db, const AttendanceRecordsCompanion& c) { db.miscDao().insertAttendanceRecord(c); };
    return applierOf(t);
}

ChangeApplication::Applier StaffMerge::staffApplier() {
    RowFamily<Staff, StaffRow, StaffTableCompanion> t;
    t.keyField = S("staffId");
    t.logSuffix = S(" staff changes");
    t.read = jsonToStaff;
    t.key = &Staff::staffId;
    t.canonical = [](const Staff& s) { return VersionOrder::canonicalText(ChangeSetEncoders::staffToJson(s)); };
    t.find = [](AppDatabase& db, const QString& vendorId, const QString& key) {
        return db.staffDao().getStaffById(vendorId, key);
    };
    t.toModel = StaffRowMapper::toModel;
    t.toCompanion = StaffMapper::toCompanion;
    t.upsert = [](AppDatabase& db, const StaffTableCompanion& c) { db.staffDao().upsertStaff(c); };
    return applierOf(t);
}

ChangeApplication::Applier StaffMerge::staffLeaveApplier() {
    RowFamily<StaffLeave, StaffLeaveRow, StaffLeavesCompanion> t;
    t.keyField = S("leaveId");
    t.logSuffix = S(" staff leave changes");
    t.read = jsonToStaffLeave;
    t.key = &StaffLeave::leaveId;
    t.canonical = [](const StaffLeave& l) {
        return VersionOrder::canonicalText(ChangeSetEncoders::staffLeaveToJson(l));
    };
    t.find = [](AppDatabase& db, const QString& vendorId, const QString& key) {
        return db.payrollDao().getStaffLeaveById(vendorId, key);
    };
    t.toModel = StaffLeaveRowMapper::toModel;
    t.toCompanion = StaffLeaveMapper::toCompanion;
    t.upsert = [](AppDatabase& db, const StaffLeavesCompanion& c) { db.payrollDao().upsertStaffLeave(c); };
    return applierOf(t);
}

ChangeApplication::Applier StaffMerge::statusHistoryApplier() {
    RowFamily<InvoiceStatusHistory, InvoiceStatusHistoryRow, InvoiceStatusHistoriesCompanion> t;
    t.keyField = S("invoiceId");
    t.logSuffix = S(" invoice status history changes");
    t.read = InvoiceReaders::jsonToStatusHistory;
    t.key = statusHistoryKey;
    t.canonical = [](const InvoiceStatusHistory& h) {
        return VersionOrder::canonicalText(ChangeSetEncoders::statusHistoryToJson(h));
    };
    t.find = [](AppDatabase& db, const QString& vendorId, const QString& key) {
        const qsizetype at = key.lastIndexOf(u'@');
        return db.invoiceDao().getStatusHistoryByInvoiceAndTime(vendorId, key.left(at), key.mid(at + 1).toLongLong());
    };
    t.toModel = InvoiceStatusHistoryRowMapper::toModel;
    t.toCompanion = InvoiceStatusHistoryMapper::toCompanion;
    t.upsert = [](AppDatabase& db, const InvoiceStatusHistoriesCompanion& c) {
        db.invoiceDao().writeStatusHistoryByRowId(c);
    };
    return applierOf(t);
}
