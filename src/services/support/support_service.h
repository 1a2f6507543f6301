#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "models/support_ticket.h"

class Clock;
class CloudHttpClient;
class SecurityUtils;
class SessionTokens;
struct CloudSettings;

// The shop's client of the cloud's support tickets: list, one ticket with its thread, a new ticket
// and a reply. Nothing is kept here; every call asks the cloud. Each request carries the session's
// bearer token when one is stored and the request signature (over the body, or over the last path
// segment for a GET); a 401 is refreshed once, shared with every client meeting a 401 at the same
// moment, and the request sent once more. Every failure — network, status, an answer that does not
// read — reaches the caller; an answer that does not read fails with the call's own message.
// Blocking; never on the GUI thread.
class SupportService {
public:
    static inline const QString kTicketsUnreadable = QStringLiteral("The support tickets could not be read.");
    static inline const QString kTicketUnreadable = QStringLiteral("The support ticket could not be read.");
    static inline const QString kCreateUnreadable =
        QStringLiteral("The ticket was sent, but the answer about it could not be read.");
    static inline const QString kInvalidTicketId = QStringLiteral("This ticket's number is not valid.");

    // `deviceClock` gives the time of a ticket or message whose own is missing or unusable.
    SupportService(std::unique_ptr<CloudHttpClient> http, const Clock& deviceClock);
    ~SupportService();

    // The support client as the settings and the session's tokens make it: base cloud API +
    // /api/v1/sync/support, 15 s connect and receive, the whole call bounded by the settings' limit,
    // no redirects followed.
    static std::unique_ptr<CloudHttpClient> makeHttp(const CloudSettings& settings, const SecurityUtils& security,
                                                     SessionTokens& tokens);

    std::vector<SupportTicket> getTickets() const;
    TicketDetail getTicketDetail(const QString& ticketId) const;
    // The new ticket's id. `priority` is the wire name; a name that is none is left out of the body.
    QString createTicket(const QString& subject, const QString& description, const QString& priority,
                         const std::optional<QString>& submittedByName) const;
    void replyToTicket(const QString& ticketId, const QString& message, const std::optional<QString>& senderName) const;

private:
    std::unique_ptr<CloudHttpClient> m_http;
    const Clock& m_clock;
};
