#pragma once

#include "providers/app_lifecycle.h"
#include "services/billing/hub_reservation.h"
#include "services/common/sync_gateway.h"

class LanMesh;
class SyncScheduler;
class SyncService;

// The sync engine as the session, billing and the application's lifecycle see it: the single-record
// pushes and the peer nudge, the hub's stock reservations, the sign-out upload, and the pause,
// resume and shutdown of its cloud timers and LAN side together.
class SyncEngine : public SyncGateway, public SyncLifecycle, public HubReservation {
public:
    SyncEngine(SyncService& sync, SyncScheduler& scheduler, LanMesh& mesh);

    void syncUserToCloud(const QString& userId) override;
    void syncBankAccountToCloud(const QString& accountId) override;
    void broadcastPeerSyncRequest() override;

    bool isRunning() const override;
    bool isLeader() const override;
    bool reserveStockOnHub(const StockReservation& reservation) override;
    bool reserveStockOnHubGivingReason(const StockReservation& reservation, QString& hubReason) override;
    bool isWaitingForHub() const override;
    void releaseStockOnHub(const StockReservation& reservation) override;

    void triggerLogoutSync() override;
    void pauseNetworkActivity() override;
    void resumeNetworkActivity() override;
    void shutdown() override;

private:
    SyncService& m_sync;
    SyncScheduler& m_scheduler;
    LanMesh& m_mesh;
};
