#include "utils/http_transport.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <cerrno>
#include <curl/curl.h>
#include <set>
#include <sys/socket.h>
#include <type_traits>
#include <unistd.h>

namespace {

// A head this long is not an answer any of our servers give; it is refused rather than kept.
constexpr qint64 kHeadLimit = 256 * 1024;
// How long the exchange sleeps between looks at its limits and the cancel flag.
constexpr int kPollMs = 25;

QMutex& trustMutex() {
    static QMutex mutex;
    return mutex;
}

std::optional<QByteArray>& trustOverride() {
    static std::optional<QByteArray> pem;
    return pem;
}

// libcurl is started once, at the first call; a library that cannot start fails each call as a
// connection failure that says why, instead of the program.
struct CurlLoad {
    QString failure; // why the library could not be started, or empty
};

const CurlLoad& curlLoad() {
    static const CurlLoad load = [] {
        CurlLoad out;
        const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (rc != CURLE_OK) out.failure = QString::fromUtf8(curl_easy_strerror(rc));
        return out;
    }();
    return load;
}

// Whether a byte, or the end, waits on an idle connection: whatever a server sent after its last
// answer (a 408 before it closed, or bytes past the answer's framing). Such a connection holds no
// answer to the next call, only something that would be taken for one.
bool hasLeftovers(curl_socket_t socket) {
    char byte = 0;
    const ssize_t n = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// Each thread keeps one multi handle: its connection cache holds the connections that stayed
// open after an answer, so the next call to the same host and port reuses one (and its TLS
// session) instead of opening another. The thread opens and closes their sockets itself, so that
// before a call it can see which idle ones hold leftovers.
class ThreadConnections {
public:
    ThreadConnections() : m_multi(curl_multi_init()) {
        curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, 16L);
    }
    ~ThreadConnections() { curl_multi_cleanup(m_multi); }
    ThreadConnections(const ThreadConnections&) = delete;
    ThreadConnections& operator=(const ThreadConnections&) = delete;
    CURLM* multi() const { return m_multi; }

    // Every connection is idle between this thread's calls: each one holding leftovers is shut,
    // so the library finds it dead and opens another. Says whether one was shut now (one shut
    // before waits, shut, for the library to let it go).
    bool shutSpoiltConnections() {
        bool any = false;
        for (curl_socket_t socket : m_sockets)
            if (!m_shut.count(socket) && hasLeftovers(socket)) {
                ::shutdown(socket, SHUT_RDWR);
                m_shut.insert(socket);
                any = true;
            }
        return any;
    }

    static curl_socket_t open(void* self, curlsocktype, curl_sockaddr* address) {
        const int socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (socket < 0) return CURL_SOCKET_BAD;
        auto* connections = static_cast<ThreadConnections*>(self);
        connections->m_sockets.insert(socket);
        connections->m_shut.erase(socket);
        return socket;
    }
    static int close(void* self, curl_socket_t socket) {
        auto* connections = static_cast<ThreadConnections*>(self);
        connections->m_sockets.erase(socket);
        connections->m_shut.erase(socket);
        return ::close(socket);
    }

private:
    // Before the multi handle, so it outlives the closing of the last connections.
    std::set<curl_socket_t> m_sockets;
    std::set<curl_socket_t> m_shut;
    CURLM* m_multi;
};

ThreadConnections& threadConnections() {
    thread_local ThreadConnections connections;
    return connections;
}

struct Transfer {
    const HttpExchangeLimits* limits = nullptr;
    const HttpExchangeHooks* hooks = nullptr;
    HttpExchangeOutcome* out = nullptr;
    CURL* easy = nullptr;
    qint64 bodySize = 0;
    QElapsedTimer sinceActivity;
    bool connected = false;
    bool sent = false;
    qint64 headBytes = 0;
    int headStatus = 0;
    HttpHeaderList headHeaders;
    bool bodyDecided = false;
    bool toSink = false;
    qint64 received = 0;
    curl_off_t lastUp = -1;
    curl_off_t lastDown = -1;
    // The request takes no body in answer (HEAD).
    bool noBodyAsked = false;
    ThreadConnections* connections = nullptr;
    // A kept connection was found holding leftovers before the request went: the call is to be
    // sent again on a new one.
    bool spoiltConnection = false;
    // The head being read: the next line is a status line; the framing fields met so far.
    bool statusExpected = true;
    int lengthFields = 0;
    int encodingFields = 0;
    qint64 announced = -1;

