#pragma once

#include <functional>
#include <optional>

#include "models/vendor.h"

class Clock;
class FileServices;

// What a screen's table export needs of the terminal, handed over by the screen that asks for it:
// the clock its file is stamped and named by, the shop's profile for the letterhead (read on the
// export's worker, so it may block) and the terminal's files (none on a terminal without them: the
// export then fails and says so).
struct ExportSources {
    const Clock* clock = nullptr;
    std::function<std::optional<Vendor>()> shopProfile;
    FileServices* files = nullptr;
};
