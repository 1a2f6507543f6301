/*
 * Builds the SQL for the payroll, leave and advance tables and turns what comes back into typed
 * rows. Most reads hand a WHERE tail, or an id list with extra conditions, to the sql helpers,
 * which take the table from the row type. Slip figures and attendance write out their own SELECT
 * instead and pick the columns by position, in chunks of ids. Writes go through staff_rows, which
 * looks for the stored row before inserting; the batch forms run the same call for a whole list
 * through writeAll.
 */
#include "database/daos/payroll_dao.h"

#include <QHash>
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include "database/core/converters.h"
#include "database/core/row_view.h"
#include "database/core/text_pool.h"
#include "database/daos/staff_dao.h"

namespace {

// Shared start of the single-member reads. Callers append further conditions and the order after
// it, so the appended text begins with a space, and vendor and staff id stay the first two bound
// values.
const QString kLiveOfStaff = QStringLiteral("WHERE \"vendor_id\" = ? AND \"staff_id\" = ? AND \"is_deleted\" = 0");

// A few hundred ids to a statement keeps within the engine's count of parameters.
constexpr qsizetype kIdsPerStatement = 500;

// A mark for each id, whose values are added to `params`.
QString marksFor(const QStringList& ids, SqlParams& params) {
    // Three ids give "?, ?, ?" and put three values at the end of `params`. The list must
    // therefore be the last group of marks in the statement, with the values of the earlier marks
    // already in `params`.
    QString marks;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        marks += i ? QStringLiteral(", ?") : QStringLiteral("?");
        params.emplace_back(ids[i]);
    }
    return marks;
}

} // namespace

// The row type picks the table in this read and the five after it. They share one helper, so a
// change to its rule for what counts as modified reaches all six.
std::vector<SalaryStructureRow> PayrollDao::getSalaryStructuresModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<SalaryStructureRow>(vendorId, sinceMs);
}

std::vector<PayrollRunRow> PayrollDao::getPayrollRunsModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<PayrollRunRow>(vendorId, sinceMs);
}

std::vector<PaySlipRow> PayrollDao::getPaySlipsModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<PaySlipRow>(vendorId, sinceMs);
}

std::vector<StaffLeaveRow> PayrollDao::getStaffLeavesModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<StaffLeaveRow>(vendorId, sinceMs);
}

std::vector<StaffLeaveBalanceRow> PayrollDao::getStaffLeaveBalancesModifiedSince(const QString& vendorId,
                                                                                 qint64 sinceMs) {
    return changedSince<StaffLeaveBalanceRow>(vendorId, sinceMs);
}

std::vector<SalaryAdvanceRow> PayrollDao::getSalaryAdvancesModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<SalaryAdvanceRow>(vendorId, sinceMs);
}

// The key is the vendor followed by the business id, in that order, here and in the five lookups
// below.
std::optional<SalaryStructureRow> PayrollDao::getSalaryStructureById(const QString& vendorId,
                                                                     const QString& structureId) {
    return getByKey<SalaryStructureRow>({vendorId, structureId});
}

std::optional<PayrollRunRow> PayrollDao::getPayrollRunById(const QString& vendorId, const QString& runId) {
    return getByKey<PayrollRunRow>({vendorId, runId});
}

std::optional<PaySlipRow> PayrollDao::getPaySlipById(const QString& vendorId, const QString& slipId) {
    return getByKey<PaySlipRow>({vendorId, slipId});
}

std::optional<StaffLeaveRow> PayrollDao::getStaffLeaveById(const QString& vendorId, const QString& leaveId) {
    return getByKey<StaffLeaveRow>({vendorId, leaveId});
}

std::optional<StaffLeaveBalanceRow> PayrollDao::getLeaveBalanceById(const QString& vendorId, const QString& balanceId) {
    return getByKey<StaffLeaveBalanceRow>({vendorId, balanceId});
}

std::optional<SalaryAdvanceRow> PayrollDao::getSalaryAdvanceById(const QString& vendorId, const QString& advanceId) {
    return getByKey<SalaryAdvanceRow>({vendorId, advanceId});
}

// There is no upper bound on the date, so a structure that starts in the future wins. With
// structures effective from 1 April and 1 June, a call in May gives the June one, while
// getStructureInForce with a date in May gives the April one.
std::optional<SalaryStructureRow> PayrollDao::getActiveStructure(const QString& vendorId, const QString& staffId) {
    return sql::selectSingle<SalaryStructureRow>(
        conn(), kLiveOfStaff + QStringLiteral(" ORDER BY \"effective_from\" DESC LIMIT 1"), {vendorId, staffId});
}

