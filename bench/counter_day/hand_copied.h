#pragma once

// A shop's file copied onto a counter by hand: it comes without the catalogue search's packed copy
// (another counter's copy is not carried along), so the opening loads the search from the products.

#include <QString>

namespace counter_day {

// Takes the packed copy out of the shop's file in `folder` and leaves the file closed cleanly, as a
// copy of a file closed cleanly elsewhere opens. False when the file could not be changed so.
bool forgetSearchCopy(const QString& folder);

} // namespace counter_day
