// The support-ticket family: each shop's tickets with their threads, in memory. A signed-in account
// sees, raises and answers only its own shop's tickets; the support side (a reply, a status, a note)
// is played by the tests or by lines on the program's standard input.
#include <QDebug>
#include <QHttpServerRequest>
#include <QMutexLocker>
#include <QUrl>

#include "standin_routes.h"

namespace standin {

namespace {

// Relative to the sync API, since it is compared with the exchange's tail and not with the full
// path.
const QString kPrefix = QStringLiteral("support/tickets");
// Only the command line checks against this list; putTicket and setStatus store whatever status
// they are given.
const QStringList kStatuses = {QStringLiteral("OPEN"), QStringLiteral("IN_PROGRESS"), QStringLiteral("RESOLVED"),
                               QStringLiteral("CLOSED")};
// Matched exactly, so "high" is refused, and so is the empty text that stands for a missing
// priority.
const QStringList kPriorities = {QStringLiteral("LOW"), QStringLiteral("MEDIUM"), QStringLiteral("HIGH"),
                                 QStringLiteral("CRITICAL")};

// Converting to UTC first makes the text end in "Z", as in "1970-01-01T00:00:00.000Z".
QString isoZ(const QDateTime& at) { return at.toUTC().toString(Qt::ISODateWithMs); }

// One counter serves all tickets, so a message id is unique across threads. Five is a minimum
// width: the first is MSG-00001, and 100000 gives MSG-100000.
QString nextMessageId(State& st) { return QStringLiteral("MSG-%1").arg(++st.support.messageCounter, 5, 10, QLatin1Char('0')); }

// Builds a message without adding it to a thread; that is left to the caller. Each call uses up a
// message id.
QJsonObject threadMessage(State& st, const QString& ticketId, const QString& senderType,
                          const std::optional<QString>& senderId, const std::optional<QString>& senderName,
                          const QString& text) {
    return QJsonObject{{QStringLiteral("messageId"), nextMessageId(st)},
                       {QStringLiteral("ticketId"), ticketId},
                       {QStringLiteral("senderType"), senderType},
                       {QStringLiteral("senderId"), textOrNull(senderId)},
                       {QStringLiteral("senderName"), textOrNull(senderName)},
                       {QStringLiteral("message"), text},
                       {QStringLiteral("createdAt"), isoZ(st.now())}};
}

// Starts from a full set of defaults, lays the caller's fields over them and stores the result,
// replacing a ticket that has the same id. Returns the id under which it was stored.
QString putTicket(State& st, const QString& vendorId, const QJsonObject& fields, const QJsonArray& messages) {
    const QString now = isoZ(st.now());
    QJsonObject ticket{{QStringLiteral("vendorId"), vendorId},
                       {QStringLiteral("businessName"),
                        st.shops.value(vendorId).profile.value(QStringLiteral("businessName"))},
                       {QStringLiteral("submittedByUserId"), QJsonValue::Null},
                       {QStringLiteral("submittedByName"), QJsonValue::Null},
                       {QStringLiteral("subject"), QString()},
                       {QStringLiteral("description"), QJsonValue::Null},
                       {QStringLiteral("status"), QStringLiteral("OPEN")},
                       {QStringLiteral("priority"), QStringLiteral("MEDIUM")},
                       {QStringLiteral("adminNote"), QJsonValue::Null},
                       {QStringLiteral("createdAt"), now},
                       {QStringLiteral("updatedAt"), now},
                       {QStringLiteral("resolvedAt"), QJsonValue::Null}};
    // Any field may be overridden here, including the status, the times and even the vendor id
    // passed as a parameter.
    for (auto it = fields.begin(); it != fields.end(); ++it) ticket.insert(it.key(), it.value());
    QString id = ticket.value(QStringLiteral("ticketId")).toString();
    // An id given in the fields is kept and leaves the counter alone. Otherwise the next one is
    // made, starting with TKT-00001.
    if (id.isEmpty()) {
        id = QStringLiteral("TKT-%1").arg(++st.support.ticketCounter, 5, 10, QLatin1Char('0'));
        ticket.insert(QStringLiteral("ticketId"), id);
    }
    // This has to come before the insert, after which the id would always be found and a new
    // ticket never listed. A replaced ticket keeps its old place in the order.
    if (!st.support.tickets.contains(id)) st.support.order.append(id);
    st.support.tickets.insert(id, {ticket, messages});
    return id;
}

// Gives the ticket route and supportTicket() the same shape, as a copy that later changes do not
// reach.
QJsonObject detailOf(const State::SupportTicket& t) {
    return QJsonObject{{QStringLiteral("ticket"), t.ticket}, {QStringLiteral("messages"), t.messages}};
}

// The hash has no order of its own, so the list follows the separate id order, walked backwards to
// put the newest first. A vendor without tickets gets an empty array.
QJsonArray ticketsOf(const State& st, const QString& vendorId) {
    QJsonArray list;
    for (auto it = st.support.order.crbegin(); it != st.support.order.crend(); ++it) {
        // value() returns a temporary; binding a reference to its member keeps the whole temporary
        // alive until the end of the loop body.
        const QJsonObject& ticket = st.support.tickets.value(*it).ticket;
        if (ticket.value(QStringLiteral("vendorId")).toString() == vendorId) list.append(ticket);
    }
    return list;
}

// Called after each change to a stored ticket's status or thread. putTicket sets the time itself.
void touch(State& st, State::SupportTicket& t) { t.ticket.insert(QStringLiteral("updatedAt"), isoZ(st.now())); }

// Returns false and changes nothing when the ticket is unknown. The status is not checked here, so
// callers must pass one that clients understand.
bool setStatus(State& st, const QString& ticketId, const QString& status, const std::optional<QString>& note) {
    auto it = st.support.tickets.find(ticketId);
    if (it == st.support.tickets.end()) return false;
    it->ticket.insert(QStringLiteral("status"), status);
    // No note leaves the earlier one in place, whereas an empty text would overwrite it.
    if (note) it->ticket.insert(QStringLiteral("adminNote"), *note);
    // Both end states stamp resolvedAt, so going from RESOLVED to CLOSED moves it to the later
    // time. Going back to OPEN or IN_PROGRESS sets it to null again.
    const bool done = status == QLatin1String("RESOLVED") || status == QLatin1String("CLOSED");
    it->ticket.insert(QStringLiteral("resolvedAt"), done ? QJsonValue(isoZ(st.now())) : QJsonValue(QJsonValue::Null));
    touch(st, *it);
    return true;
}

// The support side of the thread. Unlike the shop's reply route it does not look at the status, so
// it also adds to a closed ticket, and it leaves the status as it was.
bool addReply(State& st, const QString& ticketId, const QString& text, const std::optional<QString>& senderName) {
    auto it = st.support.tickets.find(ticketId);
    if (it == st.support.tickets.end()) return false;
    it->messages.append(threadMessage(st, ticketId, QStringLiteral("SUPPORT"), QStringLiteral("support-agent"),
                                      senderName, text));
    touch(st, *it);
    return true;
}

// The non-empty text under `key`, or none.
std::optional<QString> filledText(const QJsonObject& body, const QString& key) {
    // Trimming serves only the test: "  hi " comes back with its spaces, while "   " gives none.
    const auto text = optionalText(body, key);
    return text && !text->trimmed().isEmpty() ? text : std::nullopt;
}

} // namespace

// Settles the path, the account and the forced refusals first, then splits into the ticket list
// (no segments) and a single ticket. It takes no lock of its own, unlike the CloudStandinServer
// methods below, since the state is guarded by the server's mutex.
std::optional<Answer> supportRoutes(Exchange& x) {
    // The slash in the second test keeps a path such as "support/ticketsold" out of this family.
    if (!x.underSync || (x.tail != kPrefix && !x.tail.startsWith(kPrefix + QLatin1Char('/')))) return std::nullopt;
    const auto user = x.signedIn();
    if (!user) return Answer::message(401, QStringLiteral("Unauthorized"));
    // Counted down only by calls that are properly signed in. After refuseSupportCalls(2) the next
    // two get this 401 and the third is answered as usual.
    if (x.st.support.refuseNext > 0) {
        --x.st.support.refuseNext;
        return Answer::message(401, QStringLiteral("Token expired"));
    }
    // The shop is taken from the account and never from the request, which is what confines a
    // caller to its own tickets.
    const State::User account = x.st.users.value(*user);
    const QString vendorId = account.vendorId;
    // The segments after "support/tickets", each decoded on its own: an id holding "/" is one.
    QStringList segments;
    // Splitting comes before decoding, so "A%2FB" remains one segment.
    // "support/tickets/TKT-00001/reply" leaves "TKT-00001" and "reply", and a trailing slash adds
    // nothing because empty parts are skipped.
    for (const QString& s : x.encodedTail.split(QLatin1Char('/'), Qt::SkipEmptyParts).mid(2))
        segments << QUrl::fromPercentEncoding(s.toUtf8());

    if (segments.isEmpty()) {
        if (x.method == "GET") return Answer::json(200, QJsonObject{{QStringLiteral("tickets"), ticketsOf(x.st, vendorId)}});
        if (x.method != "POST") return Answer::message(405, QStringLiteral("Method not allowed"));
        const auto subject = filledText(x.body, QStringLiteral("subject"));
        const auto description = filledText(x.body, QStringLiteral("description"));
        const QString priority = optionalText(x.body, QStringLiteral("priority")).value_or(QString());
        if (!subject || !description || !kPriorities.contains(priority))
            return Answer::message(400, QStringLiteral("A ticket needs a subject, a description and a priority."));
        const auto name = optionalText(x.body, QStringLiteral("submittedByName"));
        // The thread starts empty because its first message needs the ticket id, which exists only
        // once putTicket returns. The status is not passed, so a new ticket is OPEN.
        const QString id = putTicket(x.st, vendorId,
                                     QJsonObject{{QStringLiteral("submittedByUserId"), *user},
                                                 {QStringLiteral("submittedByName"), textOrNull(name)},
                                                 {QStringLiteral("subject"), *subject},
                                                 {QStringLiteral("description"), *description},
                                                 {QStringLiteral("priority"), priority}},
                                     {});
        // The description opens the thread, as the shop wrote it.
        x.st.support.tickets[id].messages.append(
            threadMessage(x.st, id, QStringLiteral("SHOP_ADMIN"), *user, name, *description));
        qInfo().noquote() << QStringLiteral("cloud_standin: support ticket %1 raised for %2: %3")
                                 .arg(id, vendorId, *subject);
        return Answer::json(201, QJsonObject{{QStringLiteral("ticketId"), id},
                                             {QStringLiteral("message"), QStringLiteral("Ticket created")}});
    }

    const QString ticketId = segments[0];
    auto it = x.st.support.tickets.find(ticketId);
    // Another shop's ticket gets the same answer as one that does not exist, so the caller cannot
    // tell the two apart.
    if (it == x.st.support.tickets.end() || it->ticket.value(QStringLiteral("vendorId")).toString() != vendorId)
        return Answer::message(404, QStringLiteral("Ticket not found"));
    if (segments.size() == 1 && x.method == "GET") return Answer::json(200, detailOf(*it));
    if (segments.size() == 2 && segments[1] == QLatin1String("reply") && x.method == "POST") {
        const auto text = filledText(x.body, QStringLiteral("message"));
        if (!text) return Answer::message(400, QStringLiteral("A reply needs a message."));
        // Checked after the text, so an empty reply to a closed ticket gets 400 and not 409.
        if (it->ticket.value(QStringLiteral("status")).toString() == QLatin1String("CLOSED"))
            return Answer::message(409, QStringLiteral("This ticket is closed."));
        // The iterator stays valid through this call, because threadMessage advances only the
        // message counter and does not touch the ticket hash.
        it->messages.append(threadMessage(x.st, ticketId, QStringLiteral("SHOP_ADMIN"), *user,
                                          optionalText(x.body, QStringLiteral("senderName")), *text));
        touch(x.st, *it);
        qInfo().noquote() << QStringLiteral("cloud_standin: support ticket %1 answered by the shop").arg(ticketId);
        return Answer::json(201, QJsonObject{{QStringLiteral("messageId"),
                                              it->messages.last().toObject().value(QStringLiteral("messageId"))}});
    }
    // Other methods and longer paths on an owned ticket end here, so a DELETE gets 404, while on
    // the list itself it gets 405.
    return Answer::message(404, QStringLiteral("Not found"));
}

} // namespace standin

