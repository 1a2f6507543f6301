// The sync family: the directives that wait for a terminal and their acknowledgement.
#include <QHttpServerRequest>
#include <QUrlQuery>

#include "standin_routes.h"

namespace standin {

std::optional<Answer> syncRoutes(Exchange& x) {
    if (!x.underSync) return std::nullopt;
    State& st = x.st;
    const QString terminalId = QUrlQuery(x.request.url()).queryItemValue(QStringLiteral("terminalId"));

    if (x.method == "GET" && x.tail == QStringLiteral("directives")) {
        if (!x.signedIn()) return Answer::message(401, QStringLiteral("Unauthorized"));
        if (terminalId.isEmpty()) return Answer::message(400, QStringLiteral("terminalId is required"));
        QJsonArray notifications;
        for (const auto& entry : st.directives) {
            if (entry.acknowledgedBy.contains(terminalId)) continue;
            QJsonObject n{{QStringLiteral("id"), entry.directive.idValue.isUndefined() ? QJsonValue(entry.directive.id)
                                                                                       : entry.directive.idValue},
                          {QStringLiteral("body"), entry.directive.body}};
            if (entry.directive.withTitle) n.insert(QStringLiteral("title"), entry.directive.title);
            notifications.append(n);
        }
        return Answer::json(200, QJsonObject{{QStringLiteral("notifications"), notifications}});
    }
    if (x.method == "POST" && x.tail == QStringLiteral("directives/ack")) {
        if (!x.signedIn()) return Answer::message(401, QStringLiteral("Unauthorized"));
        if (terminalId.isEmpty() || !x.document.isArray())
            return Answer::message(400, QStringLiteral("terminalId and a list of ids are required"));
        for (const auto& id : x.document.array()) {
            st.acknowledged.append(id);
            for (auto& entry : st.directives)
                if (entry.directive.idValue.isUndefined() && id.isDouble() &&
                    qint64(id.toDouble()) == entry.directive.id)
                    entry.acknowledgedBy.insert(terminalId);
        }
        return Answer::message(200, QStringLiteral("Acknowledged"));
    }
    return std::nullopt;
}

} // namespace standin
