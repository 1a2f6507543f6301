#pragma once

#include <QString>
#include <vector>

#include "services/billing/hub_reservation.h"

// The hub reservations of one bill, taken before the bill's transaction opens and given back unless
// the bill is stored: when the hub refuses one, when a call fails or times out, when the bill's
// write throws, or when the object is dropped without `commit()`. A bill while the LAN side is down
// holds nothing.
class BillReservation {
public:
    // One batch of the bill with the whole units all its lines take from it.
    struct Need {
        QString batchId;
        QString productName;
        qint64 units = 0;
    };

    // Holds nothing.
    BillReservation() = default;
    // Gives back what it holds unless committed.
    ~BillReservation();
    BillReservation(BillReservation&& other) noexcept;
    BillReservation& operator=(BillReservation&& other) noexcept;
    BillReservation(const BillReservation&) = delete;
    BillReservation& operator=(const BillReservation&) = delete;

    // Reserves each need of one unit or more on `hub`, one after another, each under a request id
    // of its own, while the LAN side runs (on this terminal when it is the hub). At the first refusal everything
    // asked for so far (the refused one too: its answer may be what was lost) is given back and
    // InsufficientStockException names that need's product.
    static BillReservation take(HubReservation* hub, const std::vector<Need>& needs, const QString& invoiceId,
                                const QString& vendorId);

    // The bill is stored: the hub keeps the units.
    void commit() noexcept { m_held.clear(); }
    // Gives back everything held now; never throws.
    void releaseAll() noexcept;

    const std::vector<StockReservation>& held() const { return m_held; }

private:
    HubReservation* m_hub = nullptr;
    std::vector<StockReservation> m_held;
};
