/*
 * Turns a month's attendance, leave, advances and salary structure into the amounts of one pay
 * slip, and builds the notes and captions shown with them. Control runs from presentDays to
 * figures, whose result goes to fill once the caller has added the earlier months and the gender
 * that figures leaves unset. Inside fill the earnings are worked first, then the withheld shares
 * in a fixed order, because professional tax reads the provident fund and income tax reads both,
 * and the advance recovery last from what remains. Nothing is kept between calls: the year so far
 * comes in through the Earlier value that earlier() sums from stored slips and entered prior pay.
 * Rates and schedules come from the statutory tables, looked up by the pay month.
 */
#include "services/staff/payroll_calculator.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "services/statutory/statutory_tables.h"
#include "utils/app_exception.h"
#include "utils/round.h"

namespace {

const QString kNegativeWorkingDays = QStringLiteral("Working days per month cannot be below 0.");

// Each component passes through here before it is added to others, so sums are made of whole paise
// and the totals agree with the printed rows.
Money paisa(double rupees) { return Money::of(round2(rupees)); }

double rupees(Money m) { return m.rupees(); }

// Both callers go on to std::clamp between 0 and the working days, which is undefined when the
// upper bound is below the lower, so this has to run before the clamp.
void requireWorkingDays(double workingDays) {
    if (workingDays < 0) throw ValidationException(kNegativeWorkingDays);
}

// A status not listed here, an absence or an unknown word alike, weighs 0 and so pays nothing.
double attendanceWeight(const QString& status) {
    const QString s = status.toUpper();
    if (s == QLatin1String("PRESENT") || s == QLatin1String("ON_DUTY") || s == QLatin1String("LATE")) return 1;
    if (s == QLatin1String("HALF_DAY")) return 0.5;
    return 0;
}

// A contribution rounded up to the whole rupee, from the gross in paise: exact, with no floating
// product near a rupee's edge.
Money roundedUpShare(Money gross, qint64 rateMillionths) {
    // Paise times millionths gives units of which 100 × 1,000,000 make a rupee. A gross of
    // 15,000.50 at 0.75 % is 1,500,050 × 7,500 = 11,250,375,000, or 112.50375 rupees, and becomes
    // 113; a product of exactly 75 rupees stays 75, because one unit less than a rupee is added
    // before the division.
    const qint64 numerator = gross.paise() * rateMillionths;
    const qint64 perRupee = 100LL * 1000000LL;
    const qint64 rupeesUp = numerator <= 0 ? 0 : (numerator + perRupee - 1) / perRupee;
    return Money::fromPaise(rupeesUp * 100);
}

// Rounds rather than truncates, since a decimal rate held as a double may lie just under its true
// value and would lose a millionth. Decimals of a rate past the sixth are dropped.
qint64 millionths(double rate) { return qint64(std::llround(rate * 1000000.0)); }

// A share of a wage to the whole rupee, half a rupee up, from the wage in paise.
Money roundedShare(Money wage, qint64 rateMillionths) {
    // Adding half a rupee before the integer division rounds halves up: 15,000.00 at 8.33 % is
    // exactly 1,249.50 and gives 1,250. A wage of zero or less gives 0.
    const qint64 numerator = wage.paise() * rateMillionths;
    const qint64 perRupee = 100LL * 1000000LL;
    const qint64 rupeesNear = numerator <= 0 ? 0 : (numerator + perRupee / 2) / perRupee;
    return Money::fromPaise(rupeesNear * 100);
}

// A negative amount counts as 0, so a wrong sign in the structure or a limit cannot turn a
// contribution into a credit.
Money wholeRupees(double rupees) { return Money::fromPaise(std::llround(std::max(0.0, rupees)) * 100); }

// The pension is a part of the employer's amount, not an addition to it; whoever totals the
// employer's cost must leave it out.
struct ProvidentFundShares {
    Money employee, pension, employer, insurance;
};

// The fund's wage is basic and DA; under the Code on Social Security the allowances left out of it
// count for what they take beyond its share of the whole pay. "statutory" caps the wage, "actual"
// does not (the pension and insurance always take the capped wage), and "voluntary" adds the
// member's amount to the member's share. The employer pays the member's 12 %, of which the pension
// takes its part.
ProvidentFundShares providentFundShares(const SalaryStructure& s, Money basicAndDa, Money gross,
                                        const statutory::ProvidentFund& pf) {
    Money wage = std::max(Money(), basicAndDa);
    if (pf.excludedAllowancesCap) {
        // With a cap of 0.5, basic and DA of 10,000 in a gross of 30,000 leave 20,000 outside the
        // wage; half the gross is 15,000, so the 5,000 beyond it raises the wage to 15,000. The
        // cap is optional, and a table without one leaves the wage at basic and DA.
        const Money beyond = (gross - wage) - Money::of(round2(gross.rupees() * *pf.excludedAllowancesCap));
        if (beyond > Money()) wage += beyond;
    }
    const Money capped = std::min(wage, Money::of(pf.wageCeiling));
    // The comparison is exact, so any type other than "actual" gets the capped wage.
    const bool actual = s.pfContributionType == QLatin1String("actual");
    ProvidentFundShares out;
    out.employer = roundedShare(actual ? wage : capped, millionths(pf.employeeRate));
    out.employee = out.employer;
    // Added after the member's share was copied from the employer's, so the voluntary amount
    // raises only the member's side and the employer does not match it.
    if (s.pfContributionType == QLatin1String("voluntary")) out.employee += wholeRupees(s.voluntaryPfAmount);
    out.pension = std::min(roundedShare(capped, millionths(pf.pensionRate)), wholeRupees(pf.pensionMax));
    // Keeps the pension within the employer's share, so that the statement, which prints the
    // employer's share less the pension, never comes to a negative line.
    out.pension = std::min(out.pension, out.employer);
    out.insurance = std::min(roundedShare(capped, millionths(pf.insuranceRate)), wholeRupees(pf.insuranceMax));
    return out;
}

// A share whose flag is off in the structure keeps its default zero, so fill can add all of them
// without asking which apply.
struct Withheld {
    ProvidentFundShares pf;
    Money esiEmployee, esiEmployer, pt, tds;
};

// The statutory shares of a slip by the tables of its month.
Withheld withheldFrom(const PaySlip& slip, const SalaryStructure& s, const PayrollCalculator::Figures& f,
                      const PayMonth& month, Money basicAndDa, Money gross) {
    // Must come first: the member's fund share worked here feeds both professional tax and income
    // tax below.
    Withheld w;
    // A month the Code reaches in part is worked by it: the table in force on its last day.
    if (s.isPfApplicable) w.pf = providentFundShares(s, basicAndDa, gross, statutory::providentFund(month.last));
    // Coverage goes by the wage rate, not by a month cut short; once covered in a contribution
    // period, a member stays covered to its end. Below the daily wage the employer pays alone.
    const statutory::StateInsurance& esi = statutory::stateInsurance(month.first);
    // Either condition is enough: a raise above the ceiling in the middle of a contribution period
    // does not end the cover, because an earlier slip of the period has set esiCovered.
    if (s.isEsiApplicable && (PayrollCalculator::wageRate(s) <= esi.wageCeiling || f.earlier.esiCovered)) {
        w.esiEmployer = roundedUpShare(gross, millionths(esi.employerRate));
        // The gross is compared with the daily limit times the days present, in paise: a limit of
        // 100 rupees over 20 days is 200,000 paise, so a gross of exactly 2,000.00 is still
        // exempt. With no present day there is no daily wage to compare and the exemption is not
        // given.
        const bool lowPaid =
            f.presentDays > 0 &&
            gross.paise() <= std::llround(esi.employeeExemptUpToDailyWage * 100.0 * f.presentDays);
        if (!lowPaid) w.esiEmployee = roundedUpShare(gross, millionths(esi.employeeRate));
    }
    if (s.isPtApplicable)
        w.pt = paisa(PayrollCalculator::professionalTax(
            month, {slip.state, f.gender, slip.taxRegime, gross.rupees(), w.pf.employee.rupees(), f.earlier}));
    // Comes after professional tax because that month's amount is one of the inputs to the year's
    // taxable income.
    if (s.isTdsApplicable)
        w.tds = paisa(PayrollCalculator::monthlyTds(slip.taxRegime, month, gross.rupees(), w.pf.employee.rupees(),
                                                    w.pt.rupees(), f.earlier));
    return w;
}

} // namespace

