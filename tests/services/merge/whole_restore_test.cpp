// A new counter's first restore: the shop's whole history from the cloud into a file without any of
// it, each category in one transaction, leaves the file the record-by-record merge leaves, table by
// table; the kept totals it sums once equal their tables.

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

#include "database/app_database.h"
#include "database/daos/financial_search_text.h"
#include "database/daos/background_fill.h"
#include "database/daos/journal_totals_dao.h"
#include "database/daos/journal_type_days_dao.h"
#include "database/daos/kept_gst_months_dao.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/product_search_index.h"
#include "database/schema_migration.h"
#include "large_shop.h"
#include "services/change_sets/change_set_categories.h"
#include "services/books/financial_reconciler.h"
#include "services/change_sets/change_set_reader.h"
#include "services/inventory/stock_reconciler.h"
#include "services/merge/change_application.h"
#include "services/merge/family_records.h"
#include "services/merge/parallel_reads.h"
#include "services/change_sets/change_set_builder.h"
#include "support/convergence_harness.h"
#include "support/fixtures.h"
#include "support/log_capture.h"
#include "utils/preferences.h"

namespace {

std::shared_ptr<AppDatabase> handleOf(AppDatabase& db) {
    return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &db);
}

std::unique_ptr<AppDatabase> openIn(const QString& folder) {
    auto db = std::make_unique<AppDatabase>(
        large_shop::vendorId(), folder, [](const QString&) { return large_shop::passphrase(); },
        [] { return large_shop::now(); });
    db->connection();
    return db;
}

// A new counter of the shop, an administrator signed in, its merge wired as the application's.
// In `in` when given (a file a counter left there), else in a new folder of its own.
struct NewCounter {
    explicit NewCounter(bool wholeRestores, const QString& in = QString())
        : app(openIn(in.isEmpty() ? folder.path() : in)), preferences(in.isEmpty() ? folder.path() : in) {
        ChangeApplication::Dependencies d;
        d.database = [this] { return handleOf(*app); };
        d.session = [] {
            return ChangeApplication::Session{large_shop::vendorId(), large_shop::userId(0), QStringLiteral("admin")};
        };
        d.now = [] { return large_shop::now(); };
        d.preferences = &preferences;
        d.financialReconciler = &money;
        d.stockReconciler = &stock;
        d.wholeRestores = wholeRestores;
        d.restoreProgress = [this](const QString& category, int place, int count) {
            if (categoryBegins) categoryBegins(category);
            progress << (category.isEmpty() ? QStringLiteral("done") : QStringLiteral("%1 %2/%3").arg(category).arg(place).arg(count));
        };
        merge = std::make_unique<ChangeApplication>(std::move(d));
    }
    BooksSession session() {
        BooksSession s;
        s.database = [this] { return handleOf(*app); };
        s.vendorId = [] { return large_shop::vendorId(); };
        s.userId = [] { return large_shop::userId(0); };
        s.hasPermission = [](const QString&) { return true; };
        s.now = [] { return large_shop::now(); };
        s.terminalKey = [] { return QStringLiteral("N2W"); };
        s.sync = []() -> SyncGateway* { return nullptr; };
        return s;
    }

    TempFolder folder;
    std::unique_ptr<AppDatabase> app;
    Preferences preferences;
    FinancialReconciler money{session()};
    StockReconciler stock{session()};
    std::unique_ptr<ChangeApplication> merge;
    QStringList progress;
    std::function<void(const QString&)> categoryBegins;
};

// Every row of every table but the kept stores, in a canonical order, as text; the journal's running
// totals without their row ids, which follow the order they were summed in, and the ledger's words
// without the full-text index's own tables, whose layout follows the order they were written in (nor
// the tokenizer their words by date are split with, a table that holds nothing and reads only a text given).
// With `withoutSyncState`, the columns that say whether a row was sent (which follow the order the
// categories came in) are left out.
std::map<QString, QStringList> contents(Database& db, bool withoutSyncState = false) {
    std::map<QString, QStringList> out;
    for (const ResultRow& t : db.query(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND name NOT LIKE "
             "'kept_%' AND name NOT LIKE 'product_search_%' AND name NOT LIKE 'financial\\_search\\_text\\_%' "
             "ESCAPE '\\' AND name <> 'financial_search_tokens' ORDER BY name"))) {
        const QString table = t.at(0).toText();
        QStringList& rows = out[table];
        QString columns = table == QLatin1String("journal_running_totals")
                              ? QStringLiteral("vendor_id, account_id, period, debit_paise, credit_paise, line_count")
                              : QStringLiteral("*");
        if (withoutSyncState && columns == QLatin1String("*")) {
            QStringList kept;
            for (const ResultRow& c : db.query(QStringLiteral("PRAGMA table_info(\"") + table + QStringLiteral("\")")))
                if (c.at(1).toText() != QLatin1String("is_synced") && c.at(1).toText() != QLatin1String("last_synced_at"))
                    kept << u'"' + c.at(1).toText() + u'"';
            columns = kept.join(u',');
        }
        for (const ResultRow& r :
             db.query(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM \"") + table + QStringLiteral("\""))) {
            QStringList cells;
            for (int i = 0; i < r.size(); ++i) cells << r.at(i).toText();
            rows << cells.join(u'|');
        }
        rows.sort();
    }
    return out;
}

// The tables whose rows differ between two files' contents, each with its row counts on both sides.
std::string differingTables(const std::map<QString, QStringList>& a, const std::map<QString, QStringList>& b) {
    QStringList out;
    QSet<QString> names;
    for (const auto& [table, rows] : a) names.insert(table);
    for (const auto& [table, rows] : b) names.insert(table);
    for (const QString& table : names) {
        const auto x = a.find(table), y = b.find(table);
        const qsizetype left = x == a.end() ? -1 : x->second.size(), right = y == b.end() ? -1 : y->second.size();
        if (x == a.end() || y == b.end() || x->second != y->second)
            out << QStringLiteral("%1 (%2 against %3 rows)").arg(table).arg(left).arg(right);
    }
    out.sort();
    return out.join(QStringLiteral(", ")).toStdString();
}

