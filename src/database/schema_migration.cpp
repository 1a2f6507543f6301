#include "database/schema_migration.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <map>
#include <set>

#include "database/app_database.h"
#include "database/core/row_view.h"
#include "database/daos/background_fill.h"
#include "database/daos/document_series.h"
#include "database/daos/figure_indexes.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/pending_counts.h"
#include "database/derived_stores.h"
#include "database/index_steps.h"

namespace {

const TableSchema& schemaOf(const QString& table) {
    for (const TableSchema* s : AppDatabase::allTables())
        if (s->sqlName == table) return *s;
    throw AppException(QStringLiteral("SchemaMigration: unknown table ") + table);
}

void create(Database& db, const QString& table) { db.executeScript(schemaOf(table).createStatement()); }

void createWhenMissing(Database& db, const QString& table) {
    if (!SchemaMigration::tableExists(db, table)) create(db, table);
}

void addColumns(Database& db, const QString& table, const QStringList& columns) {
    const TableSchema& schema = schemaOf(table);
    for (const QString& column : columns) SchemaMigration::addColumnSafe(db, schema, column);
}

// Version 16, payroll's part: each pay slip names the version of the statutory tables it was worked
// by, and a staff record may carry the gender a professional-tax schedule can split by.
void addPayrollStatutoryColumns(Database& db) {
    addColumns(db, QStringLiteral("pay_slips"), {QStringLiteral("statutory_tables_version")});
    addColumns(db, QStringLiteral("staff"), {QStringLiteral("gender")});
}

// Version 17: a staff record keeps what its member was paid in a tax year before the first slip
// here.
void addPriorPay(Database& db) { addColumns(db, QStringLiteral("staff"), {QStringLiteral("prior_pay")}); }

} // namespace

bool SchemaMigration::tableExists(Database& db, const QString& table) {
    const auto rows =
        db.query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?"), {table});
    const SqlValue* count = rows.empty() ? nullptr : rows.front().find(QStringLiteral("count(*)"));
    return count && count->type() == SqlValue::Type::Integer && count->integer() > 0;
}

bool SchemaMigration::columnExists(Database& db, const QString& table, const QString& column) {
    QString quoted = table;
    quoted.replace(u'"', QStringLiteral("\"\""));
    for (const ResultRow& row : db.query(QStringLiteral("PRAGMA table_info(\"") + quoted + QStringLiteral("\")"))) {
        const SqlValue* name = row.find(QStringLiteral("name"));
        if (name && name->toText() == column) return true;
    }
    return false;
}

void SchemaMigration::addColumnSafe(Database& db, const TableSchema& table, const QString& column) {
    if (columnExists(db, table.sqlName, column)) return;
    const ColumnInfo* info = table.column(column);
    if (!info)
        throw AppException(QStringLiteral("SchemaMigration: %1 declares no column %2").arg(table.sqlName, column));
    db.executeScript(QStringLiteral("ALTER TABLE \"") + table.sqlName + QStringLiteral("\" ADD COLUMN ") +
                     info->declaration() + u';');
}

void SchemaMigration::createAll(Database& db) {
    // One transaction: a new file gets all its tables with one sync to disk, and an interrupted
    // creation leaves version 0, so the next opening simply creates them again.
    db.transaction([&] {
        for (const TableSchema* table : AppDatabase::allTables()) db.executeScript(table->createStatement());
    });
}

namespace {

// A table holding more rows than this makes the opening wait for an index built over it.
constexpr qint64 kDeferAboveRows = 20000;

struct IndexStatement {
    QString name;
    QString table;
    QString sql;
};

// Every secondary index the opening makes, in the order it makes them.
const std::vector<IndexStatement>& indexStatements() {
    static const std::vector<IndexStatement> list = [] {
        QString script;
        for (const TableSchema* table : AppDatabase::allTables())
            for (const QString& statement : table->createIndexStatements()) script += statement + u'\n';
        // Over expressions of the document numbers, which a table's declared indexes cannot name.
        script += document_series::indexScript() + figure_indexes::script() + pending_counts::indexScript();
        static const QRegularExpression one(
            QStringLiteral("CREATE INDEX IF NOT EXISTS \"([^\"]+)\" ON \"([^\"]+)\"[^;]*;"));
        std::vector<IndexStatement> out;
        for (auto it = one.globalMatch(script); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out.push_back({m.captured(1), m.captured(2), m.captured(0)});
        }
        if (qsizetype(out.size()) != script.count(QStringLiteral("CREATE INDEX")))
            throw AppException(QStringLiteral("SchemaMigration: an index statement is not one the opening reads"));
        return out;
    }();
    return list;
}

QSet<QString> existingIndexes(Database& db) {
    QSet<QString> out;
    db.queryEach(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"), {},
                 [&](const RowView& r) { out.insert(QString::fromUtf8(r.utf8(0))); });
    return out;
}

// The screens' indexes missing from the file whose tables are too big to build them inside the
// opening; the screens read without them (as a restore's file does) until the background makes
// them.
std::vector<const IndexStatement*> deferredIndexes(Database& db) {
    std::vector<const IndexStatement*> out;
    const QSet<QString> existing = existingIndexes(db);
    std::map<QString, bool> big;
    for (const IndexStatement& s : indexStatements()) {
        if (existing.contains(s.name) || !SchemaMigration::screenIndexes().contains(s.name)) continue;
        auto [at, fresh] = big.try_emplace(s.table, false);
        // The highest row id is one page of the table's tree; a count would read them all.
        if (fresh) {
            const SqlValue highest = db.queryScalar(QStringLiteral("SELECT max(rowid) FROM \"") + s.table + u'"');
            at->second = highest.type() == SqlValue::Type::Integer && highest.integer() > kDeferAboveRows;
        }
        if (at->second) out.push_back(&s);
    }
    return out;
}

} // namespace

