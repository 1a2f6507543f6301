#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "database/daos/background_fill.h"

class Database;

// The derived stores of a shop file, one entry each: the tables kept by triggers from the declared
// tables (their statements in database/tables/derived_tables), the triggers that keep them and how
// they are made and filled. Never synced, restored or pruned: the opening makes what is missing
// and fills it from the tables it follows. The opening, a restore, the background fill and the
// benchmarks' shops all read this list, so a store added here is made, set aside and filled by
// each of them.
struct DerivedStore {
    QString name{};
    QStringList tables{};
    // Its triggers' names, as they stand in the file.
    std::function<QStringList()> triggers{};
    // Made (when any part is missing) by the opening inside its transaction, before the stores
    // filled in the background are prepared; none for those, which `fills` makes.
    std::function<void(Database&)> make{};
    // What the background fills after the first screen, in the order it takes them.
    std::function<std::vector<background_fill::Store>()> fills{};
    // Its triggers are dropped while a restore writes an empty file and the store summed once at
    // the end; the catalogue search's log is not, as the counter's search reads every write.
    bool setAsideInRestore = true;
};

namespace derived_stores {

// Every derived store, in the order the opening makes them.
const std::vector<DerivedStore>& all();
// The one named so; throws for a name none has.
const DerivedStore& named(const QString& name);

// At the opening, inside its transaction: each store with its own making made when missing, then
// those filled in the background prepared (made empty with their ranges to fill).
void makeMissing(Database& db);
// What the background fills, store after store.
std::vector<background_fill::Store> backgroundFills();

// The triggers a restore into an empty file sets aside while it writes (each store is then summed
// from its tables once instead of row by row), as a file from before the stores lacks them.
QStringList setAsideTriggers();
// Drops them, inside the caller's transaction or one of its own.
void dropSetAsideTriggers(Database& db);

} // namespace derived_stores
