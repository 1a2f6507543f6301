#pragma once

#include <atomic>
#include <functional>

// Runs a long job's `steps`, which call the stop point they are given between their steps: once
// `stopping` is set, the stop point ends the run there, and a read the job has under way on a
// reader is cut short meanwhile (ReadStop). Each step the job wrote stays whole. Says whether the
// run was stopped rather than ran to its end; any other failure goes on.
bool runStoppable(const std::atomic<bool>& stopping,
                  const std::function<void(const std::function<void()>& stopPoint)>& steps);
