#pragma once

#include <QString>

// The device's position, as the shop editor's "FETCH COORDINATES VIA GPS" asks for it.
class LocationSource {
public:
    struct Position {
        double latitude = 0;
        double longitude = 0;
        double accuracyMeters = 0;
    };
    virtual ~LocationSource() = default;
    // Blocking, at most `timeoutMs`; throws AppException with the reason ("Location services are
    // disabled.", the permission refusals, a time-out). Never on the GUI thread.
    virtual Position currentPosition(int timeoutMs) = 0;
};

// A terminal without a position source: the location services are off.
class NoLocationSource : public LocationSource {
public:
    Position currentPosition(int timeoutMs) override;
};
