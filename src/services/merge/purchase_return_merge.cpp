#include "services/merge/purchase_return_merge.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <algorithm>

#include "database/app_database.h"
#include "database/daos/returns_dao.h"
#include "database/mappers/returns_mapper.h"
#include "services/inventory/stock_reconciler.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/merge/latest_versions.h"
#include "services/merge/merge_reader.h"
#include "services/merge/return_merge.h"
#include "services/merge/version_order.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

VersionOrder::Version versionOf(const PurchaseReturn& r, const std::vector<PurchaseReturnLineItem>& lines) {
    return VersionOrder::Version{r.lastModifiedAt, r.isDeleted,
                                 [&] { return PurchaseReturnMerge::canonicalText(r, lines); }};
}
} // namespace

PurchaseReturn PurchaseReturnMerge::jsonToPurchaseReturn(const QJsonObject& json,
                                                         const std::function<QDateTime()>& now) {
    const MergeReader r(json, now);
    PurchaseReturn p(now());
    p.returnId = r.requiredText(S("returnId"));
    p.returnNo = r.requiredText(S("returnNo"));
    p.supplierId = r.requiredText(S("supplierId"));
    p.vendorId = r.requiredText(S("vendorId"));
    p.supplierName = r.text(S("supplierName"));
    p.userId = r.text(S("userId"));
    p.createdBy = r.text(S("createdBy"));
    p.lastModifiedBy = r.text(S("lastModifiedBy"));
    p.returnDate = r.requiredDate(S("returnDate"));
    p.originalInvoiceNo = r.textOrNull(S("originalInvoiceNo"));
    p.reason = r.textOrNull(S("reason"));
    p.subtotal = r.number(S("subtotal"));
    p.cgst = r.number(S("cgst"));
    p.sgst = r.number(S("sgst"));
    p.igst = r.number(S("igst"));
    p.totalAmount = r.number(S("totalAmount"));
    p.status = r.text(S("status"), S("completed"));
    p.createdAt = r.dateOrNow(S("createdAt"));
    p.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    p.isDeleted = r.boolean(S("isDeleted"), false);
    return p;
}

PurchaseReturnLineItem PurchaseReturnMerge::jsonToPurchaseReturnLineItem(const QJsonObject& json,
                                                                         const std::function<QDateTime()>& now) {
    const MergeReader r(json, now);
    PurchaseReturnLineItem l(now());
    l.returnId = r.requiredText(S("returnId"));
    l.vendorId = r.requiredText(S("vendorId"));
    l.productId = r.requiredText(S("productId"));
    l.batchId = r.requiredText(S("batchId"));
    l.productName = r.text(S("productName"));
    l.batchNumber = r.text(S("batchNumber"));
    l.unit = r.text(S("unit"));
    l.createdBy = r.text(S("createdBy"));
    l.lastModifiedBy = r.text(S("lastModifiedBy"));
    l.quantity = r.number(S("quantity"));
    l.costRate = r.number(S("costRate"));
    l.amount = r.number(S("amount"));
    l.gstRate = r.number(S("gstRate"));
    l.cgst = r.number(S("cgst"));
    l.sgst = r.number(S("sgst"));
    l.igst = r.number(S("igst"));
    l.createdAt = r.dateOrNow(S("createdAt"));
    l.lastModifiedAt = r.dateOrNow(S("lastModifiedAt"));
    return l;
}

PurchaseReturnMerge::Incoming PurchaseReturnMerge::read(const QJsonObject& json,
                                                        const std::function<QDateTime()>& now) {
    Incoming in{jsonToPurchaseReturn(json, now), {}, false, QString()};
    in.vendorId = in.purchaseReturn.vendorId;
    const QJsonValue items = json.value(S("items"));
    in.hasItems = !items.isUndefined() && !items.isNull();
    if (in.hasItems) {
        if (!items.isArray()) throw RecordRefused(QStringLiteral("\"items\" is not a list"));
        const QJsonArray itemsList = items.toArray();
        for (const QJsonValue& item : itemsList) {
            if (!item.isObject())
                throw RecordRefused(QStringLiteral("\"items\" holds an element that is not an object"));
            PurchaseReturnLineItem line = jsonToPurchaseReturnLineItem(item.toObject(), now);
            if (line.vendorId != in.vendorId) throw RecordRefused(QStringLiteral("a line names another vendor"));
            in.lines.push_back(std::move(line));
        }
    }
    return in;
}

QByteArray PurchaseReturnMerge::canonicalText(const PurchaseReturn& purchaseReturn,
                                              const std::vector<PurchaseReturnLineItem>& lines) {
    OrderedJson form = ChangeSetEncoders::purchaseReturnToJson(purchaseReturn);
    OrderedJson list = OrderedJson::array();
    for (const PurchaseReturnLineItem& l : lines) list.append(ChangeSetEncoders::purchaseReturnLineItemToJson(l));
    form.insert(S("items"), std::move(list));
    // The deletion fields do not travel with a purchase return.
    return VersionOrder::canonicalText(form, {S("deletedAt"), S("deletedBy")});
}

namespace {
struct PurchaseReturnKind {
    using Incoming = PurchaseReturnMerge::Incoming;
    using Header = PurchaseReturn;
    using HeaderRow = PurchaseReturnRow;
    using HeaderCompanion = PurchaseReturnsCompanion;
    using Line = PurchaseReturnLineItem;
    using LineCompanion = PurchaseReturnLineItemsCompanion;
    static constexpr StockDocumentKind stockKind = StockDocumentKind::purchaseReturn;
    static QString label() { return QStringLiteral("purchase returns"); }
    static Incoming read(const QJsonObject& json, const std::function<QDateTime()>& now) {
        return PurchaseReturnMerge::read(json, now);
    }
    static const Header& header(const Incoming& in) { return in.purchaseReturn; }
    static VersionOrder::Version versionOf(const Header& r, const std::vector<Line>& lines) {
        return ::versionOf(r, lines);
    }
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
    static void deleteLines(ReturnsDao& dao, const std::vector<qint64>& rowIds) {
        dao.deletePurchaseReturnItemsByRowIds(rowIds);
    }
    static void upsertLines(ReturnsDao& dao, const std::vector<LineCompanion>& lines) {
        dao.upsertPurchaseReturnLineItems(lines);
    }
};
} // namespace

ChangeApplication::Applier PurchaseReturnMerge::purchaseReturnApplier(StockReconciler& reconciler) {
    return [&reconciler](CategoryApplication& app, const QJsonArray& list) {
        applyReturns<PurchaseReturnKind>(app, list, reconciler);
    };
}
