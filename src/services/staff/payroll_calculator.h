#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "models/pay_slip.h"
#include "models/prior_pay.h"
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
    // One earlier month of the member's financial year: a slip, or a month of pay entered as paid
    // before the first slip here. A yearly or half-yearly professional tax counts the months of its
    // own state only.
    struct EarlierMonth {
        QDate month; // its first day
        QString state;
        Money gross;
        Money pt;
    };
    // What the member's earlier months of the same financial year add up to (the income tax
    // projects the year from them), whether one of the slips of this month's contribution period
    // (April–September, October–March) paid state insurance, and each month by its state.
    struct Earlier {
        Money gross;
        Money epf;
        Money pt;
        Money tds;
        bool esiCovered = false;
        std::vector<EarlierMonth> months;
    };
    // What a slip is worked out from besides the structure.
    struct Figures {
        double presentDays = 0;
        double lopDays = 0;
        double hoursWorked = 0;
        double otHours = 0;
        Money advanceDue;
        Earlier earlier;
        QString gender; // the member's, where a professional-tax schedule splits by it; empty when unknown
    };
    // What a month's professional tax is worked from.
    struct ProfessionalTaxCase {
        QString state;
        QString gender;
        QString taxRegime;
        double monthGross = 0;
        double monthEpf = 0;
        Earlier earlier;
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

    // The live slips among `slips` of months before `month` in its financial year, summed; a slip
    // of the month itself or of another year counts nothing. The pay entered as paid before the
    // first slip here counts as slips of its state, each stretch shared evenly over its months (to
    // the paisa, its last month taking what is left); its months from `month` on count nothing.
    static Earlier earlier(const std::vector<PaySlip>& slips, const PayMonth& month,
                           const std::vector<PriorPay>& before = {});

    // Sets the slip's attendance figures, earnings, deductions, net pay and employer contributions,
    // by the tables of the slip's pay month.
    static void fill(PaySlip& slip, const SalaryStructure& structure, const Figures& figures);

    // The month's professional tax by the state's schedule in force in the pay month (name or code,
    // any case): a monthly schedule on the month's gross (its February and March amounts in those
    // months); a half-yearly one on the half-year's gross (the state's earlier months of the half
    // and this month's for each month left in it), all of it on the slip of the schedule's month of
    // that half (August for Kerala, September for Tamil Nadu) and nothing before, a later month of
    // the half taking what a rise of the band leaves owing; a yearly one by the state's chart: the
    // year's amount for the year's projected gross (as income tax projects it), times the months
    // spent in the state over twelve, a twelfth of the year's amount rounded down each month and
    // March taking what is left; a fixed monthly amount once the year's taxable income passes the
    // nil slab. A woman pays by the schedule's women's bands where it has them. 0 for a state
    // without a schedule (professionalTaxNote says so).
    static double professionalTax(const PayMonth& month, const ProfessionalTaxCase& c);
    // The same for a man with no earlier slips in the year: a monthly schedule's amount.
    static double professionalTax(const QString& state, const PayMonth& month, double monthlyGross);
    // The month's income tax by the table of the pay month's financial year. The year's income is
    // what the earlier slips paid plus this month's for each month left, this one included (the
    // old regime projects its provident fund and professional tax the same way); the month takes
    // what is left of the year's tax with cess, after the earlier slips' deductions, over the months
    // left, never below 0. Unrounded.
    static double monthlyTds(const QString& taxRegime, const PayMonth& month, double monthGross, double monthEpf,
                             double monthPt, const Earlier& earlier);
    // "Income tax (new regime, tax year 2026-27)": what a slip's deduction was worked out by, the
    // year of the table used named as its law names it (the last year the tables hold, for a month
    // past it).
    static QString incomeTaxCaption(const QString& taxRegime, const QString& payMonth);
    // The state insurance's wage rate of a structure: its gross for a full month, overtime left out.
    static double wageRate(const SalaryStructure& structure);
    // What the payroll screen says about a month's run of these members besides its figures: a year
    // past the tables' last, states whose professional tax the tables lack, members charged as men
    // for want of a gender where the schedule splits by it (each once), and each member who joined
    // before the year's first slip here with nothing entered of the pay before it.
    struct Member {
        QString name;
        QString state;
        QString gender;
        QDate joined{};      // none: not said
        QDate firstSlip{};   // the first month of the year with a slip here, or this month
        bool priorPayEntered = true; // for the year
    };
    // "Arjun Verma joined on 1 Apr 2026; his pay before December 2026 is not entered, so the year's
    // tax is worked on December–March alone", or empty when the member needs no such word.
    static QString priorPayNote(const Member& member);
    static QStringList runNotes(const PayMonth& month, const std::vector<Member>& members);
};
