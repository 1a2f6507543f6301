#include "services/merge/invoice_merge.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <algorithm>

#include "database/app_database.h"
#include "database/daos/invoice_dao.h"
#include "database/mappers/invoice_mapper.h"
#include "database/tables/accounting_tables.h"
#include "database/tables/stock_tables.h"
#include "services/billing/returned_quantities.h"
#include "services/billing/sale_rules.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/inventory/stock_reconciler.h"
#include "services/merge/latest_versions.h"
#include "services/merge/payment_merge.h"
#include "services/merge/version_order.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

// The figures each terminal derives from payments and returns are not part of a bill's version.
const QStringList kDerived{QStringLiteral("paidAmount"), QStringLiteral("balanceAmount"),
                           QStringLiteral("paymentStatus"), QStringLiteral("returnedQuantity")};

VersionOrder::Version versionOf(const Invoice& invoice, const std::vector<InvoiceLineItem>& lines) {
    return VersionOrder::Version{invoice.lastModifiedAt, invoice.isDeleted,
                                 [&] { return InvoiceMerge::canonicalText(invoice, lines); }};
}
} // namespace

QByteArray InvoiceMerge::canonicalText(const Invoice& invoice, const std::vector<InvoiceLineItem>& lines) {
    return VersionOrder::canonicalText(ChangeSetEncoders::invoiceWithItemsToJson(invoice, lines), kDerived);
}

InvoiceMerge::Incoming InvoiceMerge::read(const QJsonObject& json, const std::function<QDateTime()>& now) {
    auto read = ChangeSetDecoders::jsonToInvoiceWithItems(json, now);
    const QString vendorId = read.header.vendorId;
    return Incoming{std::move(read.header), std::move(read.lines), read.hasItems, vendorId};
}

