#include "database/daos/journal_totals_dao.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>

#include "database/core/row_view.h"
#include "database/core/table_ops.h"
#include "database/daos/background_fill.h"
#include "database/daos/ranged_compare.h"
#include "database/tables/journal_totals_table.h"

namespace {

const QString kTable = QStringLiteral("\"journal_running_totals\"");

// The period keys of an SQL expression of epoch milliseconds, by the local date as the engine
// reads it (the same zone the application reads dates in).
QString dayKey(const QString& ms) {
    return QStringLiteral("CAST(strftime('%Y%m%d', (") + ms + QStringLiteral(") / 1000, 'unixepoch', 'localtime') AS INTEGER)");
}
QString monthKey(const QString& ms) {
    return QStringLiteral("CAST(strftime('%Y%m', (") + ms + QStringLiteral(") / 1000, 'unixepoch', 'localtime') AS INTEGER)");
}
QString paise(const QString& amount) { return QStringLiteral("CAST(round((") + amount + QStringLiteral(") * 100) AS INTEGER)"); }

// The row of each line's day, of its month and of all time (period 0).
QString threePeriods() { return QStringLiteral("(SELECT 0 AS n UNION ALL SELECT 1 UNION ALL SELECT 2) k"); }

const QString kStore = QStringLiteral("journal_running_totals");

// Whether entry `e` ("new", "old" or a table's alias) counts: live and among the entries the
// store has summed (all of them once it is filled); an entry beyond the fill's mark is summed, as
// it then stands, by the step that reaches it.
QString counts(const QString& e) {
    return u'(' + e + QStringLiteral(".\"is_deleted\" = 0 AND ") + e + QStringLiteral(".\"id\" < ") +
           background_fill::markOf(kStore) + u')';
}

QString insertColumns() {
    return QStringLiteral("INSERT OR IGNORE INTO ") + kTable +
           QStringLiteral(" (\"vendor_id\", \"account_id\", \"period\", \"debit_paise\", \"credit_paise\", "
                          "\"line_count\") ");
}

// Adds (sign 1) or takes away (sign -1) one line, `l` being new or old, to its day and month, when
// its entry is live.
QString lineStep(const char* l, int sign) {
    const QString line = QString::fromLatin1(l);
    const QString s = QString::number(sign);
    const QString entryOf = QStringLiteral("FROM \"journal_entries\" e WHERE e.\"entry_id\" = ") + line +
                            QStringLiteral(".\"entry_id\"");
    return insertColumns() + QStringLiteral("SELECT e.\"vendor_id\", ") + line +
           QStringLiteral(".\"account_id\", CASE k.n WHEN 0 THEN ") + dayKey(QStringLiteral("e.\"entry_date\"")) +
           QStringLiteral(" WHEN 1 THEN ") + monthKey(QStringLiteral("e.\"entry_date\"")) +
           QStringLiteral(" ELSE 0 END, 0, 0, 0 FROM \"journal_entries\" e, ") + threePeriods() +
           QStringLiteral(" WHERE e.\"entry_id\" = ") + line + QStringLiteral(".\"entry_id\" AND ") +
           counts(QStringLiteral("e")) + QStringLiteral(";\n") + QStringLiteral("UPDATE ") + kTable +
           QStringLiteral(" SET \"debit_paise\" = \"debit_paise\" + ") + s + u'*' +
           paise(line + QStringLiteral(".\"debit_amount\"")) +
           QStringLiteral(", \"credit_paise\" = \"credit_paise\" + ") + s + u'*' +
           paise(line + QStringLiteral(".\"credit_amount\"")) + QStringLiteral(", \"line_count\" = \"line_count\" + ") +
           s + QStringLiteral(" WHERE \"account_id\" = ") + line +
           QStringLiteral(".\"account_id\" AND \"vendor_id\" = (SELECT e.\"vendor_id\" ") + entryOf +
           QStringLiteral(" AND ") + counts(QStringLiteral("e")) + QStringLiteral(") AND \"period\" IN (SELECT ") +
           dayKey(QStringLiteral("e.\"entry_date\"")) + u' ' + entryOf + QStringLiteral(" UNION ALL SELECT ") +
           monthKey(QStringLiteral("e.\"entry_date\"")) + u' ' + entryOf + QStringLiteral(" UNION ALL SELECT 0);\n");
}

// Adds or takes away every line of one entry, `e` being new or old, when that entry is live.
QString entryStep(const char* e, int sign) {
    const QString entry = QString::fromLatin1(e);
    const QString s = QString::number(sign);
    const QString date = entry + QStringLiteral(".\"entry_date\"");
    const QString linesOf = QStringLiteral("FROM \"journal_entry_lines\" l WHERE l.\"entry_id\" = ") + entry +
                            QStringLiteral(".\"entry_id\"");
    const QString sameAccount = QStringLiteral(" AND l.\"account_id\" = ") + kTable + QStringLiteral(".\"account_id\"");
    return insertColumns() + QStringLiteral("SELECT ") + entry +
           QStringLiteral(".\"vendor_id\", l.\"account_id\", CASE k.n WHEN 0 THEN ") + dayKey(date) +
           QStringLiteral(" WHEN 1 THEN ") + monthKey(date) +
           QStringLiteral(" ELSE 0 END, 0, 0, 0 FROM \"journal_entry_lines\" l, ") + threePeriods() +
           QStringLiteral(" WHERE l.\"entry_id\" = ") + entry + QStringLiteral(".\"entry_id\" AND ") + counts(entry) +
           QStringLiteral(";\n") + QStringLiteral("UPDATE ") + kTable +
           QStringLiteral(" SET \"debit_paise\" = \"debit_paise\" + ") + s + QStringLiteral(" * (SELECT SUM(") +
           paise(QStringLiteral("l.\"debit_amount\"")) + QStringLiteral(") ") + linesOf + sameAccount +
           QStringLiteral("), \"credit_paise\" = \"credit_paise\" + ") + s + QStringLiteral(" * (SELECT SUM(") +
           paise(QStringLiteral("l.\"credit_amount\"")) + QStringLiteral(") ") + linesOf + sameAccount +
           QStringLiteral("), \"line_count\" = \"line_count\" + ") + s + QStringLiteral(" * (SELECT COUNT(*) ") +
           linesOf + sameAccount + QStringLiteral(") WHERE ") + counts(entry) + QStringLiteral(" AND \"vendor_id\" = ") + entry +
           QStringLiteral(".\"vendor_id\" AND \"period\" IN (") + dayKey(date) + QStringLiteral(", ") + monthKey(date) +
           QStringLiteral(", 0) AND \"account_id\" IN (SELECT l.\"account_id\" ") + linesOf + QStringLiteral(");\n");
}

struct Trigger {
    const char* name;
    QString body;
};

const std::vector<Trigger>& triggers() {
    static const std::vector<Trigger> list = {
        {"journal_totals_add_line", QStringLiteral("AFTER INSERT ON \"journal_entry_lines\" BEGIN\n") +
                                        lineStep("new", 1) + QStringLiteral("END")},
        {"journal_totals_remove_line", QStringLiteral("AFTER DELETE ON \"journal_entry_lines\" BEGIN\n") +
                                           lineStep("old", -1) + QStringLiteral("END")},
        {"journal_totals_change_line",
         QStringLiteral(
             "AFTER UPDATE OF \"entry_id\", \"account_id\", \"debit_amount\", \"credit_amount\" ON "
             "\"journal_entry_lines\" WHEN old.\"entry_id\" IS NOT new.\"entry_id\" OR old.\"account_id\" IS "
             "NOT new.\"account_id\" OR old.\"debit_amount\" IS NOT new.\"debit_amount\" OR "
             "old.\"credit_amount\" IS NOT new.\"credit_amount\" BEGIN\n") +
             lineStep("old", -1) + lineStep("new", 1) + QStringLiteral("END")},
        {"journal_totals_add_entry",
         QStringLiteral("AFTER INSERT ON \"journal_entries\" BEGIN\n") + entryStep("new", 1) + QStringLiteral("END")},
        {"journal_totals_remove_entry",
         QStringLiteral("AFTER DELETE ON \"journal_entries\" BEGIN\n") + entryStep("old", -1) + QStringLiteral("END")},
        {"journal_totals_change_entry",
         QStringLiteral(
             "AFTER UPDATE OF \"id\", \"entry_id\", \"vendor_id\", \"entry_date\", \"is_deleted\" ON "
             "\"journal_entries\" WHEN old.\"id\" IS NOT new.\"id\" OR old.\"entry_id\" IS NOT new.\"entry_id\" OR "
             "old.\"vendor_id\" IS NOT "
             "new.\"vendor_id\" OR old.\"entry_date\" IS NOT new.\"entry_date\" OR old.\"is_deleted\" IS NOT "
             "new.\"is_deleted\" BEGIN\n") +
             entryStep("old", -1) + entryStep("new", 1) + QStringLiteral("END")},
    };
    return list;
}

// The bounds of the month rows' keys (YYYYMM); day rows are YYYYMMDD and the all-time rows 0.
constexpr qint64 kFirstMonthKey = 100000;
constexpr qint64 kLastMonthKey = 999999;

// The most whole months a range is read month by month; a longer one is read from the all-time rows.
constexpr qint64 kLongestForward = 24;

// Months from one month key to another (0 for the same month).
qint64 monthsBetween(qint64 from, qint64 to) { return (to / 100 - from / 100) * 12 + (to % 100 - from % 100); }

qint64 dayKeyOf(const QDate& d) { return qint64(d.year()) * 10000 + d.month() * 100 + d.day(); }
qint64 monthKeyOf(const QDate& d) { return qint64(d.year()) * 100 + d.month(); }

// One range of the key (vendor, period, account) each, so that only the rows summed are read.
QString rangePart(bool subtracted) {
    return QStringLiteral("SELECT \"account_id\", ") +
           (subtracted ? QStringLiteral("-\"debit_paise\", -\"credit_paise\", -\"line_count\"")
                       : QStringLiteral("\"debit_paise\", \"credit_paise\", \"line_count\"")) +
           QStringLiteral(" FROM ") + kTable + QStringLiteral(" WHERE \"vendor_id\" = ?1 AND ");
}
const QString kSums = QStringLiteral("SELECT \"account_id\", SUM(\"debit_paise\"), SUM(\"credit_paise\"), "
                                     "SUM(\"line_count\") FROM (");

// Each range's condition on the accounts summed, their ids numbered from ?`first` on; none for
// every account.
QString accountsIn(qsizetype count, int first) {
    if (count == 0) return QString();
    QString in = QStringLiteral(" AND \"account_id\" IN (");
    for (qsizetype i = 0; i < count; ++i)
        in += (i == 0 ? QStringLiteral("?") : QStringLiteral(", ?")) + QString::number(first + i);
    return in + u')';
}

// The whole months between ?2 and ?3 (both left out), the days ?4..?5 and ?6..?7; the accounts
// from ?8 on.
QString insideSqlOf(const QString& accounts) {
    return kSums + rangePart(false) + QStringLiteral("\"period\" > ?2 AND \"period\" < ?3") + accounts +
           QStringLiteral(" UNION ALL ") + rangePart(false) + QStringLiteral("\"period\" >= ?4 AND \"period\" <= ?5") +
           accounts + QStringLiteral(" UNION ALL ") + rangePart(false) +
           QStringLiteral("\"period\" >= ?6 AND \"period\" <= ?7") + accounts +
           QStringLiteral(") GROUP BY \"account_id\"");
}
// All time less the months ?2..?3 and days ?4..?5 before the range and the days ?6..?7 and months
// ?8..?9 after it; the accounts from ?10 on.
QString outsideSqlOf(const QString& accounts) {
    return kSums + rangePart(false) + QStringLiteral("\"period\" = 0") + accounts + QStringLiteral(" UNION ALL ") +
           rangePart(true) + QStringLiteral("\"period\" >= ?2 AND \"period\" <= ?3") + accounts +
           QStringLiteral(" UNION ALL ") + rangePart(true) + QStringLiteral("\"period\" >= ?4 AND \"period\" <= ?5") +
           accounts + QStringLiteral(" UNION ALL ") + rangePart(true) +
           QStringLiteral("\"period\" >= ?6 AND \"period\" <= ?7") + accounts + QStringLiteral(" UNION ALL ") +
           rangePart(true) + QStringLiteral("\"period\" >= ?8 AND \"period\" <= ?9") + accounts +
           QStringLiteral(") GROUP BY \"account_id\"");
}
QString insideSql(const QStringList& accounts) {
    static const QString all = insideSqlOf(QString());
    return accounts.isEmpty() ? all : insideSqlOf(accountsIn(accounts.size(), 8));
}
QString outsideSql(const QStringList& accounts) {
    static const QString all = outsideSqlOf(QString());
    return accounts.isEmpty() ? all : outsideSqlOf(accountsIn(accounts.size(), 10));
}

SqlParams withAccounts(SqlParams params, const QStringList& accounts) {
    for (const QString& account : accounts) params.push_back(account);
    return params;
}

void addInto(std::map<QString, std::pair<double, double>>& into, const QString& account, double debit, double credit) {
    auto& pair = into[account];
    pair.first += debit;
    pair.second += credit;
}

} // namespace