// The change set of a small generated shop's whole history (`factor` of the large shop), as the
// cloud's restore hands it back.
QJsonObject historyOf(double factor) {
    TempFolder source;
    const large_shop::Built built = large_shop::generate(source.path(), large_shop::Size::of(factor));
    std::unique_ptr<AppDatabase> db = openIn(built.folder);
    AppDatabase* app = db.get();
    ChangeSetBuilder builder([app] { return handleOf(*app); },
                             [] { return ChangeSetSession{large_shop::vendorId(), QStringLiteral("admin")}; });
    const QByteArray json = builder.build(QDateTime::fromMSecsSinceEpoch(0)).json;
    db->close();
    return QJsonDocument::fromJson(json).object();
}

const QJsonObject& shopHistory() {
    static const QJsonObject changes = historyOf(0.0004);
    return changes;
}

// How many of the indexes only the screens read by the file holds.
qint64 screenIndexesHeld(Database& db) {
    return db
        .queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN ('") +
                     SchemaMigration::screenIndexes().join(QStringLiteral("', '")) + QStringLiteral("')"))
        .integer();
}

// The kept totals and the other derived stores, summed once at the end of a restore (or at the
// opening after one that died), are their tables' and keep following them: their triggers are back,
// and so is every index a restore set aside.
void expectDerivedStoresWhole(AppDatabase& app) {
    EXPECT_EQ(screenIndexesHeld(app.connection()), SchemaMigration::screenIndexes().size());
    EXPECT_FALSE(background_fill::anyUnfilled(app.connection()));
    EXPECT_EQ(KeptTotalsDao(app).disagreements(), QStringList());
    EXPECT_TRUE(JournalTotalsDao(app).agreeWithJournal());
    EXPECT_TRUE(JournalTypeDaysDao(app).agreeWithJournal());
    EXPECT_TRUE(financial_search_text::agreesWithLedger(app.connection()));
    for (const QStringList& names : {KeptTotalsDao::triggerNames(), JournalTotalsDao::triggerNames(),
                                     financial_search_text::triggerNames(), KeptGstMonthsDao::triggerNames(),
                                     JournalTypeDaysDao::triggerNames()})
        EXPECT_EQ(app.connection()
                      .queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN ('") +
                                   names.join(QStringLiteral("', '")) + QStringLiteral("')"))
                      .integer(),
                  names.size());
}

// Restores `changes` into two new counters, one applying each category whole, and compares them.
void expectRestoredAlike(const QJsonObject& changes, qint64 leastRows) {
    NewCounter whole(true), byRecord(false);
    // Every index set aside is one the schema makes: none of the names is stale.
    ASSERT_EQ(screenIndexesHeld(whole.app->connection()), SchemaMigration::screenIndexes().size());
    qint64 heldWhileWriting = -1;
    whole.categoryBegins = [&](const QString& category) {
        if (!category.isEmpty() && heldWhileWriting < 0) heldWhileWriting = screenIndexesHeld(whole.app->connection());
    };
    whole.merge->applyChanges(changes, true, true);
    byRecord.merge->applyChanges(changes, true, true);
    EXPECT_EQ(heldWhileWriting, 0) << "the screens' indexes were kept up row by row";

    ASSERT_GE(whole.progress.size(), 3) << "the restore did not go category by category";
    EXPECT_TRUE(whole.progress.front().endsWith(QStringLiteral(" 1/%1").arg(whole.progress.size() - 1)))
        << whole.progress.join(u',').toStdString();
    EXPECT_EQ(whole.progress.back(), QStringLiteral("done"));
    EXPECT_TRUE(byRecord.progress.isEmpty());

    const auto expected = contents(byRecord.app->connection());
    const auto restored = contents(whole.app->connection());
    ASSERT_EQ(restored.size(), expected.size());
    qint64 rows = 0;
    for (const auto& [table, content] : expected) {
        const auto found = restored.find(table);
        ASSERT_NE(found, restored.end()) << table.toStdString();
        // Compared whole, named by its table: a printed difference of thousands of rows says less.
        EXPECT_TRUE(found->second == content) << table.toStdString() << ": " << found->second.size() << " rows against "
                                              << content.size();
        rows += content.size();
    }
    EXPECT_GT(rows, leastRows) << "the shop's history was not restored";
    expectDerivedStoresWhole(*whole.app);

    // The same set again is a merge into a file with history: record by record, no progress told.
    whole.progress.clear();
    whole.merge->applyChanges(changes, true, true);
    byRecord.merge->applyChanges(changes, true, true);
    EXPECT_TRUE(whole.progress.isEmpty());
    EXPECT_EQ(contents(whole.app->connection()), contents(byRecord.app->connection()));
}

TEST(WholeRestore, AFileWithoutHistoryEndsAsTheRecordByRecordMergeLeavesIt) {
    ASSERT_GT(shopHistory().size(), 5);
    expectRestoredAlike(shopHistory(), 1000);
}

// The fixtures' records made this shop's: every "vendorId" of the fixtures' shop, at any depth.
QJsonValue ofThisShop(const QJsonValue& value) {
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray()) out.append(ofThisShop(item));
        return out;
    }
    if (!value.isObject()) return value;
    QJsonObject out = value.toObject();
    for (auto it = out.begin(); it != out.end(); ++it) {
        if (it.key() == QLatin1String("vendorId") && it.value().toString() == merge_test::kVendor)
            it.value() = large_shop::vendorId();
        else if (it.value().isArray() || it.value().isObject())
            it.value() = ofThisShop(it.value());
    }
    return out;
}