// Surrounding spaces and missing zeros are accepted, so "2026-4" gives the key "2026-04". Text
// that does not split into exactly two parts leaves both flags false and is refused with the rest.
PayMonth PayMonth::parse(const QString& text) {
    const QStringList parts = text.trimmed().split(u'-');
    bool yearOk = false, monthOk = false;
    const int year = parts.size() == 2 ? parts[0].toInt(&yearOk) : 0;
    const int month = parts.size() == 2 ? parts[1].toInt(&monthOk) : 0;
    if (!yearOk || !monthOk || year < 1 || year > 9999 || month < 1 || month > 12)
        throw ValidationException(QStringLiteral("Not a pay month: ") + text);
    PayMonth m;
    m.first = QDate(year, month, 1);
    // Stepping to the next month and back one day finds the last day without a table of month
    // lengths, leap years included.
    m.last = m.first.addMonths(1).addDays(-1);
    m.key = QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
    return m;
}

double PayrollCalculator::presentDays(const std::vector<Day>& days, const std::vector<Leave>& leaves,
                                      const PayMonth& month, double workingDays) {
    requireWorkingDays(workingDays);
    // How much of each day paid leave covers: a leave shorter than its calendar days (a half day)
    // covers each of them in part, and attendance that day pays the rest of it, never more than
    // the whole day.
    QHash<QDate, double> covered;
    double paid = 0;
    for (const Leave& leave : leaves) {
        if (leave.leaveType.toUpper() == QLatin1String("LOP")) continue;
        // The leave is cut to the month first, so one running over a month's end pays here only
        // for its days inside; one wholly outside comes out with its start after its end and is
        // skipped.
        const QDate from = std::max(leave.from, month.first);
        const QDate to = std::min(leave.to, month.last);
        if (from > to) continue;
        const double span = double(from.daysTo(to) + 1);
        // A half-day leave on one date has a span of 1 and counts 0.5; a ten-day leave with four
        // days in this month counts 4.
        const double counted = std::max(0.0, std::min(leave.totalDays, span));
        paid += counted;
        // The counted days are spread evenly over the dates, since the leave does not say which of
        // them was short: 1.5 days over two dates covers each by 0.75.
        for (QDate d = from; d <= to; d = d.addDays(1)) covered[d] = std::min(1.0, covered.value(d) + counted / span);
    }
    for (const Day& day : days) {
        if (day.date < month.first || day.date > month.last) continue;
        const double cover = covered.value(day.date);
        // After a half-day leave the cover is 0.5, so a "PRESENT" record that day adds only the
        // other 0.5.
        const double add = std::min(attendanceWeight(day.status), 1.0 - cover);
        // The small threshold keeps a leftover of floating-point division from counting as
        // attendance.
        if (add <= 1e-9) continue;
        paid += add;
        // Recording the day as covered stops a second full record for the same date from paying it
        // again.
        covered[day.date] = cover + add;
    }
    return std::clamp(paid, 0.0, workingDays);
}

