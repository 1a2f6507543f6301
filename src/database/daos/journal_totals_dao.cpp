#include "database/daos/journal_totals_dao.h"

#include <QDate>
#include <QDateTime>

#include "database/core/row_view.h"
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
           QStringLiteral(" ELSE ") + monthKey(QStringLiteral("e.\"entry_date\"")) +
           QStringLiteral(" END, 0, 0, 0 FROM \"journal_entries\" e, (SELECT 0 AS n UNION ALL SELECT 1) k "
                          "WHERE e.\"entry_id\" = ") +
           line + QStringLiteral(".\"entry_id\" AND e.\"is_deleted\" = 0;\n") + QStringLiteral("UPDATE ") + kTable +
           QStringLiteral(" SET \"debit_paise\" = \"debit_paise\" + ") + s + u'*' +
           paise(line + QStringLiteral(".\"debit_amount\"")) + QStringLiteral(", \"credit_paise\" = \"credit_paise\" + ") +
           s + u'*' + paise(line + QStringLiteral(".\"credit_amount\"")) +
           QStringLiteral(", \"line_count\" = \"line_count\" + ") + s + QStringLiteral(" WHERE \"account_id\" = ") +
           line + QStringLiteral(".\"account_id\" AND \"vendor_id\" = (SELECT e.\"vendor_id\" ") + entryOf +
           QStringLiteral(" AND e.\"is_deleted\" = 0) AND \"period\" IN (SELECT ") +
           dayKey(QStringLiteral("e.\"entry_date\"")) + u' ' + entryOf + QStringLiteral(" UNION ALL SELECT ") +
           monthKey(QStringLiteral("e.\"entry_date\"")) + u' ' + entryOf + QStringLiteral(");\n");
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
           QStringLiteral(" ELSE ") + monthKey(date) +
           QStringLiteral(" END, 0, 0, 0 FROM \"journal_entry_lines\" l, (SELECT 0 AS n UNION ALL SELECT 1) k "
                          "WHERE l.\"entry_id\" = ") +
           entry + QStringLiteral(".\"entry_id\" AND ") + entry + QStringLiteral(".\"is_deleted\" = 0;\n") +
           QStringLiteral("UPDATE ") + kTable + QStringLiteral(" SET \"debit_paise\" = \"debit_paise\" + ") + s +
           QStringLiteral(" * (SELECT SUM(") + paise(QStringLiteral("l.\"debit_amount\"")) + QStringLiteral(") ") +
           linesOf + sameAccount + QStringLiteral("), \"credit_paise\" = \"credit_paise\" + ") + s +
           QStringLiteral(" * (SELECT SUM(") + paise(QStringLiteral("l.\"credit_amount\"")) + QStringLiteral(") ") +
           linesOf + sameAccount + QStringLiteral("), \"line_count\" = \"line_count\" + ") + s +
           QStringLiteral(" * (SELECT COUNT(*) ") + linesOf + sameAccount + QStringLiteral(") WHERE ") + entry +
           QStringLiteral(".\"is_deleted\" = 0 AND \"vendor_id\" = ") + entry +
           QStringLiteral(".\"vendor_id\" AND \"period\" IN (") + dayKey(date) + QStringLiteral(", ") +
           monthKey(date) + QStringLiteral(") AND \"account_id\" IN (SELECT l.\"account_id\" ") + linesOf +
           QStringLiteral(");\n");
}

struct Trigger {
    const char* name;
    QString body;
};

