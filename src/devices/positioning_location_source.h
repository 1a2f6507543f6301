#pragma once

#include "utils/location_source.h"

// The device's position through the system's positioning plugins. Each call makes its own source
// on the calling worker thread and waits there in an event loop of its own, so the GUI thread is
// never held and no source outlives the call.
class PositioningLocationSource : public LocationSource {
public:
    Position currentPosition(int timeoutMs) override;
};
