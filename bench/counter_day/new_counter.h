#pragma once

// A new counter's first owner sign-in: over a shop's file as a restore leaves it, the searches and
// bills during the home screen's start-up work beside steady ones after it; then, on a counter whose
// file did not come by a restore, the journal's backfill: where it is after a while, its restart's
// time to the end, against one plain walk of the same history by key.

#include <QString>
#include <optional>
#include <vector>

namespace counter_day {

// How long the backfill's first run goes before the counter is closed (10 minutes unless told).
void setBackfillSeconds(int seconds);
int backfillSeconds();

// The children: "new-counter-start", "new-counter-backfill", "new-counter-resume", "new-counter-raw".
bool isNewCounterStep(const QString& step);
int newCounterChild(const QString& step, const QString& label, const QString& folder);

struct NewCounterFigures {
    // <idle ms> <searches> <median> <p95> <max> <bills> <median> <p95> <max> <steady search> <steady bill>
    std::vector<double> start;
    // <ended (0/1)> <ms> <first kind not done> <its place's date, ms> <share walked> <searches> <max>
    // <bills> <max> <steady search> <steady bill> <bills' median> <p95> <the first bill>
    std::vector<double> backfill;
    // <ended (0/1)> <ms>; empty when the first run ended
    std::vector<double> resumed;
    // <ms> <rows>
    std::vector<double> raw;
};

// Runs the children over the shop's copy in `folder`.
std::optional<NewCounterFigures> runNewCounter(const QString& label, const QString& folder);
void printNewCounter(const QString& label, const NewCounterFigures& f);

} // namespace counter_day
