#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <limits>
#include <optional>
#include <vector>

#include "utils/app_exception.h"

// The figures of the law that payroll, billing and the returns work by: income tax per year and
// regime, professional tax per state, state insurance, provident fund, gratuity, the GST rates in
// force and the B2CL limit. They live in one data file compiled into the program
// (statutory_tables.json), each entry with the day it starts and where its figures come from, so a
// budget or a state's new schedule is an edit of that file, not of the code. The file is read once,
// on first use from any thread, and checked whole: a file that does not pass is refused with
// TablesError rather than read as zeros.
//
// Every dated list is oldest first; a day takes the last entry that has begun by it, and a day
// before the first entry takes the first.
namespace statutory {

class TablesError : public AppException {
public:
    using AppException::AppException;
};

inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// An income-tax year, April to March, named by the calendar year of its April.
struct FinancialYear {
    int startYear = 0;

    static FinancialYear of(const QDate& day);
    QDate first() const { return QDate(startYear, 4, 1); }
    QDate last() const { return QDate(startYear + 1, 3, 31); }
    // "FY 2026-27", whatever the law calls the year.
    QString label() const;
    // "2026-27".
    QString span() const;
    // The month's place in the year: April 1, March 12.
    static int monthIndex(const QDate& day);
};

// One slab: `rate` on the part of the taxable income above `from`, up to the next slab's `from`.
struct TaxSlab {
    double from;
    double rate;
};

// Above `above`, the tax carries `rate` more.
struct SurchargeBand {
    double above;
    double rate;
};

struct TaxRegime {
    double standardDeduction = 0;
    std::vector<TaxSlab> slabs;
    // Taxable income at or below the limit has up to `rebateMax` of its tax remitted.
    double rebateLimit = 0;
    double rebateMax = 0;
    // Above the limit, the tax never exceeds the income above it.
    bool marginalRelief = false;
    std::vector<SurchargeBand> surcharge; // by `above`, lowest first
    // The old regime also deducts the employee's provident fund (up to the cap) and professional tax.
    bool deductsProvidentFundAndProfessionalTax = false;
    double providentFundCap = 0;

    double taxable(double annualGross, double annualEpf, double annualPt) const;
    // The year's tax on a taxable income, after rebate and relief, before surcharge and cess.
    double tax(double taxable) const;
    // The surcharge on that tax, with marginal relief: tax and surcharge together never exceed what
    // is due at the band's threshold plus the income above it.
    double surchargeOn(double taxable) const;
    // The income up to which no tax is charged at all: the first slab with a rate.
    double nilSlabLimit() const;
};

struct IncomeTaxTable {
    QDate from; // the first day of the first year it holds for, an April 1
    QString yearName; // "FY" or "tax year": what the law of the year calls it
    QString source;
    TaxRegime newRegime;
    TaxRegime oldRegime;
    double cess = 0;

    int fromYear() const { return from.year(); }
    // "old_regime" exactly is the old regime; any other text is the new.
    const TaxRegime& regime(const QString& taxRegime) const;
    // The year's tax with surcharge and cess on a taxable income.
    double yearsTax(const QString& taxRegime, double taxable) const;
};

// The table of the year; years before the first take the first, years after the last the last.
const IncomeTaxTable& incomeTax(FinancialYear year);
// The year whose table `year` is worked by: itself, or the last the file holds for a year past it.
FinancialYear incomeTaxTableYear(FinancialYear year);
const std::vector<IncomeTaxTable>& incomeTaxTables();
// The latest year the file has a table for.
FinancialYear lastIncomeTaxYear();
// The year as its law names it: "FY 2025-26", "tax year 2026-27".
QString yearName(FinancialYear year);
// For a year past the file's last: "Worked by the tables of tax year 2026-27; this version has none
// for 2027-28"; empty for a year the file holds.
QString incomeTaxYearNote(FinancialYear year);
// What a slip of such a year says: "Income tax worked by the tables of tax year 2026-27"; empty for a
// year the file holds.
QString slipIncomeTaxYearNote(FinancialYear year);
// The staff form's choice for the new regime in a year: "New Regime — FY 2026-27 (Rebate ≤₹12L)".
QString newRegimeLabel(FinancialYear year);
// "new regime" or "old regime".
QString regimeName(const QString& taxRegime);

// What a professional-tax schedule's bands are read against.
enum class TaxBasis {
    Month,     // the month's gross, deducted every month
    HalfYear,  // the half-year's gross (April–September, October–March), deducted in its last month
    Year,      // the year's projected gross, spread over the months in whole rupees
    IncomeTax, // a fixed monthly amount once the year's taxable income passes the nil slab
};

// A base up to `upTo` (or below it, when `inclusive` is false) pays `amount`, or `february` in
// February or `lastMonth` in March when the schedule names those.
struct ProfessionalTaxBand {
    double upTo = kUnbounded;
    bool inclusive = true;
    double amount = 0;
    std::optional<double> february;
    std::optional<double> lastMonth;

