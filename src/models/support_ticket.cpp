/*
 * Reads support tickets, their messages and the combined detail answer from JSON, and maps status
 * and priority between wire texts and enumerations. The small helpers at the top fix the reading
 * rules: a missing key and a null count alike, a required key must be present, and a value of the
 * wrong JSON type throws TicketReadError. TicketDetail::fromJson checks the outer shape, then
 * hands each part to the reader of its record. Unknown status or priority texts do not throw but
 * fall back to a default.
 */
#include "models/support_ticket.h"

#include <QJsonArray>
#include <QJsonValue>

#include "models/record_json.h"

namespace {

// Undefined marks a key that is not there, which keeps it distinct from a null until absent()
// treats the two the same.
QJsonValue member(const QJsonObject& json, const QString& key) {
    const auto it = json.constFind(key);
    return it == json.constEnd() ? QJsonValue(QJsonValue::Undefined) : *it;
}

bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// Never returns, so the callers go on after it without an else. The record and key go into the
// text, so a ticket without a subject reports the record ticket, the key subject and the reason
// that it is missing.
[[noreturn]] void refuse(const QString& record, const QString& key, const char* why) {
    throw TicketReadError(record + QStringLiteral(": `") + key + QStringLiteral("` ") + QString::fromLatin1(why));
}

// An empty text passes: only absence and a wrong type are refused.
QString requiredText(const QJsonObject& json, const QString& record, const QString& key) {
    const QJsonValue v = member(json, key);
    if (absent(v)) refuse(record, key, "is missing");
    if (!v.isString()) refuse(record, key, "is not a text");
    return v.toString();
}

// Optional covers absence only; a number or an object under the key still throws.
std::optional<QString> optionalText(const QJsonObject& json, const QString& record, const QString& key) {
    const QJsonValue v = member(json, key);
    if (absent(v)) return std::nullopt;
    if (!v.isString()) refuse(record, key, "is not a text");
    return v.toString();
}

// A time that is missing or unparsable is none; one of another JSON type does not read.
std::optional<QDateTime> optionalTime(const QJsonObject& json, const QString& record, const QString& key) {
    const auto text = optionalText(json, record, key);
    return text ? recordjson::parseTime(*text) : std::nullopt;
}

// Only a missing, null or unparsable time becomes now. A number under the key throws in
// optionalText before the fallback is reached.
QDateTime timeOrNow(const QJsonObject& json, const QString& record, const QString& key, const QDateTime& now) {
    return optionalTime(json, record, key).value_or(now);
}

} // namespace

TicketStatus ticketStatusFromWire(const std::optional<QString>& text) {
    // Letter case is the only thing evened out: in_progress matches, but in-progress with a
    // hyphen, or a text with spaces around it, ends up as open.
    const QString upper = text.value_or(QString()).toUpper();
    if (upper == QLatin1String("IN_PROGRESS")) return TicketStatus::inProgress;
    if (upper == QLatin1String("RESOLVED")) return TicketStatus::resolved;
    if (upper == QLatin1String("CLOSED")) return TicketStatus::closed;
    return TicketStatus::open;
}

TicketPriority ticketPriorityFromWire(const std::optional<QString>& text) {
    const QString upper = text.value_or(QString()).toUpper();
    if (upper == QLatin1String("LOW")) return TicketPriority::low;
    if (upper == QLatin1String("HIGH")) return TicketPriority::high;
    if (upper == QLatin1String("CRITICAL")) return TicketPriority::critical;
    // MEDIUM has no test of its own because it shares the result of the fallback.
    return TicketPriority::medium;
}

QString ticketPriorityWireName(TicketPriority priority) {
    switch (priority) {
    case TicketPriority::low: return QStringLiteral("LOW");
    case TicketPriority::medium: return QStringLiteral("MEDIUM");
    case TicketPriority::high: return QStringLiteral("HIGH");
    case TicketPriority::critical: return QStringLiteral("CRITICAL");
    }
    // Reached only by a value outside the four enumerators; it agrees with the fallback used when
    // reading.
    return QStringLiteral("MEDIUM");
}

