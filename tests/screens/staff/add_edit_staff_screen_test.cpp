// The member form and the member's detail: what a save stores (required fields, upper-cased and
// masked numbers, cleared fields, one save at a time) and what the detail shows to whom.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "database/daos/payroll_dao.h"
#include "database/mappers/pay_slip_mapper.h"
#include "database/daos/vendor_dao.h"
#include "database/mappers/vendor_mapper.h"
#include "screens/staff/add_edit_staff_screen.h"
#include "screens/staff/pay_slip_screen.h"
#include "screens/staff/staff_detail_screen.h"
#include "screens/staff/staff_screen_fixture.h"
#include "support/named_child.h"

namespace staff_screens {
namespace {

// Checks the member form and the detail screen mostly through the rows that end up stored, not
// just through what the widgets hold. A form is pushed onto the router, filled by field name and
// saved asynchronously; success takes it off the router, while a refused or failed save leaves it
// on top. Tests therefore wait for the current screen to change when they expect success, and for
// saving to end when they expect failure. Records to be edited or shown are mostly written through
// the DAO and read back first, so the screens start from what the database really holds.
class AddEditStaffScreenTest : public StaffScreenTest {
protected:
    // Without a record the form creates a new member; with one it edits that member. The tests do
    // not dereference the returned pointer once the form has left the router.
    AddEditStaffScreen* openForm(std::optional<Staff> editing = std::nullopt) {
        return push(new AddEditStaffScreen(ctx(), std::move(editing)));
    }
    // Tells only that saving has ended, not that it succeeded. It reads the form while waiting, so
    // it suits saves that leave the form open.
    static bool saved(AddEditStaffScreen* form) {
        return processEventsUntil([&] { return !form->isSaving(); });
    }
    StaffDetailScreen* openDetail(const Staff& s) {
        auto* d = push(new StaffDetailScreen(ctx(), s));
        // A non-fatal check, because the fatal ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(settle(d));
        return d;
    }
};

TEST_F(AddEditStaffScreenTest, AnEmptyNewFormNamesItsRequiredFieldsAndWritesNothing) {
    AddEditStaffScreen* form = openForm();
    // Spaces alone must count as an empty name.
    form->field(QStringLiteral("name"))->setText(QStringLiteral("   "));
    form->save();
    // The refusal is immediate: no save is under way when the call returns.
    EXPECT_FALSE(form->isSaving());
    EXPECT_EQ(form->fieldError(QStringLiteral("name")), QStringLiteral("Full Name * is required"));
    EXPECT_EQ(form->fieldError(QStringLiteral("phone")), QStringLiteral("Phone Number * is required"));
    EXPECT_EQ(namedChild<QTabWidget>(form, QStringLiteral("staffTabs"))->currentIndex(), 0);
    EXPECT_EQ(snack(), QStringLiteral("Please fix the errors before saving"));
    // Lets background work finish, so that a write started by mistake would be in the table before
    // the rows are counted.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(staffRows().empty());
    EXPECT_EQ(router->currentScreen(), form);
}

TEST_F(AddEditStaffScreenTest, ANewMemberIsStoredTrimmedUpperCasedAndWithOnlyTheAadhaarsLastFourDigits) {
    AddEditStaffScreen* form = openForm();
    form->field(QStringLiteral("name"))->setText(QStringLiteral("  Ravi Kumar "));
    form->field(QStringLiteral("phone"))->setText(QStringLiteral("98765 43210"));
    form->field(QStringLiteral("designation"))->setText(QStringLiteral("Cashier"));
    form->field(QStringLiteral("pan"))->setText(QStringLiteral("abcde1234f "));
    form->field(QStringLiteral("ifsc"))->setText(QStringLiteral("sbin0001234"));
    form->field(QStringLiteral("aadhar"))->setText(QStringLiteral("1234 5678 9012"));
    // A blank text is stored as no value, just like the email field that is never touched.
    form->field(QStringLiteral("bankName"))->setText(QStringLiteral("  "));
    form->save();
    form->save(); // a second tap while the first runs does nothing
    // The form leaves the router only after a successful save, so the row can be read from here
    // on. The pointer is merely compared.
    ASSERT_TRUE(processEventsUntil([&] { return router->currentScreen() != form; }));

    const auto rows = staffRows();
    ASSERT_EQ(rows.size(), 1u);
    const StaffRow& r = rows.front();
    EXPECT_EQ(r.name, QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(r.panNo, QStringLiteral("ABCDE1234F"));
    EXPECT_EQ(r.ifscCode, QStringLiteral("SBIN0001234"));
    // The spaces are dropped and the last four digits kept: 1234 5678 9012 becomes 9012.
    EXPECT_EQ(r.aadharNo, QStringLiteral("9012"));
    EXPECT_FALSE(r.bankName);
    EXPECT_FALSE(r.email);
    // The values from here to the joining date were not typed; they are the form's defaults, with
    // the date taken from the fixture's time. The state falls back to Maharashtra because this
    // test stores no shop.
    EXPECT_EQ(r.employmentType, QStringLiteral("permanent"));
    EXPECT_EQ(r.salaryType, QStringLiteral("consolidated"));
    EXPECT_EQ(r.state, QStringLiteral("Maharashtra"));
    EXPECT_EQ(r.taxRegime, QStringLiteral("new_regime"));
    EXPECT_FALSE(r.gender); // not given
    EXPECT_EQ(r.joiningDate, kNow);
    EXPECT_EQ(snack(), QStringLiteral("Staff added successfully"));

    // The detail masks what is stored, and a longer number from elsewhere too.
    Staff s = StaffRowMapper::toModel(r);
    StaffDetailScreen* d = openDetail(s);
    EXPECT_EQ(rowValue(d, QStringLiteral("Aadhar")), QStringLiteral("XXXX-XXXX-9012"));
    router->maybePop();
    // Put straight into the model, bypassing the form's cut to four digits, so the detail has to
    // do its own masking.
    s.aadharNo = QStringLiteral("1234-5678-4321");
    d = openDetail(s);
    EXPECT_EQ(rowValue(d, QStringLiteral("Aadhar")), QStringLiteral("XXXX-XXXX-4321"));
}

TEST_F(AddEditStaffScreenTest, AnEditStoresAClearedFieldAsNoneAndKeepsTheRecordsOwnValues) {
    Staff s = member(QStringLiteral("S1"), QStringLiteral("Ravi Kumar"), QStringLiteral("permanent"), true,
                     QStringLiteral("9876543210"));
    s.email = QStringLiteral("ravi@shop.test");
    s.department = QStringLiteral("Front");
    // A value the salary list does not offer. The form shows no selection for it, and the save
    // must still keep it instead of replacing it with a default.
    s.salaryType = QStringLiteral("per_kg");
    s.state = QString();
    db().staffDao().upsertStaff(StaffMapper::toCompanion(s));
    // Read back so that the form edits the stored version, and the employee code compared at the
    // end is the stored one.
    s = StaffRowMapper::toModel(staffRows().front());

    AddEditStaffScreen* form = openForm(s);
    EXPECT_EQ(form->field(QStringLiteral("email"))->text(), QStringLiteral("ravi@shop.test"));
    EXPECT_EQ(namedChild<QComboBox>(form, QStringLiteral("salaryType"))->currentIndex(), -1);
    // The missing state is already filled in on screen, and the save then stores it even though
    // the user never chose it.
    EXPECT_EQ(namedChild<QComboBox>(form, QStringLiteral("state"))->currentData().toString(),
              QStringLiteral("Maharashtra"));
    QComboBox* gender = namedChild<QComboBox>(form, QStringLiteral("gender"));
    EXPECT_EQ(gender->currentText(), QStringLiteral("Not given"));
    // Found by the stored value and not by the label, so the test does not depend on how the entry
    // is worded.
    gender->setCurrentIndex(gender->findData(QStringLiteral("female")));
    form->field(QStringLiteral("email"))->clear();
    // A lone space must end up like the cleared email: no value, not an empty or blank text.
    form->field(QStringLiteral("department"))->setText(QStringLiteral(" "));
    form->save();
    ASSERT_TRUE(processEventsUntil([&] { return router->currentScreen() != form; }));

    const auto rows = staffRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows.front().email);
    EXPECT_FALSE(rows.front().department);
    EXPECT_EQ(rows.front().salaryType, QStringLiteral("per_kg"));
    EXPECT_EQ(rows.front().state, QStringLiteral("Maharashtra"));
    EXPECT_EQ(rows.front().gender, QStringLiteral("female"));
    EXPECT_EQ(rows.front().employeeCode, s.employeeCode);
    EXPECT_EQ(snack(), QStringLiteral("Staff updated successfully"));
}

TEST_F(AddEditStaffScreenTest, TheStateDefaultsToTheShopsOwnAndTheRegimeNamesTheCurrentYearsTable) {
    Vendor shop(kNow);
    shop.vendorId = kVendor;
    shop.businessName = QStringLiteral("Asha Medicals");
    // Lower case on purpose: the form has to match it to its own entry, Karnataka.
    shop.state = QStringLiteral("karnataka");
    db().vendorDao().upsertVendor(VendorMapper::toCompanion(shop));
    // The financial year runs from April to March, so December 2026 belongs to 2026-27, the year
    // expected in the regime's label.
    terminal->clock->set(QDateTime(QDate(2026, 12, 17), QTime(11, 0)));

    struct Case {
        const char* name;
        const char* staffId;
        const char* memberState; // none: a new member
        const char* shown;
    };
    // A null state stands for a new member and an empty one for an existing member without a
    // state. Both must take the shop's state, while the third case must keep Tamil Nadu.
    for (const Case& c : {Case{"a new member", "", nullptr, "Karnataka"},
                          Case{"a member with no state", "S1", "", "Karnataka"},
                          Case{"a member's own state", "S2", "Tamil Nadu", "Tamil Nadu"}}) {
        SCOPED_TRACE(c.name);
        std::optional<Staff> editing;
        if (c.memberState) {
            editing = member(QString::fromLatin1(c.staffId), QStringLiteral("Ravi"));
            editing->state = QString::fromLatin1(c.memberState);
        }
        AddEditStaffScreen* form = openForm(editing);
        bool loaded = false;
        // Connected after the form is built, which works because the signal arrives later, through
        // the event loop. With the form as context, the connection ends with it, so the lambda
        // cannot outlive its form.
        QObject::connect(form, &AddEditStaffScreen::shopStateLoaded, form, [&] { loaded = true; });
        // The shop's state is awaited only where it decides the result; a member's own state is
        // expected at once.
        if (!c.memberState || QString::fromLatin1(c.memberState).isEmpty()) {
            ASSERT_TRUE(processEventsUntil([&] { return loaded; }));
        }
        EXPECT_EQ(namedChild<QComboBox>(form, QStringLiteral("state"))->currentData().toString(),
                  QString::fromLatin1(c.shown));
        QComboBox* regime = namedChild<QComboBox>(form, QStringLiteral("taxRegime"));
        EXPECT_EQ(regime->itemText(regime->findData(QStringLiteral("new_regime"))),
                  QStringLiteral("New Regime — FY 2026-27 (Rebate ≤₹12L)"));
        // Takes the form off the router so that the next case starts without it.
        router->maybePop();
    }
}

TEST_F(AddEditStaffScreenTest, AFailedSaveSaysWhyAndKeepsTheForm) {
    signInManager(); // no "staff_manage"
    AddEditStaffScreen* form = openForm();
    form->field(QStringLiteral("name"))->setText(QStringLiteral("Ravi"));
    form->field(QStringLiteral("phone"))->setText(QStringLiteral("9876543210"));
    // With name, phone and designation filled in, the form's own validation passes and the failure
    // comes from the missing right.
    form->field(QStringLiteral("designation"))->setText(QStringLiteral("Helper"));
    form->save();
    // Waits for saving to end, because a failed save never changes the current screen.
    ASSERT_TRUE(saved(form));
    EXPECT_EQ(snack(), QStringLiteral("Error: ") + AppErrorHandler::kForbidden);
    EXPECT_EQ(router->currentScreen(), form);
    EXPECT_EQ(form->field(QStringLiteral("name"))->text(), QStringLiteral("Ravi"));
    EXPECT_TRUE(staffRows().empty());
}

TEST_F(AddEditStaffScreenTest, TheDetailOffersEditingOnlyToStaffManageAndBankDetailsOnlyWithABankOrAccount) {
    Staff s = member(QStringLiteral("S1"), QStringLiteral("ravi kumar"), QStringLiteral("permanent"), true,
                     QStringLiteral("9876543210"));
    // An IFSC code without a bank name or account number is not enough to bring up the bank card.
    s.ifscCode = QStringLiteral("SBIN0001234");
    db().staffDao().upsertStaff(StaffMapper::toCompanion(s));
    s = StaffRowMapper::toModel(staffRows().front());

    signInManager();
    StaffDetailScreen* d = openDetail(s);
    EXPECT_EQ(d->findChild<QPushButton*>(QStringLiteral("edit")), nullptr);
    EXPECT_EQ(buttonText(d, QStringLiteral("Set Salary Structure")), nullptr);
    EXPECT_NE(buttonText(d, QStringLiteral("Leave")), nullptr);
    EXPECT_NE(buttonText(d, QStringLiteral("Advances")), nullptr);
    EXPECT_FALSE(hasCard(d, QStringLiteral("Bank Details")));
    EXPECT_EQ(rowValue(d, QStringLiteral("Employment Type")), QStringLiteral("Permanent"));
    // The name is stored in lower case, so the initials must be upper-cased.
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("initials"))->text(), QStringLiteral("RK"));
    router->maybePop();