// The generated history with `extra`'s records of this shop appended to their categories.
QJsonObject historyWith(const QJsonObject& extra) {
    QJsonObject changes = shopHistory();
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        QJsonArray list = changes.value(it.key()).toArray();
        for (const QJsonValue& record : it.value().toArray()) list.append(ofThisShop(record));
        changes.insert(it.key(), list);
    }
    return changes;
}

// The generated history with records of every category it lacks (and more of those it has), each
// key in two versions, one of them deleted now and then, all standing on one product and batch of
// their own; where they land (table, key column, a key).
QJsonObject everyCategory(std::vector<std::array<QString, 3>>* landing) {
    using namespace convergence;
    using merge_test::at;
    QJsonObject extra{
        {"products", QJsonArray{merge_test::product("P-EV", 1)}},
        {"batches", QJsonArray{merge_test::batch("B-EV", "P-EV", 1, 40)}},
        {"suppliers", QJsonArray{merge_test::supplier("S-EV", 1)}},
        {"customers", QJsonArray{merge_test::customer("C-EV", 1)}},
        {"invoices", QJsonArray{invoice("INV-EV", 2, "completed", {invoiceLine("L-EV-1", "INV-EV", "P-EV", "B-EV", 3)}),
                                invoice("INV-EV", 3, "completed", {invoiceLine("L-EV-1", "INV-EV", "P-EV", "B-EV", 4)})}},
        {"payments", QJsonArray{payment("PAY-EV", "INV-EV", 20, 4, false), payment("PAY-EV2", "INV-EV", 5, 4, true)}},
        {"salesReturns", QJsonArray{salesReturn("SR-EV", "INV-EV", "C-EV", 5, {returnLine("SR-EV", "P-EV", "B-EV", 1)})}},
        {"purchaseReturns",
         QJsonArray{purchaseReturn("PR-EV", "S-EV", 5, {returnLine("PR-EV", "P-EV", "B-EV", 2)})}},
        {"challans", QJsonArray{challan("CH-EV", "S-EV", 5, "pending", {challanItem("CH-EV", "P-EV", 6)})}},
        {"damages", QJsonArray{merge_test::damage("D-EV", "B-EV", 1, 6)}},
        {"expiryAlerts", QJsonArray{merge_test::expiryAlert("B-EV", 6)}},
        {"transactions", QJsonArray{transaction("TXN-EV", "sale", "customer", "C-EV", 30, 0, "INV-EV", 4, false)}},
        {"categories", QJsonArray{QJsonObject{{"remoteId", 9001}, {"vendorId", merge_test::kVendor},
                                              {"name", "Every"}, {"lastModifiedAt", at(1)}}}},
        {"subCategories", QJsonArray{QJsonObject{{"remoteId", 9011}, {"vendorId", merge_test::kVendor},
                                                 {"categoryId", 9001}, {"name", "Sub"}, {"lastModifiedAt", at(1)}}}},
        {"productTypes", QJsonArray{QJsonObject{{"remoteId", 9021}, {"vendorId", merge_test::kVendor},
                                                {"subCategoryId", 9011}, {"name", "Type"}, {"lastModifiedAt", at(1)}}}},
        {"attributes", QJsonArray{QJsonObject{{"remoteId", 9031}, {"vendorId", merge_test::kVendor},
                                              {"productTypeId", 9021}, {"attrKey", "size"}, {"label", "Size"},
                                              {"type", "select"}, {"lastModifiedAt", at(1)}}}},
        {"vendorCategories", QJsonArray{QJsonObject{{"remoteId", "VC-EV"}, {"vendorId", merge_test::kVendor},
                                                    {"name", "Shop's own"}, {"isCustom", true},
                                                    {"createdAt", at(0)}, {"updatedAt", at(1)}}}},
        {"vendorSubcategories",
         QJsonArray{QJsonObject{{"remoteId", "VS-EV"}, {"vendorId", merge_test::kVendor}, {"name", "Shop's sub"},
                                {"categoryRemoteId", "VC-EV"}, {"isCustom", true}, {"createdAt", at(0)},
                                {"updatedAt", at(1)}}}},
        {"vendorProductTypes",
         QJsonArray{QJsonObject{{"remoteId", "VT-EV"}, {"vendorId", merge_test::kVendor}, {"name", "Shop's type"},
                                {"subcategoryRemoteId", "VS-EV"}, {"isCustom", true}, {"createdAt", at(0)},
                                {"updatedAt", at(1)}}}},
    };
    *landing = {{"products", "product_id", "P-EV"},
                {"product_batches", "batch_id", "B-EV"},
                {"suppliers", "supplier_id", "S-EV"},
                {"customers", "customer_id", "C-EV"},
                {"invoices", "invoice_id", "INV-EV"},
                {"invoice_line_items", "line_item_id", "L-EV-1"},
                {"payments", "payment_id", "PAY-EV"},
                {"sales_returns", "return_id", "SR-EV"},
                {"purchase_returns", "return_id", "PR-EV"},
                {"procurement_challans", "challan_id", "CH-EV"},
                {"damage_records", "damage_id", "D-EV"},
                {"expiry_alerts", "batch_id", "B-EV"},
                {"financial_transactions", "transaction_id", "TXN-EV"},
                {"categories", "remote_id", "9001"},
                {"sub_categories", "remote_id", "9011"},
                {"product_types", "remote_id", "9021"},
                {"attribute_definitions", "remote_id", "9031"},
                {"vendor_categories", "remote_id", "VC-EV"},
                {"vendor_subcategories", "remote_id", "VS-EV"},
                {"vendor_product_types", "remote_id", "VT-EV"}};
    for (const merge_test::Family& f : merge_test::families()) {
        QJsonArray list = extra.value(QString::fromLatin1(f.category)).toArray();
        for (int k = 0; k < 2; ++k)
            for (int v = 0; v < 2; ++v)
                list.append(f.make(QStringLiteral("EV-K%1").arg(k), at(1 + v), QStringLiteral("m%1").arg(v),
                                   k == 1 && v == 1));
        extra.insert(QString::fromLatin1(f.category), list);
        landing->push_back({QString::fromLatin1(f.table), QString::fromLatin1(f.keyColumn), QStringLiteral("EV-K0")});
    }
    return historyWith(extra);
}

