/*
 * Sets up the HTTP client for the sync API and supplies two of its interceptors. One passes the
 * time in a response header to the SystemTime it refers to, which therefore has to outlive the
 * client; the other logs a failure and lets it go on. make joins them with the request signature
 * and the token refresh. Nothing in the timestamp path changes the response.
 */
#include "services/sync/cloud_sync_client.h"

#include <QDebug>
#include <algorithm>

#include "utils/error_handler.h"
#include "utils/system_time.h"

ServerTimestampInterceptor::ServerTimestampInterceptor(SystemTime& systemTime) : m_systemTime(systemTime) {}

void ServerTimestampInterceptor::onResponse(const HttpRequest&, const HttpResponse& response) {
    const auto header = response.header("x-server-timestamp");
    if (!header) return;
    const QString text = QString::fromLatin1(*header).trimmed();
    QDateTime serverTime = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The plain ISO form gets a second attempt; the header is given up only when both parses fail.
    if (!serverTime.isValid()) serverTime = QDateTime::fromString(text, Qt::ISODate);
    if (!serverTime.isValid()) {
        // Text that failed to parse can have any length, so the log takes just its first 64
        // characters.
        qDebug().noquote() << QStringLiteral("Error parsing X-Server-Timestamp header: not an ISO-8601 date-time: ") +
                                  text.left(64);
        return;
    }
    if (!ServerTimeInterceptor::plausible(serverTime)) {
        qDebug().noquote() << QStringLiteral("Error parsing X-Server-Timestamp header: outside 2024-2100: ") + text;
        return;
    }
    // A std::exception from storing the time ends here, so a clock problem does not fail a call
    // that was answered.
    try {
        m_systemTime.syncWithServer(serverTime);
    } catch (const std::exception& e) {
        qDebug() << "SyncService: the server time could not be kept:" << e.what();
    }
}

std::optional<HttpResponse> SyncFailureLogInterceptor::onFailure(HttpRequest&, const HttpFailure& failure,
                                                                 const CloudHttpClient&) {
    qDebug().noquote() << QStringLiteral("SyncService Error: ") + AppErrorHandler::toUserMessage(failure);
    return std::nullopt;
}

namespace CloudSyncClient {

std::unique_ptr<CloudHttpClient> make(const CloudSettings& settings, const SecurityUtils& security,
                                      SystemTime& systemTime, SessionTokens& tokens) {
    HttpClientOptions options;
    options.baseUrl = CloudClients::under(settings.apiBase, QStringLiteral("api/v1/sync"));
    // With a call limit of 10000 ms connect and receive also get 10000; with 120000 they stay at
    // 30000 while the total is 120000.
    options.timeouts.connectMs = std::min(30000, settings.callLimitMs);
    options.timeouts.receiveMs = std::min(30000, settings.callLimitMs);
    options.timeouts.totalMs = settings.callLimitMs;
    options.closing = settings.closing;
    options.defaultHeaders = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    return std::make_unique<CloudHttpClient>(
        options, std::vector<std::shared_ptr<HttpInterceptor>>{
                     std::make_shared<SignatureInterceptor>(security, SignatureInterceptor::Mode::Bearer, &tokens),
                     std::make_shared<ServerTimestampInterceptor>(systemTime),
                     std::make_shared<RefreshAndReplayInterceptor>(tokens, QStringLiteral("SyncService")),
                     std::make_shared<SyncFailureLogInterceptor>()});
}

} // namespace CloudSyncClient
