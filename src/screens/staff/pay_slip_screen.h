#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include "models/pay_slip.h"
#include "utils/money.h"

class AppContext;
class QPushButton;

// One stored pay slip, read only: who it is for, the month's days, the earnings (at the full month
// with the loss of pay taken off), the deductions with the income-tax year and regime, the net pay,
// and the employer's contributions with the month's cost (that card only when the employer's
// provident fund, state insurance or gratuity is above 0), each card with the total its rows add up
// to. "PDF" saves the same slip as a page to hand to the member.
class PaySlipScreen : public QWidget {
    Q_OBJECT
public:
    using Line = std::pair<QString, QString>; // label, amount as shown

    PaySlipScreen(AppContext& context, PaySlip slip, QWidget* parent = nullptr);

    const PaySlip& slip() const { return m_slip; }
    bool hasEmployerCard() const { return m_employer != nullptr; }
    void exportPdf();

    // The amounts' form: "1,23,456.50", a reduction "−1,294.23".
    static QString amount(double value);
    static QString amount(Money value);

Q_SIGNALS:
    // The PDF has been handed to the file services, or has failed (tests wait on it).
    void pdfEnded();

private:
    QWidget* buildHeader();
    QWidget* buildCard(const QString& key, const QString& title, const QColor& colour, const std::vector<Line>& rows,
                       Money total);
    QWidget* buildNet(Money net);
    QWidget* buildEmployer(const std::vector<Line>& rows, Money total, Money gross, Money ctc);

    AppContext& m_context;
    PaySlip m_slip;
    QPushButton* m_pdf = nullptr;
    QWidget* m_employer = nullptr;
};
