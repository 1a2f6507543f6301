/*
 * Compares the tables and triggers a store should have with the names in sqlite_master, and
 * rebuilds what differs. ensure() is the way in: whole() decides, then make() and the caller's
 * whenMade run in one transaction, so the triggers and the fresh totals are committed together.
 */
#include "database/daos/derived_store.h"

#include "database/core/database.h"
#include "database/core/row_view.h"

namespace derived_store {

QStringList namesOf(const std::vector<Trigger>& triggers) {
    QStringList out;
    for (const Trigger& t : triggers) out << t.name;
    return out;
}

// IS NOT treats NULL as a value: NULL to 5 is a change and NULL to NULL is none, where <> would
// yield NULL and keep the trigger from firing. `columns` must not be empty, as "()" is no valid
// condition.
QString changedWhen(const QStringList& columns) {
    QStringList parts;
    for (const QString& c : columns) parts << QStringLiteral("old.\"%1\" IS NOT new.\"%1\"").arg(c);
    return u'(' + parts.join(QStringLiteral(" OR ")) + u')';
}
QString updateOf(const QStringList& columns) {
    QStringList quoted;
    for (const QString& c : columns) quoted << u'"' + c + u'"';
    return quoted.join(QStringLiteral(", "));
}

namespace {

QString quotedNames(const QStringList& names) {
    // The names are this build's own constants, never outside input.
    return QStringLiteral("('") + names.join(QStringLiteral("', '")) + QStringLiteral("')");
}

} // namespace

QStringList staleTriggers(Database& db, const std::vector<Trigger>& triggers, const QString& prefix) {
    QStringList stale;
    QString like = prefix;
    // In LIKE a bare "_" stands for any one character. Escaped, "sum_" becomes "sum\_%" and leaves
    // a trigger named "sumXa" alone.
    like.replace(u'_', QStringLiteral("\\_"));
    db.queryEach(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE ? ESCAPE '\\' "
                                "AND name NOT IN ") +
                     quotedNames(namesOf(triggers)),
                 {like + u'%'}, [&](const RowView& r) { stale << QString::fromUtf8(r.utf8(0)); });
    return stale;
}

// The names must be distinct: one listed twice is found once, the count falls short, and ensure()
// would rebuild the store on each call.
bool present(Database& db, const QStringList& names) {
    return db.queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'trigger') AND name IN ") +
                          quotedNames(names))
               .integer() == qint64(names.size());
}

// Only names are compared, never bodies, so a trigger whose body changes needs a new name to be
// replaced.
bool whole(Database& db, const QStringList& tables, const std::vector<Trigger>& triggers, const QString& prefix) {
    return present(db, namesOf(triggers) + tables) && staleTriggers(db, triggers, prefix).isEmpty();
}

void make(Database& db, const std::vector<Trigger>& triggers, const QString& prefix, const QString& createTables) {
    // Leftover triggers go first, or they would keep moving the store alongside the new ones.
    for (const QString& name : staleTriggers(db, triggers, prefix))
        db.executeScript(QStringLiteral("DROP TRIGGER \"") + name + QStringLiteral("\";"));
    db.executeScript(createTables);
    for (const Trigger& t : triggers)
        db.executeScript(QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"") + t.name + QStringLiteral("\" ") + t.body +
                         u';');
}

void ensure(Database& db, const QStringList& tables, const std::vector<Trigger>& triggers, const QString& prefix,
            const QString& createTables, const std::function<void()>& whenMade) {
    if (whole(db, tables, triggers, prefix)) return;
    db.transaction([&] {
        make(db, triggers, prefix, createTables);
        whenMade();
    });
}

} // namespace derived_store
