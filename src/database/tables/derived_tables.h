#pragma once

// The tables of the derived stores: figures and search texts the triggers keep from the declared
// tables. Never synced, restored or pruned (no change set knows them); the opening makes each
// store's tables with its triggers when any part is missing and fills them from what they follow.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

struct DerivedTable {
    QString name{};
    // Each column's name and the rest of its declaration ("INTEGER NOT NULL DEFAULT 0").
    std::vector<std::pair<QString, QString>> columns{};
    // The table-level key, none where a column declares its own.
    QStringList primaryKey{};
    bool withoutRowId = false;
    // A virtual table's module and its arguments as the engine reads them (it has no columns).
    QString module{};

    // CREATE [VIRTUAL ]TABLE IF NOT EXISTS "t" (…); with a line end.
    QString createStatement() const;
};

namespace derived_tables {

// Every derived store's table (the journal's running totals, declared with the shop's own row
// types in journal_totals_table.h, aside).
const std::vector<DerivedTable>& all();
// The table of that name; throws for a name none has.
const DerivedTable& named(const QString& name);
// The create statements of the tables named, in that order.
QString createScript(const QStringList& names);

} // namespace derived_tables