    bool holds(double base) const { return inclusive ? base <= upTo : base < upTo; }
};

struct ProfessionalTaxSchedule {
    QDate from;
    TaxBasis basis = TaxBasis::Month;
    // A half-yearly schedule's months of deduction, the first half's and the second's (Kerala's
    // August and February, Tamil Nadu's September and March).
    std::array<int, 2> dueMonths{9, 3};
    std::vector<ProfessionalTaxBand> bands;
    std::vector<ProfessionalTaxBand> women; // empty: women pay by `bands`
    QString source;

    // The amount of the band `base` falls in, for the calendar month `month` (1–12).
    double amountFor(double base, int month, bool woman) const;
    bool splitsByGender() const { return !women.empty(); }
};

struct ProfessionalTaxState {
    QString state;
    QStringList names; // lower case: the state's name and its codes
    std::vector<ProfessionalTaxSchedule> schedules;
};

const std::vector<ProfessionalTaxState>& professionalTaxStates();
// The state a name or code (any case) names among those with schedules, or none.
const ProfessionalTaxState* professionalTaxState(const QString& state);
// The schedule in force in the pay month of a state (name or code, any case), or none.
const ProfessionalTaxSchedule* professionalTaxSchedule(const QString& state, const QDate& payMonth);
// "Professional tax for Manipur is not in this version's tables" for a state that levies the tax
// and has no schedule in force that month; empty otherwise.
QString professionalTaxNote(const QString& state, const QDate& payMonth);

struct StateInsurance {
    QDate from;
    double wageCeiling = 0;  // a wage rate at or below which a member is covered
    double employeeRate = 0; // of the month's gross, each share rounded up to the rupee
    double employerRate = 0;
    double employeeExemptUpToDailyWage = 0; // at or below it the employer alone contributes
    QString source;
};
const StateInsurance& stateInsurance(const QDate& day);
// The first month of the contribution period (April–September, October–March) the month is in.
QDate contributionPeriodStart(const QDate& payMonth);

struct ProvidentFund {
    QDate from;
    double wageCeiling = 0; // the wage taken at most by the standard contribution
    double employeeRate = 0;
    double pensionRate = 0; // the employer's share into the pension scheme, of the capped wage
    double pensionMax = 0;
    double insuranceRate = 0; // deposit-linked insurance, the employer's, of the capped wage
    double insuranceMax = 0;
    // When set, the allowances left out of the wage count in it for what they take beyond this
    // share of the whole pay.
    std::optional<double> excludedAllowancesCap;
    QString source;
};
const ProvidentFund& providentFund(const QDate& day);

// The month's gratuity provision, of the wages the Act counts: basic pay and dearness allowance.
double gratuityRate(const QDate& day);

struct GstRateSet {
    QDate from;
    std::vector<double> rates;
    std::vector<double> cessOnlyRates; // in force only for goods that also carry cess
    QString source;
};
const std::vector<GstRateSet>& gstRateSets(); // oldest first
// The rates a product may carry that day (cess-only rates excluded).
std::vector<double> gstRatesInForce(const QDate& day);
// The rates a bill line may be taxed at that day: those, and the ones kept for goods with cess
// (which a product does not record), lowest first.
std::vector<double> gstRatesBillable(const QDate& day);
bool isGstRateInForce(double ratePercent, const QDate& day, bool hasCess = false);
// The first day the rate stopped being in force, when it is not in force on `day` though it was
// before (for goods with cess, counting the rates kept for them); a null date otherwise.
QDate gstRateEndedOn(double ratePercent, const QDate& day, bool hasCess = false);

// The invoice value with tax above which an inter-state bill to an unregistered buyer is B2CL, in
// rupees.
double b2clLimit(const QDate& day);

QString tablesVersion();

} // namespace statutory
