/*
 * Puts the home screen's sync calls through to the session's sync service, LAN mesh and scheduler.
 * It keeps no sync state of its own: status() and activePeerIds() ask the session anew at each
 * call, and the sync service's change signal is passed on as this object's own.
 */
#include "providers/engine_home_sync.h"

#include <QDebug>

#include "providers/app_context.h"
#include "providers/connectivity_notifier.h"
#include "providers/session_services.h"
#include "services/session/auth_service.h"
#include "services/lan/lan_mesh.h"
#include "services/sync/sync_scheduler.h"
#include "services/sync/sync_service.h"

EngineHomeSync::EngineHomeSync(AppContext& context) : m_context(context) {
    connect(&context.session().sync(), &SyncService::changed, this, &HomeSync::changed);
}

void EngineHomeSync::start() {
    SessionServices& session = m_context.session();
    // Comes before the LAN test, so the status is refreshed on a terminal without a LAN side too.
    session.sync().refreshSyncStatus(true);
    if (!m_context.lanEnabled()) return;
    // A mesh that fails to start is only logged; the scheduler is still marked as started.
    if (!session.lanMesh().start()) qInfo().noquote() << "SyncService: [LAN SYNC] the LAN side did not start";
    session.syncScheduler().setStarted(true);
}

void EngineHomeSync::startAutoSync() { m_context.session().syncScheduler().startAutoSync(false); }

void EngineHomeSync::stopAutoSync() { m_context.session().syncScheduler().stopAutoSync(); }

void EngineHomeSync::triggerLoginSync() { m_context.session().sync().triggerLoginSync(); }

void EngineHomeSync::triggerLogoutSync() { m_context.session().sync().triggerLogoutSync(); }

HomeSync::Status EngineHomeSync::status() const {
    const SyncService& sync = m_context.session().sync();
    // The status message is not filled here and stays empty.
    Status s;
    s.isSyncing = sync.isSyncing();
    s.isRestoringArchive = sync.isRestoringArchive();
    s.pendingRecordCount = sync.pendingRecordCount();
    s.hasEverSynced = sync.hasEverSynced();
    s.cloudUnreachable = sync.isCloudReachable() == false;
    return s;
}

QStringList EngineHomeSync::activePeerIds() const {
    QStringList ids;
    for (const auto& [userId, peer] : m_context.session().lanMesh().activePeers()) ids << userId;
    return ids;
}