TEST(WholeRestore, EveryCategoryEndsAsTheRecordByRecordMergeLeavesIt) {
    std::vector<std::array<QString, 3>> landing;
    const QJsonObject changes = everyCategory(&landing);
    for (const QString& category : change_set_categories::keys([](const change_set_categories::Category&) { return true; }))
        EXPECT_TRUE(ChangeApplication::hasData(changes.value(category))) << category.toStdString();
    expectRestoredAlike(changes, 1000);
    // Each category's records were taken, not refused alike on both sides.
    NewCounter restored(true);
    restored.merge->applyChanges(changes, true, true);
    for (const auto& [table, column, key] : landing)
        EXPECT_EQ(restored.app->connection()
                      .queryScalar(QStringLiteral("SELECT count(*) FROM \"") + table + QStringLiteral("\" WHERE \"") +
                                       column + QStringLiteral("\" = ?"),
                                   {key})
                      .integer(),
                  1)
            << table.toStdString() << " " << key.toStdString();
}

TEST(WholeRestore, BillsOfManyCommitGroupsMoveTheirBatchesAsRecordByRecord) {
    // Bills restored whole hold their batches' counts from one group of 500 to the next and write
    // them once at the end: a batch sold in several groups ends at what every bill took from it.
    const QJsonObject changes = historyOf(0.0011);
    ASSERT_GT(changes.value(QStringLiteral("invoices")).toArray().size(), 2 * CategoryApplication::kGroupSize);
    expectRestoredAlike(changes, 5000);
}

TEST(WholeRestore, ReturnsOnBillsRestoredBeforeThemMoveStockAndReturnedQuantitiesAsRecordByRecord) {
    // Restored whole, the returns' batches are held from group to group and each bill recounts its
    // returns once after its group: several returns of one batch spread over a bill's lines in
    // order, a later version of a return replaces its first, a withdrawn one places nothing, and
    // more returns of one batch than a commit group holds move it by all of them.
    using namespace convergence;
    const int many = CategoryApplication::kGroupSize + 20;
    QJsonArray returns{
        salesReturn("SR-RT1", "INV-RT1", "C1", 5, {returnLine("SR-RT1", "P-RT", "B-RT1", 2)}),
        salesReturn("SR-RT2", "INV-RT1", "C1", 5, {returnLine("SR-RT2", "P-RT", "B-RT1", 1)}),
        salesReturn("SR-RT2", "INV-RT1", "C1", 6, {returnLine("SR-RT2", "P-RT", "B-RT1", 4)}),
        salesReturn("SR-RT3", "INV-RT1", "C1", 5, {returnLine("SR-RT3", "P-RT", "B-RT2", 5)}, true),
        salesReturn("SR-RT4", "INV-RT2", "C1", 5, {returnLine("SR-RT4", "P-RT", "B-RT1", 2)}),
    };
    for (int i = 0; i < many; ++i) {
        const QString id = QStringLiteral("SR-RTM%1").arg(i);
        returns.append(salesReturn(id, "INV-RT3", "C1", 5, {returnLine(id, "P-RT", "B-RT3", 1)}));
    }
    const QJsonObject changes = historyWith(QJsonObject{
        {"products", QJsonArray{merge_test::product("P-RT", 1)}},
        {"batches", QJsonArray{merge_test::batch("B-RT1", "P-RT", 1, 40), merge_test::batch("B-RT2", "P-RT", 1, 40),
                               merge_test::batch("B-RT3", "P-RT", 1, 2 * many)}},
        {"invoices", QJsonArray{invoice("INV-RT1", 2, "completed",
                                        {invoiceLine("L-RT1-1", "INV-RT1", "P-RT", "B-RT1", 3),
                                         invoiceLine("L-RT1-2", "INV-RT1", "P-RT", "B-RT2", 5),
                                         invoiceLine("L-RT1-3", "INV-RT1", "P-RT", "B-RT1", 4)}),
                                invoice("INV-RT2", 2, "completed", {invoiceLine("L-RT2-1", "INV-RT2", "P-RT", "B-RT1", 2)}),
                                invoice("INV-RT3", 2, "completed",
                                        {invoiceLine("L-RT3-1", "INV-RT3", "P-RT", "B-RT3", many + 5)})}},
        {"salesReturns", returns},
    });
    expectRestoredAlike(changes, 1000);

    NewCounter restored(true);
    restored.merge->applyChanges(changes, true, true);
    Database& db = restored.app->connection();
    const auto scalar = [&](const char* sql, const QString& key) {
        return db.queryScalar(QString::fromLatin1(sql), {key}).toText();
    };
    // Sold 9 of the first batch, 5 of the second and many + 5 of the third; back 2 + 4 + 2 and many.
    const QString available = "SELECT quantity_available + 0.0 FROM product_batches WHERE batch_id = ?";
    EXPECT_EQ(db.queryScalar(available, {QStringLiteral("B-RT1")}).real(), 40 - 9 + 8);
    EXPECT_EQ(db.queryScalar(available, {QStringLiteral("B-RT2")}).real(), 40 - 5);
    EXPECT_EQ(db.queryScalar(available, {QStringLiteral("B-RT3")}).real(), 2 * many - 5);
    const char* returned = "SELECT printf('%g %s', returned_quantity, item_status) FROM invoice_line_items WHERE line_item_id = ?";
    EXPECT_EQ(scalar(returned, QStringLiteral("L-RT1-1")), QStringLiteral("3 returned"));
    EXPECT_EQ(scalar(returned, QStringLiteral("L-RT1-2")), QStringLiteral("0 delivered"));
    EXPECT_EQ(scalar(returned, QStringLiteral("L-RT1-3")), QStringLiteral("3 partiallyReturned"));
    EXPECT_EQ(scalar(returned, QStringLiteral("L-RT3-1")), QStringLiteral("%1 partiallyReturned").arg(many));
    const auto status = [&](const char* invoiceId) {
        return db.queryScalar(QStringLiteral("SELECT status FROM invoices WHERE invoice_id = ?"),
                              {QString::fromLatin1(invoiceId)})
            .integer();
    };
    EXPECT_EQ(status("INV-RT1"), storedEnumIndex(InvoiceStatus::partiallyReturned));
    EXPECT_EQ(status("INV-RT2"), storedEnumIndex(InvoiceStatus::returned));
    EXPECT_EQ(status("INV-RT3"), storedEnumIndex(InvoiceStatus::partiallyReturned));
}

