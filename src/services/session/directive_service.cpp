/*
 * Asks the cloud for this terminal's notifications, shows them one after another, then posts their
 * ids back in a single acknowledgement. Both requests carry the same terminal id, which comes from
 * the preferences or is made on first use, then stays cached under a mutex. A std::exception on
 * the way ends the round and is only logged.
 */
#include "services/session/directive_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QUuid>
#include <cmath>

#include "services/cloud/cloud_http_client.h"
#include "services/session/session_helpers.h"
#include "utils/app_exception.h"
#include "utils/preferences.h"

namespace {

QString textOf(const QJsonValue& value) { return session_helpers::jsonValueText(value).value_or(QString()); }

// None for a text such as "5", for a fraction such as 5.5, and beyond 2^53, where a double no
// longer holds each whole number exactly; 5.0 gives 5.
std::optional<qint64> integerOf(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    if (d != std::floor(d) || std::abs(d) > 9007199254740992.0) return std::nullopt;
    return qint64(d);
}

} // namespace

DirectiveService::DirectiveService(const CloudHttpClient& client, SessionTokens& tokens, Preferences& preferences,
                                   AdminMessageShower showAdminMessage)
    : m_client(client), m_tokens(tokens), m_preferences(preferences), m_show(std::move(showAdminMessage)) {}

QString DirectiveService::getTerminalId() {
    // Held across lookup and creation, so two threads on first use cannot make two different ids.
    QMutexLocker lock(&m_idMutex);
    if (m_terminalId) return *m_terminalId;
    if (const auto stored = m_preferences.getString(kTerminalIdKey); stored && !stored->isEmpty()) {
        m_terminalId = *stored;
        return *stored;
    }
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_terminalId = made;
    m_preferences.setString(kTerminalIdKey, made);
    return made;
}

void DirectiveService::fetchAndProcess() {
    if (!m_tokens.accessToken()) return;
    try {
        const QString terminalId = getTerminalId();
        HttpRequest request = HttpRequest::get(QStringLiteral("directives"));
        request.query = {{QStringLiteral("terminalId"), terminalId},
                         {QStringLiteral("platform"), QStringLiteral("windows")}};
        const HttpResponse response = m_client.send(request);
        if (response.statusCode != 200) return;
        OrderedJson shown = OrderedJson::array();
        // A missing or non-array member reads as an empty array, so nothing is shown or
        // acknowledged.
        for (const QJsonValue& element : response.body.toObject().value(QStringLiteral("notifications")).toArray()) {
            if (!element.isObject()) continue;
            const QJsonObject notification = element.toObject();
            const QJsonValue title = notification.value(QStringLiteral("title"));
            // Only an absent or null title gets the default; an empty text stays empty.
            if (m_show)
                m_show(title.isUndefined() || title.isNull() ? kDefaultTitle : textOf(title),
                       textOf(notification.value(QStringLiteral("body"))));
            const auto id = integerOf(notification.value(QStringLiteral("id")));
            // Leaves the loop for the catch below, so no acknowledgement goes out for this batch,
            // not even for ids already gathered.
            if (!id) throw AppException(QStringLiteral("notification id is not an integer"));
            shown.append(OrderedJson(*id));
        }
        if (shown.size() == 0) return;
        HttpRequest ack = HttpRequest::post(QStringLiteral("directives/ack"), shown);
        ack.query = {{QStringLiteral("terminalId"), terminalId}};
        m_client.send(ack);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("DirectiveService: Background fetch failed (non-fatal): ") +
                                  QString::fromUtf8(e.what());
    }
}