void SchemaMigration::createIndexes(Database& db, bool deferLarge) {
    db.transaction([&] {
        std::set<const void*> deferred;
        if (deferLarge)
            for (const IndexStatement* s : deferredIndexes(db)) deferred.insert(s);
        document_series::dropEarlierIndexes(db);
        for (const IndexStatement& s : indexStatements())
            if (!deferred.count(&s)) db.executeScript(s.sql);
        // The derived stores a file lacks: those the screens do without until they are filled made
        // here empty, and filled after the first screen a short step at a time.
        derived_stores::makeMissing(db);
    });
}

const QStringList& SchemaMigration::screenIndexes() {
    static const QStringList names = [] {
        QStringList out{QStringLiteral("idx_invoices_customer_id"),
                        QStringLiteral("idx_invoices_invoice_date"),
                        QStringLiteral("idx_invoices_picker_user_id_picked_at"),
                        QStringLiteral("idx_invoices_delivery_person_id_delivered_at"),
                        QStringLiteral("idx_invoice_line_items_product_id"),
                        QStringLiteral("idx_journal_entries_entry_date"),
                        QStringLiteral("idx_financial_transactions_date"),
                        QStringLiteral("idx_expenses_expense_date"),
                        QStringLiteral("idx_product_batches_supplier_id"),
                        QStringLiteral("idx_product_batches_expiry_date"),
                        QStringLiteral("idx_products_hsn_applicable"),
                        QStringLiteral("idx_products_hsn_applicable_is_deleted_vendor_id_gst_rate"),
                        QStringLiteral("idx_customers_created_by_created_at"),
                        QStringLiteral("idx_sales_returns_customer_id"),
                        QStringLiteral("idx_sales_returns_return_date"),
                        QStringLiteral("idx_purchase_returns_return_date"),
                        figure_indexes::kStockedExpiry,
                        figure_indexes::kLiveStock,
                        figure_indexes::kLiveName,
                        figure_indexes::kProductCosts,
                        figure_indexes::kOwingCustomers,
                        figure_indexes::kOwingSuppliers,
                        figure_indexes::kLiveEntryType,
                        figure_indexes::kEntryAccountLines};
        out << document_series::indexNames();
        // The sync status's: a restore's rows would each move them twice more.
        for (const pending_counts::PendingIndex& index : pending_counts::indexes()) out << index.name;
        return out;
    }();
    return names;
}

namespace {

const IndexStatement* nextMissing(Database& db) {
    const QSet<QString> existing = existingIndexes(db);
    for (const IndexStatement& s : indexStatements())
        if (!existing.contains(s.name) && SchemaMigration::screenIndexes().contains(s.name)) return &s;
    return nullptr;
}

} // namespace

QString SchemaMigration::nextDeferredIndex(Database& db) {
    if (const QString under = index_steps::building(db); !under.isEmpty()) return under;
    const IndexStatement* s = nextMissing(db);
    return s ? s->name : QString();
}

background_fill::StepDone SchemaMigration::deferredIndexStep(Database& db, background_fill::Pace& pace) {
    // The build under way first: it may be past its hand-over, its copy still to empty.
    const QString under = index_steps::building(db);
    const IndexStatement* s = nullptr;
    for (const IndexStatement& each : indexStatements())
        if (each.name == under) s = &each;
    if (!s) s = nextMissing(db);
    if (!s) return {};
    const std::optional<index_steps::Shape> shape = index_steps::shapeOf(s->sql);
    if (!shape) return {};
    return index_steps::step(db, *shape, pace);
}

