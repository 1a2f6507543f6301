#include "services/staff/payroll_calculator.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "services/statutory/statutory_tables.h"
#include "utils/app_exception.h"
#include "utils/round.h"

namespace {

const QString kNegativeWorkingDays = QStringLiteral("Working days per month cannot be below 0.");

Money paisa(double rupees) { return Money::of(round2(rupees)); }

double rupees(Money m) { return m.rupees(); }

void requireWorkingDays(double workingDays) {
    if (workingDays < 0) throw ValidationException(kNegativeWorkingDays);
}

double attendanceWeight(const QString& status) {
    const QString s = status.toUpper();
    if (s == QLatin1String("PRESENT") || s == QLatin1String("ON_DUTY") || s == QLatin1String("LATE")) return 1;
    if (s == QLatin1String("HALF_DAY")) return 0.5;
    return 0;
}

// A contribution rounded up to the whole rupee, from the gross in paise: exact, with no floating
// product near a rupee's edge.
Money roundedUpShare(Money gross, qint64 rateMillionths) {
    const qint64 numerator = gross.paise() * rateMillionths;
    const qint64 perRupee = 100LL * 1000000LL;
    const qint64 rupeesUp = numerator <= 0 ? 0 : (numerator + perRupee - 1) / perRupee;
    return Money::fromPaise(rupeesUp * 100);
}

qint64 millionths(double rate) { return qint64(std::llround(rate * 1000000.0)); }

} // namespace

PayMonth PayMonth::parse(const QString& text) {
    const QStringList parts = text.trimmed().split(u'-');
    bool yearOk = false, monthOk = false;
    const int year = parts.size() == 2 ? parts[0].toInt(&yearOk) : 0;
    const int month = parts.size() == 2 ? parts[1].toInt(&monthOk) : 0;
    if (!yearOk || !monthOk || year < 1 || year > 9999 || month < 1 || month > 12)
        throw ValidationException(QStringLiteral("Not a pay month: ") + text);
    PayMonth m;
    m.first = QDate(year, month, 1);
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
        const QDate from = std::max(leave.from, month.first);
        const QDate to = std::min(leave.to, month.last);
        if (from > to) continue;
        const double span = double(from.daysTo(to) + 1);
        const double counted = std::max(0.0, std::min(leave.totalDays, span));
        paid += counted;
        for (QDate d = from; d <= to; d = d.addDays(1)) covered[d] = std::min(1.0, covered.value(d) + counted / span);
    }
    for (const Day& day : days) {
        if (day.date < month.first || day.date > month.last) continue;
        const double cover = covered.value(day.date);
        const double add = std::min(attendanceWeight(day.status), 1.0 - cover);
        if (add <= 1e-9) continue;
        paid += add;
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
    f.lopDays = std::clamp(workingDays - presentDays, 0.0, workingDays);
    f.advanceDue = advanceDue;
    const double standard = structure.standardHoursPerDay > 0 ? structure.standardHoursPerDay : 8.0;
    for (const Day& day : days) {
        if (!day.checkIn || !day.checkOut) continue;
        const qint64 minutes = day.checkIn->msecsTo(*day.checkOut) / 60000;
        // A check-out before the check-in is a mistyped time, not negative work.
        if (minutes <= 0) continue;
        const double hours = double(minutes) / 60.0;
        f.hoursWorked += hours;
        if (hours > standard) f.otHours += hours - standard;
    }
    if (f.hoursWorked == 0) f.hoursWorked = standard * presentDays;
    return f;
}

Money PayrollCalculator::advanceDue(const std::vector<SalaryAdvance>& advances) {
    Money due;
    for (const SalaryAdvance& a : advances) {
        if (a.isDeleted || a.status != QLatin1String("active")) continue;
        due += std::max(Money(), std::min(paisa(a.emiAmount), paisa(a.balanceAmount)));
    }
    return due;
}

