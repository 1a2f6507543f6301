// The statutory data file compiled into the program: read whole and checked, refused when any part of
// it is malformed, and the GST look-ups the bills and returns take from it.

#include <gtest/gtest.h>

#include <QFile>

#include "services/statutory/statutory_tables.h"
#include "services/statutory/statutory_tables_loader.h"

namespace {

// Reads the file out of the program's own Qt resources, so the tests see the bytes that were
// compiled in. A failed open records a failure and goes on: readAll() on an unopened file gives an
// empty array, which the callers then parse or search.
QByteArray shippedFile() {
    QFile file(QString::fromLatin1(statutory::kTablesResource));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

TEST(StatutoryTables, TheShippedFileIsReadWholeWithEveryEntryDatedAndSourced) {
    const statutory::Tables t = statutory::parseTables(shippedFile());
    EXPECT_FALSE(t.version.isEmpty());
    // tablesVersion() takes no argument, so equality ties the copy parsed here to the tables the
    // look-ups answer from.
    EXPECT_EQ(statutory::tablesVersion(), t.version);
    ASSERT_FALSE(t.incomeTax.empty());
    // One table for every year from FY 2023-24 to the last, each with its own start and source.
    int year = 2023;
    // year holds the start the next table must have. Tables from before 2023 are checked for a
    // source only. With starts 2023, 2024 and 2026 the third comparison would fail as 2026 against
    // 2025, and a repeated year fails the same way.
    for (const statutory::IncomeTaxTable& table : t.incomeTax) {
        EXPECT_FALSE(table.source.isEmpty());
        if (table.fromYear() < 2023) continue;
        EXPECT_EQ(table.fromYear(), year++);
        EXPECT_FALSE(table.newRegime.surcharge.empty());
        EXPECT_GT(table.cess, 0);
    }
    EXPECT_EQ(statutory::lastIncomeTaxYear().startYear, year - 1);
    for (const statutory::ProfessionalTaxState& s : t.professionalTax)
        for (const statutory::ProfessionalTaxSchedule& sch : s.schedules) {
            SCOPED_TRACE(s.state.toStdString());
            EXPECT_FALSE(sch.source.isEmpty());
            // back() needs at least one band. The last one has to be unbounded, or a wage above
            // its bound would fall in no band.
            EXPECT_EQ(sch.bands.back().upTo, statutory::kUnbounded);
        }
    for (const char* state : {"Karnataka", "Maharashtra", "West Bengal", "Andhra Pradesh", "Telangana", "Gujarat",
                              "Tamil Nadu", "Kerala", "Puducherry", "Madhya Pradesh", "Bihar", "Jharkhand", "Odisha",
                              "Assam", "Nagaland", "Sikkim", "Tripura", "Punjab"}) {
        SCOPED_TRACE(state);
        EXPECT_NE(statutory::professionalTaxSchedule(QString::fromLatin1(state), QDate(2026, 12, 1)), nullptr);
    }
    for (const auto* list : {&t.gratuity, &t.b2clLimit})
        for (const statutory::DatedAmount& a : *list) EXPECT_FALSE(a.source.isEmpty());
    for (const statutory::GstRateSet& set : t.gstRates) EXPECT_FALSE(set.source.isEmpty());
    for (const statutory::StateInsurance& e : t.stateInsurance) EXPECT_FALSE(e.source.isEmpty());
    for (const statutory::ProvidentFund& e : t.providentFund) EXPECT_FALSE(e.source.isEmpty());
}

// Each case changes one piece of the shipped text and leaves the rest as it is, so a refusal can
// only come from that piece. The message has to contain the place, with indexes counted from 0:
// raising the cess from 4 to 400 must name incomeTax[0].
TEST(StatutoryTables, AMalformedFileIsRefusedNamingThePlace) {
    const QByteArray shipped = shippedFile();
    struct Case {
        const char* name;
        const char* find;
        const char* replace;
        const char* place; // in the refusal's text
    };
    // The search texts have to match the shipped file to the space, and where a text occurs more
    // than once the first occurrence is the one changed, so the places depend on the order of the
    // entries. Moving or reformatting entries there means updating these cases.
    const Case cases[] = {
        {"not JSON", "{", "[", "offset"},
        {"no version", "\"version\": \"2026.12-2\",", "", "\"version\" must be a text"},
        {"a rate as text", "{\"from\": 250000, \"ratePercent\": 5}", "{\"from\": 250000, \"ratePercent\": \"5\"}",
         "incomeTax[0].newRegime.slabs[1]"},
        {"a rate above 100", "\"cessPercent\": 4,", "\"cessPercent\": 400,", "incomeTax[0]"},
        {"a year not starting in April", "\"from\": \"2024-04-01\"", "\"from\": \"2024-03-01\"", "incomeTax[2]"},
        {"years out of order", "\"from\": \"2025-04-01\"", "\"from\": \"2022-04-01\"", "incomeTax[3]"},
        {"a source left empty",
         "\"source\": \"Finance Act 2025: section 115BAC(1A) slabs, section 87A rebate up to 60,000 at 12,00,000 with "
         "marginal relief, First Schedule surcharge\"",
         "\"source\": \" \"", "incomeTax[3]: \"source\""},
        {"bands that fall", "{\"upTo\": 10000, \"amount\": 175}", "{\"upTo\": 7000, \"amount\": 175}",
         "professionalTax.states[1].schedules[0].bands[1]"},
        {"a last band with a bound", "{\"amount\": 1250}]}", "{\"upTo\": 90000, \"amount\": 1250}]}",
         "professionalTax.states[6].schedules[0].bands[5]"},
        {"an unknown basis", "\"basis\": \"halfYear\"", "\"basis\": \"quarter\"", "professionalTax.states[6]"},
        {"a half-year without its months", "\"dueMonths\": [9, 3], ", "", "professionalTax.states[6].schedules[0]"},
        {"two months of one half", "\"dueMonths\": [8, 2]", "\"dueMonths\": [8, 9]", "professionalTax.states[7]"},
        {"a month that is none", "\"dueMonths\": [8, 2]", "\"dueMonths\": [8, 13]",
         "professionalTax.states[7].schedules[0].dueMonths[1]"},
        {"months on a monthly schedule", "\"basis\": \"month\", \"source\": \"Gujarat",
         "\"basis\": \"month\", \"dueMonths\": [9, 3], \"source\": \"Gujarat", "professionalTax.states[5]"},
        {"a state named twice", "\"names\": [\"kerala\", \"kl\"]", "\"names\": [\"kerala\", \"ka\"]",
         "professionalTax.states[7]"},
        {"an ESI ceiling missing", "\"wageCeiling\": 21000,", "", "stateInsurance[0]"},
        {"a GST rate above 100", "\"rates\": [0, 0.25, 3, 5, 18, 40]", "\"rates\": [0, 0.25, 3, 5, 18, 400]",
         "gstRates[1].rates[5]"},
        {"a cess-only rate also in force", "\"cessOnlyRates\": [28]", "\"cessOnlyRates\": [18]", "gstRates[1]"},
        {"a B2CL limit of 0", "\"limit\": 100000", "\"limit\": 0", "b2clLimit[1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = shipped;
        const qsizetype at = bytes.indexOf(c.find);
        ASSERT_GE(at, 0) << "the shipped file no longer holds " << c.find;
        bytes.replace(at, qsizetype(qstrlen(c.find)), c.replace);
        try {
            statutory::parseTables(bytes);
            // Reached only when the changed file was accepted. An exception of another type than
            // TablesError is not caught here and fails the test as well.
            ADD_FAILURE() << "read";
        } catch (const statutory::TablesError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.place))) << e.message().toStdString();
        }
    }
}