const QStringList& JournalTotalsDao::triggerNames() {
    static const QStringList names = [] {
        QStringList out;
        for (const Trigger& t : triggers()) out << QString::fromLatin1(t.name);
        return out;
    }();
    return names;
}

namespace {

// The table made when missing and its triggers made again as this build makes them (a trigger of
// an earlier shape, or of a build that followed every entry, goes), the table emptied.
void makeEmpty(Database& db) {
    QStringList ours;
    db.queryEach(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                                "'journal\\_totals\\_%' ESCAPE '\\'"),
                 {}, [&](const RowView& r) { ours << QString::fromUtf8(r.utf8(0)); });
    for (const QString& name : ours) db.executeScript(QStringLiteral("DROP TRIGGER \"") + name + QStringLiteral("\";"));
    background_fill::ensureProgressTable(db);
    db.executeScript(JournalRunningTotalRow::schema().createStatement());
    db.executeScript(QStringLiteral("DELETE FROM ") + kTable + QStringLiteral(" WHERE 1;"));
    for (const Trigger& t : triggers())
        db.executeScript(QStringLiteral("CREATE TRIGGER \"") + QString::fromLatin1(t.name) + QStringLiteral("\" ") + t.body +
                         u';');
}

bool whole(Database& db) {
    const qint64 present =
        db.queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE (type = 'trigger' AND name IN ('") +
                       JournalTotalsDao::triggerNames().join(QStringLiteral("', '")) +
                       QStringLiteral("')) OR (type = 'table' AND name = 'journal_running_totals')"))
            .integer();
    // A trigger of another shape beside ours means the file was opened by a build that keeps other
    // rows (and may have summed them without ours): the totals are made again.
    const qint64 others =
        db.queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND "
                                      "name LIKE 'journal\\_totals\\_%' ESCAPE '\\' AND name NOT IN ('") +
                       JournalTotalsDao::triggerNames().join(QStringLiteral("', '")) + QStringLiteral("')"))
            .integer();
    return present == qint64(triggers().size()) + 1 && others == 0;
}

