// Opening a vendor's database: a new file at the current version, every older version brought up to
// it without losing a row, the key check and the database service's handle life cycle.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "database/app_database.h"
#include "database/daos/figure_indexes.h"
#include "database/daos/document_series.h"
#include "database/daos/pending_counts.h"
#include "database/daos/invoice_dao.h"
#include "database/schema_migration.h"
#include "services/session/database_service.h"
#include "support/fixtures.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"
#include "utils/secure_storage_wrapper.h"

namespace {

const QString kVendor = QStringLiteral("VEND-1");

PassphraseProvider fixedPassphrase(const QString& passphrase = kTestPassphrase) {
    return [passphrase](const QString&) { return passphrase; };
}

struct ColumnShape {
    QString name, type, defaultValue;
    bool notNull;
    bool operator==(const ColumnShape& o) const {
        return name == o.name && type == o.type && defaultValue == o.defaultValue && notNull == o.notNull;
    }
};

std::map<QString, ColumnShape> columnsOf(Database& db, const QString& table) {
    std::map<QString, ColumnShape> out;
    for (const ResultRow& r : db.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) {
        ColumnShape c{r.find(QStringLiteral("name"))->toText(), r.find(QStringLiteral("type"))->toText(),
                      r.find(QStringLiteral("dflt_value"))->toText(),
                      r.find(QStringLiteral("notnull"))->integer() != 0};
        out[c.name] = c;
    }
    return out;
}

QStringList tableNames(Database& db) {
    QStringList names;
    for (const ResultRow& r : db.query(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type='table' AND name <> 'sqlite_sequence' ORDER BY rowid")))
        names << r.at(0).toText();
    return names;
}

// What each version lacked, as the shops' files show it: the tables that came later and the columns
// added to tables that were already there.
struct Addition {
    int version; // first version that has it
    QString table;
    QString column; // empty: the whole table
};
const std::vector<Addition>& additions() {
    static const std::vector<Addition> list = [] {
        std::vector<Addition> a;
        for (const char* t :
             {"staff", "salary_structures", "payroll_runs", "pay_slips", "staff_leaves", "staff_leave_balances",
              "salary_advances", "accounts", "journal_entries", "journal_entry_lines", "expenses"})
            a.push_back({2, QString::fromLatin1(t), {}});
        for (const char* c : {"is_synced", "last_modified_at", "is_deleted"})
            a.push_back({3, QStringLiteral("expiry_alerts"), QString::fromLatin1(c)});
        a.push_back({4, QStringLiteral("damage_records"), QStringLiteral("damage_id")});
        a.push_back({5, QStringLiteral("product_suggestions"), {}});
        a.push_back({6, QStringLiteral("pending_ai_usages"), {}});
        a.push_back({7, QStringLiteral("customers"), QStringLiteral("district")});
        a.push_back({7, QStringLiteral("suppliers"), QStringLiteral("district")});
        a.push_back({8, QStringLiteral("vendors"), QStringLiteral("manager_sync_enabled")});
        for (const char* c : {"supplier_state", "gst_rate", "cgst", "sgst", "igst"})
            a.push_back({10, QStringLiteral("product_batches"), QString::fromLatin1(c)});
        for (const char* t :
             {"vendor_categories", "vendor_subcategories", "vendor_product_types", "vendor_taxonomy_usages"})
            a.push_back({11, QString::fromLatin1(t), {}});
        for (const char* c : {"vendor_category_id", "vendor_subcategory_id", "vendor_product_type_id"})
            a.push_back({11, QStringLiteral("products"), QString::fromLatin1(c)});
        a.push_back({13, QStringLiteral("unreconciled_transactions"), {}});
        a.push_back({14, QStringLiteral("chat_messages"), QStringLiteral("last_modified_at")});
        a.push_back({14, QStringLiteral("chat_messages"), QStringLiteral("is_synced")});
        a.push_back({15, QStringLiteral("products"), QStringLiteral("hsn_applicable")});
        a.push_back({16, QStringLiteral("pay_slips"), QStringLiteral("statutory_tables_version")});
        a.push_back({16, QStringLiteral("staff"), QStringLiteral("gender")});
        a.push_back({17, QStringLiteral("staff"), QStringLiteral("prior_pay")});
        a.push_back({18, QStringLiteral("payroll_runs"), QStringLiteral("paid_from_cash")});
        a.push_back({18, QStringLiteral("payroll_runs"), QStringLiteral("paid_from_bank_account_id")});
        return a;
    }();
    return list;
}

void buildOldTables(Database& db, int version) {
    for (const TableSchema* schema : AppDatabase::allTables()) {
        bool tableLater = false;
        QStringList dropped;
        for (const Addition& a : additions()) {
            if (a.version <= version || a.table != schema->sqlName) continue;
            if (a.column.isEmpty())
                tableLater = true;
            else
                dropped << a.column;
        }
        if (tableLater) continue;
        TableSchema old = *schema;
        std::erase_if(old.columns, [&](const ColumnInfo& c) { return dropped.contains(c.sqlName); });
        db.executeScript(old.createStatement());
    }
}

// Builds a file in the shape of `version` and stamps it with that version.
void buildOldShape(Database& db, int version) {
    db.transaction([&] { buildOldTables(db, version); });
    db.setUserVersion(version);
}

// "table: index (columns)" of every index that is not an automatic one.
QStringList secondaryIndexes(Database& db) {
    QStringList out;
    for (const ResultRow& r : db.query(QStringLiteral("SELECT tbl_name, name FROM sqlite_master WHERE type = 'index' "
                                                      "AND name NOT LIKE 'sqlite_autoindex_%'"))) {
        QStringList columns;
        for (const ResultRow& c : db.query(QStringLiteral("PRAGMA index_info(\"%1\")").arg(r.at(1).toText()))) {
            const SqlValue* name = c.find(QStringLiteral("name"));
            columns << (name->isNull() ? QStringLiteral("<expression>") : name->toText());
        }
        out << r.at(0).toText() + QStringLiteral(": ") + r.at(1).toText() + QStringLiteral(" (") +
                   columns.join(QStringLiteral(", ")) + u')';
    }
    out.sort();
    return out;
}

QStringList declaredIndexes() {
    QStringList out;
    for (const TableSchema* s : AppDatabase::allTables())
        for (const SecondaryIndex& index : s->indexes)
            out << s->sqlName + QStringLiteral(": ") + index.name + QStringLiteral(" (") +
                       index.columns.join(QStringLiteral(", ")) + u')';
    // Over the document numbers' series and running part, which no declaration can name.
    for (const document_series::NumberedTable* t : {&document_series::kInvoices, &document_series::kSalesReturns,
                                                    &document_series::kPurchaseReturns, &document_series::kChallans})
        out << QString::fromLatin1(t->table) + QStringLiteral(": ") + QString::fromLatin1(t->index) +
                   QStringLiteral(" (<expression>, <expression>, vendor_id)");
    // The back office's figure indexes, each led by an expression of the rows it serves.
    out << QStringLiteral("product_batches: ") + figure_indexes::kStockedExpiry +
               QStringLiteral(" (<expression>, vendor_id, status, expiry_date)")
        << QStringLiteral("products: ") + figure_indexes::kLiveStock + QStringLiteral(" (<expression>, vendor_id, total_stock)")
        << QStringLiteral("products: ") + figure_indexes::kLiveName + QStringLiteral(" (<expression>, vendor_id, name)")
        << QStringLiteral("products: ") + figure_indexes::kProductCosts +
               QStringLiteral(" (<expression>, product_id, vendor_id, cost_price)")
        << QStringLiteral("customers: ") + figure_indexes::kOwingCustomers + QStringLiteral(" (<expression>, vendor_id, name)")
        << QStringLiteral("suppliers: ") + figure_indexes::kOwingSuppliers + QStringLiteral(" (<expression>, vendor_id, name)")
        << QStringLiteral("journal_entries: ") + figure_indexes::kLiveEntryType +
               QStringLiteral(" (<expression>, vendor_id, reference_type, entry_date)")
        // and the cashbook's, which its statement names.
        << QStringLiteral("journal_entry_lines: ") + figure_indexes::kEntryAccountLines +
               QStringLiteral(" (entry_id, account_id)")
        // and the one its filters page by, over the kinds kept beside the journal.
        << QStringLiteral("cashbook_entry_kinds: idx_cashbook_entry_kinds_page (vendor_id, kind, entry_date, entry_row)");
    // The sync status's pending counts: rows by time of change, and the rows not yet synced.
    for (const pending_counts::PendingIndex& index : pending_counts::indexes())
        out << index.table + QStringLiteral(": ") + index.name + QStringLiteral(" (") +
                   (index.expression.isEmpty() ? QString() : QStringLiteral("<expression>, ")) +
                   index.columns.join(QStringLiteral(", ")) + u')';
    out.sort();
    return out;
}

class AppDatabaseTest : public ::testing::Test {
protected:
    TempFolder folder;
};

TEST_F(AppDatabaseTest, NewFileHoldsEveryTableInOrderAtTheCurrentVersionAndIsUnreadableWithoutItsKey) {
    AppDatabase db(kVendor, folder.path(), fixedPassphrase());
    EXPECT_FALSE(db.isOpened()) << "constructing the handle opens nothing";
    Database& c = db.connection();
    EXPECT_EQ(c.userVersion(), AppDatabase::schemaVersion);
    QStringList expected;
    for (const TableSchema* s : AppDatabase::allTables()) expected << s->sqlName;
    EXPECT_EQ(expected.size(), 45);
    // After them the catalogue search's own store, kept by the products table's triggers, and the
    // GST months kept with the counters their documents' triggers move.
    expected << QStringLiteral("product_search_log") << QStringLiteral("product_search_copy");
    expected << QStringLiteral("kept_gst_month_changes") << QStringLiteral("kept_gst_months");
    // Then the progress of the stores a file from an earlier build fills after the first screen,
    // and those stores: the back office's kept totals, kept by the triggers of the tables they
    // count and sum, the journal's running totals, kept by the journal tables' triggers, the
    // ledger's words by date with the tokenizer their triggers read through, and the cashbook's
    // kinds of entry and their days, kept by the journal's and the chart's triggers.
    expected << QStringLiteral("store_fill_progress");
    expected << QStringLiteral("kept_row_counts") << QStringLiteral("kept_sales_days")
             << QStringLiteral("kept_party_balances") << QStringLiteral("kept_user_days")
             << QStringLiteral("kept_user_days_moves") << QStringLiteral("journal_running_totals");
    expected << QStringLiteral("financial_search_tokens") << QStringLiteral("financial_search_words");
    expected << QStringLiteral("cashbook_entry_kinds") << QStringLiteral("cashbook_days");
    // And the journal's days by type with the mark of how far they are summed.
    expected << QStringLiteral("journal_type_days") << QStringLiteral("journal_type_days_fill");
    // And the money ledger's full-text table with the engine's own tables behind it, filled last.
    for (const char* t : {"", "_content", "_segments", "_segdir", "_docsize", "_stat"})
        expected << QStringLiteral("financial_search_text") + QString::fromLatin1(t);
    // And the past months summed from the journal's days.
    expected << QStringLiteral("journal_type_months");
    EXPECT_EQ(tableNames(c), expected);
    EXPECT_EQ(c.queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'view'")).integer(), 0);
    EXPECT_EQ(c.queryScalar(QStringLiteral("SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                                           "WHERE type = 'trigger' AND tbl_name = 'products' ORDER BY name)"))
                  .toText(),
              QStringLiteral("gst_month_products_add gst_month_products_change gst_month_products_remove "
                             "kept_count_products_add kept_count_products_change kept_count_products_remove "
                             "kept_user_costs_add kept_user_costs_change kept_user_costs_remove "
                             "products_search_before_insert products_search_before_update products_search_delete "
                             "products_search_insert products_search_update"));
    EXPECT_EQ(c.queryScalar(QStringLiteral("SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                                           "WHERE type = 'trigger' AND tbl_name LIKE 'journal_%' ORDER BY name)"))
                  .toText(),
              QStringLiteral("cashbook_kinds_add_entry cashbook_kinds_add_line cashbook_kinds_change_entry "
                             "cashbook_kinds_change_line cashbook_kinds_remove_entry cashbook_kinds_remove_line "
                             "journal_totals_add_entry journal_totals_add_line journal_totals_change_entry "
                             "journal_totals_change_line journal_totals_remove_entry journal_totals_remove_line "
                             "journal_type_days_add_entry journal_type_days_add_line journal_type_days_change_entry "
                             "journal_type_days_change_line journal_type_days_remove_entry "
                             "journal_type_days_remove_line journal_type_months_day_added "
                             "journal_type_months_day_changed journal_type_months_day_removed"));
    // Three for each of the ten counted tables, the bills' sales days, the two parties' balances, and
    // the users' sales days over the bills, their lines and the products.
    EXPECT_EQ(c.queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                                           "'kept\\_%' ESCAPE '\\'"))
                  .integer(),
              48);
    EXPECT_EQ(c.queryScalar(QStringLiteral("SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                                           "WHERE type = 'trigger' AND tbl_name = 'financial_transactions' ORDER BY "
                                           "name)"))
                  .toText(),
              QStringLiteral("financial_search_add financial_search_change financial_search_remove "
                             "financial_search_words_add financial_search_words_change financial_search_words_remove "
                             "financial_search_words_replace gst_month_financial_transactions_add gst_month_financial_transactions_change "
                             "gst_month_financial_transactions_remove"));
    // Three for each of the ten tables a GST month's figures read.
    EXPECT_EQ(c.queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                                           "'gst\\_month\\_%' ESCAPE '\\'"))
                  .integer(),
              30);
    // Six over the journal, three over the chart and two over the kinds' own days.
    EXPECT_EQ(c.queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                                           "'cashbook\\_kinds\\_%' ESCAPE '\\'"))
                  .integer(),
              11);
    // And three over the journal's days that let their kept months go.
    EXPECT_EQ(c.queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'")).integer(), 116);
    // Besides the automatic indexes of keys and unique columns, exactly the indexes the tables declare.
    EXPECT_EQ(secondaryIndexes(c), declaredIndexes());
    db.close();

    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.filePath().toUtf8().constData(), &plain, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const int rc = sqlite3_exec(plain, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    EXPECT_EQ(rc, SQLITE_NOTADB) << "without the key the file shows no schema";
    sqlite3_close(plain);
}

// The column shapes of a new file, the target of every upgrade.
const std::map<QString, std::map<QString, ColumnShape>>& newFileShape() {
    static const auto shape = [] {
        TempFolder folder;
        AppDatabase fresh(QStringLiteral("fresh"), folder.path(), fixedPassphrase());
        std::map<QString, std::map<QString, ColumnShape>> target;
        for (const TableSchema* s : AppDatabase::allTables())
            target[s->sqlName] = columnsOf(fresh.connection(), s->sqlName);
        return target;
    }();
    return shape;
}

class UpgradeFromVersion : public AppDatabaseTest, public ::testing::WithParamInterface<int> {};

TEST_P(UpgradeFromVersion, ReachesTheNewShapeWithItsRowsIntact) {
    const int version = GetParam();
    const QString vendor = QStringLiteral("old-%1").arg(version);
    {
        auto old = Database::open(QDir(folder.path()).filePath(AppDatabase::fileNameFor(vendor)), kTestPassphrase);
        buildOldShape(*old, version);
        old->executeScript(
            QStringLiteral("INSERT INTO customers (customer_id, vendor_id, name) VALUES ('C1', 'V', 'Asha');"
                           "INSERT INTO products (product_id, vendor_id, name) VALUES ('P1', 'V', 'Syrup');"
                           "INSERT INTO expiry_alerts (batch_id) VALUES ('B1');"));
    }
    AppDatabase upgraded(vendor, folder.path(), fixedPassphrase());
    Database& c = upgraded.connection();
    EXPECT_EQ(c.userVersion(), AppDatabase::schemaVersion);
    for (const auto& [table, columns] : newFileShape()) EXPECT_EQ(columnsOf(c, table), columns) << table.toStdString();
    EXPECT_EQ(secondaryIndexes(c), declaredIndexes()) << "made after the upgrade steps";

    const auto customer = c.query(QStringLiteral("SELECT name, district FROM customers WHERE customer_id = 'C1'"));
    ASSERT_EQ(customer.size(), 1u);
    EXPECT_EQ(customer[0].at(0).toText(), QStringLiteral("Asha"));
    EXPECT_TRUE(customer[0].at(1).isNull());
    EXPECT_EQ(c.queryScalar(QStringLiteral("SELECT hsn_applicable FROM products WHERE product_id = 'P1'")).integer(),
              1);
    const auto alert = c.query(QStringLiteral("SELECT is_synced, last_modified_at, is_deleted FROM expiry_alerts"));
    ASSERT_EQ(alert.size(), 1u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(alert[0].at(i).integer(), 0);

    // Running the steps again (as after an interrupted opening) changes nothing and fails nowhere.
    EXPECT_NO_THROW(SchemaMigration::upgrade(c, version));
    for (const auto& [table, columns] : newFileShape()) EXPECT_EQ(columnsOf(c, table), columns) << table.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryOlderVersion, UpgradeFromVersion, ::testing::Range(1, AppDatabase::schemaVersion));

TEST_F(AppDatabaseTest, TheCountersLookUpsHaveTheirIndexes) {
    // The look-ups a bill makes by columns that are not unique, each with an index that serves it.
    const QStringList expected{
        QStringLiteral("products: idx_products_barcode (barcode)"),
        QStringLiteral("product_batches: idx_product_batches_product_id (product_id)"),
        QStringLiteral("stock_ledgers: idx_stock_ledgers_transaction_id (transaction_id)"),
        QStringLiteral("invoice_line_items: idx_invoice_line_items_invoice_id (invoice_id)"),
        QStringLiteral("sales_return_line_items: idx_sales_return_line_items_return_id (return_id)"),
        QStringLiteral("purchase_return_line_items: idx_purchase_return_line_items_return_id (return_id)"),
        QStringLiteral("challan_items: idx_challan_items_challan_id (challan_id)"),
        QStringLiteral("journal_entry_lines: idx_journal_entry_lines_entry_id (entry_id)"),
        QStringLiteral("financial_transactions: idx_financial_transactions_entity_id (entity_id)"),
    };
    const QStringList declared = declaredIndexes();
    for (const QString& index : expected) EXPECT_TRUE(declared.contains(index)) << index.toStdString();

    AppDatabase db(kVendor, folder.path(), fixedPassphrase());
    const struct {
        const char* what;
        const char* sql;
        const char* index;
    } plans[] = {
        {"barcode", "SELECT * FROM products WHERE vendor_id = 'V' AND barcode = 'X' AND is_active = 1",
         "idx_products_barcode"},
        {"first-expiry batch",
         "SELECT * FROM product_batches WHERE vendor_id = 'V' AND product_id = 'P' AND status = 'active' "
         "ORDER BY expiry_date IS NULL, expiry_date LIMIT 1",
         "idx_product_batches_product_id"},
        {"lines of an invoice", "SELECT * FROM invoice_line_items WHERE vendor_id = 'V' AND invoice_id = 'I'",
         "idx_invoice_line_items_invoice_id"},
        // The user audit's counts, which would otherwise read every bill of the shop's history per user.
        {"bills a user picked in a period",
         "SELECT count(*) FROM invoices WHERE vendor_id = 'V' AND picker_user_id = 'U' AND is_deleted = 0 AND "
         "picked_at BETWEEN 1 AND 2",
         "idx_invoices_picker_user_id_picked_at"},
        {"bills a user delivered in a period",
         "SELECT count(*) FROM invoices WHERE vendor_id = 'V' AND delivery_person_id = 'U' AND status = 'delivered' "
         "AND is_deleted = 0 AND delivered_at BETWEEN 1 AND 2",
         "idx_invoices_delivery_person_id_delivered_at"},
        {"customers a user registered in a period",
         "SELECT count(*) FROM customers WHERE vendor_id = 'V' AND created_by = 'U' AND created_at BETWEEN 1 AND 2",
         "idx_customers_created_by_created_at"},
        // The day's and the month's takings and the lists by date: the numbering indexes must not
        // draw these reads onto the shop's column, which every document shares.
        {"the bills of a part day",
         "SELECT COALESCE(SUM(total_amount), 0) FROM invoices WHERE vendor_id = 'V' AND invoice_date BETWEEN 1 AND 2 "
         "AND is_deleted = 0 AND status NOT IN (0, 5)",
         "idx_invoices_invoice_date"},
        {"the sales returns of a period",
         "SELECT * FROM sales_returns WHERE vendor_id = 'V' AND return_date BETWEEN 1 AND 2 AND is_deleted = 0",
         "idx_sales_returns_return_date"},
        {"the purchase returns of a period",
         "SELECT * FROM purchase_returns WHERE vendor_id = 'V' AND return_date BETWEEN 1 AND 2 AND is_deleted = 0",
         "idx_purchase_returns_return_date"},
    };
    for (const auto& p : plans) {
        QString plan;
        for (const ResultRow& r :
             db.connection().query(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromLatin1(p.sql)))
            plan += r.at(r.size() - 1).toText() + u'\n';
        EXPECT_TRUE(plan.contains(QString::fromLatin1(p.index))) << p.what << ": " << plan.toStdString();
    }
    // The next number of each kind of document: one seek, whatever the number of documents, and no
    // sort of them.
    for (const document_series::NumberedTable* t : {&document_series::kInvoices, &document_series::kSalesReturns,
                                                    &document_series::kPurchaseReturns, &document_series::kChallans}) {
        QString plan;
        for (const ResultRow& r :
             db.connection().query(QStringLiteral("EXPLAIN QUERY PLAN ") + document_series::seekStatement(*t),
                                   {kVendor, QStringLiteral("ABC/2627/")}))
            plan += r.at(r.size() - 1).toText() + u'\n';
        EXPECT_TRUE(plan.contains(QStringLiteral("SEARCH TABLE ") + QString::fromLatin1(t->table) +
                                  QStringLiteral(" USING INDEX ") + QString::fromLatin1(t->index)))
            << plan.toStdString();
        EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << plan.toStdString();
    }
}

TEST_F(AppDatabaseTest, IndexesAreMadeAtEveryOpeningBesideTheUpgrade) {
    {
        // A file of the current version written before the indexes were declared.
        auto old = Database::open(QDir(folder.path()).filePath(AppDatabase::fileNameFor(kVendor)), kTestPassphrase);
        SchemaMigration::createAll(*old);
        old->setUserVersion(AppDatabase::schemaVersion);
        ASSERT_TRUE(secondaryIndexes(*old).isEmpty());
    }
    {
        AppDatabase db(kVendor, folder.path(), fixedPassphrase());
        EXPECT_EQ(secondaryIndexes(db.connection()), declaredIndexes());
        EXPECT_EQ(db.connection().userVersion(), AppDatabase::schemaVersion);
        // One dropped by hand comes back at the next opening.
        db.connection().executeScript(QStringLiteral("DROP INDEX \"idx_products_barcode\";"));
    }
    AppDatabase again(kVendor, folder.path(), fixedPassphrase());
    EXPECT_EQ(secondaryIndexes(again.connection()), declaredIndexes());
    EXPECT_EQ(again.connection().userVersion(), AppDatabase::schemaVersion);
}

// Version 16 came in two steps that landed apart: a file stamped 16 without the payroll step's
// columns (as one branch made it) gets them at its upgrade, its rows kept.
TEST_F(AppDatabaseTest, AFileStamped16WithoutItsPayrollColumnsGetsThem) {
    const QString vendor = QStringLiteral("half-16");
    {
        auto old = Database::open(QDir(folder.path()).filePath(AppDatabase::fileNameFor(vendor)), kTestPassphrase);
        buildOldShape(*old, 15);
        old->executeScript(QStringLiteral("INSERT INTO staff (staff_id, vendor_id, name) VALUES ('S1', 'V', 'Ravi');"));
        old->setUserVersion(16);
        ASSERT_FALSE(SchemaMigration::columnExists(*old, QStringLiteral("pay_slips"),
                                                   QStringLiteral("statutory_tables_version")));
    }
    AppDatabase db(vendor, folder.path(), fixedPassphrase());
    Database& c = db.connection();
    EXPECT_EQ(c.userVersion(), AppDatabase::schemaVersion);
    for (const char* table : {"pay_slips", "staff", "payroll_runs"})
        EXPECT_EQ(columnsOf(c, QString::fromLatin1(table)), newFileShape().at(QString::fromLatin1(table))) << table;
    EXPECT_EQ(c.queryScalar(QStringLiteral("SELECT name FROM staff WHERE staff_id = 'S1'")).toText(),
              QStringLiteral("Ravi"));
}

TEST_F(AppDatabaseTest, NewerFileIsRefusedNotStampedDown) {
    {
        AppDatabase db(kVendor, folder.path(), fixedPassphrase());
        db.connection().setUserVersion(AppDatabase::schemaVersion + 1);
    }
    AppDatabase again(kVendor, folder.path(), fixedPassphrase());
    try {
        again.connection();
        FAIL() << "a file from a newer application must not open";
    } catch (const AppException& e) {
        EXPECT_TRUE(e.message().contains(kVendor));
        EXPECT_TRUE(e.message().contains(QString::number(AppDatabase::schemaVersion + 1)));
        EXPECT_TRUE(e.message().contains(QString::number(AppDatabase::schemaVersion)));
    }
    auto raw = Database::open(again.filePath(), kTestPassphrase);
    EXPECT_EQ(raw->userVersion(), AppDatabase::schemaVersion + 1);
}

TEST_F(AppDatabaseTest, WrongPassphraseFailsWithTheVendorsOwnId) {
    const QString vendor = QStringLiteral("ab.c/d");
    EXPECT_EQ(AppDatabase::fileNameFor(vendor), QStringLiteral("quarno_ab_c_d.sqlite"));
    EXPECT_EQ(AppDatabase::fileNameFor(QString::fromUtf8("v\xF0\x9F\x98\x80-1")),
              QStringLiteral("quarno_v__-1.sqlite"));
    { AppDatabase(vendor, folder.path(), fixedPassphrase()).connection(); }
    AppDatabase wrong(vendor, folder.path(), fixedPassphrase(QString(64, u'a')));
    try {
        wrong.connection();
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Database decryption failed for vendor ab.c/d. The master key is likely "
                                              "invalid or corrupted."));
    }
    EXPECT_FALSE(wrong.isOpened());
}

class DatabaseServiceTest : public ::testing::Test {
protected:
    DatabaseServiceTest() : preferences(folder.path()), wrapper(store, preferences) {}
    DatabaseService makeService() { return DatabaseService(wrapper, fixedPassphrase(), folder.path()); }

