/*
 * Holds the payroll's statutory rates as constant tables and answers which of them applies to a
 * given year, state or month. For income tax the year picks a table, the regime text picks one of
 * its two sides, and that side turns annual gross into taxable income and then into tax; the cess
 * stays a separate figure in the table and is not part of that tax. Professional tax is looked up
 * by state, pay month and monthly gross.
 */
#include "services/staff/statutory_tables.h"

#include <algorithm>
#include <limits>

namespace statutory {

namespace {

// As the limit of a last band or slab it lets every larger amount fall inside, so no top figure
// has to be chosen.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// Each year's figures as the law set them; a year with no table of its own keeps the last one.
const std::vector<IncomeTaxTable> kIncomeTax = {
    {.fromYear = 2024,
     .newRegime = {.standardDeduction = 75000,
                   .slabs = {{0, 0}, {300000, 0.05}, {700000, 0.10}, {1000000, 0.15}, {1200000, 0.20}, {1500000, 0.30}},
                   .rebateLimit = 700000,
                   .rebateMax = 20000},
     .oldRegime = {.standardDeduction = 50000,
                   .slabs = {{0, 0}, {250000, 0.05}, {500000, 0.20}, {1000000, 0.30}},
                   .rebateLimit = 500000,
                   .rebateMax = 12500,
                   .deductsProvidentFundAndProfessionalTax = true,
                   .providentFundCap = 150000},
     .cess = 0.04},
    {.fromYear = 2025,
     .newRegime = {.standardDeduction = 75000,
                   .slabs = {{0, 0},
                             {400000, 0.05},
                             {800000, 0.10},
                             {1200000, 0.15},
                             {1600000, 0.20},
                             {2000000, 0.25},
                             {2400000, 0.30}},
                   .rebateLimit = 1200000,
                   .rebateMax = 60000,
                   .marginalRelief = true},
     .oldRegime = {.standardDeduction = 50000,
                   .slabs = {{0, 0}, {250000, 0.05}, {500000, 0.20}, {1000000, 0.30}},
                   .rebateLimit = 500000,
                   .rebateMax = 12500,
                   .deductsProvidentFundAndProfessionalTax = true,
                   .providentFundCap = 150000},
     .cess = 0.04},
};

// Within a state the tables are in order of `from`; the pay month takes the last that has begun.
const std::vector<ProfessionalTaxTable> kProfessionalTax = {
    {{"maharashtra", "mh"}, QDate(1, 1, 1), {{7500, 0, 0}, {10000, 175, 175}, {kUnbounded, 200, 300}}},
    {{"karnataka", "ka"}, QDate(1, 1, 1), {{15000, 0, 0}, {19999, 150, 150}, {kUnbounded, 200, 200}}},
    {{"karnataka", "ka"}, QDate(2023, 4, 1), {{24999.99, 0, 0}, {kUnbounded, 200, 300}}},
    {{"west bengal", "wb"},
     QDate(1, 1, 1),
     {{10000, 0, 0}, {15000, 110, 110}, {25000, 130, 130}, {40000, 150, 150}, {kUnbounded, 200, 200}}},
    {{"andhra pradesh", "ap", "telangana", "tg", "ts"},
     QDate(1, 1, 1),
     {{15000, 0, 0}, {20000, 150, 150}, {kUnbounded, 200, 200}}},
    {{"gujarat", "gj"}, QDate(1, 1, 1), {{12000, 0, 0}, {kUnbounded, 200, 200}}},
};

// Rates are fractions of the wage: at the ceiling of 21000 the employee's share is 157.50 and the
// employer's 682.50.
const StateInsurance kStateInsurance{.wageCeiling = 21000, .employeeRate = 0.0075, .employerRate = 0.0325};

const ProvidentFund kProvidentFund{
    .wageCeiling = 15000, .employeeRate = 0.12, .employerRate = 0.0367, .pensionRate = 0.0833, .insuranceRate = 0.005};

constexpr double kGratuityRate = 0.0481;

// Six significant digits without trailing zeros: 700000 gives "7L" and 1250000 gives "12.5L".
QString lakhs(double rupees) {
    const double l = rupees / 100000.0;
    return QString::number(l, 'g', 6) + u'L';
}

} // namespace

// The year runs from April to March: 31 March 2025 belongs to 2024, 1 April 2025 to 2025.
FinancialYear FinancialYear::of(const QDate& day) { return {day.month() >= 4 ? day.year() : day.year() - 1}; }

QString FinancialYear::label() const {
    return QStringLiteral("FY %1-%2").arg(startYear).arg((startYear + 1) % 100, 2, 10, QLatin1Char('0'));
}

// Counts from 1 in April: December is 9, January 10 and March 12.
int FinancialYear::monthIndex(const QDate& day) { return day.month() >= 4 ? day.month() - 3 : day.month() + 9; }

// Under the 2024 old regime, a gross of 900000 with 180000 of provident fund and 2400 of
// professional tax leaves 900000 - 50000 - 150000 - 2400 = 697600. Deductions beyond the gross
// give 0, not a negative income.
double TaxRegime::taxable(double annualGross, double annualEpf, double annualPt) const {
    double t = annualGross - standardDeduction;
    if (deductsProvidentFundAndProfessionalTax)
        t -= std::clamp(annualEpf, 0.0, providentFundCap) + std::max(0.0, annualPt);
    return std::max(0.0, t);
}

// Taxes each slab's part of the income at its own rate, which relies on the slabs being in
// ascending order. In the 2025 new regime 1300000 gives 20000 + 40000 + 15000 = 75000.
double TaxRegime::tax(double taxable) const {
    double t = 0;
    for (std::size_t i = 0; i < slabs.size(); ++i) {
        const double upper = i + 1 < slabs.size() ? slabs[i + 1].from : kUnbounded;
        if (taxable <= slabs[i].from) break;
        t += (std::min(taxable, upper) - slabs[i].from) * slabs[i].rate;
    }
    // The limit itself still earns the rebate: 1200000 in the 2025 new regime gives 60000 - 60000
    // = 0.
    if (taxable <= rebateLimit) return std::max(0.0, t - rebateMax);
    // Keeps the tax from exceeding the income above the limit: at 1210000 the slabs give 61500,
    // but only 10000 is due.
    if (marginalRelief) return std::min(t, taxable - rebateLimit);
    return t;
}

// Any text other than exactly "old_regime" means the new regime; regimeName applies the same test,
// so the name shown matches the rates used.
const TaxRegime& IncomeTaxTable::regime(const QString& taxRegime) const {
    return taxRegime == QLatin1String("old_regime") ? oldRegime : newRegime;
}

// The last table begun by the year wins, so the tables must stay in ascending order. A year before
// the first table, such as 2023, gets the 2024 one.
const IncomeTaxTable& incomeTax(FinancialYear year) {
    const IncomeTaxTable* found = &kIncomeTax.front();
    for (const IncomeTaxTable& t : kIncomeTax)
        if (t.fromYear <= year.startYear) found = &t;
    return *found;
}

const std::vector<IncomeTaxTable>& incomeTaxTables() { return kIncomeTax; }

QString newRegimeLabel(FinancialYear year) {
    return QStringLiteral("New Regime — ") + year.label() + QStringLiteral(" (Rebate ≤₹") +
           lakhs(incomeTax(year).newRegime.rebateLimit) + u')';
}

QString regimeName(const QString& taxRegime) {
    return taxRegime == QLatin1String("old_regime") ? QStringLiteral("old regime") : QStringLiteral("new regime");
}

// The state is trimmed and lower-cased before the comparison, so names in the tables must be lower
// case. A state without a table pays 0.
double professionalTax(const QString& state, const QDate& payMonth, double monthlyGross) {
    const QString s = state.trimmed().toLower();
    const ProfessionalTaxTable* found = nullptr;
    // The search runs on after a match so that a later table replaces an earlier one: in Karnataka
    // a gross of 20000 pays 200 in March 2023 and nothing from April 2023.
    for (const ProfessionalTaxTable& t : kProfessionalTax)
        if (std::find(t.names.begin(), t.names.end(), s) != t.names.end() && t.from <= payMonth) found = &t;
    if (!found) return 0;
    const bool february = payMonth.month() == 2;
    // Bands are tried in ascending order and include their limit: in Maharashtra 10000 pays 175,
    // while 10001 pays 200, or 300 in February.
    for (const ProfessionalTaxBand& b : found->bands)
        if (monthlyGross <= b.upTo) return february ? b.february : b.monthly;
    return 0;
}

const std::vector<ProfessionalTaxTable>& professionalTaxTables() { return kProfessionalTax; }

const StateInsurance& stateInsurance() { return kStateInsurance; }

QDate contributionPeriodStart(const QDate& payMonth) {
    const int m = payMonth.month();
    if (m >= 4 && m <= 9) return QDate(payMonth.year(), 4, 1);
    // January to March belong to the period begun the October before: February 2025 gives 1
    // October 2024.
    return m >= 10 ? QDate(payMonth.year(), 10, 1) : QDate(payMonth.year() - 1, 10, 1);
}

const ProvidentFund& providentFund() { return kProvidentFund; }

double gratuityRate() { return kGratuityRate; }

} // namespace statutory
