#pragma once

// The program's one HTTP client, for the cloud, the LAN peers and the sign-in's health bar. One
// exchange is one request and its whole answer; whether an answer arrived whole is decided by its
// framing (its full length, or its last chunk), so a cut answer is never taken for a short one.
// Connections are kept alive per host between exchanges, from any thread.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <optional>

#include "utils/http_failure.h"

class QIODevice;

using HttpHeaderList = QList<QPair<QByteArray, QByteArray>>;

// One request as it is sent. Host, Content-Length, Transfer-Encoding and Connection are the
// transport's own and dropped from `headers`; the others go as given, in order.
struct HttpExchangeRequest {
    QUrl url;
    QByteArray method = "GET";
    HttpHeaderList headers;
    std::optional<QByteArray> body;
};

// Limits of one exchange in milliseconds (none: no limit): connect the opening of the connection
// (TLS included), send the longest stall while the request is written, receive the longest silence
// while the answer arrives, total the whole exchange.
struct HttpExchangeLimits {
    std::optional<int> connectMs;
    std::optional<int> sendMs;
    std::optional<int> receiveMs;
    std::optional<qint64> totalMs;
    // The largest body kept in memory; a 2xx answer written to a sink is not bounded by it.
    qint64 maxBodyBytes = 0;
};

// What one exchange came to.
struct HttpExchangeOutcome {
    // A header name or value held a line break (or the name was empty or held a colon): nothing was
    // sent.
    bool refusedHeader = false;
    std::optional<HttpFailureKind> timedOut;
    bool oversized = false;
    bool sinkFailed = false;
    bool cancelled = false;
    // No answer, or an answer broken off by the connection; `connectionError` says why.
    bool connectionFailed = false;
    QString connectionError;
    bool tlsHandshakeFailed = false;
    // What came back is not an HTTP answer.
    bool unreadable = false;
    // The status line and the header fields of the final answer arrived.
    bool headRead = false;
    // The answer arrived whole by its framing.
    bool complete = false;
    int status = 0;
    // As they arrived, of the final answer (interim 1xx answers are passed over).
    HttpHeaderList headers;
    // The body of an answer kept in memory (all but a 2xx written to the sink).
    QByteArray body;
};

struct HttpExchangeHooks {
    // A 2xx answer's body is written here when set.
    QIODevice* sink = nullptr;
    // Told the body's bytes so far and its announced total (-1 when none).
    std::function<void(qint64, qint64)> progress;
    // Polled while the exchange waits; true stops it as cancelled.
    const std::atomic<bool>* cancelled = nullptr;
    // The program's close, polled alike: true stops the exchange as cancelled, and one begun after
    // it sends nothing.
    const std::atomic<bool>* closing = nullptr;
};

// Sends `request` and reads its answer, blocking the calling thread (never the GUI thread). TLS
// checks the server by the system's trust store; no proxy of the environment is used; redirects are
// answers like any other (the caller decides whether to follow one). Never throws.
HttpExchangeOutcome httpExchange(const HttpExchangeRequest& request, const HttpExchangeLimits& limits,
                                 const HttpExchangeHooks& hooks = {});

// A header name or value that would change what goes on the wire: a CR or LF anywhere, an empty
// name or a name with a colon or white space.
bool isUnsafeHeader(const QByteArray& name, const QByteArray& value);

// The authorities a server's certificate is checked against, in place of the system's trust store,
// until called again with none. For tests that serve TLS with a certificate of their own.
void setTrustedAuthoritiesForTesting(std::optional<QByteArray> pem);