    TempFolder folder;
    MemorySecureStore store;
    Preferences preferences;
    SecureStorageWrapper wrapper;
};

TEST_F(DatabaseServiceTest, WithoutAVendorOpeningWaitsAndDbSaysWhy) {
    DatabaseService service = makeService();
    service.initialize();
    service.initialize(QString()); // an empty id given by the caller does not fall back
    EXPECT_FALSE(service.hasDatabase());
    try {
        service.db();
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("DatabaseService: Database not initialized. Call initialize(vendorId) first."));
    }
}

TEST_F(DatabaseServiceTest, OneHandlePerVendorAndSwitchingClosesTheOldOne) {
    DatabaseService service = makeService();
    std::vector<AppDatabase*> hooked;
    service.setDatabaseInitializedHook([&](const std::shared_ptr<AppDatabase>& db) { hooked.push_back(db.get()); });

    service.initialize(QStringLiteral("A"));
    std::weak_ptr<AppDatabase> first = service.db();
    first.lock()->connection();
    service.initialize(QStringLiteral("A"));
    EXPECT_EQ(service.db(), first.lock());
    EXPECT_EQ(hooked.size(), 1u) << "the same vendor is not reopened";
    EXPECT_EQ(store.read(DatabaseService::kLastActiveVendorKey), std::optional<QString>(QStringLiteral("A")));

    service.initialize(QStringLiteral("B"));
    EXPECT_TRUE(first.expired()) << "held by nobody else, the old handle is gone with the switch";
    ASSERT_EQ(hooked.size(), 2u);
    EXPECT_EQ(hooked.back(), service.db().get());
    EXPECT_EQ(service.currentVendorId(), std::optional<QString>(QStringLiteral("B")));
    EXPECT_TRUE(service.db()->filePath().endsWith(QStringLiteral("/quarno_B.sqlite")));
    EXPECT_EQ(store.read(DatabaseService::kLastActiveVendorKey), std::optional<QString>(QStringLiteral("B")));

    // The next start-up reopens the last vendor without being told.
    DatabaseService restarted = makeService();
    restarted.initialize();
    EXPECT_EQ(restarted.currentVendorId(), std::optional<QString>(QStringLiteral("B")));
}