// The lines of the live entries with row ids first..last added to their days, months and all time;
// the entries read by their row ids alone, each entry's lines by their entry's index.
void addRange(Database& db, qint64 first, qint64 last) {
    db.execute(insertColumns().replace(QStringLiteral("INSERT OR IGNORE"), QStringLiteral("INSERT OR REPLACE")) +
                   QStringLiteral("SELECT g.v, g.a, g.p, g.dr + IFNULL(o.\"debit_paise\", 0), g.cr + IFNULL(o.\"credit_paise\", "
                                  "0), g.n + IFNULL(o.\"line_count\", 0) FROM (SELECT e.\"vendor_id\" AS v, l.\"account_id\" "
                                  "AS a, CASE k.n WHEN 0 THEN ") +
                   dayKey(QStringLiteral("e.\"entry_date\"")) + QStringLiteral(" WHEN 1 THEN ") +
                   monthKey(QStringLiteral("e.\"entry_date\"")) + QStringLiteral(" ELSE 0 END AS p, SUM(") +
                   paise(QStringLiteral("l.\"debit_amount\"")) + QStringLiteral(") AS dr, SUM(") +
                   paise(QStringLiteral("l.\"credit_amount\"")) +
                   QStringLiteral(") AS cr, COUNT(*) AS n FROM \"journal_entries\" e NOT INDEXED CROSS JOIN \"journal_entry_lines\" l ON "
                                  "l.\"entry_id\" = e.\"entry_id\", ") +
                   threePeriods() +
                   QStringLiteral(" WHERE e.\"id\" BETWEEN ?1 AND ?2 AND e.\"is_deleted\" = 0 GROUP BY 1, 2, 3) g LEFT JOIN ") +
                   kTable + QStringLiteral(" o ON o.\"vendor_id\" = g.v AND o.\"period\" = g.p AND o.\"account_id\" = g.a"),
               {first, last});
}

} // namespace

