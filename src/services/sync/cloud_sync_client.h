#pragma once

#include <memory>

#include "services/cloud/cloud_http_client.h"

class SecurityUtils;
class SystemTime;

// Feeds the server-corrected clock from the sync API's "X-Server-Timestamp" (ISO-8601). A value
// that is no date-time, or no clock's reading (before 2024 or after 2100), is logged and the clock
// is left alone; the answer goes on unchanged either way.
class ServerTimestampInterceptor : public HttpInterceptor {
public:
    explicit ServerTimestampInterceptor(SystemTime& systemTime);
    void onResponse(const HttpRequest& request, const HttpResponse& response) override;

private:
    SystemTime& m_systemTime;
};

// Logs every failure of the sync client that reaches its caller as "SyncService Error: " and the
// fixed text the user would read; the failure itself goes on unchanged.
class SyncFailureLogInterceptor : public HttpInterceptor {
public:
    std::optional<HttpResponse> onFailure(HttpRequest& request, const HttpFailure& failure,
                                          const CloudHttpClient& client) override;
};

namespace CloudSyncClient {
// cloud API base + /api/v1/sync/; 30 s to connect, 30 s of silence while the answer arrives (each
// at most the call limit), no limit on sending, the settings' call limit for the whole call, as
// every other cloud client keeps it; JSON headers; the stored access token as bearer and the request signature;
// the server's time from "X-Server-Timestamp"; a 401 refreshed once through the session's shared
// refresh and replayed; failures logged.
std::unique_ptr<CloudHttpClient> make(const CloudSettings& settings, const SecurityUtils& security,
                                      SystemTime& systemTime, SessionTokens& tokens);
} // namespace CloudSyncClient