ChangeApplication::Applier InvoiceMerge::invoiceApplier(StockReconciler& reconciler) {
    return [&reconciler](CategoryApplication& app, const QJsonArray& list) {
        std::vector<Incoming> records = latestVersions<Incoming>(
            app, list, S("invoiceId"), [](const QJsonObject& json, const auto& now) { return read(json, now); },
            [](const Incoming& r) { return r.invoice.invoiceId; },
            [](const Incoming& r) { return versionOf(r.invoice, r.lines); });
        std::stable_sort(records.begin(), records.end(), [](const Incoming& a, const Incoming& b) {
            return a.invoice.createdAt < b.invoice.createdAt;
        });
        qDebug().noquote()
            << QStringLiteral("SyncService: [CLOUD SYNC] Applying %1 invoice changes").arg(records.size());
        if (records.empty()) return;

        AppDatabase& db = app.db();
        InvoiceDao& invoices = db.invoiceDao();
        QHash<QString, InvoiceRow> stored;
        QHash<QString, std::vector<InvoiceLineItemRow>> storedLines;
        QStringList touched;
        // The batches and ledger rows of the group, written once when it ends.
        StockGroup stock(db);
        // The line ids of the group's lines that a stored row holds, while that is known: a line
        // none holds is written by a plain insert, any other by the upsert onto its row.
        QSet<QString> heldLineIds;
        bool lineIdsKnown = false;
        // Into a file without the shop's bills none of a bill, its lines or their ids is looked up,
        // and without its sales returns no bill has returns to place on its lines.
        const bool intoEmpty = app.wholeIntoEmpty(S("invoices")) && app.wholeIntoEmpty(S("invoice_line_items"));
        const bool noReturnsHeld = app.wholeIntoEmpty(S("sales_returns"));
        // Nor, when the stock ledger and the queue of unreconciled documents hold nothing of the
        // shop, are the bills' ledger rows and queue marks.
        const bool noStockMarksHeld = intoEmpty && app.wholeIntoEmpty(StockLedgersCompanion::schema().sqlName) &&
                                      app.wholeIntoEmpty(UnreconciledTransactionRow::schema().sqlName);
        const auto applyOne = [&](const Incoming& in) {
            const Invoice& invoice = in.invoice;
            const auto row = stored.constFind(invoice.invoiceId);
            const bool exists = row != stored.constEnd();
            const std::vector<InvoiceLineItemRow>& storedRows = storedLines[invoice.invoiceId];
            std::vector<InvoiceLineItem> held;
            for (const InvoiceLineItemRow& line : storedRows) held.push_back(InvoiceLineItemRowMapper::toModel(line));

            VersionOrder::Action action = VersionOrder::Action::Write;
            if (exists) {
                const Invoice local = InvoiceRowMapper::toModel(*row);
                action = VersionOrder::decide(
                    VersionOrder::compare(versionOf(invoice, in.hasItems ? in.lines : held), versionOf(local, held)),
                    local.isSynced, app.fromCloud());
            }
            if (action == VersionOrder::Action::Skip) return;
            InvoicesCompanion header;
            if (action == VersionOrder::Action::MarkSynced) {
                header.invoiceId = invoice.invoiceId;
                header.vendorId = invoice.vendorId;
                header.isSynced = true;
                invoices.upsertInvoice(header);
                return;
            }
            header = InvoiceMapper::toCompanion(invoice);
            if (exists) header.id = row->id;
            header.isSynced = app.fromCloud();
            // The stored row was read with the group and nothing else of the group writes it.
            invoices.writeInvoiceOver(exists ? &*row : nullptr, header);
            touched << invoice.invoiceId;

            // The lines the version stands on: its own, or, without "items", those held here.
            const bool replacing = in.hasItems || invoice.isDeleted;
            const std::vector<InvoiceLineItem>& current = in.hasItems ? in.lines : held;
            if (replacing) {
                std::vector<qint64> rowIds;
                for (const InvoiceLineItemRow& line : storedRows) {
                    rowIds.push_back(line.id);
                    heldLineIds.remove(line.lineItemId);
                }
                invoices.deleteLineItemsByRowIds(rowIds);
                if (!invoice.isDeleted) {
                    std::vector<InvoiceLineItemsCompanion> writes;
                    for (const InvoiceLineItem& line : in.lines)
                        writes.push_back(InvoiceLineItemMapper::toCompanion(line));
                    // In the record's savepoint: the lines are written whole or not at all.
                    for (const InvoiceLineItemsCompanion& line : writes) {
                        // With the document's own lines gone, a line id no row holds is new.
                        if (lineIdsKnown && line.lineItemId.present() && !heldLineIds.contains(line.lineItemId.value()))
                            invoices.insertLineItem(line);
                        else {
                            // With its own lines gone, a stored row of this id is another bill's
                            // (or another shop's): writing over it would move that line here.
                            if (line.lineItemId.present())
                                if (const auto other = invoices.getLineItemByLineItemId(line.lineItemId.value());
                                    other && other->invoiceId != invoice.invoiceId)
                                    throw RecordRefused(QStringLiteral("line ") + line.lineItemId.value() +
                                                        QStringLiteral(" belongs to another invoice"));
                            invoices.upsertLineItem(line);
                        }
                        if (line.lineItemId.present()) heldLineIds.insert(line.lineItemId.value());
                    }
                }
            }

            StockDocument document;
            document.kind = StockDocumentKind::invoice;
            document.id = invoice.invoiceId;
            document.vendorId = invoice.vendorId;
            document.lastModifiedAt = invoice.lastModifiedAt;
            document.isDeleted = invoice.isDeleted;
            if (invoice.isDeleted) {
                // Every batch its lines here or in this version named goes back to nothing.
                for (const InvoiceLineItem& line : held) document.lines.push_back(StockLine::of(line));
                for (const InvoiceLineItem& line : in.lines) document.previousLines.push_back(StockLine::of(line));
            } else {
                if (SaleRules::holdsStock(invoice.status))
                    for (const InvoiceLineItem& line : current) document.lines.push_back(StockLine::of(line));
                else
                    for (const InvoiceLineItem& line : current) document.previousLines.push_back(StockLine::of(line));
                for (const InvoiceLineItem& line : held) document.previousLines.push_back(StockLine::of(line));
            }
            // Stock is this terminal's figure: a first download moves it as any other does.
            reconciler.reconcileItems(db, stock, document, false);
            // The returned quantities and status on its lines are figures of this terminal.
            if (!noReturnsHeld) ReturnedQuantities::reconcileInvoiceReturns(db, app.vendorId(), invoice.invoiceId);
        };
        app.inGroups(
            int(records.size()),
            [&](int from, int to) {
                stored.clear();
                storedLines.clear();
                touched.clear();
                // Whole, the batches' counts are held from group to group and written once at the
                // end: a bill of the last group finds what the first ones moved.
                if (!app.whole()) stock.clear();
                QStringList ids, batchIds, lineIds;
                for (int i = from; i < to; ++i) {
                    const Incoming& in = records[std::size_t(i)];
                    ids << in.invoice.invoiceId;
                    for (const InvoiceLineItem& line : in.lines) {
                        lineIds << line.lineItemId;
                        if (line.batchId) batchIds << *line.batchId;
                    }
                }
                if (!intoEmpty) {
                    for (InvoiceRow& row : invoices.getInvoicesByIds(app.vendorId(), ids))
                        stored.insert(row.invoiceId, std::move(row));
                    // The lines of the whole group in one read.
                    for (InvoiceLineItemRow& line : invoices.getLineItemsForInvoices(app.vendorId(), ids)) {
                        if (line.batchId) batchIds << *line.batchId;
                        storedLines[line.invoiceId].push_back(std::move(line));
                    }
                }
                if (noStockMarksHeld) {
                    stock.loadBatches(app.vendorId(), batchIds);
                    stock.knownAbsent(StockDocumentKind::invoice, app.vendorId(), ids);
                } else
                    stock.load(StockDocumentKind::invoice, app.vendorId(), batchIds, ids);
                heldLineIds = intoEmpty ? QSet<QString>() : invoices.getStoredLineItemIds(app.vendorId(), lineIds);
                lineIdsKnown = true;
            },
            [&](int i) {
                const std::size_t mark = stock.mark();
                try {
                    applyOne(records[std::size_t(i)]);
                } catch (...) {
                    // The savepoint rolls back what the record wrote; what it moved here goes with it,
                    // and the stored line ids are no longer known.
                    stock.undo(mark);
                    lineIdsKnown = false;
                    throw;
                }
            },
            [&](int i) { return records[std::size_t(i)].invoice.invoiceId; },
            [&](int, int to) {
                if (app.whole() && to < int(records.size()))
                    stock.flushLedger();
                else
                    stock.flush();
                PaymentMerge::derivePaidFigures(db, app.vendorId(), touched);
            });
    };
}
