#pragma once

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "services/lan/peer_server.h"

class AppDatabase;

// The hub's half of the stock reservation: what the other counters ask of this terminal's copy of
// the batches before they write a bill ("/reserve") and give back when the bill does not happen
// ("/release"). The requests arrive through the peer server's checks (signed, fresh, once, of the
// signed-in shop).
//
// A reservation is the quantity one invoice holds on one batch, kept as that pair's stock-ledger
// entry (minus the quantity): asking again for the same pair moves the batch only by the
// difference, so a retried request takes nothing twice. The stock reconciler later finds the entry
// when the invoice itself arrives and does not take the units again. A release closes its request
// id for ten minutes, so a reserve of that id still on its way afterwards changes nothing.
//
// Each read-check-write runs in one database transaction; two counters asking for the last units
// at once are served one after the other. Safe from any thread.
class HubStock {
public:
    struct Dependencies {
        // The open vendor database; throws when none is open.
        std::function<std::shared_ptr<AppDatabase>()> database;
        // The server-corrected clock.
        std::function<QDateTime()> now;
    };

    static constexpr qint64 kMaxQuantity = 1000000;
    static constexpr int kCancelledForSecs = 600;

    explicit HubStock(Dependencies dependencies);

    // 200 {"ok":true,"error":null} (signed), 409 {"ok":false,"error":...} when refused, 403 for a
    // body of another vendor, 500 {"ok":false,"error":"Reserve error: ..."} on any failure.
    PeerAnswer reserve(const PeerRequest& request);
    // 200 {"ok":true} (signed) whether or not anything was held, 403 for another vendor, 500
    // {"ok":false,"error":"Release error: ..."} on any failure.
    PeerAnswer release(const PeerRequest& request);

private:
    struct Body {
        QString batchId;
        QString vendorId;
        QString invoiceId;
        QString requestId;
        // Present only when "qty" is a whole number.
        std::optional<qint64> quantity;
    };
    // Throws AppException naming what is wrong with the body.
    static Body parse(const QByteArray& body);
    void closeRequest(const QString& requestId);
    bool isClosed(const QString& requestId);

    Dependencies m_dependencies;
    QMutex m_mutex;
    // Request ids released here, with the time they were released; guarded by m_mutex.
    QHash<QString, QDateTime> m_closed;
};
