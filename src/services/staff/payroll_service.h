#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "models/pay_slip.h"
#include "models/payroll_run.h"
#include "models/salary_structure.h"
#include "models/staff.h"
#include "services/common/books_session.h"

class JournalBridgeService;
struct PayMonth;

// The payroll of the shop: the salary structures, the look-ups of runs, slips and structures that
// the staff and payroll screens read, and a month's run from calculation through finalizing to
// disbursal. Every look-up is of the signed-in user's shop and leaves deleted records out.
//
// A month has one run, "<vendor>-PR-<yyyy-MM>", and a member one slip in it,
// "<vendor>-PS-<staffId>-<yyyy-MM>", so that terminals calculating the same month apart write the
// same records and the sync keeps the latest; a run stored earlier under another id is still the
// month's run and keeps its id. Each step reads the run's status inside its own transaction.
//
// Blocking (database); every operation fails with the database service's not-initialized message
// when no vendor database is open.
class PayrollService {
public:
    static inline const QString kRun = QStringLiteral("payroll_run");
    static inline const QString kDisburse = QStringLiteral("payroll_disburse");
    static inline const QString kRunNotFound = QStringLiteral("Payroll run not found: ");
    static inline const QString kOnlyFinalized = QStringLiteral("Only a finalized payroll run can be disbursed.");
    static inline const QString kNoSuchBankAccount = QStringLiteral("The bank account chosen is not one of the shop's.");

    // Where the net pay of a disbursal comes from.
    struct Payment {
        // One of the shop's bank accounts, paying whatever cash in hand does not; none: cash in hand
        // pays it all.
        std::optional<QString> bankAccountId;
        // With a bank account: the part of the net pay paid out of cash in hand.
        double fromCash = 0;
    };
    // "Cash in hand holds ₹34,790.00: pay the rest from a bank account."
    static QString cashShortMessage(double cashHeld);

    PayrollService(BooksSession session, JournalBridgeService& bridge);

    static QString runIdFor(const QString& vendorId, const QString& payMonth);
    static QString slipIdFor(const QString& vendorId, const QString& staffId, const QString& payMonth);

    // Needs "staff_manage". Stores the structure as given but unsynced, over the stored one of the
    // same structure id when there is one; gives the copy stored.
    SalaryStructure saveSalaryStructure(const SalaryStructure& structure);

    std::optional<PayrollRun> getPayrollRunByMonth(const QString& payMonth);
    // By staff name.
    std::vector<PaySlip> getPaySlipsByRun(const QString& runId);
    // The 12 latest pay months.
    std::vector<PaySlip> getPaySlipsForStaff(const QString& staffId);
    // The structure with the latest effective date, a future one included.
    std::optional<SalaryStructure> getActiveStructure(const QString& staffId);

    // The days each member is paid for in the month "yyyy-MM", by staff id: their live attendance
    // (read once for all of them) and approved paid leave, within the working days of the structure
    // in force by the month's last day (26 without one). A text that is not a month is refused with ValidationException.
    QHash<QString, double> calculatePresentDaysMap(const QString& payMonth, const std::vector<Staff>& staff);

    // Needs "payroll_run". Calculates the month's draft run with one slip per member who has a
    // structure in force by the month's last day (a raise dated later waits for its own month), paid
    // for the days of `presentDays` (0 when a member is missing from it), with income tax projected
    // from the member's earlier slips of the financial year, and stores
    // it in one transaction: the month's run is written again, its slips replaced (a live slip not
    // written again is marked deleted). A finalized or disbursed month is refused with "Payroll for
    // <yyyy-MM> is already finalized." (or "… disbursed.") and nothing is written.
    PayrollRun calculatePayrollRun(const QString& payMonth, const QHash<QString, double>& presentDays,
                                   const std::vector<Staff>& staff);
    // The same run paid for the days calculatePresentDaysMap gives, with the month's attendance and
    // structures read once for both: what "Run Payroll" does.
    PayrollRun calculatePayrollRun(const QString& payMonth, const std::vector<Staff>& staff);
    // What the payroll screen says of the month's run of these members besides its figures
    // (PayrollCalculator::runNotes): the members paid this month who joined before the year's first
    // slip here and have nothing entered of the pay before it are named too.
    QStringList runNotes(const QString& payMonth, const std::vector<Staff>& staff);
    // Needs "payroll_run". A draft becomes finalized; any other run comes back unchanged, unwritten.
    PayrollRun finalizeRun(const QString& runId);
    // Needs "payroll_disburse". A finalized run becomes disbursed in one transaction with its slips
    // paid; each slip's advance recovery is worked out again from what the member's active advances
    // still owe (its deductions, net pay and the run's totals follow) and taken from them, oldest first;
    // the wages are posted to the journal after the commit, the net pay out of the accounts of
    // `payment`. Any other run is refused with kOnlyFinalized; a payment out of cash beyond what
    // the books hold in cash in hand (once the postings already handed over have run) with
    // cashShortMessage, a bank account the shop does not have with kNoSuchBankAccount.
    PayrollRun markDisbursed(const QString& runId, const Payment& payment);

private:
    struct MonthRecords;
    // Works the slips out of the month's records and stores the run.
    PayrollRun storeRun(AppDatabase& db, const PayMonth& month, const std::vector<Staff>& staff,
                        const MonthRecords& records, const QHash<QString, double>& presentDays);

    // What the books hold in cash in hand now: its opening balance and every live line posted to it.
    double cashHeld(AppDatabase& db) const;

    BooksSession m_session;
    JournalBridgeService& m_bridge;
};
