#include "services/common/stoppable_run.h"

#include "database/core/database_error.h"
#include "database/core/read_stop.h"

namespace {
struct Stopped {};
} // namespace

bool runStoppable(const std::atomic<bool>& stopping,
                  const std::function<void(const std::function<void()>& stopPoint)>& steps) {
    const ReadStop cut(stopping);
    try {
        steps([&stopping] {
            if (stopping.load()) throw Stopped{};
        });
    } catch (const Stopped&) {
        return true;
    } catch (const DatabaseException& e) {
        // A read cut short by this run's own stop, not a failure of the file.
        if (e.code() != ReadStop::kInterrupted || !stopping.load()) throw;
        return true;
    }
    return false;
}
