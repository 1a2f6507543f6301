#pragma once

#include <functional>

class AppContext;

// The background work of a signed-in user, started by the home screen once its first frame is
// drawn: one sequence of steps on the home jobs. `syncStarted` runs on the GUI thread once the sync
// engine's start has ended. A step that fails, or that this terminal does not have, is logged and
// passed, so the steps after it still run. Once the dashboard's first figures are in, a bill is
// rehearsed on the shop's writer and undone (BillingServices::rehearseFirstBill).
namespace HomeStartup {

void run(AppContext& context, std::function<void()> syncStarted);

} // namespace HomeStartup
