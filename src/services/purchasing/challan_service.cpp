#include "services/purchasing/challan_service.h"

#include "database/app_database.h"
#include "database/daos/challan_dao.h"
#include "database/mappers/challan_mapper.h"
#include "models/record_ids.h"
#include "utils/money.h"

ChallanService::ChallanService(BooksSession session, Options options)
    : m_session(std::move(session)), m_options(std::move(options)) {}

QString ChallanService::makeChallanNo(const QString& vendorId, const QString& terminalKey, const QDate& month,
                                      qint64 storedCount) {
    return vendorId + u'-' + record_ids::terminalPiece(terminalKey) + QStringLiteral("-CHL/") +
           QString::number(month.year()).mid(2) + QString::number(month.month()).rightJustified(2, u'0') + u'/' +
           QString::number(storedCount + 1).rightJustified(5, u'0');
}

QString ChallanService::generateChallanNo() {
    const QDate month = m_session.now().date();
    const auto db = m_session.database();
    const QString vendorId = m_session.vendorId();
    return makeChallanNo(vendorId, m_session.terminalKey(), month, db->challanDao().getChallanCount(vendorId));
}

void ChallanService::saveChallan(ProcurementChallan& challan, std::vector<ChallanItem>& items) {
    double total = 0.0;
    for (const ChallanItem& item : items) {
        requireRecordable({item.lastCostPrice, item.orderQuantity * item.lastCostPrice});
        total += item.orderQuantity * item.lastCostPrice;
    }
    requireRecordable({total});
    challan.totalEstimatedValue = total;
    challan.vendorId = m_session.vendorId();
    const auto db = m_session.database();
    ChallanDao& challans = db->challanDao();
    Database& conn = db->connection();
    conn.transaction([&] {
        challans.upsertChallan(ProcurementChallanMapper::toCompanion(challan));
        challans.deleteChallanItems(challan.vendorId, challan.challanId);
        std::vector<ChallanItemsCompanion> rows;
        rows.reserve(items.size());
        for (ChallanItem& item : items) {
            item.challanId = challan.challanId;
            item.vendorId = challan.vendorId;
            rows.push_back(ChallanItemMapper::toCompanion(item));
        }
        challans.upsertChallanItems(rows);
        conn.afterCommit([session = m_session] { session.nudgePeers(); });
    });
}
