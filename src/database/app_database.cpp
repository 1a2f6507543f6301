#include "database/app_database.h"

#include <QDir>

#include "database/daos/vendor_dao.h"
#include "database/daos/user_dao.h"
#include "database/daos/customer_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/returns_dao.h"
#include "database/daos/challan_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/staff_dao.h"
#include "database/daos/payroll_dao.h"
#include "database/daos/accounting_dao.h"
#include "database/daos/expenses_dao.h"
#include "database/daos/product_suggestion_dao.h"
#include "database/daos/pending_ai_usage_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "database/daos/unreconciled_transaction_dao.h"
#include "database/daos/product_search_index.h"
#include "database/schema_migration.h"

AppDatabase::AppDatabase(QString vendorId, QString folder, PassphraseProvider passphrase)
    : m_vendorId(std::move(vendorId)), m_folder(std::move(folder)), m_passphrase(std::move(passphrase)) {}

AppDatabase::~AppDatabase() {
    // The last holder is letting go: no other thread uses the handle any more.
    close();
    // Each index watches a connection: the indexes go first.
    m_searchIndex.reset();
    m_replacedIndexes.clear();
}

#define QUARNO_DAO_GETTER(getter, Type)                                                                                \
    Type& AppDatabase::getter() {                                                                                      \
        std::lock_guard lock(m_daoMutex);                                                                              \
        if (!m_##getter) m_##getter = std::make_unique<Type>(*this);                                                   \
        return *m_##getter;                                                                                            \
    }
QUARNO_DAO_GETTER(vendorDao, VendorDao)
QUARNO_DAO_GETTER(userDao, UserDao)
QUARNO_DAO_GETTER(customerDao, CustomerDao)
QUARNO_DAO_GETTER(supplierDao, SupplierDao)
QUARNO_DAO_GETTER(productDao, ProductDao)
QUARNO_DAO_GETTER(invoiceDao, InvoiceDao)
QUARNO_DAO_GETTER(financialDao, FinancialDao)
QUARNO_DAO_GETTER(returnsDao, ReturnsDao)
QUARNO_DAO_GETTER(challanDao, ChallanDao)
QUARNO_DAO_GETTER(miscDao, MiscDao)
QUARNO_DAO_GETTER(staffDao, StaffDao)
QUARNO_DAO_GETTER(payrollDao, PayrollDao)
QUARNO_DAO_GETTER(accountingDao, AccountingDao)
QUARNO_DAO_GETTER(expensesDao, ExpensesDao)
QUARNO_DAO_GETTER(productSuggestionDao, ProductSuggestionDao)
QUARNO_DAO_GETTER(pendingAiUsageDao, PendingAiUsageDao)
QUARNO_DAO_GETTER(vendorTaxonomyDao, VendorTaxonomyDao)
QUARNO_DAO_GETTER(unreconciledTransactionDao, UnreconciledTransactionDao)
#undef QUARNO_DAO_GETTER

QString AppDatabase::fileNameFor(const QString& vendorId) {
    QString sanitised = vendorId;
    // QString works in UTF-16 code units, so a character outside the BMP becomes two "_".
    for (qsizetype i = 0; i < sanitised.size(); ++i) {
        const QChar c = sanitised.at(i);
        const bool keep =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        if (!keep) sanitised[i] = u'_';
    }
    return QStringLiteral("quarno_") + sanitised + QStringLiteral(".sqlite");
}

QString AppDatabase::filePath() const { return QDir(m_folder).filePath(fileNameFor(m_vendorId)); }

bool AppDatabase::isOpened() const {
    std::lock_guard lock(m_openMutex);
    return m_connection != nullptr;
}

ProductSearchIndex& AppDatabase::productSearchIndex() {
    Database& c = connection();
    std::lock_guard lock(m_daoMutex);
    if (!m_searchIndex || &m_searchIndex->database() != &c) {
        // A search on another thread may still be running on the old one.
        if (m_searchIndex) m_replacedIndexes.push_back(std::move(m_searchIndex));
        m_searchIndex = std::make_unique<ProductSearchIndex>(c);
    }
    return *m_searchIndex;
}

void AppDatabase::close() {
    Database* open = nullptr;
    {
        std::lock_guard lock(m_openMutex);
        open = m_connection.get();
    }
    if (!open) return;
    // Waits for another thread's statement or transaction; m_openMutex is not held meanwhile, as
    // that thread's next statement takes it on its way to this same connection. `open` stays
    // valid: connections are freed only with the handle.
    open->close();
    std::lock_guard lock(m_openMutex);
    if (m_connection.get() != open) return; // another close got here first
    m_closedConnections.push_back(std::move(m_connection));
}

Database& AppDatabase::connection() {
    std::lock_guard lock(m_openMutex);
    if (m_connection) return *m_connection;

    const QString passphrase = m_passphrase(m_vendorId);
    QDir().mkpath(m_folder);
    std::unique_ptr<Database> db = Database::openUnkeyed(filePath());
    db->applyKey(passphrase);
    try {
        db->probe();
    } catch (const DatabaseException& e) {
        throw DatabaseException(e.extendedCode(),
                                QStringLiteral("Database decryption failed for vendor ") + m_vendorId +
                                    QStringLiteral(". The master key is likely invalid or corrupted."));
    }
    SchemaMigration::run(*db, m_vendorId);
    m_connection = std::move(db);
    return *m_connection;
}

const std::vector<const TableSchema*>& AppDatabase::allTables() {
#define QUARNO_TABLE_SCHEMA(name, Type) &Type::Row::schema(),
    static const std::vector<const TableSchema*> tables = {QUARNO_APP_TABLES(QUARNO_TABLE_SCHEMA)};
#undef QUARNO_TABLE_SCHEMA
    return tables;
}
