#include "services/lan/hub_stock.h"

#include <QDebug>
#include <QMutexLocker>
#include <cmath>

#include "database/app_database.h"
#include "database/daos/financial_dao.h"
#include "database/daos/product_dao.h"
#include "database/mappers/product_mapper.h"
#include "models/stock_ledger.h"
#include "utils/app_exception.h"
#include "utils/ordered_json.h"

namespace {

const QByteArray kJson = "application/json";

PeerAnswer json(int status, const OrderedJson& body, bool sign) {
    return PeerAnswer{status, kJson, body.toJson(), sign, {}};
}

PeerAnswer refused(const QString& error) {
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("ok"), false);
    body.insert(QStringLiteral("error"), error);
    return json(409, body, false);
}

PeerAnswer failed(const QString& prefix, const QString& error) {
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("ok"), false);
    body.insert(QStringLiteral("error"), prefix + error);
    return json(500, body, false);
}

PeerAnswer vendorMismatch() { return PeerAnswer{403, "text/plain", PeerServer::kVendorMismatch, false, {}}; }

QString textMember(const OrderedJson& object, const QString& key) {
    const OrderedJson* value = object.find(key);
    if (!value || value->kind() != OrderedJson::Kind::String || value->toString().isEmpty())
        throw AppException(u'"' + key + QStringLiteral("\" must be a non-empty text"));
    return value->toString();
}

// A batch that was received holds at most what was received.
qint64 withinReceived(const ProductBatchRow& batch, qint64 available) {
    if (batch.quantityReceived > 0 && available > batch.quantityReceived) {
        qDebug().noquote() << QStringLiteral(
                                  "SyncService: [LAN SYNC] batch %1 would hold %2 of %3 received; kept at %3")
                                  .arg(batch.batchId)
                                  .arg(available)
                                  .arg(batch.quantityReceived);
        return batch.quantityReceived;
    }
    return available;
}

// A reservation moves the batch's figure only: the batch keeps its version, so an edit of it made
// on another counter is not beaten, and is marked for upload.
ProductBatchesCompanion figures(const ProductBatchRow& batch, qint64 available) {
    ProductBatchesCompanion move;
    move.vendorId = batch.vendorId;
    move.batchId = batch.batchId;
    move.productId = batch.productId;
    move.quantityAvailable = available;
    move.isSynced = false;
    return move;
}

} // namespace

