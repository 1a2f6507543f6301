#include "services/staff/pay_slip_statement.h"

#include <cmath>

#include "services/staff/payroll_calculator.h"
#include "services/statutory/statutory_tables.h"

namespace {

struct Field {
    const char* label;
    double PaySlip::*field;
    bool sharesLoss; // an earning the loss of pay came out of
};

constexpr Field kEarnings[] = {
    {"Basic Pay", &PaySlip::basicPay, true},
    {"Grade Pay", &PaySlip::gradePay, true},
    {"DA", &PaySlip::da, true},
    {"HRA", &PaySlip::hra, true},
    {"Conveyance", &PaySlip::conveyance, true},
    {"Medical", &PaySlip::medicalAllowance, true},
    {"Special", &PaySlip::specialAllowance, true},
    {"Child Edu", &PaySlip::childEduAllowance, true},
    {"LTA", &PaySlip::lta, true},
    {"Night Shift", &PaySlip::nightShiftAllowance, true},
    {"OT Pay", &PaySlip::otPay, false},
    {"Incentive", &PaySlip::incentive, true},
    {"Commission", &PaySlip::commission, false},
    {"Bonus", &PaySlip::bonus, false},
};

Money money(double rupees) { return Money::of(rupees); }

// "3.67", "0.5": a rate of the tables as the slip's labels print it.
QString percent(double rate) { return QString::number(rate * 100.0, 'g', 6); }

QString rupeesText(double rupees) { return QString::number(rupees, 'f', 0); }

QDate monthOf(const PaySlip& slip) {
    try {
        return PayMonth::parse(slip.payMonth).first;
    } catch (const ValidationException&) {
        return {};
    }
}

} // namespace

PaySlipStatement PaySlipStatement::of(const PaySlip& slip) {
    PaySlipStatement out;

    // Earnings, with the loss of pay shared out over the earnings it came out of.
    struct Earned {
        QString label;
        Money amount;
        bool sharesLoss;
    };
    std::vector<Earned> earned;
    Money sharing;
    for (const Field& f : kEarnings) {
        const Money m = money(slip.*f.field);
        if (m <= Money()) continue;
        earned.push_back({QString::fromUtf8(f.label), m, f.sharesLoss});
        if (f.sharesLoss) sharing += m;
    }
    const Money loss = std::max(Money(), money(slip.lopDeduction));
    if (loss > Money() && sharing <= Money()) {
        // Nothing earned to share it over: the month's pay is the loss itself.
        out.earnings.push_back({QStringLiteral("Pay for the month"), loss});
    }
    Money shared;
    int lastSharing = -1;
    for (std::size_t i = 0; i < earned.size(); ++i)
        if (earned[i].sharesLoss) lastSharing = int(i);
    for (std::size_t i = 0; i < earned.size(); ++i) {
        Money amount = earned[i].amount;
        if (loss > Money() && earned[i].sharesLoss && sharing > Money()) {
            // The last share takes what rounding left, so the shares add up to the loss exactly.
            const Money share =
                int(i) == lastSharing
                    ? loss - shared
                    : Money::fromPaise(qint64(std::llround(double(loss.paise()) * double(earned[i].amount.paise()) /
                                                           double(sharing.paise()))));
            shared += share;
            amount += share;
        }
        out.earnings.push_back({earned[i].label, amount});
    }
    if (loss > Money()) out.earnings.push_back({kLossOfPay, Money() - loss});
    for (const Line& l : out.earnings) out.gross += l.amount;

    // Deductions; the income tax always, for the year and regime it names.
    const auto deduct = [&](const QString& label, double rupees, bool always = false) {
        const Money m = money(rupees);
        if (m > Money() || always) out.deductions.push_back({label, m});
    };
    deduct(QStringLiteral("EPF Employee"), slip.epfEmployee);
    deduct(QStringLiteral("ESI Employee"), slip.esiEmployee);
    deduct(QStringLiteral("Prof. Tax"), slip.professionalTax);
    deduct(PayrollCalculator::incomeTaxCaption(slip.taxRegime, slip.payMonth), slip.tds, true);
    deduct(QStringLiteral("Advance Recovery"), slip.advanceRecovery);
    for (const Line& l : out.deductions) out.totalDeductions += l.amount;
    out.netPay = out.gross - out.totalDeductions;

    // The employer's share of the fund is stored with its pension part; the block shows them apart,
    // each with the rate of the tables of the slip's month.
    const QDate month = monthOf(slip);
    const statutory::ProvidentFund& pf = statutory::providentFund(month.isValid() ? month.addMonths(1).addDays(-1) : month);
    const Money eps = money(slip.epfEPS);
    const auto employ = [&](const QString& label, Money m) {
        if (m > Money()) out.employer.push_back({label, m});
    };
    employ(QStringLiteral("EPF Employer (%1%)").arg(percent(pf.employeeRate - pf.pensionRate)),
           money(slip.epfEmployer) - eps);
    employ(QStringLiteral("EPS (%1% capped ₹%2)").arg(percent(pf.pensionRate), rupeesText(pf.pensionMax)), eps);
    employ(QStringLiteral("EDLI (%1%)").arg(percent(pf.insuranceRate)), money(slip.edli));
    employ(QStringLiteral("ESI Employer (%1%)").arg(percent(statutory::stateInsurance(month).employerRate)),
           money(slip.esiEmployer));
    employ(QStringLiteral("Gratuity Provision (%1%)").arg(percent(statutory::gratuityRate(month))),
           money(slip.gratuity));
    for (const Line& l : out.employer) out.employerTotal += l.amount;
    out.costToCompany = out.gross + out.employerTotal;
    out.hasEmployerBlock = slip.epfEmployer > 0 || slip.esiEmployer > 0 || slip.gratuity > 0;
    out.notes << (slip.statutoryTablesVersion.isEmpty()
                      ? QStringLiteral("Worked before the statutory tables carried a version")
                      : QStringLiteral("Statutory tables version ") + slip.statutoryTablesVersion);
    if (month.isValid()) {
        const QString year = statutory::slipIncomeTaxYearNote(statutory::FinancialYear::of(month));
        if (!year.isEmpty()) out.notes << year;
        const QString pt = statutory::professionalTaxNote(slip.state, month);
        if (!pt.isEmpty()) out.notes << pt;
    }
    return out;
}
