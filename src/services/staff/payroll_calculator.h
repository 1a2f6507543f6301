#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "models/pay_slip.h"
#include "models/salary_advance.h"
#include "models/salary_structure.h"
#include "utils/money.h"

// A pay month, "yyyy-MM", with its first and last days.
struct PayMonth {
    QString key; // always "yyyy-MM", whatever padding the text it was read from had
    QDate first;
    QDate last;

    // Throws ValidationException for a text that is not a year and a month from 1 to 12 joined by "-".
    static PayMonth parse(const QString& text);
};

// The arithmetic of a month's pay, with no input or output: the present days of a member from their
// attendance and approved leave, the hours from the clock times, and one pay slip's earnings,
// statutory deductions (provident fund, state insurance, professional tax, income tax), advance
// recovery and the employer's cost.
//
// Every amount of a slip is rounded to the paisa once, and the totals are added from the rounded
// amounts in paise, so that gross less deductions is the net pay exactly and the wage posting built
// from the slips balances.
class PayrollCalculator {
public:
    // One live attendance record of the month.
    struct Day {
        QDate date;
        QString status;
        std::optional<QDateTime> checkIn;
        std::optional<QDateTime> checkOut;
    };
    // One live approved leave that touches the month.
    struct Leave {
        QString leaveType;
        QDate from;
        QDate to;
        double totalDays = 0;
    };
    // What a slip is worked out from besides the structure.
    struct Figures {
        double presentDays = 0;
        double lopDays = 0;
        double hoursWorked = 0;
        double otHours = 0;
        Money advanceDue;
    };

    // Attendance ("PRESENT", "ON_DUTY" and "LATE" 1, "HALF_DAY" 0.5, in any letter case) plus the
    // paid leave within the month (each leave the smaller of its days and its calendar days inside
    // the month; "LOP" leave counts nothing), within 0 and the working days. A day under a paid
    // leave counts once, as leave: its attendance record adds nothing. Negative working days are
    // refused with ValidationException.
    static double presentDays(const std::vector<Day>& days, const std::vector<Leave>& leaves, const PayMonth& month,
                              double workingDays);

    // Loss-of-pay days, hours worked and overtime for a member paid for `presentDays`: hours come
    // from the records with both clock times (whole minutes), overtime from each such day's hours
    // above the standard day; with no clock time at all the member worked the standard day on every
    // present day. Negative working days are refused with ValidationException.
    static Figures figures(const std::vector<Day>& days, double presentDays, const SalaryStructure& structure,
                           Money advanceDue);

    // What the active advances take from this month's pay: each one's instalment, or its balance
    // when less.
    static Money advanceDue(const std::vector<SalaryAdvance>& advances);

    // Sets the slip's attendance figures, earnings, deductions, net pay and employer contributions.
    static void fill(PaySlip& slip, const SalaryStructure& structure, const Figures& figures);

    // The month's professional tax by the state's slabs (name or code, any case); 0 for a state
    // without one.
    static double professionalTax(const QString& state, double monthlyGross);
    // The month's income tax: the year's tax with 4 % cess, over twelve. "old_regime" deducts the
    // standard 50,000, the provident fund (up to 1,50,000) and the professional tax; any other text is
    // the new regime (standard 75,000). Each regime's rebate leaves income up to 5,00,000 (old) or
    // 7,00,000 (new) untaxed. Unrounded.
    static double monthlyTds(const QString& taxRegime, double annualEpf, double annualGross, double annualPt);
};
