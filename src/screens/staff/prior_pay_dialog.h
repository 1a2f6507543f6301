#pragma once

#include <QDialog>
#include <vector>

#include "models/prior_pay.h"
#include "models/staff.h"

class AppContext;
class QComboBox;
class QLabel;
class QTableWidget;

// What a member was paid in a tax year before the first slip here: one line per stretch of months
// (this shop's own months before it kept its payroll here, or another employer's as the member
// declares them), with the gross, professional tax and its state, provident fund and income tax.
// Saving replaces that year's lines on the staff record (StaffService::setPriorPay).
class PriorPayDialog : public QDialog {
    Q_OBJECT
public:
    PriorPayDialog(AppContext& context, Staff staff, QWidget* parent = nullptr);

    // The tax year shown, by the calendar year of its April; its lines as the record holds them.
    int year() const { return m_year; }
    void showYear(int startYear);
    int lineCount() const;
    void addLine(const PriorPay& line);
    void removeLine(int index);
    // The lines as typed; a line that does not read is refused by save() with its number.
    std::vector<PriorPay> lines() const;
    // Stores the year's lines; on success the dialog is accepted and staff() is the record written.
    bool save();
    const Staff& staff() const { return m_staff; }
    QString errorText() const;

private:
    QComboBox* monthBox(const QDate& chosen) const;

    AppContext& m_context;
    Staff m_staff;
    int m_year = 0;
    QComboBox* m_years = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_error = nullptr;
};
