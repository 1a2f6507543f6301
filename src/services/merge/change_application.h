#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "models/invoice_line_item.h"
#include "models/returns.h"
#include "models/user.h"
#include "models/vendor.h"
#include "services/merge/sync_merge.h"

class AppDatabase;
class FinancialReconciler;
class Preferences;
class StockReconciler;

// The selected taxonomy of a shop profile, fetched from the cloud after a merge touched it.
class TaxonomyHydration {
public:
    virtual ~TaxonomyHydration() = default;
    virtual void hydrateSelectedTaxonomy(const Vendor& vendor) = 0;
};

// Sets every party balance to the sum of its live transactions.
class BalanceRecalculation {
public:
    virtual ~BalanceRecalculation() = default;
    virtual void recalculateBalances() = 0;
};

class ChangeApplication;

// One category of one change set being applied: what its applier is handed, and the helpers every
// applier shares (refusals, commit groups, one savepoint per record).
class CategoryApplication {
public:
    static constexpr int kGroupSize = 500;

    CategoryApplication(ChangeApplication& owner, AppDatabase& db, QString category, QString vendorId, QString userId,
                        bool fromCloud, bool skipDelta, bool appliesTransactions, const QJsonObject& changes);

    AppDatabase& db() const { return m_db; }
    const QString& category() const { return m_category; }
    const QString& vendorId() const { return m_vendorId; }
    bool fromCloud() const { return m_fromCloud; }
    bool skipDelta() const { return m_skipDelta; }
    // Whether this terminal applies the category "transactions" (its signed-in user is an
    // administrator or manager): then party balances come from transactions, never from a set.
    bool appliesTransactions() const { return m_appliesTransactions; }
    const QJsonObject& changes() const { return m_changes; }
    QDateTime now() const;

    // The line of a record that is not applied; its content never appears.
    void refuse(const QString& key, const QString& reason) const;

    // Runs `applyOne(i)` for i in [0, count) in commit groups of at most 500 records, each group one
    // database transaction and each record one savepoint in it. `beforeGroup(from, to)` runs first
    // inside the group's transaction (its look-ups). A record that is refused (unreadable, or whose
    // write breaks a unique key held by another row) is rolled back alone and logged with the key
    // `keyOf(i)`; a failure of the database itself rolls back the open group and ends the call.
    // `afterGroup(from, to)`, when given, runs last inside the group's transaction (the figures
    // derived once per group, such as product totals).
    void inGroups(int count, const std::function<void(int from, int to)>& beforeGroup,
                  const std::function<void(int)>& applyOne, const std::function<QString(int)>& keyOf,
                  const std::function<void(int from, int to)>& afterGroup = {}) const;

    // The signed-in user's id (empty when nobody is signed in).
    QString currentUserId() const;
    // The stock reconciler of the terminal, or null where none is wired.
    StockReconciler* stockReconciler() const;
    // Whole: the category is applied in one transaction its caller holds, without a savepoint a
    // record; any record's refusal or failure ends it (the caller then applies it record by record).
    void setWhole(bool whole) { m_whole = whole; }
    bool whole() const { return m_whole; }
    // Whole, into a file that holds no row of this shop in `table` (one of the schema's names): the
    // category's records are then all new here, so nothing of theirs is looked up before it is
    // written. Read when asked.
    bool wholeIntoEmpty(const QString& table) const;
    // Signs the current user out once the open transaction commits; posted, never waited for.
    void signOutAfterCommit() const;

private:
    ChangeApplication& m_owner;
    AppDatabase& m_db;
    QString m_category;
    QString m_vendorId;
    QString m_userId;
    bool m_fromCloud;
    bool m_skipDelta;
    bool m_appliesTransactions;
    bool m_whole = false;
    const QJsonObject& m_changes;
};

