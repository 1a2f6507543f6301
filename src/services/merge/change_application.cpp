#include "services/merge/change_application.h"

#include <QDebug>

#include "database/app_database.h"
#include "database/core/changed_rows.h"
#include "database/core/database_error.h"
#include "database/core/page_cache_room.h"
#include "database/daos/background_fill.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/product_search_index.h"
#include "database/daos/user_dao.h"
#include "database/derived_stores.h"
#include "database/schema_migration.h"
#include "services/change_sets/change_set_categories.h"
#include "services/change_sets/change_set_reader.h"
#include "services/merge/books_merge.h"
#include "services/merge/catalogue_merge.h"
#include "services/merge/challan_merge.h"
#include "services/merge/chat_merge.h"
#include "services/merge/invoice_merge.h"
#include "services/merge/money_merge.h"
#include "services/merge/party_merge.h"
#include "services/merge/payment_merge.h"
#include "services/merge/payroll_merge.h"
#include "services/merge/purchase_return_merge.h"
#include "services/merge/sales_return_merge.h"
#include "services/merge/shop_profile_merge.h"
#include "services/merge/shop_taxonomy_merge.h"
#include "services/merge/staff_merge.h"
#include "services/merge/stock_event_merge.h"
#include "services/merge/taxonomy_merge.h"
#include "services/merge/user_merge.h"
#include "utils/app_exception.h"
#include "utils/preferences.h"

namespace {

bool carriesData(const QJsonObject& changes) {
    for (auto it = changes.begin(); it != changes.end(); ++it)
        if (ChangeApplication::hasData(it.value())) return true;
    return false;
}

bool nonEmpty(const QJsonValue& value) {
    // A value that is no list still carries something the gate withholds.
    return value.isArray() ? !value.toArray().isEmpty() : !value.isNull() && !value.isUndefined();
}

// Whether the file holds none of the vendor's history: no catalogue, parties or documents (the
// signed-in user and the shop's own profile may be there already).
bool holdsNoHistory(AppDatabase& db, const QString& vendorId) {
    if (vendorId.isEmpty()) return false;
    for (const auto& [kind, rows] : KeptTotalsDao(db).rowCounts(vendorId))
        if (rows != 0 && kind != QLatin1String("users")) return false;
    return true;
}

// What a restore into an empty file sets aside while it writes, made again once when it ends,
// however it ends: the derived stores' triggers (the stores then summed from their tables in one
// statement each instead of row by row: the kept totals, the journal's running totals, the money
// ledger's words and the GST months' change counters, whose kept months, none in a file without
// history, are let go with them) and the indexes only the screens read by (each then built once
// over its whole table instead of row by row). A counter killed meanwhile gets both back at its
// next opening, which makes whatever of them is missing.
class RestorePause {
public:
    explicit RestorePause(Database& db) : m_db(db), m_room(db, kRoomKibibytes) {
        m_db.transaction([&] {
            derived_stores::dropSetAsideTriggers(m_db);
            SchemaMigration::dropScreenIndexes(m_db);
        });
    }
    ~RestorePause() {
        try {
            SchemaMigration::createIndexes(m_db);
            // The restore writes the whole file anyway: the stores the opening leaves to the
            // background are filled here too, while nothing reads them.
            background_fill::fillAll(m_db);
        } catch (const std::exception& e) {
            // The next opening makes them, as it makes any that is missing.
            qDebug().noquote() << "SyncService: [MERGE] ✗ indexes and derived stores not made again: " +
                                      QString::fromUtf8(e.what());
        }
    }
    RestorePause(const RestorePause&) = delete;
    RestorePause& operator=(const RestorePause&) = delete;

private:
    // Every category is one transaction writing its table, its lines' table and their unique
    // indexes side by side: with the connection's small page cache the pages of one are pushed out
    // (encrypted and written) by the others' and read and decrypted again on the next row. A cache
    // of 64 MiB keeps them for the restore's time, the indexes and stores made at its end included;
    // the connection's own size is given back after.
    static constexpr qint64 kRoomKibibytes = 64 * 1024;
    Database& m_db;
    PageCacheRoom m_room;
};

// A restore writes much of the catalogue at once, and the search index would load every product
// again at the counter's next opening: its packed copy is written now, as part of the restore.
void keepSearchCopy(AppDatabase& db) {
    constexpr auto kLoadWait = std::chrono::minutes(1);
    try {
        if (!db.productSearchIndex().keepCopy(kLoadWait))
            qDebug() << "SyncService: [MERGE] the catalogue search's copy was left to the index's own load";
    } catch (const std::exception& e) {
        // The index's loader writes it after its next load, or the close does.
        qDebug().noquote() << "SyncService: [MERGE] the catalogue search's copy was not written: " +
                                  QString::fromUtf8(e.what());
    }
}

void dropped(const QString& category, const char* reason) {
    qDebug().noquote() << "SyncService: [MERGE] Dropped " + category + " (" + QString::fromLatin1(reason) + ")";
}

} // namespace

