#pragma once

#include <QString>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <map>
#include <set>
#include <vector>

class Database;

// The derived stores whose old rows are filled after the first screen instead of inside the
// opening. At the opening a store that is missing (a file from an earlier build, or a restore that
// set its triggers aside) gets its tables, empty, and its triggers, so every write from then on is
// kept, and a row in `store_fill_progress` naming the range of its source's row ids still to fill.
// The background then fills that range a few rows at a time, each step one short write
// transaction that moves the progress row with it, so a kill or a close resumes where the last
// committed step ended; the last step removes the row, the mark that the store is filled. Until
// then the store's readers take the way they had before it (isFilled says which).
//
// A step puts in its rows' entries as the rows are now. A row written meanwhile was kept by the
// triggers, which wrote the same entries (a per-row store) or moved the sums by what they wrote,
// so a step that replaces its range's entries leaves the store exact whatever was written before.
// A summed store whose triggers follow only the rows below its mark (markOf: the progress row's
// next row) holds the sums of exactly those rows: a step adds its range's sums and moves the mark
// past them in one transaction, and its last step (finish) sums the rows made since the range was
// taken, which lie beyond it.
namespace background_fill {

struct Store {
    QString name;        // its progress row's key
    QString sourceTable; // the table whose row ids the ranges count
    // Whether its tables and triggers are all there as this build makes them.
    std::function<bool(Database&)> whole;
    // Its tables made empty and its triggers made, inside the opening's transaction.
    std::function<void(Database&)> makeEmpty;
    // Its entries of the source's rows with row ids first..last put in (again) from those rows.
    std::function<void(Database&, qint64 first, qint64 last)> fillRows;
    // Every entry at once, as the repairs and a restore fill it; leaves the store filled.
    std::function<void(Database&)> fillAtOnce;
    // Optional, in the range's last step: the rows its triggers do not follow until it is filled
    // (a summed store whose triggers follow only the rows summed), put in as they now stand.
    std::function<void(Database&)> finish;
    // Optional, before each step's rows and once every row is in (`allIn`): one short share of
    // putting in order what the steps left (the full-text table's segments), as a step of its own;
    // whether it did any. The store counts as filled once every row is in and none is left.
    std::function<bool(Database&, bool allIn)> tidy;
};

// Every store filled in the background, in the order the filler takes them.
const std::vector<Store>& stores();

// At the opening (inside its transaction): the progress table, and each store that is not whole
// made empty with its range to fill; a store whose source holds no row is filled at once.
void prepare(Database& db);
// The progress table, made when missing (a store's triggers that read its mark need it).
void ensureProgressTable(Database& db);
// For a summed store whose triggers follow only the rows already summed: an SQL expression of the
// first source row id not yet summed (every row id beyond any there can be once it is filled).
// The progress row's own next row is that mark, moved by each step in the step's transaction.
QString markOf(const QString& name);
// The store's range still to fill (its next and last source row ids), none once it is filled; next
// past last while a store's rows are all in and it is settling.
std::optional<std::pair<qint64, qint64>> rangeLeft(Database& db, const QString& name);
// A source row id beyond any there can be: a range to it takes every row from its start on.
constexpr qint64 kBeyondEveryRow = std::numeric_limits<qint64>::max() - 1;
// Whether the store `name` holds every row of its source (no progress row is left for it).
bool isFilled(Database& db, const QString& name);
// The stores still to fill, by name (one read for a reader that asks about several).
std::set<QString> unfilled(Database& db);
// Whether any store is still to fill.
bool anyUnfilled(Database& db);
// Removes the store's progress row: it was filled whole (inside the caller's transaction).
void markFilled(Database& db, const QString& name);
// The store made empty, its triggers made again and its whole source set to fill, as the opening
// does for a store that is not whole (inside the caller's transaction).
void restart(Database& db, const Store& s);
// A store found not to agree with its source summed again as the background fills a new one: made
// empty in one short write, then filled a step at a time on the caller's thread until it is whole,
// so that a bill waits at most for one step. `betweenSteps` runs before each step and may throw to
// end the run: what was filled stays, and the background or the next run fills the rest.
void refillInSteps(Database& db, const Store& s, const std::function<void()>& betweenSteps = {});
// The rest of the store `name` filled a step at a time, as refillInSteps goes on.
void fillInSteps(Database& db, const QString& name, const std::function<void()>& betweenSteps = {});

// How many source rows a step of each store takes, moved after every step so a step stays near
// `targetMs` on whatever machine and file it runs.
struct Pace {
    double targetMs = 15;
    qint64 firstRows = 64;
    std::map<QString, qint64> rows;
};

struct StepDone {
    bool worked = false;  // false: every store was filled, nothing was written
    QString store;        // the store it filled rows of
    bool finished = false; // this step filled that store's last rows
    double ms = 0;        // its write transaction, commit included
    double commitMs = 0;  // of which its commit (the log's sync)
    bool gaveWay = false; // cut short to let another use of the file in: nothing of it was kept
};
// One write transaction: the next rows of the first store still to fill.
StepDone step(Database& db, Pace& pace);
// Every store still to fill, filled at once (a restore, which writes the whole file anyway).
void fillAll(Database& db);

} // namespace background_fill
