/*
 * Covers the staff service and the session's staff link: how employee codes and staff ids are
 * made, what an edit changes, who may write, how a login gets its staff record, and what the text
 * form of a row hides. The code test needs no terminal and calls a static function on a plain
 * list; the others use the staff fixture. They write through the service or the link, then look at
 * the rows themselves, because the sync flag and the deleted members do not show in the service's
 * list.
 */
#include <QRegularExpression>

#include "providers/session_services.h"
#include "services/session/staff_link.h"
#include "services/staff/staff_service.h"
#include "staff_fixture.h"
#include "utils/error_handler.h"
#include "utils/preferences.h"
#include "utils/terminal_id.h"

using namespace staff_tests;

namespace {

class StaffServiceTest : public StaffTest {
protected:
    StaffService& service() { return ctx().staff().staff(); }
    // Leaves the employee code unset, so createStaff has to assign one. The joining date lies ten
    // days before the clock, which keeps it apart from the creation time.
    StaffService::NewStaff member(const QString& name) {
        StaffService::NewStaff m;
        m.name = name;
        m.phone = QStringLiteral("9000000001");
        m.designation = QStringLiteral("Pharmacist");
        m.joiningDate = kNow.addDays(-10);
        return m;
    }
};

TEST(StaffCodes, TheNextCodeFollowsTheHighestExactEmpNumber) {
    struct Case {
        QStringList codes;
        QString expected;
    };
    // In the first case EMP0007 and EMP12 count while "emp0020" and "E-5" do not, so the highest
    // is 12 and the next code is 13, padded to EMP0013. Four digits is a minimum width, not a
    // limit: 9999 is followed by EMP10000. A space, a suffix, a prefix or missing digits
    // disqualify a code.
    const Case cases[] = {
        {{"EMP0007", "EMP12", "emp0020", "E-5"}, "EMP0013"},
        {{"EMP9999"}, "EMP10000"},
        {{}, "EMP0001"},
        {{"EMP 0050", "EMP0050X", "XEMP0060", "EMP"}, "EMP0001"},
        {{"EMP99999999999999999999999", "EMP0003"}, "EMP0004"}, // too long to be a number: 0
    };
    for (const Case& c : cases) {
        std::vector<Staff> staff;
        for (const QString& code : c.codes) {
            Staff s(kNow);
            s.employeeCode = code;
            staff.push_back(s);
        }
        EXPECT_EQ(StaffService::nextEmployeeCode(staff), c.expected) << c.codes.join(',').toStdString();
    }
}

TEST_F(StaffServiceTest, ANewMemberTakesTheNextCodeOfLiveStaffAndAnIdOfThisTerminal) {
    storeStaff(QStringLiteral("S-1"), QStringLiteral("Old"), QStringLiteral("EMP0007"));
    storeStaff(QStringLiteral("S-2"), QStringLiteral("Gone"), QStringLiteral("EMP0040"), std::nullopt, true, true);
    // The preference must be stored before init() reads it; the new staff id is then expected to
    // carry ABC.
    ctx().preferences().setString(TerminalId::kPreferenceKey, QStringLiteral("ABC"));
    ctx().terminalId().init();
    const Staff made = service().createStaff(member(QStringLiteral("Ravi")));

    EXPECT_TRUE(QRegularExpression(QStringLiteral("^V1-STAFF-ABC-\\d{13}-\\d{3}$")).match(made.staffId).hasMatch())
        << made.staffId.toStdString();
    EXPECT_EQ(made.employeeCode, QStringLiteral("EMP0008")); // the deleted member's EMP0040 is not counted
    const auto rows = staffRows(made.staffId);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].vendorId, kVendor);
    EXPECT_EQ(rows[0].createdBy, QStringLiteral("A"));
    EXPECT_TRUE(rows[0].isActive);
    EXPECT_FALSE(rows[0].isSynced);
    EXPECT_FALSE(rows[0].userId.has_value());
    EXPECT_EQ(rows[0].joiningDate, kNow.addDays(-10));
}

TEST_F(StaffServiceTest, AnEditRewritesTheOneRowUnsyncedAndLater) {
    const Staff made = service().createStaff(member(QStringLiteral("Ravi")));
    // Read before the flag is changed by hand below, so the copy being edited is the row as the
    // service wrote it.
    Staff stored = *service().getStaffById(made.staffId);
    db().connection().execute(QStringLiteral("UPDATE \"staff\" SET \"is_synced\" = 1"), {});
    // A later clock and another user, so that the time and name of the change cannot be mistaken
    // for those of the creation.
    setNow(kNow.addSecs(3600));
    signInAs(QStringLiteral("M"), QStringLiteral("manager"), {QStringLiteral("staff_manage")});
    service().updateStaff(stored.copyWith({.name = QStringLiteral("Ravi Kumar")}));

    const auto rows = staffRows(made.staffId);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, QStringLiteral("Ravi Kumar"));
    EXPECT_FALSE(rows[0].isSynced);
    EXPECT_EQ(rows[0].lastModifiedAt, kNow.addSecs(3600));
    EXPECT_EQ(rows[0].lastModifiedBy, QStringLiteral("M"));
    EXPECT_EQ(rows[0].employeeCode, made.employeeCode);
}

