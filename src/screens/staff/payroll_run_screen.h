#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "models/bank_account.h"
#include "models/pay_slip.h"
#include "models/payroll_run.h"
#include "screens/staff/staff_texts.h"
#include "services/staff/payroll_service.h"
#include "services/documents/workbook.h"
#include "widgets/card_list_pages.h"
#include "widgets/confirmation_dialog.h"

class AppContext;
class PayrollService;
class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// The month's payroll: a month up to the current one, its run's totals and status, its slips as a
// table in a window from 1000 px wide and as cards below, and the steps by status and key: calculate
// (no run or a draft, "payroll_run"), finalize (a draft, "payroll_run"), mark disbursed (a
// finalized run, "payroll_disburse"). One step runs at a time; each asks first, and a disbursal
// first asks which account pays: one of the shop's bank accounts (offered first), cash in hand, or
// a bank account with part of the pay in cash. After a calculation
// the members paid for no day are listed. The slips export as a workbook and as a PDF register; a
// slip opens its pay slip.
class PayrollRunScreen : public QWidget {
    Q_OBJECT
public:
    // Asks before a step; true to go on.
    using Confirm = std::function<bool(QWidget* parent, const ConfirmationDialog::Options& options)>;
    // What the disbursal offers to pay from: the run's net pay and the shop's active bank accounts.
    struct PaymentChoice {
        double netPay = 0;
        std::vector<BankAccount> banks;
    };
    // Asks where the net pay comes from; none to stop.
    using ChoosePayment =
        std::function<std::optional<PayrollService::Payment>(QWidget* parent, const PaymentChoice& choice)>;
    // The pay-from dialog: a bank account first where the shop has one, then "Cash in Hand"; with a
    // bank account, the part paid in cash (0 unless typed).
    static std::optional<PayrollService::Payment> askPayment(QWidget* parent, const PaymentChoice& choice);

    static inline const QString kNoStaff = QStringLiteral("No active staff found");

    explicit PayrollRunScreen(AppContext& context, QWidget* parent = nullptr);

    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    void setChoosePayment(ChoosePayment choose) { m_choosePayment = std::move(choose); }

    QString monthKey() const;
    QString monthTitle() const; // "March 2025"
    // Shows the month of `day`, up to the current one, and loads it.
    void selectMonth(const QDate& day);
    void previousMonth();
    void nextMonth();
    void load();

    void calculate();
    void finalize();
    void disburse();
    void openSlip(int index);
    void exportExcel();
    void exportPdf();

    bool isLoading() const { return m_pages.stack->state() == LoadingPane::State::busy; }
    bool isCalculating() const { return m_calculating; }
    bool isBusy() const { return m_busy; }
    const std::optional<PayrollRun>& run() const { return m_run; }
    const std::vector<PaySlip>& slips() const { return m_slips; }

    // "loading", "cards", "empty", "error" or "table".
    QString bodyState() const;
    QString errorText() const;
    int cardCount() const { return m_pages.cardCount(); }
    // What the month's figures were worked by, where it needs saying: a year past the tables', a
    // state without a schedule, members charged as men for want of a gender. Empty when all is plain.
    QStringList notes() const { return m_notes; }

    // The exports as handed to the export helper.
    QString excelTitle() const;
    std::vector<WorkbookRow> excelRows() const;
    QString excelSummary() const;
    QString pdfTitle() const;
    QString pdfSubtitle() const;
    std::vector<QStringList> pdfRows() const;
    QString pdfFooter() const;

    // "₹1,23,456.50": two decimals with Indian grouping.
    static QString screenMoney(double value);

Q_SIGNALS:
    // A load or a step has ended (tests wait on it).
    void settled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Calculated;
    // What a step on the run answers: the run as it stands after it, and its slips where it changed them.
    struct Stepped {
        PayrollRun run;
        std::optional<std::vector<PaySlip>> slips;
    };

    void buildTitleBar(QVBoxLayout* outer);
    void buildMonthBar(QVBoxLayout* outer);
    void buildSummary(QVBoxLayout* outer);
    void buildActions(QVBoxLayout* outer);
    void buildBody(QVBoxLayout* outer);
    void refreshMonth();
    void refreshSummary();
    void showNotes(QStringList notes);
    // Works the month's notes out again from the active staff, in the background.
    void refreshNotes();
    void refreshActions();
    // Shows the slips held again (at the width of now), unless a load runs or failed.
    void refreshBody();
    void showSlips();
    void fillTable();
    void fillCards();
    void pickMonth();
    void warnZeroAttendance();
    bool ask(const QString& title, const QString& message);
    // Asks, then runs `work` on the run shown (one step at a time) and shows what it answers.
    void step(const QString& title, const QString& message, const QString& done,
              std::function<Stepped(PayrollService*, const QString& runId)> work);
    bool wide() const;

    AppContext& m_context;
    Confirm m_confirm;
    ChoosePayment m_choosePayment = &PayrollRunScreen::askPayment;
    QDate m_month;
    std::optional<PayrollRun> m_run;
    std::vector<PaySlip> m_slips;
    QStringList m_notes;
    bool m_calculating = false;
    bool m_busy = false;
    bool m_shownWide = false;
    QPointer<QWidget> m_watchedWindow;

    QPushButton* m_back = nullptr;
    QLabel* m_subtitle = nullptr;
    staff_texts::ExportButtons m_exports;
    QPushButton* m_monthButton = nullptr;
    QPushButton* m_next = nullptr;
    QFrame* m_summary = nullptr;
    QLabel* m_statusChip = nullptr;
    QWidget* m_actionRow = nullptr;
    QPushButton* m_calculate = nullptr;
    QPushButton* m_finalize = nullptr;
    QPushButton* m_disburse = nullptr;
    QPushButton* m_emptyCalculate = nullptr;
    CardListPages m_pages;
    QLabel* m_notesLabel = nullptr;
    QTableWidget* m_table = nullptr;
};
