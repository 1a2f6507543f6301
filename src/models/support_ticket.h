#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "utils/app_exception.h"

// Support tickets live in the cloud only: these records are read from its answers and never stored.

enum class TicketStatus { open, inProgress, resolved, closed };
enum class TicketPriority { low, medium, high, critical };

// The status of a wire text in any letter case; anything unknown, and none, is open.
TicketStatus ticketStatusFromWire(const std::optional<QString>& text);
// The priority of a wire text in any letter case; anything unknown, and none, is medium.
TicketPriority ticketPriorityFromWire(const std::optional<QString>& text);
// "LOW", "MEDIUM", "HIGH" or "CRITICAL", as the new-ticket form sends it.
QString ticketPriorityWireName(TicketPriority priority);
// Every priority in its order, for the form's choice.
const std::vector<TicketPriority>& ticketPriorities();

// A ticket object that does not read: a required key missing, or a key of another JSON type.
class TicketReadError : public AppException {
public:
    using AppException::AppException;
};

struct SupportTicket {
    QString ticketId;
    QString vendorId;
    std::optional<QString> businessName;
    std::optional<QString> submittedByUserId;
    std::optional<QString> submittedByName;
    QString subject;
    std::optional<QString> description;
    TicketStatus status = TicketStatus::open;
    TicketPriority priority = TicketPriority::medium;
    // The support team's note to the shop.
    std::optional<QString> adminNote;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> resolvedAt;

    // `now` stands in for a time that is missing or does not parse. Throws TicketReadError.
    static SupportTicket fromJson(const QJsonObject& json, const QDateTime& now);
};

// One message of a ticket's thread.
struct TicketMessage {
    static inline const QString kShopSender = QStringLiteral("SHOP_ADMIN");

    QString messageId;
    QString ticketId;
    QString senderType = kShopSender;
    std::optional<QString> senderId;
    std::optional<QString> senderName;
    QString message;
    QDateTime createdAt;

    // Written by the shop; the comparison is exact, so any other sender type is the support side.
    bool isFromShop() const { return senderType == kShopSender; }

    static TicketMessage fromJson(const QJsonObject& json, const QDateTime& now);
};

struct TicketDetail {
    SupportTicket ticket;
    // In the order received.
    std::vector<TicketMessage> messages;

    static TicketDetail fromJson(const QJsonObject& json, const QDateTime& now);
};
