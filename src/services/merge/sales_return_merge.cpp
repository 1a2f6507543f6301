/*
 * Merges sales returns through the shared applyReturns template and then brings the bills they
 * were made against up to date. read, versionOf and canonicalText turn JSON into a comparable
 * header with lines, and SalesReturnKind connects these and the data-access calls to the template.
 * The applier adds two follow-ups, one after a written return and one after a group, which share a
 * list of bills. Depending on whether the returns go into an empty file, a bill is recounted at
 * once or held in that list until the group ends.
 */
#include "services/merge/sales_return_merge.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <algorithm>

#include "database/app_database.h"
#include "database/daos/returns_dao.h"
#include "database/mappers/returns_mapper.h"
#include "services/billing/returned_quantities.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/inventory/stock_reconciler.h"
#include "services/merge/latest_versions.h"
#include "services/merge/return_merge.h"
#include "services/merge/version_order.h"

namespace {
// A view of the literal without a copy, used for JSON and table names.
const auto S = [](const char* key) { return QLatin1StringView(key); };

// The text is made on demand from references to both arguments, which therefore have to stay alive
// while the Version is in use.
VersionOrder::Version versionOf(const SalesReturn& r, const std::vector<SalesReturnLineItem>& lines) {
    return VersionOrder::Version{r.lastModifiedAt, r.isDeleted,
                                 [&] { return SalesReturnMerge::canonicalText(r, lines); }};
}
} // namespace

SalesReturnMerge::Incoming SalesReturnMerge::read(const QJsonObject& json, const std::function<QDateTime()>& now) {
    auto read = ChangeSetDecoders::jsonToSalesReturnWithItems(json, now);
    // Taken as a copy first, because the header is moved from in the return statement.
    const QString vendorId = read.header.vendorId;
    return Incoming{std::move(read.header), std::move(read.lines), read.hasItems, vendorId};
}

// The lines are part of the text, so two versions with equal headers but different lines do not
// count as the same. No field names are passed to be left out.
QByteArray SalesReturnMerge::canonicalText(const SalesReturn& salesReturn,
                                           const std::vector<SalesReturnLineItem>& lines) {
    OrderedJson form = ChangeSetEncoders::salesReturnToJson(salesReturn);
    OrderedJson list = OrderedJson::array();
    for (const SalesReturnLineItem& l : lines) list.append(ChangeSetEncoders::salesReturnLineItemToJson(l));
    form.insert(S("items"), std::move(list));
    return VersionOrder::canonicalText(form);
}

namespace {
// The static table applyReturns is instantiated with; it holds no state.
struct SalesReturnKind {
    using Incoming = SalesReturnMerge::Incoming;
    using Header = SalesReturn;
    using HeaderRow = SalesReturnRow;
    using HeaderCompanion = SalesReturnsCompanion;
    using Line = SalesReturnLineItem;
    using LineCompanion = SalesReturnLineItemsCompanion;
    // Marks the stock document as a sales return, which is how the reconciler tells it from a
    // purchase return.
    static constexpr StockDocumentKind stockKind = StockDocumentKind::salesReturn;
    static QString label() { return QStringLiteral("sales returns"); }
    static Incoming read(const QJsonObject& json, const std::function<QDateTime()>& now) {
        return SalesReturnMerge::read(json, now);
    }
    static const Header& header(const Incoming& in) { return in.salesReturn; }
    // Qualified with :: to call the free function, as the member of the same name would otherwise
    // call itself.
    static VersionOrder::Version versionOf(const Header& r, const std::vector<Line>& lines) {
        return ::versionOf(r, lines);
    }
    static std::optional<HeaderRow> find(ReturnsDao& dao, const QString& vendorId, const QString& id) {
        return dao.getSalesReturnById(vendorId, id);
    }
    // One call serves all the return ids of a group; the template then sorts the lines to their
    // returns by returnId.
    static std::vector<SalesReturnLineItemRow> linesOf(ReturnsDao& dao, const QString& vendorId,
                                                       const QStringList& ids) {
        return dao.getSalesReturnItemsByReturnIds(vendorId, ids);
    }
    static Line lineToModel(const SalesReturnLineItemRow& row) { return SalesReturnLineItemRowMapper::toModel(row); }
    static Header toModel(const HeaderRow& row) { return SalesReturnRowMapper::toModel(row); }
    static HeaderCompanion toCompanion(const Header& r) { return SalesReturnMapper::toCompanion(r); }
    static LineCompanion lineToCompanion(const Line& line) { return SalesReturnLineItemMapper::toCompanion(line); }
    static void upsert(ReturnsDao& dao, const HeaderCompanion& c) { dao.upsertSalesReturn(c); }
    static void deleteLines(ReturnsDao& dao, const std::vector<qint64>& rowIds) {
        dao.deleteSalesReturnItemsByRowIds(rowIds);
    }
    static void upsertLines(ReturnsDao& dao, const std::vector<LineCompanion>& lines) {
        dao.upsertSalesReturnLineItems(lines);
    }
};
} // namespace

ChangeApplication::Applier SalesReturnMerge::salesReturnApplier(StockReconciler& reconciler) {
    return [&reconciler](CategoryApplication& app, const QJsonArray& list) {
        // Into a file without returns, every return written is new, so a bill's returned figures
        // only grow with them: each bill recounts once, after its group's returns, from all of them.
        const bool once = app.wholeIntoEmpty(S("sales_returns"));
        // Local to one run of the applier. Both follow-ups hold it by reference, which works
        // because applyReturns calls them before it returns.
        QStringList bills;
        // The bill the return was made against, and the one it was moved off, recount their returns.
        applyReturns<SalesReturnKind>(
            app, list, reconciler,
            [&app, &bills, once](AppDatabase& db, const SalesReturn& r, const SalesReturnRow* replaced) {
                // A return held against bill A that now names bill B gives [B, A]: B gains the
                // return and A must stop counting it. A new return, or one that stays on its bill,
                // gives just the one id.
                const QStringList touched =
                    replaced && replaced->originalInvoiceId != r.originalInvoiceId
                        ? QStringList{r.originalInvoiceId, replaced->originalInvoiceId}
                        : QStringList{r.originalInvoiceId};
                // Deferred, a bill with three returns in a group is recounted after all three are
                // stored. Otherwise each written return recounts its bills immediately, so a bill
                // losing a return is corrected too.
                if (once)
                    bills << touched;
                else
                    for (const QString& bill : touched)
                        ReturnedQuantities::reconcileInvoiceReturns(db, app.vendorId(), bill);
            },
            [&app, &bills](AppDatabase& db) {
                // Runs after every group; the list is empty here when the bills were recounted one
                // by one. A bill can appear in it more than once, as nothing removes duplicates.
                ReturnedQuantities::reconcileInvoicesReturns(db, app.vendorId(), bills);
                // Without this the next group would recount the bills of this one again.
                bills.clear();
            });
    };
}
