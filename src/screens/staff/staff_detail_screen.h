#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "models/pay_slip.h"
#include "models/salary_structure.h"
#include "models/staff.h"
#include "screens/staff/staff_member_page.h"

class AppContext;
class LoadingPane;
class QLabel;
class QPushButton;
class QTabWidget;

// One member in three tabs: the profile, the structure in force and the twelve latest pay slips.
// It opens the member's edit, structure, leave and advances pages and the slips; holders of
// "staff_manage" get the editing controls. Every figure shown is a stored one. The Aadhaar shows
// masked to its last four digits.
class StaffDetailScreen : public StaffMemberPage {
    Q_OBJECT
public:
    StaffDetailScreen(AppContext& context, Staff staff, QWidget* parent = nullptr);

    void load();
    bool isLoading() const;
    int slipCount() const { return int(m_slips.size()); }
    QString errorText() const;

    void openEdit();
    void openStructure();
    // What the member was paid in a tax year before the first slip here (staff_manage).
    void openPriorPay();
    void openLeave();
    void openAdvances();
    void openSlip(int index);

private:
    void rebuild();
    QWidget* buildProfile();
    QWidget* buildSalary();
    QWidget* buildSlips();
    void replaceTab(int index, QWidget* page, const QString& title);

    std::optional<SalaryStructure> m_structure;
    std::vector<PaySlip> m_slips;

    QLabel* m_title = nullptr;
    LoadingPane* m_body = nullptr;
    QTabWidget* m_tabs = nullptr;
};
