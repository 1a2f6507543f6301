#pragma once

#include <functional>
#include <vector>

// The operating-system permissions the LAN mesh may need on a device.
enum class AppPermission { location, nearbyWifiDevices };

enum class PermissionStatus { granted, denied, permanentlyDenied, restricted };

// The answer to one request: a status per permission asked, in the order asked, or a request that
// failed without an answer.
struct PermissionAnswer {
    bool failed = false;
    std::vector<PermissionStatus> statuses;
};

// Asks the operating system for permissions. `done` runs exactly once on the calling thread,
// possibly before request() returns.
class PermissionRequester {
public:
    using Done = std::function<void(const PermissionAnswer&)>;
    virtual ~PermissionRequester() = default;
    virtual void request(const std::vector<AppPermission>& permissions, Done done) = 0;
};

// A desktop grants none of these permissions per application, so there is nothing to ask: every
// permission asked is answered granted.
class DesktopPermissionRequester : public PermissionRequester {
public:
    void request(const std::vector<AppPermission>& permissions, Done done) override;
};
