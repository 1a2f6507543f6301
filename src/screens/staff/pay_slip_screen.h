#pragma once

#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include "models/pay_slip.h"

class QLabel;

// One stored pay slip, read only: who it is for, the month's days, the earnings and deductions that
// are above 0 with the slip's own totals, the net pay, and the employer's contributions with the
// month's cost (that card only when the employer's provident fund, state insurance or gratuity is
// above 0). It adds nothing up itself.
class PaySlipScreen : public QWidget {
    Q_OBJECT
public:
    using Line = std::pair<QString, QString>; // label, amount as shown

    explicit PaySlipScreen(PaySlip slip, QWidget* parent = nullptr);

    const PaySlip& slip() const { return m_slip; }
    QString titleText() const;
    // The name, code, designation and (when there is one) department, in order.
    QStringList headerLines() const;
    QString statusText() const;
    // The value above a caption of the header: "Pay Month", "Working Days", "Present Days", "LOP Days".
    QString figure(const QString& caption) const;
    // The rows of "earnings", "deductions" or "employer", in order.
    std::vector<Line> lines(const QString& card) const;
    // "earnings" and "deductions" totals, "net" and "ctc" as shown.
    QString total(const QString& which) const;
    bool hasEmployerCard() const { return m_employer != nullptr; }

    // The amounts' form: "1,23,456.50".
    static QString amount(double value);

private:
    QWidget* buildHeader();
    QWidget* buildCard(const QString& key, const QString& title, const QString& colour, const std::vector<Line>& rows,
                       double total);
    QWidget* buildNet();
    QWidget* buildEmployer(const std::vector<Line>& rows);

    PaySlip m_slip;
    QLabel* m_title = nullptr;
    QWidget* m_employer = nullptr;
};
