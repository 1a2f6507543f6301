#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "models/pay_slip.h"
#include "utils/money.h"

// A stored pay slip as the screen and the PDF print it: three blocks whose lines each add up, to
// the paisa, to the total printed under them.
//
// Earnings: a slip with loss of pay shows each earning at the full month's amount and the loss of
// pay as a reduction ("Less: loss of pay"), so the column comes to the gross paid; the full month's
// amounts are the earned ones with the loss shared out in proportion (overtime takes no share).
// Deductions: provident fund, state insurance, professional tax, the income tax with the year and
// regime it was worked out by, and the advance recovery. Employer: the fund's share less the
// pension part, the pension part, the deposit-linked insurance, state insurance and gratuity, with
// their total; the month's cost is the gross plus that total.
struct PaySlipStatement {
    struct Line {
        QString label;
        Money amount; // a reduction is negative
    };

    std::vector<Line> earnings;
    Money gross;
    std::vector<Line> deductions;
    Money totalDeductions;
    Money netPay;
    std::vector<Line> employer;
    Money employerTotal;
    Money costToCompany;
    // False when the slip has no employer's fund, insurance or gratuity.
    bool hasEmployerBlock = false;
    // Printed under the blocks: the version of the statutory tables the slip was worked by, and a
    // professional tax the tables could not work out.
    QStringList notes;

    static inline const QString kLossOfPay = QStringLiteral("Less: loss of pay");

    static PaySlipStatement of(const PaySlip& slip);
};
