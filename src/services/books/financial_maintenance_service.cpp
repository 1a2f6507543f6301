#include "services/books/financial_maintenance_service.h"

#include <QHash>
#include <cmath>

#include "database/app_database.h"
#include "database/daos/financial_search_text.h"
#include "database/daos/kept_gst_months_dao.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/party_amounts.h"
#include "database/daos/ranged_compare.h"
#include "database/daos/customer_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/mappers/party_mapper.h"
#include "services/common/stoppable_run.h"

namespace {

// A party is corrected when its stored balance is half a paisa or more off (or not a number).
bool needsCorrection(double stored, double derived) { return !(std::abs(stored - derived) < 0.005); }

struct PartiesOff {
    QStringList customers;
    QStringList suppliers;
};

// The parties whose stored balance is off their live transactions as a reader of the caller's own
// sees them: the ledger summed a range of its rows at a time, each range a short read of its own
// snapshot, then the parties read. A bill committed between two of those reads may make a party
// look off; each one found is derived again inside the write that would correct it. `during` runs
// while the ledger is being read.
PartiesOff partiesOff(AppDatabase& db, const QString& vendorId, const std::function<void()>& during) {
    const int customerSide = int(EntityType::customer);
    const int supplierSide = int(EntityType::supplier);
    PartiesOff off;
    const ReportReads beside{ReportReads::OwnReader{}};
    Database& reader = db.connection();
    QHash<QString, qint64> customers, suppliers;
    bool duringRan = false;
    ranged_compare::everyRowRange(db, QStringLiteral("financial_transactions"), [&](const ranged_compare::Rows& r) {
        party_amounts::eachOfParties(reader, vendorId, customerSide, supplierSide, r.first, r.last,
                                     [&](int side, const QString& id, qint64 debit, qint64 credit) {
                                         if (side == customerSide)
                                             customers[id] += debit - credit;
                                         else
                                             suppliers[id] += credit - debit;
                                     });
        if (during && !duringRan) {
            duringRan = true;
            during();
        }
        return true;
    });
    constexpr int kAll = 1 << 30;
    for (const CustomerRow& row : db.customerDao().getAllCustomers(vendorId, kAll))
        if (needsCorrection(row.outstandingBalance, double(customers.value(row.customerId)) / 100.0))
            off.customers << row.customerId;
    for (const SupplierRow& row : db.supplierDao().getAllSuppliers(vendorId, kAll))
        if (needsCorrection(row.outstandingBalance, double(suppliers.value(row.supplierId)) / 100.0))
            off.suppliers << row.supplierId;
    return off;
}

} // namespace

FinancialMaintenanceService::FinancialMaintenanceService(BooksSession session,
                                                         std::function<std::optional<QDateTime>()> prunedBefore)
    : m_session(std::move(session)), m_prunedBefore(std::move(prunedBefore)) {}

QString FinancialMaintenanceService::resultText(const BalanceHealResult& r) {
    if (r.stopped)
        return QStringLiteral("Balance recalculation stopped before its end: ") + QString::number(r.customersCorrected) +
               QStringLiteral(" customer(s) and ") + QString::number(r.suppliersCorrected) +
               QStringLiteral(" supplier(s) corrected so far. Run it again to finish.");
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
    // The close ends the run between its steps, and cuts its long reads short; each write is a
    // step of its own, so what was written before the stop is whole.
    result.stopped = runStoppable(m_stopping, [&](const std::function<void()>& stopPoint) {
        runSteps(vendorId, result, stopPoint);
    });
    return result;
}

void FinancialMaintenanceService::runSteps(const QString& vendorId, BalanceHealResult& result,
                                           const std::function<void()>& stopPoint) {
    stopPoint();
    const auto db = m_session.database();
    const std::optional<QDateTime> cut = m_prunedBefore ? m_prunedBefore() : std::nullopt;
    const auto beforePrune = [&](const QDateTime& createdAt) { return cut && createdAt < *cut; };
    const int customerSide = int(EntityType::customer);
    const int supplierSide = int(EntityType::supplier);

    // The whole ledger is summed beside the writer, on a reader of the run's own; the parties it
    // finds off are each derived again by their own rows inside the write that corrects them, a
    // few at a time, so a bill written meanwhile is counted and waits at most for one step.
    const PartiesOff off = partiesOff(*db, vendorId, m_duringCompare);
    const QStringList& customersOff = off.customers;
    const QStringList& suppliersOff = off.suppliers;

    Database& writer = db->writerConnection();
    // A party's balance by its own rows (the ledger's party index), inside the write.
    const auto derivedOf = [&](int side, const QString& partyId) {
        qint64 sum = 0;
        party_amounts::eachOfParty(writer, vendorId, side, partyId, [&](qint64 debit, qint64 credit) {
            sum += side == customerSide ? debit - credit : credit - debit;
        });
        return double(sum) / 100.0;
    };
    // Each party found off, read again and derived again in the write that corrects it.
    const auto correctInSteps = [&](const QStringList& ids, int side, auto readRow, auto write, qint64& corrected) {
        for (qsizetype from = 0; from < ids.size(); from += kPartiesPerStep) {
            stopPoint();
            writer.transaction([&] {
                for (const QString& id : ids.mid(from, kPartiesPerStep)) {
                    const auto row = readRow(id);
                    if (!row) continue;
                    const double derived = derivedOf(side, id);
                    if (!needsCorrection(row->outstandingBalance, derived)) continue;
                    if (beforePrune(row->createdAt)) {
                        ++result.partiesSkipped;
                        continue;
                    }
                    write(*row, derived);
                    ++corrected;
                }
            });
            if (m_afterStep) m_afterStep();
        }
    };
    correctInSteps(
        customersOff, customerSide, [&](const QString& id) { return db->customerDao().getCustomerById(vendorId, id); },
        [&](const CustomerRow& row, double derived) {
            Customer c = CustomerRowMapper::toModel(row);
            c.outstandingBalance = derived;
            c.isSynced = false;
            db->customerDao().upsertCustomer(CustomerMapper::toCompanion(c));
        },
        result.customersCorrected);
    correctInSteps(
        suppliersOff, supplierSide, [&](const QString& id) { return db->supplierDao().getSupplierById(vendorId, id); },
        [&](const SupplierRow& row, double derived) {
            Supplier sp = SupplierRowMapper::toModel(row);
            sp.outstandingBalance = derived;
            sp.isSynced = false;
            db->supplierDao().upsertSupplier(SupplierMapper::toCompanion(sp));
        },
        result.suppliersCorrected);
    // The kept sums of the balances follow the corrections by their triggers; summed again only
    // where they had drifted from the parties. Both compare beside the writer.
    stopPoint();
    KeptTotalsDao(*db).rebuild(stopPoint);
    if (m_afterStep) m_afterStep();
    stopPoint();
    {
        // The ledger's words likewise, filled again only where they no longer match its rows; each
        // half compared a range at a time, both sides of a range on one snapshot.
        bool textAgrees = false, wordsAgree = false;
        {
            const ReportReads beside{ReportReads::OwnReader{}};
            textAgrees = financial_search_text::textAgreesWithLedger(*db);
            wordsAgree = financial_search_text::wordsAgreeWithLedger(*db);
        }
        if (!textAgrees || !wordsAgree) financial_search_text::refill(writer, !textAgrees, !wordsAgree);
    }
    // The GST months kept are worked again from their documents when next asked for.
    stopPoint();
    writer.transaction([&] { KeptGstMonthsDao(*db).forget(); });
}