PayrollCalculator::Figures PayrollCalculator::figures(const std::vector<Day>& days, double presentDays,
                                                      const SalaryStructure& structure, Money advanceDue) {
    const double workingDays = double(structure.workingDaysPerMonth);
    requireWorkingDays(workingDays);
    Figures f;
    f.presentDays = presentDays;
    // More present days than working days gives no loss of pay, not a negative one.
    f.lopDays = std::clamp(workingDays - presentDays, 0.0, workingDays);
    f.advanceDue = advanceDue;
    // A structure without a positive standard day falls back to eight hours; wageRate uses the
    // same fallback, and the two have to stay alike.
    const double standard = structure.standardHoursPerDay > 0 ? structure.standardHoursPerDay : 8.0;
    for (const Day& day : days) {
        if (!day.checkIn || !day.checkOut) continue;
        // Integer division drops the seconds of an unfinished minute.
        const qint64 minutes = day.checkIn->msecsTo(*day.checkOut) / 60000;
        // A check-out before the check-in is a mistyped time, not negative work.
        if (minutes <= 0) continue;
        const double hours = double(minutes) / 60.0;
        f.hoursWorked += hours;
        // Overtime is judged day by day, so a short day does not offset a long one: with a
        // standard of 8, days of 10 and 6 hours give 16 hours worked and 2 of overtime.
        if (hours > standard) f.otHours += hours - standard;
    }
    // Applies only when no record gave any time; a single clocked day is enough to make the total
    // rest on the clocked days alone. Overtime stays 0 here.
    if (f.hoursWorked == 0) f.hoursWorked = standard * presentDays;
    return f;
}

