/*
 * Turns Qt's signal-driven positioning into one blocking call that returns a position or throws
 * AppException. The signal handlers and a backup timer each record a position or a failure text
 * and then quit a local event loop. After the loop, a recorded position wins over a failure.
 */
#include "devices/positioning_location_source.h"

#include <QEventLoop>
#include <QGeoPositionInfoSource>
#include <QTimer>
#include <memory>
#include <optional>

#include "utils/app_exception.h"

namespace {

QString failureText(QGeoPositionInfoSource::Error error) {
    switch (error) {
    case QGeoPositionInfoSource::AccessError: return QStringLiteral("Location permissions are denied");
    case QGeoPositionInfoSource::ClosedError: return QStringLiteral("Location services are disabled.");
    case QGeoPositionInfoSource::UpdateTimeoutError:
        return QStringLiteral("The position could not be fetched in time.");
    default: return QStringLiteral("The position source reported an error.");
    }
}

} // namespace

LocationSource::Position PositioningLocationSource::currentPosition(int timeoutMs) {
    std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
    // createDefaultSource gives null when no positioning plugin can be used, which is reported
    // like a switched-off service.
    if (!source) throw AppException(QStringLiteral("Location services are disabled."));
    source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    source->setUpdateInterval(0);

    QEventLoop loop;
    std::optional<QGeoPositionInfo> position;
    std::optional<QString> failure;
    QObject::connect(source.get(), &QGeoPositionInfoSource::positionUpdated, &loop, [&](const QGeoPositionInfo& info) {
        // An invalid fix is ignored and the wait goes on, until a valid one, an error or the time
        // limit.
        if (!info.isValid()) return;
        position = info;
        loop.quit();
    });
    QObject::connect(source.get(), &QGeoPositionInfoSource::errorOccurred, &loop,
                     [&](QGeoPositionInfoSource::Error error) {
                         failure = failureText(error);
                         loop.quit();
                     });
    // The source's own time limit normally ends the wait; this one covers a plugin that never answers.
    QTimer::singleShot(timeoutMs + 1000, &loop, [&] {
        // With timeoutMs 10000 this fires after 11000 ms, leaving the source a second to report
        // its own timeout first.
        failure = failureText(QGeoPositionInfoSource::UpdateTimeoutError);
        loop.quit();
    });
    source->requestUpdate(timeoutMs);
    // requestUpdate may emit before it returns. A quit() made before exec() has no effect, so
    // entering the loop then would wait for a signal that has already come.
    if (!position && !failure) loop.exec();

    // The fallback text serves a loop that ended with neither a position nor a failure recorded.
    if (!position) throw AppException(failure.value_or(failureText(QGeoPositionInfoSource::UnknownSourceError)));
    Position out;
    out.latitude = position->coordinate().latitude();
    out.longitude = position->coordinate().longitude();
    // Without this attribute accuracyMeters keeps its default, so an unknown accuracy is not
    // passed off as a measured one.
    if (position->hasAttribute(QGeoPositionInfo::HorizontalAccuracy))
        out.accuracyMeters = position->attribute(QGeoPositionInfo::HorizontalAccuracy);
    return out;
}
