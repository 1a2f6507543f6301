#pragma once

#include <QAbstractHttpServer>
#include <functional>

class QHttpServerRequest;
class QTcpSocket;

namespace standin {
struct Answer;
} // namespace standin

// Answers every request through the stand-in and writes the answer itself, so that a delayed
// answer to a client that has gone away is simply dropped.
class StandinHttpServer : public QAbstractHttpServer {
public:
    using Handler = std::function<void(const QHttpServerRequest&, QTcpSocket*)>;
    explicit StandinHttpServer(Handler handler) : m_handler(std::move(handler)) {}

    // Writes the answer on the socket: at once, a few bytes at a time, or cut short, as it asks.
    static void writeAnswer(QTcpSocket* socket, const standin::Answer& answer);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        m_handler(request, socket);
        return true;
    }
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    Handler m_handler;
};
