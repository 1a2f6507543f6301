/*
 * Runs a loopback HTTP server whose TCP server and sockets live on a private thread, started and
 * stopped by the object itself. The constructor returns only after listen() has run there, so
 * base() can be used at once. Bytes from a connection gather in a buffer of its own and are cut
 * into requests, which are logged and answered with what answer() was last given. One mutex guards
 * the answer, the close flag, the log and the connection count, since the test's thread and the
 * serving one share them.
 */
#pragma once

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <memory>
#include <optional>

// Answers every request with canned bytes once the request's head has come, then closes the
// connection or keeps it open for the next request; over TLS when given a configuration. It serves
// from a thread of its own, so a client may block on it.
class RawHttpServer {
public:
    explicit RawHttpServer(std::optional<QSslConfiguration> tls = std::nullopt) : m_tls(tls.has_value()) {
        m_thread.start();
        // Made without a parent, as Qt does not move a child object to another thread; it only
        // gives invokeMethod a receiver whose calls run in m_thread.
        m_home = new QObject;
        m_home->moveToThread(&m_thread);
        QMetaObject::invokeMethod(m_home, [this, tls] { listen(tls); }, Qt::BlockingQueuedConnection);
    }
    ~RawHttpServer() {
        // The server has to be destroyed in the thread it lives in, along with the sockets that
        // are its children. Both blocking calls need the event loop still running, so they come
        // before quit().
        QMetaObject::invokeMethod(m_home, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        QMetaObject::invokeMethod(m_home, [home = m_home] { delete home; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    // Bytes and close flag change under one lock, so a request never gets the new bytes with the
    // old flag.
    void answer(QByteArray bytes, bool close) {
        QMutexLocker lock(&m_mutex);
        m_answer = std::move(bytes);
        m_close = close;
    }
    QUrl base(const QString& path = QStringLiteral("/api")) const {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                        .arg(m_port)
                        .arg(path));
    }
    QList<QByteArray> requests() const {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }
    // Connections accepted so far: a client that keeps its connection alive opens one for many calls.
    int connections() const {
        QMutexLocker lock(&m_mutex);
        return m_connections;
    }

private:
    void listen(const std::optional<QSslConfiguration>& tls) {
        if (tls) {
            auto secure = std::make_unique<QSslServer>();
            secure->setSslConfiguration(*tls);
            m_server = std::move(secure);
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        m_server->listen(QHostAddress::LocalHost, 0);
        m_port = m_server->serverPort();
        // Drains the whole queue, so a second signal for the same connection finds nothing and
        // does not count it twice.
        const auto serve = [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                {
                    QMutexLocker lock(&m_mutex);
                    ++m_connections;
                }
                auto seen = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, seen] {
                    *seen += socket->readAll();
                    // Each head (and the body its length announces) is one request.
                    for (;;) {
                        const qsizetype end = seen->indexOf("\r\n\r\n");
                        // A head can arrive in several pieces; what has come stays in the buffer
                        // until the next readyRead.
                        if (end < 0) return;
                        qsizetype length = 0;
                        const QByteArray head = seen->left(end).toLower();
                        // The leading line break keeps the match at the start of a header name,
                        // and it is part of the 17 characters skipped below. The head was
                        // lowercased, so the client's spelling does not matter.
                        const qsizetype at = head.indexOf("\r\ncontent-length:");
                        if (at >= 0) {
                            const qsizetype lineEnd = head.indexOf("\r\n", at + 2);
                            // When this is the head's last header no line break follows it, and a
                            // length of -1 takes the rest.
                            length = head.mid(at + 17, lineEnd < 0 ? -1 : lineEnd - at - 17).trimmed().toLongLong();
                        }
                        // With the head ending at 60 and a body of 5, the request is complete at
                        // 60 + 4 + 5 = 69 bytes. Bytes past that stay for the next turn of the
                        // loop.
                        if (seen->size() < end + 4 + length) return;
                        const QByteArray request = seen->left(end + 4 + length);
                        seen->remove(0, end + 4 + length);
                        QByteArray answer;
                        bool close = true;
                        {
                            QMutexLocker lock(&m_mutex);
                            m_requests.append(request);
                            answer = m_answer;
                            close = m_close;
                        }
                        socket->write(answer);
                        if (close) {
                            // Qt sends the bytes still waiting to be written before it closes the
                            // connection.
                            socket->disconnectFromHost();
                            return;
                        }
                    }
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        };
        QObject::connect(m_server.get(), &QTcpServer::newConnection, serve);
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, serve);
    }

    bool m_tls;
    QThread m_thread;
    QObject* m_home = nullptr;
    std::unique_ptr<QTcpServer> m_server; // lives in m_thread
    // Set in listen() before the constructor returns and not changed later, so base() reads it
    // without the lock.
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QByteArray m_answer;
    bool m_close = true;
    QList<QByteArray> m_requests;
    int m_connections = 0;
};
