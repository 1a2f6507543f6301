/*
 * Asks the session's callback for the gateway on each nudge, and logs a std::exception rather than
 * passing it on.
 */
#include "services/common/books_session.h"

#include <QDebug>

#include "services/common/sync_gateway.h"

void BooksSession::nudgePeers() const {
    SyncGateway* gateway = sync ? sync() : nullptr;
    if (!gateway) return;
    try {
        gateway->broadcastPeerSyncRequest();
    } catch (const std::exception& e) {
        qDebug() << "BooksSession: ✗ peer nudge failed:" << e.what();
    }
}
