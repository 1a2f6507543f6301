#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "utils/app_exception.h"

// What a server answered: the status, the headers (names in lower case) and the body, raw and as
// JSON (undefined when the body is empty or not JSON).
struct HttpResponse {
    int statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray rawBody;
    QJsonValue body = QJsonValue(QJsonValue::Undefined);

    // The first header of that name (compared without case), or none.
    std::optional<QByteArray> header(const QByteArray& name) const;
    // The text under "message" when the body is a JSON object that holds one.
    std::optional<QString> bodyMessage() const;
    // The body as text: a JSON object or array in compact JSON, anything else as received.
    QString bodyText() const;
};

enum class HttpFailureKind {
    ConnectionTimeout,
    SendTimeout,
    ReceiveTimeout,
    BadCertificate,
    BadResponse,
    Cancelled,
    ConnectionError,
    Unknown,
};

// A failed call of an HTTP client. A status outside 200-299 is a BadResponse carrying the response;
// every other kind has no response. The message is the client's own description of the failure
// (never a token, key or signature); screens show AppErrorHandler::toUserMessage of it instead.
class HttpFailure : public AppException {
public:
    HttpFailure(HttpFailureKind kind, QString description, std::optional<HttpResponse> response = std::nullopt,
                bool tlsHandshakeFailed = false)
        : AppException(std::move(description)), m_kind(kind), m_response(std::move(response)),
          m_tlsHandshakeFailed(tlsHandshakeFailed) {}

    HttpFailureKind kind() const { return m_kind; }
    const std::optional<HttpResponse>& response() const { return m_response; }
    // The status of the response, or none when the server did not answer.
    std::optional<int> statusCode() const {
        return m_response ? std::optional<int>(m_response->statusCode) : std::nullopt;
    }
    // A connection error whose underlying cause was a failed TLS handshake.
    bool tlsHandshakeFailed() const { return m_tlsHandshakeFailed; }

private:
    HttpFailureKind m_kind;
    std::optional<HttpResponse> m_response;
    bool m_tlsHandshakeFailed;
};
