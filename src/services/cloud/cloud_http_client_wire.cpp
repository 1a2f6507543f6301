/*
 * Sends one HTTP/1.1 request over a new socket and parses the answer as its bytes come in.
 * exchangeOnce connects, and its signal handlers, run by a local event loop, write the request and
 * pass arriving bytes through the take lambda to an HttpAnswerReader. The reader is a state
 * machine: it cuts lines until the head ends, chooses a framing, then copies out body bytes until
 * it reaches Done or Failed, which it does not leave. The handlers share the outcome, the phase
 * and the finished flag, which is set before the socket is dropped so that the drop's own signals
 * change nothing. What the reader learned is copied into the outcome after the loop.
 */
#include "services/cloud/cloud_http_client_wire.h"

#include <QEventLoop>
#include <QIODevice>
#include <QSslError>
#include <QSslSocket>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <memory>

namespace {

// A status line, header field, chunk size or trailer field longer than this is no answer of a
// server that means well; nor is a head (all lines before the body) longer than the second.
constexpr qsizetype kLineLimit = 16 * 1024;
// The count is not reset between interim answers, so a long run of 1xx heads is bounded by it too.
constexpr qint64 kHeadLimit = 256 * 1024;

// 101 hands the connection to another protocol, so no further HTTP answer follows; it counts as
// the final one, and decideFraming gives it no body.
bool isInterim(int status) { return status >= 100 && status <= 199 && status != 101; }

// The values of every field of that name, split at commas, trimmed and lower-cased.
QList<QByteArray> listValues(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name) {
    QList<QByteArray> values;
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) != 0) continue;
        for (const QByteArray& part : value.split(',')) {
            const QByteArray item = part.trimmed().toLower();
            // Empty items are dropped: "a, ,b" gives two values, and a field without a value gives
            // none.
            if (!item.isEmpty()) values.append(item);
        }
    }
    return values;
}

