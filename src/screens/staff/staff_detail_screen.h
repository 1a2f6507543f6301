#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "models/pay_slip.h"
#include "models/salary_structure.h"
#include "models/staff.h"

class AppContext;
class LoadingPane;
class QLabel;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

// One member in three tabs: the profile, the structure in force and the twelve latest pay slips.
// It opens the member's edit, structure, leave and advances pages and the slips; holders of
// "staff_manage" get the editing controls. Every figure shown is a stored one. The Aadhaar shows
// masked to its last four digits.
class StaffDetailScreen : public QWidget {
    Q_OBJECT
public:
    StaffDetailScreen(AppContext& context, Staff staff, QWidget* parent = nullptr);

    void load();
    bool isLoading() const;
    const Staff& staff() const { return m_staff; }
    QString titleText() const;
    QTabWidget* tabs() const { return m_tabs; }
    // The value of an info row by its label, or none when the row is not shown.
    std::optional<QString> rowValue(const QString& label) const;
    // Whether an info card of that title is shown.
    bool hasCard(const QString& title) const;
    // A button by its text, or none.
    QPushButton* button(const QString& text) const;
    QPushButton* editButton() const { return m_edit; }
    int slipCount() const { return int(m_slips.size()); }
    // A slip card's label: "month", "days", "net", "status".
    QString slipText(int index, const QString& label) const;
    QString errorText() const;

    void openEdit();
    void openStructure();
    void openLeave();
    void openAdvances();
    void openSlip(int index);

Q_SIGNALS:
    void settled();

private:
    void rebuild();
    QWidget* buildProfile();
    QWidget* buildSalary();
    QWidget* buildSlips();
    void replaceTab(int index, QWidget* page, const QString& title);

    AppContext& m_context;
    Staff m_staff;
    std::optional<SalaryStructure> m_structure;
    std::vector<PaySlip> m_slips;

    QLabel* m_title = nullptr;
    QPushButton* m_edit = nullptr;
    LoadingPane* m_body = nullptr;
    QTabWidget* m_tabs = nullptr;
};
