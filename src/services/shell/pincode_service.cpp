#include "services/shell/pincode_service.h"

#include <QJsonObject>
#include <QJsonValue>
#include <exception>

#include "services/cloud/cloud_http_client.h"
#include "utils/clock.h"
#include "utils/http_failure.h"

namespace {

// A member that is missing or null is the empty text; any other kind is no answer at all.
std::optional<QString> textMember(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return QString();
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

} // namespace

PincodeService::PincodeService(QUrl base, Signer sign, std::shared_ptr<const Clock> deviceClock, int callLimitMs,
                               std::shared_ptr<const std::atomic<bool>> closing)
    : m_base(std::move(base)), m_sign(std::move(sign)), m_clock(std::move(deviceClock)), m_callLimitMs(callLimitMs),
      m_closing(std::move(closing)) {}

bool PincodeService::isPincode(const QString& pincode) {
    if (pincode.size() != 6) return false;
    for (const QChar c : pincode)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

QByteArray PincodeService::signature(const Signer& sign, const QString& timestamp, const QString& path) {
    const QString message = kAppId + QLatin1Char(':') + timestamp + QLatin1Char(':') + path;
    return sign(message.toUtf8()).toBase64();
}

std::optional<PincodeData> PincodeService::lookup(const QString& pincode) const {
    // Whatever a caller passes, nothing but six digits reaches the address, and the signed request
    // goes nowhere but where the settings allow.
    if (!isPincode(pincode)) return std::nullopt;
    if (!CloudSettings::checkedAddress(m_base.toString())) return std::nullopt;
    try {
        const QString timestamp = QString::number(m_clock->now().toMSecsSinceEpoch() / 1000);
        const QString path = QStringLiteral("/pincode/") + pincode;

        HttpClientOptions options;
        options.baseUrl = m_base;
        options.timeouts.connectMs = m_callLimitMs;
        options.timeouts.receiveMs = m_callLimitMs;
        options.timeouts.totalMs = m_callLimitMs;
        options.closing = m_closing;
        // The request carries a signature: a redirect is an answer, never followed.
        options.followRedirects = false;

        HttpRequest request = HttpRequest::get(path.mid(1));
        request.setHeader("Accept", "application/json");
        request.setHeader("X-App-ID", kAppId.toUtf8());
        request.setHeader("X-Timestamp", timestamp.toUtf8());
        request.setHeader("X-Signature", signature(m_sign, timestamp, path));

        const HttpResponse response = CloudHttpClient(options).send(request);
        if (response.statusCode != 200 || !response.body.isObject()) return std::nullopt;
        const QJsonObject object = response.body.toObject();
        const auto district = textMember(object, QStringLiteral("district"));
        const auto state = textMember(object, QStringLiteral("state"));
        if (!district || !state) return std::nullopt;
        return PincodeData{*district, *state};
    } catch (const std::exception&) {
        // Unknown pincodes, no network and the time limit all mean the user types it in.
        return std::nullopt;
    }
}
