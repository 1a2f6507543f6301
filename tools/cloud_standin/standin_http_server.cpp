/*
 * Turns an Answer into HTTP/1.1 text on the socket in one of three ways: chunked and broken off,
 * whole, or in slices on a timer. The chunked form is tested first and returns early, so extra
 * headers, an announced length and trickling apply only to the other two. Those share one head,
 * and both close the connection at the end only when more bytes were announced than exist.
 */
#include "standin_http_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "standin_routes.h"

void StandinHttpServer::writeAnswer(QTcpSocket* socket, const standin::Answer& answer) {
    if (answer.cutChunked || answer.chunkedCutAt) {
        QByteArray cut = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
        cut += "Content-Type: " + answer.contentType + "\r\n";
        if (answer.date) cut += "Date: " + *answer.date + "\r\n";
        cut += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        // The chunks of the first half of the body (or of as much as asked), and no terminating one.
        const qsizetype kept = answer.chunkedCutAt ? std::clamp<qsizetype>(*answer.chunkedCutAt, 0, answer.body.size())
                                                   : std::max<qsizetype>(1, answer.body.size() / 2);
        const QByteArray body = answer.body.left(kept);
        // Chunk sizes are written in hex: 40 bytes go out as chunks headed "10", "10" and "8".
        for (qsizetype at = 0; at < body.size(); at += 16) {
            const QByteArray piece = body.mid(at, 16);
            cut += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        socket->write(cut);
        socket->disconnectFromHost();
        return;
    }
    // With 100 bytes announced and 60 present, closing the connection is what tells the client
    // that the rest will not come.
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
    // The captures are copies because the timer fires after this function, and the caller's
    // answer, may be gone.
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, answer, finish] {
        // mid() shortens the last slice: 10 bytes by 4 go out as 4, 4 and 2.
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