    void active() { sinceActivity.restart(); }
};

bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    for (const char* p = "!#$%&'*+-.^_`|~"; *p; ++p)
        if (c == *p) return true;
    return false;
}

bool allDigits(const QByteArray& text) {
    if (text.isEmpty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// "HTTP/1.x NNN" with an optional reason: the only status line an HTTP/1.1 exchange has.
std::optional<int> statusOf(const QByteArray& line) {
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || line[7] < '0' || line[7] > '9' || line[8] != ' ') return {};
    const QByteArray code = line.mid(9, 3);
    if (!allDigits(code) || code[0] == '0') return {};
    if (line.size() > 12 && line[12] != ' ') return {};
    return code.toInt();
}

// Optional white space, as a field value is surrounded by.
QByteArray withoutSpace(const QByteArray& text) {
    qsizetype from = 0, to = text.size();
    while (from < to && (text[from] == ' ' || text[from] == '\t')) ++from;
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
    return text.mid(from, to - from);
}

// Each line of the head as it came. An answer is read only when its framing has one plain reading:
// a line with a NUL or a lone CR, a folded line, a field name that is no token, a status line that
// is not HTTP/1.x, more than one length or a length that is not all digits, a transfer coding
// other than "chunked" alone, or a length beside a coding, refuse it whole, however its bytes were
// split when they came.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    t->active();
    t->headBytes += qint64(length);
    const auto refuse = [t] {
        t->out->unreadable = true;
        return size_t(0);
    };
    if (t->headBytes > kHeadLimit) return refuse();
    QByteArray line = QByteArray(data, qsizetype(length));
    if (line.endsWith("\r\n"))
        line.chop(2);
    else if (line.endsWith('\n'))
        line.chop(1);
    if (line.contains('\0') || line.contains('\r')) return refuse();
    // The trailer of a chunked answer comes after its head: its fields say nothing of the framing.
    const bool trailer = t->out->headRead;
    if (t->statusExpected && !trailer) {
        const std::optional<int> status = statusOf(line);
        if (!status) return refuse();
        // A new answer begins: an interim one's fields are not the final answer's.
        t->statusExpected = false;
        t->headStatus = *status;
        t->headHeaders.clear();
        t->lengthFields = 0;
        t->encodingFields = 0;
        t->announced = -1;
        return length;
    }
    if (line.isEmpty()) {
        if (trailer) return length;
        if (t->headStatus < 200) {
            t->statusExpected = true;
            return length;
        }
        if (t->lengthFields > 0 && t->encodingFields > 0) return refuse();
        t->out->headRead = true;
        t->out->status = t->headStatus;
        t->out->headers = t->headHeaders;
        // An announced size beyond what the call keeps fails now, not once the bytes have come.
        const bool bodyFollows = !t->noBodyAsked && t->headStatus != 204 && t->headStatus != 304;
        const bool toSink = t->hooks->sink && t->headStatus >= 200 && t->headStatus <= 299;
        if (bodyFollows && !toSink && t->announced > t->limits->maxBodyBytes) {
            t->out->oversized = true;
            return 0;
        }
        return length;
    }
    if (line.startsWith(' ') || line.startsWith('\t')) return refuse();
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return refuse();
    const QByteArray name = line.left(colon);
    if (!std::all_of(name.begin(), name.end(), isTokenChar)) return refuse();
    const QByteArray value = withoutSpace(line.mid(colon + 1));
    if (trailer) return length;
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
        // Eighteen digits are beyond any cap; more could overflow.
        if (++t->lengthFields > 1 || !allDigits(value) || value.size() > 18) return refuse();
        t->announced = value.toLongLong();
    } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
        if (++t->encodingFields > 1 || value.compare("chunked", Qt::CaseInsensitive) != 0) return refuse();
    }
    t->headHeaders.append({name, value});
    return length;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    t->active();
    HttpExchangeOutcome& out = *t->out;
    if (!t->bodyDecided) {
        t->bodyDecided = true;
        t->toSink = t->hooks->sink && out.status >= 200 && out.status <= 299;
    }
    t->received += qint64(length);
    if (t->toSink) {
        if (t->hooks->sink->write(data, qint64(length)) != qint64(length)) {
            out.sinkFailed = true;
            return 0;
        }
        if (t->hooks->progress) {
            curl_off_t total = -1;
            curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
            t->hooks->progress(t->received, total >= 0 ? qint64(total) : -1);
        }
        return length;
    }
    if (out.body.size() + qint64(length) > t->limits->maxBodyBytes) {
        out.oversized = true;
        return 0;
    }
    out.body.append(data, qsizetype(length));
    return length;
}

