/*
 * Keeps the shop's staff records, turning rows into models on reading and models into companions
 * on writing. A new member comes either from the staff form, which needs a right, or from a new
 * login, which does not; both end in the same insert, which draws the staff id and the employee
 * code. Edits write a stamped, unsynced copy of the whole record, while prior pay is read, merged
 * and written back inside one transaction. Notices to the other terminals hang on the commit of
 * each write.
 */
#include "services/staff/staff_service.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <limits>

#include "database/app_database.h"
#include "database/daos/staff_dao.h"
#include "database/mappers/staff_mapper.h"
#include "models/record_ids.h"
#include "services/staff/staff_rights.h"
#include "utils/app_exception.h"
#include "utils/unique_time.h"

namespace {

std::vector<Staff> toStaff(const std::vector<StaffRow>& rows) {
    std::vector<Staff> out;
    out.reserve(rows.size());
    for (const StaffRow& row : rows) out.push_back(StaffRowMapper::toModel(row));
    return out;
}

} // namespace

StaffService::StaffService(BooksSession session) : m_session(std::move(session)) {}

std::vector<Staff> StaffService::getAllStaff() {
    const auto db = m_session.database();
    return toStaff(db->staffDao().getAllStaff(m_session.vendorId()));
}

std::vector<Staff> StaffService::getActiveStaff() {
    const auto db = m_session.database();
    return toStaff(db->staffDao().getActiveStaff(m_session.vendorId()));
}

// An id with no row gives an empty result, not an error; setPriorPay turns the same miss into an
// exception.
std::optional<Staff> StaffService::getStaffById(const QString& staffId) {
    const auto db = m_session.database();
    const auto row = db->staffDao().getStaffById(m_session.vendorId(), staffId);
    if (!row) return std::nullopt;
    return StaffRowMapper::toModel(*row);
}

// Takes the highest number in use, not the first gap: EMP0002, EMP0007 and X99 give EMP0008.
QString StaffService::nextEmployeeCode(const std::vector<Staff>& staff) {
    // Anchored at both ends so that codes such as TEMP5 or EMP5A do not count.
    static const QRegularExpression code(QStringLiteral("^EMP([0-9]+)$"));
    quint64 highest = 0;
    for (const Staff& s : staff) {
        const QRegularExpressionMatch m = code.match(s.employeeCode);
        if (!m.hasMatch()) continue;
        bool fits = false;
        // Digits too long for 64 bits leave `fits` false and the code is passed over, so one
        // absurd code cannot upset the numbering.
        const qint64 number = m.captured(1).toLongLong(&fits);
        if (fits && quint64(number) > highest) highest = quint64(number);
    }
    // Four is a minimum width: 12 becomes EMP0012, while 10000 is written in full as EMP10000.
    return QStringLiteral("EMP") + QStringLiteral("%1").arg(highest + 1, 4, 10, QLatin1Char('0'));
}

Staff StaffService::createStaff(const NewStaff& member) {
    staff_rights::require(m_session, QStringLiteral("staff_manage"));
    return insertStaff(member);
}

// Shared by createStaff and createOrLinkStaffForUser. It checks no right itself, so a new caller
// has to decide whether one is needed.
Staff StaffService::insertStaff(const NewStaff& member) {
    const QString vendorId = m_session.vendorId();
    const QString userId = m_session.userId();
    const QDateTime now = m_session.now();
    const auto db = m_session.database();
    StaffDao& dao = db->staffDao();

    Staff s(now);
    // Each member draws its own suffix; a fixed draw would give every member of one millisecond
    // source the same tail.
    s.staffId = vendorId + QStringLiteral("-STAFF-") + record_ids::terminalPiece(m_session.terminalKey()) + u'-' +
                QString::number(UniqueMillis::process().next(now)) + u'-' +
                QString::number(QRandomGenerator::global()->bounded(100, 1000));
    s.vendorId = vendorId;
    s.employeeCode = nextEmployeeCode(toStaff(dao.getAllStaff(vendorId)));
    // The id is trimmed only for the test; one that names somebody is stored as given, and a blank
    // one leaves the member without a login.
    if (staff_rights::namesUser(member.userId)) s.userId = member.userId;
    s.name = member.name;
    s.phone = member.phone;
    s.email = member.email;
    s.designation = member.designation;
    s.department = member.department;
    s.employmentType = member.employmentType;
    s.salaryType = member.salaryType;
    // A form without a usable date counts the member as joining now.
    s.joiningDate = member.joiningDate.isValid() ? member.joiningDate : now;
    s.panNo = member.panNo;
    s.aadharNo = member.aadharNo;
    s.pfAccountNo = member.pfAccountNo;
    s.esiNo = member.esiNo;
    s.bankName = member.bankName;
    s.accountHolderName = member.accountHolderName;
    s.accountNo = member.accountNo;
    s.ifscCode = member.ifscCode;
    s.state = member.state;
    s.taxRegime = member.taxRegime;
    s.gender = member.gender;
    s.createdBy = userId;
    s.lastModifiedBy = userId;

    dao.upsertStaff(StaffMapper::toCompanion(s));
    db->connection().afterCommit([session = m_session] { session.nudgePeers(); });
    return s;
}

