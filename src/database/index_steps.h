#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "database/daos/background_fill.h"

class Database;

// An index over a big table built a short write at a time, so a bill waits for one step at most,
// where CREATE INDEX is one statement over the whole table (tens of seconds at a large shop) that
// could only be given up and begun again.
//
// The keys are put into a table of their own beside the table, `<index>_building` (its row id the
// table row's, a column per key), whose one index over those columns holds, page for page, what
// the index itself would: each key followed by the table row's id. Triggers on the table keep
// that copy as the table's rows are written; the steps put in the table's rows a range of row ids
// at a time. Once every row is in, one short step drops the triggers and hands the copy's index to
// the table under the index's own name and statement, in the file's schema itself; the copy, left
// without an index, is then emptied a step at a time and dropped. Every step is one transaction
// that moves its place with it, so a close or a kill resumes where the last step ended.
namespace index_steps {

// How the steps read one CREATE INDEX statement: its keys and its condition (a partial index).
struct Shape {
    QString name;
    QString table;
    QStringList keys;  // each as the statement writes it: a quoted column or an expression
    QString condition; // empty for an index of every row
    QString storedSql; // the statement as the engine keeps it in the file's schema
};
// None for a statement the steps cannot build (a UNIQUE index, a collation or order of its own).
std::optional<Shape> shapeOf(const QString& sql);

// Whether a build of `name` is under way in the file (its keys' copy is there).
bool underWay(Database& db, const QString& name);
// The index a build under way is building, empty when none is.
QString building(Database& db);

// One step of building `shape`'s index, in a transaction of its own: the copy and its triggers
// made, a range of rows put in (its size from `pace`), the index handed over, or a share of the
// emptied copy taken out. `finished` once the index is the table's and the copy is gone.
background_fill::StepDone step(Database& db, const Shape& shape, background_fill::Pace& pace);

} // namespace index_steps