int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    if (dlnow != t->lastDown || ulnow != t->lastUp) {
        t->lastDown = dlnow;
        t->lastUp = ulnow;
        t->active();
    }
    if (t->connected && !t->sent && ulnow >= t->bodySize) {
        t->sent = true;
        t->active();
    }
    return 0;
}

int onConnected(void* user, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    t->connected = true;
    t->active();
    // A kept connection that took leftovers since the call began holds no answer to this request:
    // nothing is sent on it.
    long opened = 0;
    curl_easy_getinfo(t->easy, CURLINFO_NUM_CONNECTS, &opened);
    if (opened == 0 && t->connections->shutSpoiltConnections()) {
        t->spoiltConnection = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

HttpFailureKind phaseTimeout(const Transfer& t) {
    if (!t.connected) return HttpFailureKind::ConnectionTimeout;
    return t.sent ? HttpFailureKind::ReceiveTimeout : HttpFailureKind::SendTimeout;
}

bool isTlsFailure(CURLcode code) {
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED: return true;
    default: return false;
    }
}

// What the person at the counter is told when no answer came; never empty.
QString connectionDescription(CURLcode code, const QString& host, const char* detail) {
    const QString why = detail && *detail ? QString::fromUtf8(detail) : QString::fromUtf8(curl_easy_strerror(code));
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("The server's address %1 could not be found (%2).").arg(host, why);
    case CURLE_COULDNT_CONNECT: return QStringLiteral("Could not connect to %1 (%2).").arg(host, why);
    case CURLE_SEND_ERROR: return QStringLiteral("The connection to %1 broke while the request was sent (%2).").arg(host, why);
    case CURLE_RECV_ERROR: return QStringLiteral("The connection to %1 broke while the answer came (%2).").arg(host, why);
    default:
        if (isTlsFailure(code))
            return QStringLiteral("The secure connection to %1 could not be set up (%2).").arg(host, why);
        return QStringLiteral("The call to %1 failed (%2).").arg(host, why);
    }
}

curl_slist* requestHeaders(const HttpExchangeRequest& request) {
    curl_slist* list = nullptr;
    bool accept = false;
    bool contentType = false;
    const auto framing = [](const QByteArray& name) {
        for (const char* own : {"Host", "Content-Length", "Transfer-Encoding", "Connection", "Expect"})
            if (name.compare(own, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    for (const auto& [name, value] : request.headers) {
        if (framing(name)) continue;
        accept = accept || name.compare("Accept", Qt::CaseInsensitive) == 0;
        contentType = contentType || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
        // "Name;" is how an empty value is sent; "Name:" alone would drop the header.
        list = curl_slist_append(list, (value.isEmpty() ? name + ";" : name + ": " + value).constData());
    }
    // Only what the caller set goes: no default Accept, no form type for a body, no wait for 100.
    if (!accept) list = curl_slist_append(list, "Accept:");
    if (!contentType) list = curl_slist_append(list, "Content-Type:");
    list = curl_slist_append(list, "Expect:");
    return list;
}

void setMethod(CURL* easy, const HttpExchangeRequest& request) {
    const QByteArray method = request.method.toUpper();
    if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.body) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body->size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body->constData());
        if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
    } else if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
    }
}

void classify(CURLcode code, const Transfer& t, const QString& host, const char* detail) {
    HttpExchangeOutcome& out = *t.out;
    if (code == CURLE_OK) {
        out.complete = out.headRead;
        if (!out.headRead) out.unreadable = true;
        return;
    }
    if (out.oversized || out.sinkFailed || out.cancelled || out.timedOut || out.unreadable) return;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: out.timedOut = phaseTimeout(t); return;
    // Not HTTP, or HTTP framed in a way no answer of ours is (a giant head among them).
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_OUT_OF_MEMORY:
    // Reached, and closed before a byte of answer: the server is there, its answer is not.
    case CURLE_GOT_NOTHING: out.unreadable = true; return;
    default: break; // CURLE_PARTIAL_FILE among them: the head came, the body was cut
    }
    // A chunk whose size is no number is a broken answer, not a cut one.
    if (code == CURLE_RECV_ERROR && out.headRead && detail && QByteArray(detail).contains("chunked-encoding")) {
        out.unreadable = true;
        return;
    }
    if (out.unreadable || out.headRead) return;
    out.connectionFailed = true;
    out.tlsHandshakeFailed = isTlsFailure(code);
    out.connectionError = connectionDescription(code, host, detail);
}

} // namespace