Money PayrollCalculator::advanceDue(const std::vector<SalaryAdvance>& advances) {
    Money due;
    for (const SalaryAdvance& a : advances) {
        if (a.isDeleted || a.status != QLatin1String("active")) continue;
        // An instalment of 2,000 against a balance of 1,500 takes 1,500, and a negative figure
        // takes nothing, so one advance cannot reduce what another one is due.
        due += std::max(Money(), std::min(paisa(a.emiAmount), paisa(a.balanceAmount)));
    }
    return due;
}

void PayrollCalculator::fill(PaySlip& slip, const SalaryStructure& s, const Figures& f) {
    const double workingDays = double(s.workingDaysPerMonth);
    // Zero working days would divide by zero; the ratio is then 0, and every component scaled by
    // it comes to 0.
    const double ratio = workingDays > 0 ? f.presentDays / workingDays : 0.0;
    const QString& type = s.salaryType;
    const bool daily = type == QLatin1String("daily_wage");
    const bool hourly = type == QLatin1String("hourly");
    const bool consolidated = type == QLatin1String("consolidated");

    Money basic, grade, da, hra, otPay, lop;
    Money allowances[6];
    Money incentive;
    // The order here is the order in which allowances[0] to allowances[5] are written to the slip
    // below, so a change in one place needs the same change in the other.
    const double allowanceAmounts[6] = {s.conveyance, s.specialAllowance, s.medicalAllowance,
                                        s.childEduAllowance, s.lta, s.nightShiftAllowance};
    // A consolidated salary is one amount that already stands for everything, so its allowances
    // and incentive stay 0.
    if (!consolidated) {
        for (int i = 0; i < 6; ++i) allowances[i] = paisa(allowanceAmounts[i] * ratio);
        incentive = paisa(s.incentiveAmount * ratio);
    }
    // A daily wage earns no overtime; the other types, consolidated included, do.
    if (!daily) otPay = paisa(s.otRatePerHour * f.otHours);
    if (daily) {
        basic = paisa(s.dailyWageRate * f.presentDays);
    } else if (hourly) {
        basic = paisa(s.hourlyRate * f.hoursWorked);
    } else if (consolidated) {
        basic = paisa(s.grossMonthly * ratio);
        // The loss is recorded for the slip but not subtracted from the gross, because basic was
        // already scaled by the days present.
        if (workingDays > 0) lop = paisa(s.grossMonthly / workingDays * f.lopDays);
    } else { // "monthly_fixed" and any other type: component by component
        // HRA is a percentage of basic and DA together: basic 10,000 with DA 20 % and HRA 10 %
        // gives 2,000 and 1,200. Both are worked for the full month and scaled afterwards, so the
        // loss of pay can use the full amounts.
        const double fullDa = s.basicPay * s.daPercent / 100.0;
        const double fullHra = (s.basicPay + fullDa) * s.hraPercent / 100.0;
        double fullGross = s.basicPay + s.gradePay + fullDa + fullHra + s.incentiveAmount;
        for (double a : allowanceAmounts) fullGross += a;
        basic = paisa(s.basicPay * ratio);
        grade = paisa(s.gradePay * ratio);
        da = paisa(fullDa * ratio);
        hra = paisa(fullHra * ratio);
        // A full gross of 26,000 over 26 working days with 2 days lost records a loss of 2,000,
        // while the components above have been paid at 24/26.
        if (workingDays > 0) lop = paisa(fullGross / workingDays * f.lopDays);
    }

    // The gross is what the slip's own rows add up to; the loss of pay is already out of it.
    Money gross = basic + grade + da + hra + otPay + incentive;
    for (Money a : allowances) gross += a;

    // An unreadable pay month throws here, before any field of the slip has been set, so the
    // caller's slip is left as it was.
    const PayMonth month = PayMonth::parse(slip.payMonth);
    const Withheld w = withheldFrom(slip, s, f, month, basic + da, gross);
    const Money epfEmployee = w.pf.employee, eps = w.pf.pension, epfEmployer = w.pf.employer, edli = w.pf.insurance;
    const Money esiEmployee = w.esiEmployee, esiEmployer = w.esiEmployer, pt = w.pt, tds = w.tds;
    const Money withheld = epfEmployee + esiEmployee + pt + tds;
    // Recovery never takes the net pay below 0.
    const Money room = std::max(Money(), gross - withheld);
    // The upper bound is never below 0, as the clamp requires. With a gross of 5,000, 1,000
    // withheld and 6,000 due, the recovery is 4,000 and the net pay 0.
    const Money recovery = std::clamp(f.advanceDue, Money(), room);
    const Money deductions = withheld + recovery;
    // Worked on the basic and DA earned this month, not on the full month's. It is the employer's
    // cost and does not enter the deductions.
    const Money gratuity = paisa(statutory::gratuityRate(month.first) * rupees(basic + da));
    slip.statutoryTablesVersion = statutory::tablesVersion();

    slip.workingDays = s.workingDaysPerMonth;
    slip.presentDays = f.presentDays;
    slip.lopDays = f.lopDays;
    slip.otHours = f.otHours;
    // This and the other fixed values below are written out so that refilling a stored slip leaves
    // no earlier amounts in fields the totals do not count.
    slip.pieceCount = 0;
    slip.basicPay = rupees(basic);
    slip.gradePay = rupees(grade);
    slip.da = rupees(da);
    slip.hra = rupees(hra);
    slip.conveyance = rupees(allowances[0]);
    slip.specialAllowance = rupees(allowances[1]);
    slip.medicalAllowance = rupees(allowances[2]);
    slip.childEduAllowance = rupees(allowances[3]);
    slip.lta = rupees(allowances[4]);
    slip.nightShiftAllowance = rupees(allowances[5]);
    slip.otPay = rupees(otPay);
    slip.incentive = rupees(incentive);
    slip.commission = 0;
    slip.bonus = 0;
    slip.customEarningsJson = QStringLiteral("[]");
    slip.customDeductionsJson = QStringLiteral("[]");
    slip.grossEarnings = rupees(gross);
    slip.lopDeduction = rupees(lop);
    slip.epfEmployee = rupees(epfEmployee);
    slip.esiEmployee = rupees(esiEmployee);
    slip.professionalTax = rupees(pt);
    slip.tds = rupees(tds);
    slip.advanceRecovery = rupees(recovery);
    slip.totalDeductions = rupees(deductions);
    slip.netPay = rupees(gross - deductions);
    slip.epfEmployer = rupees(epfEmployer);
    slip.epfEPS = rupees(eps);
    slip.edli = rupees(edli);
    slip.esiEmployer = rupees(esiEmployer);
    slip.gratuity = rupees(gratuity);
    // The pension is left out because the employer's fund share already contains it.
    slip.totalCTCThisMonth = rupees(gross + epfEmployer + edli + esiEmployer + gratuity);
}

