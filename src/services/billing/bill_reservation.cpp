#include "services/billing/bill_reservation.h"

#include <QDebug>
#include <QUuid>
#include <algorithm>
#include <limits>
#include <utility>

#include "utils/app_exception.h"

BillReservation::~BillReservation() { releaseAll(); }

BillReservation::BillReservation(BillReservation&& other) noexcept
    : m_hub(std::exchange(other.m_hub, nullptr)), m_held(std::exchange(other.m_held, {})) {}

BillReservation& BillReservation::operator=(BillReservation&& other) noexcept {
    if (this != &other) {
        releaseAll();
        m_hub = std::exchange(other.m_hub, nullptr);
        m_held = std::exchange(other.m_held, {});
    }
    return *this;
}

void BillReservation::releaseAll() noexcept {
    if (!m_hub) return;
    for (const StockReservation& r : m_held) {
        try {
            m_hub->releaseStockOnHub(r);
        } catch (const std::exception& e) {
            qDebug() << "InvoiceService: release of" << r.batchId << "failed:" << e.what();
        } catch (...) {
            qDebug() << "InvoiceService: release of" << r.batchId << "failed";
        }
    }
    m_held.clear();
}

BillReservation BillReservation::take(HubReservation* hub, const std::vector<Need>& needs, const QString& invoiceId,
                                      const QString& vendorId) {
    BillReservation held;
    // On the hub itself too: it holds the units among the open reservations a hub elected after it
    // is handed, once its own election has settled.
    if (!hub || !hub->isRunning()) return held;
    held.m_hub = hub;
    for (const Need& need : needs) {
        if (need.units <= 0) continue;
        StockReservation r{need.batchId, invoiceId, vendorId, QUuid::createUuid().toString(QUuid::WithoutBraces),
                           int(std::min<qint64>(need.units, std::numeric_limits<int>::max()))};
        // Held before it is asked for: a reservation whose answer was lost may still stand on the hub.
        held.m_held.push_back(r);
        bool confirmed = false;
        QString hubReason;
        try {
            confirmed = hub->reserveStockOnHubGivingReason(r, hubReason);
        } catch (const std::exception& e) {
            qDebug() << "InvoiceService: reservation of" << need.batchId << "failed:" << e.what();
        }
        if (!confirmed) {
            held.releaseAll();
            // The hub said why: the cashier reads its own words rather than a guess between a
            // network fault and a lost race.
            if (!hubReason.isEmpty())
                throw InsufficientStockException(QStringLiteral("Cannot sell ") + need.productName +
                                                 QStringLiteral(": the hub answered \"") + hubReason +
                                                 QStringLiteral("\"."));
            throw InsufficientStockException(
                QStringLiteral("Cannot verify stock for ") + need.productName +
                QStringLiteral(": hub is unreachable or another terminal just sold the last unit. Please try again "
                               "or contact your manager."));
        }
    }
    return held;
}
