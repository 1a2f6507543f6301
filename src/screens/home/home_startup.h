#pragma once

#include <functional>

class AppContext;

// The background work of a signed-in user, started by the home screen once its first frame is
// drawn: one sequence of steps on the home jobs. `syncStarted` runs on the GUI thread once the sync
// engine's start has ended. A step that fails, or that this terminal does not have, is logged and
// passed, so the steps after it still run.
namespace HomeStartup {

void run(AppContext& context, std::function<void()> syncStarted);

} // namespace HomeStartup