TEST(WholeRestore, TheConnectionHasItsOwnPageCacheAgainWhenTheRestoreEnds) {
    // The restore writes with a larger page cache; the writer keeps its own size for every later
    // bill, or the large cache would stay held for as long as the counter runs.
    NewCounter counter(true);
    Database& db = counter.app->connection();
    const auto cacheSize = [&db] { return db.queryScalar(QStringLiteral("PRAGMA cache_size;")).integer(); };
    const qint64 before = cacheSize();
    QSet<qint64> during;
    counter.categoryBegins = [&](const QString& category) {
        if (!category.isEmpty()) during.insert(cacheSize());
    };
    counter.merge->applyChanges(shopHistory(), true, true);
    ASSERT_FALSE(during.isEmpty()) << "no category was restored whole";
    EXPECT_FALSE(during.contains(before)) << "the restore wrote with the connection's own cache";
    EXPECT_EQ(cacheSize(), before);
}

// The restore writes the catalogue search's packed copy as part of its work: the file's first
// opening after it reads the copy, not every product, and answers as the restored catalogue does.
TEST(WholeRestore, TheOpeningAfterARestoreReadsTheCatalogueSearchFromItsCopy) {
    // More products than a search reads again one by one after a write: without the restore's
    // copy, the index would load every product at the next opening.
    constexpr int kProducts = 2500;
    QJsonArray products;
    for (int i = 0; i < kProducts; ++i)
        products.append(ofThisShop(merge_test::product(
            QStringLiteral("PC%1").arg(i), 1,
            {{"name", QStringLiteral("%1 Syrup %2").arg(i % 3 == 0 ? "Dolo" : "Amox").arg(i % 400)}})));
    TempFolder shared;
    const QStringList queries{QStringLiteral("dolo"), QStringLiteral("syrup 12"), QStringLiteral("890PC7")};
    const auto search = [&](AppDatabase& app) {
        std::vector<QStringList> answers;
        for (const QString& q : queries) {
            QStringList ids;
            for (const ProductRow& r : app.productDao().searchProducts(large_shop::vendorId(), q, 20)) ids << r.productId;
            answers.push_back(ids);
        }
        return answers;
    };
    {
        NewCounter counter(true, shared.path());
        counter.merge->applyChanges(QJsonObject{{QStringLiteral("products"), products}}, true, true);
        Database& db = counter.app->connection();
        // Written by the restore itself, before any search or close.
        EXPECT_EQ(db.queryScalar(QStringLiteral("SELECT max(products) FROM product_search_copy")).integer(), kProducts);
        EXPECT_EQ(db.queryScalar(QStringLiteral("SELECT count(*) FROM product_search_log")).integer(), 0);
    }
    std::vector<QStringList> fromCopy;
    {
        const std::unique_ptr<AppDatabase> opened = openIn(shared.path());
        ASSERT_TRUE(opened->productSearchIndex().waitUntilReady(std::chrono::seconds(30)));
        EXPECT_TRUE(opened->productSearchIndex().loadedFromCopy());
        fromCopy = search(*opened);
    }
    Database::open(QDir(shared.path()).filePath(AppDatabase::fileNameFor(large_shop::vendorId())), large_shop::passphrase())
        ->execute(QStringLiteral("DELETE FROM product_search_copy"));
    // The same catalogue loaded from its products answers alike.
    const std::unique_ptr<AppDatabase> loaded = openIn(shared.path());
    ASSERT_TRUE(loaded->productSearchIndex().waitUntilReady(std::chrono::seconds(30)));
    ASSERT_FALSE(loaded->productSearchIndex().loadedFromCopy());
    EXPECT_EQ(fromCopy.front().size(), 20);
    EXPECT_EQ(search(*loaded), fromCopy);
}

