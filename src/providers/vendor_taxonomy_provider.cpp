/*
 * Keeps one taxonomy service for the open database and replaces it when the database changes. The
 * service reports each change back through a callback, which queues a cloud backup on a pool and
 * then nudges the peers from the calling thread. The mutex covers the kept service and the
 * database it was made for.
 */
#include "providers/vendor_taxonomy_provider.h"

#include <QDebug>

#include "providers/app_context.h"
#include "providers/connectivity_notifier.h"
#include "providers/session_services.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/common/sync_gateway.h"
#include "services/sync/sync_service.h"
#include "services/taxonomy/vendor_taxonomy_service.h"

namespace {
void log(const QString& line) { qDebug().noquote() << QStringLiteral("[vendorTaxonomyServiceProvider] ") + line; }
} // namespace

VendorTaxonomyProvider::VendorTaxonomyProvider(AppContext& context, SyncService& sync)
    : m_context(context), m_sync(sync) {
    // One thread makes the backups run one after another, so two quick changes never upload at the
    // same time through this pool.
    m_backups.setMaxThreadCount(1);
}

// Queued backups use the sync service by plain pointer, so it must live until this wait ends.
VendorTaxonomyProvider::~VendorTaxonomyProvider() { m_backups.waitForDone(); }

std::shared_ptr<VendorTaxonomyService> VendorTaxonomyProvider::current() {
    // Read before the lock and before anything is changed, so a failure here leaves the kept
    // service as it was.
    const std::shared_ptr<AppDatabase> db = m_context.session().database().db();
    std::lock_guard lock(m_mutex);
    // The weak pointer does not keep a closed database alive. Once that database is gone it locks
    // to null, which cannot equal the open one, so a new service is made.
    if (m_service && m_madeFor.lock() == db) return m_service;
    log(QStringLiteral("Initializing VendorTaxonomyService"));
    // Used for the log line only; the service is not told the network state.
    const bool online = m_context.connectivity().current() != ConnectivityKind::None;
    VendorTaxonomyService::Dependencies d;
    d.database = db;
    d.vendorId = db->vendorId();
    d.deviceClock = &m_context.clock();
    AuthService* auth = &m_context.session().auth();
    d.isActiveAdministrator = [auth] { return auth->isActiveAdministrator(); };
    d.onSyncRequired = [this](const TaxonomyChange& change) { onSyncRequired(change); };
    log(QStringLiteral("Creating service for vendor: %1, online: %2")
            .arg(d.vendorId, online ? QStringLiteral("true") : QStringLiteral("false")));
    m_service = std::make_shared<VendorTaxonomyService>(std::move(d));
    m_madeFor = db;
    return m_service;
}

void VendorTaxonomyProvider::onSyncRequired(const TaxonomyChange& change) {
    log(QStringLiteral("onSyncRequired: ") + change.operation +
        QStringLiteral(" — triggering cloud backup + LAN broadcast"));
    SyncService* sync = &m_sync;
    m_backups.start([sync] {
        const SyncResult result = sync->backupToServer();
        if (!result.success && result.message.startsWith(SyncService::kBackupFailedPrefix))
            log(QStringLiteral("Immediate taxonomy backup failed: ") + result.message);
    });
    // The nudge does not wait for the backup queued above, and is left out when the context has no
    // gateway.
    if (SyncGateway* gateway = m_context.syncGateway()) gateway->broadcastPeerSyncRequest();
}
