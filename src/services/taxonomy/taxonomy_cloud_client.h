#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "services/cloud/cloud_http_client.h"

class SecurityUtils;

// The terminal's one client of the cloud's taxonomy endpoints (base: cloud API + /api/v1/taxonomy/).
// Every request carries the session's bearer token when there is one and the request signature over
// its last path segment; a 401 is refreshed once (the refresh is shared with every other client that
// meets a 401 at the same moment) and the request replayed once with the new token.
//
// The list fetches never throw: offline they send nothing and answer an empty list; any failure
// (status, network, an answer that is not an array of objects) is logged and answers an empty list.
// Blocking; never on the GUI thread. Log lines carry the failure's own description, never a header.
class TaxonomyCloudClient {
public:
    using Query = QList<QPair<QString, QString>>;
    static inline const QString kOfflineMessage = QStringLiteral("Internet connection required for this action.");
    static constexpr int kCategoryPageSize = 100;
    static constexpr int kSubCategoryPageSize = 20;
    // A category's sub-categories are asked page after page until a short page, never beyond this.
    static constexpr int kMaxSubCategoryPages = 50;

    TaxonomyCloudClient(std::unique_ptr<CloudHttpClient> http, std::function<bool()> isOnline);

    // The taxonomy client as the cloud settings and the session's tokens make it: 15 s connect and
    // receive, the whole call bounded by the settings' limit, no redirects followed.
    static std::unique_ptr<CloudHttpClient> makeHttp(const CloudSettings& settings, const SecurityUtils& security,
                                                     SessionTokens& tokens);

    // False only when the terminal reports no connection at all; the server is not probed.
    bool isOnline() const;

    std::vector<QJsonObject> fetchCategories(int page) const;
    // Throws kOfflineMessage offline (nothing sent), and any failure after logging it.
    QJsonObject fetchCategory(qint64 categoryId) const;
    // Every sub-category of the category, page by page.
    std::vector<QJsonObject> fetchSubCategories(qint64 categoryId) const;
    std::vector<QJsonObject> fetchProductTypes(qint64 subCategoryId) const;
    std::vector<QJsonObject> fetchAttributeDefinitions(qint64 productTypeId) const;

    // One GET under the taxonomy base; a status outside 200-299 throws HttpFailure. `bearer` is set
    // on the request before the client's own hooks run.
    HttpResponse get(const QString& path, const Query& query = {}, const std::optional<QString>& bearer = {}) const;

private:
    std::vector<QJsonObject> fetchList(const QString& path, const Query& query, const QString& errorPrefix) const;

    std::unique_ptr<CloudHttpClient> m_http;
    std::function<bool()> m_isOnline;
};

// The taxonomy's refresh-and-replay: on a 401 to a request not yet replayed, one shared refresh; on
// success the same request once more with the new token; a refused refresh leaves the 401 to the
// caller; a refresh that got no answer fails the caller with that network failure.
class TaxonomyRefreshInterceptor : public HttpInterceptor {
public:
    explicit TaxonomyRefreshInterceptor(SessionTokens& tokens) : m_tokens(tokens) {}
    std::optional<HttpResponse> onFailure(HttpRequest& request, const HttpFailure& failure,
                                          const CloudHttpClient& client) override;

private:
    SessionTokens& m_tokens;
};
