/*
 * Answers payroll and GST questions from the dated tables that `tables()` supplies: income tax
 * with its rebate, surcharge and cess, professional tax, insurance, provident fund, gratuity and
 * GST rates. Most lookups go through `inForce`, which picks the entry that applies on a day, so
 * the lists have to be in ascending order of start date and not empty. For a year's tax,
 * `yearsTax` picks a regime and combines its `tax` and `surchargeOn`. The note functions return an
 * empty text when there is nothing to tell the user.
 */
#include "services/statutory/statutory_tables.h"

#include <algorithm>
#include <cmath>

#include "services/statutory/statutory_tables_loader.h"

namespace statutory {

namespace {

// The last entry begun by `day`, or the first for a day before them all.
template <class T>
const T& inForce(const std::vector<T>& entries, const QDate& day) {
    const T* found = &entries.front();
    // Every later start that is not after `day` replaces the one before: with starts in 2020, 2022
    // and 2025, a day in 2023 gets the 2022 entry.
    for (const T& e : entries)
        if (e.from <= day) found = &e;
    return *found;
}

bool sameRate(double a, double b) { return std::abs(a - b) < 1e-9; }

bool holdsRate(const std::vector<double>& rates, double rate) {
    return std::any_of(rates.begin(), rates.end(), [rate](double r) { return sameRate(r, rate); });
}

// Up to six significant digits without trailing zeros: 700000 gives "7L" and 1275000 gives
// "12.75L".
QString lakhs(double rupees) { return QString::number(rupees / 100000.0, 'g', 6) + u'L'; }

const ProfessionalTaxState* stateOf(const QString& state) {
    // The input is trimmed and lower-cased before the lookup, so `names` has to hold lower-case
    // spellings.
    const QString s = state.trimmed().toLower();
    if (s.isEmpty()) return nullptr;
    for (const ProfessionalTaxState& t : tables().professionalTax)
        if (t.names.contains(s)) return &t;
    return nullptr;
}

} // namespace

// January to March belong to the year begun the April before: 15 February 2025 gives 2024.
FinancialYear FinancialYear::of(const QDate& day) { return {day.month() >= 4 ? day.year() : day.year() - 1}; }

QString FinancialYear::span() const {
    // The end year is cut to two digits and padded with a zero: 2024 gives "2024-25" and 1999
    // gives "1999-00".
    return QStringLiteral("%1-%2").arg(startYear).arg((startYear + 1) % 100, 2, 10, QLatin1Char('0'));
}

QString FinancialYear::label() const { return QStringLiteral("FY ") + span(); }

// April is 1 and March is 12.
int FinancialYear::monthIndex(const QDate& day) { return day.month() >= 4 ? day.month() - 3 : day.month() + 9; }

double TaxRegime::taxable(double annualGross, double annualEpf, double annualPt) const {
    double t = annualGross - standardDeduction;
    // Provident fund counts only up to its cap, and negative inputs count as zero, so neither
    // deduction can raise the taxable income.
    if (deductsProvidentFundAndProfessionalTax)
        t -= std::clamp(annualEpf, 0.0, providentFundCap) + std::max(0.0, annualPt);
    return std::max(0.0, t);
}

double TaxRegime::tax(double taxable) const {
    double t = 0;
    for (std::size_t i = 0; i < slabs.size(); ++i) {
        const double upper = i + 1 < slabs.size() ? slabs[i + 1].from : kUnbounded;
        if (taxable <= slabs[i].from) break;
        // Each slab taxes only the part of the income inside it. With slabs from 0 at 0%, 300 at
        // 5% and 600 at 10%, an income of 700 pays 15 + 10 = 25.
        t += (std::min(taxable, upper) - slabs[i].from) * slabs[i].rate;
    }
    if (taxable <= rebateLimit) return std::max(0.0, t - rebateMax);
    // Just above the rebate limit the tax may not exceed the income over that limit: with a limit
    // of 1000, an income of 1010 and a slab tax of 50, only 10 is due.
    if (marginalRelief) return std::min(t, taxable - rebateLimit);
    return t;
}

double TaxRegime::surchargeOn(double taxable) const {
    // The band the income is in, and the rate of the band below it (0 below the first).
    double below = 0;
    const SurchargeBand* band = nullptr;
    for (const SurchargeBand& b : surcharge) {
        // An income exactly at a threshold still belongs to the band below. Stopping here relies
        // on the bands being in ascending order.
        if (taxable <= b.above) break;
        if (band) below = band->rate;
        band = &b;
    }
    if (!band) return 0;
    const double t = tax(taxable);
    const double atThreshold = tax(band->above) * (1.0 + below);
    // Caps tax and surcharge together at what is due at the threshold plus the income above it. If
    // 110 is due there, the income is 5 higher and its tax is 102, the surcharge is at most 13,
    // even if the band's rate gives 15.3.
    const double relieved = atThreshold + (taxable - band->above) - t;
    return std::max(0.0, std::min(t * band->rate, relieved));
}

double TaxRegime::nilSlabLimit() const {
    for (const TaxSlab& s : slabs)
        if (s.rate > 0) return s.from;
    return kUnbounded;
}

const TaxRegime& IncomeTaxTable::regime(const QString& taxRegime) const {
    // Anything but "old_regime", an empty text included, means the new regime.
    return taxRegime == QLatin1String("old_regime") ? oldRegime : newRegime;
}

double IncomeTaxTable::yearsTax(const QString& taxRegime, double taxable) const {
    const TaxRegime& r = regime(taxRegime);
    // The cess is charged on the tax and the surcharge together.
    return (r.tax(taxable) + r.surchargeOn(taxable)) * (1.0 + cess);
}

const IncomeTaxTable& incomeTax(FinancialYear year) { return inForce(tables().incomeTax, year.first()); }

const std::vector<IncomeTaxTable>& incomeTaxTables() { return tables().incomeTax; }

FinancialYear lastIncomeTaxYear() { return {tables().incomeTax.back().fromYear()}; }

QString yearName(FinancialYear year) {
    return incomeTax(year).yearName + u' ' + year.span();
}

FinancialYear incomeTaxTableYear(FinancialYear year) {
    const FinancialYear last = lastIncomeTaxYear();
    // Only years after the last table are moved back to it; earlier years are returned unchanged.
    return year.startYear > last.startYear ? last : year;
}

QString slipIncomeTaxYearNote(FinancialYear year) {
    const FinancialYear used = incomeTaxTableYear(year);
    if (used.startYear == year.startYear) return {};
    return QStringLiteral("Income tax worked by the tables of ") + yearName(used);
}

QString incomeTaxYearNote(FinancialYear year) {
    const FinancialYear last = lastIncomeTaxYear();
    if (year.startYear <= last.startYear) return {};
    return QStringLiteral("Worked by the tables of %1; this version has none for %2").arg(yearName(last), year.span());
}

QString newRegimeLabel(FinancialYear year) {
    return QStringLiteral("New Regime — ") + year.label() + QStringLiteral(" (Rebate ≤₹") +
           lakhs(incomeTax(year).newRegime.rebateLimit) + u')';
}

QString regimeName(const QString& taxRegime) {
    return taxRegime == QLatin1String("old_regime") ? QStringLiteral("old regime") : QStringLiteral("new regime");
}

double ProfessionalTaxSchedule::amountFor(double base, int month, bool woman) const {
    const std::vector<ProfessionalTaxBand>& list = woman && !women.empty() ? women : bands;
    for (const ProfessionalTaxBand& b : list) {
        if (!b.holds(base)) continue;
        // A February or last-month amount replaces the band's usual one only where the band has
        // it.
        if (month == 2 && b.february) return *b.february;
        if (month == 3 && b.lastMonth) return *b.lastMonth;
        return b.amount;
    }
    // A base that no band holds pays the last band's amount, so the list must not be empty.
    return list.back().amount;
}

const std::vector<ProfessionalTaxState>& professionalTaxStates() { return tables().professionalTax; }

const ProfessionalTaxState* professionalTaxState(const QString& state) { return stateOf(state); }

const ProfessionalTaxSchedule* professionalTaxSchedule(const QString& state, const QDate& payMonth) {
    const ProfessionalTaxState* s = stateOf(state);
    if (!s) return nullptr;
    // Unlike `inForce`, a month before the first schedule finds nothing and gives null.
    const ProfessionalTaxSchedule* found = nullptr;
    for (const ProfessionalTaxSchedule& sch : s->schedules)
        if (sch.from <= payMonth) found = &sch;
    return found;
}

QString professionalTaxNote(const QString& state, const QDate& payMonth) {
    const QString trimmed = state.trimmed();
    if (trimmed.isEmpty()) return {};
    QString name;
    if (const ProfessionalTaxState* s = stateOf(trimmed)) {
        if (professionalTaxSchedule(trimmed, payMonth)) return {};
        name = s->state;
    } else {
        for (const QString& other : tables().professionalTaxWithoutSchedule)
            if (other.compare(trimmed, Qt::CaseInsensitive) == 0) name = other;
    }
    // A state found in neither list gets no note, as its name cannot be confirmed.
    if (name.isEmpty()) return {};
    return QStringLiteral("Professional tax for %1 is not in this version's tables").arg(name);
}

const StateInsurance& stateInsurance(const QDate& day) { return inForce(tables().stateInsurance, day); }

QDate contributionPeriodStart(const QDate& payMonth) {
    const int m = payMonth.month();
    if (m >= 4 && m <= 9) return QDate(payMonth.year(), 4, 1);
    // The halves start in April and October; January to March fall in the half begun the year
    // before, so February 2025 gives 1 October 2024.
    return m >= 10 ? QDate(payMonth.year(), 10, 1) : QDate(payMonth.year() - 1, 10, 1);
}

const ProvidentFund& providentFund(const QDate& day) { return inForce(tables().providentFund, day); }

double gratuityRate(const QDate& day) { return inForce(tables().gratuity, day).value; }

const std::vector<GstRateSet>& gstRateSets() { return tables().gstRates; }

std::vector<double> gstRatesInForce(const QDate& day) { return inForce(tables().gstRates, day).rates; }

std::vector<double> gstRatesBillable(const QDate& day) {
    const GstRateSet& set = inForce(tables().gstRates, day);
    std::vector<double> out = set.rates;
    out.insert(out.end(), set.cessOnlyRates.begin(), set.cessOnlyRates.end());
    // Appending the cess-only rates breaks the order, so the joined list is sorted again.
    std::sort(out.begin(), out.end());
    return out;
}

bool isGstRateInForce(double ratePercent, const QDate& day, bool hasCess) {
    const GstRateSet& set = inForce(tables().gstRates, day);
    return holdsRate(set.rates, ratePercent) || (hasCess && holdsRate(set.cessOnlyRates, ratePercent));
}

QDate gstRateEndedOn(double ratePercent, const QDate& day, bool hasCess) {
    const std::vector<GstRateSet>& sets = tables().gstRates;
    const auto holds = [&](const GstRateSet& set) {
        return holdsRate(set.rates, ratePercent) || (hasCess && holdsRate(set.cessOnlyRates, ratePercent));
    };
    // A null date means that the rate still applies or that no set up to `day` held it.
    if (holds(inForce(sets, day))) return {};
    // The latest start, up to the day, of a set without the rate that follows one with it.
    QDate ended;
    for (std::size_t i = 1; i < sets.size() && sets[i].from <= day; ++i) {
        const bool before = holds(sets[i - 1]);
        const bool now = holds(sets[i]);
        // Only the change from held to not held sets the date: if the second and third sets both
        // lack the rate, the second one's start stays. A return of the rate clears it, so a later
        // ending counts instead.
        if (before && !now) ended = sets[i].from;
        if (now) ended = QDate();
    }
    return ended;
}

double b2clLimit(const QDate& day) { return inForce(tables().b2clLimit, day).value; }

QString tablesVersion() { return tables().version; }

} // namespace statutory
