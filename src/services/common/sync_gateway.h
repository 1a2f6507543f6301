#pragma once

#include <QString>

// What the session needs of the sync engine. The sync engine implements it; until one is installed
// nothing is pushed (records stay marked unsynced for the next backup) and no peer is nudged.
class SyncGateway {
public:
    virtual ~SyncGateway() = default;
    // Pushes the stored user to the cloud backup and marks it synced; failures are thrown.
    virtual void syncUserToCloud(const QString& userId) = 0;
    // Pushes the stored bank account; failures of the push are the engine's to log.
    virtual void syncBankAccountToCloud(const QString& accountId) = 0;
    // Tells the other terminals of the shop to pull this terminal's changes. Never fails.
    virtual void broadcastPeerSyncRequest() = 0;
};