// This and the methods below are the way in from outside the routes. They lock the mutex and work
// on the same state through the same helpers, so the routes see the result on their next call.
QString CloudStandinServer::addSupportTicket(const QString& vendorId, const QJsonObject& fields,
                                             const QJsonArray& messages) {
    QMutexLocker lock(&m_mutex);
    return standin::putTicket(*m_state, vendorId, fields, messages);
}

bool CloudStandinServer::addSupportReply(const QString& ticketId, const QString& text,
                                         const std::optional<QString>& senderName) {
    QMutexLocker lock(&m_mutex);
    return standin::addReply(*m_state, ticketId, text, senderName);
}

bool CloudStandinServer::setSupportTicketStatus(const QString& ticketId, const QString& status,
                                                const std::optional<QString>& adminNote) {
    QMutexLocker lock(&m_mutex);
    return standin::setStatus(*m_state, ticketId, status, adminNote);
}

// Returns a copy made under the lock, so the caller can keep it while requests go on changing the
// ticket.
std::optional<QJsonObject> CloudStandinServer::supportTicket(const QString& ticketId) const {
    QMutexLocker lock(&m_mutex);
    const auto it = m_state->support.tickets.constFind(ticketId);
    if (it == m_state->support.tickets.cend()) return std::nullopt;
    return standin::detailOf(*it);
}

