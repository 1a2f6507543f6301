#pragma once

#include <QString>

// One batch's units held on the hub for one bill. The request id is made once per reservation and
// sent again with its retry and its release, so the hub applies each reservation once.
struct StockReservation {
    QString batchId;
    QString invoiceId;
    QString vendorId;
    QString requestId;
    int quantity = 0;
};

// What billing needs of the LAN mesh's hub: the units of each batch a bill takes, reserved before
// the bill is written, so that two counters cannot both sell the hub's last unit. The LAN side
// registers it while it runs; with none registered (or no shop LAN key) a bill is sold on this
// terminal's own stock check, as on a lone hub.
class HubReservation {
public:
    virtual ~HubReservation() = default;
    // Whether the LAN side is up; nothing is reserved while it is not.
    virtual bool isRunning() const = 0;
    // Whether this terminal is the elected hub: its own stock check is the hub's.
    virtual bool isLeader() const = 0;
    // True only when the hub confirmed the reservation (a signed answer), or this terminal is the
    // settled hub; false when no hub is known, it cannot be reached in time, or it refuses. It may
    // wait while the counters choose a hub or the hub's election settles.
    virtual bool reserveStockOnHub(const StockReservation& reservation) = 0;
    // As reserveStockOnHub; when the hub itself answered with a refusal that names its reason (its
    // signed "error", such as "Only 0 unit(s) available"), `hubReason` receives those words as the
    // hub gave them and stays empty otherwise (no hub, no answer in time, an unsigned answer).
    virtual bool reserveStockOnHubGivingReason(const StockReservation& reservation, QString& hubReason) {
        hubReason.clear();
        return reserveStockOnHub(reservation);
    }
    // A reservation is waiting for the counters to choose a hub or for its election to settle: what
    // a screen shows while a bill is being saved.
    virtual bool isWaitingForHub() const = 0;
    // Gives a reservation back. Never fails; a failure is the mesh's to log.
    virtual void releaseStockOnHub(const StockReservation& reservation) = 0;
};