background_fill::Store JournalTotalsDao::backgroundFill() {
    background_fill::Store s;
    s.name = kStore;
    s.sourceTable = QStringLiteral("journal_entries");
    s.whole = whole;
    s.makeEmpty = makeEmpty;
    s.fillRows = addRange;
    // The entries made since the range was taken lie beyond it and the mark: no trigger followed them.
    s.finish = [](Database& db) {
        if (const auto left = background_fill::rangeLeft(db, kStore))
            addRange(db, left->second + 1, background_fill::kBeyondEveryRow);
    };
    s.fillAtOnce = [](Database& db) { fill(db); };
    return s;
}

bool JournalTotalsDao::filled() { return background_fill::isFilled(conn(), kStore); }

void JournalTotalsDao::fill(Database& db) {
    db.transaction([&] {
        db.executeScript(
            QStringLiteral("DELETE FROM ") + kTable + QStringLiteral(";\nINSERT INTO ") + kTable +
            QStringLiteral(" (\"vendor_id\", \"account_id\", \"period\", \"debit_paise\", \"credit_paise\", "
                           "\"line_count\") SELECT e.\"vendor_id\", l.\"account_id\", ") +
            dayKey(QStringLiteral("e.\"entry_date\"")) + QStringLiteral(", SUM(") +
            paise(QStringLiteral("l.\"debit_amount\"")) + QStringLiteral("), SUM(") +
            paise(QStringLiteral("l.\"credit_amount\"")) +
            QStringLiteral("), COUNT(*) FROM \"journal_entries\" e JOIN \"journal_entry_lines\" l ON l.\"entry_id\" = "
                           "e.\"entry_id\" WHERE e.\"is_deleted\" = 0 GROUP BY 1, 2, 3;\nINSERT INTO ") +
            kTable +
            QStringLiteral(
                " (\"vendor_id\", \"account_id\", \"period\", \"debit_paise\", \"credit_paise\", "
                "\"line_count\") SELECT \"vendor_id\", \"account_id\", \"period\" / 100, SUM(\"debit_paise\"), "
                "SUM(\"credit_paise\"), SUM(\"line_count\") FROM ") +
            kTable + QStringLiteral(" WHERE \"period\" >= 10000000 GROUP BY 1, 2, 3;\nINSERT INTO ") + kTable +
            QStringLiteral(" (\"vendor_id\", \"account_id\", \"period\", \"debit_paise\", \"credit_paise\", "
                           "\"line_count\") SELECT \"vendor_id\", \"account_id\", 0, SUM(\"debit_paise\"), "
                           "SUM(\"credit_paise\"), SUM(\"line_count\") FROM ") +
            kTable + QStringLiteral(" WHERE \"period\" >= 10000000 GROUP BY 1, 2;\n"));
        background_fill::markFilled(db, kStore);
    });
}

