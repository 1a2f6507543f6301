#include "database/index_steps.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>

#include "database/core/database.h"
#include "database/core/row_view.h"
#include "utils/app_exception.h"

namespace index_steps {

namespace {

// The progress row's key in the background fill's table; the fill's own stores never begin so.
const QString kPlacePrefix = QStringLiteral("index:");

QString quoted(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }
QString copyOf(const Shape& s) { return s.name + QStringLiteral("_building"); }
QString copyIndexOf(const Shape& s) { return s.name + QStringLiteral("_building_keys"); }
QString placeOf(const QString& name) { return kPlacePrefix + name; }
QStringList triggersOf(const Shape& s) {
    return {copyOf(s) + QStringLiteral("_add"), copyOf(s) + QStringLiteral("_change"),
            copyOf(s) + QStringLiteral("_remove")};
}

bool exists(Database& db, const char* type, const QString& name) {
    return db.queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = ? AND name = ?"),
                          {QString::fromLatin1(type), name})
               .integer() > 0;
}

// The first comma or unmatched closing parenthesis in `text` from `from`, outside quotes and
// inner parentheses; -1 when there is none.
qsizetype nextAtTopLevel(const QString& text, qsizetype from) {
    int depth = 0;
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (depth == 0) return i;
            --depth;
        } else if (c == u',' && depth == 0) {
            return i;
        }
    }
    return -1;
}

// The keys of a row of the table, as the copy's columns k0, k1, … (and its row id as r).
QString keysSelect(const Shape& s) {
    QStringList parts{QStringLiteral("rowid")};
    for (const QString& key : s.keys) parts << key;
    return QStringLiteral("SELECT ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + quoted(s.table);
}
QString condition(const Shape& s) {
    return s.condition.isEmpty() ? QString() : QStringLiteral(" AND (") + s.condition + u')';
}
QString putRow(const Shape& s, const char* row) {
    return QStringLiteral("INSERT OR REPLACE INTO ") + quoted(copyOf(s)) + u' ' + keysSelect(s) +
           QStringLiteral(" WHERE rowid = ") + QString::fromLatin1(row) + QStringLiteral(".rowid") + condition(s) +
           QStringLiteral("; ");
}
QString takeRow(const Shape& s, const char* row) {
    return QStringLiteral("DELETE FROM ") + quoted(copyOf(s)) + QStringLiteral(" WHERE \"r\" = ") +
           QString::fromLatin1(row) + QStringLiteral(".rowid; ");
}

// The copy, its index and the triggers that keep it, with the range of rows there are now.
void begin(Database& db, const Shape& s) {
    QStringList columns{QStringLiteral("\"r\" INTEGER PRIMARY KEY")};
    QStringList keys;
    for (qsizetype i = 0; i < s.keys.size(); ++i) {
        // No declared type: each key is kept exactly as the table's row gives it.
        columns << QStringLiteral("\"k%1\"").arg(i);
        keys << QStringLiteral("\"k%1\"").arg(i);
    }
    const QString copy = quoted(copyOf(s));
    const QStringList triggers = triggersOf(s);
    db.executeScript(QStringLiteral("CREATE TABLE ") + copy + QStringLiteral(" (") +
                     columns.join(QStringLiteral(", ")) + QStringLiteral(");\nCREATE INDEX ") + quoted(copyIndexOf(s)) +
                     QStringLiteral(" ON ") + copy + QStringLiteral(" (") + keys.join(QStringLiteral(", ")) +
                     QStringLiteral(");\nCREATE TRIGGER ") + quoted(triggers[0]) + QStringLiteral(" AFTER INSERT ON ") +
                     quoted(s.table) + QStringLiteral(" BEGIN ") + putRow(s, "new") +
                     QStringLiteral("END;\nCREATE TRIGGER ") + quoted(triggers[1]) +
                     QStringLiteral(" AFTER UPDATE ON ") + quoted(s.table) + QStringLiteral(" BEGIN ") +
                     takeRow(s, "old") + putRow(s, "new") + QStringLiteral("END;\nCREATE TRIGGER ") +
                     quoted(triggers[2]) + QStringLiteral(" AFTER DELETE ON ") + quoted(s.table) +
                     QStringLiteral(" BEGIN ") + takeRow(s, "old") + QStringLiteral("END;\n"));
    // Each end in a query of its own, which reads one page of the table's tree.
    const SqlValue first = db.queryScalar(QStringLiteral("SELECT min(rowid) FROM ") + quoted(s.table));
    const SqlValue last = db.queryScalar(QStringLiteral("SELECT max(rowid) FROM ") + quoted(s.table));
    const bool any = last.type() == SqlValue::Type::Integer;
    db.execute(QStringLiteral("INSERT OR REPLACE INTO \"store_fill_progress\" (\"store\", \"next_row\", \"last_row\") "
                              "VALUES (?, ?, ?)"),
               {placeOf(s.name), any ? first.integer() : qint64(1), any ? last.integer() : qint64(0)});
}

// The names of the indexes this connection's own schema gives `table`.
QStringList indexesKnownOn(Database& db, const QString& table) {
    QStringList out;
    db.queryEach(QStringLiteral("PRAGMA index_list(") + quoted(table) + u')', {},
                 [&](const RowView& r) { out << QString::fromUtf8(r.utf8(1)); });
    return out;
}

// Rewrites a row of the file's schema itself, which the engine reads back only when told to.
void rewriteSchemaRow(Database& db, const QString& sql, const SqlParams& params) {
    db.executeScript(QStringLiteral("PRAGMA writable_schema = ON;"));
    try {
        db.execute(sql, params);
    } catch (...) {
        db.executeScript(QStringLiteral("PRAGMA writable_schema = OFF;"));
        throw;
    }
    db.executeScript(QStringLiteral("PRAGMA writable_schema = OFF;"));
}

// The copy's index becomes the table's, under the index's name and statement: the same keys in
// the same order, each followed by the row's id, so its pages are the index's as they stand.
//
// This connection must then know the index as the table's, or its next write to the table would
// leave it behind, and no longer know it as the copy's, or the copy's emptying would take the
// index's keys out. Having the engine read its whole schema again costs the step 10 to 60 ms at a
// shop's hundreds of tables and triggers; a table renamed is read again alone, with every row of
// the schema that names it as its table (an engine that reads everything again on a rename is
// only slower, never wrong). So the index's row names the copy's passing name while
// the copy is renamed to it: the copy is read again without its index, and the index is read with
// its own statement, onto the table. Its row then names the table, and the copy takes back its
// name, read again alone as well. All of it is one transaction, which the other connections see
// whole (each bumped version of the schema has them read it again), and which a crash undoes whole.
void handOver(Database& db, const Shape& s) {
    for (const QString& t : triggersOf(s))
        db.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS ") + quoted(t) + u';');
    const QString passing = copyOf(s) + QStringLiteral("_handing");
    rewriteSchemaRow(db,
                     QStringLiteral("UPDATE sqlite_master SET \"name\" = ?, \"tbl_name\" = ?, \"sql\" = ? WHERE "
                                    "\"type\" = 'index' AND \"name\" = ?"),
                     {s.name, passing, s.storedSql, copyIndexOf(s)});
    db.executeScript(QStringLiteral("ALTER TABLE ") + quoted(copyOf(s)) + QStringLiteral(" RENAME TO ") +
                     quoted(passing) + u';');
    rewriteSchemaRow(
        db, QStringLiteral("UPDATE sqlite_master SET \"tbl_name\" = ? WHERE \"type\" = 'index' AND \"name\" = ?"),
        {s.table, s.name});
    db.executeScript(QStringLiteral("ALTER TABLE ") + quoted(passing) + QStringLiteral(" RENAME TO ") +
                     quoted(copyOf(s)) + u';');
    // As the file has it and as this connection knows it; otherwise the step is undone, and the
    // engine reads its whole schema again with the undoing.
    if (!exists(db, "index", s.name) || exists(db, "index", copyIndexOf(s)) ||
        !indexesKnownOn(db, s.table).contains(s.name) || !indexesKnownOn(db, copyOf(s)).isEmpty())
        throw AppException(QStringLiteral("index_steps: the index ") + s.name + QStringLiteral(" was not handed over"));
}

} // namespace

