// The salary structure screen: the gross it previews and stores is a full month's slip gross, the
// fields it fills from a stored structure and keeps, and the required field of each type.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "database/daos/payroll_dao.h"
#include "database/mappers/salary_structure_mapper.h"
#include "screens/staff/salary_structure_screen.h"
#include "screens/staff/staff_detail_screen.h"
#include "screens/staff/staff_screen_fixture.h"
#include "support/named_child.h"

namespace staff_screens {
namespace {

// Drives the salary structure form as a user would and compares three things: the live preview,
// the validation errors and the structure read back from the database. A test opens the screen,
// fills fields by key, saves, and waits for the screen to close before reading the stored record.
// A structure that is to be loaded must be stored before the screen opens. The last test reads a
// stored structure through the member detail instead of the form.
class SalaryStructureScreenTest : public StaffScreenTest {
protected:
    // Ravi is stored after the base SetUp, which opens the database he is written to.
    void SetUp() override {
        StaffScreenTest::SetUp();
        ravi = member(QStringLiteral("S1"), QStringLiteral("Ravi Kumar"));
    }
    SalaryStructureScreen* open() {
        auto* s = push(new SalaryStructureScreen(ctx(), ravi));
        EXPECT_TRUE(settle(s));
        return s;
    }
    // Gives the member's active structure as the database holds it, or nothing when none was
    // saved.
    std::optional<SalaryStructure> stored() {
        const auto row = db().payrollDao().getActiveStructure(kVendor, ravi.staffId);
        if (!row) return std::nullopt;
        return SalaryStructureRowMapper::toModel(*row);
    }
    // A successful save closes the screen, so leaving it is the sign that the write is done. The
    // wait only compares the pointer and never reads through it, as the screen may be gone by
    // then. False means the screen stayed open until the wait ran out.
    bool saveAndClose(SalaryStructureScreen* s) {
        s->save();
        return processEventsUntil([&] { return router->currentScreen() != s; });
    }
    void fill(SalaryStructureScreen* s, const std::vector<std::pair<const char*, const char*>>& values) {
        for (const auto& [key, value] : values) s->field(QString::fromLatin1(key))->setText(QString::fromLatin1(value));
    }

