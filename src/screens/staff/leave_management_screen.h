#pragma once

#include <QDateTime>
#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "models/staff.h"
#include "models/staff_leave.h"
#include "screens/staff/staff_member_page.h"

class AppContext;
class LoadingPane;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The application for leave of one member: its type, first and last day and an optional reason.
// The day count is that of the calendar days from the first to the last, both counted, as stored.
class ApplyLeaveDialog : public QDialog {
    Q_OBJECT
public:
    struct Answer {
        QString type;
        QDateTime from;
        QDateTime to;
        double days = 0;
        std::optional<QString> reason; // none when blank
    };

    // `now` is the device clock's time the dialog opens at; both days start there.
    explicit ApplyLeaveDialog(const QDateTime& now, QWidget* parent = nullptr);

    // A picked first day after the last moves the last day to it.
    void setFrom(const QDate& day);
    // A day before the first cannot be picked.
    void setTo(const QDate& day);
    const QDateTime& from() const { return m_from; }
    const QDateTime& to() const { return m_to; }
    QString dayCountText() const;
    Answer answer() const;

private:
    void pick(bool from);
    void refresh();

    QDateTime m_from;
    QDateTime m_to;
    QComboBox* m_type = nullptr;
    QPushButton* m_fromButton = nullptr;
    QPushButton* m_toButton = nullptr;
    QLabel* m_count = nullptr;
    QPlainTextEdit* m_reason = nullptr;
};

// The leave page of one member: the calendar year's balance and the history of leaves, applying
// for leave and, for holders of "attendance_manage", approving or rejecting pending leaves. A
// failed application or decision shows its text in a snack bar.
class LeaveManagementScreen : public StaffMemberPage {
    Q_OBJECT
public:
    LeaveManagementScreen(AppContext& context, Staff staff, QWidget* parent = nullptr);

    // How an answer is got: the dialog by default; tests answer in its place.
    using Asker = std::function<std::optional<ApplyLeaveDialog::Answer>(QWidget* parent, const QDateTime& now)>;
    void setAsker(Asker asker) { m_asker = std::move(asker); }

    void load();
    void apply();
    void approve(int index);
    void reject(int index);

    bool isLoading() const;
    bool isBusy() const { return m_busy; }
    const std::optional<StaffLeaveBalance>& balance() const { return m_balance; }
    const std::vector<StaffLeave>& leaves() const { return m_leaves; }

private:
    void decide(int index, bool approve);
    void rebuild();
    QWidget* buildBalance();
    QWidget* buildHistory();

    Asker m_asker;
    std::optional<StaffLeaveBalance> m_balance;
    std::vector<StaffLeave> m_leaves;
    bool m_busy = false;

    LoadingPane* m_body = nullptr;
    QTabWidget* m_tabs = nullptr;
};
