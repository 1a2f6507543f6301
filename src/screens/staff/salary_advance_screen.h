#pragma once

#include <QDateTime>
#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "models/salary_advance.h"
#include "models/staff.h"
#include "screens/staff/staff_member_page.h"
#include "widgets/card_list_pages.h"

class AppContext;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The grant of one advance: its amount, an optional purpose, the number of monthly instalments and
// how it is paid out. "Grant" is offered only while the amount is above 0.
class GrantAdvanceDialog : public QDialog {
    Q_OBJECT
public:
    struct Answer {
        double amount = 0;
        std::optional<QString> purpose; // none when blank
        int emis = 3;
        QDateTime date;
        QString mode; // "cash" or "bank_transfer"
    };
    static const std::vector<int>& instalmentChoices();

    // `now` is the device clock's time when the dialog opens: the advance's date.
    GrantAdvanceDialog(const QString& staffName, const QDateTime& now, QWidget* parent = nullptr);

    // "EMI per month: ₹3333.33", or "" while the amount is not above 0.
    QString emiLine() const;
    double amount() const;
    Answer answer() const;

private:
    void refresh();

    QDateTime m_date;
    QLineEdit* m_amount = nullptr;
    QLineEdit* m_purpose = nullptr;
    QComboBox* m_emis = nullptr;
    QComboBox* m_mode = nullptr;
    QLabel* m_emiLine = nullptr;
    QPushButton* m_grant = nullptr;
};

// The salary advances of one member, newest first, each with its instalments repaid and balance;
// holders of "advance_manage" grant new ones. A failed grant shows its text in a snack bar.
class SalaryAdvanceScreen : public StaffMemberPage {
    Q_OBJECT
public:
    SalaryAdvanceScreen(AppContext& context, Staff staff, QWidget* parent = nullptr);

    using Asker = std::function<std::optional<GrantAdvanceDialog::Answer>(QWidget* parent, const QString& staffName,
                                                                          const QDateTime& now)>;
    void setAsker(Asker asker) { m_asker = std::move(asker); }

    void load();
    void grantAdvance();

    bool isLoading() const { return m_pages.stack->state() == LoadingPane::State::busy; }
    const std::vector<SalaryAdvance>& advances() const { return m_advances; }
    QString bodyState() const; // "loading", "list", "empty", "error"

private:
    void rebuild();

    Asker m_asker;
    std::vector<SalaryAdvance> m_advances;

    CardListPages m_pages;
};
