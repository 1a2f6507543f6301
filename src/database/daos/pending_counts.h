#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class Database;

// What the sync status shows as waiting for the cloud: per synced table, the vendor's rows changed
// after the last backup's time or never marked synced. Each table's count is two index ranges, one
// over the rows by their time of change and one over a partial index of the rows not yet synced
// (which stays as small as what is waiting), so the count costs what is pending rather than what
// the shop has kept. The indexes are made here, when missing, at every opening: a partial index is
// beyond what a table's declaration names.
namespace pending_counts {

void ensureIndexes(Database& db);
// The statements ensureIndexes() runs, one CREATE INDEX IF NOT EXISTS each.
QString indexScript();

// The indexes the counts read: per table, its name, the expression it leads with (none for the
// partial one, which holds the rows not yet synced only) and its columns. The rows by time of
// change lead with an expression only these counts name, so that the planner never takes that index
// for another look-up of the vendor's rows in order of change (a barcode's, say).
struct PendingIndex {
    QString table;
    QString name;
    QString expression;
    QStringList columns;
    bool unsyncedOnly = false;
};
std::vector<PendingIndex> indexes();

// The rows pending on `db` (a reader, normally); `withAdministrative` adds the tables only an owner
// or a manager uploads.
qint64 count(Database& db, const QString& vendorId, qint64 sinceMs, bool withAdministrative);

} // namespace pending_counts