// ---- CategoryApplication ----

CategoryApplication::CategoryApplication(ChangeApplication& owner, AppDatabase& db, QString category, QString vendorId,
                                         QString userId, bool fromCloud, bool skipDelta, bool appliesTransactions,
                                         const QJsonObject& changes)
    : m_owner(owner), m_db(db), m_category(std::move(category)), m_vendorId(std::move(vendorId)),
      m_userId(std::move(userId)), m_fromCloud(fromCloud), m_skipDelta(skipDelta),
      m_appliesTransactions(appliesTransactions), m_changes(changes) {}

QDateTime CategoryApplication::now() const { return m_owner.m_dependencies.now(); }

QString CategoryApplication::currentUserId() const { return m_userId; }

bool CategoryApplication::wholeIntoEmpty(const QString& table) const {
    if (!m_whole) return false;
    return !changed_rows::anyOf(m_db.connection(), table, m_vendorId);
}

StockReconciler* CategoryApplication::stockReconciler() const { return m_owner.m_dependencies.stockReconciler; }

void CategoryApplication::signOutAfterCommit() const {
    // Dropped with the savepoint when the record that asked for it rolls back.
    m_db.connection().afterCommit([signOut = m_owner.m_dependencies.signOut] {
        if (signOut) signOut();
    });
}

void CategoryApplication::refuse(const QString& key, const QString& reason) const {
    qDebug().noquote() << "SyncService: [MERGE] Refused " + m_category + " record " + (key.isEmpty() ? "?" : key) +
                              ": " + reason;
}

void CategoryApplication::inGroups(int count, const std::function<void(int, int)>& beforeGroup,
                                   const std::function<void(int)>& applyOne, const std::function<QString(int)>& keyOf,
                                   const std::function<void(int, int)>& afterGroup) const {
    Database& conn = m_db.connection();
    if (m_whole) {
        // The caller holds the category's one transaction: the groups only bound the look-ups.
        for (int from = 0; from < count; from += kGroupSize) {
            const int to = std::min(count, from + kGroupSize);
            if (beforeGroup) beforeGroup(from, to);
            for (int i = from; i < to; ++i) applyOne(i);
            if (afterGroup) afterGroup(from, to);
        }
        return;
    }
    int group = 0;
    for (int from = 0; from < count; from += kGroupSize, ++group) {
        const int to = std::min(count, from + kGroupSize);
        conn.transaction([&] {
            if (beforeGroup) beforeGroup(from, to);
            for (int i = from; i < to; ++i) {
                try {
                    conn.transaction([&] { applyOne(i); });
                } catch (const RecordRefused& e) {
                    refuse(keyOf(i), e.message());
                } catch (const InvalidDataException& e) {
                    refuse(keyOf(i), e.message());
                } catch (const DatabaseException& e) {
                    // One record that collides with another row is refused; anything else is the
                    // database failing, which ends the application.
                    if (e.code() != DatabaseException::kConstraint) throw;
                    refuse(keyOf(i), QStringLiteral("it breaks a unique key held by another row"));
                }
            }
            if (afterGroup) afterGroup(from, to);
        });
        if (m_owner.m_dependencies.groupCommitted) m_owner.m_dependencies.groupCommitted(m_category, group);
    }
}

