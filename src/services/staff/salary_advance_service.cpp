/*
 * Reads a member's advances and grants new ones. A grant is checked before the database is opened,
 * built in memory from one clock reading and then written in one transaction. The journal posting
 * and the notice to the other terminals are registered inside that transaction, so neither goes
 * out for an advance that was not stored.
 */
#include "services/staff/salary_advance_service.h"

#include <QRandomGenerator>
#include <cmath>

#include "database/app_database.h"
#include "database/daos/payroll_dao.h"
#include "database/mappers/salary_advance_mapper.h"
#include "models/record_ids.h"
#include "services/books/journal_bridge_service.h"
#include "services/staff/staff_rights.h"
#include "utils/money.h"
#include "utils/round.h"
#include "utils/unique_time.h"

SalaryAdvanceService::SalaryAdvanceService(BooksSession session, JournalBridgeService& bridge)
    : m_session(std::move(session)), m_bridge(bridge) {}

std::vector<SalaryAdvance> SalaryAdvanceService::getAdvancesForStaff(const QString& staffId) {
    const auto db = m_session.database();
    std::vector<SalaryAdvance> out;
    for (const SalaryAdvanceRow& row : db->payrollDao().getAdvancesForStaff(m_session.vendorId(), staffId))
        out.push_back(SalaryAdvanceRowMapper::toModel(row));
    return out;
}

SalaryAdvance SalaryAdvanceService::createAdvance(const QString& staffId, const QString& staffName, double amount,
                                                  int totalEMIs, const QDateTime& advanceDate,
                                                  const QString& paymentMode, const std::optional<QString>& purpose) {
    staff_rights::require(m_session, kManage);
    // NaN compares false with everything, so the test against 0 alone would let it through.
    if (!std::isfinite(amount) || amount <= 0) throw ValidationException(kBadAmount);
    requireRecordable({amount});
    // The instalment below is the amount divided by this number, so 0 must not get that far.
    if (totalEMIs < 1) throw ValidationException(kNoInstalments);
    const auto db = m_session.database();

    const QString vendorId = m_session.vendorId();
    // One reading serves the id and both stamps; two advances of one millisecond still differ.
    const qint64 ms = UniqueMillis::process().next(m_session.now());
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(ms);

    SalaryAdvance a(now);
    a.advanceId = vendorId + QStringLiteral("-ADV-") + record_ids::terminalPiece(m_session.terminalKey()) + u'-' +
                  QString::number(ms) + u'-' + QString::number(QRandomGenerator::global()->bounded(100, 1000));
    a.vendorId = vendorId;
    a.staffId = staffId;
    a.staffName = staffName;
    a.advanceDate = advanceDate;
    a.advanceAmount = amount;
    a.purpose = purpose;
    a.totalEMIs = totalEMIs;
    // Rounded to the paisa so that the instalments a slip deducts are amounts that can be paid.
    a.emiAmount = round2(amount / totalEMIs);
    a.paidEMIs = 0;
    // The balance starts from the amount itself, not from the instalments: 1000 over 3 gives
    // 333.33 each, and three of those come to only 999.99.
    a.balanceAmount = amount;
    a.status = QStringLiteral("active");
    a.paymentMode = paymentMode;
    a.createdBy = m_session.userId();

    Database& conn = db->connection();
    conn.transaction([&] {
        // The row id has to be set before the posting is queued: the lambda takes its copy of the
        // advance at that point, and the caller gets the same id back.
        a.id = db->payrollDao().upsertSalaryAdvance(SalaryAdvanceMapper::toCompanion(a));
        // Both run once the outermost transaction has committed, the posting on the bridge's lane.
        m_bridge.postLater([a](JournalBridgeService& bridge) { return bridge.bridgeAdvanceDisbursement(a); });
        // The session is captured by value, so the callback does not depend on this service still
        // existing when it runs.
        conn.afterCommit([session = m_session] { session.nudgePeers(); });
    });
    return a;
}
