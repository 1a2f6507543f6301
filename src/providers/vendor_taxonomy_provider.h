#pragma once

#include <QThreadPool>
#include <memory>
#include <mutex>

class AppContext;
class AppDatabase;
class SyncService;
class VendorTaxonomyService;
struct TaxonomyChange;

// Hands out the shop taxonomy writer of the open database, made again when another database is
// open, and runs its sync hook: each committed change starts a cloud backup (not waited for; its
// failure is logged) and nudges the shop's other terminals. The backups run on a pool of its own,
// waited for when it goes.
class VendorTaxonomyProvider {
public:
    VendorTaxonomyProvider(AppContext& context, SyncService& sync);
    ~VendorTaxonomyProvider();

    // Throws the database's not-initialized failure when none is open.
    std::shared_ptr<VendorTaxonomyService> current();
    // Whether every backup the changes started has finished; one change starts one, so a caller that
    // reads the rows' sync state after a run of changes waits on this rather than on one upload.
    bool backupsDone() { return m_backups.waitForDone(0); }

private:
    void onSyncRequired(const TaxonomyChange& change);

    AppContext& m_context;
    SyncService& m_sync;
    std::mutex m_mutex; // field lock
    std::weak_ptr<AppDatabase> m_madeFor;
    std::shared_ptr<VendorTaxonomyService> m_service;
    QThreadPool m_backups;
};