// The inward half of sync: a change set from the cloud or a peer written into this terminal's
// database, category by category in one fixed order, then the taxonomy hydration and the retry of
// the unreconciled queue.
//
// One application runs at a time (a second waits). Each category's applier judges its records by
// one order of versions (VersionOrder) and applies each one whole in a savepoint of a commit group.
// A record that cannot be read is refused alone; a category whose value is not a list is refused
// whole; a failure of the database ends the application, with what was committed before staying.
// A category with records whose applier is not built on this terminal also ends it, so no cursor
// moves over changes that nobody merged.
//
// Into a file that holds none of the shop's history yet (a new counter's first restore from the
// cloud), each category is applied in one transaction, its records' writes without a savepoint each
// (a category none of whose rows the file holds yet, such as the journal, inserted without look-ups),
// and the derived stores (the kept totals, the journal's running totals, the ledger's words, the GST
// months' counters) summed once at the end instead of by their triggers row by row;
// the records are judged by the same rules, and a category with a record refused is applied again
// record by record, so the file ends as the per-record merge would leave it.
//
// Gates: the money, books and payroll categories are applied only where the signed-in user is an
// administrator or manager; from a peer whose user is restricted, the categories such a user may
// not send are dropped whatever the sending side did.
class ChangeApplication : public SyncMerge {
public:
    struct Session {
        QString vendorId;
        QString userId;
        QString role;
    };
    struct Dependencies {
        // The open vendor database; throws the not-initialized failure when none is open.
        std::function<std::shared_ptr<AppDatabase>()> database;
        std::function<Session()> session;
        std::function<QDateTime()> now;
        Preferences* preferences = nullptr;
        FinancialReconciler* financialReconciler = nullptr;
        // The stock half of the retry; without it document markers stay queued.
        StockReconciler* stockReconciler = nullptr;
        // Sets the engine's "has synced data" and tells its listeners.
        std::function<void()> onSyncedData;
        // Re-runs the hub election of the shop's network (after a new shop profile is stored).
        std::function<void()> reelectLeader;
        // Told after each commit group of a category is committed (for observers).
        std::function<void(const QString& category, int group)> groupCommitted;
        // Told as each category with records begins, while a change set is restored into a file
        // that holds none of the shop's history yet (`place` counts from 1 up to `count`); told
        // ("", 0, 0) once the restore is done.
        std::function<void(const QString& category, int place, int count)> restoreProgress;
        // Whether such a restore applies each category whole; off, it merges record by record as
        // into any other file.
        bool wholeRestores = true;
        // Ends the current session. Called after the commit that stored the signed-in user as blocked,
        // inactive or deleted; it must post the sign-out and return at once.
        std::function<void()> signOut;
    };

    using Applier = std::function<void(CategoryApplication&, const QJsonArray&)>;

    explicit ChangeApplication(Dependencies dependencies);
    ~ChangeApplication() override;

    // ---- SyncMerge ----
    // A peer not named counts as restricted.
    void applyChanges(const QJsonObject& changes, bool fromCloud, bool skipDelta) override;
    void applyChangesFrom(const QJsonObject& changes, const MergeSource& source, bool skipDelta) override;

    // The applier of one category of change_set_categories (the later merges register theirs).
    // Replaces an earlier one; a category the table does not name fails.
    void setApplier(const QString& category, Applier applier);
    bool hasApplier(const QString& category) const;
    void setTaxonomy(TaxonomyHydration* taxonomy) { m_taxonomy.store(taxonomy); }
    void setBalanceRecalculation(BalanceRecalculation* recalculation) { m_recalculation.store(recalculation); }
    // The running chat's reload of its message list, run once after a list of chat messages; the
    // chat sets it when it starts and clears it (an empty function) when it stops.
    void setChatReload(std::function<void()> reload);
    // A shop profile whose selected taxonomy the next application hydrates (once per vendor id).
    void addPendingTaxonomyVendor(const Vendor& vendor);

    // Re-drives the unreconciled queue of the signed-in vendor (also the end of every application).
    void retryUnreconciledTransactions();

    // The sign-in of `user`: where an earlier application dropped gated categories and the user may
    // receive them, the vendor's restore and LAN cursors are removed so the next restore and pulls
    // fetch from the start.
    void onSignedIn(const User& user);

    // Preference keys.
    static QString gatedKey(const QString& vendorId) { return vendorId + QStringLiteral("_merge_gated"); }
    static QString recalculationKey(const QString& vendorId) {
        return vendorId + QStringLiteral("_merge_balances_pending");
    }
    static bool isAdminOrManager(const QString& role);
    // Whether one value of a change set carries data: a list with at least one element. A set
    // carries data when one of its values does; only then are the banner lines logged and the
    // engine told.
    static bool hasData(const QJsonValue& value);

private:
    friend class CategoryApplication;
    void apply(const QJsonObject& changes, const MergeSource& source, bool skipDelta);
    // Applies one category whole when `whole`, falling back to record by record.
    void applyCategoryRecords(CategoryApplication& app, const Applier& applier, const QJsonArray& records, bool whole);
    bool senderIsUnrestricted(AppDatabase& db, const QString& vendorId, const MergeSource& source) const;
    void hydrateTaxonomy();
    void recalculateBalancesIfPending(const QString& vendorId);
    void retry(AppDatabase& db, const QString& vendorId);
    Applier applierOf(const QString& category) const;
    void registerBuiltAppliers();
    void registerBooksStaffAndChatAppliers();
    std::function<void()> chatReload() const;

    Dependencies m_dependencies;
    std::mutex m_applyMutex; // one application at a time
    mutable std::mutex m_fieldMutex;
    std::map<QString, Applier> m_appliers;
    std::vector<Vendor> m_pendingTaxonomyVendors;
    std::function<void()> m_chatReload;
    std::atomic<TaxonomyHydration*> m_taxonomy{nullptr};
    std::atomic<BalanceRecalculation*> m_recalculation{nullptr};
};
