/*
 * Stores a procurement challan together with its items. The total is worked out and checked before
 * the database is touched; then number, header and items are written in one transaction, and the
 * peers are told once it commits. The caller's objects are filled in along the way.
 */
#include "services/purchasing/challan_service.h"

#include "database/app_database.h"
#include "database/daos/challan_dao.h"
#include "database/mappers/challan_mapper.h"
#include "utils/money.h"

ChallanService::ChallanService(BooksSession session, Options options, Preferences& preferences)
    : m_session(std::move(session)), m_options(std::move(options)), m_numbers(preferences) {}

void ChallanService::saveChallan(ProcurementChallan& challan, std::vector<ChallanItem>& items) {
    double total = 0.0;
    for (const ChallanItem& item : items) {
        // Both the rate and the product are checked, since each can be in range while their
        // product is not.
        requireRecordable({item.lastCostPrice, item.orderQuantity * item.lastCostPrice});
        total += item.orderQuantity * item.lastCostPrice;
    }
    // The sum needs its own check: 10 × 5 and 2 × 7.5 give 65, but many valid lines can add up too
    // high.
    requireRecordable({total});
    challan.totalEstimatedValue = total;
    challan.vendorId = m_session.vendorId();
    const auto db = m_session.database();
    ChallanDao& challans = db->challanDao();
    Database& conn = db->connection();
    conn.transaction([&] {
        // Saved again, a challan keeps its number; a new one takes the next of the series.
        if (const auto stored = challans.getChallanById(challan.vendorId, challan.challanId))
            challan.challanNo = stored->challanNo;
        else
            challan.challanNo = m_numbers.take(*db, DocumentKind::deliveryChallan, challan.vendorId,
                                               m_session.terminalKey(), m_session.now().date());
        challans.upsertChallan(ProcurementChallanMapper::toCompanion(challan));
        // Deleting first makes an item that the caller removed disappear from the stored challan.
        challans.deleteChallanItems(challan.vendorId, challan.challanId);
        std::vector<ChallanItemsCompanion> rows;
        rows.reserve(items.size());
        for (ChallanItem& item : items) {
            item.challanId = challan.challanId;
            item.vendorId = challan.vendorId;
            rows.push_back(ChallanItemMapper::toCompanion(item));
        }
        challans.upsertChallanItems(rows);
        // Registered inside the transaction, so a rollback sends no nudge.
        conn.afterCommit([session = m_session] { session.nudgePeers(); });
    });
}
