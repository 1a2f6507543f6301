#include "screens/staff/pay_slip_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/staff/staff_texts.h"

using staff_texts::label;

namespace {

struct Amount {
    const char* label;
    double PaySlip::*field;
};

constexpr Amount kEarnings[] = {
    {"Basic Pay", &PaySlip::basicPay},
    {"Grade Pay", &PaySlip::gradePay},
    {"DA", &PaySlip::da},
    {"HRA", &PaySlip::hra},
    {"Conveyance", &PaySlip::conveyance},
    {"Medical", &PaySlip::medicalAllowance},
    {"Special", &PaySlip::specialAllowance},
    {"Child Edu", &PaySlip::childEduAllowance},
    {"LTA", &PaySlip::lta},
    {"Night Shift", &PaySlip::nightShiftAllowance},
    {"OT Pay", &PaySlip::otPay},
    {"Incentive", &PaySlip::incentive},
    {"Commission", &PaySlip::commission},
    {"Bonus", &PaySlip::bonus},
};

constexpr Amount kDeductions[] = {
    {"LOP Deduction", &PaySlip::lopDeduction}, {"EPF Employee", &PaySlip::epfEmployee},
    {"ESI Employee", &PaySlip::esiEmployee},   {"Prof. Tax", &PaySlip::professionalTax},
    {"TDS", &PaySlip::tds},                    {"Advance Recovery", &PaySlip::advanceRecovery},
};

// The percentages are labels only; the amounts are the slip's own.
constexpr Amount kEmployer[] = {
    {"EPF Employer (3.67%)", &PaySlip::epfEmployer},     {"EPS (8.33% capped ₹1250)", &PaySlip::epfEPS},
    {"EDLI (0.5%)", &PaySlip::edli},                     {"ESI Employer (3.25%)", &PaySlip::esiEmployer},
    {"Gratuity Provision (4.81%)", &PaySlip::gratuity},
};

template <std::size_t N>
std::vector<PaySlipScreen::Line> shown(const PaySlip& slip, const Amount (&amounts)[N]) {
    std::vector<PaySlipScreen::Line> out;
    for (const Amount& a : amounts)
        if (slip.*a.field > 0) out.emplace_back(QString::fromUtf8(a.label), PaySlipScreen::amount(slip.*a.field));
    return out;
}

QFrame* card(QWidget* parent, const char* name) {
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid #E0E0E0; border-radius: 10px; }")
                         .arg(QString::fromLatin1(name)));
    return f;
}

} // namespace

QString PaySlipScreen::amount(double value) { return staff_texts::money(value, false); }

PaySlipScreen::PaySlipScreen(PaySlip slip, QWidget* parent) : QWidget(parent), m_slip(std::move(slip)) {
    setObjectName(QStringLiteral("PaySlipScreen"));
    auto* outer = new QVBoxLayout(this);
    m_title = staff_texts::pageTitle(QStringLiteral("Pay Slip — ") + m_slip.payMonth, this);
    outer->addLayout(staff_texts::pageBar(this, m_title));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->addWidget(buildHeader());
    auto* pair = new QHBoxLayout;
    pair->addWidget(buildCard(QStringLiteral("earnings"), QStringLiteral("Earnings"), QStringLiteral("#2E7D32"),
                              shown(m_slip, kEarnings), m_slip.grossEarnings),
                    1);
    pair->addWidget(buildCard(QStringLiteral("deductions"), QStringLiteral("Deductions"), QStringLiteral("#C62828"),
                              shown(m_slip, kDeductions), m_slip.totalDeductions),
                    1);
    column->addLayout(pair);
    column->addWidget(buildNet());
    if (m_slip.epfEmployer > 0 || m_slip.esiEmployer > 0 || m_slip.gratuity > 0)
        column->addWidget(buildEmployer(shown(m_slip, kEmployer)));
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
}

QWidget* PaySlipScreen::buildHeader() {
    QFrame* header = card(this, "headerCard");
    auto* column = new QVBoxLayout(header);
    auto* top = new QHBoxLayout;
    auto* who = new QVBoxLayout;
    auto* name = label(m_slip.staffName, header, "headerLine");
    name->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800;"));
    who->addWidget(name);
    who->addWidget(label(m_slip.employeeCode, header, "headerLine"));
    who->addWidget(label(m_slip.designation, header, "headerLine"));
    if (m_slip.department) who->addWidget(label(*m_slip.department, header, "headerLine"));
    top->addLayout(who, 1);
    const bool paid = m_slip.paymentStatus == QLatin1String("paid");
    top->addWidget(staff_texts::badge(m_slip.paymentStatus.toUpper(),
                                      paid ? QColor(0x2E, 0x7D, 0x32) : QColor(0xEF, 0x6C, 0x00), header, "status"),
                   0, Qt::AlignTop);
    column->addLayout(top);
    auto* rule = new QFrame(header);
    rule->setFrameShape(QFrame::HLine);
    column->addWidget(rule);
    auto* figures = new QHBoxLayout;
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("Pay Month"), m_slip.payMonth},
        {QStringLiteral("Working Days"), QString::number(m_slip.workingDays)},
        {QStringLiteral("Present Days"), QString::number(m_slip.presentDays, 'f', 1)},
        {QStringLiteral("LOP Days"), QString::number(m_slip.lopDays, 'f', 1)},
    };
    for (const auto& [caption, value] : values) {
        auto* cell = new QVBoxLayout;
        QLabel* v = label(value, header);
        v->setObjectName(QStringLiteral("figure:") + caption);
        v->setStyleSheet(QStringLiteral("font-weight: 800;"));
        cell->addWidget(v, 0, Qt::AlignHCenter);
        QLabel* c = label(caption, header);
        c->setStyleSheet(QStringLiteral("font-size: 11px; color: #616161;"));
        cell->addWidget(c, 0, Qt::AlignHCenter);
        figures->addLayout(cell, 1);
    }
    column->addLayout(figures);
    return header;
}