// ---- ChangeApplication ----

ChangeApplication::ChangeApplication(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {
    registerBuiltAppliers();
}

ChangeApplication::~ChangeApplication() = default;

void ChangeApplication::registerBuiltAppliers() {
    if (m_dependencies.financialReconciler)
        setApplier(QStringLiteral("transactions"), MoneyMerge::transactionApplier(*m_dependencies.financialReconciler));
    setApplier(QStringLiteral("customers"), PartyMerge::customerApplier());

    // The catalogue, its stock, the suppliers, the users and the stock events.
    setApplier(QStringLiteral("products"), CatalogueMerge::productApplier());
    setApplier(QStringLiteral("batches"), CatalogueMerge::batchApplier());
    setApplier(QStringLiteral("suppliers"), PartyMerge::supplierApplier());
    setApplier(QStringLiteral("users"), UserMerge::userApplier());
    if (m_dependencies.stockReconciler)
        setApplier(QStringLiteral("damages"), StockEventMerge::damageApplier(*m_dependencies.stockReconciler));
    setApplier(QStringLiteral("expiryAlerts"), StockEventMerge::expiryAlertApplier());

    // The bills, their payments and the purchase orders.
    if (m_dependencies.stockReconciler)
        setApplier(QStringLiteral("invoices"), InvoiceMerge::invoiceApplier(*m_dependencies.stockReconciler));
    setApplier(QStringLiteral("payments"), PaymentMerge::paymentApplier());
    if (m_dependencies.stockReconciler)
        setApplier(QStringLiteral("challans"), ChallanMerge::challanApplier(*m_dependencies.stockReconciler));
    if (m_dependencies.stockReconciler)
        setApplier(QStringLiteral("salesReturns"),
                   SalesReturnMerge::salesReturnApplier(*m_dependencies.stockReconciler));
    if (m_dependencies.stockReconciler)
        setApplier(QStringLiteral("purchaseReturns"),
                   PurchaseReturnMerge::purchaseReturnApplier(*m_dependencies.stockReconciler));

    registerBooksStaffAndChatAppliers();
}

void ChangeApplication::registerBooksStaffAndChatAppliers() {
    setApplier(QStringLiteral("accounts"), BooksMerge::accountApplier());
    setApplier(QStringLiteral("journalEntries"), BooksMerge::journalEntryApplier());
    setApplier(QStringLiteral("expenses"), BooksMerge::expenseApplier());
    setApplier(QStringLiteral("bankAccounts"), BooksMerge::bankAccountApplier());
    setApplier(QStringLiteral("salaryStructures"), PayrollMerge::salaryStructureApplier());
    setApplier(QStringLiteral("payrollRuns"), PayrollMerge::payrollRunApplier());
    setApplier(QStringLiteral("paySlips"), PayrollMerge::paySlipApplier());
    setApplier(QStringLiteral("staffLeaveBalances"), PayrollMerge::leaveBalanceApplier());
    setApplier(QStringLiteral("salaryAdvances"), PayrollMerge::salaryAdvanceApplier());
    setApplier(QStringLiteral("categories"), TaxonomyMerge::categoryApplier());
    setApplier(QStringLiteral("subCategories"), TaxonomyMerge::subCategoryApplier());
    setApplier(QStringLiteral("productTypes"), TaxonomyMerge::productTypeApplier());
    setApplier(QStringLiteral("attributes"), TaxonomyMerge::attributeApplier());
    setApplier(QStringLiteral("vendorCategories"), ShopTaxonomyMerge::categoryApplier());
    setApplier(QStringLiteral("vendorSubcategories"),
               ShopTaxonomyMerge::subcategoryApplier([this](const Vendor& v) { addPendingTaxonomyVendor(v); }));
    setApplier(QStringLiteral("vendorProductTypes"),
               ShopTaxonomyMerge::productTypeApplier([this](const Vendor& v) { addPendingTaxonomyVendor(v); }));
    setApplier(QStringLiteral("vendors"),
               ShopProfileMerge::applier([this](const Vendor& v) { addPendingTaxonomyVendor(v); },
                                         [this] {
                                             if (m_dependencies.reelectLeader) m_dependencies.reelectLeader();
                                         }));
    setApplier(QStringLiteral("attendance"), StaffMerge::attendanceApplier());
    setApplier(QStringLiteral("staff"), StaffMerge::staffApplier());
    setApplier(QStringLiteral("staffLeaves"), StaffMerge::staffLeaveApplier());
    setApplier(QStringLiteral("statusHistory"), StaffMerge::statusHistoryApplier());
    setApplier(QStringLiteral("chatMessages"), ChatMerge::applier([this] { return chatReload(); }));
}

void ChangeApplication::setChatReload(std::function<void()> reload) {
    std::lock_guard lock(m_fieldMutex);
    m_chatReload = std::move(reload);
}

std::function<void()> ChangeApplication::chatReload() const {
    std::lock_guard lock(m_fieldMutex);
    return m_chatReload;
}

bool ChangeApplication::hasData(const QJsonValue& value) { return value.isArray() && !value.toArray().isEmpty(); }

bool ChangeApplication::isAdminOrManager(const QString& role) {
    const QString r = role.toLower();
    return r == QLatin1String("admin") || r == QLatin1String("manager");
}

void ChangeApplication::setApplier(const QString& category, Applier applier) {
    // A category the table does not name would never be merged: the merge walks the table.
    if (!change_set_categories::find(category))
        throw AppException(QStringLiteral("No change-set category \"%1\" to merge.").arg(category));
    std::lock_guard lock(m_fieldMutex);
    m_appliers[category] = std::move(applier);
}

bool ChangeApplication::hasApplier(const QString& category) const { return bool(applierOf(category)); }

ChangeApplication::Applier ChangeApplication::applierOf(const QString& category) const {
    std::lock_guard lock(m_fieldMutex);
    const auto it = m_appliers.find(category);
    return it == m_appliers.end() ? Applier{} : it->second;
}

void ChangeApplication::addPendingTaxonomyVendor(const Vendor& vendor) {
    std::lock_guard lock(m_fieldMutex);
    for (const Vendor& v : m_pendingTaxonomyVendors)
        if (v.vendorId == vendor.vendorId) return;
    m_pendingTaxonomyVendors.push_back(vendor);
}

void ChangeApplication::applyChanges(const QJsonObject& changes, bool fromCloud, bool skipDelta) {
    apply(changes, fromCloud ? MergeSource::fromTheCloud() : MergeSource::peer(QString()), skipDelta);
}

void ChangeApplication::applyChangesFrom(const QJsonObject& changes, const MergeSource& source, bool skipDelta) {
    apply(changes, source, skipDelta);
}

bool ChangeApplication::senderIsUnrestricted(AppDatabase& db, const QString& vendorId,
                                             const MergeSource& source) const {
    if (source.fromCloud()) return true;
    if (source.peerUserId.isEmpty() || vendorId.isEmpty()) return false;
    const auto user = db.userDao().getUserById(source.peerUserId);
    if (!user) return false;
    return user->vendorId == vendorId && user->isActive && !user->isBlocked &&
           (user->role == QLatin1String("admin") || user->role == QLatin1String("manager"));
}

void ChangeApplication::apply(const QJsonObject& changes, const MergeSource& source, bool skipDelta) {
    std::lock_guard application(m_applyMutex);
    // One handle for the whole application, so a vendor switch midway cannot split it.
    const std::shared_ptr<AppDatabase> db = m_dependencies.database();
    const Session session = m_dependencies.session();
    const QString vendorId = session.vendorId;
    const bool withData = carriesData(changes);
    if (withData)
        qDebug().noquote()
            << QStringLiteral("─── [CLOUD SYNC] DOWNLOAD: Applying Changes (%1 categories) ───").arg(changes.size());

    const bool adminHere = isAdminOrManager(session.role);
    const bool senderFree = senderIsUnrestricted(*db, vendorId, source);
    bool appliedTransactions = false;
    bool cloudOnlyDropped = false;

    // A restore from the cloud into a file without the shop's history: each category whole, the
    // kept totals summed once after (their triggers made again then, whatever happens meanwhile).
    const bool restoring =
        m_dependencies.wholeRestores && source.fromCloud() && withData && holdsNoHistory(*db, vendorId);
    int restoringPlace = 0;
    int restoringCount = 0;
    auto applyCategory = [&](const change_set_categories::Category& c) {
        const QString category = QString::fromLatin1(c.key);
        if (!changes.contains(category)) return;
        const QJsonValue value = changes.value(category);
        if (!source.fromCloud() && c.cloudOnly) {
            if (nonEmpty(value) && !cloudOnlyDropped)
                qDebug().noquote() << "SyncService: [MERGE] " + MergeSource::cloudOnlyLine(source.peerUserId);
            cloudOnlyDropped = cloudOnlyDropped || nonEmpty(value);
            return;
        }
        if (c.admin && !adminHere) {
            if (nonEmpty(value)) {
                dropped(category, "the signed-in user is not an administrator or manager");
                if (m_dependencies.preferences && !vendorId.isEmpty()) {
                    m_dependencies.preferences->setBool(gatedKey(vendorId), true);
                    if (category == QLatin1String("transactions"))
                        m_dependencies.preferences->setBool(recalculationKey(vendorId), true);
                }
            }
            return;
        }
        if (!senderFree && c.peerRestricted) {
            if (nonEmpty(value)) dropped(category, "the sending peer's user may not send it");
            return;
        }
        CategoryApplication app(*this, *db, category, vendorId, session.userId, source.fromCloud(), skipDelta,
                                adminHere, changes);
        if (!value.isArray()) {
            app.refuse(QStringLiteral("?"), QStringLiteral("the category is not a list"));
            return;
        }
        const QJsonArray records = value.toArray();
        const Applier applier = applierOf(category);
        if (!applier) {
            if (records.isEmpty()) return;
            qDebug().noquote() << "SyncService: [MERGE] ✗ No merge of " + category +
                                      " on this terminal; the change set is not applied";
            throw AppException(
                QStringLiteral("The changes of \"%1\" cannot be merged on this terminal yet.").arg(category));
        }
        if (restoring && !records.isEmpty() && m_dependencies.restoreProgress)
            m_dependencies.restoreProgress(category, ++restoringPlace, restoringCount);
        applyCategoryRecords(app, applier, records, restoring);
        if (category == QLatin1String("transactions") && !records.isEmpty()) appliedTransactions = true;
    };

    std::unique_ptr<RestorePause> paused;
    if (restoring) {
        for (const change_set_categories::Category& c : change_set_categories::all())
            if (ChangeApplication::hasData(changes.value(QLatin1StringView(c.key)))) ++restoringCount;
        qDebug().noquote() << QStringLiteral("SyncService: [MERGE] Restoring into a file without history: %1 "
                                             "categories, each in one transaction")
                                  .arg(restoringCount);
        paused = std::make_unique<RestorePause>(db->connection());
    }
    // The shop's records first, then those only an administrator or manager signed in here takes.
    for (const change_set_categories::Category& c : change_set_categories::all()) applyCategory(c);
    if (restoring) paused.reset();
    if (source.fromCloud() && hasData(changes.value(QStringLiteral("products")))) keepSearchCopy(*db);
    if (restoring && m_dependencies.restoreProgress) m_dependencies.restoreProgress(QString(), 0, 0);

    if (withData) {
        if (m_dependencies.onSyncedData) m_dependencies.onSyncedData();
        qDebug().noquote() << QStringLiteral("─── [CLOUD SYNC] DOWNLOAD: Finished ───");
    }
    hydrateTaxonomy();
    if (appliedTransactions) recalculateBalancesIfPending(vendorId);
    retry(*db, vendorId);
}

void ChangeApplication::applyCategoryRecords(CategoryApplication& app, const Applier& applier,
                                             const QJsonArray& records, bool whole) {
    if (whole && !records.isEmpty()) {
        Database& conn = app.db().connection();
        try {
            app.setWhole(true);
            conn.allOrNothing([&] { applier(app, records); });
            app.setWhole(false);
            if (m_dependencies.groupCommitted)
                for (int group = 0; group * CategoryApplication::kGroupSize < records.size(); ++group)
                    m_dependencies.groupCommitted(app.category(), group);
            return;
        } catch (const std::exception& e) {
            app.setWhole(false);
            qDebug().noquote() << "SyncService: [MERGE] " + app.category() +
                                      " applied again record by record: " + QString::fromUtf8(e.what());
        }
    }
    applier(app, records);
}

void ChangeApplication::hydrateTaxonomy() {
    std::vector<Vendor> pending;
    {
        std::lock_guard lock(m_fieldMutex);
        pending.swap(m_pendingTaxonomyVendors);
    }
    if (pending.empty()) return;
    qDebug().noquote()
        << QStringLiteral("SyncService: [CLOUD SYNC] Syncing taxonomy for %1 vendors").arg(pending.size());
    TaxonomyHydration* taxonomy = m_taxonomy.load();
    if (!taxonomy) {
        qDebug().noquote() << "SyncService: [CLOUD SYNC] No taxonomy service on this terminal; hydration skipped";
        return;
    }
    try {
        for (const Vendor& vendor : pending) taxonomy->hydrateSelectedTaxonomy(vendor);
    } catch (const std::exception& e) {
        qDebug().noquote() << "_applyChanges: taxonomy sync error (non-fatal) — " + QString::fromUtf8(e.what());
    }
}

void ChangeApplication::recalculateBalancesIfPending(const QString& vendorId) {
    Preferences* prefs = m_dependencies.preferences;
    if (!prefs || vendorId.isEmpty() || !prefs->getBool(recalculationKey(vendorId)).value_or(false)) return;
    BalanceRecalculation* recalculation = m_recalculation.load();
    if (!recalculation) {
        // The balances this terminal took from change sets before it applied transactions stay
        // until a recalculation runs; the mark waits for it.
        qDebug().noquote() << "SyncService: [MERGE] Party balances wait for the balance recalculation";
        return;
    }
    try {
        recalculation->recalculateBalances();
    } catch (const std::exception& e) {
        // What was merged stays; the mark stays too, so the next application tries again.
        qDebug().noquote() << "SyncService: [MERGE] Balance recalculation failed — " + QString::fromUtf8(e.what());
        return;
    }
    prefs->remove(recalculationKey(vendorId));
    qDebug().noquote() << "SyncService: [MERGE] Party balances recalculated from their transactions";
}

void ChangeApplication::onSignedIn(const User& user) {
    Preferences* prefs = m_dependencies.preferences;
    if (!prefs || user.vendorId.isEmpty() || !isAdminOrManager(user.role)) return;
    if (!prefs->getBool(gatedKey(user.vendorId)).value_or(false)) return;
    const QString vendorPrefix = user.vendorId + u'_';
    for (const QString& key : prefs->keys()) {
        const bool restoreCursor =
            key.startsWith(vendorPrefix) && (key.endsWith(QLatin1String("_last_cloud_restore_time")) ||
                                             key.endsWith(QLatin1String("_archive_restore_complete")));
        const bool lanCursor = key.startsWith(QLatin1String("last_lan_sync_"));
        if (restoreCursor || lanCursor) prefs->remove(key);
    }
    prefs->remove(gatedKey(user.vendorId));
    qDebug().noquote() << "SyncService: [MERGE] Restore and LAN cursors cleared: the categories withheld before "
                          "are fetched again";
}