const std::vector<Trigger>& triggers() {
    static const std::vector<Trigger> list = {
        {"journal_totals_line_insert",
         QStringLiteral("AFTER INSERT ON \"journal_entry_lines\" BEGIN\n") + lineStep("new", 1) + QStringLiteral("END")},
        {"journal_totals_line_delete",
         QStringLiteral("AFTER DELETE ON \"journal_entry_lines\" BEGIN\n") + lineStep("old", -1) + QStringLiteral("END")},
        {"journal_totals_line_update",
         QStringLiteral("AFTER UPDATE OF \"entry_id\", \"account_id\", \"debit_amount\", \"credit_amount\" ON "
                        "\"journal_entry_lines\" WHEN old.\"entry_id\" IS NOT new.\"entry_id\" OR old.\"account_id\" IS "
                        "NOT new.\"account_id\" OR old.\"debit_amount\" IS NOT new.\"debit_amount\" OR "
                        "old.\"credit_amount\" IS NOT new.\"credit_amount\" BEGIN\n") +
             lineStep("old", -1) + lineStep("new", 1) + QStringLiteral("END")},
        {"journal_totals_entry_insert",
         QStringLiteral("AFTER INSERT ON \"journal_entries\" BEGIN\n") + entryStep("new", 1) + QStringLiteral("END")},
        {"journal_totals_entry_delete",
         QStringLiteral("AFTER DELETE ON \"journal_entries\" BEGIN\n") + entryStep("old", -1) + QStringLiteral("END")},
        {"journal_totals_entry_update",
         QStringLiteral("AFTER UPDATE OF \"entry_id\", \"vendor_id\", \"entry_date\", \"is_deleted\" ON "
                        "\"journal_entries\" WHEN old.\"entry_id\" IS NOT new.\"entry_id\" OR old.\"vendor_id\" IS NOT "
                        "new.\"vendor_id\" OR old.\"entry_date\" IS NOT new.\"entry_date\" OR old.\"is_deleted\" IS NOT "
                        "new.\"is_deleted\" BEGIN\n") +
             entryStep("old", -1) + entryStep("new", 1) + QStringLiteral("END")},
    };
    return list;
}

qint64 dayKeyOf(const QDate& d) { return qint64(d.year()) * 10000 + d.month() * 100 + d.day(); }
qint64 monthKeyOf(const QDate& d) { return qint64(d.year()) * 100 + d.month(); }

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

void JournalTotalsDao::ensureStore(Database& db) {
    const qint64 present =
        db.queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE (type = 'trigger' AND name IN ('") +
                       triggerNames().join(QStringLiteral("', '")) +
                       QStringLiteral("')) OR (type = 'table' AND name = 'journal_running_totals')"))
            .integer();
    if (present == qint64(triggers().size()) + 1) return;
    db.transaction([&] {
        db.executeScript(JournalRunningTotalRow::schema().createStatement());
        for (const Trigger& t : triggers())
            db.executeScript(QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"") + QString::fromLatin1(t.name) +
                             QStringLiteral("\" ") + t.body + u';');
        fill(db);
    });
}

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
            QStringLiteral(" (\"vendor_id\", \"account_id\", \"period\", \"debit_paise\", \"credit_paise\", "
                           "\"line_count\") SELECT \"vendor_id\", \"account_id\", \"period\" / 100, SUM(\"debit_paise\"), "
                           "SUM(\"credit_paise\"), SUM(\"line_count\") FROM ") +
            kTable + QStringLiteral(" WHERE \"period\" >= 10000000 GROUP BY 1, 2, 3;\n"));
    });
}

bool JournalTotalsDao::agreeWithJournal() {
    const QString live = QStringLiteral(" FROM \"journal_entries\" e JOIN \"journal_entry_lines\" l ON l.\"entry_id\" = "
                                        "e.\"entry_id\" WHERE e.\"is_deleted\" = 0 GROUP BY 1, 2, 3");
    const QString sums = QStringLiteral(", SUM(") + paise(QStringLiteral("l.\"debit_amount\"")) + QStringLiteral("), SUM(") +
                         paise(QStringLiteral("l.\"credit_amount\"")) + QStringLiteral("), COUNT(*)");
    const QString journal = QStringLiteral("SELECT e.\"vendor_id\", l.\"account_id\", ") +
                            dayKey(QStringLiteral("e.\"entry_date\"")) + sums + live +
                            QStringLiteral(" UNION ALL SELECT e.\"vendor_id\", l.\"account_id\", ") +
                            monthKey(QStringLiteral("e.\"entry_date\"")) + sums + live;
    // A row whose lines are all gone holds nothing and stands for no row.
    const QString stored = QStringLiteral("SELECT \"vendor_id\", \"account_id\", \"period\", \"debit_paise\", "
                                          "\"credit_paise\", \"line_count\" FROM ") +
                           kTable +
                           QStringLiteral(" WHERE \"line_count\" <> 0 OR \"debit_paise\" <> 0 OR \"credit_paise\" <> 0");
    const SqlValue differs = conn().queryScalar(QStringLiteral("SELECT EXISTS (SELECT * FROM (") + journal +
                                                QStringLiteral(") EXCEPT SELECT * FROM (") + stored +
                                                QStringLiteral(")) OR EXISTS (SELECT * FROM (") + stored +
                                                QStringLiteral(") EXCEPT SELECT * FROM (") + journal + QStringLiteral("))"));
    return differs.type() == SqlValue::Type::Integer && differs.integer() == 0;
}