QWidget* PaySlipScreen::buildCard(const QString& key, const QString& title, const QString& colour,
                                  const std::vector<Line>& rows, double total) {
    QFrame* box = card(this, "amountCard");
    box->setProperty("card", key);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel* band = label(title, box);
    band->setStyleSheet(QStringLiteral("background: %1; color: %2; font-weight: 800; padding: 8px;")
                            .arg(QColor(colour).lighter(185).name(), colour));
    column->addWidget(band);
    for (const Line& line : rows) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(8, 4, 8, 4);
        row->addWidget(label(line.first, box, "lineLabel"), 1);
        row->addWidget(label(line.second, box, "lineAmount"));
        column->addLayout(row);
    }
    column->addStretch(1);
    auto* footer = new QFrame(box);
    footer->setStyleSheet(QStringLiteral("background: %1;").arg(QColor(colour).lighter(185).name()));
    auto* foot = new QHBoxLayout(footer);
    QLabel* caption = label(QStringLiteral("Total"), footer);
    caption->setStyleSheet(QStringLiteral("font-weight: 800;"));
    foot->addWidget(caption, 1);
    QLabel* sum = label(amount(total), footer);
    sum->setObjectName(QStringLiteral("total:") + key);
    sum->setStyleSheet(QStringLiteral("font-weight: 800; color: %1;").arg(colour));
    foot->addWidget(sum);
    column->addWidget(footer);
    return box;
}

QWidget* PaySlipScreen::buildNet() {
    QFrame* box = card(this, "netCard");
    auto* row = new QHBoxLayout(box);
    row->addWidget(label(QStringLiteral("👛"), box));
    auto* words = new QVBoxLayout;
    QLabel* head = label(QStringLiteral("Net Pay"), box);
    head->setStyleSheet(QStringLiteral("font-weight: 800;"));
    words->addWidget(head);
    words->addWidget(label(QStringLiteral("(Gross - Deductions)"), box));
    row->addLayout(words, 1);
    QLabel* net = label(QStringLiteral("₹") + amount(m_slip.netPay), box, "total:net");
    net->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 800; color: #1A237E;"));
    row->addWidget(net);
    return box;
}

QWidget* PaySlipScreen::buildEmployer(const std::vector<Line>& rows) {
    QFrame* box = card(this, "employerCard");
    box->setProperty("card", QStringLiteral("employer"));
    auto* column = new QVBoxLayout(box);
    QLabel* head = label(QStringLiteral("Employer Contributions (CTC)"), box);
    head->setStyleSheet(QStringLiteral("font-weight: 800;"));
    column->addWidget(head);
    auto* rule = new QFrame(box);
    rule->setFrameShape(QFrame::HLine);
    column->addWidget(rule);
    for (const Line& line : rows) {
        auto* row = new QHBoxLayout;
        row->addWidget(label(line.first, box, "lineLabel"), 1);
        row->addWidget(label(line.second, box, "lineAmount"));
        column->addLayout(row);
    }
    auto* closing = new QFrame(box);
    closing->setStyleSheet(QStringLiteral("background: #EEEEEE; border-radius: 6px;"));
    auto* row = new QHBoxLayout(closing);
    QLabel* caption = label(QStringLiteral("Total CTC This Month"), closing);
    caption->setStyleSheet(QStringLiteral("font-weight: 800;"));
    row->addWidget(caption, 1);
    QLabel* ctc = label(QStringLiteral("₹") + amount(m_slip.totalCTCThisMonth), closing, "total:ctc");
    ctc->setStyleSheet(QStringLiteral("font-weight: 800;"));
    row->addWidget(ctc);
    column->addWidget(closing);
    m_employer = box;
    return box;
}

QString PaySlipScreen::titleText() const { return m_title->text(); }

QStringList PaySlipScreen::headerLines() const {
    QStringList out;
    for (const QLabel* l : findChildren<QLabel*>(QStringLiteral("headerLine"))) out << l->text();
    return out;
}

QString PaySlipScreen::statusText() const {
    const auto* l = findChild<QLabel*>(QStringLiteral("status"));
    return l ? l->text() : QString();
}

QString PaySlipScreen::figure(const QString& caption) const {
    const auto* l = findChild<QLabel*>(QStringLiteral("figure:") + caption);
    return l ? l->text() : QString();
}

std::vector<PaySlipScreen::Line> PaySlipScreen::lines(const QString& which) const {
    std::vector<Line> out;
    for (const QFrame* box : findChildren<QFrame*>()) {
        if (box->property("card").toString() != which) continue;
        const QList<QLabel*> labels = box->findChildren<QLabel*>(QStringLiteral("lineLabel"));
        const QList<QLabel*> amounts = box->findChildren<QLabel*>(QStringLiteral("lineAmount"));
        for (int i = 0; i < labels.size() && i < amounts.size(); ++i) out.emplace_back(labels[i]->text(), amounts[i]->text());
    }
    return out;
}

QString PaySlipScreen::total(const QString& which) const {
    const auto* l = findChild<QLabel*>(QStringLiteral("total:") + which);
    return l ? l->text() : QString();
}
