/*
 * Edits the earlier pay of one member, one tax year at a time, in a table with a row per stretch
 * of months. showYear() fills the table from the text on the staff record, lines() reads the rows
 * back into PriorPay values, and save() hands them to the staff service together with the year
 * shown. m_year ties these together: it decides which lines are loaded, which months the boxes
 * offer and which year is written. Until save() succeeds, typed values live only in the table's
 * cells.
 */
#include "screens/staff/prior_pay_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "providers/app_context.h"
#include "providers/staff_services.h"
#include "services/staff/staff_service.h"
#include "utils/app_exception.h"
#include "utils/clock.h"

namespace {

// The order is that of the header labels set in the constructor, and Columns, being last, is the
// column count. A new column goes before it and needs a label at the same place.
enum Column { From, To, Employer, State, Gross, ProfessionalTax, ProvidentFund, IncomeTax, Columns };

// The tax year starts in April and is named by the calendar year of that April: 15 February 2025
// gives 2024, 1 April 2025 gives 2025.
int taxYearOf(const QDate& day) { return day.month() >= 4 ? day.year() : day.year() - 1; }

// 2024 gives "2024-25"; the padding to two digits makes 2099 "2099-00" rather than "2099-0".
QString yearText(int y) { return QStringLiteral("%1-%2").arg(y).arg((y + 1) % 100, 2, 10, QLatin1Char('0')); }

// Zero is shown as a blank cell, and lines() reads a blank cell as zero, so an untouched amount
// survives the round trip.
QString amountText(double v) { return v == 0 ? QString() : QString::number(v, 'f', 2); }

} // namespace

