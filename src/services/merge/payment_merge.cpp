/*
 * Merges the payments of a change set and then recomputes what their invoices show as paid.
 * Records are cut down to one per id, ordered by receipt time and taken in groups; a group loads
 * its stored rows, judges each record against its row, and notes the invoices of the payments it
 * writes. When the group ends, the paid amount, balance and status of those invoices are worked
 * out afresh from the stored payments.
 */
#include "services/merge/payment_merge.h"

#include <QDebug>
#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <algorithm>

#include "database/app_database.h"
#include "database/daos/invoice_dao.h"
#include "database/mappers/invoice_mapper.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/merge/latest_versions.h"
#include "services/merge/version_order.h"
#include "utils/money.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

// The returned version refers to p, so it is only good while that payment lives unchanged.
VersionOrder::Version versionOf(const Payment& p) {
    return VersionOrder::Version{p.lastModifiedAt, p.isDeleted, [&p] { return PaymentMerge::canonicalText(p); }};
}
} // namespace

QByteArray PaymentMerge::canonicalText(const Payment& payment) {
    return VersionOrder::canonicalText(ChangeSetEncoders::paymentToJson(payment));
}

// Sums the payments stored for an invoice instead of adding a change to the old figure, so a
// second run gives the same result. A total of 1000 with payments of 600 and 300 becomes paid 900,
// balance 100, partially paid.
void PaymentMerge::derivePaidFigures(AppDatabase& db, const QString& vendorId, const QStringList& invoiceIds) {
    if (invoiceIds.isEmpty()) return;
    InvoiceDao& invoices = db.invoiceDao();
    QHash<QString, Money> paid;
    QSet<QString> withPayments;
    for (const PaymentRow& p : invoices.getAllPaymentsByInvoiceIds(vendorId, invoiceIds)) {
        // Deleted payments count as present though they add nothing: an invoice whose sole payment
        // is deleted goes back to paid 0 and a balance of its full total, instead of being passed
        // over below.
        withPayments.insert(p.invoiceId);
        if (!p.isDeleted) paid[p.invoiceId] += Money::of(p.amount);
    }
    // Bills none of whose payments is here keep the figures they came with: nothing to read again.
    if (withPayments.isEmpty()) return;
    for (const InvoiceRow& row : invoices.getInvoicesByIds(vendorId, invoiceIds)) {
        // An invoice none of whose payments is here keeps the figures it came with.
        if (!withPayments.contains(row.invoiceId)) continue;
        const Money sum = paid.value(row.invoiceId, Money::fromPaise(0));
        const Money total = Money::of(row.totalAmount);
        // The order of the tests matters: an invoice with total 0 and sum 0 is paid, not unpaid.
        // An overpayment, 1200 against 1000, is also paid and leaves a balance of -200.
        const PaymentStatus status = sum >= total                ? PaymentStatus::paid
                                     : sum > Money::fromPaise(0) ? PaymentStatus::partiallyPaid
                                                                 : PaymentStatus::unpaid;
        const Invoice held = InvoiceRowMapper::toModel(row);
        // Writing would clear the sync flag, so an invoice whose figures already agree is left
        // alone.
        if (Money::of(held.paidAmount) == sum && Money::of(held.balanceAmount) == total - sum &&
            held.paymentStatus == status)
            continue;
        // Figures of this terminal: the invoice keeps its version, and goes out with the next backup.
        InvoicesCompanion figures;
        figures.invoiceId = row.invoiceId;
        figures.vendorId = vendorId;
        figures.paidAmount = sum.rupees();
        figures.balanceAmount = (total - sum).rupees();
        figures.paymentStatus = status;
        figures.isSynced = false;
        invoices.upsertInvoice(figures);
    }
}

ChangeApplication::Applier PaymentMerge::paymentApplier() {
    return [](CategoryApplication& app, const QJsonArray& list) {
        std::vector<Payment> records = latestVersions<Payment>(
            app, list, S("paymentId"),
            [](const QJsonObject& json, const auto& now) { return ChangeSetDecoders::jsonToPayment(json, now); },
            [](const Payment& p) { return p.paymentId; }, [](const Payment& p) { return versionOf(p); });
        std::stable_sort(records.begin(), records.end(),
                         [](const Payment& a, const Payment& b) { return a.receivedAt < b.receivedAt; });
        qDebug().noquote()
            << QStringLiteral("SyncService: [CLOUD SYNC] Applying %1 payment changes").arg(records.size());
        if (records.empty()) return;

        AppDatabase& db = app.db();
        // Shared by the callbacks below: the first fills stored and empties touched, the second
        // reads the one and adds to the other, and the last hands touched to derivePaidFigures
        // once the group's payments are written.
        QHash<QString, PaymentRow> stored;
        QStringList touched;
        app.inGroups(
            int(records.size()),
            [&](int from, int to) {
                stored.clear();
                touched.clear();
                QStringList ids;
                for (int i = from; i < to; ++i) ids << records[std::size_t(i)].paymentId;
                for (PaymentRow& row : db.invoiceDao().getPaymentsByIds(app.vendorId(), ids))
                    stored.insert(row.paymentId, std::move(row));
            },
            [&](int i) {
                Payment p = records[std::size_t(i)];
                const auto row = stored.constFind(p.paymentId);
                const bool exists = row != stored.constEnd();
                std::optional<Payment> local;
                VersionOrder::Action action = VersionOrder::Action::Write;
                if (exists) {
                    local = PaymentRowMapper::toModel(*row);
                    action = VersionOrder::decide(VersionOrder::compare(versionOf(p), versionOf(*local)),
                                                  local->isSynced, app.fromCloud());
                }
                if (action == VersionOrder::Action::Skip) return;
                PaymentsCompanion write;
                // Only the sync flag changes, so no invoice is noted for new sums.
                if (action == VersionOrder::Action::MarkSynced) {
                    write.paymentId = p.paymentId;
                    write.vendorId = p.vendorId;
                    write.isSynced = true;
                } else {
                    if (local) {
                        // These fields stay as stored even when the record wins. They go into the
                        // copy before the companion is made from it; a payment new here keeps what
                        // the record brought.
                        p.upiId = local->upiId;
                        p.cardLast4 = local->cardLast4;
                        p.notes = local->notes;
                        p.createdAt = local->createdAt;
                        p.createdBy = local->createdBy;
                    }
                    p.isSynced = app.fromCloud();
                    write = PaymentMapper::toCompanion(p);
                    touched << p.invoiceId;
                    if (local && local->invoiceId != p.invoiceId) touched << local->invoiceId;
                }
                // Both kinds of write carry the stored row's id; a payment new here leaves it
                // unset.
                if (exists) write.id = row->id;
                db.invoiceDao().upsertPayment(write);
            },
            [&](int i) { return records[std::size_t(i)].paymentId; },
            [&](int, int) { derivePaidFigures(db, app.vendorId(), touched); });
    };
}