void StaffService::updateStaff(const Staff& staff) {
    staff_rights::require(m_session, QStringLiteral("staff_manage"));
    const QDateTime now = m_session.now();
    // Only the stamps and the sync flag differ from the record given. Everything else is written
    // as it stands, so the caller must pass a complete record, not just the changed fields.
    const Staff copy = staff.copyWith({.lastModifiedAt = now, .lastModifiedBy = m_session.userId(), .isSynced = false});
    const auto db = m_session.database();
    StaffTableCompanion change = StaffMapper::toCompanion(copy);
    // The record createStaff returns still has row id 0, which is no real row, so the id goes into
    // the change only when it is known.
    if (copy.id != 0) change.id = copy.id;
    db->staffDao().upsertStaff(change);
    db->connection().afterCommit([session = m_session] { session.nudgePeers(); });
}

// The stored text holds the stretches of all years together, so one year is replaced by reading
// the text, dropping that year's stretches, adding the new ones and writing the whole text again.
Staff StaffService::setPriorPay(const QString& staffId, int taxYear, const std::vector<PriorPay>& stretches) {
    staff_rights::require(m_session, QStringLiteral("staff_manage"));
    PriorPay::check(stretches);
    for (std::size_t i = 0; i < stretches.size(); ++i)
        if (stretches[i].taxYear() != taxYear)
            throw ValidationException(QStringLiteral("Line %1: the months must be of the tax year %2-%3.")
                                          .arg(i + 1)
                                          .arg(taxYear)
                                          .arg((taxYear + 1) % 100, 2, 10, QLatin1Char('0')));
    const auto db = m_session.database();
    // Reading and writing share the transaction, so the years kept are those stored at the time of
    // the write and the exception for an unknown member leaves nothing changed.
    return db->connection().transaction([&] {
        const auto row = db->staffDao().getStaffById(m_session.vendorId(), staffId);
        if (!row) throw AppException(QStringLiteral("Staff member not found: ") + staffId);
        Staff s = StaffRowMapper::toModel(*row);
        std::vector<PriorPay> kept;
        for (PriorPay& p : PriorPay::fromText(s.priorPay))
            if (p.taxYear() != taxYear) kept.push_back(std::move(p));
        kept.insert(kept.end(), stretches.begin(), stretches.end());
        // The new stretches were appended after the kept years, so sorting by start puts an
        // earlier year entered late back in its place.
        std::stable_sort(kept.begin(), kept.end(), [](const PriorPay& a, const PriorPay& b) { return a.from < b.from; });
        s = s.copyWith({.lastModifiedAt = m_session.now(),
                        .lastModifiedBy = m_session.userId(),
                        .isSynced = false,
                        .priorPay = PriorPay::toText(kept)});
        StaffTableCompanion change = StaffMapper::toCompanion(s);
        // The record was just read from the table, so its row id is known and needs no test for 0
        // as in updateStaff.
        change.id = s.id;
        db->staffDao().upsertStaff(change);
        db->connection().afterCommit([session = m_session] { session.nudgePeers(); });
        return s;
    });
}

void StaffService::createOrLinkStaffForUser(const QString& userId, const QString& name, const QString& phone,
                                            const QString& designation) {
    // A blank id is logged and passed over without an exception, so the caller that created the
    // login can carry on.
    if (userId.trimmed().isEmpty()) {
        qDebug().noquote() << "StaffService: no staff record for a login without an id";
        return;
    }
    const auto db = m_session.database();
    // Makes the step repeatable: a second call for the same user adds no second member.
    if (db->staffDao().getStaffByUserId(m_session.vendorId(), userId)) return;
    NewStaff member;
    member.name = name;
    member.phone = phone;
    member.designation = designation;
    member.joiningDate = m_session.now();
    member.userId = userId;
    insertStaff(member);
}
