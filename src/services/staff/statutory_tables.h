#pragma once

#include <QDate>
#include <QString>
#include <vector>

// The statutory figures payroll works by, kept as data in this one place: income tax per financial
// year and regime, professional tax per state, and the state-insurance and provident-fund rates.
// A table holds from the year (or month) it names until a later table of the same kind begins, so a
// new budget is one more table at the end of its list; a pay month always finds the table of its
// own year, and slips of past years keep the figures they were worked out by.
namespace statutory {

// An income-tax year, April to March, named by the calendar year of its April.
struct FinancialYear {
    int startYear = 0;

    static FinancialYear of(const QDate& day);
    QDate first() const { return QDate(startYear, 4, 1); }
    QDate last() const { return QDate(startYear + 1, 3, 31); }
    // "FY 2026-27".
    QString label() const;
    // The month's place in the year: April 1, March 12.
    static int monthIndex(const QDate& day);
};

// One slab: `rate` on the part of the taxable income above `from`, up to the next slab's `from`.
struct TaxSlab {
    double from;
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
    // The old regime also deducts the employee's provident fund (up to the cap) and professional tax.
    bool deductsProvidentFundAndProfessionalTax = false;
    double providentFundCap = 0;

    double taxable(double annualGross, double annualEpf, double annualPt) const;
    // The year's tax on a taxable income, after rebate and relief, before cess.
    double tax(double taxable) const;
};

struct IncomeTaxTable {
    int fromYear; // the first financial year (its April's calendar year) the table holds for
    TaxRegime newRegime;
    TaxRegime oldRegime;
    double cess;

    // "old_regime" exactly is the old regime; any other text is the new.
    const TaxRegime& regime(const QString& taxRegime) const;
};

// The table of the year; years before the first table take the first.
const IncomeTaxTable& incomeTax(FinancialYear year);
const std::vector<IncomeTaxTable>& incomeTaxTables();
// The staff form's choice for the new regime in a year: "New Regime — FY 2026-27 (Rebate ≤₹12L)".
QString newRegimeLabel(FinancialYear year);
// "new regime" or "old regime".
QString regimeName(const QString& taxRegime);

// Monthly gross up to `upTo` (the bound in its own band) pays `monthly`, and `february` in February.
struct ProfessionalTaxBand {
    double upTo;
    double monthly;
    double february;
};

struct ProfessionalTaxTable {
    std::vector<QString> names;             // lower case: the state's name and its codes
    QDate from;                             // first pay month the bands hold for
    std::vector<ProfessionalTaxBand> bands; // the last band's `upTo` is unbounded
};

// The month's professional tax of a state (name or code, any case); 0 for a state without one.
double professionalTax(const QString& state, const QDate& payMonth, double monthlyGross);
const std::vector<ProfessionalTaxTable>& professionalTaxTables();

struct StateInsurance {
    double wageCeiling;  // monthly gross at or below which a member is covered
    double employeeRate; // of the month's gross, each share rounded up to the rupee
    double employerRate;
};
const StateInsurance& stateInsurance();
// The first month of the contribution period (April–September, October–March) the month is in.
QDate contributionPeriodStart(const QDate& payMonth);

struct ProvidentFund {
    double wageCeiling; // basic + DA taken at most
    double employeeRate;
    double employerRate;  // the employer's share into the fund itself
    double pensionRate;   // the employer's share into the pension scheme
    double insuranceRate; // deposit-linked insurance, the employer's
};
const ProvidentFund& providentFund();

// The month's gratuity provision, of the basic pay.
double gratuityRate();

} // namespace statutory
