/*
 * Builds the appliers that merge incoming attendance, staff, leave and invoice status records into
 * the local database. Each builder fills one RowFamily table with the decoder, key, canonical
 * text, look-up, mappers and writes of its record type, and applierOf turns that table into a
 * closure. When a change set's list arrives, the closure hands it to applyFamily with the family
 * built from the table. The builders keep no state of their own: the database is a parameter of
 * each look-up and write.
 */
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
#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/merge/family_merge.h"

namespace {
// The view does not own its characters, so pass string literals, which live as long as the
// program.
const auto S = [](const char* key) { return QLatin1StringView(key); };

// rowFamily runs once, when the applier is built. The closure keeps the result by value and passes
// that same family to applyFamily on each call, so the caller's table may go out of scope.
template <class Record, class Row, class Companion>
ChangeApplication::Applier applierOf(const RowFamily<Record, Row, Companion>& table) {
    return [f = rowFamily(table)](CategoryApplication& app, const QJsonArray& list) { applyFamily(app, list, f); };
}
} // namespace

// Invoice "INV7" changed at 1700000000000 gives "INV7@1700000000000". Epoch milliseconds do not
// depend on the time zone the value carries, so the same instant gives the same key on each
// terminal. Two changes of one invoice within one millisecond share a key. The look-up in
// statusHistoryApplier takes this text apart again, so change both together.
QString StaffMerge::statusHistoryKey(const InvoiceStatusHistory& h) {
    return h.invoiceId + u'@' + QString::number(h.changedAt.toMSecsSinceEpoch());
}

ChangeApplication::Applier StaffMerge::attendanceApplier() {
    RowFamily<AttendanceRecord, AttendanceRecordRow, AttendanceRecordsCompanion> t;
    t.keyField = S("recordId");
    t.logSuffix = S(" attendance records");
    t.read = ChangeSetDecoders::jsonToAttendance;
    t.key = &AttendanceRecord::recordId;
    // The text comes from the change-set encoder, so a field the encoder leaves out cannot make
    // two versions differ.
    t.canonical = [](const AttendanceRecord& a) {
        return VersionOrder::canonicalText(ChangeSetEncoders::attendanceToJson(a));
    };
    t.find = [](AppDatabase& db, const QString& vendorId, const QString& key) {
        return db.miscDao().getAttendanceRecord(vendorId, key);
    };
    t.toModel = AttendanceRecordRowMapper::toModel;
    t.toCompanion = AttendanceRecordMapper::toCompanion;
    t.upsert = [](AppDatabase& db, const AttendanceRecordsCompanion& c) { db.miscDao().upsertAttendanceRecord(c); };
    // Of the four families here, this one alone sets `insert` beside `upsert`.
    t.insert = [](AppDatabase& db, const AttendanceRecordsCompanion& c) { db.miscDao().insertAttendanceRecord(c); };
    return applierOf(t);
}

ChangeApplication::Applier StaffMerge::staffApplier() {
    RowFamily<Staff, StaffRow, StaffTableCompanion> t;
    t.keyField = S("staffId");
    t.logSuffix = S(" staff changes");
    t.read = ChangeSetDecoders::jsonToStaff;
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
    t.read = ChangeSetDecoders::jsonToStaffLeave;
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
    // The invoice id alone does not identify an entry, as one invoice can have several changes;
    // the key below adds the time.
    t.keyField = S("invoiceId");
    t.logSuffix = S(" invoice status history changes");
    t.read = ChangeSetDecoders::jsonToStatusHistory;
    t.key = statusHistoryKey;
    t.canonical = [](const InvoiceStatusHistory& h) {
        return VersionOrder::canonicalText(ChangeSetEncoders::statusHistoryToJson(h));
    };
    t.find = [](AppDatabase& db, const QString& vendorId, const QString& key) {
        // Splitting at the last "@" keeps an invoice id that itself holds one: "A@B@1700000000000"
        // gives "A@B" and 1700000000000.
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