const std::vector<TicketPriority>& ticketPriorities() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::vector<TicketPriority> all = {TicketPriority::low, TicketPriority::medium, TicketPriority::high,
                                                    TicketPriority::critical};
    return all;
}

SupportTicket SupportTicket::fromJson(const QJsonObject& json, const QDateTime& now) {
    const QString r = QStringLiteral("ticket");
    SupportTicket t;
    t.ticketId = requiredText(json, r, QStringLiteral("ticketId"));
    t.vendorId = requiredText(json, r, QStringLiteral("vendorId"));
    t.businessName = optionalText(json, r, QStringLiteral("businessName"));
    t.submittedByUserId = optionalText(json, r, QStringLiteral("submittedByUserId"));
    t.submittedByName = optionalText(json, r, QStringLiteral("submittedByName"));
    t.subject = requiredText(json, r, QStringLiteral("subject"));
    t.description = optionalText(json, r, QStringLiteral("description"));
    // A status of another JSON type throws in optionalText; only an unknown text, or none, gets
    // the lenient mapping.
    t.status = ticketStatusFromWire(optionalText(json, r, QStringLiteral("status")));
    t.priority = ticketPriorityFromWire(optionalText(json, r, QStringLiteral("priority")));
    t.adminNote = optionalText(json, r, QStringLiteral("adminNote"));
    t.createdAt = timeOrNow(json, r, QStringLiteral("createdAt"), now);
    t.updatedAt = timeOrNow(json, r, QStringLiteral("updatedAt"), now);
    t.resolvedAt = optionalTime(json, r, QStringLiteral("resolvedAt"));
    return t;
}

TicketMessage TicketMessage::fromJson(const QJsonObject& json, const QDateTime& now) {
    const QString r = QStringLiteral("message");
    TicketMessage m;
    m.messageId = requiredText(json, r, QStringLiteral("messageId"));
    m.ticketId = requiredText(json, r, QStringLiteral("ticketId"));
    // A message without a sender type counts as the shop's, so isFromShop() is true for it. An
    // unfamiliar text is kept as received and counts as the support side.
    m.senderType = optionalText(json, r, QStringLiteral("senderType")).value_or(kShopSender);
    m.senderId = optionalText(json, r, QStringLiteral("senderId"));
    m.senderName = optionalText(json, r, QStringLiteral("senderName"));
    m.message = requiredText(json, r, QStringLiteral("message"));
    m.createdAt = timeOrNow(json, r, QStringLiteral("createdAt"), now);
    return m;
}

TicketDetail TicketDetail::fromJson(const QJsonObject& json, const QDateTime& now) {
    const QJsonValue ticket = member(json, QStringLiteral("ticket"));
    if (absent(ticket)) refuse(QStringLiteral("detail"), QStringLiteral("ticket"), "is missing");
    if (!ticket.isObject()) refuse(QStringLiteral("detail"), QStringLiteral("ticket"), "is not an object");
    TicketDetail d;
    // Errors from inside the ticket name the record ticket, while those about the outer object
    // name detail.
    d.ticket = SupportTicket::fromJson(ticket.toObject(), now);
    const QJsonValue messages = member(json, QStringLiteral("messages"));
    // No messages key, or a null, gives a ticket with an empty thread rather than an error.
    if (absent(messages)) return d;
    if (!messages.isArray()) refuse(QStringLiteral("detail"), QStringLiteral("messages"), "is not a list");
    for (const QJsonValue& m : messages.toArray()) {
        // One bad element, a null included, fails the whole detail; no message is skipped
        // silently.
        if (!m.isObject()) refuse(QStringLiteral("detail"), QStringLiteral("messages"), "holds an element that is not an object");
        d.messages.push_back(TicketMessage::fromJson(m.toObject(), now));
    }
    return d;
}