TEST_F(StaffServiceTest, WritesWithoutStaffManageAreRefusedAndWriteNothing) {
    const Staff made = service().createStaff(member(QStringLiteral("Ravi")));
    // Holds a right, but not staff_manage, so the refusal comes from the missing key and not from
    // an empty list.
    signInAs(QStringLiteral("U7"), QStringLiteral("cashier"), {QStringLiteral("attendance_manage")});
    try {
        service().createStaff(member(QStringLiteral("Intruder")));
        FAIL() << "created";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), AppErrorHandler::kForbidden);
    }
    Staff edited = made.copyWith({.name = QStringLiteral("Changed")});
    EXPECT_THROW(service().updateStaff(edited), AppException);
    // The cashier is still signed in, so this also shows that listing staff does not need
    // staff_manage.
    const auto all = service().getAllStaff();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, QStringLiteral("Ravi"));
}

TEST_F(StaffServiceTest, TheSessionsStaffLinkGivesANewLoginOneRecordOnlyOnce) {
    StaffLink* link = ctx().session().staffLink();
    ASSERT_NE(link, nullptr);
    // The system's own step: no right is needed, even with a cashier signed in.
    signInAs(QStringLiteral("U7"), QStringLiteral("cashier"));
    link->createOrLinkStaffForUser(QStringLiteral("U9"), QStringLiteral("Nita"), QString(),
                                   QStringLiteral("POS Cashier"));
    // The same login with another name: the record made by the first call stays as it is, so the
    // name checked below is still "Nita".
    link->createOrLinkStaffForUser(QStringLiteral("U9"), QStringLiteral("Nita again"), QString(),
                                   QStringLiteral("POS Cashier"));
    signInAs(QStringLiteral("A"), QStringLiteral("admin"));
    const auto all = service().getAllStaff();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].userId, QStringLiteral("U9"));
    EXPECT_EQ(all[0].name, QStringLiteral("Nita"));
    EXPECT_EQ(all[0].designation, QStringLiteral("POS Cashier"));
    EXPECT_EQ(all[0].state, QString());
    EXPECT_TRUE(all[0].isActive);
    // The link is given no joining date, so the record takes the clock's time.
    EXPECT_EQ(all[0].joiningDate, kNow);

    // A deleted member linked to the login counts as its record; a blank id links nobody.
    storeStaff(QStringLiteral("S-OLD"), QStringLiteral("Former"), QStringLiteral("EMP0002"), QStringLiteral("U8"),
               true, true);
    link->createOrLinkStaffForUser(QStringLiteral("U8"), QStringLiteral("Back"), QString(), QStringLiteral("Delivery"));
    link->createOrLinkStaffForUser(QStringLiteral("  "), QStringLiteral("Nobody"), QString(),
                                   QStringLiteral("Delivery"));
    EXPECT_EQ(service().getAllStaff().size(), 1u);
    // Reading changes from 0 includes deleted members: Nita's record and S-OLD make two. A record
    // made for U8 or for the blank id would make it three.
    EXPECT_EQ(db().staffDao().getStaffModifiedSince(kVendor, 0).size(), 2u);
}

TEST_F(StaffServiceTest, TheTextFormOfAMemberMasksItsIdentityAndBankNumbers) {
    StaffService::NewStaff m = member(QStringLiteral("Ravi"));
    m.panNo = QStringLiteral("ABCDE1234F");
    m.aadharNo = QStringLiteral("123412341234");
    m.accountNo = QStringLiteral("001122334455");
    m.ifscCode = QStringLiteral("SBIN0000123");
    m.pfAccountNo = QStringLiteral("KA/BLR/12345");
    m.esiNo = QStringLiteral("3100123456");
    m.bankName = QStringLiteral("State Bank");
    const Staff made = service().createStaff(m);
    const QString text = staffRows(made.staffId).at(0).toString();
    // The six values were set just above, so the optionals can be dereferenced.
    for (const QString& secret : {*m.panNo, *m.aadharNo, *m.accountNo, *m.ifscCode, *m.pfAccountNo, *m.esiNo})
        EXPECT_FALSE(text.contains(secret)) << secret.toStdString();
    // One mark for each of the six numbers at least. The bank's name and the member's name stay
    // readable.
    EXPECT_GE(text.count(QStringLiteral("***")), 6);
    EXPECT_TRUE(text.contains(QStringLiteral("State Bank")));
    EXPECT_TRUE(text.contains(QStringLiteral("Ravi")));
}

} // namespace
