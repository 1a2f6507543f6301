#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class Database;

// What the kept stores (totals derived from the tables by their triggers) share: each is made
// with its triggers when any part is missing, and summed afresh then, as writes may have passed
// without them.
namespace derived_store {

struct Trigger {
    QString name;
    QString body;
};

QStringList namesOf(const std::vector<Trigger>& triggers);

// "(old.a IS NOT new.a OR …)": an update trigger's WHEN over the columns that move the store.
QString changedWhen(const QStringList& columns);
// The columns as an UPDATE OF list.
QString updateOf(const QStringList& columns);

// Makes the store's tables (`createTables`, idempotent) and triggers when one of them is missing,
// or when a trigger named under `prefix` that `triggers` does not hold was left by another build's
// shape of the store (it is dropped); then calls `whenMade` in the same transaction. A store
// whole as this build makes it is left alone.
void ensure(Database& db, const QStringList& tables, const std::vector<Trigger>& triggers, const QString& prefix,
            const QString& createTables, const std::function<void()>& whenMade);
// Whether every table and trigger is there and no other trigger under `prefix` is.
bool whole(Database& db, const QStringList& tables, const std::vector<Trigger>& triggers, const QString& prefix);
// Whether every one of `names` (tables and triggers) is there.
bool present(Database& db, const QStringList& names);
// The triggers under `prefix` that `triggers` does not hold (left by another build's shape).
QStringList staleTriggers(Database& db, const std::vector<Trigger>& triggers, const QString& prefix);
// Drops the triggers under `prefix` that `triggers` does not hold, then makes the tables and the
// triggers missing; inside the caller's transaction.
void make(Database& db, const std::vector<Trigger>& triggers, const QString& prefix, const QString& createTables);

} // namespace derived_store
