/*
 * Joins the sync service, the scheduler and the LAN mesh behind the interfaces their callers know.
 * Record pushes and the sign-out upload go to the sync service, peer and hub calls go to the mesh,
 * and pause, resume and shutdown reach both the scheduler and the mesh. It holds references only,
 * so all three must outlive it.
 */
#include "providers/sync_engine.h"

#include "services/lan/lan_mesh.h"
#include "services/sync/sync_scheduler.h"
#include "services/sync/sync_service.h"

SyncEngine::SyncEngine(SyncService& sync, SyncScheduler& scheduler, LanMesh& mesh)
    : m_sync(sync), m_scheduler(scheduler), m_mesh(mesh) {}

void SyncEngine::syncUserToCloud(const QString& userId) { m_sync.syncUserToCloud(userId); }

void SyncEngine::syncBankAccountToCloud(const QString& accountId) { m_sync.syncBankAccountToCloud(accountId); }

void SyncEngine::broadcastPeerSyncRequest() { m_mesh.broadcastPeerSyncRequest(); }

// The LAN side alone decides this; the scheduler is not asked.
bool SyncEngine::isRunning() const { return m_mesh.isStarted(); }

bool SyncEngine::isLeader() const { return m_mesh.isLeader(); }

bool SyncEngine::reserveStockOnHub(const StockReservation& r) {
    return m_mesh.reserveStockOnHub(r.batchId, r.invoiceId, r.quantity, r.vendorId, r.requestId);
}

bool SyncEngine::reserveStockOnHubGivingReason(const StockReservation& r, QString& hubReason) {
    // The same reservation as above, with the address of hubReason added so that the mesh can fill
    // it in.
    return m_mesh.reserveStockOnHub(r.batchId, r.invoiceId, r.quantity, r.vendorId, r.requestId, &hubReason);
}

bool SyncEngine::isWaitingForHub() const { return m_mesh.isWaitingForHub(); }

void SyncEngine::releaseStockOnHub(const StockReservation& r) {
    m_mesh.releaseStockOnHub(r.batchId, r.invoiceId, r.quantity, r.vendorId, r.requestId);
}

void SyncEngine::triggerLogoutSync() { m_sync.triggerLogoutSync(); }

void SyncEngine::pauseNetworkActivity() {
    // The cloud timers pause with a started LAN side, as the engine's one started state.
    m_scheduler.setStarted(m_mesh.isStarted());
    // The started state has to be set before this call, so that the scheduler pauses knowing it.
    // Resuming does not set it again.
    m_scheduler.pauseNetworkActivity();
    m_mesh.pauseNetworkActivity();
}

void SyncEngine::resumeNetworkActivity() {
    m_scheduler.resumeNetworkActivity();
    m_mesh.resumeNetworkActivity();
}

void SyncEngine::shutdown() {
    // The LAN side goes down before the cloud timers, the reverse of the order used when pausing.
    m_mesh.shutdown();
    m_scheduler.shutdown();
}
