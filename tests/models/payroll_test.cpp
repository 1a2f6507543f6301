/*
 * Pins the starting values, copy behaviour and JSON form of the payroll records. Each record is a
 * plain value built from a clock reading passed to its constructor, so a test sets public fields
 * and then compares either fields or serialized output. The exact number of JSON keys is asserted
 * for the salary structure, the pay slip and the advance, so a field added to one of those also
 * changes a number here.
 */
#include "models/pay_slip.h"
#include "models/payroll_run.h"
#include "models/salary_advance.h"
#include "models/salary_structure.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
// Two hours after kNow, so a copy that kept the old modification time can be told from one that
// took the new time.
const QDateTime kLater = kNow.addSecs(7200);
} // namespace

TEST(SalaryStructure, DefaultsToAStatutoryConsolidatedStructure) {
    SalaryStructure s(kNow);
    s.structureId = "SS-1";
    s.staffId = "S-1";
    EXPECT_EQ(s.salaryType, "consolidated");
    EXPECT_EQ(s.hraPercent, 40.0);
    EXPECT_EQ(s.conveyance, 1600.0);
    EXPECT_EQ(s.medicalAllowance, 1250.0);
    EXPECT_EQ(s.bonusPercent, 8.33);
    EXPECT_TRUE(s.isPfApplicable);
    EXPECT_TRUE(s.isEsiApplicable);
    EXPECT_TRUE(s.isPtApplicable);
    EXPECT_TRUE(s.isTdsApplicable);
    EXPECT_EQ(s.pfContributionType, "statutory");
    EXPECT_EQ(s.workingDaysPerMonth, 26);
    EXPECT_EQ(s.standardHoursPerDay, 8.0);
    EXPECT_EQ(s.customAllowancesJson, "[]");
    EXPECT_EQ(s.incentiveType, "fixed");
    EXPECT_EQ(s.effectiveFrom, kNow);
    EXPECT_FALSE(s.effectiveTo.has_value());
}

TEST(SalaryStructure, CopyIsUnsyncedAndOtherwiseEqual) {
    SalaryStructure s(kNow);
    s.basicPay = 15000;
    s.notes = "revised";
    s.isSynced = true;
    const SalaryStructure copy = s.copyWith();
    EXPECT_FALSE(copy.isSynced);
    EXPECT_EQ(copy.lastModifiedAt, kNow);
    // Without arguments copyWith lowers only the sync flag. Comparing the serialized bytes covers
    // each field that is written, without naming them one by one.
    SalaryStructure expected = s;
    expected.isSynced = false;
    EXPECT_EQ(copy.toJson().toJson(), expected.toJson().toJson());
}

TEST(SalaryStructure, CustomAllowancesTravelAsText) {
    SalaryStructure s(kNow);
    const OrderedJson json = s.toJson();
    EXPECT_EQ(json.size(), 41);
    // The allowances are a string that itself holds JSON, so they are written as quoted text and
    // not as a nested array.
    EXPECT_EQ(json.find("customAllowancesJson")->kind(), OrderedJson::Kind::String);
    EXPECT_EQ(json.find("customAllowancesJson")->toString(), "[]");
    EXPECT_EQ(json.find("workingDaysPerMonth")->toJson(), "26");
    // A double keeps its decimal point even when it is whole: 40 is written as 40.0, while the
    // integer above is written as 26.
    EXPECT_EQ(json.find("hraPercent")->toJson(), "40.0");
}

TEST(PayrollRun, CopyWithMovesStatusAndKeepsWhatIsNotGiven) {
    PayrollRun run(kNow);
    run.runId = "V1-PR-K7Q-1";
    run.journalEntryId = "JE-9";
    run.lastModifiedBy = "U-1";
    run.isSynced = true;

    // A field left out of the braces means keep, so the journal entry id survives. The sync flag
    // is the exception: it drops although the source was synced.
    const PayrollRun finalized =
        run.copyWith("finalized", kLater, {.finalizedAt = kLater, .finalizedBy = QStringLiteral("U-2")});
    EXPECT_EQ(finalized.status, "finalized");
    EXPECT_EQ(finalized.lastModifiedAt, kLater);
    EXPECT_EQ(finalized.finalizedAt, kLater);
    EXPECT_EQ(finalized.finalizedBy, QStringLiteral("U-2"));
    EXPECT_FALSE(finalized.disbursedAt.has_value());
    EXPECT_FALSE(finalized.disbursedBy.has_value());
    EXPECT_FALSE(finalized.isSynced);
    EXPECT_EQ(finalized.journalEntryId, QStringLiteral("JE-9"));
    EXPECT_EQ(finalized.lastModifiedBy, "U-1");

    const QDateTime paid = kLater.addDays(1);
    // Only the disbursal pair is given here, so the finalization time and user must come through
    // from the previous copy.
    const PayrollRun disbursed =
        finalized.copyWith("disbursed", paid, {.disbursedAt = paid, .disbursedBy = QStringLiteral("U-3")});
    EXPECT_EQ(disbursed.finalizedAt, kLater);
    EXPECT_EQ(disbursed.finalizedBy, QStringLiteral("U-2"));
    EXPECT_EQ(disbursed.disbursedAt, paid);
    EXPECT_EQ(disbursed.status, "disbursed");
}

TEST(PaySlip, Defaults) {
    const PaySlip p(kNow);
    EXPECT_EQ(p.workingDays, 26);
    EXPECT_EQ(p.presentDays, 0.0);
    EXPECT_EQ(p.paymentStatus, "pending");
    EXPECT_EQ(p.taxRegime, "new_regime");
    EXPECT_EQ(p.customEarningsJson, "[]");
    EXPECT_EQ(p.customDeductionsJson, "[]");
    EXPECT_FALSE(p.paidDate.has_value());
    const OrderedJson json = p.toJson();
    EXPECT_EQ(json.size(), 61);
    // The order of the keys is part of the written form; the first and last names pin both ends of
    // it.
    EXPECT_EQ(json.members().front().first, "slipId");
    EXPECT_EQ(json.members().back().first, "statutoryTablesVersion");
    // The tables' version travels with the slip; one that came without it reads as none.
    PaySlip worked(kNow);
    worked.statutoryTablesVersion = QStringLiteral("2026.12-1");
    EXPECT_EQ(PaySlip::fromJson(worked.toJson().toJsonValue().toObject(), kNow).statutoryTablesVersion,
              QStringLiteral("2026.12-1"));
    EXPECT_TRUE(PaySlip::fromJson(QJsonObject{{"slipId", "S1"}}, kNow).statutoryTablesVersion.isEmpty());
    EXPECT_NE(json.find("epfEPS"), nullptr);
    EXPECT_NE(json.find("totalCTCThisMonth"), nullptr);
}

TEST(SalaryAdvance, Defaults) {
    const SalaryAdvance a(kNow);
    EXPECT_EQ(a.totalEMIs, 1);
    EXPECT_EQ(a.paidEMIs, 0);
    EXPECT_EQ(a.status, "active");
    EXPECT_EQ(a.paymentMode, "cash");
    EXPECT_EQ(a.advanceDate, kNow);
    EXPECT_FALSE(a.closedAt.has_value());
    EXPECT_EQ(a.toJson().size(), 22);
}
