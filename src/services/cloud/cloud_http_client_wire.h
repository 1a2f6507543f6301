#pragma once

// The cloud client's own HTTP/1.1 exchange: one request written on a fresh connection and its
// answer read as its framing says. The client needs to know whether an answer arrived whole, and a
// chunked one is whole only with its terminating chunk, so the answer is read here byte by byte.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "utils/http_failure.h"

class QIODevice;
class QObject;

// Reads one HTTP/1.1 answer from the bytes of its connection as they arrive: the status line, the
// header fields, then the body by its Content-Length, by chunks (whole only once the zero-size
// chunk and the blank line after its trailer fields came) or up to the close of the connection.
// Interim answers (1xx) are passed over.
class HttpAnswerReader {
public:
    enum class Framing { None, Length, Chunked, UntilClose };

    // An answer to HEAD announces a body it does not carry.
    explicit HttpAnswerReader(bool headRequest = false) : m_headRequest(headRequest) {}

    // Takes the next bytes of the connection; the body's bytes among them (without the chunk
    // framing) are appended to `body`. Bytes after a whole answer are ignored.
    void feed(QByteArrayView bytes, QByteArray& body);
    // The connection closed: an answer read up to the close is then whole, any other is cut.
    void connectionClosed();

    // The status line and the header fields have arrived.
    bool headRead() const { return m_headRead; }
    bool complete() const { return m_state == State::Done; }
    // What arrived is not an HTTP answer (or one framed in a way this reader does not take).
    bool unreadable() const { return m_state == State::Failed; }
    int status() const { return m_status; }
    // In the order and with the names as they arrived.
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return m_headers; }
    Framing framing() const { return m_framing; }
    // The announced body length of a Length-framed answer, else -1.
    qint64 announcedLength() const { return m_framing == Framing::Length ? m_announced : -1; }

private:
    enum class State { StatusLine, HeaderLine, LengthBody, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClose,
                       Done, Failed };
    void line(const QByteArray& text);
    void headerLine(const QByteArray& text);
    void headEnded();
    void chunkSizeLine(const QByteArray& text);
    bool decideFraming();

    bool m_headRequest;
    State m_state = State::StatusLine;
    QByteArray m_pending;
    qint64 m_headBytes = 0;
    bool m_headRead = false;
    int m_status = 0;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    Framing m_framing = Framing::None;
    qint64 m_announced = -1;
    qint64 m_remaining = 0;
};

// One request as it goes on the connection.
struct WireRequest {
    QUrl url;
    QByteArray method;
    // Sent as given, after Host; Content-Length (and Connection) are the exchange's own.
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
};

// Limits of one exchange, in milliseconds (none: no limit), as HttpTimeouts describes them; the
// total is what is left of the whole call's limit.
struct WireLimits {
    std::optional<int> connectMs;
    std::optional<int> sendMs;
    std::optional<int> receiveMs;
    std::optional<qint64> totalMs;
    // The largest body kept in memory; a 2xx answer written to a sink is not bounded here.
    qint64 maxBodyBytes = 0;
};

// What one exchange came to.
struct WireOutcome {
    std::optional<HttpFailureKind> timedOut;
    bool oversized = false;
    bool sinkFailed = false;
    bool cancelled = false;
    // The connection failed (no answer, or an answer broken off by it); its description.
    bool connectionFailed = false;
    QString connectionError;
    bool tlsHandshakeFailed = false;
    // The answer's framing or head could not be read.
    bool unreadable = false;
    bool headRead = false;
    bool complete = false;
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    // The body of an answer kept in memory (all but a 2xx written to the sink).
    QByteArray body;
};

// Writes `request` on a new connection (TLS for https, with the system's default configuration
// and its certificate checks) and reads the answer. The body of a 2xx answer goes to `sink` when
// there is one, with `progress` told of the bytes so far and the announced total (-1 when none).
// `attachCancel` is given the object and the function that stop the exchange in its own thread,
// and a null object once they are gone.
// Runs a local event loop on the calling thread until the answer is whole, or fails.
WireOutcome exchangeOnce(const WireRequest& request, const WireLimits& limits, QIODevice* sink,
                         const std::function<void(qint64, qint64)>& progress,
                         const std::function<void(QObject*, std::function<void()>)>& attachCancel);