namespace {

// The day rows (vendor, account, day, debit, credit, lines) of the live entries whose `where` holds.
QString journalDays(const QString& where) {
    return QStringLiteral("SELECT e.\"vendor_id\", l.\"account_id\", ") + dayKey(QStringLiteral("e.\"entry_date\"")) +
           QStringLiteral(", SUM(") + paise(QStringLiteral("l.\"debit_amount\"")) + QStringLiteral("), SUM(") +
           paise(QStringLiteral("l.\"credit_amount\"")) +
           QStringLiteral("), COUNT(*) FROM \"journal_entries\" e JOIN \"journal_entry_lines\" l ON l.\"entry_id\" = "
                          "e.\"entry_id\" WHERE e.\"is_deleted\" = 0 AND (") +
           where + QStringLiteral(") GROUP BY 1, 2, 3");
}

// The stored rows whose `where` holds; a row whose lines are all gone holds nothing and stands for
// no row.
QString storedRows(const QString& where) {
    return QStringLiteral("SELECT \"vendor_id\", \"account_id\", \"period\", \"debit_paise\", \"credit_paise\", "
                          "\"line_count\" FROM ") +
           kTable +
           QStringLiteral(" WHERE (\"line_count\" <> 0 OR \"debit_paise\" <> 0 OR \"credit_paise\" <> 0) AND (") +
           where + u')';
}

QString eitherWay(const QString& a, const QString& b) {
    return QStringLiteral("SELECT EXISTS (SELECT * FROM (") + a + QStringLiteral(") EXCEPT SELECT * FROM (") + b +
           QStringLiteral(")) OR EXISTS (SELECT * FROM (") + b + QStringLiteral(") EXCEPT SELECT * FROM (") + a +
           QStringLiteral("))");
}

bool none(const SqlValue& differs) { return differs.type() == SqlValue::Type::Integer && differs.integer() == 0; }

// Day keys are YYYYMMDD; below them the month rows (YYYYMM) and the all-time ones (0).
constexpr qint64 kFirstDayKey = 10000000;

} // namespace

