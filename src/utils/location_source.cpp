/*
 * Refuses every request for a position by throwing, without any waiting.
 */
#include "utils/location_source.h"

#include "utils/app_exception.h"

LocationSource::Position NoLocationSource::currentPosition(int) {
    throw AppException(QStringLiteral("Location services are disabled."));
}