PayrollCalculator::Earlier PayrollCalculator::earlier(const std::vector<PaySlip>& slips, const PayMonth& month,
                                                     const std::vector<PriorPay>& before) {
    const statutory::FinancialYear year = statutory::FinancialYear::of(month.first);
    const QDate period = statutory::contributionPeriodStart(month.first);
    Earlier out;
    for (const PriorPay& p : before) {
        // Prior pay of another tax year is skipped before it is split, since its income and tax
        // have no place in this year's projection.
        if (p.taxYear() != year.startYear) continue;
        const int n = p.months();
        if (n <= 0) continue;
        // Each month's share in paise, the last taking what the division leaves.
        const auto share = [n](double total, int i) {
            // For example, 100.00 over three months is 10,000 paise: 3,333, 3,333 and 3,334.
            const qint64 all = Money::of(total).paise();
            const qint64 each = all / n;
            return Money::fromPaise(i + 1 == n ? all - each * (n - 1) : each);
        };
        for (int i = 0; i < n; ++i) {
            const QDate m = p.from.addMonths(i);
            // The months run forward, so the first one not before the pay month ends the loop.
            // Each share is still a part of the whole stretch; the months cut off are dropped, not
            // spread over the ones kept.
            if (m >= month.first) break;
            const Money gross = share(p.gross, i), pt = share(p.professionalTax, i);
            out.gross += gross;
            out.epf += share(p.providentFund, i);
            out.pt += pt;
            out.tds += share(p.incomeTax, i);
            out.months.push_back({m, p.state, gross, pt});
        }
    }
    out.months.reserve(slips.size());
    for (const PaySlip& slip : slips) {
        if (slip.isDeleted) continue;
        QDate paid;
        try {
            paid = PayMonth::parse(slip.payMonth).first;
        } catch (const ValidationException&) {
            continue; // a slip without a readable month belongs to no year
        }
        // Leaving out the month itself lets a slip be worked again without counting its own
        // earlier figures.
        if (paid >= month.first || statutory::FinancialYear::of(paid).startYear != year.startYear) continue;
        out.gross += Money::of(slip.grossEarnings);
        out.epf += Money::of(slip.epfEmployee);
        out.pt += Money::of(slip.professionalTax);
        out.tds += Money::of(slip.tds);
        out.months.push_back({paid, slip.state, Money::of(slip.grossEarnings), Money::of(slip.professionalTax)});
        // The sums above cover the whole financial year, but insurance cover lasts only for the
        // contribution period, so older slips stop here.
        if (paid < period) continue;
        // A member exempt from the own share for a low daily wage was still covered.
        if (slip.esiEmployee > 0 || slip.esiEmployer > 0) out.esiCovered = true;
    }
    return out;
}