bool JournalTotalsDao::agreeWithJournal() {
    if (!filled()) return false;
    if (!ranged_compare::hasIndex(m_db, QStringLiteral("idx_journal_entries_entry_date"))) {
        // Without the dates' index a range would read every entry: one read, as the history is.
        const QString live =
            QStringLiteral(" FROM \"journal_entries\" e JOIN \"journal_entry_lines\" l ON l.\"entry_id\" = "
                           "e.\"entry_id\" WHERE e.\"is_deleted\" = 0 GROUP BY 1, 2, 3");
        const QString sums = QStringLiteral(", SUM(") + paise(QStringLiteral("l.\"debit_amount\"")) +
                             QStringLiteral("), SUM(") + paise(QStringLiteral("l.\"credit_amount\"")) +
                             QStringLiteral("), COUNT(*)");
        const QString journal = QStringLiteral("SELECT e.\"vendor_id\", l.\"account_id\", ") +
                                dayKey(QStringLiteral("e.\"entry_date\"")) + sums + live +
                                QStringLiteral(" UNION ALL SELECT e.\"vendor_id\", l.\"account_id\", ") +
                                monthKey(QStringLiteral("e.\"entry_date\"")) + sums + live +
                                QStringLiteral(" UNION ALL SELECT e.\"vendor_id\", l.\"account_id\", 0") + sums + live;
        return none(conn().queryScalar(eitherWay(journal, storedRows(QStringLiteral("1")))));
    }
    // The day rows a range of days at a time, each beside the entries of those days; then the
    // month and all-time rows beside the sums of the day rows, which stand for the journal's once
    // every day agrees (a month's lines are those of its days).
    const QString dayRange = eitherWay(journalDays(QStringLiteral("e.\"entry_date\" >= ?1 AND e.\"entry_date\" < ?2")),
                                       storedRows(QStringLiteral("\"period\" >= ?3 AND \"period\" <= ?4")));
    const bool daysAgree = ranged_compare::everyDayRange(
        m_db, QStringLiteral("journal_entries"), QStringLiteral("entry_date"), [&](const ranged_compare::Days& r) {
            return none(
                conn().queryScalar(dayRange, {r.fromMs, r.toMs, std::max(r.firstDay, kFirstDayKey), r.lastDay}));
        });
    if (!daysAgree) return false;
    const QString days = QStringLiteral("SELECT \"vendor_id\" AS v, \"account_id\" AS a, \"period\" AS p, "
                                        "\"debit_paise\" AS dr, \"credit_paise\" AS cr, \"line_count\" AS n FROM ") +
                         kTable + QStringLiteral(" WHERE \"period\" >= ") + QString::number(kFirstDayKey);
    const QString ofDays =
        QStringLiteral("SELECT * FROM (SELECT v, a, p / 100, SUM(dr) AS dr, SUM(cr) AS cr, SUM(n) AS n "
                       "FROM (") +
        days + QStringLiteral(") GROUP BY 1, 2, 3 UNION ALL SELECT v, a, 0, SUM(dr), SUM(cr), SUM(n) FROM (") + days +
        QStringLiteral(") GROUP BY 1, 2) WHERE n <> 0 OR dr <> 0 OR cr <> 0");
    return none(conn().queryScalar(
        eitherWay(ofDays, storedRows(QStringLiteral("\"period\" < ") + QString::number(kFirstDayKey)))));
}