TEST_F(DatabaseServiceTest, StatsCountTheVendorsRecordsInTheirFixedOrder) {
    DatabaseService service = makeService();
    EXPECT_TRUE(service.getDatabaseStats(QStringLiteral("V1")).empty()) << "no database open: nothing is counted";

    service.initialize(QStringLiteral("V1"));
    Database& c = service.db()->connection();
    c.executeScript(QStringLiteral(
        "INSERT INTO customers (customer_id, vendor_id) VALUES ('C1', 'V1'), ('C2', 'V1'), ('C3', 'OTHER');"
        "INSERT INTO invoices (invoice_id, vendor_id) VALUES ('I1', 'V1');"
        "INSERT INTO payments (payment_id, vendor_id) VALUES ('PAY1', 'V1'), ('PAY2', 'V1');"));
    const auto stats = service.getDatabaseStats();
    QStringList keys;
    for (const auto& [key, value] : stats) keys << key;
    EXPECT_EQ(keys, (QStringList{"users", "products", "batches", "invoices", "customers", "suppliers", "salesReturns",
                                 "purchaseReturns", "challans", "payments"}));
    const std::map<QString, qint64> byKey(stats.begin(), stats.end());
    EXPECT_EQ(byKey.at(QStringLiteral("customers")), 2) << "another vendor's rows are not counted";
    EXPECT_EQ(byKey.at(QStringLiteral("invoices")), 1);
    EXPECT_EQ(byKey.at(QStringLiteral("payments")), 2);
    EXPECT_EQ(byKey.at(QStringLiteral("users")), 0);
}

} // namespace