QJsonArray CloudStandinServer::supportTickets(const QString& vendorId) const {
    QMutexLocker lock(&m_mutex);
    return standin::ticketsOf(*m_state, vendorId);
}

// Sets the count and does not add to it, so zero cancels refusals still outstanding.
void CloudStandinServer::refuseSupportCalls(int times) {
    QMutexLocker lock(&m_mutex);
    m_state->support.refuseNext = times;
}

// The result says only whether the line was a ticket command: a usage error or an unknown ticket
// still returns true, with the outcome in the report. It takes no lock itself, as the methods it
// calls do so.
bool CloudStandinServer::supportCommand(const QString& line, QString* report) {
    // The trailing space is part of the verb, so a bare "ticket-reply" is not recognised and
    // returns false.
    const QString replyVerb = QStringLiteral("ticket-reply ");
    const QString statusVerb = QStringLiteral("ticket-status ");
    const bool reply = line.startsWith(replyVerb);
    if (!reply && !line.startsWith(statusVerb)) return false;
    const QString rest = line.mid(reply ? replyVerb.size() : statusVerb.size()).trimmed();
    // Only the first space divides: "TKT-00001 Please try again" gives the id and "Please try
    // again". Without a space the argument is empty, which leads to the usage text.
    const qsizetype space = rest.indexOf(QLatin1Char(' '));
    const QString ticketId = space < 0 ? rest : rest.left(space);
    const QString argument = space < 0 ? QString() : rest.mid(space + 1).trimmed();
    QString said;
    if (reply) {
        // The conditions run in order, so a reply is added only when there is text to add.
        said = argument.isEmpty()                      ? QStringLiteral("usage: ticket-reply ID TEXT")
               : addSupportReply(ticketId, argument) ? QStringLiteral("support answered ticket ") + ticketId
                                                       : QStringLiteral("no ticket ") + ticketId;
    } else {
        const qsizetype noteAt = argument.indexOf(QLatin1Char(' '));
        // Upper-casing lets "resolved Printer replaced" through as RESOLVED with the note "Printer
        // replaced". With no note typed, none is passed on and the earlier note stays.
        const QString status = (noteAt < 0 ? argument : argument.left(noteAt)).toUpper();
        const QString note = noteAt < 0 ? QString() : argument.mid(noteAt + 1).trimmed();
        if (!standin::kStatuses.contains(status))
            said = QStringLiteral("usage: ticket-status ID OPEN|IN_PROGRESS|RESOLVED|CLOSED [NOTE]");
        else if (setSupportTicketStatus(ticketId, status, note.isEmpty() ? std::nullopt : std::optional<QString>(note)))
            said = QStringLiteral("ticket ") + ticketId + QStringLiteral(" is now ") + status;
        else
            said = QStringLiteral("no ticket ") + ticketId;
    }
    // The report is optional; with a null pointer the command still takes effect.
    if (report) *report = QStringLiteral("cloud_standin: ") + said;
    return true;
}