void JournalTotalsDao::rebuild(const std::function<void()>& betweenSteps) {
    // Totals that agree are left as they are: a rebuild that finds nothing to mend writes nothing.
    // They are compared beside the writer, whose bills go on meanwhile (they move the totals with
    // the journal, so what disagreed still does).
    {
        const ReportReads beside{ReportReads::OwnReader{}};
        // The background's steps fill it from the journal; summed whole here as well, it would
        // take their entries twice.
        if (!filled() || agreeWithJournal()) return;
    }
    background_fill::refillInSteps(m_db.writerConnection(), backgroundFill(), betweenSteps);
}

std::map<QString, std::pair<double, double>> JournalTotalsDao::lineTotals(const QString& vendorId, qint64 fromMs,
                                                                          qint64 toMs, const QStringList& accounts) {
    std::map<QString, std::pair<double, double>> totals;
    if (fromMs > toMs) return totals;
    // The entry-date index picks the range; each entry's lines come by the entry-id index.
    const QString onAccounts =
        accounts.isEmpty()
            ? QString()
            : QStringLiteral(" AND l.\"account_id\" IN (") + sql::placeholders(std::size_t(accounts.size())) + u')';
    conn().queryEach(QStringLiteral("SELECT l.\"account_id\", SUM(l.\"debit_amount\"), SUM(l.\"credit_amount\") "
                                    "FROM \"journal_entries\" e JOIN \"journal_entry_lines\" l "
                                    "ON l.\"entry_id\" = e.\"entry_id\" "
                                    "WHERE e.\"vendor_id\" = ? AND e.\"is_deleted\" = 0 AND "
                                    "e.\"entry_date\" >= ? AND e.\"entry_date\" <= ?") +
                         onAccounts + QStringLiteral(" GROUP BY l.\"account_id\""),
                     withAccounts({vendorId, fromMs, toMs}, accounts), [&](const RowView& r) {
                         totals.emplace(QString::fromUtf8(r.utf8(0)), std::make_pair(r.real(1), r.real(2)));
                     });
    return totals;
}

