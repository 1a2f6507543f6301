/*
 * Checks how support tickets, their messages and a ticket with its thread are read from JSON. The
 * reader is lenient about content and strict about shape: an unknown status or an unreadable time
 * gets a fallback, while a missing required key or a value of the wrong JSON type throws
 * TicketReadError. The time to fall back on is passed in as kNow, which makes the fallbacks exact.
 * Most tests start from ticketWith, the smallest object that reads, and change one thing.
 */
#include "models/support_ticket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

const QDateTime kNow(QDate(2025, 3, 13), QTime(12, 0), Qt::LocalTime);

QJsonObject parse(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

// The least a ticket object must hold, with `extra` on top.
QJsonObject ticketWith(const QJsonObject& extra = {}) {
    QJsonObject o{{"ticketId", "TKT-1"}, {"vendorId", "V1"}, {"subject", "Printer offline"}};
    // Inserting under an existing key replaces its value, so a test can also use this to spoil a
    // required key, as with a subject of 5.
    for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
    return o;
}

// The same value goes into both status and priority, so a row can test a match in one and the
// fallback in the other. "Resolved" is a status but no priority and gives resolved with medium;
// "low" gives open with low; "urgent" is neither and gives open with medium.
TEST(SupportTicketRecords, StatusAndPriorityReadInAnyCaseWithTheirFallbacks) {
    struct Case {
        QJsonValue wire;
        TicketStatus status;
        TicketPriority priority;
    };
    const Case cases[] = {
        {"in_progress", TicketStatus::inProgress, TicketPriority::medium},
        {"Resolved", TicketStatus::resolved, TicketPriority::medium},
        {"CLOSED", TicketStatus::closed, TicketPriority::medium},
        {"urgent", TicketStatus::open, TicketPriority::medium},
        {"low", TicketStatus::open, TicketPriority::low},
        {"High", TicketStatus::open, TicketPriority::high},
        {"CRITICAL", TicketStatus::open, TicketPriority::critical},
        {QJsonValue::Null, TicketStatus::open, TicketPriority::medium},
        {QJsonValue::Undefined, TicketStatus::open, TicketPriority::medium},
    };
    for (const Case& c : cases) {
        // A JSON document holds an array or an object, not a bare value, so the value is wrapped
        // to be printed.
        SCOPED_TRACE(QJsonDocument(QJsonArray{c.wire}).toJson(QJsonDocument::Compact).toStdString());
        QJsonObject o = ticketWith();
        // Undefined stands for a key that is absent, which is a different case from a key holding
        // null.
        if (!c.wire.isUndefined()) {
            o.insert("status", c.wire);
            o.insert("priority", c.wire);
        }
        const SupportTicket t = SupportTicket::fromJson(o, kNow);
        EXPECT_EQ(t.status, c.status);
        EXPECT_EQ(t.priority, c.priority);
    }
    // Reading accepts mixed case, but the name sent out is in upper case.
    EXPECT_EQ(ticketPriorityWireName(TicketPriority::critical), QStringLiteral("CRITICAL"));
    EXPECT_EQ(ticketPriorityWireName(TicketPriority::low), QStringLiteral("LOW"));
}

// A missing, null or unreadable updatedAt or createdAt becomes the passed time. resolvedAt stays
// empty instead, because filling in a time would make an open ticket look resolved.
TEST(SupportTicketRecords, TimesThatAreMissingOrUnusableReadAsNow) {
    const SupportTicket bare = SupportTicket::fromJson(ticketWith(), kNow);
    EXPECT_EQ(bare.updatedAt, kNow);
    EXPECT_EQ(bare.createdAt, kNow);
    EXPECT_FALSE(bare.resolvedAt.has_value());

    const SupportTicket odd = SupportTicket::fromJson(
        ticketWith({{"updatedAt", "yesterday"}, {"createdAt", QJsonValue::Null}, {"resolvedAt", "soon"}}), kNow);
    EXPECT_EQ(odd.updatedAt, kNow);
    EXPECT_EQ(odd.createdAt, kNow);
    EXPECT_FALSE(odd.resolvedAt.has_value());

    const SupportTicket full = SupportTicket::fromJson(
        ticketWith({{"updatedAt", "2025-03-10T06:30:00.000Z"}, {"resolvedAt", "2025-03-11T00:00:00Z"},
                    {"description", QJsonValue::Null}, {"adminNote", "Driver updated"}}),
        kNow);
    EXPECT_EQ(full.updatedAt, QDateTime(QDate(2025, 3, 10), QTime(6, 30), Qt::UTC));
    // Comparing two QDateTime values compares instants, so the line above would also pass for a
    // time still held in UTC. The conversion to local time needs its own check.
    EXPECT_EQ(full.updatedAt.timeSpec(), Qt::LocalTime);
    ASSERT_TRUE(full.resolvedAt.has_value());
    EXPECT_EQ(*full.resolvedAt, QDateTime(QDate(2025, 3, 11), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(full.description.has_value());
    EXPECT_EQ(full.adminNote, std::optional<QString>(QStringLiteral("Driver updated")));
}

// Null counts as missing for a required key. For the optional keys the JSON type decides: the text
// "yesterday" falls back to now in the test above, but a number as updatedAt throws, even one that
// could be taken for a time.
TEST(SupportTicketRecords, AMissingRequiredKeyOrAValueOfAnotherTypeDoesNotRead) {
    const QJsonObject broken[] = {
        parse(R"({"vendorId":"V1","subject":"S"})"),
        parse(R"({"ticketId":"T","subject":"S"})"),
        parse(R"({"ticketId":"T","vendorId":"V1"})"),
        parse(R"({"ticketId":null,"vendorId":"V1","subject":"S"})"),
        ticketWith({{"subject", 5}}),
        ticketWith({{"description", 5}}),
        ticketWith({{"status", 2}}),
        ticketWith({{"updatedAt", 1741860000000.0}}),
        ticketWith({{"adminNote", QJsonArray{"x"}}}),
    };
    for (const QJsonObject& o : broken) {
        SCOPED_TRACE(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_THROW(SupportTicket::fromJson(o, kNow), TicketReadError);
    }
}

// The sender type is compared exactly, unlike status and priority, so "shop_admin" is not the
// shop. A message without a sender type, or with null, counts as the shop's own.
TEST(SupportTicketRecords, TheShopsOwnMessagesAreTheExactSenderTypeOrNone) {
    struct Case {
        QJsonValue senderType;
        bool fromShop;
    };
    const Case cases[] = {{QJsonValue::Undefined, true},
                          {QJsonValue::Null, true},
                          {"SHOP_ADMIN", true},
                          {"shop_admin", false},
                          {"SUPPORT", false}};
    for (const Case& c : cases) {
        QJsonObject o{{"messageId", "M1"}, {"ticketId", "T"}, {"message", "Hello"}};
        if (!c.senderType.isUndefined()) o.insert("senderType", c.senderType);
        EXPECT_EQ(TicketMessage::fromJson(o, kNow).isFromShop(), c.fromShop) << c.senderType.toString().toStdString();
    }
    EXPECT_THROW(TicketMessage::fromJson(parse(R"({"messageId":"M1","ticketId":"T"})"), kNow), TicketReadError);
}

// A detail without messages reads as an empty thread, but a detail without its ticket throws.
TEST(SupportTicketRecords, ADetailNeedsItsTicketAndReadsItsThreadInOrder) {
    const TicketDetail bare = TicketDetail::fromJson(QJsonObject{{"ticket", ticketWith()}}, kNow);
    EXPECT_EQ(bare.ticket.ticketId, QStringLiteral("TKT-1"));
    EXPECT_TRUE(bare.messages.empty());

    const TicketDetail thread = TicketDetail::fromJson(
        parse(R"({"ticket":{"ticketId":"T","vendorId":"V1","subject":"S"},"messages":[)"
              R"({"messageId":"M2","ticketId":"T","message":"second?","senderType":"SUPPORT"},)"
              R"({"messageId":"M1","ticketId":"T","message":"first"}]})"),
        kNow);
    ASSERT_EQ(thread.messages.size(), 2u);
    // M2 stays first because the messages keep the order they arrive in and are not sorted by id
    // or time.
    EXPECT_EQ(thread.messages[0].messageId, QStringLiteral("M2"));
    // M1 has no createdAt, so the passed time reaches the messages inside a detail too.
    EXPECT_EQ(thread.messages[1].createdAt, kNow);

    EXPECT_THROW(TicketDetail::fromJson(parse(R"({"messages":[]})"), kNow), TicketReadError);
    // The messages key may be absent, but if present it must be a list, and its elements must be
    // objects.
    EXPECT_THROW(TicketDetail::fromJson(QJsonObject{{"ticket", ticketWith()}, {"messages", "none"}}, kNow),
                 TicketReadError);
    EXPECT_THROW(TicketDetail::fromJson(QJsonObject{{"ticket", ticketWith()}, {"messages", QJsonArray{1}}}, kNow),
                 TicketReadError);
}

} // namespace
