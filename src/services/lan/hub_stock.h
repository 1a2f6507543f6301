#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>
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
//
// What this terminal granted as hub, and what it holds for its own bills, stays listed for ten
// minutes as its open reservations: a hub elected after it is handed them ("/handover"), so no unit
// promised here is promised there again.
class HubStock {
public:
    // One open reservation: the units one invoice holds on one batch.
    struct Held {
        QString batchId;
        QString invoiceId;
        QString vendorId;
        QString requestId;
        qint64 quantity = 0;
        QDateTime at;
    };
    // Whether this terminal serves reservations now (the settled hub); asked under the same lock that
    // lists what it grants, so a grant is either listed before the hand-over is taken or refused.
    using Serving = std::function<bool()>;

    struct Dependencies {
        // The open vendor database; throws when none is open.
        std::function<std::shared_ptr<AppDatabase>()> database;
        // The server-corrected clock.
        std::function<QDateTime()> now;
    };

    static constexpr qint64 kMaxQuantity = 1000000;
    static constexpr int kCancelledForSecs = 600;

    explicit HubStock(Dependencies dependencies);

    static inline const QByteArray kSettling = "Election settling";

    // 200 {"ok":true,"error":null} (signed), 409 {"ok":false,"error":...} (signed) when refused, 403 for a
    // body of another vendor, 500 {"ok":false,"error":"Reserve error: ..."} on any failure, 503
    // "Election settling" while `serving` says no.
    PeerAnswer reserve(const PeerRequest& request, const Serving& serving);
    // The open reservations of another counter, taken as facts: each holds its units here (as far as
    // the batch has them) unless this terminal already holds as many for that pair, its request
    // was released, or it was asked more than ten minutes ago (it stays open until ten minutes
    // after it was asked, not after it was handed over). 200 {"ok":true} (signed), 403 for another vendor, 500 "Hand-over error: ..."
    PeerAnswer handOver(const PeerRequest& request);
    // A bill of this terminal while it is the hub: listed as open when `serving` says yes. Its stock is
    // the bill's own to take.
    bool holdOwn(const Held& held, const Serving& serving);
    // A reservation given back on this terminal: no longer open.
    void forget(const QString& requestId);
    // What is open now, oldest first, once every reservation listed so far has been granted or
    // refused: a hand-over must not carry one that is refused after all, whose units the next hub
    // would take from a grant.
    QList<Held> openReservations();
    void clearOpen();
    // {"vendorId":...,"reservations":[{"batchId","qty","invoiceId","requestId","at"},...]}, "at" the
    // time the reservation was asked.
    static QByteArray handOverBody(const QString& vendorId, const QList<Held>& open);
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
    // Under m_mutex.
    void listOpen(const Held& held);

    Dependencies m_dependencies;
    QMutex m_mutex;
    // Request ids released here, with the time they were released; guarded by m_mutex.
    QHash<QString, QDateTime> m_closed;
    // Open reservations by request id, in the order they were listed; guarded by m_mutex.
    QList<Held> m_open;
    // Reservations listed and not yet granted or refused; guarded by m_mutex.
    int m_deciding = 0;
    QWaitCondition m_decided;
};