std::optional<Shape> shapeOf(const QString& sql) {
    static const QRegularExpression head(
        QStringLiteral(R"(^\s*CREATE INDEX IF NOT EXISTS ("(?:[^"]|"")+") ON ("(?:[^"]|"")+") \()"));
    const QRegularExpressionMatch m = head.match(sql);
    if (!m.hasMatch()) return std::nullopt;
    Shape s;
    const auto unquote = [](QString q) {
        return q.mid(1, q.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    };
    s.name = unquote(m.captured(1));
    s.table = unquote(m.captured(2));
    // The keys, each up to a comma or the parenthesis that closes the one the head opened.
    qsizetype close = -1;
    for (qsizetype at = m.capturedEnd(0); close < 0;) {
        const qsizetype end = nextAtTopLevel(sql, at);
        if (end < 0) return std::nullopt;
        s.keys << sql.mid(at, end - at).trimmed();
        if (sql[end] == u')') close = end;
        at = end + 1;
    }
    QString after = sql.mid(close + 1).trimmed();
    if (after.endsWith(u';')) after.chop(1);
    after = after.trimmed();
    if (!after.isEmpty() && !after.startsWith(QStringLiteral("WHERE "))) return std::nullopt;
    s.condition = after.mid(6).trimmed();
    static const QRegularExpression ownOrder(QStringLiteral(R"(\b(COLLATE|ASC|DESC)\b)"),
                                             QRegularExpression::CaseInsensitiveOption);
    for (const QString& key : s.keys)
        if (key.isEmpty() || ownOrder.match(key).hasMatch()) return std::nullopt;
    // As the engine keeps it: from the name to the statement's last word, without IF NOT EXISTS.
    QString stored = sql.mid(m.capturedStart(1)).trimmed();
    if (stored.endsWith(u';')) stored.chop(1);
    s.storedSql = QStringLiteral("CREATE INDEX ") + stored.trimmed();
    return s;
}

bool underWay(Database& db, const QString& name) { return exists(db, "table", name + QStringLiteral("_building")); }

QString building(Database& db) {
    if (!exists(db, "table", QStringLiteral("store_fill_progress"))) return {};
    const SqlValue place =
        db.queryScalar(QStringLiteral("SELECT \"store\" FROM \"store_fill_progress\" WHERE substr(\"store\", "
                                      "1, ?) = ? LIMIT 1"),
                       {qint64(kPlacePrefix.size()), kPlacePrefix});
    return place.type() == SqlValue::Type::Text ? place.text().mid(kPlacePrefix.size()) : QString();
}

background_fill::StepDone step(Database& db, const Shape& s, background_fill::Pace& pace) {
    background_fill::StepDone done;
    QElapsedTimer timer;
    timer.start();
    qint64 taken = 0;
    QString paceKey;
    // Keys and place commit together and are made again from the table: as a store's step, its
    // commit does not wait for the disk.
    db.unsyncedTransaction([&] {
        background_fill::ensureProgressTable(db);
        done.worked = true;
        done.store = s.name;
        const std::optional<std::pair<qint64, qint64>> place = background_fill::rangeLeft(db, placeOf(s.name));
        const bool copied = exists(db, "table", copyOf(s));
        if (!place || !copied) {
            if (exists(db, "index", s.name)) {
                done.worked = false;
                return;
            }
            if (copied) db.executeScript(QStringLiteral("DROP TABLE ") + quoted(copyOf(s)) + u';');
            begin(db, s);
            return;
        }
        const auto [next, last] = *place;
        const bool keysInCopy = exists(db, "index", copyIndexOf(s));
        // The copy's emptying paced apart from its filling: a row deleted does not cost what a key
        // put in does, so the emptying finds its own pace from a few rows on.
        paceKey = keysInCopy ? placeOf(s.name) : placeOf(s.name) + QStringLiteral(":emptying");
        auto [at, _] = pace.rows.try_emplace(paceKey, pace.firstRows);
        taken = at->second;
        if (keysInCopy && exists(db, "index", s.name)) {
            // Made meanwhile by a statement of its own (a repair): the copy is not needed.
            for (const QString& t : triggersOf(s))
                db.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS ") + quoted(t) + u';');
            db.executeScript(QStringLiteral("DROP INDEX ") + quoted(copyIndexOf(s)) + u';');
            return;
        }
        if (keysInCopy && next <= last) {
            // In quarters, as a store's rows: the step ends after the quarter that uses up its
            // time, so rows far colder than the last step's cost a quarter of it over the time at
            // most.
            const qint64 limit = last - next < taken ? last : next + taken - 1;
            const qint64 quarter = std::max<qint64>(1, taken / 4);
            qint64 end = next - 1;
            while (end < limit) {
                const qint64 from = end + 1;
                end = std::min(limit, from + quarter - 1);
                db.execute(QStringLiteral("INSERT OR REPLACE INTO ") + quoted(copyOf(s)) + u' ' + keysSelect(s) +
                               QStringLiteral(" WHERE rowid BETWEEN ? AND ?") + condition(s),
                           {from, end});
                if (double(timer.nsecsElapsed()) / 1e6 >= pace.targetMs) break;
            }
            taken = end - next + 1;
            db.execute(QStringLiteral("UPDATE \"store_fill_progress\" SET \"next_row\" = ? WHERE \"store\" = ?"),
                       {end + 1, placeOf(s.name)});
            return;
        }
        if (keysInCopy) {
            handOver(db, s);
            return;
        }
        // The copy without its index: emptied from its first rows on, in quarters as above, then
        // dropped once empty.
        const qint64 quarter = std::max<qint64>(1, taken / 4);
        qint64 removed = 0;
        bool empty = false;
        while (removed < taken && !empty) {
            const qint64 asked = std::min(quarter, taken - removed);
            const qint64 gone = db.execute(QStringLiteral("DELETE FROM ") + quoted(copyOf(s)) +
                                               QStringLiteral(" WHERE \"r\" IN (SELECT \"r\" FROM ") +
                                               quoted(copyOf(s)) + QStringLiteral(" ORDER BY \"r\" LIMIT ?)"),
                                           {asked})
                                    .changes;
            removed += gone;
            empty = gone < asked;
            if (double(timer.nsecsElapsed()) / 1e6 >= pace.targetMs) break;
        }
        taken = removed;
        if (empty) {
            db.executeScript(QStringLiteral("DROP TABLE ") + quoted(copyOf(s)) + u';');
            background_fill::markFilled(db, placeOf(s.name));
            done.finished = true;
        }
    });
    done.ms = double(timer.nsecsElapsed()) / 1e6;
    done.commitMs = db.lastCommitMs();
    if (taken > 0) {
        const double ratio = std::clamp(pace.targetMs / std::max(done.ms, 0.1), 0.5, 1.25);
        pace.rows[paceKey] = std::clamp<qint64>(qint64(double(taken) * ratio), 8, qint64(1) << 20);
    }
    return done;
}

} // namespace index_steps