HubStock::HubStock(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

HubStock::Body HubStock::parse(const QByteArray& text) {
    const auto doc = OrderedJson::parse(text);
    if (!doc || doc->kind() != OrderedJson::Kind::Object)
        throw AppException(QStringLiteral("the body is not a JSON object"));
    Body body;
    body.batchId = textMember(*doc, QStringLiteral("batchId"));
    body.vendorId = textMember(*doc, QStringLiteral("vendorId"));
    body.invoiceId = textMember(*doc, QStringLiteral("invoiceId"));
    body.requestId = textMember(*doc, QStringLiteral("requestId"));
    if (const OrderedJson* qty = doc->find(QStringLiteral("qty"))) {
        if (qty->kind() == OrderedJson::Kind::Integer) {
            body.quantity = qty->toInteger();
        } else if (qty->kind() == OrderedJson::Kind::Double && std::isfinite(qty->toDouble()) &&
                   std::trunc(qty->toDouble()) == qty->toDouble() && std::fabs(qty->toDouble()) < 1e15) {
            body.quantity = qint64(qty->toDouble());
        }
    }
    return body;
}

void HubStock::closeRequest(const QString& requestId) {
    const QDateTime now = m_dependencies.now();
    QMutexLocker lock(&m_mutex);
    for (auto it = m_closed.begin(); it != m_closed.end();) {
        if (it.value().secsTo(now) > kCancelledForSecs)
            it = m_closed.erase(it);
        else
            ++it;
    }
    m_closed.insert(requestId, now);
}

bool HubStock::isClosed(const QString& requestId) {
    const QDateTime now = m_dependencies.now();
    QMutexLocker lock(&m_mutex);
    const auto it = m_closed.constFind(requestId);
    return it != m_closed.constEnd() && it.value().secsTo(now) <= kCancelledForSecs;
}

PeerAnswer HubStock::reserve(const PeerRequest& request) {
    const QString prefix = QStringLiteral("Reserve error: ");
    try {
        const Body body = parse(request.body);
        if (body.vendorId != request.vendorId) return vendorMismatch();
        if (!body.quantity || *body.quantity < 1 || *body.quantity > kMaxQuantity)
            throw AppException(QStringLiteral("qty must be a whole number from 1 to 1000000"));
        const qint64 wanted = *body.quantity;
        if (!m_dependencies.database) throw AppException(QStringLiteral("no database is open"));
        const auto db = m_dependencies.database();

        std::optional<QString> refusal;
        db->connection().transaction([&] {
            // Tested inside the transaction: a release of this id that came first has closed it,
            // and one that comes later waits for this commit and then gives back what it took.
            if (isClosed(body.requestId)) {
                refusal = QStringLiteral("Reservation cancelled");
                return;
            }
            const auto batch = db->productDao().getBatchById(body.vendorId, body.batchId);
            if (!batch) {
                refusal = QStringLiteral("Batch not found");
                return;
            }
            FinancialDao& ledger = db->financialDao();
            const auto entry = ledger.getLedgerEntry(body.vendorId, body.batchId, body.invoiceId);
            const qint64 held = entry && entry->appliedDelta < 0 ? -entry->appliedDelta : 0;
            if (wanted == held) return; // asked again: it holds that already
            const qint64 more = wanted - held;
            if (more > batch->quantityAvailable) {
                refusal = QStringLiteral("Only %1 unit(s) available").arg(batch->quantityAvailable + held);
                return;
            }
            const QDateTime now = m_dependencies.now();
            // The reservation is the asking counter's, at the time it asked.
            const QDateTime asked = request.sentAt.isValid() ? request.sentAt : now;
            db->productDao().upsertBatch(figures(*batch, withinReceived(*batch, batch->quantityAvailable - more)));
            // The sold count an entry may carry (the invoice's own, once it arrived here) stays.
            const double sold = entry ? entry->appliedAmount : 0;
            ledger.upsertLedgerEntry(StockLedgerMapper::toCompanion(
                StockLedger::entry(body.batchId, asked, body.invoiceId, body.vendorId, asked, int(-wanted), sold)));
        });
        if (refusal) {
            qDebug().noquote() << "SyncService: [LAN SYNC] Reservation of " + body.batchId + " for " + body.invoiceId +
                                      " refused: " + *refusal;
            return refused(*refusal);
        }
        OrderedJson ok = OrderedJson::object();
        ok.insert(QStringLiteral("ok"), true);
        ok.insert(QStringLiteral("error"), nullptr);
        return json(200, ok, true);
    } catch (const std::exception& e) {
        return failed(prefix, QString::fromUtf8(e.what()));
    }
}

PeerAnswer HubStock::release(const PeerRequest& request) {
    const QString prefix = QStringLiteral("Release error: ");
    try {
        const Body body = parse(request.body);
        if (body.vendorId != request.vendorId) return vendorMismatch();
        // Closed first: a reserve of this id that has not come yet will change nothing.
        closeRequest(body.requestId);
        if (!m_dependencies.database) throw AppException(QStringLiteral("no database is open"));
        const auto db = m_dependencies.database();
        db->connection().transaction([&] {
            FinancialDao& ledger = db->financialDao();
            const auto entry = ledger.getLedgerEntry(body.vendorId, body.batchId, body.invoiceId);
            // Only a reservation is given back: an entry with a sold count is the invoice's own,
            // applied when the bill itself arrived.
            if (!entry || entry->appliedDelta >= 0 || entry->appliedAmount != 0) return;
            const qint64 taken = -entry->appliedDelta;
            if (const auto batch = db->productDao().getBatchById(body.vendorId, body.batchId)) {
                db->productDao().upsertBatch(figures(*batch, withinReceived(*batch, batch->quantityAvailable + taken)));
            }
            ledger.deleteLedgerEntry(body.vendorId, body.batchId, body.invoiceId);
        });
        OrderedJson ok = OrderedJson::object();
        ok.insert(QStringLiteral("ok"), true);
        return json(200, ok, true);
    } catch (const std::exception& e) {
        return failed(prefix, QString::fromUtf8(e.what()));
    }
}
