#pragma once

#include <QStringList>

class Database;

// The deletions of the local retention, one statement per table bound to the cut-off.
namespace sync_pruning {

// The tables the deletions touch, in the order they run.
QStringList prunedTables();

// Deletes, in one transaction, what the cloud holds and nobody changed before `cutoffMs` (epoch
// milliseconds): settled invoices, returns, challans, payments, status changes, damage records,
// money transactions, attendance, payroll, leaves, settled advances, journal entries and expenses,
// each with its lines; the stock-ledger rows before the cut; synced chat messages sent before it.
// A failing statement rolls all of it back and is thrown. Returns the rows deleted.
qint64 pruneBefore(Database& conn, qint64 cutoffMs);

} // namespace sync_pruning
