/*
 * Fetches the cloud's taxonomy over HTTP and hands it on as plain JSON objects, storing nothing
 * itself. Each fetch first asks whether the device is online, then sends through one shared client
 * whose interceptors sign the request and answer a 401 with a token refresh and a single replay.
 * List fetches turn being offline or a failure into an empty list, while the single category fetch
 * throws, so only that one lets its caller tell a failure from an empty answer.
 */
#include "services/taxonomy/taxonomy_cloud_client.h"

#include <QDebug>
#include <QJsonArray>

#include "utils/error_text.h"
#include "utils/security_utils.h"

namespace {

const QString kLog = QStringLiteral("TaxonomyService: ");

// A list answer is a JSON array whose every element is an object.
std::vector<QJsonObject> objectsOf(const HttpResponse& response) {
    // Throws on a wrong shape and leaves it to the calling fetch to log it and choose between an
    // empty list and an exception. An empty array is a valid, empty answer.
    if (!response.body.isArray()) throw AppException(QStringLiteral("the answer is not a list"));
    std::vector<QJsonObject> out;
    for (const QJsonValue& element : response.body.toArray()) {
        if (!element.isObject()) throw AppException(QStringLiteral("the list holds an element that is not an object"));
        out.push_back(element.toObject());
    }
    return out;
}

} // namespace

std::optional<HttpResponse> TaxonomyRefreshInterceptor::onFailure(HttpRequest& request, const HttpFailure& failure,
                                                                  const CloudHttpClient& client) {
    // Other statuses are passed on untouched, and so is a 401 on a request already marked as a
    // retry, which keeps refresh and replay from going round in a loop.
    if (failure.statusCode() != 401 || request.isRetry) return std::nullopt;
    qDebug().noquote() << kLog + QStringLiteral("401 on ") + request.path +
                              QStringLiteral(" — attempting token refresh");
    // Set before the request is copied below, so the replay carries the mark and a second 401 ends
    // there.
    request.isRetry = true;
    const RefreshOutcome outcome = m_tokens.refreshAfterUnauthorized(request.bearer());
    if (outcome.result == RefreshOutcome::Result::Refreshed) {
        // If the refresh succeeded but no token can be read, control falls through to the end and
        // the first 401 stands.
        if (const auto token = m_tokens.accessToken()) {
            qDebug().noquote() << kLog + QStringLiteral("token refreshed — retrying request");
            HttpRequest replay = request;
            replay.setBearer(*token);
            return client.send(std::move(replay));
        }
    }
    if (outcome.result == RefreshOutcome::Result::Unreachable && outcome.failure) {
        qDebug().noquote() << kLog + QStringLiteral("the token refresh got no answer; the session is kept");
        // The caller gets the refresh's own failure in place of the 401, so that a lost connection
        // does not look like a rejected session.
        throw *outcome.failure;
    }
    qDebug().noquote() << kLog + QStringLiteral("token refresh failed — propagating 401");
    return std::nullopt;
}

TaxonomyCloudClient::TaxonomyCloudClient(std::unique_ptr<CloudHttpClient> http, std::function<bool()> isOnline)
    : m_http(std::move(http)), m_isOnline(std::move(isOnline)) {}

// Connecting and receiving may each take 15 seconds, while the limit for the whole call comes from
// the settings. Both interceptors are handed the caller's one tokens object, so signing and
// refreshing work on the same session.
std::unique_ptr<CloudHttpClient> TaxonomyCloudClient::makeHttp(const CloudSettings& settings,
                                                               const SecurityUtils& security, SessionTokens& tokens) {
    HttpClientOptions options;
    options.baseUrl = CloudClients::under(settings.apiBase, QStringLiteral("api/v1/taxonomy"));
    options.timeouts.connectMs = 15000;
    options.timeouts.receiveMs = 15000;
    options.timeouts.totalMs = settings.callLimitMs;
    options.closing = settings.closing;
    options.defaultHeaders = {{"Accept", "application/json"}};
    return std::make_unique<CloudHttpClient>(
        options, std::vector<std::shared_ptr<HttpInterceptor>>{
                     std::make_shared<SignatureInterceptor>(security, SignatureInterceptor::Mode::Bearer, &tokens),
                     std::make_shared<TaxonomyRefreshInterceptor>(tokens)});
}

