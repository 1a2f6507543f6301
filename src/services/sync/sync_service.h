#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <atomic>
#include <functional>

#include "models/invoice.h"
#include "services/sync/change_set_builder.h"

class AppDatabase;
class AuthService;
class DatabaseService;
class SyncMerge;

// The sync engine: what this terminal hands to the cloud and to the other counters, and what it
// takes from them. Change sets are built here; merging them is the registered SyncMerge's work.
class SyncService {
public:
    struct Dependencies {
        // The open vendor database; throws the not-initialized failure when none is open.
        DatabaseSource database;
        // Who is signed in here.
        std::function<ChangeSetSession()> session;
    };

    explicit SyncService(Dependencies dependencies);
    // Over the application's database service and session.
    static Dependencies dependenciesOf(DatabaseService& database, const AuthService& auth);

    // Every row of the signed-in vendor changed after `since` or never acknowledged, as one change
    // set. `restricted` withholds what a reader that is no administrator or manager may not have.
    ChangeSet getChangesSince(const QDateTime& since, bool restricted = false) const;
    // Whether the user signed in here may send the administrative categories.
    bool isAdminOrManager() const;

    // The merge that takes in change sets; none until one is registered. It must outlive its
    // registration.
    void setMerge(SyncMerge* merge) { m_merge.store(merge); }
    SyncMerge* merge() const { return m_merge.load(); }

    // Hands `changes` to the registered merge; without one this throws and nothing is merged, so
    // no caller moves a cursor over it.
    void applyChanges(const QJsonObject& changes, bool fromCloud, bool skipDelta = false);
    Invoice jsonToInvoice(const QJsonObject& invoice) const;

private:
    SyncMerge& requireMerge() const;

    Dependencies m_dependencies;
    ChangeSetBuilder m_builder;
    std::atomic<SyncMerge*> m_merge{nullptr};
};
