#pragma once

#include <QJsonObject>
#include <functional>

#include "models/attendance_record.h"
#include "models/invoice.h"
#include "models/staff.h"
#include "models/staff_leave.h"
#include "services/merge/change_application.h"

// The merges of the shop's people records and the bills' status history from other terminals:
// attendance, staff, leave applications and invoice status changes, each by the one order of
// versions and written whole. A status change is known by its invoice and the millisecond of the
// change; a deleted one is kept as a deleted row so a lagging copy cannot bring it back.
struct StaffMerge {
    using Now = std::function<QDateTime()>;

    // The key of a status change: its invoice id, "@" and the change time in epoch milliseconds.
    static QString statusHistoryKey(const InvoiceStatusHistory& entry);

    static ChangeApplication::Applier attendanceApplier();
    static ChangeApplication::Applier staffApplier();
    static ChangeApplication::Applier staffLeaveApplier();
    static ChangeApplication::Applier statusHistoryApplier();
};