std::optional<SalaryStructureRow> PayrollDao::getStructureInForce(const QString& vendorId, const QString& staffId,
                                                                 const QDateTime& asOf) {
    // The comparison includes a structure that starts exactly at `asOf`. The descending order with
    // LIMIT 1 then keeps the latest of those already begun.
    return sql::selectSingle<SalaryStructureRow>(
        conn(), kLiveOfStaff + QStringLiteral(" AND \"effective_from\" <= ? ORDER BY \"effective_from\" DESC LIMIT 1"),
        {vendorId, staffId, asOf});
}

std::optional<PayrollRunRow> PayrollDao::getPayrollRunByMonth(const QString& vendorId, const QString& payMonth) {
    return sql::selectSingle<PayrollRunRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"pay_month\" = ? AND \"is_deleted\" = 0 LIMIT 1"),
        {vendorId, payMonth});
}

std::optional<StaffLeaveBalanceRow> PayrollDao::getLeaveBalance(const QString& vendorId, const QString& staffId,
                                                                int leaveYear) {
    return sql::selectSingle<StaffLeaveBalanceRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"staff_id\" = ? AND \"leave_year\" = ? AND \"is_deleted\" = 0 LIMIT 1"),
        {vendorId, staffId, leaveYear});
}

namespace {

// A live page of 100 newest first by `column` (ties by `key`), after `after` or from the newest.
template <class Row>
std::vector<Row> livePageByKey(Database& db, const QString& vendorId, const QString& column, const QString& key,
                               const std::optional<PageKey>& after) {
    // One order serves both the condition that resumes after a key and the ORDER BY. If the two
    // differed, pages would skip or repeat rows. The unique key settles ties, so a page may end
    // between two rows of the same date without losing either.
    const sql::KeyOrder order = sql::byColumnThenKey(column, key, false);
    SqlParams params{vendorId};
    // The vendor id is already in `params` when afterKey receives it, matching the first mark of
    // the tail. The select must come after the whole tail is built.
    const QString tail = QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0") +
                         sql::afterKey(after, order, params) + sql::keyOrder(order) + QStringLiteral(" LIMIT 100");
    return sql::select<Row>(db, tail, params);
}

} // namespace

// The column names carry their own SQL quotes because they are pasted into the statement as they
// stand, unlike the bare names given to selectIn.
std::vector<PayrollRunRow> PayrollDao::getPayrollRuns(const QString& vendorId, const std::optional<PageKey>& after) {
    return livePageByKey<PayrollRunRow>(conn(), vendorId, QStringLiteral("\"run_date\""), QStringLiteral("\"run_id\""),
                                        after);
}

std::vector<PaySlipRow> PayrollDao::getPaySlipsByRun(const QString& vendorId, const QString& runId) {
    // A run's slips repeat most of their texts (the shop, the run, the month, the departments and
    // the empty lists): each is made once.
    TextPool texts;
    // The pool is one local handed to every row's read, so a text is recognised across the whole
    // run and not just within one slip.
    std::vector<PaySlipRow> rows;
    sql::selectRowsEach(
        conn(), PaySlipRow::schema(),
        QStringLiteral("WHERE \"vendor_id\" = ? AND \"run_id\" = ? AND \"is_deleted\" = 0 ORDER BY \"staff_name\" ASC"),
        {vendorId, runId}, [&](const RowView& r) { rows.push_back(PaySlipRow::readInOrder(r, &texts)); });
    return rows;
}

std::vector<PaySlipRow> PayrollDao::getPaySlipsForStaff(const QString& vendorId, const QString& staffId) {
    // The month is text, but "yyyy-MM" sorts as the calendar does. The limit counts slips, not
    // months, so two live slips of one month take two of the twelve places.
    return sql::select<PaySlipRow>(conn(), kLiveOfStaff + QStringLiteral(" ORDER BY \"pay_month\" DESC LIMIT 12"),
                                   {vendorId, staffId});
}

std::vector<PaySlipRow> PayrollDao::getPaySlipsForStaffBetween(const QString& vendorId, const QString& staffId,
                                                               const QString& fromMonth, const QString& beforeMonth) {
    // From "2024-04" and before "2025-04" gives April 2024 to March 2025. Leaving out the end lets
    // neighbouring ranges meet without sharing a month, and the zero-padded month keeps "2024-09"
    // below "2024-10" as text.
    return sql::select<PaySlipRow>(
        conn(), kLiveOfStaff + QStringLiteral(" AND \"pay_month\" >= ? AND \"pay_month\" < ? ORDER BY \"pay_month\" ASC"),
        {vendorId, staffId, fromMonth, beforeMonth});
}