background_fill::StepDone SchemaMigration::createDeferredIndex(Database& db, const std::function<bool()>& stop,
                                                               bool givesWay) {
    background_fill::StepDone done;
    QElapsedTimer timer;
    timer.start();
    const IndexStatement* s = nextMissing(db);
    if (!s) return done;
    done.worked = true;
    done.store = s->name;
    // One statement over its whole table, which the engine cannot build a part at a time: built
    // whole or not at all, so a bill that comes meanwhile has it given up rather than wait for it.
    try {
        db.executeGivingWay(s->sql, stop, givesWay);
        done.finished = true;
    } catch (const DatabaseException& e) {
        if (e.code() != Database::kGaveWay) throw;
        done.gaveWay = true;
    }
    done.ms = double(timer.nsecsElapsed()) / 1e6;
    return done;
}

void SchemaMigration::dropScreenIndexes(Database& db) {
    db.transaction([&] {
        for (const QString& name : screenIndexes())
            db.executeScript(QStringLiteral("DROP INDEX IF EXISTS \"") + name + QStringLiteral("\";"));
    });
}

void SchemaMigration::upgrade(Database& db, int from) {
    if (from < 2) {
        for (const char* table :
             {"staff", "salary_structures", "payroll_runs", "pay_slips", "staff_leaves", "staff_leave_balances",
              "salary_advances", "accounts", "journal_entries", "journal_entry_lines", "expenses"})
            create(db, QString::fromLatin1(table));
    }
    if (from < 3)
        addColumns(db, QStringLiteral("expiry_alerts"),
                   {QStringLiteral("is_synced"), QStringLiteral("last_modified_at"), QStringLiteral("is_deleted")});
    if (from < 4) addColumns(db, QStringLiteral("damage_records"), {QStringLiteral("damage_id")});
    if (from < 5) createWhenMissing(db, QStringLiteral("product_suggestions"));
    if (from < 6) createWhenMissing(db, QStringLiteral("pending_ai_usages"));
    if (from < 7) {
        // These two were always added as a plain nullable text, whatever the table declares.
        for (const char* table : {"customers", "suppliers"})
            if (!columnExists(db, QString::fromLatin1(table), QStringLiteral("district")))
                db.executeScript(
                    QStringLiteral("ALTER TABLE %1 ADD COLUMN \"district\" TEXT").arg(QString::fromLatin1(table)));
    }
    if (from < 8) addColumns(db, QStringLiteral("vendors"), {QStringLiteral("manager_sync_enabled")});
    if (from < 10)
        addColumns(db, QStringLiteral("product_batches"),
                   {QStringLiteral("supplier_state"), QStringLiteral("gst_rate"), QStringLiteral("cgst"),
                    QStringLiteral("sgst"), QStringLiteral("igst")});
    if (from < 11) {
        for (const char* table :
             {"vendor_categories", "vendor_subcategories", "vendor_product_types", "vendor_taxonomy_usages"})
            createWhenMissing(db, QString::fromLatin1(table));
        addColumns(db, QStringLiteral("products"),
                   {QStringLiteral("vendor_category_id"), QStringLiteral("vendor_subcategory_id"),
                    QStringLiteral("vendor_product_type_id")});
    }
    if (from < 13) createWhenMissing(db, QStringLiteral("unreconciled_transactions"));
    if (from < 14)
        addColumns(db, QStringLiteral("chat_messages"),
                   {QStringLiteral("last_modified_at"), QStringLiteral("is_synced")});
    if (from < 15) addColumns(db, QStringLiteral("products"), {QStringLiteral("hsn_applicable")});
    if (from < 16) {
        // Version 16 also brought the kept totals: like every derived store they are made empty
        // by the opening's index step and summed in the background.
        addPayrollStatutoryColumns(db);
    }
    if (from < 17) {
        // A file stamped 16 by the branch that lacked them gets version 16's payroll columns here.
        addPayrollStatutoryColumns(db);
        addPriorPay(db);
    }
    // Version 18: a pay run keeps how its disbursal split the net pay between cash and the bank.
    if (from < 18) {
        addColumns(db, QStringLiteral("payroll_runs"),
                   {QStringLiteral("paid_from_cash"), QStringLiteral("paid_from_bank_account_id")});
    }
}

void SchemaMigration::run(Database& db, const QString& vendorId) {
    const int stored = db.userVersion();
    if (stored == AppDatabase::schemaVersion) return;
    if (stored > AppDatabase::schemaVersion) {
        // A newer application wrote this file; stamping it down would hide columns it relies on.
        throw AppException(QStringLiteral("The database of vendor %1 has schema version %2, newer than version %3 "
                                          "that this application supports. Please update the application.")
                               .arg(vendorId)
                               .arg(stored)
                               .arg(AppDatabase::schemaVersion));
    }
    if (stored == 0) {
        createAll(db);
    } else {
        qDebug() << "AppDatabase: [LOCAL DB] Upgrading schema from version" << stored << "to"
                 << AppDatabase::schemaVersion;
        upgrade(db, stored);
    }
    db.setUserVersion(AppDatabase::schemaVersion);
}
