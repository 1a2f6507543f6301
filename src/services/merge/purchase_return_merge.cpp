/*
 * Merges purchase returns by lending their record types and data-access calls to the shared
 * applyReturns template. An incoming JSON object passes through read into a header with its lines;
 * versionOf and canonicalText then let it be ranked against the held return. PurchaseReturnKind is
 * the adapter through which the template finds, compares, maps and stores. No follow-up is passed
 * to the template, so the work on a return ends with its stock.
 */
#include "services/merge/purchase_return_merge.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <algorithm>

#include "database/app_database.h"
#include "database/daos/returns_dao.h"
#include "database/mappers/returns_mapper.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/inventory/stock_reconciler.h"
#include "services/merge/latest_versions.h"
#include "services/merge/return_merge.h"
#include "services/merge/version_order.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

// The canonical text is built only if the lambda is called. It refers to the header and lines
// instead of copying them, so the Version must not outlive either.
VersionOrder::Version versionOf(const PurchaseReturn& r, const std::vector<PurchaseReturnLineItem>& lines) {
    return VersionOrder::Version{r.lastModifiedAt, r.isDeleted,
                                 [&] { return PurchaseReturnMerge::canonicalText(r, lines); }};
}
} // namespace

PurchaseReturnMerge::Incoming PurchaseReturnMerge::read(const QJsonObject& json,
                                                        const std::function<QDateTime()>& now) {
    auto read = ChangeSetDecoders::jsonToPurchaseReturnWithItems(json, now);
    // Copied before the header is moved out on the next line; reading it from the moved header
    // could give an empty id.
    const QString vendorId = read.header.vendorId;
    return Incoming{std::move(read.header), std::move(read.lines), read.hasItems, vendorId};
}

QByteArray PurchaseReturnMerge::canonicalText(const PurchaseReturn& purchaseReturn,
                                              const std::vector<PurchaseReturnLineItem>& lines) {
    // The encoded header has no lines of its own choosing here: they are added under "items", in
    // the order given, so a changed line changes the text even when the header is the same.
    OrderedJson form = ChangeSetEncoders::purchaseReturnToJson(purchaseReturn);
    OrderedJson list = OrderedJson::array();
    for (const PurchaseReturnLineItem& l : lines) list.append(ChangeSetEncoders::purchaseReturnLineItemToJson(l));
    form.insert(S("items"), std::move(list));
    // The deletion fields do not travel with a purchase return.
    return VersionOrder::canonicalText(form, {S("deletedAt"), S("deletedBy")});
}

namespace {
// Used as a type argument and never instantiated; its static functions are bound at compile time.
struct PurchaseReturnKind {
    using Incoming = PurchaseReturnMerge::Incoming;
    using Header = PurchaseReturn;
    using HeaderRow = PurchaseReturnRow;
    using HeaderCompanion = PurchaseReturnsCompanion;
    using Line = PurchaseReturnLineItem;
    using LineCompanion = PurchaseReturnLineItemsCompanion;
    // Tells the stock code which kind of document the lines belong to, both when a group is loaded
    // and when a return is reconciled.
    static constexpr StockDocumentKind stockKind = StockDocumentKind::purchaseReturn;
    static QString label() { return QStringLiteral("purchase returns"); }
    static Incoming read(const QJsonObject& json, const std::function<QDateTime()>& now) {
        return PurchaseReturnMerge::read(json, now);
    }
    static const Header& header(const Incoming& in) { return in.purchaseReturn; }
    // The leading :: reaches the free function above; without it the name would resolve to this
    // member and call itself without end.
    static VersionOrder::Version versionOf(const Header& r, const std::vector<Line>& lines) {
        return ::versionOf(r, lines);
    }
    // An empty result means the return is not held here, and the template then writes the incoming
    // one without comparing.
    static std::optional<HeaderRow> find(ReturnsDao& dao, const QString& vendorId, const QString& id) {
        return dao.getPurchaseReturnById(vendorId, id);
    }
    static std::vector<PurchaseReturnLineItemRow> linesOf(ReturnsDao& dao, const QString& vendorId,
                                                          const QStringList& ids) {
        return dao.getPurchaseReturnItemsByReturnIds(vendorId, ids);
    }
    static Line lineToModel(const PurchaseReturnLineItemRow& row) {
        return PurchaseReturnLineItemRowMapper::toModel(row);
    }
    static Header toModel(const HeaderRow& row) { return PurchaseReturnRowMapper::toModel(row); }
    static HeaderCompanion toCompanion(const Header& r) { return PurchaseReturnMapper::toCompanion(r); }
    static LineCompanion lineToCompanion(const Line& line) { return PurchaseReturnLineItemMapper::toCompanion(line); }
    static void upsert(ReturnsDao& dao, const HeaderCompanion& c) { dao.upsertPurchaseReturn(c); }
    // Takes the row ids gathered when the group was read, so the old lines go before the new ones
    // are stored.
    static void deleteLines(ReturnsDao& dao, const std::vector<qint64>& rowIds) {
        dao.deletePurchaseReturnItemsByRowIds(rowIds);
    }
    static void upsertLines(ReturnsDao& dao, const std::vector<LineCompanion>& lines) {
        dao.upsertPurchaseReturnLineItems(lines);
    }
};
} // namespace

// The reconciler is held by reference and must outlive the applier.
ChangeApplication::Applier PurchaseReturnMerge::purchaseReturnApplier(StockReconciler& reconciler) {
    return [&reconciler](CategoryApplication& app, const QJsonArray& list) {
        applyReturns<PurchaseReturnKind>(app, list, reconciler);
    };
}
