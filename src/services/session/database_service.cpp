#include "services/session/database_service.h"

#include <QDebug>

#include "database/daos/challan_dao.h"
#include "database/daos/customer_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/returns_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/daos/user_dao.h"
#include "utils/secure_storage_wrapper.h"

DatabaseService::DatabaseService(SecureStorageWrapper& secureStorage, PassphraseProvider passphrase, QString folder)
    : m_secureStorage(secureStorage), m_passphrase(std::move(passphrase)), m_folder(std::move(folder)) {}

DatabaseService::~DatabaseService() = default;

void DatabaseService::initialize(std::optional<QString> vendorId) {
    // Only "none" falls back to the last vendor; an empty text given by the caller does not.
    if (!vendorId) vendorId = m_secureStorage.read(kLastActiveVendorKey);
    if (!vendorId || vendorId->isEmpty()) {
        qDebug() << "DatabaseService: No vendor ID available. Initialization deferred.";
        return;
    }
    if (m_db && m_currentVendorId == vendorId) return;
    if (m_db) {
        m_db->close();
        m_db.reset();
    }
    m_currentVendorId = vendorId;
    m_db = std::make_unique<AppDatabase>(*vendorId, m_folder, m_passphrase);
    if (m_hook) m_hook(*m_db);
    m_secureStorage.write(kLastActiveVendorKey, *vendorId);
    qDebug().noquote() << "DatabaseService: Initialized and referenced isolated database for vendor: " + *vendorId;
}

AppDatabase& DatabaseService::db() const {
    if (!m_db) throw AppException(kNotInitialized);
    return *m_db;
}

std::vector<std::pair<QString, qint64>> DatabaseService::getDatabaseStats(const QString& signedInVendorId) const {
    const QString vendorId = m_currentVendorId ? *m_currentVendorId : signedInVendorId;
    if (vendorId.isEmpty() || !m_db) return {};
    // One after another, each through db() so that a database closed meanwhile fails the whole call.
    std::vector<std::pair<QString, qint64>> stats;
    stats.emplace_back(QStringLiteral("users"), qint64(db().userDao().getAllUsersForVendor(vendorId).size()));
    stats.emplace_back(QStringLiteral("products"), db().productDao().getProductCount(vendorId));
    stats.emplace_back(QStringLiteral("batches"), db().productDao().getBatchCount(vendorId));
    stats.emplace_back(QStringLiteral("invoices"), db().invoiceDao().getInvoiceCount(vendorId));
    stats.emplace_back(QStringLiteral("customers"), db().customerDao().getCustomerCount(vendorId));
    stats.emplace_back(QStringLiteral("suppliers"), db().supplierDao().getSupplierCount(vendorId));
    stats.emplace_back(QStringLiteral("salesReturns"), db().returnsDao().getSalesReturnCount(vendorId));
    stats.emplace_back(QStringLiteral("purchaseReturns"), db().returnsDao().getPurchaseReturnCount(vendorId));
    stats.emplace_back(QStringLiteral("challans"), db().challanDao().getChallanCount(vendorId));
    stats.emplace_back(QStringLiteral("payments"), db().invoiceDao().getPaymentCount(vendorId));
    return stats;
}