std::map<QString, std::pair<double, double>> JournalTotalsDao::ledgerTotals(const QString& vendorId, qint64 fromMs,
                                                                            qint64 toMs, const QStringList& accounts) {
    if (fromMs > toMs) return {};
    // Until the totals are filled the range is read from the journal's lines, as before them.
    if (!filled()) return lineTotals(vendorId, fromMs, toMs, accounts);
    // The whole local days inside the range: [firstDay, endDay).
    const QDate fromDate = QDateTime::fromMSecsSinceEpoch(fromMs).date();
    const QDate firstDay = fromDate.startOfDay().toMSecsSinceEpoch() == fromMs ? fromDate : fromDate.addDays(1);
    const QDate toDate = QDateTime::fromMSecsSinceEpoch(toMs).date();
    const QDate endDay = toDate.addDays(1).startOfDay().toMSecsSinceEpoch() == toMs + 1 ? toDate.addDays(1) : toDate;
    if (firstDay >= endDay) return lineTotals(vendorId, fromMs, toMs, accounts);

    std::map<QString, std::pair<double, double>> totals;
    const qint64 wholeFrom = firstDay.startOfDay().toMSecsSinceEpoch();
    const qint64 wholeEnd = endDay.startOfDay().toMSecsSinceEpoch();
    // The hours before the first whole day and after the last one come from the lines.
    for (const auto& [account, pair] : lineTotals(vendorId, fromMs, wholeFrom - 1, accounts))
        addInto(totals, account, pair.first, pair.second);
    for (const auto& [account, pair] : lineTotals(vendorId, wholeEnd, toMs, accounts))
        addInto(totals, account, pair.first, pair.second);

    // Days of the first and last month that do not fill their month, and the whole months between.
    const QDate lastDay = endDay.addDays(-1);
    qint64 leadFrom = 0, leadTo = -1, trailFrom = 0, trailTo = -1, monthAfter = 0, monthBefore = 0;
    if (monthKeyOf(firstDay) == monthKeyOf(lastDay) && !(firstDay.day() == 1 && lastDay.addDays(1).day() == 1)) {
        leadFrom = dayKeyOf(firstDay);
        leadTo = dayKeyOf(lastDay);
    } else {
        if (firstDay.day() == 1) {
            monthAfter = monthKeyOf(firstDay.addMonths(-1));
        } else {
            leadFrom = dayKeyOf(firstDay);
            leadTo = dayKeyOf(QDate(firstDay.year(), firstDay.month(), firstDay.daysInMonth()));
            monthAfter = monthKeyOf(firstDay);
        }
        if (lastDay.addDays(1).day() == 1) {
            monthBefore = monthKeyOf(lastDay.addMonths(1));
        } else {
            trailFrom = dayKeyOf(QDate(lastDay.year(), lastDay.month(), 1));
            trailTo = dayKeyOf(lastDay);
            monthBefore = monthKeyOf(lastDay);
        }
    }
    std::map<QString, std::pair<qint64, qint64>> paise;
    const auto keep = [&](const RowView& r) {
        if (r.integer(3) <= 0) return;
        paise[QString::fromUtf8(r.utf8(0))] = {r.integer(1), r.integer(2)};
    };
    // A range of more than two years (a balance to date above all) is read the other way round, as
    // the all-time row less the months and days outside it: a balance to date then reads the same
    // rows in a shop's first year as in its tenth (the months after it, none for today's).
    if (monthBefore > monthAfter && monthsBetween(monthAfter, monthBefore) - 1 > kLongestForward) {
        const qint64 firstMonth = monthKeyOf(firstDay);
        const qint64 lastMonth = monthKeyOf(lastDay);
        const QDate lastMonthEnd(lastDay.year(), lastDay.month(), lastDay.daysInMonth());
        conn().queryEach(outsideSql(accounts),
                         withAccounts({vendorId, kFirstMonthKey, firstMonth - 1, firstMonth * 100 + 1,
                                       dayKeyOf(firstDay) - 1, dayKeyOf(lastDay) + 1, dayKeyOf(lastMonthEnd),
                                       lastMonth + 1, kLastMonthKey},
                                      accounts),
                         keep);
    } else {
        conn().queryEach(insideSql(accounts),
                         withAccounts({vendorId, monthAfter, monthBefore, leadFrom, leadTo, trailFrom, trailTo}, accounts),
                         keep);
    }
    for (const auto& [account, pair] : paise)
        addInto(totals, account, double(pair.first) / 100.0, double(pair.second) / 100.0);
    return totals;
}
