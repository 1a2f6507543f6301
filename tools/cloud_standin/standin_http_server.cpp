#include "standin_http_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "standin_routes.h"

void StandinHttpServer::writeAnswer(QTcpSocket* socket, const standin::Answer& answer) {
    const bool cutShort = answer.announcedLength && *answer.announcedLength > answer.body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
    head += "Content-Type: " + answer.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(answer.announcedLength.value_or(answer.body.size())) + "\r\n";
    if (answer.date) head += "Date: " + *answer.date + "\r\n";
    for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
    head += cutShort ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    const auto finish = [cutShort](QTcpSocket* s) {
        if (cutShort) s->disconnectFromHost();
    };
    if (answer.trickleBytes <= 0 || answer.body.isEmpty()) {
        socket->write(head + answer.body);
        finish(socket);
        return;
    }
    socket->write(head);
    // The timer goes with the socket, so a client that gives up ends the trickle.
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, answer, finish] {
        socket->write(answer.body.mid(*sent, answer.trickleBytes));
        *sent += answer.trickleBytes;
        if (*sent >= answer.body.size()) {
            timer->stop();
            timer->deleteLater();
            finish(socket);
        }
    });
    timer->start(std::max(1, answer.trickleIntervalMs));
}