std::vector<StaffLeaveRow> PayrollDao::getLeavesForStaff(const QString& vendorId, const QString& staffId) {
    return sql::select<StaffLeaveRow>(conn(), kLiveOfStaff + QStringLiteral(" ORDER BY \"from_date\" DESC"),
                                      {vendorId, staffId});
}

std::vector<StaffLeaveRow> PayrollDao::getApprovedLeavesBetween(const QString& vendorId, const QString& staffId,
                                                                const QDateTime& from, const QDateTime& to) {
    // Two periods overlap when each starts no later than the other ends, which is why `to` is
    // bound before `from`. For a range of the 10th to the 20th, a leave from the 5th to the 12th
    // passes both tests, and one starting on the 21st fails the first.
    return sql::select<StaffLeaveRow>(
        conn(),
        kLiveOfStaff + QStringLiteral(" AND \"status\" = 'approved' AND \"from_date\" <= ? AND \"to_date\" >= ?"),
        {vendorId, staffId, to, from});
}

std::vector<SalaryStructureRow> PayrollDao::getStructuresUpToForStaffIds(const QString& vendorId,
                                                                     const QStringList& staffIds,
                                                                     const QDateTime& asOf) {
    // A member may bring several rows. With structures from January, March and June and `asOf` in
    // April, both January and March come back, and the caller must pick March.
    return sql::selectIn<SalaryStructureRow>(
        conn(), QStringLiteral("staff_id"), staffIds,
        QStringLiteral("\"vendor_id\" = ? AND \"is_deleted\" = 0 AND \"effective_from\" <= ?"), {vendorId, asOf});
}

std::vector<PayrollDao::SlipFigures> PayrollDao::getSlipFiguresForStaffIdsBetween(const QString& vendorId,
                                                                               const QStringList& staffIds,
                                                                               const QString& fromMonth,
                                                                               const QString& beforeMonth) {
    std::vector<SlipFigures> out;
    // 1,200 ids go out as 500, 500 and 200. An empty list runs no statement, so an empty IN list
    // is never built. The ids should be distinct, since one repeated in a later chunk brings its
    // slips again.
    for (qsizetype start = 0; start < staffIds.size(); start += kIdsPerStatement) {
        const QStringList ids = staffIds.mid(start, kIdsPerStatement);
        // Started afresh for each chunk, with the three fixed values in the order of their marks;
        // marksFor then adds the chunk's ids behind them.
        SqlParams params{vendorId, fromMonth, beforeMonth};
        const QString sql = QStringLiteral("SELECT \"staff_id\", \"pay_month\", \"gross_earnings\", \"epf_employee\", "
                                           "\"esi_employee\", \"professional_tax\", \"tds\", \"esi_employer\", \"state\" FROM \"pay_slips\" WHERE "
                                           "\"vendor_id\" = ? AND \"is_deleted\" = 0 AND \"pay_month\" >= ? AND "
                                           "\"pay_month\" < ? AND \"staff_id\" IN (") +
                            marksFor(ids, params) + u')';
        conn().queryEach(sql, params, [&](const RowView& r) {
            // Columns are matched to the fields of SlipFigures purely by position. Six doubles
            // stand side by side, so a change in the order of the SELECT list or the struct would
            // still compile and put amounts under the wrong heading.
            out.push_back({r.value(0).toText(), r.value(1).toText(), r.real(2), r.real(3), r.real(4), r.real(5),
                           r.real(6), r.real(7), r.value(8).toText()});
        });
    }
    return out;
}

std::vector<StaffLeaveRow> PayrollDao::getApprovedLeavesForStaffIdsBetween(const QString& vendorId,
                                                                           const QStringList& staffIds,
                                                                           const QDateTime& from, const QDateTime& to) {
    // The same overlap test as getApprovedLeavesBetween, again with `to` bound first. A leave
    // comes back with its full dates, not cut to the range, so a caller counting days within a
    // month has to trim it.
    return sql::selectIn<StaffLeaveRow>(conn(), QStringLiteral("staff_id"), staffIds,
                                        QStringLiteral("\"vendor_id\" = ? AND \"is_deleted\" = 0 AND \"status\" = "
                                                       "'approved' AND \"from_date\" <= ? AND \"to_date\" >= ?"),
                                        {vendorId, to, from});
}

