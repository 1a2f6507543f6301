// The salary structure, payroll run, pay slip and salary advance mappers.

#include <gtest/gtest.h>

#include "database/mappers/pay_slip_mapper.h"
#include "database/mappers/payroll_run_mapper.h"
#include "database/mappers/salary_advance_mapper.h"
#include "database/mappers/salary_structure_mapper.h"
#include "support/mapper_round_trip.h"

using namespace mapper_round_trip;

namespace {

// The template arguments of the four round trips go in one order: the mapper that writes, the
// mapper that reads, then the row struct.
TEST(PayrollMapperRoundTrip, SalaryStructure) {
    expectRoundTrips<SalaryStructureMapper, SalaryStructureRowMapper, SalaryStructureRow>({});
}

TEST(PayrollMapperRoundTrip, PayrollRun) { expectRoundTrips<PayrollRunMapper, PayrollRunRowMapper, PayrollRunRow>({}); }

TEST(PayrollMapperRoundTrip, PaySlip) { expectRoundTrips<PaySlipMapper, PaySlipRowMapper, PaySlipRow>({}); }

TEST(PayrollMapperRoundTrip, SalaryAdvance) {
    expectRoundTrips<SalaryAdvanceMapper, SalaryAdvanceRowMapper, SalaryAdvanceRow>({});
}

// The custom allowance, earning and deduction lists are the payroll engine's own JSON: whatever
// text the record holds is what is stored, byte for byte, even when it is no JSON at all.
TEST(PayrollMapperTest, CustomListTextsAreStoredAsHeld) {
    // Declared before the database so that it is destroyed after it, since locals go in reverse
    // order and the database was given this folder's path.
    TempFolder folder;
    AppDatabase app(QStringLiteral("VND-PAY"), folder.path(), [](const QString&) { return kTestPassphrase; });
    Database& db = app.connection();
    // The second text has spaces, keys out of alphabetical order and 2.50, all of which parsing
    // and writing out again could change. The third cannot be parsed, and the last is a null
    // string.
    const QStringList texts = {QStringLiteral(R"([{"name":"Tiffin","amount":500.0,"taxable":true}])"),
                               QStringLiteral(R"([ { "b" : 1 , "a" : 2.50 } ])"), QStringLiteral("{oops"), QString()};
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
    int n = 0;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // Numbers the ids SS-1, PS-1 and so on, so each lookup below finds the record of its own
        // pass among those stored earlier.
        ++n;
        SalaryStructure structure(at);
        structure.structureId = QStringLiteral("SS-%1").arg(n);
        structure.customAllowancesJson = text;
        sql::insert(db, SalaryStructureMapper::toCompanion(structure));
        const auto sRow = sql::selectSingle<SalaryStructureRow>(db, QStringLiteral("WHERE structure_id = ?"),
                                                                {SqlValue(structure.structureId)});
        ASSERT_TRUE(sRow.has_value());
        // Row and model are checked apart, which shows whether a change came from storing the text
        // or from toModel.
        EXPECT_EQ(sRow->customAllowancesJson, text);
        EXPECT_EQ(SalaryStructureRowMapper::toModel(*sRow).customAllowancesJson, text);

        PaySlip slip(at);
        slip.slipId = QStringLiteral("PS-%1").arg(n);
        slip.customEarningsJson = text;
        // The added space keeps the two lists different, so swapped columns would be noticed, and
        // shows that blanks at the end are not trimmed. For the null text the deductions are a
        // single space.
        slip.customDeductionsJson = text + QStringLiteral(" ");
        sql::insert(db, PaySlipMapper::toCompanion(slip));
        const auto pRow =
            sql::selectSingle<PaySlipRow>(db, QStringLiteral("WHERE slip_id = ?"), {SqlValue(slip.slipId)});
        // Stops the test before the dereference below if no row was found.
        ASSERT_TRUE(pRow.has_value());
        const PaySlip back = PaySlipRowMapper::toModel(*pRow);
        EXPECT_EQ(back.customEarningsJson, text);
        EXPECT_EQ(back.customDeductionsJson, text + QStringLiteral(" "));
    }
}

} // namespace