PriorPayDialog::PriorPayDialog(AppContext& context, Staff staff, QWidget* parent)
    : QDialog(parent), m_context(context), m_staff(std::move(staff)) {
    setObjectName(QStringLiteral("PriorPayDialog"));
    setWindowTitle(QStringLiteral("Pay Before This Program — ") + m_staff.name);
    auto* column = new QVBoxLayout(this);
    auto* hint = new QLabel(
        QStringLiteral("What was paid in the tax year before the first slip here: this shop's own months, and another "
                       "employer's salary and tax as the member declares them. The year's income tax and professional "
                       "tax count these months as earlier slips. End a line with September where a half-yearly tax "
                       "was deducted in it."),
        this);
    hint->setWordWrap(true);
    column->addWidget(hint);
    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(new QLabel(QStringLiteral("Tax year"), this));
    m_years = new QComboBox(this);
    m_years->setObjectName(QStringLiteral("year"));
    const int current = taxYearOf(m_context.clock().now().date());
    // The current tax year and the two before it, newest first. The start year travels as item
    // data, which showYear() and the change handler look up.
    for (int y = current; y >= current - 2; --y) m_years->addItem(yearText(y), y);
    yearRow->addWidget(m_years);
    yearRow->addStretch(1);
    column->addLayout(yearRow);

    m_table = new QTableWidget(0, Columns, this);
    m_table->setObjectName(QStringLiteral("lines"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("From"), QStringLiteral("To"),
                                        QStringLiteral("Employer (blank: this shop)"), QStringLiteral("State"),
                                        QStringLiteral("Gross"), QStringLiteral("Prof. Tax"), QStringLiteral("PF"),
                                        QStringLiteral("Income Tax")});
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    column->addWidget(m_table, 1);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Add Line"), this);
    auto* remove = new QPushButton(QStringLiteral("Remove Line"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* saveButton = new QPushButton(QStringLiteral("Save"), this);
    saveButton->setObjectName(QStringLiteral("save"));
    saveButton->setDefault(true);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);
    column->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] {
        PriorPay line;
        // A new line covers only April of the year shown until its boxes are changed.
        line.from = QDate(m_year, 4, 1);
        line.to = line.from;
        line.state = m_staff.state;
        addLine(line);
    });
    connect(remove, &QPushButton::clicked, this, [this] { removeLine(m_table->currentRow()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    // Connected only after the years are filled, since adding the first item already changes the
    // current index and showYear() needs the table and the error label. The first year is
    // therefore shown by the direct call below.
    connect(m_years, &QComboBox::currentIndexChanged, this, [this](int i) { showYear(m_years->itemData(i).toInt()); });
    resize(900, 360);
    showYear(current);
}

// Offers April of m_year to March of the next year, each item carrying the first day of its month.
// Only an exact match with chosen is selected, so callers pass a first of the month within that
// year; otherwise the box stays on April. The box is made without a parent because setCellWidget()
// gives it to the table.
QComboBox* PriorPayDialog::monthBox(const QDate& chosen) const {
    auto* box = new QComboBox;
    const QLocale english(QLocale::English);
    for (int i = 0; i < 12; ++i) {
        const QDate m = QDate(m_year, 4, 1).addMonths(i);
        box->addItem(english.toString(m, QStringLiteral("MMM yyyy")), m);
        if (m == chosen) box->setCurrentIndex(i);
    }
    return box;
}

void PriorPayDialog::showYear(int startYear) {
    // Set before any row is added, as monthBox() builds its months from it.
    m_year = startYear;
    if (const int i = m_years->findData(startYear); i >= 0 && i != m_years->currentIndex()) {
        // Without the blocker, moving the box to the year would call showYear() a second time
        // through its change signal.
        const QSignalBlocker quiet(m_years);
        m_years->setCurrentIndex(i);
    }
    m_table->setRowCount(0);
    for (const PriorPay& p : PriorPay::fromText(m_staff.priorPay))
        if (p.taxYear() == startYear) addLine(p);
    m_error->hide();
}

int PriorPayDialog::lineCount() const { return m_table->rowCount(); }

void PriorPayDialog::addLine(const PriorPay& line) {
    const int r = m_table->rowCount();
    m_table->insertRow(r);
    m_table->setCellWidget(r, From, monthBox(line.from));
    m_table->setCellWidget(r, To, monthBox(line.to));
    m_table->setItem(r, Employer, new QTableWidgetItem(line.employer));
    m_table->setItem(r, State, new QTableWidgetItem(line.state));
    m_table->setItem(r, Gross, new QTableWidgetItem(amountText(line.gross)));
    m_table->setItem(r, ProfessionalTax, new QTableWidgetItem(amountText(line.professionalTax)));
    m_table->setItem(r, ProvidentFund, new QTableWidgetItem(amountText(line.providentFund)));
    m_table->setItem(r, IncomeTax, new QTableWidgetItem(amountText(line.incomeTax)));
}

void PriorPayDialog::removeLine(int index) {
    // currentRow() is -1 when no cell is current, and that is ignored here.
    if (index >= 0 && index < m_table->rowCount()) m_table->removeRow(index);
}

// Reads every row in table order and throws at the first amount that is not a number, so a caller
// gets all the lines or none.
std::vector<PriorPay> PriorPayDialog::lines() const {
    std::vector<PriorPay> out;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const auto text = [&](int c) {
            const QTableWidgetItem* item = m_table->item(r, c);
            return item ? item->text().trimmed() : QString();
        };
        const auto amount = [&](int c) {
            const QString shown = text(c);
            const QString t = QString(shown).remove(u',');
            if (t.isEmpty()) return 0.0;
            bool ok = false;
            const double v = t.toDouble(&ok);
            if (!ok) throw ValidationException(QStringLiteral("Line %1: \"%2\" is not an amount.").arg(r + 1).arg(shown));
            return v;
        };
        PriorPay p;
        // The unchecked cast relies on addLine() being the one place that inserts rows, as it puts
        // a combo box in both month cells.
        p.from = static_cast<QComboBox*>(m_table->cellWidget(r, From))->currentData().toDate();
        p.to = static_cast<QComboBox*>(m_table->cellWidget(r, To))->currentData().toDate();
        p.employer = text(Employer);
        p.state = text(State);
        p.gross = amount(Gross);
        p.professionalTax = amount(ProfessionalTax);
        p.providentFund = amount(ProvidentFund);
        p.incomeTax = amount(IncomeTax);
        out.push_back(p);
    }
    return out;
}

bool PriorPayDialog::save() {
    try {
        // lines() runs inside the try, so an unreadable amount and a refusal by the service both
        // end up in the error label. m_staff changes only once the call has returned; on failure
        // the dialog stays open with its rows as typed.
        m_staff = m_context.staff().staff().setPriorPay(m_staff.staffId, m_year, lines());
    } catch (const AppException& e) {
        m_error->setText(e.message());
        m_error->show();
        return false;
    }
    accept();
    return true;
}

// isHidden() looks at the label's own state, so the text is also returned while the dialog itself
// is not on screen.
QString PriorPayDialog::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }
