#include "database/daos/background_fill.h"

#include <QElapsedTimer>
#include <algorithm>

#include "database/core/database.h"
#include "database/core/row_view.h"
#include "database/daos/journal_type_months.h"
#include "database/derived_stores.h"
#include "database/tables/derived_tables.h"

namespace background_fill {

namespace {

const QString kProgress = QStringLiteral("\"store_fill_progress\"");
// The table keeps the places of the indexes built in steps too (index_steps), which are no store.
const QString kStoresOnly = QStringLiteral(" WHERE substr(\"store\", 1, 6) <> 'index:'");

bool progressTableExists(Database& db) {
    return db.queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = "
                                         "'store_fill_progress'"))
               .integer() > 0;
}

} // namespace

const std::vector<Store>& stores() {
    // The derived stores' list says which are filled here and in what order.
    static const std::vector<Store> list = derived_stores::backgroundFills();
    return list;
}

void ensureProgressTable(Database& db) {
    db.executeScript(derived_tables::named(QStringLiteral("store_fill_progress")).createStatement());
}

QString markOf(const QString& name) {
    // The names are this build's own constants, never outside input.
    return QStringLiteral("IFNULL((SELECT \"next_row\" FROM \"store_fill_progress\" WHERE \"store\" = '") + name +
           QStringLiteral("'), 9223372036854775807)");
}

std::optional<std::pair<qint64, qint64>> rangeLeft(Database& db, const QString& name) {
    std::optional<std::pair<qint64, qint64>> out;
    if (!progressTableExists(db)) return out;
    db.queryEach(QStringLiteral("SELECT \"next_row\", \"last_row\" FROM ") + kProgress + QStringLiteral(" WHERE \"store\" = ?"),
                 {name}, [&](const RowView& r) { out = std::make_pair(r.integer(0), r.integer(1)); });
    return out;
}

void prepare(Database& db) {
    db.transaction([&] {
        ensureProgressTable(db);
        for (const Store& s : stores())
            if (!s.whole(db)) restart(db, s);
        journal_type_months::ensure(db);
    });
}

void restart(Database& db, const Store& s) {
    s.makeEmpty(db);
    db.execute(QStringLiteral("DELETE FROM ") + kProgress + QStringLiteral(" WHERE \"store\" = ?"), {s.name});
    // Rows written from here on reach the store through its triggers: the range ends at the last
    // row there is now. Each end in a query of its own, which reads one page of the table's tree;
    // both in one would read every row.
    db.execute(QStringLiteral("INSERT INTO ") + kProgress +
                   QStringLiteral(" (\"store\", \"next_row\", \"last_row\") SELECT ?, a, b FROM (SELECT (SELECT "
                                  "min(rowid) FROM \"") +
                   s.sourceTable + QStringLiteral("\") AS a, (SELECT max(rowid) FROM \"") + s.sourceTable +
                   QStringLiteral("\") AS b) WHERE b IS NOT NULL"),
               {s.name});
}

void refillInSteps(Database& db, const Store& s, const std::function<void()>& betweenSteps) {
    db.transaction([&] {
        ensureProgressTable(db);
        restart(db, s);
        journal_type_months::ensure(db);
    });
    fillInSteps(db, s.name, betweenSteps);
}

void fillInSteps(Database& db, const QString& name, const std::function<void()>& betweenSteps) {
    // Each step fills the first store still to fill, which may be another one the background has
    // not finished: this one is whole once those before it are.
    Pace pace;
    while (!isFilled(db, name)) {
        if (betweenSteps) betweenSteps();
        if (!step(db, pace).worked) return;
    }
}

bool isFilled(Database& db, const QString& name) {
    if (!progressTableExists(db)) return true;
    return db.queryScalar(QStringLiteral("SELECT count(*) FROM ") + kProgress + QStringLiteral(" WHERE \"store\" = ?"),
                          {name})
               .integer() == 0;
}

std::set<QString> unfilled(Database& db) {
    std::set<QString> out;
    if (progressTableExists(db))
        db.queryEach(QStringLiteral("SELECT \"store\" FROM ") + kProgress + kStoresOnly, {},
                     [&](const RowView& r) { out.insert(QString::fromUtf8(r.utf8(0))); });
    return out;
}

bool anyUnfilled(Database& db) {
    return progressTableExists(db) &&
           db.queryScalar(QStringLiteral("SELECT count(*) FROM ") + kProgress + kStoresOnly).integer() > 0;
}

void markFilled(Database& db, const QString& name) {
    if (progressTableExists(db))
        db.execute(QStringLiteral("DELETE FROM ") + kProgress + QStringLiteral(" WHERE \"store\" = ?"), {name});
}

StepDone step(Database& db, Pace& pace) {
    StepDone done;
    QElapsedTimer timer;
    timer.start();
    qint64 taken = 0;
    // Its rows and its progress commit together and can be put in again from the tables: a step
    // undone by a power cut is taken again by the next opening's fill, so its commit does not wait
    // for the disk.
    db.unsyncedTransaction([&] {
        if (!progressTableExists(db)) return;
        for (const Store& s : stores()) {
            qint64 next = 0, last = 0;
            bool found = false;
            db.queryEach(QStringLiteral("SELECT \"next_row\", \"last_row\" FROM ") + kProgress +
                             QStringLiteral(" WHERE \"store\" = ?"),
                         {s.name}, [&](const RowView& r) {
                             next = r.integer(0);
                             last = r.integer(1);
                             found = true;
                         });
            if (!found) continue;
            done.worked = true;
            done.store = s.name;
            const bool allIn = next > last;
            // Its housekeeping a step of its own, its rows' place kept.
            if (s.tidy && s.tidy(db, allIn)) return;
            if (allIn) {
                db.execute(QStringLiteral("DELETE FROM ") + kProgress + QStringLiteral(" WHERE \"store\" = ?"), {s.name});
                done.finished = true;
                return;
            }
            auto [at, _] = pace.rows.try_emplace(s.name, pace.firstRows);
            const qint64 room = at->second;
            const qint64 limit = last - next < room ? last : next + room - 1;
            // In quarters, the step ending after the one that uses up its time: rows much denser
            // than the last step's (or pages far colder) cost a quarter of it over the time at most,
            // not the whole step again. A store with housekeeping takes its rows whole: each
            // statement of its full-text table leaves a segment of its own.
            const qint64 quarter = s.tidy ? room : std::max<qint64>(1, room / 4);
            qint64 end = next - 1;
            while (end < limit) {
                const qint64 from = end + 1;
                end = std::min(limit, from + quarter - 1);
                s.fillRows(db, from, end);
                if (double(timer.nsecsElapsed()) / 1e6 >= pace.targetMs) break;
            }
            taken = end - next + 1;
            if (end >= last && s.finish) s.finish(db);
            // A store with housekeeping is filled once none is left, in the steps after its rows.
            const bool more = end < last || bool(s.tidy);
            if (!more)
                db.execute(QStringLiteral("DELETE FROM ") + kProgress + QStringLiteral(" WHERE \"store\" = ?"), {s.name});
            else
                db.execute(QStringLiteral("UPDATE ") + kProgress + QStringLiteral(" SET \"next_row\" = ? WHERE \"store\" = ?"),
                           {end + 1, s.name});
            done.finished = !more;
            return;
        }
    });
    done.ms = double(timer.nsecsElapsed()) / 1e6;
    done.commitMs = db.lastCommitMs();
    if (taken > 0) {
        // Halved at most, and grown by a quarter at most: a run of quick steps (rows with few
        // entries) does not make the next one, over denser rows, several times the target.
        const double ratio = std::clamp(pace.targetMs / std::max(done.ms, 0.1), 0.5, 1.25);
        pace.rows[done.store] = std::clamp<qint64>(qint64(double(taken) * ratio), 8, qint64(1) << 20);
    }
    return done;
}

void fillAll(Database& db) {
    for (const Store& s : stores())
        if (!isFilled(db, s.name)) s.fillAtOnce(db);
}

} // namespace background_fill
