#include "providers/sync_engine.h"

#include "services/sync/lan_mesh.h"
#include "services/sync/sync_scheduler.h"
#include "services/sync/sync_service.h"

SyncEngine::SyncEngine(SyncService& sync, SyncScheduler& scheduler, LanMesh& mesh)
    : m_sync(sync), m_scheduler(scheduler), m_mesh(mesh) {}

void SyncEngine::syncUserToCloud(const QString& userId) { m_sync.syncUserToCloud(userId); }

void SyncEngine::syncBankAccountToCloud(const QString& accountId) { m_sync.syncBankAccountToCloud(accountId); }

void SyncEngine::broadcastPeerSyncRequest() { m_mesh.broadcastPeerSyncRequest(); }

void SyncEngine::triggerLogoutSync() { m_sync.triggerLogoutSync(); }

void SyncEngine::pauseNetworkActivity() {
    // The cloud timers pause with a started LAN side, as the engine's one started state.
    m_scheduler.setStarted(m_mesh.isStarted());
    m_scheduler.pauseNetworkActivity();
    m_mesh.pauseNetworkActivity();
}

void SyncEngine::resumeNetworkActivity() {
    m_scheduler.resumeNetworkActivity();
    m_mesh.resumeNetworkActivity();
}

void SyncEngine::shutdown() {
    m_mesh.shutdown();
    m_scheduler.shutdown();
}