// With no gender given, the general bands apply; with no earlier months, a half-yearly or yearly
// schedule sees only this month's projection.
double PayrollCalculator::professionalTax(const QString& state, const PayMonth& month, double gross) {
    return professionalTax(month, {state, QString(), QString(), gross, 0, Earlier()});
}

double PayrollCalculator::professionalTax(const PayMonth& month, const ProfessionalTaxCase& c) {
    const statutory::ProfessionalTaxSchedule* schedule = statutory::professionalTaxSchedule(c.state, month.first);
    if (!schedule) return 0;
    const bool woman = c.gender == QLatin1String("female");
    const int calendarMonth = month.first.month();
    // Counts this month too: December gives 4, for December to March, and March gives 1.
    const int monthsLeft = 12 - statutory::FinancialYear::monthIndex(month.first) + 1;
    // The earlier months of this state, within [from, before): a member who moved owes each state
    // for the months spent there only.
    const statutory::ProfessionalTaxState* state = statutory::professionalTaxState(c.state);
    struct There {
        Money gross, pt;
        int months = 0;
    };
    // States are compared by their entry in the tables and not by text, so slips that write the
    // same state by name and by code count together.
    const auto there = [&](const QDate& from) {
        There out;
        QSet<QDate> months;
        for (const EarlierMonth& m : c.earlier.months) {
            if (m.month < from || m.month >= month.first || statutory::professionalTaxState(m.state) != state) continue;
            out.gross += m.gross;
            out.pt += m.pt;
            // A set, because two slips of one month add both their amounts but are still one month
            // spent in the state.
            months.insert(m.month);
        }
        out.months = int(months.size());
        return out;
    };
    switch (schedule->basis) {
    case statutory::TaxBasis::Month:
        return schedule->amountFor(c.monthGross, calendarMonth, woman);
    case statutory::TaxBasis::HalfYear: {
        const QDate half = statutory::contributionPeriodStart(month.first);
        const int due = half.month() == 4 ? schedule->dueMonths[0] : schedule->dueMonths[1];
        const int place = (calendarMonth - half.month() + 12) % 12; // 0 for the half's first month
        // Both sides count months from the start of the half, which keeps the order right across
        // the new year. For a half from April due in August, July is at place 3 against 4 and owes
        // nothing yet.
        if (place < (due - half.month() + 12) % 12) return 0;
        const There before = there(half);
        // August is at place 4, so its gross counts for 6 - 4 = 2 months, August and September, on
        // top of what the earlier months of the half paid.
        const double base = before.gross.rupees() + c.monthGross * (6 - place);
        return std::max(0.0, schedule->amountFor(base, 0, woman) - before.pt.rupees());
    }
    case statutory::TaxBasis::Year: {
        // The band is chosen by the year's pay from all states, while the months and tax counted
        // below are this state's alone.
        const double year = c.earlier.gross.rupees() + c.monthGross * monthsLeft;
        const double amount = schedule->amountFor(year, 0, woman);
        const There before = there(statutory::FinancialYear::of(month.first).first());
        const int months = std::min(12, before.months + monthsLeft);
        const double owed = months >= 12 ? amount : std::floor(amount * months / 12.0);
        // For a year's amount of 2,500 over twelve months, each month up to February takes 208,
        // and March takes 2,500 - 11 × 208 = 212. The target is cumulative, so a month in which
        // less was taken is made up on the next slip.
        const double byNow = monthsLeft <= 1 ? owed : std::min(owed, std::floor(amount / 12.0) * (before.months + 1));
        return std::max(0.0, byNow - before.pt.rupees());
    }
    case statutory::TaxBasis::IncomeTax: {
        const statutory::IncomeTaxTable& table = statutory::incomeTax(statutory::FinancialYear::of(month.first));
        const statutory::TaxRegime& regime = table.regime(c.taxRegime);
        // Only the earlier months' professional tax is passed, because this month's is the very
        // amount being worked out.
        const double taxable = regime.taxable(c.earlier.gross.rupees() + c.monthGross * monthsLeft,
                                              c.earlier.epf.rupees() + c.monthEpf * monthsLeft, c.earlier.pt.rupees());
        return taxable > regime.nilSlabLimit() ? schedule->amountFor(taxable, calendarMonth, woman) : 0.0;
    }
    }
    return 0;
}