std::vector<std::vector<PayrollDao::AttendanceDay>> PayrollDao::getAttendanceDays(const QString& vendorId,
                                                                                   const QDateTime& from,
                                                                                   const QDateTime& to,
                                                                                   const QStringList& userIds) {
    // One slot is made for each requested id before any row is read, so out[i] belongs to
    // userIds[i], and a member without attendance keeps an empty list.
    std::vector<std::vector<AttendanceDay>> out(std::size_t(userIds.size()));
    // Each row's user is found by its bytes: a month brings a few dozen rows per member, and making
    // and hashing a text for each would cost more than the rest of the row.
    struct BytesHash {
        using is_transparent = void;
        // Together with `is_transparent` and the untyped equal_to, this lets find take a view of
        // the row's bytes without building a std::string. A stored string converts to the same
        // view, so both sides hash alike.
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::size_t, BytesHash, std::equal_to<>> placeOf;
    placeOf.reserve(std::size_t(userIds.size()));
    QStringList distinct;
    // emplace succeeds only the first time an id is seen. For "a", "b", "a" the places are 0 and
    // 1, `distinct` holds "a" and "b", and slot 2 stays empty. Querying `distinct` also keeps a
    // repeated id from falling into two chunks and having its days added twice.
    for (qsizetype i = 0; i < userIds.size(); ++i)
        if (placeOf.emplace(userIds[i].toStdString(), std::size_t(i)).second) distinct << userIds[i];
    // A month's days are a few dozen stored midnights shared by every member; the local date of
    // each is worked out once.
    QHash<qint64, QDate> dates;
    TextPool statuses;
    const auto instant = [](const RowView& r, int column) -> std::optional<QDateTime> {
        // A missing check-in or check-out stays empty and does not turn into the epoch, so a
        // caller can tell an open day from a real time.
        if (r.isNull(column)) return std::nullopt;
        const qint64 ms = r.integer(column);
        // Out of range it throws, as every other read of the column does.
        if (ms > DateTimeConverter::kMaxMillis || ms < -DateTimeConverter::kMaxMillis)
            return DateTimeConverter::fromSql(ms);
        // The span between two instants is the same in any zone, so UTC serves and no local time
        // has to be worked out for each row.
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    };
    for (qsizetype start = 0; start < distinct.size(); start += kIdsPerStatement) {
        const QStringList ids = distinct.mid(start, kIdsPerStatement);
        // Vendor and both dates come first because their marks stand before the IN list that
        // marksFor fills.
        SqlParams params{vendorId, from, to};
        const QString sql =
            QStringLiteral("SELECT \"user_id\", \"date\", \"status\", \"check_in_time\", \"check_out_time\" FROM "
                           "\"attendance_records\" WHERE \"vendor_id\" = ? AND \"date\" BETWEEN ? AND ? AND "
                           "\"is_deleted\" = 0 AND \"user_id\" IN (") +
            marksFor(ids, params) + u')';
        conn().queryEach(sql, params, [&](const RowView& r) {
            const QByteArrayView user = r.utf8(0);
            const auto place = placeOf.find(std::string_view(user.data(), std::size_t(user.size())));
            if (place == placeOf.end()) return; // the engine matched these very bytes: never
            const qint64 ms = r.integer(1);
            auto date = dates.constFind(ms);
            // Keyed by the stored milliseconds: thirty days for forty members make 1,200 rows but
            // about thirty conversions. The iterator from insert is read at once, before another
            // insertion could rehash the table.
            if (date == dates.constEnd()) date = dates.insert(ms, DateTimeConverter::fromSql(ms).date());
            // Rows of different members may arrive mixed, so each is filed by the place found for
            // its user and not by the order of arrival.
            out[place->second].push_back({*date, statuses.text(2, r.utf8(2)), instant(r, 3), instant(r, 4)});
        });
    }
    return out;
}

std::vector<PaySlipRow> PayrollDao::getPaySlipsBySlipIds(const QString& vendorId, const QStringList& slipIds) {
    // There is no condition on is_deleted here, so a caller that wants live slips must check the
    // flag itself.
    std::vector<PaySlipRow> rows = sql::selectIn<PaySlipRow>(conn(), QStringLiteral("slip_id"), slipIds,
                                                             QStringLiteral("\"vendor_id\" = ?"), {vendorId});
    // Sorted after the read because a long id list may take several statements, and an ORDER BY
    // would only sort within each of them.
    std::sort(rows.begin(), rows.end(), [](const PaySlipRow& a, const PaySlipRow& b) { return a.id < b.id; });
    return rows;
}

std::vector<SalaryAdvanceRow> PayrollDao::getAllAdvances(const QString& vendorId, const std::optional<PageKey>& after) {
    // The same paging as the payroll runs, so advances given on one date are told apart by
    // advance_id.
    return livePageByKey<SalaryAdvanceRow>(conn(), vendorId, QStringLiteral("\"advance_date\""),
                                           QStringLiteral("\"advance_id\""), after);
}

std::vector<SalaryAdvanceRow> PayrollDao::getAdvancesForStaff(const QString& vendorId, const QString& staffId) {
    // No limit applies, so the member's settled advances come back along with the open ones.
    return sql::select<SalaryAdvanceRow>(conn(), kLiveOfStaff + QStringLiteral(" ORDER BY \"advance_date\" DESC"),
                                         {vendorId, staffId});
}

std::vector<SalaryAdvanceRow> PayrollDao::getActiveAdvances(const QString& vendorId) {
    return sql::select<SalaryAdvanceRow>(
        conn(),
        QStringLiteral(
            "WHERE \"vendor_id\" = ? AND \"status\" = 'active' AND \"is_deleted\" = 0 ORDER BY \"advance_date\" DESC"),
        {vendorId});
}

qint64 PayrollDao::upsertSalaryStructure(const SalaryStructuresCompanion& record) {
    // With `Always`, the business key is tried even when the record carries a row id that matches
    // nothing. A record with row id 7 whose structure_id is stored in row 3 updates row 3 if there
    // is no row 7. The other single-record upserts below follow the same rule.
    return staff_rows::upsertByRowIdOrKey(conn(), record, QStringLiteral("structure_id"), record.structureId,
                                          staff_rows::KeyFallback::Always);
}

qint64 PayrollDao::upsertPayrollRun(const PayrollRunsCompanion& record) {
    return staff_rows::upsertByRowIdOrKey(conn(), record, QStringLiteral("run_id"), record.runId,
                                          staff_rows::KeyFallback::Always);
}

qint64 PayrollDao::upsertPaySlip(const PaySlipsCompanion& record) {
    return staff_rows::upsertByRowIdOrKey(conn(), record, QStringLiteral("slip_id"), record.slipId,
                                          staff_rows::KeyFallback::Always);
}

// Goes straight to the insert without the lookups of upsertPaySlip, so it suits new slips and
// never updates a stored one.
qint64 PayrollDao::insertPaySlip(const PaySlipsCompanion& record) { return sql::insert(conn(), record); }

qint64 PayrollDao::upsertStaffLeave(const StaffLeavesCompanion& record) {
    return staff_rows::upsertByRowIdOrKey(conn(), record, QStringLiteral("leave_id"), record.leaveId,
                                          staff_rows::KeyFallback::Always);
}

qint64 PayrollDao::upsertLeaveBalance(const StaffLeaveBalancesCompanion& record) {
    return staff_rows::upsertByRowIdOrKey(conn(), record, QStringLiteral("balance_id"), record.balanceId,
                                          staff_rows::KeyFallback::Always);
}

qint64 PayrollDao::upsertSalaryAdvance(const SalaryAdvancesCompanion& record) {
    return staff_rows::upsertByRowIdOrKey(conn(), record, QStringLiteral("advance_id"), record.advanceId,
                                          staff_rows::KeyFallback::Always);
}

void PayrollDao::upsertStaffLeaveBatch(const std::vector<StaffLeavesCompanion>& records) {
    // Unlike the single upsert, the business key is consulted only for a record that has no row
    // id; one that carries a row id is not matched by leave_id. The row id each write gives back
    // is dropped.
    writeAll(records, [this](const StaffLeavesCompanion& record) {
        staff_rows::upsertByRowIdOrKey(conn(), record, QStringLiteral("leave_id"), record.leaveId,
                                       staff_rows::KeyFallback::WhenRowIdAbsent);
    });
}

void PayrollDao::upsertLeaveBalanceBatch(const std::vector<StaffLeaveBalancesCompanion>& records) {
    // Records are written in list order, so of two without a row id that share a balance_id, the
    // second finds and updates the row the first one wrote.
    writeAll(records, [this](const StaffLeaveBalancesCompanion& record) {
        staff_rows::upsertByRowIdOrKey(conn(), record, QStringLiteral("balance_id"), record.balanceId,
                                       staff_rows::KeyFallback::WhenRowIdAbsent);
    });
}
