#include "services/merge/money_merge.h"

#include <QDebug>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>

#include "database/app_database.h"
#include "database/daos/financial_dao.h"
#include "database/daos/unreconciled_transaction_dao.h"
#include "database/mappers/financial_transaction_mapper.h"
#include "services/books/financial_reconciler.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/merge/latest_versions.h"
#include "services/merge/version_order.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

VersionOrder::Version versionOf(const FinancialTransaction& t) {
    return VersionOrder::Version{t.lastModifiedAt, t.isDeleted, [&t] { return MoneyMerge::canonicalText(t); }};
}
} // namespace

QByteArray MoneyMerge::canonicalText(const FinancialTransaction& t) {
    return VersionOrder::canonicalText(ChangeSetEncoders::txnToJson(t));
}

ChangeApplication::Applier MoneyMerge::transactionApplier(FinancialReconciler& reconciler) {
    return [&reconciler](CategoryApplication& app, const QJsonArray& list) {
        std::vector<FinancialTransaction> records = latestVersions<FinancialTransaction>(
            app, list, S("transactionId"),
            [](const QJsonObject& json, const auto& now) { return ChangeSetDecoders::jsonToTxn(json, now); },
            [](const FinancialTransaction& r) { return r.transactionId; },
            [](const FinancialTransaction& r) { return versionOf(r); });
        std::stable_sort(records.begin(), records.end(),
                         [](const FinancialTransaction& a, const FinancialTransaction& b) {
                             if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
                             return a.transactionId < b.transactionId;
                         });
        qDebug().noquote()
            << QStringLiteral("SyncService: [CLOUD SYNC] Applying %1 financial transactions").arg(records.size());
        if (records.empty()) return;

        AppDatabase& db = app.db();
        QHash<QString, FinancialTransactionRow> stored;
        // The balances and marks of the group, written once when it ends.
        MoneyGroup money(db);
        // Into a file without the shop's transactions none is looked up.
        const bool intoEmpty = app.wholeIntoEmpty(S("financial_transactions"));
        // Nor, when no ledger row of the shop stands under any of their parties (a money mark is
        // filed under its party, a stock row under its batch) and the queue holds no money mark,
        // are their marks. A key of the deletion form could meet another record's deletion mark
        // written earlier in the category, so such a key keeps the look-ups.
        bool marksAbsent = false;
        if (intoEmpty) {
            QSet<QString> seen;
            QStringList parties;
            bool deletionFormed = false;
            for (const FinancialTransaction& t : records) {
                deletionFormed = deletionFormed || t.transactionId.startsWith(FinancialReconciler::deletionKey(QString()));
                if (!seen.contains(t.entityId)) {
                    seen.insert(t.entityId);
                    parties << t.entityId;
                }
            }
            marksAbsent = !deletionFormed && !db.financialDao().holdsLedgerEntriesUnder(app.vendorId(), parties) &&
                          !db.unreconciledTransactionDao().holdsAny(app.vendorId(), FinancialReconciler::kMarkerKind);
        }
        const auto applyOne = [&](const FinancialTransaction& t) {
            const auto row = stored.constFind(t.transactionId);
            VersionOrder::Action action = VersionOrder::Action::Write;
            if (row != stored.constEnd()) {
                const FinancialTransaction local = FinancialTransactionRowMapper::toModel(*row);
                action = VersionOrder::decide(VersionOrder::compare(versionOf(t), versionOf(local)), local.isSynced,
                                              app.fromCloud());
            }
            if (action == VersionOrder::Action::Skip) return;
            if (action == VersionOrder::Action::MarkSynced) {
                FinancialTransactionsCompanion synced;
                synced.id = row->id;
                synced.transactionId = t.transactionId;
                synced.vendorId = t.vendorId;
                synced.isSynced = true;
                db.financialDao().upsertTransaction(synced);
                return;
            }
            FinancialTransactionsCompanion write = FinancialTransactionMapper::toCompanion(t);
            const qint64 rowId = row != stored.constEnd() ? row->id : 0;
            if (rowId != 0) write.id = rowId;
            write.isSynced = app.fromCloud();
            // The stored row was read with the group and nothing else of the group writes it.
            db.financialDao().writeTransactionOver(rowId != 0 ? &*row : nullptr, write);
            // In this record's savepoint: the entry and its balance move land together or not at all.
            // Never skipped, not even on a first download: a party new here starts at 0 and its
            // balance is only the sum of its transactions.
            reconciler.reconcileTransactionInTxn(money, t, false);
        };
        app.inGroups(
            int(records.size()),
            [&](int from, int to) {
                // Looked up inside the group's transaction, so nothing changes them before the write.
                stored.clear();
                money.clear();
                QStringList ids, customers, suppliers;
                for (int i = from; i < to; ++i) {
                    const FinancialTransaction& t = records[std::size_t(i)];
                    ids << t.transactionId;
                    if (t.entityType == EntityType::customer) customers << t.entityId;
                    if (t.entityType == EntityType::supplier) suppliers << t.entityId;
                }
                if (!intoEmpty)
                    for (FinancialTransactionRow& row : db.financialDao().getTransactionsByIds(app.vendorId(), ids))
                        stored.insert(row.transactionId, std::move(row));
                money.load(app.vendorId(), customers, suppliers, ids, marksAbsent);
            },
            [&](int i) {
                const MoneyGroup::Mark mark = money.mark();
                try {
                    applyOne(records[std::size_t(i)]);
                } catch (...) {
                    // The savepoint rolls back what the record wrote; what it moved here goes with it.
                    money.undo(mark);
                    throw;
                }
            },
            [&](int i) { return records[std::size_t(i)].transactionId; }, [&](int, int) { money.flush(); });
    };
}