void setTrustedAuthoritiesForTesting(std::optional<QByteArray> pem) {
    QMutexLocker lock(&trustMutex());
    trustOverride() = std::move(pem);
}

bool isUnsafeHeader(const QByteArray& name, const QByteArray& value) {
    if (name.isEmpty()) return true;
    for (const char c : name)
        if (c == ':' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0') return true;
    for (const char c : value)
        if (c == '\r' || c == '\n' || c == '\0') return true;
    return false;
}

namespace {

// One sending of the request and the reading of its answer; `fresh` opens a new connection.
// Tells whether the kept connection it was given held leftovers, in which case nothing was sent.
bool exchangeOnce(const HttpExchangeRequest& request, const HttpExchangeLimits& limits,
                  const HttpExchangeHooks& hooks, bool fresh, const QElapsedTimer& elapsed,
                  HttpExchangeOutcome& out);

} // namespace

HttpExchangeOutcome httpExchange(const HttpExchangeRequest& request, const HttpExchangeLimits& limits,
                                 const HttpExchangeHooks& hooks) {
    HttpExchangeOutcome out;
    for (const auto& [name, value] : request.headers)
        if (isUnsafeHeader(name, value)) {
            out.refusedHeader = true;
            return out;
        }
    const QString scheme = request.url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) {
        out.connectionFailed = true;
        out.connectionError = QStringLiteral("Protocol \"%1\" is unknown.").arg(request.url.scheme());
        return out;
    }
    if (const QString& failure = curlLoad().failure; !failure.isEmpty()) {
        out.connectionFailed = true;
        out.connectionError =
            QStringLiteral("The program's network library could not be started (%1).").arg(failure);
        return out;
    }
    if (hooks.closing && hooks.closing->load()) {
        out.cancelled = true;
        return out;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    // Once more on a new connection when the kept one held bytes no request had asked for.
    if (exchangeOnce(request, limits, hooks, false, elapsed, out)) {
        out = HttpExchangeOutcome();
        exchangeOnce(request, limits, hooks, true, elapsed, out);
    }
    return out;
}

namespace {

bool exchangeOnce(const HttpExchangeRequest& request, const HttpExchangeLimits& limits,
                  const HttpExchangeHooks& hooks, bool fresh, const QElapsedTimer& elapsed,
                  HttpExchangeOutcome& out) {
    ThreadConnections& connections = threadConnections();
    // What came on an idle connection since the last call is seen now, before the library picks one.
    connections.shutSpoiltConnections();
    Transfer t;
    t.connections = &connections;
    t.noBodyAsked = request.method.toUpper() == "HEAD";
    t.limits = &limits;
    t.hooks = &hooks;
    t.out = &out;
    t.bodySize = request.body ? request.body->size() : 0;
    CURL* easy = curl_easy_init();
    t.easy = easy;
    char detail[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = requestHeaders(request);
    const QByteArray url = request.url.toEncoded();

    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The shop's calls go where they are addressed; a proxy named in the environment is not ours.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, onConnected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &t);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &ThreadConnections::open);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &connections);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &ThreadConnections::close);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, &connections);
    if (fresh) curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    {
        QMutexLocker lock(&trustMutex());
        if (const auto& pem = trustOverride()) {
            curl_blob blob{const_cast<char*>(pem->constData()), size_t(pem->size()), CURL_BLOB_COPY};
            curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        }
    }
    if (limits.connectMs) curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(1, *limits.connectMs)));
    setMethod(easy, request);

    CURLM* multi = connections.multi();
    curl_multi_add_handle(multi, easy);
    t.sinceActivity.start();
    CURLcode code = CURLE_OK;
    bool done = false;
    while (!done) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                code = message->data.result;
                done = true;
            }
        if (done || out.oversized || out.sinkFailed || out.unreadable) break;
        if ((hooks.cancelled && hooks.cancelled->load()) || (hooks.closing && hooks.closing->load())) {
            out.cancelled = true;
            break;
        }
        const qint64 idle = t.sinceActivity.elapsed();
        const std::optional<int> stall = !t.connected ? std::nullopt : t.sent ? limits.receiveMs : limits.sendMs;
        if ((limits.totalMs && elapsed.elapsed() >= *limits.totalMs) || (stall && idle >= *stall)) {
            out.timedOut = phaseTimeout(t);
            break;
        }
        curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }
    // A transfer taken out before it ended closes its connection; a finished one leaves it cached.
    curl_multi_remove_handle(multi, easy);
    if (!t.spoiltConnection) classify(code, t, request.url.host(), detail);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    return t.spoiltConnection;
}

} // namespace
