#include "services/books/financial_maintenance_service.h"

#include <QHash>
#include <cmath>

#include "database/app_database.h"
#include "database/daos/financial_search_text.h"
#include "database/daos/kept_gst_months_dao.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/customer_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/mappers/party_mapper.h"
#include "utils/money.h"

namespace {

qint64 paise(double amount) { return Money::of(amount).paise(); }

// A party is corrected when its stored balance is half a paisa or more off (or not a number).
bool needsCorrection(double stored, double derived) { return !(std::abs(stored - derived) < 0.005); }

} // namespace

FinancialMaintenanceService::FinancialMaintenanceService(BooksSession session,
                                                         std::function<std::optional<QDateTime>()> prunedBefore)
    : m_session(std::move(session)), m_prunedBefore(std::move(prunedBefore)) {}

QString FinancialMaintenanceService::resultText(const BalanceHealResult& r) {
    if (r.customersCorrected < 1 && r.suppliersCorrected < 1 && r.partiesSkipped < 1)
        return QStringLiteral("Balances are already consistent — nothing to correct.");
    const QString text = QStringLiteral("Balances recalculated: ") + QString::number(r.customersCorrected) +
                         QStringLiteral(" customer(s) and ") + QString::number(r.suppliersCorrected) +
                         QStringLiteral(" supplier(s) corrected");
    if (r.partiesSkipped < 1) return text + u'.';
    return text + QStringLiteral(" — ") + QString::number(r.partiesSkipped) +
           QStringLiteral(" party(ies) skipped (their history before the prune is not on this device).");
}

BalanceHealResult FinancialMaintenanceService::healBalances() {
    BalanceHealResult result;
    const QString vendorId = m_session.vendorId();
    if (vendorId.isEmpty()) return result;
    const auto db = m_session.database();
    const std::optional<QDateTime> cut = m_prunedBefore ? m_prunedBefore() : std::nullopt;
    const auto beforePrune = [&](const QDateTime& createdAt) { return cut && createdAt < *cut; };

    db->connection().transaction([&] {
        QHash<QString, qint64> customers, suppliers;
        // Page after page by the last row's date and id: each page is one seek however long the
        // ledger.
        for (std::optional<WalkPlace> after;;) {
            const auto page = db->financialDao().getTransactionsAfter(vendorId, after, kPageSize);
            if (!page.empty()) after = WalkPlace{page.back().date.toMSecsSinceEpoch(), page.back().id};
            for (const FinancialTransactionRow& t : page) {
                if (t.isDeleted) continue;
                if (t.entityType == EntityType::customer)
                    customers[t.entityId] += paise(t.debitAmount) - paise(t.creditAmount);
                else if (t.entityType == EntityType::supplier)
                    suppliers[t.entityId] += paise(t.creditAmount) - paise(t.debitAmount);
            }
            if (int(page.size()) < kPageSize) break;
        }

        constexpr int kAll = 1 << 30;
        for (const CustomerRow& row : db->customerDao().getAllCustomers(vendorId, kAll)) {
            const double derived = double(customers.value(row.customerId)) / 100.0;
            if (!needsCorrection(row.outstandingBalance, derived)) continue;
            if (beforePrune(row.createdAt)) {
                ++result.partiesSkipped;
                continue;
            }
            Customer c = CustomerRowMapper::toModel(row);
            c.outstandingBalance = derived;
            c.isSynced = false;
            db->customerDao().upsertCustomer(CustomerMapper::toCompanion(c));
            ++result.customersCorrected;
        }
        for (const SupplierRow& row : db->supplierDao().getAllSuppliers(vendorId, kAll)) {
            const double derived = double(suppliers.value(row.supplierId)) / 100.0;
            if (!needsCorrection(row.outstandingBalance, derived)) continue;
            if (beforePrune(row.createdAt)) {
                ++result.partiesSkipped;
                continue;
            }
            Supplier s = SupplierRowMapper::toModel(row);
            s.outstandingBalance = derived;
            s.isSynced = false;
            db->supplierDao().upsertSupplier(SupplierMapper::toCompanion(s));
            ++result.suppliersCorrected;
        }
        // The kept sums of the balances follow the corrections by their triggers; summed again
        // here only where they had drifted from the parties.
        KeptTotalsDao(*db).rebuild();
        // The ledger's words likewise, filled again only where they no longer match its rows.
        financial_search_text::rebuild(db->connection());
        // The GST months kept are worked again from their documents when next asked for.
        KeptGstMonthsDao(*db).forget();
    });
    return result;
}
