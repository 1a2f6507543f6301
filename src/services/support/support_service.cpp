/*
 * Each call here makes one request through the shared HTTP client and turns the answer into
 * tickets, a thread or an id. A ticket id first goes through ticketPath, which refuses or encodes
 * it before anything is sent. What send throws is not caught, so network and status failures reach
 * the caller as they are. An answer that arrives but does not fit is logged with its detail and
 * thrown again as an AppException holding the message of that call.
 */
#include "services/support/support_service.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include "services/cloud/cloud_http_client.h"
#include "utils/clock.h"

namespace {

const QString kLog = QStringLiteral("SupportService: ");
// Both the path of the list and the first segment of every path that ticketPath builds.
const QString kTickets = QStringLiteral("tickets");

// "tickets/<id>": the server's id travels as one percent-encoded segment, so a "/" or "?" in it
// cannot reach another path. An id that is empty, "." or ".." cannot be one segment at all (the URL
// folds the dots away, an empty one names the list): it is refused before anything is sent.
QString ticketPath(const QString& ticketId, const QString& after = QString()) {
    // The dots need this check of their own, because percent-encoding leaves "." unchanged and
    // ".." would go out as it stands.
    if (ticketId.isEmpty() || ticketId == QLatin1String(".") || ticketId == QLatin1String("..")) {
        qDebug().noquote() << kLog + QStringLiteral("refused a ticket id that is no path segment");
        throw AppException(SupportService::kInvalidTicketId);
    }
    // Only the id is encoded; `after` is joined as it is, so its slash still separates. With the
    // id "a/b" and "/reply" the result is "tickets/a%2Fb/reply".
    return kTickets + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(ticketId)) + after;
}

// For paths from ticketPath, whose id is already percent-encoded. The plain list path goes without
// this mark.
HttpRequest encoded(HttpRequest request) {
    request.pathEncoded = true;
    return request;
}

// The answer's object, or the call's own failure (the reason goes to the log only).
QJsonObject objectOf(const HttpResponse& response, const QString& failure) {
    if (!response.body.isObject()) {
        qDebug().noquote() << kLog + QStringLiteral("the answer is not an object");
        throw AppException(failure);
    }
    return response.body.toObject();
}

// Runs `read` and translates only a TicketReadError. The AppException that objectOf throws inside
// it needs no translation, since the callers give both the same message.
template <class Read>
auto readOrFail(const QString& failure, Read read) {
    try {
        return read();
    } catch (const TicketReadError& e) {
        qDebug().noquote() << kLog + QStringLiteral("the answer does not read: ") + e.message();
        throw AppException(failure);
    }
}

} // namespace

// The clock is held by reference, so it must outlive the service.
SupportService::SupportService(std::unique_ptr<CloudHttpClient> http, const Clock& deviceClock)
    : m_http(std::move(http)), m_clock(deviceClock) {}

// Defined here because the header only declares CloudHttpClient, and the unique_ptr needs the
// complete type to delete it.
SupportService::~SupportService() = default;

std::unique_ptr<CloudHttpClient> SupportService::makeHttp(const CloudSettings& settings, const SecurityUtils& security,
                                                          SessionTokens& tokens) {
    HttpClientOptions options;
    // One level above the tickets, so that the list's own path ends in "tickets", the segment its
    // signature is made over.
    options.baseUrl = CloudClients::under(settings.apiBase, QStringLiteral("api/v1/sync/support"));
    options.timeouts.connectMs = 15000;
    options.timeouts.receiveMs = 15000;
    options.timeouts.totalMs = settings.callLimitMs;
    options.closing = settings.closing;
    options.defaultHeaders = {{"Accept", "application/json"}};
    return std::make_unique<CloudHttpClient>(
        options, std::vector<std::shared_ptr<HttpInterceptor>>{
                     std::make_shared<SignatureInterceptor>(security, SignatureInterceptor::Mode::Bearer, &tokens),
                     std::make_shared<RefreshAndReplayInterceptor>(tokens, QStringLiteral("SupportService"))});
}

std::vector<SupportTicket> SupportService::getTickets() const {
    const HttpResponse response = m_http->send(HttpRequest::get(kTickets));
    // Read once for the whole list, so tickets that fall back on the device's time share the same
    // moment.
    const QDateTime now = m_clock.now();
    return readOrFail(kTicketsUnreadable, [&] {
        const QJsonObject body = objectOf(response, kTicketsUnreadable);
        const QJsonValue list = body.value(QStringLiteral("tickets"));
        // A list that is not there is a failure, never an empty list.
        if (!list.isArray()) throw TicketReadError(QStringLiteral("`tickets` is missing or not a list"));
        std::vector<SupportTicket> tickets;
        for (const QJsonValue& element : list.toArray()) {
            // One bad element fails the whole list: [{...}, 5] gives kTicketsUnreadable, not a
            // list of one ticket.
            if (!element.isObject()) throw TicketReadError(QStringLiteral("`tickets` holds an element that is not an object"));
            tickets.push_back(SupportTicket::fromJson(element.toObject(), now));
        }
        return tickets;
    });
}

TicketDetail SupportService::getTicketDetail(const QString& ticketId) const {
    const HttpResponse response = m_http->send(encoded(HttpRequest::get(ticketPath(ticketId))));
    const QDateTime now = m_clock.now();
    return readOrFail(kTicketUnreadable,
                      [&] { return TicketDetail::fromJson(objectOf(response, kTicketUnreadable), now); });
}

QString SupportService::createTicket(const QString& subject, const QString& description, const QString& priority,
                                     const std::optional<QString>& submittedByName) const {
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("subject"), subject);
    body.insert(QStringLiteral("description"), description);
    body.insert(QStringLiteral("priority"), priority);
    // Without a name the member is left out altogether, not sent as null.
    if (submittedByName) body.insert(QStringLiteral("submittedByName"), *submittedByName);
    const HttpResponse response = m_http->send(HttpRequest::post(kTickets, std::move(body)));
    const QJsonValue id = objectOf(response, kCreateUnreadable).value(QStringLiteral("ticketId"));
    // The request has already gone through at this point, which is why the message says that the
    // ticket was sent. Calling again would post a second ticket.
    if (!id.isString()) {
        qDebug().noquote() << kLog + QStringLiteral("the answer to a new ticket holds no `ticketId` text");
        throw AppException(kCreateUnreadable);
    }
    return id.toString();
}

void SupportService::replyToTicket(const QString& ticketId, const QString& message,
                                   const std::optional<QString>& senderName) const {
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("message"), message);
    if (senderName) body.insert(QStringLiteral("senderName"), *senderName);
    // The answer's body is not looked at: the reply counts as sent when send returns without
    // throwing.
    m_http->send(encoded(HttpRequest::post(ticketPath(ticketId, QStringLiteral("/reply")), std::move(body))));
}