    Staff ravi{kNow};
};

TEST_F(SalaryStructureScreenTest, TheComponentGrossIsTheSlipsFullMonthWithEmptyFieldsAtTheirStoredValues) {
    SalaryStructureScreen* s = open();
    EXPECT_EQ(s->shownCard(), QStringLiteral("consolidated"));
    EXPECT_EQ(s->previewText(), QStringLiteral("₹0.00"));
    // A new structure taxes the member unless someone unticks it, as the record does.
    EXPECT_TRUE(namedChild<QCheckBox>(s, QStringLiteral("tds"))->isChecked());
    s->setSalaryType(QStringLiteral("monthly_fixed"));
    fill(s, {{"basic", "15000"}});
    // 15000 basic + 6000 HRA (40%) + 1600 conveyance + 1250 medical = 23850, though only the basic
    // pay was entered.
    EXPECT_EQ(s->previewText(), QStringLiteral("₹23,850.00"));
    ASSERT_TRUE(saveAndClose(s));

    const auto st = stored();
    ASSERT_TRUE(st);
    EXPECT_EQ(st->salaryType, QStringLiteral("monthly_fixed"));
    EXPECT_DOUBLE_EQ(st->basicPay, 15000);
    EXPECT_DOUBLE_EQ(st->hraPercent, 40);
    EXPECT_DOUBLE_EQ(st->conveyance, 1600);
    EXPECT_DOUBLE_EQ(st->medicalAllowance, 1250);
    EXPECT_DOUBLE_EQ(st->grossMonthly, 23850);
    // The CTC is the gross plus 13%: 23850 x 1.13 = 26950.50. It is compared with a tolerance
    // because the product need not be exact in floating point.
    EXPECT_NEAR(st->totalCTC, 26950.50, 1e-6);
    EXPECT_TRUE(st->isTdsApplicable);
    EXPECT_TRUE(st->isPfApplicable);
    EXPECT_EQ(st->workingDaysPerMonth, 26);
    EXPECT_TRUE(st->structureId.startsWith(QStringLiteral("V1-SS-S1-")));
    EXPECT_EQ(snack(), QStringLiteral("Salary structure saved"));

    // DA is 10% of the basic 20000, so 2000, and HRA is 40% of basic plus DA, so 8800. With grade
    // pay 1000, conveyance 1600 and medical 1250 that makes 34650. Grade pay stays out of the HRA
    // base.
    SalaryStructureScreen::Entries full{QStringLiteral("monthly_fixed"), {}, "20000", "1000", "10", "40", "1600", "1250", ""};
    EXPECT_DOUBLE_EQ(SalaryStructureScreen::monthlyGross(full), 34650);
    // This screen loads the structure saved above and so is already on the monthly type; the
    // fields are overwritten to match the entries, and the empty special allowance adds nothing.
    SalaryStructureScreen* again = open();
    fill(again, {{"basic", "20000"}, {"grade", "1000"}, {"da", "10"}, {"hra", "40"}, {"conveyance", "1600"},
                 {"medical", "1250"}, {"special", ""}});
    EXPECT_EQ(again->previewText(), QStringLiteral("₹34,650.00"));
}

TEST_F(SalaryStructureScreenTest, TheRequiredFieldOfTheShownTypeStopsTheSave) {
    SalaryStructureScreen* s = open();
    s->save();
    // A new structure starts on the consolidated type, whose required field is the gross.
    EXPECT_EQ(s->fieldError(QStringLiteral("gross")), QStringLiteral("Gross Monthly Amount * required"));
    EXPECT_FALSE(s->isSaving());
    EXPECT_EQ(router->currentScreen(), s);
    // Lets background work finish first, so a write started in spite of the error would be seen by
    // the next check.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(stored());

    // A lone "." passes the check and counts as 0.
    fill(s, {{"gross", "."}});
    ASSERT_TRUE(saveAndClose(s));
    ASSERT_TRUE(stored());
    EXPECT_DOUBLE_EQ(stored()->grossMonthly, 0);
}

TEST_F(SalaryStructureScreenTest, ALoadedStructureKeepsItsIdAndItsWorkingDays) {
    // Dated 30 days back so that the new effective date can be told from the old one.
    SalaryStructure st(kNow.addDays(-30));
    st.structureId = QStringLiteral("V1-SS-S1-OLD");
    st.vendorId = kVendor;
    st.staffId = ravi.staffId;
    st.salaryType = QStringLiteral("daily_wage");
    st.dailyWageRate = 800;
    // Neither 26 nor 30, so no day button matches and the value must survive the save without one.
    st.workingDaysPerMonth = 25;
    st.grossMonthly = 999; // not the screen's own figure: it is written again
    db().payrollDao().upsertSalaryStructure(SalaryStructureMapper::toCompanion(st));

    SalaryStructureScreen* s = open();
    EXPECT_EQ(s->shownCard(), QStringLiteral("daily_wage"));
    EXPECT_EQ(s->field(QStringLiteral("daily"))->text(), QStringLiteral("800.00"));
    // The HRA was not set above; 40.0 is the value a structure starts with.
    EXPECT_EQ(s->field(QStringLiteral("hra"))->text(), QStringLiteral("40.0"));
    EXPECT_FALSE(namedChild<QPushButton>(s, QStringLiteral("days26"))->isChecked());
    EXPECT_FALSE(namedChild<QPushButton>(s, QStringLiteral("days30"))->isChecked());
    EXPECT_EQ(s->previewText(), QString());
    ASSERT_TRUE(saveAndClose(s));

    const auto saved = stored();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->structureId, QStringLiteral("V1-SS-S1-OLD"));
    EXPECT_EQ(saved->workingDaysPerMonth, 25);
    EXPECT_DOUBLE_EQ(saved->dailyWageRate, 800);
    // A daily wage has no monthly figure, so the stored 999 gives way to 0, and the CTC with it.
    EXPECT_DOUBLE_EQ(saved->grossMonthly, 0);
    EXPECT_DOUBLE_EQ(saved->totalCTC, 0);
    EXPECT_GT(saved->effectiveFrom, st.effectiveFrom); // effective from this save
    // Counts the rows of the whole table: the save replaced the old structure and did not add a
    // second one.
    EXPECT_EQ(sql::select<SalaryStructureRow>(db().connection()).size(), 1u);
}

TEST_F(SalaryStructureScreenTest, TheDetailShowsTheStoredStructureUnderTheSlipsLabels) {
    SalaryStructure st(kNow);
    st.structureId = QStringLiteral("V1-SS-S1-A");
    st.vendorId = kVendor;
    st.staffId = ravi.staffId;
    st.salaryType = QStringLiteral("monthly_fixed");
    st.basicPay = 20000;
    st.daPercent = 10;
    st.grossMonthly = 34650;
    // 34650 x 1.13 = 39154.5, the same 13% over the gross that the form saves.
    st.totalCTC = 39154.5;
    db().payrollDao().upsertSalaryStructure(SalaryStructureMapper::toCompanion(st));
    auto* d = push(new StaffDetailScreen(ctx(), ravi));
    ASSERT_TRUE(settle(d));
    EXPECT_EQ(rowValue(d, QStringLiteral("Monthly Gross")), QStringLiteral("₹34,650.00"));
    EXPECT_EQ(rowValue(d, QStringLiteral("Monthly CTC (est.)")), QStringLiteral("₹39,154.50"));
    EXPECT_EQ(rowValue(d, QStringLiteral("HRA")), QStringLiteral("40.0% of Basic+DA"));
    EXPECT_EQ(rowValue(d, QStringLiteral("DA")), QStringLiteral("10.0% of Basic"));
    EXPECT_EQ(rowValue(d, QStringLiteral("EPF")), QStringLiteral("Yes (statutory)"));
    // The row is absent, not merely empty: rowValue gives no value when there is no such label.
    EXPECT_FALSE(rowValue(d, QStringLiteral("Daily Rate")));
    EXPECT_FALSE(rowValue(d, QStringLiteral("Annual CTC (est.)")));
}

} // namespace
} // namespace staff_screens
