/*
 * Connects the sync screen to the session's services without the screen knowing them: the route
 * builds two callbacks, one that reads a full snapshot and one that asks for a fresh status.
 */
#include "screens/sync/sync_routes.h"

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/session_services.h"
#include "widgets/screen_rights.h"
#include "screens/sync/sync_screen.h"
#include "services/session/auth_service.h"
#include "services/lan/lan_mesh.h"
#include "services/sync/sync_service.h"

void registerSyncRoutes(AppRouter& router, AppContext& context) {
    // The route keeps this pointer, so the context must outlive the router's use of it.
    AppContext* ctx = &context;
    router.addRoute(
        QStringLiteral("/sync"),
        [ctx](const RouteRequest&) -> QWidget* {
            // Comes first, so without the right no session service is looked up and no sync screen
            // is made.
            if (!screen_rights::holds(ctx->auth(), screen_rights::sync)) return screen_rights::deniedPage(screen_rights::sync);
            SyncService* sync = &ctx->session().sync();
            LanMesh* mesh = &ctx->session().lanMesh();
            AuthService* auth = &ctx->auth();
            SyncScreen::Source source;
            source.read = [sync, mesh, auth] {
                SyncScreenState state;
                state.isSyncing = sync->isSyncing();
                state.isRestoringArchive = sync->isRestoringArchive();
                state.hasPendingRecords = sync->hasPendingRecords();
                state.pendingRecordCount = sync->pendingRecordCount();
                state.hasCloudUpdates = sync->hasCloudUpdates();
                for (const auto& [userId, peer] : mesh->activePeers())
                    state.peers.append({peer.userName, peer.host, peer.port});
                state.vendorId = auth->currentVendorId();
                return state;
            };
            source.refresh = [sync] { sync->refreshSyncStatus(false); };
            auto* screen = new SyncScreen(std::move(source));
            // With the screen as receiver, Qt drops the connection when the screen is destroyed,
            // so a later change cannot reach a deleted page.
            QObject::connect(sync, &SyncService::changed, screen, &SyncScreen::rebuild);
            return screen;
        },
        QStringLiteral("/"));
}