TEST(WholeRestore, ARestoreKilledMidwayIsCompletedByTheNextOne) {
    // The counter dies as a category in the middle of the history begins: the categories before it
    // stay committed, the derived stores' triggers and the screens' indexes still set aside. The
    // next opening makes the stores again from their tables and the indexes over them, and the next
    // restore, into a file that now holds history, merges record by record, leaving the file as a
    // restore never interrupted leaves it.
    const QJsonObject& changes = shopHistory();
    QStringList withData;
    for (const QString& category : change_set_categories::keys([](const change_set_categories::Category&) { return true; }))
        if (ChangeApplication::hasData(changes.value(category))) withData << category;
    ASSERT_GT(withData.size(), 4);
    const QString dyingAt = withData.at(withData.size() / 2);
    TempFolder shared;
    EXPECT_EXIT(
        {
            NewCounter dying(true, shared.path());
            dying.categoryBegins = [&](const QString& category) {
                // Dies between the indexes' drop and their making again, or says it could not.
                if (category == dyingAt) std::_Exit(screenIndexesHeld(dying.app->connection()) == 0 ? 7 : 8);
            };
            dying.merge->applyChanges(changes, true, true);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(7), "");

    NewCounter again(true, shared.path()), byRecord(false);
    byRecord.merge->applyChanges(changes, true, true);
    const auto interrupted = contents(again.app->connection());
    const auto whole = contents(byRecord.app->connection());
    const QString firstTable = QStringLiteral("products");
    ASSERT_TRUE(interrupted.count(firstTable));
    EXPECT_EQ(interrupted.at(firstTable), whole.at(firstTable)) << "the first categories were not kept";
    EXPECT_NE(differingTables(interrupted, whole), "") << "the restore did not die midway";
    // After the first screen the background fills the stores the opening made empty.
    background_fill::Pace pace;
    while (background_fill::step(again.app->connection(), pace).worked) {
    }
    expectDerivedStoresWhole(*again.app);

    // What the next restore finds held comes again as it would to any file that holds it: the
    // file ends as one that was given the whole history twice (but for which rows are marked
    // sent, which follows the order the categories reached it), and holds each of its rows.
    again.merge->applyChanges(changes, true, true);
    EXPECT_TRUE(again.progress.isEmpty()) << again.progress.join(u',').toStdString();
    byRecord.merge->applyChanges(changes, true, true);
    const auto completed = contents(again.app->connection());
    EXPECT_EQ(differingTables(contents(again.app->connection(), true), contents(byRecord.app->connection(), true)),
              "");
    for (const auto& [table, rows] : whole) EXPECT_EQ(completed.at(table).size(), rows.size()) << table.toStdString();
    expectDerivedStoresWhole(*again.app);
}

TEST(WholeRestore, ACategoryWhoseRecordFailsIsAppliedAgainRecordByRecord) {
    // A category whose second record writes a row and then fails: whole, the category's one
    // transaction is given up and it is applied again record by record, where that record's
    // savepoint takes its row back alone.
    const auto applier = [](CategoryApplication& app, const QJsonArray& records) {
        app.inGroups(
            int(records.size()), {},
            [&](int i) {
                const QJsonObject r = records.at(i).toObject();
                app.db().connection().execute(
                    QStringLiteral("INSERT INTO expiry_alerts (product_id, batch_id, vendor_id) VALUES (?, ?, ?)"),
                    {r.value(QStringLiteral("productId")).toString(), r.value(QStringLiteral("batchId")).toString(),
                     app.vendorId()},
                    QStringLiteral("expiry_alerts"), ChangeKind::Insert);
                if (r.value(QStringLiteral("bad")).toBool()) throw RecordRefused(QStringLiteral("a bad alert"));
            },
            [&](int i) { return records.at(i).toObject().value(QStringLiteral("batchId")).toString(); });
    };
    QJsonObject changes = shopHistory();
    changes.insert(QStringLiteral("expiryAlerts"),
                   QJsonArray{QJsonObject{{"productId", "P-A"}, {"batchId", "B-A"}},
                              QJsonObject{{"productId", "P-B"}, {"batchId", "B-B"}, {"bad", true}},
                              QJsonObject{{"productId", "P-C"}, {"batchId", "B-C"}}});
    NewCounter whole(true), byRecord(false);
    whole.merge->setApplier(QStringLiteral("expiryAlerts"), applier);
    byRecord.merge->setApplier(QStringLiteral("expiryAlerts"), applier);
    whole.merge->applyChanges(changes, true, true);
    byRecord.merge->applyChanges(changes, true, true);

    EXPECT_EQ(whole.progress.filter(QRegularExpression(QStringLiteral("^expiryAlerts \\d+/\\d+$"))).size(), 1)
        << whole.progress.join(u',').toStdString();
    const QString alerts = QStringLiteral("SELECT group_concat(batch_id) FROM (SELECT batch_id FROM expiry_alerts "
                                          "WHERE batch_id LIKE 'B-%' ORDER BY batch_id)");
    EXPECT_EQ(whole.app->connection().queryScalar(alerts).toText(), QStringLiteral("B-A,B-C"));
    EXPECT_EQ(contents(whole.app->connection()), contents(byRecord.app->connection()));
}

TEST(WholeRestore, EntriesInsertedWholeFallBackRecordByRecordOnAKeyMetTwice) {
    // Into a file without entries each one is inserted plainly; a line id two entries carry breaks
    // the insert, so the category is applied again record by record, where the second entry alone
    // is refused, as the merge into any file refuses it.
    QJsonObject changes = shopHistory();
    QJsonArray entries = changes.value(QStringLiteral("journalEntries")).toArray();
    ASSERT_GT(entries.size(), 2);
    const auto entryWithLine = [](const QString& entryId, const QString& lineId) {
        const QString vendor = large_shop::vendorId();
        QJsonArray lines;
        for (const char* side : {"D", "C"})
            lines.append(QJsonObject{{"lineId", lineId + QLatin1String(side)}, {"entryId", entryId},
                                     {"vendorId", vendor}, {"accountId", vendor + QStringLiteral("-ACC-1001")},
                                     {"accountName", "Cash in Hand"},
                                     {"debitAmount", *side == 'D' ? 25.0 : 0.0},
                                     {"creditAmount", *side == 'C' ? 25.0 : 0.0}});
        return QJsonObject{{"entryId", entryId}, {"vendorId", vendor}, {"entryDate", "2026-11-02T10:00:00.000"},
                           {"narration", "Twice"}, {"referenceType", "manual"},
                           {"lastModifiedAt", "2026-11-02T10:00:00.000"}, {"lines", lines}};
    };
    entries.append(entryWithLine(QStringLiteral("JE-TWICE-1"), QStringLiteral("LINE-TWICE-")));
    entries.append(entryWithLine(QStringLiteral("JE-TWICE-2"), QStringLiteral("LINE-TWICE-")));
    changes.insert(QStringLiteral("journalEntries"), entries);
    NewCounter whole(true), byRecord(false);
    whole.merge->applyChanges(changes, true, true);
    byRecord.merge->applyChanges(changes, true, true);
    const QString twice = QStringLiteral("SELECT group_concat(entry_id) FROM journal_entries WHERE narration = 'Twice'");
    EXPECT_EQ(whole.app->connection().queryScalar(twice).toText(), QStringLiteral("JE-TWICE-1"));
    EXPECT_EQ(contents(whole.app->connection()), contents(byRecord.app->connection()));
}

// Journal entries of every shape a reader gives a fallback, a default or a refusal for, each key
// once: restored whole, each is bound from its record as the merge would read and insert it.
// `changes` with journal entries of every shape beside its own: each fallback and time form, lines
// without ids, entries refused alone, and another shop's entry of a key of this one's.
QJsonObject withShapedEntries(QJsonObject changes) {
    const QString vendor = large_shop::vendorId();
    const auto line = [&](const QString& lineId, const QString& entryId) {
        return QJsonObject{{"lineId", lineId},      {"entryId", entryId},
                           {"vendorId", vendor},    {"accountId", "ACC-1"},
                           {"accountName", "Cash"}, {"debitAmount", 10.25},
                           {"creditAmount", 0.0},   {"description", "paid"},
                           {"sortOrder", 1},        {"createdAt", "2026-11-02T04:30:00.000Z"}};
    };
    const auto entry = [&](const QString& id, const QJsonArray& lines) {
        return QJsonObject{{"entryId", id},
                           {"vendorId", vendor},
                           {"entryDate", "2026-11-02T04:30:00.000Z"},
                           {"narration", "Shape"},
                           {"referenceType", "invoice"},
                           {"referenceId", "INV-S"},
                           {"isPosted", false},
                           {"createdAt", "2026-11-02T04:30:00.000Z"},
                           {"createdBy", "U1"},
                           {"lastModifiedAt", "2026-11-02T04:31:00.000Z"},
                           {"lastModifiedBy", "U2"},
                           {"isSynced", false},
                           {"isDeleted", false},
                           {"lines", lines}};
    };
    struct Case {
        const char* id;
        std::function<void(QJsonObject& entry, QJsonArray& lines)> change;
    };
    const auto lineAt = [](QJsonArray& lines, int i, const char* key, const QJsonValue& value) {
        QJsonObject l = lines.at(i).toObject();
        if (value.isUndefined())
            l.remove(QLatin1String(key));
        else
            l.insert(QLatin1String(key), value);
        lines[i] = l;
    };
    const std::vector<Case> cases = {
        {"JE-S-PLAIN", [](QJsonObject&, QJsonArray&) {}},
        // Missing fields take their fallbacks: now, "manual", posted, empty texts, no reference.
        {"JE-S-BARE",
         [](QJsonObject& e, QJsonArray&) {
             for (const char* key : {"entryDate", "narration", "referenceType", "referenceId", "isPosted", "createdAt",
                                     "createdBy", "lastModifiedBy", "isSynced", "isDeleted", "lines"})
                 e.remove(QLatin1String(key));
         }},
        {"JE-S-NULLS",
         [](QJsonObject& e, QJsonArray&) {
             for (const char* key : {"entryDate", "narration", "referenceId", "createdAt", "lines"})
                 e.insert(QLatin1String(key), QJsonValue());
         }},
        // Times in other forms than the one the counters write.
        {"JE-S-ZONED",
         [&](QJsonObject& e, QJsonArray& l) {
             e.insert("entryDate", "2026-11-02T10:00:00+05:30");
             e.insert("lastModifiedAt", "2026-11-02T10:00:00.000");
             lineAt(l, 0, "createdAt", "2026-11-02T04:30:00Z");
         }},
        {"JE-S-DELETED", [](QJsonObject& e, QJsonArray&) { e.insert("isDeleted", true); }},
        // Numbers as texts, missing or null; a missing sort order and description.
        {"JE-S-NUMBERS",
         [&](QJsonObject&, QJsonArray& l) {
             lineAt(l, 0, "debitAmount", "12.50");
             lineAt(l, 0, "creditAmount", QJsonValue());
             lineAt(l, 0, "sortOrder", QJsonValue::Undefined);
             lineAt(l, 0, "description", QJsonValue::Undefined);
             lineAt(l, 0, "createdAt", QJsonValue::Undefined);
         }},
        // Lines without ids get "<entry>-L<order>", a second of the same order its position after it,
        // and a line of another shop is left out.
        {"JE-S-IDS",
         [&](QJsonObject&, QJsonArray& l) {
             l.append(line(QString(), "JE-S-IDS"));
             l.append(line(QString(), "JE-S-IDS"));
             l.append(line("JE-S-IDS-L1", "JE-S-IDS"));
             lineAt(l, 0, "vendorId", "ANOTHER-SHOP");
             lineAt(l, 1, "lineId", "");
             lineAt(l, 2, "lineId", "");
         }},
        // Refused alone: a time that does not parse, a key of the wrong kind.
        {"JE-S-BADTIME", [](QJsonObject& e, QJsonArray&) { e.insert("lastModifiedAt", "yesterday"); }},
        {"JE-S-BADFLAG", [](QJsonObject& e, QJsonArray&) { e.insert("isPosted", "yes"); }},
        {"JE-S-BADSYNC", [](QJsonObject& e, QJsonArray&) { e.insert("isSynced", 1); }},
    };
    QJsonArray entries = changes.value(QStringLiteral("journalEntries")).toArray();
    for (const Case& c : cases) {
        QJsonObject e = entry(QLatin1String(c.id), QJsonArray{});
        QJsonArray lines{line(QLatin1String(c.id) + QStringLiteral("-A"), QLatin1String(c.id))};
        c.change(e, lines);
        if (e.contains(QLatin1String("lines")))
            e.insert("lines", e.value(QLatin1String("lines")).isNull() ? QJsonValue() : QJsonValue(lines));
        entries.append(e);
    }
    // Another shop's entry of a key of this one's is passed over.
    QJsonObject foreign = entry(QStringLiteral("JE-S-PLAIN"), QJsonArray{});
    foreign.insert("vendorId", "ANOTHER-SHOP");
    entries.append(foreign);
    changes.insert(QStringLiteral("journalEntries"), entries);
    return changes;
}

TEST(WholeRestore, EntriesOfEveryShapeLandAsTheMergeWritesThem) {
    const QJsonObject changes = withShapedEntries(shopHistory());
    ASSERT_GT(changes.value(QStringLiteral("journalEntries")).toArray().size(), 12);

    NewCounter whole(true), byRecord(false);
    whole.merge->applyChanges(changes, true, true);
    byRecord.merge->applyChanges(changes, true, true);
    EXPECT_EQ(differingTables(contents(whole.app->connection()), contents(byRecord.app->connection())), "");
    Database& db = whole.app->connection();
    const auto scalar = [&](const char* sql) { return db.queryScalar(QLatin1String(sql)).toText(); };
    EXPECT_EQ(scalar("SELECT group_concat(entry_id) FROM (SELECT entry_id FROM journal_entries WHERE entry_id LIKE "
                     "'JE-S-%' ORDER BY entry_id)"),
              QStringLiteral("JE-S-BARE,JE-S-DELETED,JE-S-IDS,JE-S-NULLS,JE-S-NUMBERS,JE-S-PLAIN,JE-S-ZONED"));
    EXPECT_EQ(scalar("SELECT reference_type || '|' || ifnull(reference_id, 'none') || '|' || is_posted || '|' || "
                     "narration || '|' || (entry_date = created_at) FROM journal_entries WHERE entry_id = 'JE-S-BARE'"),
              QStringLiteral("manual|none|1||1"));
    EXPECT_EQ(scalar("SELECT group_concat(line_id) FROM (SELECT line_id FROM journal_entry_lines WHERE entry_id = "
                     "'JE-S-IDS' ORDER BY line_id)"),
              QStringLiteral("JE-S-IDS-L1,JE-S-IDS-L1-0,JE-S-IDS-L1-1"));
    EXPECT_EQ(scalar("SELECT debit_amount || '|' || credit_amount || '|' || sort_order || '|' || "
                     "ifnull(description, 'none') FROM journal_entry_lines WHERE entry_id = 'JE-S-NUMBERS'"),
              QStringLiteral("12.5|0.0|0|none"));
}

// The reads of a list shared out from `from` records on, for a scope.
struct ThreadsFrom {
    explicit ThreadsFrom(qsizetype from) : before(parallel_reads::aloneBelow().exchange(from)) {}
    ~ThreadsFrom() { parallel_reads::aloneBelow().store(before); }
    qsizetype before;
};

// The lines the merge logged for the records it refused, in order.
QStringList refusals(const LogCapture& log) {
    QStringList out;
    for (const QString& line : log.lines())
        if (line.contains(QLatin1String("[MERGE] Refused"))) out << line;
    return out;
}

TEST(WholeRestore, ListsReadOnSeveralThreadsEndAsListsReadInTurn) {
    // Every category's list of more than a few records read on helper threads, against the same
    // restore reading each list in turn: the same rows and the same records refused, in the same
    // order. Among them are records refused alone, elements that are no objects, and a journal
    // entry whose lines are no list, which sends its category back to the merge record by record.
    std::vector<std::array<QString, 3>> landing;
    QJsonObject changes = withShapedEntries(everyCategory(&landing));
    for (const char* category : {"invoices", "transactions", "journalEntries", "products"}) {
        QJsonArray list = changes.value(QLatin1String(category)).toArray();
        list.insert(list.size() / 2, QJsonValue(7));
        QJsonObject bad = list.at(1).toObject();
        bad.insert(QStringLiteral("lastModifiedAt"), QStringLiteral("yesterday"));
        list.insert(list.size() / 3, bad);
        changes.insert(QLatin1String(category), list);
    }
    QJsonArray entries = changes.value(QStringLiteral("journalEntries")).toArray();
    QJsonObject unlisted = entries.at(0).toObject();
    unlisted.insert(QStringLiteral("entryId"), QStringLiteral("JE-UNLISTED"));
    unlisted.insert(QStringLiteral("lines"), 12);
    entries.insert(entries.size() * 2 / 3, unlisted);
    changes.insert(QStringLiteral("journalEntries"), entries);

    NewCounter threaded(true), inTurn(true);
    QStringList threadedRefusals, inTurnRefusals;
    {
        const ThreadsFrom few(4);
        const LogCapture log;
        threaded.merge->applyChanges(changes, true, true);
        threadedRefusals = refusals(log);
    }
    {
        const ThreadsFrom none(std::numeric_limits<qsizetype>::max());
        const LogCapture log;
        inTurn.merge->applyChanges(changes, true, true);
        inTurnRefusals = refusals(log);
    }
    EXPECT_EQ(differingTables(contents(threaded.app->connection()), contents(inTurn.app->connection())), "");
    EXPECT_GE(inTurnRefusals.size(), 8) << inTurnRefusals.join(u'\n').toStdString();
    EXPECT_EQ(threadedRefusals, inTurnRefusals);
    EXPECT_EQ(threaded.app->connection()
                  .queryScalar(QStringLiteral("SELECT count(*) FROM journal_entries WHERE entry_id LIKE 'JE-S-%'"))
                  .integer(),
              7);
}

} // namespace
