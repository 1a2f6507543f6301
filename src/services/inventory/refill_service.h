#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "services/common/books_session.h"

// One refill reminder: the latest purchase of a product by a customer whose sold quantity runs out
// soon. Built fresh for every request.
struct RefillAlertItem {
    QString lineItemId;
    QString customerName;
    std::optional<QString> customerPhone;
    QString productName;
    QDateTime purchaseDate;
    QDateTime finishDate;
    int daysRemaining = 0;
    // Present once the customer was told.
    std::optional<QDateTime> notifiedAt;
    bool isSelected = false;
};

// Refill reminders, derived on every request from the signed-in shop's sales lines that carry a
// duration; a reminder's only stored state is its line's dismissal and notification time. Every
// operation needs the open vendor database and fails with the not-initialized message without one.
class RefillService {
public:
    explicit RefillService(BooksSession session);

    // The reminders due within `daysAhead` days of today's local midnight (a notified one stays until
    // it is more than 30 days overdue): those not notified first, then by days remaining. Two
    // queries whatever the number of lines.
    std::vector<RefillAlertItem> getUpcomingRefills(int daysAhead);
    // Both need "reminders_view" and touch only a line of the signed-in shop; a line that is not
    // there (another shop's included) changes nothing. Each writes the one line and nudges the peers.
    void dismissRefillAlert(const QString& lineItemId);
    void markAsNotified(const QString& lineItemId);

    // How long past its finish a notified reminder stays listed.
    static constexpr int kNotifiedOverdueDays = 30;

private:
    enum class Mark { dismissed, notified };
    void mark(const QString& lineItemId, Mark what);

    BooksSession m_session;
};