    // The detail is opened anew after the change of user, so its buttons are judged under the
    // administrator's rights.
    signInAdmin();
    d = openDetail(s);
    ASSERT_NE(d->findChild<QPushButton*>(QStringLiteral("edit")), nullptr);
    EXPECT_NE(buttonText(d, QStringLiteral("Set Salary Structure")), nullptr);
    d->openEdit();
    auto* form = qobject_cast<AddEditStaffScreen*>(router->currentScreen());
    ASSERT_NE(form, nullptr);
    form->field(QStringLiteral("name"))->setText(QStringLiteral("Ravi Kumar Rao"));
    form->save();
    // Waits on the detail's title and not on the router, since the new name proves that the detail
    // took up the saved record as well as that the form closed.
    ASSERT_TRUE(processEventsUntil(
        [&] { return namedChild<QLabel>(d, QStringLiteral("title"))->text() == QStringLiteral("Ravi Kumar Rao"); }));
    EXPECT_EQ(router->currentScreen(), d);
}

TEST_F(AddEditStaffScreenTest, PayHistoryShowsTheStoredSlipsLatestFirstAndASlipOpensItsPaySlip) {
    const Staff s = member(QStringLiteral("S1"), QStringLiteral("Ravi Kumar"));
    // Stored oldest first, so a list in insertion order would fail the checks below.
    for (const auto& [month, status] : {std::pair{"2025-01", "paid"}, std::pair{"2025-02", "pending"}}) {
        PaySlip p(kNow);
        p.slipId = QStringLiteral("V1-PS-S1-") + QString::fromLatin1(month);
        p.vendorId = kVendor;
        p.staffId = s.staffId;
        p.payMonth = QString::fromLatin1(month);
        p.presentDays = 24;
        p.lopDays = 2;
        p.netPay = 18250.5;
        p.paymentStatus = QString::fromLatin1(status);
        db().payrollDao().upsertPaySlip(PaySlipMapper::toCompanion(p));
    }
    StaffDetailScreen* d = openDetail(s);
    ASSERT_EQ(d->slipCount(), 2);
    EXPECT_EQ(slipText(d, 0, QStringLiteral("month")), QStringLiteral("2025-02"));
    EXPECT_EQ(slipText(d, 0, QStringLiteral("status")), QStringLiteral("PENDING"));
    // Whole day counts still show one decimal, and the net pay of 18250.5 is shown with two.
    EXPECT_EQ(slipText(d, 0, QStringLiteral("days")), QStringLiteral("24.0 days present · 2.0 LOP"));
    EXPECT_EQ(slipText(d, 0, QStringLiteral("net")), QStringLiteral("₹18,250.50"));
    EXPECT_EQ(slipText(d, 1, QStringLiteral("status")), QStringLiteral("PAID"));
    // The index follows the order shown, so 0 is the slip for 2025-02 although it was stored
    // second.
    d->openSlip(0);
    auto* slip = qobject_cast<PaySlipScreen*>(router->currentScreen());
    ASSERT_NE(slip, nullptr);
    EXPECT_EQ(slip->slip().slipId, QStringLiteral("V1-PS-S1-2025-02"));
    EXPECT_EQ(namedChild<QLabel>(slip, QStringLiteral("title"))->text(), QStringLiteral("Pay Slip — 2025-02"));
}

} // namespace
} // namespace staff_screens