// Mirrors the full-month pay in fill, before any scaling by attendance; a change to the components
// there has to be made here too, or insurance cover is decided on a different wage than the one
// paid.
double PayrollCalculator::wageRate(const SalaryStructure& s) {
    const double allowances =
        s.conveyance + s.specialAllowance + s.medicalAllowance + s.childEduAllowance + s.lta + s.nightShiftAllowance;
    const double days = double(std::max<qint64>(0, s.workingDaysPerMonth));
    if (s.salaryType == QLatin1String("consolidated")) return s.grossMonthly;
    if (s.salaryType == QLatin1String("daily_wage")) return s.dailyWageRate * days + allowances + s.incentiveAmount;
    if (s.salaryType == QLatin1String("hourly")) {
        const double standard = s.standardHoursPerDay > 0 ? s.standardHoursPerDay : 8.0;
        // Clocked hours play no part: the rate assumes the standard day on every working day, so a
        // short month does not bring a member under the ceiling.
        return s.hourlyRate * standard * days + allowances + s.incentiveAmount;
    }
    const double fullDa = s.basicPay * s.daPercent / 100.0;
    const double fullHra = (s.basicPay + fullDa) * s.hraPercent / 100.0;
    return s.basicPay + s.gradePay + fullDa + fullHra + allowances + s.incentiveAmount;
}

