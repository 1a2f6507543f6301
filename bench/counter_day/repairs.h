#pragma once

// The counter beside the settings' repairs: a completed bill and a screen's one-row read, each at a
// steady pace, first with nothing else running, then while "Recalculate Balances", "Rebuild
// Journal" and "Recalculate Stock" each run as the settings screen runs them.

#include <QString>
#include <optional>
#include <vector>

namespace counter_day {

// Limits the run to the jobs whose name holds one of the comma-separated words (any case), as
// `--repairs=journal,stock` gives: a large shop's run of all three takes some ten minutes.
void setRepairsFilter(const QString& words);

// The measuring child over an opened shop: prints its figures on one line.
int repairsChild(const QString& label, const QString& folder);

// Runs the child for one shop: its figures, or none when it failed.
std::optional<std::vector<double>> runRepairs(const QString& label, const QString& folder);

// The shop's lines of times and goals.
void printRepairs(const QString& label, const std::vector<double>& figures);

} // namespace counter_day
