#include "database/daos/derived_store.h"

#include "database/core/database.h"
#include "database/core/row_view.h"

namespace derived_store {

QStringList namesOf(const std::vector<Trigger>& triggers) {
    QStringList out;
    for (const Trigger& t : triggers) out << t.name;
    return out;
}

void ensure(Database& db, const QStringList& tables, const std::vector<Trigger>& triggers, const QString& prefix,
            const QString& createTables, const std::function<void()>& whenMade) {
    const QStringList names = namesOf(triggers) + tables;
    // The names are this build's own constants, never outside input.
    const QString ours = QStringLiteral("('") + names.join(QStringLiteral("', '")) + QStringLiteral("')");
    const qint64 present =
        db.queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'trigger') AND name IN ") +
                       ours)
            .integer();
    QStringList stale;
    QString like = prefix;
    like.replace(u'_', QStringLiteral("\\_"));
    db.queryEach(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE ? ESCAPE '\\' "
                                "AND name NOT IN ") +
                     ours,
                 {like + u'%'}, [&](const RowView& r) { stale << QString::fromUtf8(r.utf8(0)); });
    if (present == qint64(names.size()) && stale.isEmpty()) return;
    db.transaction([&] {
        for (const QString& name : stale) db.executeScript(QStringLiteral("DROP TRIGGER \"") + name + QStringLiteral("\";"));
        db.executeScript(createTables);
        for (const Trigger& t : triggers)
            db.executeScript(QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"") + t.name + QStringLiteral("\" ") + t.body +
                             u';');
        whenMade();
    });
}

} // namespace derived_store