void PayrollCalculator::fill(PaySlip& slip, const SalaryStructure& s, const Figures& f) {
    const double workingDays = double(s.workingDaysPerMonth);
    const double ratio = workingDays > 0 ? f.presentDays / workingDays : 0.0;
    const QString& type = s.salaryType;
    const bool daily = type == QLatin1String("daily_wage");
    const bool hourly = type == QLatin1String("hourly");
    const bool consolidated = type == QLatin1String("consolidated");

    Money basic, grade, da, hra, otPay, lop;
    Money allowances[6];
    Money incentive;
    const double allowanceAmounts[6] = {s.conveyance, s.specialAllowance, s.medicalAllowance,
                                        s.childEduAllowance, s.lta, s.nightShiftAllowance};
    if (!consolidated) {
        for (int i = 0; i < 6; ++i) allowances[i] = paisa(allowanceAmounts[i] * ratio);
        incentive = paisa(s.incentiveAmount * ratio);
    }
    if (!daily) otPay = paisa(s.otRatePerHour * f.otHours);
    if (daily) {
        basic = paisa(s.dailyWageRate * f.presentDays);
    } else if (hourly) {
        basic = paisa(s.hourlyRate * f.hoursWorked);
    } else if (consolidated) {
        basic = paisa(s.grossMonthly * ratio);
        if (workingDays > 0) lop = paisa(s.grossMonthly / workingDays * f.lopDays);
    } else { // "monthly_fixed" and any other type: component by component
        const double fullDa = s.basicPay * s.daPercent / 100.0;
        const double fullHra = (s.basicPay + fullDa) * s.hraPercent / 100.0;
        double fullGross = s.basicPay + s.gradePay + fullDa + fullHra + s.incentiveAmount;
        for (double a : allowanceAmounts) fullGross += a;
        basic = paisa(s.basicPay * ratio);
        grade = paisa(s.gradePay * ratio);
        da = paisa(fullDa * ratio);
        hra = paisa(fullHra * ratio);
        if (workingDays > 0) lop = paisa(fullGross / workingDays * f.lopDays);
    }

    // The gross is what the slip's own rows add up to; the loss of pay is already out of it.
    Money gross = basic + grade + da + hra + otPay + incentive;
    for (Money a : allowances) gross += a;

    const PayMonth month = PayMonth::parse(slip.payMonth);
    const statutory::ProvidentFund& pf = statutory::providentFund(month.last);
    Money epfEmployee, eps, epfEmployer, edli;
    if (s.isPfApplicable) {
        const double pfWage = std::clamp(rupees(basic + da), 0.0, pf.wageCeiling);
        epfEmployee = paisa(pf.employeeRate * pfWage);
        eps = paisa(pf.pensionRate * pfWage);
        epfEmployer = paisa(pf.employeeRate * pfWage);
        edli = paisa(pf.insuranceRate * pfWage);
    }
    // Once covered in a contribution period, a member stays covered to its end whatever the gross.
    const statutory::StateInsurance& esi = statutory::stateInsurance(month.first);
    Money esiEmployee, esiEmployer;
    if (s.isEsiApplicable && (gross <= Money::of(esi.wageCeiling) || f.earlier.esiCovered)) {
        esiEmployee = roundedUpShare(gross, millionths(esi.employeeRate));
        esiEmployer = roundedUpShare(gross, millionths(esi.employerRate));
    }
    const Money pt = s.isPtApplicable ? paisa(professionalTax(slip.state, month, rupees(gross))) : Money();
    const Money tds = s.isTdsApplicable ? paisa(monthlyTds(slip.taxRegime, month, rupees(gross),
                                                           rupees(epfEmployee), rupees(pt), f.earlier))
                                        : Money();
    const Money withheld = epfEmployee + esiEmployee + pt + tds;
    // Recovery never takes the net pay below 0.
    const Money room = std::max(Money(), gross - withheld);
    const Money recovery = std::clamp(f.advanceDue, Money(), room);
    const Money deductions = withheld + recovery;
    const Money gratuity = paisa(statutory::gratuityRate(month.first) * rupees(basic));

    slip.workingDays = s.workingDaysPerMonth;
    slip.presentDays = f.presentDays;
    slip.lopDays = f.lopDays;
    slip.otHours = f.otHours;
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
    slip.totalCTCThisMonth = rupees(gross + epfEmployer + edli + esiEmployer + gratuity);
}

PayrollCalculator::Earlier PayrollCalculator::earlier(const std::vector<PaySlip>& slips, const PayMonth& month) {
    const statutory::FinancialYear year = statutory::FinancialYear::of(month.first);
    const QDate period = statutory::contributionPeriodStart(month.first);
    Earlier out;
    for (const PaySlip& slip : slips) {
        if (slip.isDeleted) continue;
        QDate paid;
        try {
            paid = PayMonth::parse(slip.payMonth).first;
        } catch (const ValidationException&) {
            continue; // a slip without a readable month belongs to no year
        }
        if (paid >= month.first || statutory::FinancialYear::of(paid).startYear != year.startYear) continue;
        out.gross += Money::of(slip.grossEarnings);
        out.epf += Money::of(slip.epfEmployee);
        out.pt += Money::of(slip.professionalTax);
        out.tds += Money::of(slip.tds);
        if (paid >= period && slip.esiEmployee > 0) out.esiCovered = true;
    }
    return out;
}

double PayrollCalculator::professionalTax(const QString& state, const PayMonth& month, double gross) {
    const statutory::ProfessionalTaxSchedule* schedule = statutory::professionalTaxSchedule(state, month.first);
    if (!schedule || schedule->basis != statutory::TaxBasis::Month) return 0.0;
    return schedule->amountFor(gross, month.first.month(), false);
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
    return std::max(0.0, (yearsTax - earlier.tds.rupees()) / monthsLeft);
}

QString PayrollCalculator::incomeTaxCaption(const QString& taxRegime, const QString& payMonth) {
    QString year;
    try {
        year = statutory::yearName(statutory::FinancialYear::of(PayMonth::parse(payMonth).first));
    } catch (const ValidationException&) {
        return QStringLiteral("Income tax (") + statutory::regimeName(taxRegime) + u')';
    }
    return QStringLiteral("Income tax (") + statutory::regimeName(taxRegime) + QStringLiteral(", ") + year + u')';
}
