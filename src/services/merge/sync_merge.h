#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "models/invoice.h"
#include "services/change_sets/change_set_categories.h"

// Who sent a change set: the cloud, or another terminal of the shop whose user id the request's
// signature covers ("" when the caller cannot name one: such a peer counts as restricted).
struct MergeSource {
    bool cloud = false;
    QString peerUserId;

    static MergeSource fromTheCloud() { return MergeSource{true, QString()}; }
    static MergeSource peer(const QString& userId) { return MergeSource{false, userId}; }
    bool fromCloud() const { return cloud; }

    // Every counter holds the shop's LAN key, so a peer's signature proves the shop, not who sent
    // it: users, the shop profile, bank accounts and the chart of accounts come from the cloud alone.
    static const QStringList& cloudOnlyCategories() {
        static const QStringList names =
            change_set_categories::keys([](const change_set_categories::Category& c) { return c.cloudOnly; });
        return names;
    }
    // The line logged once for a peer's set that carried any of them.
    static QString cloudOnlyLine(const QString& peerUserId) {
        return QStringLiteral("✗ peer ") + peerUserId +
               QStringLiteral(": administrative records are taken from the cloud only");
    }
};

// The merge of change sets that arrive from the cloud or from other terminals into this terminal's
// database. The sync engine holds at most one and hands it every change set it receives; while none
// is registered, applying a change set fails, so no caller moves a cursor over changes that nobody
// merged.
class SyncMerge {
public:
    virtual ~SyncMerge() = default;

    // Merges `changes` category by category; a record of another vendor is dropped. A failing
    // category's merge reaches the caller. `fromCloud` is true for the cloud restores; `skipDelta`
    // is handed on to the stock reconciliation of incoming documents (true on the first pull from a
    // peer). Blocking; never on the GUI thread.
    virtual void applyChanges(const QJsonObject& changes, bool fromCloud, bool skipDelta) = 0;

    // The same with the sender named, so that what a restricted peer may not send is dropped here
    // too. A merge that does not tell senders apart applies it as above.
    virtual void applyChangesFrom(const QJsonObject& changes, const MergeSource& source, bool skipDelta) {
        applyChanges(changes, source.fromCloud(), skipDelta);
    }
};