bool allDigits(const QByteArray& text) {
    // Eighteen digits fit a qint64, whose maximum has nineteen, so the conversions after this
    // check cannot overflow.
    if (text.isEmpty() || text.size() > 18) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// ---- HttpAnswerReader ----

void HttpAnswerReader::feed(QByteArrayView bytes, QByteArray& body) {
    if (m_state == State::Done || m_state == State::Failed) return;
    m_pending.append(bytes);
    // Marks how far m_pending is consumed; the used bytes are removed once, after the loop,
    // instead of after each line.
    qsizetype at = 0;
    const auto lineState = [this] {
        return m_state == State::StatusLine || m_state == State::HeaderLine || m_state == State::ChunkSize ||
               m_state == State::ChunkEnd || m_state == State::Trailer;
    };
    while (m_state != State::Done && m_state != State::Failed) {
        if (lineState()) {
            const qsizetype end = m_pending.indexOf('\n', at);
            if (end < 0) {
                // Without this check a peer that never sends a line break would make m_pending
                // grow without bound.
                if (m_pending.size() - at > kLineLimit) m_state = State::Failed;
                break;
            }
            QByteArray text = m_pending.mid(at, end - at);
            // Line breaks count towards the head limit; chunk sizes and trailer fields do not,
            // since they come after m_headRead is set.
            if (!m_headRead) m_headBytes += end + 1 - at;
            at = end + 1;
            // A line ending in a bare "\n" is accepted as well as one ending in "\r\n".
            if (text.endsWith('\r')) text.chop(1);
            if (text.size() > kLineLimit || m_headBytes > kHeadLimit) {
                m_state = State::Failed;
                break;
            }
            line(text);
            continue;
        }
        if (m_state == State::UntilClose) {
            body.append(m_pending.constData() + at, m_pending.size() - at);
            at = m_pending.size();
            break;
        }
        // A body of known length, or the data of one chunk.
        const qint64 take = std::min<qint64>(m_remaining, m_pending.size() - at);
        // Nothing is left to copy, so the state stays as it is and the next feed goes on from
        // here.
        if (take <= 0) break;
        body.append(m_pending.constData() + at, take);
        at += take;
        m_remaining -= take;
        // A chunk still owes its line break, a body of known length does not. For
        // "5\r\nhello\r\n0\r\n\r\n" the states run ChunkSize, ChunkData, ChunkEnd, ChunkSize,
        // Trailer, Done, and body gains "hello".
        if (m_remaining == 0) m_state = m_state == State::LengthBody ? State::Done : State::ChunkEnd;
    }
    // While the answer is still open, what remains is at most an unfinished line, kept until its
    // end arrives.
    m_pending.remove(0, at);
    if (m_state == State::Done || m_state == State::Failed) m_pending.clear();
}

void HttpAnswerReader::connectionClosed() {
    // In other states nothing changes: a Length body with bytes missing stays in LengthBody, so
    // complete() and unreadable() are both false, which is how a cut answer shows.
    if (m_state == State::UntilClose) m_state = State::Done;
}

void HttpAnswerReader::line(const QByteArray& text) {
    switch (m_state) {
    case State::StatusLine: {
        // "HTTP/1.1 200 OK": the version, a space, three digits, and a reason that may be empty.
        if (!text.startsWith("HTTP/1.") || text.size() < 12 || text.at(8) != ' ' ||
            (text.size() > 12 && text.at(12) != ' ')) {
            m_state = State::Failed;
            return;
        }
        const QByteArray code = text.mid(9, 3);
        // toInt alone would also take a sign or leading blanks, such as "+20".
        if (!allDigits(code)) {
            m_state = State::Failed;
            return;
        }
        m_status = code.toInt();
        // Drops the fields of an interim answer that came before this status line.
        m_headers.clear();
        m_state = State::HeaderLine;
        return;
    }
    case State::HeaderLine:
        if (text.isEmpty())
            headEnded();
        else
            headerLine(text);
        return;
    case State::ChunkSize: chunkSizeLine(text); return;
    case State::ChunkEnd:
        // The data of a chunk ends with its line break, nothing else.
        m_state = text.isEmpty() ? State::ChunkSize : State::Failed;
        return;
    case State::Trailer:
        // Trailer fields carry nothing this client reads; the blank line ends the answer.
        if (text.isEmpty()) m_state = State::Done;
        return;
    default: return;
    }
}

// Expects a non-empty text, since it looks at the first character; line() sends the empty line to
// headEnded instead.
void HttpAnswerReader::headerLine(const QByteArray& text) {
    if (text.front() == ' ' || text.front() == '\t') {
        // A folded continuation of the field before it.
        if (m_headers.isEmpty()) {
            m_state = State::Failed;
            return;
        }
        // "X: a" followed by "  b" becomes the single value "a b".
        m_headers.last().second += ' ' + text.trimmed();
        return;
    }
    const qsizetype colon = text.indexOf(':');
    const QByteArray name = colon > 0 ? text.left(colon) : QByteArray();
    // A missing colon or one at the start leaves the name empty and fails here, as does a blank
    // before the colon ("Content-Length : 5").
    if (name.isEmpty() || name.contains(' ') || name.contains('\t')) {
        m_state = State::Failed;
        return;
    }
    m_headers.append(qMakePair(name, text.mid(colon + 1).trimmed()));
}

void HttpAnswerReader::headEnded() {
    if (isInterim(m_status)) {
        // m_headRead stays false, so the caller does not yet decide anything from this status.
        m_state = State::StatusLine;
        return;
    }
    // Set before the framing is decided, so the status and headers are reported even when the
    // framing is then refused.
    m_headRead = true;
    if (!decideFraming()) {
        m_state = State::Failed;
        return;
    }
    switch (m_framing) {
    case Framing::None: m_state = State::Done; break;
    case Framing::Length:
        m_remaining = m_announced;
        // An empty body must end here: feed leaves its loop when there is nothing to take and
        // would never reach Done.
        m_state = m_remaining == 0 ? State::Done : State::LengthBody;
        break;
    case Framing::Chunked: m_state = State::ChunkSize; break;
    case Framing::UntilClose: m_state = State::UntilClose; break;
    }
}

// The order of the tests matters: a request or status without a body wins over any field, and
// Transfer-Encoding wins over Content-Length. False means that the framing is refused.
bool HttpAnswerReader::decideFraming() {
    if (m_headRequest || m_status == 204 || m_status == 304 || m_status < 200) {
        m_framing = Framing::None;
        return true;
    }
    const QList<QByteArray> codings = listValues(m_headers, "Transfer-Encoding");
    if (!codings.isEmpty()) {
        // Nothing asks for other codings, and a body in one could not be read.
        if (codings != QList<QByteArray>{"chunked"}) return false;
        m_framing = Framing::Chunked;
        return true;
    }
    const QList<QByteArray> lengths = listValues(m_headers, "Content-Length");
    if (!lengths.isEmpty()) {
        // Repeated lengths pass when their texts are equal: "5, 5" gives 5, while "5, 6" fails,
        // and so does "05, 5".
        for (const QByteArray& length : lengths)
            if (!allDigits(length) || length != lengths.first()) return false;
        m_announced = lengths.first().toLongLong();
        m_framing = Framing::Length;
        return true;
    }
    m_framing = Framing::UntilClose;
    return true;
}

void HttpAnswerReader::chunkSizeLine(const QByteArray& text) {
    // The size in hex, then perhaps extensions after ";", which carry nothing for this client.
    const qsizetype semicolon = text.indexOf(';');
    const QByteArray digits = (semicolon < 0 ? text : text.left(semicolon)).trimmed();
    // Fifteen hex digits are 60 bits and fit a qint64; sixteen might not.
    const bool hex = !digits.isEmpty() && digits.size() <= 15 && std::all_of(digits.begin(), digits.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    if (!hex) {
        m_state = State::Failed;
        return;
    }
    // "1a;x=y" gives 26.
    m_remaining = digits.toLongLong(nullptr, 16);
    m_state = m_remaining == 0 ? State::Trailer : State::ChunkData;
}

// ---- one exchange ----

namespace {

QByteArray hostField(const QUrl& url) {
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 address has colons of its own; the brackets keep them apart from the port.
    if (host.contains(':')) host = '[' + host + ']';
    const int defaultPort = url.scheme() == QStringLiteral("https") ? 443 : 80;
    if (url.port() != -1 && url.port() != defaultPort) host += ':' + QByteArray::number(url.port());
    return host;
}

QByteArray requestHead(const WireRequest& request) {
    // What remains is the path with its query, still percent-encoded.
    QByteArray target = request.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty()) target = "/";
    QByteArray head = request.method + ' ' + target + " HTTP/1.1\r\n";
    head += "Host: " + hostField(request.url) + "\r\n";
    for (const auto& [name, value] : request.headers) head += name + ": " + value + "\r\n";
    // A body, or a method that is expected to carry one, says its length; an answer on a new
    // connection per request needs no keep-alive.
    if (request.body || request.method == "POST" || request.method == "PUT" || request.method == "PATCH")
        head += "Content-Length: " + QByteArray::number(request.body ? request.body->size() : 0) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

} // namespace

WireOutcome exchangeOnce(const WireRequest& request, const WireLimits& limits, QIODevice* sink,
                         const std::function<void(qint64, qint64)>& progress,
                         const std::function<void(QObject*, std::function<void()>)>& attachCancel) {
    WireOutcome outcome;
    const bool tls = request.url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
    if (!tls && request.url.scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) != 0) {
        // No socket exists yet, so this return comes without any call to attachCancel.
        outcome.connectionFailed = true;
        outcome.connectionError = QStringLiteral("Protocol \"%1\" is unknown").arg(request.url.scheme());
        return outcome;
    }

    enum class Phase { Connecting, Sending, Receiving } phase = Phase::Connecting;
    HttpAnswerReader reader(request.method == "HEAD");
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // However the server paces its bytes, the call ends here.
    QTimer whole;
    whole.setSingleShot(true);
    QStringList tlsErrors;
    qint64 received = 0;
    bool finished = false;
    bool toSink = false;

    // Destroyed before the loop and the state its handlers touch; a queued cancellation goes with it.
    std::unique_ptr<QTcpSocket> socket = tls ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
    const auto finish = [&] {
        finished = true;
        timer.stop();
        whole.stop();
        loop.quit();
    };
    // Starting a running timer begins its time anew, so the send and receive limits measure
    // silence between steps, not the whole phase. No value means no limit and also stops the limit
    // of the phase before.
    const auto arm = [&](const std::optional<int>& ms) {
        if (ms)
            timer.start(*ms);
        else
            timer.stop();
    };
    const auto enterReceiving = [&] {
        phase = Phase::Receiving;
        arm(limits.receiveMs);
    };
    // Ends the exchange and drops the connection; what the drop signals is no longer heard.
    const auto stop = [&] {
        // finish() has to come first: abort() can emit disconnected at once, and closed() then
        // returns because finished is set.
        finish();
        socket->abort();
    };
    const auto timeOut = [&] {
        // Both timers end here, so the total limit is also reported as the timeout of the phase it
        // struck in.
        outcome.timedOut = phase == Phase::Connecting ? HttpFailureKind::ConnectionTimeout
                           : phase == Phase::Sending  ? HttpFailureKind::SendTimeout
                                                      : HttpFailureKind::ReceiveTimeout;
        stop();
    };
    QObject::connect(&timer, &QTimer::timeout, &loop, timeOut);
    QObject::connect(&whole, &QTimer::timeout, &loop, timeOut);

    const auto take = [&](const QByteArray& bytes) {
        if (finished || bytes.isEmpty()) return;
        // One feed can bring the end of the head together with body bytes, so the destination is
        // settled before the piece is handled.
        const bool before = reader.headRead();
        QByteArray piece;
        reader.feed(bytes, piece);
        if (!before && reader.headRead()) {
            toSink = sink && reader.status() >= 200 && reader.status() <= 299;
            // An announced size beyond what the call keeps fails at once, before any byte is read.
            if (!toSink && reader.announcedLength() > limits.maxBodyBytes) {
                outcome.oversized = true;
                stop();
                return;
            }
        }
        if (!piece.isEmpty()) {
            received += piece.size();
            if (toSink) {
                // A short write counts as a failure too; what the sink already took stays there.
                if (sink->write(piece) != piece.size()) {
                    outcome.sinkFailed = true;
                    stop();
                    return;
                }
            } else if (outcome.body.size() + piece.size() > limits.maxBodyBytes) {
                // Bodies without an announced length are bounded here. With a limit of 100, 90
                // bytes held and 20 arriving, the exchange ends and outcome.body keeps the 90.
                outcome.oversized = true;
                stop();
                return;
            } else {
                outcome.body += piece;
            }
            if (progress && toSink) progress(received, reader.announcedLength());
        }
        // Tested last, so body bytes decoded in this feed are delivered even when the answer ends
        // or fails in the same feed.
        if (reader.complete() || reader.unreadable()) stop();
    };
    const auto closed = [&] {
        if (finished) return;
        // Bytes still buffered must reach the reader before it hears of the close, or an answer
        // read up to the close would count as whole without its last part.
        take(socket->readAll());
        if (finished) return;
        reader.connectionClosed();
        finish();
    };

    const auto writeRequest = [&] {
        phase = Phase::Sending;
        arm(limits.sendMs);
        QByteArray bytes = requestHead(request);
        if (request.body) bytes += *request.body;
        // write() only queues the bytes; the bytesWritten handler follows their departure.
        socket->write(bytes);
    };
    QObject::connect(socket.get(), &QAbstractSocket::bytesWritten, &loop, [&](qint64) {
        // An answer may begin before the request is fully written; late write signals must not
        // bring the send limit back.
        if (phase != Phase::Sending) return;
        // With TLS, bytesToWrite() covers the plain bytes not yet encrypted; the encrypted ones
        // may still wait for the network.
        const bool sealedPending =
            tls && static_cast<QSslSocket*>(socket.get())->encryptedBytesToWrite() > 0;
        if (socket->bytesToWrite() == 0 && !sealedPending)
            enterReceiving();
        else
            arm(limits.sendMs);
    });
    QObject::connect(socket.get(), &QIODevice::readyRead, &loop, [&] {
        if (finished) return;
        enterReceiving();
        take(socket->readAll());
    });
    QObject::connect(socket.get(), &QAbstractSocket::disconnected, &loop, closed);
    QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
        if (finished) return;
        // The server closing is the expected end after "Connection: close", so it is no failure by
        // itself.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            closed();
            return;
        }
        // Bytes that came before the error may complete the answer, and then the error no longer
        // counts.
        take(socket->readAll());
        if (finished) return;
        outcome.connectionFailed = true;
        outcome.tlsHandshakeFailed = error == QAbstractSocket::SslHandshakeFailedError;
        outcome.connectionError = outcome.tlsHandshakeFailed && !tlsErrors.isEmpty()
                                      ? QStringLiteral("SSL handshake failed: ") + tlsErrors.join(QStringLiteral(", "))
                                      : socket->errorString();
        stop();
    });

    const QString host = request.url.host();
    if (tls) {
        auto* secure = static_cast<QSslSocket*>(socket.get());
        // The system's certificate checks decide; a certificate they refuse ends the handshake.
        QObject::connect(secure, &QSslSocket::sslErrors, &loop, [&](const QList<QSslError>& errors) {
            // Kept for the errorOccurred handler, which puts these texts into connectionError if
            // the handshake fails.
            for (const QSslError& e : errors) tlsErrors.append(e.errorString());
        });
        QObject::connect(secure, &QSslSocket::encrypted, &loop, writeRequest);
        secure->connectToHostEncrypted(host, quint16(request.url.port(443)));
    } else {
        QObject::connect(socket.get(), &QAbstractSocket::connected, &loop, writeRequest);
        socket->connectToHost(host, quint16(request.url.port(80)));
    }
    if (attachCancel)
        attachCancel(socket.get(), [&] {
            outcome.cancelled = true;
            stop();
        });

    // The phase stays Connecting until writeRequest runs, so for https this limit includes the TLS
    // handshake.
    arm(limits.connectMs);
    // QTimer takes an int: a negative remainder becomes 0 and expires on the loop's first turns,
    // and 3000000000 becomes 2147483647.
    if (limits.totalMs) whole.start(int(std::clamp<qint64>(*limits.totalMs, 0, std::numeric_limits<int>::max())));
    // A quit() before exec() would be lost, so an exchange already ended, for example by a
    // cancellation made while attachCancel ran, must not enter the loop. Only user input is held
    // back meanwhile; other events of this thread still run, so its objects can be called during
    // the exchange.
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();
    whole.stop();
    // Let go of the cancel token while the connection still exists, and hear nothing of its end.
    if (attachCancel) attachCancel(nullptr, {});
    QObject::disconnect(socket.get(), nullptr, &loop, nullptr);
    socket->abort();

    // Copied however the exchange ended, so a timeout or cancellation after the head still reports
    // the status and headers.
    outcome.headRead = reader.headRead();
    outcome.complete = reader.complete();
    outcome.unreadable = reader.unreadable();
    outcome.status = reader.status();
    outcome.headers = reader.headers();
    return outcome;
}