QStringList PayrollCalculator::runNotes(const PayMonth& month, const std::vector<Member>& members) {
    QStringList notes;
    const QString year = statutory::incomeTaxYearNote(statutory::FinancialYear::of(month.first));
    if (!year.isEmpty()) notes << year;
    QStringList asMen;
    for (const Member& m : members) {
        const QString note = statutory::professionalTaxNote(m.state, month.first);
        // Members of the same state produce the same text, so comparing the notes themselves is
        // enough to show it once.
        if (!note.isEmpty() && !notes.contains(note)) notes << note;
        const statutory::ProfessionalTaxSchedule* schedule = statutory::professionalTaxSchedule(m.state, month.first);
        // Only an empty gender is listed, and the names are gathered so that one note covers them
        // all.
        if (schedule && schedule->splitsByGender() && m.gender.isEmpty()) asMen << m.name;
    }
    if (!asMen.isEmpty())
        notes << QStringLiteral("Professional tax is charged as for a man where no gender is recorded: ") +
                     asMen.join(QStringLiteral(", "));
    for (const Member& m : members)
        if (const QString note = priorPayNote(m); !note.isEmpty()) notes << note;
    return notes;
}

QString PayrollCalculator::priorPayNote(const Member& m) {
    if (m.priorPayEntered || !m.joined.isValid() || !m.firstSlip.isValid()) return {};
    // Both dates are moved to the first of their month: someone who joined on the 15th of the
    // month of the first slip has no earlier month to enter and gets no note.
    if (QDate(m.joined.year(), m.joined.month(), 1) >= QDate(m.firstSlip.year(), m.firstSlip.month(), 1)) return {};
    const QLocale english(QLocale::English);
    const QString first = english.toString(m.firstSlip, QStringLiteral("MMMM"));
    // A first slip in March leaves only that month of the year, so its name stands alone instead
    // of "March–March".
    const QString months = m.firstSlip.month() == 3 ? first : first + QStringLiteral("–March");
    // All the texts go into one arg call, which fills the places in a single pass, so a percent
    // sign and digit inside a name are not taken for another place.
    return QStringLiteral("%1 joined on %2; %3 pay before %4 is not entered, so the year's tax is worked on %5 alone")
        .arg(m.name, english.toString(m.joined, QStringLiteral("d MMM yyyy")),
             m.gender == QLatin1String("female") ? QStringLiteral("her") : QStringLiteral("his"),
             english.toString(m.firstSlip, QStringLiteral("MMMM yyyy")), months);
}

double PayrollCalculator::monthlyTds(const QString& taxRegime, const PayMonth& month, double monthGross,
                                     double monthEpf, double monthPt, const Earlier& earlier) {
    const statutory::IncomeTaxTable& table = statutory::incomeTax(statutory::FinancialYear::of(month.first));
    const statutory::TaxRegime& regime = table.regime(taxRegime);
    const int monthsLeft = 12 - statutory::FinancialYear::monthIndex(month.first) + 1;
    const double annualGross = earlier.gross.rupees() + monthGross * monthsLeft;
    const double annualEpf = earlier.epf.rupees() + monthEpf * monthsLeft;
    const double annualPt = earlier.pt.rupees() + monthPt * monthsLeft;
    const double yearsTax = table.yearsTax(taxRegime, regime.taxable(annualGross, annualEpf, annualPt));
    // With a year's tax of 60,000, 20,000 already deducted and 4 months left, the month takes
    // 10,000. If the earlier slips took more than the year's tax, the month takes 0 and nothing is
    // paid back here.
    return std::max(0.0, (yearsTax - earlier.tds.rupees()) / monthsLeft);
}

QString PayrollCalculator::incomeTaxCaption(const QString& taxRegime, const QString& payMonth) {
    QString year;
    try {
        year = statutory::yearName(
            statutory::incomeTaxTableYear(statutory::FinancialYear::of(PayMonth::parse(payMonth).first)));
    } catch (const ValidationException&) {
        // A slip whose month cannot be read still gets a caption, with the regime but no year, so
        // the statement can be printed.
        return QStringLiteral("Income tax (") + statutory::regimeName(taxRegime) + u')';
    }
    return QStringLiteral("Income tax (") + statutory::regimeName(taxRegime) + QStringLiteral(", ") + year + u')';
}