TEST(StatutoryTables, GstRatesAreThoseInForceOnTheDay) {
    // before and from are the two sides of the change of 22 September 2025, when 12 and 28 leave
    // the list and 40 joins it; december and march lie on either side of cessEnds.
    const QDate before(2025, 9, 21), from(2025, 9, 22), later(2026, 12, 15);
    const QDate cessEnds(2026, 2, 1), december(2025, 12, 15), march(2026, 3, 10), first(2017, 7, 1);
    // 3 % (gold, silver) and 0.25 % (precious stones, diamonds) throughout.
    EXPECT_EQ(statutory::gstRatesInForce(before), (std::vector<double>{0, 0.25, 3, 5, 12, 18, 28}));
    EXPECT_EQ(statutory::gstRatesInForce(from), (std::vector<double>{0, 0.25, 3, 5, 18, 40}));
    EXPECT_EQ(statutory::gstRatesInForce(later), statutory::gstRatesInForce(from));
    // The billable list adds the rate that only goods with cess may still bear: 28 is in it in
    // December 2025 and gone by March 2026, after its end on 1 February.
    EXPECT_EQ(statutory::gstRatesBillable(december), (std::vector<double>{0, 0.25, 3, 5, 18, 28, 40}));
    EXPECT_EQ(statutory::gstRatesBillable(march), statutory::gstRatesInForce(march));
    // A day before 1 July 2017 gets the same list as 21 September 2025 instead of an empty one.
    EXPECT_EQ(statutory::gstRatesInForce(QDate(2017, 1, 1)), statutory::gstRatesInForce(before));
    struct Case {
        double rate;
        QDate day;
        bool hasCess;
        bool inForce;
        QDate endedOn;
    };
    // endedOn is a null date for a rate still in force, but also for one that was in no list up to
    // that day, such as 40 before its start, or 0.5. Cess prolongs 28 but not 12: with it 28 ends
    // on 1 February 2026, without it on 22 September 2025, while 12 ends in September either way.
    // 18.0000000001 has to pass as 18, so the comparison needs a tolerance.
    for (const Case& c : {
             Case{12, before, false, true, {}}, Case{12, from, false, false, from},
             Case{12, later, true, false, from}, Case{28, before, false, true, {}},
             Case{28, later, false, false, from}, Case{28, december, true, true, {}},
             Case{28, december, false, false, from}, Case{28, march, true, false, cessEnds},
             Case{28, later, true, false, cessEnds}, Case{3, first, false, true, {}},
             Case{3, later, false, true, {}}, Case{0.25, first, false, true, {}}, Case{0.25, later, false, true, {}},
             Case{0.5, later, false, false, {}},
             Case{40, before, false, false, {}}, Case{40, later, false, true, {}}, Case{5, later, false, true, {}},
             Case{0, later, false, true, {}}, Case{7, later, false, false, {}}, Case{18.0000000001, later, false, true, {}}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " " + c.day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(statutory::isGstRateInForce(c.rate, c.day, c.hasCess), c.inForce);
        EXPECT_EQ(statutory::gstRateEndedOn(c.rate, c.day, c.hasCess), c.endedOn);
    }
    EXPECT_EQ(statutory::gstRateSets().size(), 3u);
    EXPECT_DOUBLE_EQ(statutory::b2clLimit(QDate(2024, 7, 31)), 250000);
    // The new limit counts from its own first day: 250000 on 31 July 2024, 100000 on 1 August.
    EXPECT_DOUBLE_EQ(statutory::b2clLimit(QDate(2024, 8, 1)), 100000);
}

} // namespace
