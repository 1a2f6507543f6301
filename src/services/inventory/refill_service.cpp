/*
 * Works out which customers are about to run out of something they bought, and stores the two
 * marks a reminder can carry. The list is built by loading sales lines with a duration, joining
 * them to their completed bills, keeping the latest purchase per customer and product, and
 * filtering by the day the supply ends. Dismissing and notifying share one routine that rewrites
 * the sales line in a transaction and then nudges the peers. Nothing is cached, so a mark shows
 * the next time the list is asked for.
 */
#include "services/inventory/refill_service.h"

#include <QHash>
#include <QSet>

#include "database/app_database.h"
#include "database/daos/invoice_dao.h"
#include "database/mappers/invoice_mapper.h"
#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "models/party.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

// Walk-in bills carry no customer of their own: the phone, else the name, tells their buyers apart.
QString customerKey(const Invoice& invoice) {
    if (invoice.customerId.isEmpty() || invoice.customerId == Customer::kWalkInId)
        return invoice.customerPhone ? *invoice.customerPhone : invoice.customerName;
    return invoice.customerId;
}

} // namespace

RefillService::RefillService(BooksSession session) : m_session(std::move(session)) {}

std::vector<RefillAlertItem> RefillService::getUpcomingRefills(int daysAhead) {
    const QDateTime now = m_session.now();
    const QDateTime today(now.toLocalTime().date(), QTime(0, 0));
    const QString vendorId = m_session.vendorId();
    const auto db = m_session.database();
    InvoiceDao& invoices = db->invoiceDao();

    std::vector<InvoiceLineItem> lines;
    for (const InvoiceLineItemRow& row : invoices.getRefillableLineItems(vendorId))
        lines.push_back(InvoiceLineItemRowMapper::toModel(row));
    if (lines.empty()) return {};

    QStringList invoiceIds;
    // Several lines can sit on one bill. The set keeps each bill's id to one entry in the query,
    // in the order first met.
    QSet<QString> seen;
    for (const InvoiceLineItem& line : lines)
        if (!seen.contains(line.invoiceId)) {
            seen.insert(line.invoiceId);
            invoiceIds << line.invoiceId;
        }
    QHash<QString, Invoice> byId;
    // Lines whose bill does not come back here are skipped in both passes below, so they neither
    // give a reminder nor count as a later purchase.
    for (const InvoiceRow& row : invoices.getCompletedInvoicesByIds(vendorId, invoiceIds)) {
        Invoice invoice = InvoiceRowMapper::toModel(row);
        byId.insert(invoice.invoiceId, std::move(invoice));
    }
    if (byId.isEmpty()) return {};

    const auto pairKey = [](const Invoice& invoice, const InvoiceLineItem& line) {
        return customerKey(invoice) + u'_' + line.productId;
    };
    QHash<QString, QDateTime> latest;
    for (const InvoiceLineItem& line : lines) {
        const auto it = byId.constFind(line.invoiceId);
        if (it == byId.constEnd()) continue;
        // The lookup inserts an invalid date for a pair not met before, which is why validity is
        // tested before comparing.
        QDateTime& last = latest[pairKey(*it, line)];
        if (!last.isValid() || it->invoiceDate > last) last = it->invoiceDate;
    }

    std::vector<RefillAlertItem> out;
    for (const InvoiceLineItem& line : lines) {
        const auto it = byId.constFind(line.invoiceId);
        if (it == byId.constEnd()) continue;
        const Invoice& invoice = *it;
        // An earlier purchase is dropped even when the latest one falls outside the window. Two
        // lines of the same product on the latest bill both pass, since their dates are equal.
        if (invoice.invoiceDate != latest.value(pairKey(invoice, line))) continue;
        const QDateTime finish = invoice.invoiceDate.addMSecs(qint64(line.durationDays) * kDayMs);
        // Whole days, truncated toward zero: a finish earlier today-eve still counts as due today.
        const qint64 days = (finish.toMSecsSinceEpoch() - today.toMSecsSinceEpoch()) / kDayMs;
        const bool notified = line.refillAlertFollowUpAt.has_value();
        // Bought on 1 June at 10:00 for 30 days, a supply ends on 1 July at 10:00. On 28 June that
        // is 3 days and 10 hours past midnight, so days is 3 and a window of 3 includes it.
        const bool inWindow = days >= 0 && days <= daysAhead;
        // A notified reminder is also kept when it lies further ahead than the window. Overdue, it
        // is still listed at -30 and gone at -31, while one not notified goes at -1.
        if (!inWindow && !(notified && days >= -kNotifiedOverdueDays)) continue;
        RefillAlertItem item;
        item.lineItemId = line.lineItemId;
        item.customerName = invoice.customerName;
        item.customerPhone = invoice.customerPhone;
        item.productName = line.productName;
        item.purchaseDate = invoice.invoiceDate;
        item.finishDate = finish;
        item.daysRemaining = int(days);
        item.notifiedAt = line.refillAlertFollowUpAt;
        out.push_back(std::move(item));
    }
    // The sort is stable, so reminders equal in both respects keep the order their lines were read
    // in.
    std::stable_sort(out.begin(), out.end(), [](const RefillAlertItem& a, const RefillAlertItem& b) {
        if (a.notifiedAt.has_value() != b.notifiedAt.has_value()) return !a.notifiedAt.has_value();
        return a.daysRemaining < b.daysRemaining;
    });
    return out;
}

void RefillService::dismissRefillAlert(const QString& lineItemId) { mark(lineItemId, Mark::dismissed); }

void RefillService::markAsNotified(const QString& lineItemId) { mark(lineItemId, Mark::notified); }

void RefillService::mark(const QString& lineItemId, Mark what) {
    const auto db = m_session.database();
    // A session without a permission check set is refused, just like a user who lacks the
    // permission.
    if (!m_session.hasPermission || !m_session.hasPermission(QStringLiteral("reminders_view")))
        throw AppException(AppErrorHandler::kForbidden);
    const QString vendorId = m_session.vendorId();
    bool written = false;
    // Read and written together, so an edit of the line in between is not undone.
    db->connection().transaction([&] {
        const auto row = db->invoiceDao().getLineItemByLineItemId(lineItemId);
        // Leaves only the transaction's block: nothing is written, the flag stays false and no
        // peer is nudged.
        if (!row || row->vendorId != vendorId) return;
        InvoiceLineItem line = InvoiceLineItemRowMapper::toModel(*row);
        const QDateTime now = m_session.now();
        // Dismissing leaves an earlier notification time in place, and notifying again replaces
        // that time with the present one.
        if (what == Mark::dismissed)
            line.refillAlertDismissed = true;
        else
            line.refillAlertFollowUpAt = now;
        line.lastModifiedAt = now;
        line.isSynced = false;
        db->invoiceDao().upsertLineItem(InvoiceLineItemMapper::toCompanion(line));
        written = true;
    });
    // Reached after the transaction has ended, so peers are not nudged for a write that failed: an
    // exception from it skips this line.
    if (written) m_session.nudgePeers();
}
