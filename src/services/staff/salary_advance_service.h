#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "models/salary_advance.h"
#include "services/common/books_session.h"

class JournalBridgeService;

// Salary advances: money paid to a member ahead of pay and taken back from later slips in equal
// monthly instalments. This service lists a member's advances and grants new ones; the payroll
// disbursal alone changes an advance afterwards. A grant is posted to the journal after its commit
// (staff advances against cash or bank) without being waited for; a posting that fails leaves the
// advance stored for the journal rebuild to post.
//
// Blocking (database); every operation fails with the database service's not-initialized message
// when no vendor database is open.
class SalaryAdvanceService {
public:
    static inline const QString kManage = QStringLiteral("advance_manage");
    static inline const QString kBadAmount = QStringLiteral("Advance amount must be greater than 0.");
    static inline const QString kNoInstalments = QStringLiteral("An advance needs at least one instalment.");

    SalaryAdvanceService(BooksSession session, JournalBridgeService& bridge);

    // The member's live advances, latest advance date first.
    std::vector<SalaryAdvance> getAdvancesForStaff(const QString& staffId);

    // Needs "advance_manage". An amount that is not a finite number above 0, or fewer than one
    // instalment, is refused with ValidationException; a refusal writes nothing. The advance as
    // stored: active, nothing repaid, the whole amount owed, each instalment the amount divided by
    // their number to the paisa, under "<vendor>-ADV-<terminal key or UNK>-<ms>-<100..999>".
    SalaryAdvance createAdvance(const QString& staffId, const QString& staffName, double amount, int totalEMIs,
                                const QDateTime& advanceDate, const QString& paymentMode,
                                const std::optional<QString>& purpose);

private:
    BooksSession m_session;
    JournalBridgeService& m_bridge;
};
