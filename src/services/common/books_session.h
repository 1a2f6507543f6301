#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class AppDatabase;
class SyncGateway;

// What the books need of the rest of the terminal, each read at the moment it is needed: the open
// vendor database, who is signed in, the server-corrected clock, the terminal key and the sync
// engine's peer nudge.
struct BooksSession {
    // The open vendor database; throws the not-initialized failure when none is open.
    std::function<std::shared_ptr<AppDatabase>()> database;
    // The signed-in user's vendor and user ids ("" when nobody is signed in).
    std::function<QString()> vendorId;
    std::function<QString()> userId;
    std::function<bool(const QString& key)> hasPermission;
    // The server-corrected time every record is stamped with.
    std::function<QDateTime()> now;
    // "UNK" while the key is not loaded.
    std::function<QString()> terminalKey;
    // The sync engine, or none while none is registered (then nobody is nudged).
    std::function<SyncGateway*()> sync;

    // Tells the other terminals to pull; nothing without a sync engine. Never fails.
    void nudgePeers() const;
};
