#include "services/lan/hub_stock.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

#include "database/app_database.h"
#include "database/daos/financial_dao.h"
#include "database/daos/product_dao.h"
#include "database/mappers/product_mapper.h"
#include "models/stock_ledger.h"
#include "services/lan/lan_signature.h"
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
    // Signed: the counter shows its reason to the cashier only when the shop's key vouches for it.
    return json(409, body, true);
}

PeerAnswer failed(const QString& prefix, const QString& error) {
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("ok"), false);
    body.insert(QStringLiteral("error"), prefix + error);
    return json(500, body, false);
}

PeerAnswer settling() { return PeerAnswer{503, "text/plain", HubStock::kSettling, false, {}}; }

// How long a reservation stays open for a hand-over: as long as a release is remembered.
constexpr int kOpenForSecs = HubStock::kCancelledForSecs;

bool samePair(const HubStock::Held& a, const HubStock::Held& b) {
    return a.vendorId == b.vendorId && a.batchId == b.batchId && a.invoiceId == b.invoiceId;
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

void HubStock::listOpen(const Held& held) {
    // A reservation is what the pair holds: the newest request for it says how much.
    const QDateTime now = m_dependencies.now();
    m_open.removeIf([&](const Held& h) { return samePair(h, held) || h.at.secsTo(now) > kOpenForSecs; });
    m_open.append(held);
}

bool HubStock::holdOwn(const Held& held, const Serving& serving) {
    QMutexLocker lock(&m_mutex);
    if (serving && !serving()) return false;
    listOpen(held);
    return true;
}

void HubStock::forget(const QString& requestId) {
    QMutexLocker lock(&m_mutex);
    m_open.removeIf([&](const Held& h) { return h.requestId == requestId; });
}

QList<HubStock::Held> HubStock::openReservations() {
    QMutexLocker lock(&m_mutex);
    while (m_deciding > 0) m_decided.wait(&m_mutex);
    const QDateTime now = m_dependencies.now();
    m_open.removeIf([&](const Held& h) { return h.at.secsTo(now) > kOpenForSecs; });
    return m_open;
}

void HubStock::clearOpen() {
    QMutexLocker lock(&m_mutex);
    m_open.clear();
}

QByteArray HubStock::handOverBody(const QString& vendorId, const QList<Held>& open) {
    QJsonArray list;
    for (const Held& h : open)
        list.append(QJsonObject{{QStringLiteral("batchId"), h.batchId},
                                {QStringLiteral("qty"), double(h.quantity)},
                                {QStringLiteral("invoiceId"), h.invoiceId},
                                {QStringLiteral("requestId"), h.requestId},
                                {QStringLiteral("at"), lan::timestampText(h.at)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("vendorId"), vendorId}, {QStringLiteral("reservations"), list}})
        .toJson(QJsonDocument::Compact);
}

bool HubStock::isClosed(const QString& requestId) {
    const QDateTime now = m_dependencies.now();
    QMutexLocker lock(&m_mutex);
    const auto it = m_closed.constFind(requestId);
    return it != m_closed.constEnd() && it.value().secsTo(now) <= kCancelledForSecs;
}

PeerAnswer HubStock::reserve(const PeerRequest& request, const Serving& serving) {
    const QString prefix = QStringLiteral("Reserve error: ");
    try {
        const Body body = parse(request.body);
        if (body.vendorId != request.vendorId) return vendorMismatch();
        if (!body.quantity || *body.quantity < 1 || *body.quantity > kMaxQuantity)
            throw AppException(QStringLiteral("qty must be a whole number from 1 to 1000000"));
        const qint64 wanted = *body.quantity;
        if (!m_dependencies.database) throw AppException(QStringLiteral("no database is open"));
        const auto db = m_dependencies.database();

        // The reservation is the asking counter's, at the time it asked.
        const QDateTime asked = request.sentAt.isValid() ? request.sentAt : m_dependencies.now();
        const Held held{body.batchId, body.invoiceId, body.vendorId, body.requestId, wanted, asked};
        // Listed before it is granted, or refused while this terminal does not serve: a hand-over
        // taken after this terminal stopped serving holds every grant it made.
        std::optional<Held> before;
        {
            QMutexLocker lock(&m_mutex);
            if (serving && !serving()) return settling();
            for (const Held& h : std::as_const(m_open))
                if (samePair(h, held)) before = h;
            listOpen(held);
            ++m_deciding;
        }
        // Once granted or refused (and then unlisted), a hand-over waiting for it may be taken.
        const auto decided = qScopeGuard([this] {
            QMutexLocker lock(&m_mutex);
            --m_deciding;
            m_decided.wakeAll();
        });
        const auto unlist = [&] {
            QMutexLocker lock(&m_mutex);
            m_open.removeIf([&](const Held& h) { return h.requestId == held.requestId; });
            if (before) m_open.append(*before);
        };

        std::optional<QString> refusal;
        try {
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
            db->productDao().upsertBatch(figures(*batch, withinReceived(*batch, batch->quantityAvailable - more)));
            // The sold count an entry may carry (the invoice's own, once it arrived here) stays.
            const double sold = entry ? entry->appliedAmount : 0;
            ledger.upsertLedgerEntry(StockLedgerMapper::toCompanion(
                StockLedger::entry(body.batchId, asked, body.invoiceId, body.vendorId, asked, int(-wanted), sold)));
        });
        } catch (...) {
            unlist();
            throw;
        }
        if (refusal) {
            unlist();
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
        forget(body.requestId);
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

PeerAnswer HubStock::handOver(const PeerRequest& request) {
    const QString prefix = QStringLiteral("Hand-over error: ");
    try {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
        if (!doc.isObject()) throw AppException(QStringLiteral("the body is not a JSON object"));
        const QJsonObject root = doc.object();
        if (root.value(QStringLiteral("vendorId")).toString() != request.vendorId) return vendorMismatch();
        const QJsonValue listValue = root.value(QStringLiteral("reservations"));
        if (!listValue.isArray()) throw AppException(QStringLiteral("\"reservations\" must be a list"));
        const QDateTime handedAt = request.sentAt.isValid() ? request.sentAt : m_dependencies.now();
        const QDateTime now = m_dependencies.now();
        QList<Held> given;
        for (const QJsonValue& item : listValue.toArray()) {
            const QJsonObject o = item.toObject();
            Held h;
            h.vendorId = request.vendorId;
            h.batchId = o.value(QStringLiteral("batchId")).toString();
            h.invoiceId = o.value(QStringLiteral("invoiceId")).toString();
            h.requestId = o.value(QStringLiteral("requestId")).toString();
            const double qty = o.value(QStringLiteral("qty")).toDouble(0);
            if (h.batchId.isEmpty() || h.invoiceId.isEmpty() || h.requestId.isEmpty())
                throw AppException(QStringLiteral("a reservation lacks its batch, invoice or request id"));
            if (!std::isfinite(qty) || std::trunc(qty) != qty || qty < 1 || qty > double(kMaxQuantity))
                throw AppException(QStringLiteral("qty must be a whole number from 1 to 1000000"));
            h.quantity = qint64(qty);
            // A reservation stays open ten minutes from when it was asked, however many hubs it
            // passes through: stamped with the hand-over instead, each change of hub would renew
            // it, and a shop whose hub changes now and then would carry every reservation for ever.
            // A time after the hand-over's own is not believed.
            const auto asked = lan::parseTimestamp(o.value(QStringLiteral("at")).toString());
            h.at = asked && *asked <= handedAt ? *asked : handedAt;
            if (h.at.secsTo(now) > kOpenForSecs) continue;
            given.append(h);
        }
        if (!m_dependencies.database) throw AppException(QStringLiteral("no database is open"));
        const auto db = m_dependencies.database();
        int taken = 0;
        // Passed on in turn when another hub follows this one.
        QList<Held> kept;
        db->connection().transaction([&] {
            taken = 0;
            kept.clear();
            FinancialDao& ledger = db->financialDao();
            for (const Held& h : std::as_const(given)) {
                if (isClosed(h.requestId)) continue; // given back already
                const auto batch = db->productDao().getBatchById(h.vendorId, h.batchId);
                if (!batch) continue; // its receipt has not reached this terminal; nothing to hold
                const auto entry = ledger.getLedgerEntry(h.vendorId, h.batchId, h.invoiceId);
                const qint64 held = entry && entry->appliedDelta < 0 ? -entry->appliedDelta : 0;
                kept.append(h);
                if (h.quantity <= held) continue; // held here already, or the bill itself arrived
                // Promised units are gone whatever this copy says, yet it holds only what it has: the
                // entry says what was taken here, so a release gives back no more, and the bill, when
                // it arrives, takes the rest.
                const qint64 more = std::min(h.quantity - held, std::max<qint64>(0, batch->quantityAvailable));
                if (more <= 0) continue;
                db->productDao().upsertBatch(figures(*batch, batch->quantityAvailable - more));
                const double sold = entry ? entry->appliedAmount : 0;
                ledger.upsertLedgerEntry(StockLedgerMapper::toCompanion(StockLedger::entry(
                    h.batchId, h.at, h.invoiceId, h.vendorId, h.at, int(-(held + more)), sold)));
                ++taken;
            }
        });
        {
            QMutexLocker lock(&m_mutex);
            for (const Held& h : std::as_const(kept)) listOpen(h);
        }
        qDebug().noquote() << QStringLiteral("SyncService: [LAN SYNC] Handed %1 open reservation(s) by %2; %3 taken")
                                  .arg(given.size())
                                  .arg(request.peerUserId)
                                  .arg(taken);
        OrderedJson ok = OrderedJson::object();
        ok.insert(QStringLiteral("ok"), true);
        return json(200, ok, true);
    } catch (const std::exception& e) {
        return failed(prefix, QString::fromUtf8(e.what()));
    }
}