// Without a connectivity check the client counts as online and lets the request itself fail.
bool TaxonomyCloudClient::isOnline() const { return !m_isOnline || m_isOnline(); }

HttpResponse TaxonomyCloudClient::get(const QString& path, const Query& query,
                                      const std::optional<QString>& bearer) const {
    HttpRequest request = HttpRequest::get(path);
    request.query = query;
    // Without an explicit bearer none is set here, and authorisation is left to the signing
    // interceptor.
    if (bearer) request.setBearer(*bearer);
    return m_http->send(std::move(request));
}

std::vector<QJsonObject> TaxonomyCloudClient::fetchList(const QString& path, const Query& query,
                                                        const QString& errorPrefix) const {
    // Offline, failed and truly empty all give the same empty list, so a caller cannot conclude
    // from it that the cloud has no entries.
    if (!isOnline()) return {};
    try {
        return objectsOf(get(path, query));
    } catch (const std::exception& e) {
        qDebug().noquote() << errorPrefix + errorText(e);
        return {};
    }
}

// Fetches just the page asked for; unlike the sub-category fetch, it leaves walking the pages to
// the caller.
std::vector<QJsonObject> TaxonomyCloudClient::fetchCategories(int page) const {
    return fetchList(QStringLiteral("categories"),
                     {{QStringLiteral("page"), QString::number(page)},
                      {QStringLiteral("size"), QString::number(kCategoryPageSize)}},
                     QStringLiteral("Error fetching categories: "));
}

QJsonObject TaxonomyCloudClient::fetchCategory(qint64 categoryId) const {
    if (!isOnline()) throw AppException(kOfflineMessage);
    try {
        const HttpResponse response = get(QStringLiteral("categories/") + QString::number(categoryId));
        // Checked inside the try block, so an answer of the wrong shape is logged and rethrown
        // like a failed request.
        if (!response.body.isObject()) throw AppException(QStringLiteral("the answer is not an object"));
        return response.body.toObject();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Error fetching category: ") + errorText(e);
        throw;
    }
}

std::vector<QJsonObject> TaxonomyCloudClient::fetchSubCategories(qint64 categoryId) const {
    if (!isOnline()) return {};
    std::vector<QJsonObject> all;
    try {
        // A page shorter than the page size ends the walk. With a size of 100, 250 entries take
        // pages 0, 1 and 2, and 200 entries also take three, the last one empty. The page limit
        // bounds the loop if full pages keep coming.
        for (int page = 0; page < kMaxSubCategoryPages; ++page) {
            const std::vector<QJsonObject> piece =
                objectsOf(get(QStringLiteral("subcategories"),
                              {{QStringLiteral("categoryId"), QString::number(categoryId)},
                               {QStringLiteral("page"), QString::number(page)},
                               {QStringLiteral("size"), QString::number(kSubCategoryPageSize)}}));
            all.insert(all.end(), piece.begin(), piece.end());
            if (int(piece.size()) < kSubCategoryPageSize) break;
        }
    } catch (const std::exception& e) {
        // Nothing of a list that failed midway is handed out: a part of it, once cached, would
        // pass for the whole list and never be asked for again.
        qDebug().noquote() << QStringLiteral("Error fetching subcategories: ") + errorText(e);
        return {};
    }
    return all;
}

// Sent as one request without paging parameters, so the result is whatever the cloud returns for
// it; the attribute fetch below works the same way.
std::vector<QJsonObject> TaxonomyCloudClient::fetchProductTypes(qint64 subCategoryId) const {
    return fetchList(QStringLiteral("product-types"), {{QStringLiteral("subCategoryId"), QString::number(subCategoryId)}},
                     QStringLiteral("Error fetching product types: "));
}

std::vector<QJsonObject> TaxonomyCloudClient::fetchAttributeDefinitions(qint64 productTypeId) const {
    return fetchList(QStringLiteral("attribute-definitions"),
                     {{QStringLiteral("productTypeId"), QString::number(productTypeId)}},
                     QStringLiteral("Error fetching attribute definitions: "));
}