void JournalTotalsDao::rebuild() {
    // Totals that agree are left as they are: a rebuild that finds nothing to mend writes nothing.
    conn().transaction([&] {
        if (!agreeWithJournal()) fill(conn());
    });
}

std::map<QString, std::pair<double, double>> JournalTotalsDao::lineTotals(const QString& vendorId, qint64 fromMs,
                                                                          qint64 toMs) {
    std::map<QString, std::pair<double, double>> totals;
    if (fromMs > toMs) return totals;
    // The entry-date index picks the range; each entry's lines come by the entry-id index.
    conn().queryEach(QStringLiteral("SELECT l.\"account_id\", SUM(l.\"debit_amount\"), SUM(l.\"credit_amount\") "
                                    "FROM \"journal_entries\" e JOIN \"journal_entry_lines\" l "
                                    "ON l.\"entry_id\" = e.\"entry_id\" "
                                    "WHERE e.\"vendor_id\" = ? AND e.\"is_deleted\" = 0 AND "
                                    "e.\"entry_date\" >= ? AND e.\"entry_date\" <= ? GROUP BY l.\"account_id\""),
                     {vendorId, fromMs, toMs}, [&](const RowView& r) {
                         totals.emplace(QString::fromUtf8(r.utf8(0)), std::make_pair(r.real(1), r.real(2)));
                     });
    return totals;
}

std::map<QString, std::pair<double, double>> JournalTotalsDao::ledgerTotals(const QString& vendorId, qint64 fromMs,
                                                                            qint64 toMs) {
    if (fromMs > toMs) return {};
    // The whole local days inside the range: [firstDay, endDay).
    const QDate fromDate = QDateTime::fromMSecsSinceEpoch(fromMs).date();
    const QDate firstDay = fromDate.startOfDay().toMSecsSinceEpoch() == fromMs ? fromDate : fromDate.addDays(1);
    const QDate toDate = QDateTime::fromMSecsSinceEpoch(toMs).date();
    const QDate endDay = toDate.addDays(1).startOfDay().toMSecsSinceEpoch() == toMs + 1 ? toDate.addDays(1) : toDate;
    if (firstDay >= endDay) return lineTotals(vendorId, fromMs, toMs);

    std::map<QString, std::pair<double, double>> totals;
    const qint64 wholeFrom = firstDay.startOfDay().toMSecsSinceEpoch();
    const qint64 wholeEnd = endDay.startOfDay().toMSecsSinceEpoch();
    // The hours before the first whole day and after the last one come from the lines.
    for (const auto& [account, pair] : lineTotals(vendorId, fromMs, wholeFrom - 1))
        addInto(totals, account, pair.first, pair.second);
    for (const auto& [account, pair] : lineTotals(vendorId, wholeEnd, toMs))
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
    // One range of the key (vendor, period, account) each, so that only the rows summed are read.
    const QString part = QStringLiteral("SELECT \"account_id\", \"debit_paise\", \"credit_paise\", \"line_count\" FROM ") +
                         kTable + QStringLiteral(" WHERE \"vendor_id\" = ?1 AND ");
    conn().queryEach(QStringLiteral("SELECT \"account_id\", SUM(\"debit_paise\"), SUM(\"credit_paise\"), "
                                    "SUM(\"line_count\") FROM (") +
                         part + QStringLiteral("\"period\" > ?2 AND \"period\" < ?3 UNION ALL ") + part +
                         QStringLiteral("\"period\" >= ?4 AND \"period\" <= ?5 UNION ALL ") + part +
                         QStringLiteral("\"period\" >= ?6 AND \"period\" <= ?7) GROUP BY \"account_id\""),
                     {vendorId, monthAfter, monthBefore, leadFrom, leadTo, trailFrom, trailTo},
                     [&](const RowView& r) {
                         if (r.integer(3) <= 0) return;
                         const QString account = QString::fromUtf8(r.utf8(0));
                         paise[account] = {r.integer(1), r.integer(2)};
                     });
    for (const auto& [account, pair] : paise)
        addInto(totals, account, double(pair.first) / 100.0, double(pair.second) / 100.0);
    return totals;
}
