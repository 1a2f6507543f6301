#include "database/daos/journal_type_days_dao.h"

#include <QDate>
#include <QElapsedTimer>
#include <algorithm>
#include <limits>

#include "database/core/row_view.h"
#include "database/daos/derived_store.h"
#include "database/daos/journal_type_months.h"
#include "database/daos/ranged_compare.h"
#include "database/schema_migration.h"
#include "database/tables/derived_tables.h"

namespace {

const QString kDays = QStringLiteral("\"journal_type_days\"");
const QString kMarkTable = QStringLiteral("\"journal_type_days_fill\"");
constexpr qint64 kFilled = std::numeric_limits<qint64>::max();

const QString kCreateTables =
    derived_tables::createScript({QStringLiteral("journal_type_days"), QStringLiteral("journal_type_days_fill")});

const QString kMark = QStringLiteral("(SELECT \"next_row\" FROM \"journal_type_days_fill\")");

QString dayOf(const QString& e) {
    return QStringLiteral("CAST(strftime('%Y%m%d', ") + e +
           QStringLiteral(".\"entry_date\" / 1000, 'unixepoch', 'localtime') AS INTEGER)");
}
QString typeOf(const QString& e) { return QStringLiteral("IFNULL(") + e + QStringLiteral(".\"reference_type\", '')"); }
QString paise(const QString& amount) {
    return QStringLiteral("IFNULL(CAST(round(") + amount + QStringLiteral(" * 100) AS INTEGER), 0)");
}
// Whether the entry `e` counts: live, dated, and below the fill's mark.
QString counts(const QString& e) {
    return e + QStringLiteral(".\"is_deleted\" = 0 AND ") + e + QStringLiteral(".\"entry_date\" IS NOT NULL AND ") + e +
           QStringLiteral(".\"id\" < ") + kMark;
}

// The rows of the store for the live entries `where` picks (`e` the entry), read from the journal.
// `entriesBy`, when given, is how the entries are read (a comparison's range by the dates' index:
// the engine would otherwise walk every entry in the order of its grouping).
QString summed(const QString& where, const QString& entriesBy = QString()) {
    // TOTAL gives a real: the sums are whole paise, read back as integers.
    return QStringLiteral("SELECT v, dy, t, COUNT(*) AS n, CAST(SUM(dr) AS INTEGER) AS dr, CAST(SUM(cr) AS INTEGER) "
                          "AS cr FROM (SELECT e.\"vendor_id\" AS v, ") +
           dayOf(QStringLiteral("e")) + QStringLiteral(" AS dy, ") + typeOf(QStringLiteral("e")) +
           QStringLiteral(" AS t, TOTAL(") + paise(QStringLiteral("l.\"debit_amount\"")) +
           QStringLiteral(") AS dr, TOTAL(") + paise(QStringLiteral("l.\"credit_amount\"")) +
           QStringLiteral(") AS cr FROM \"journal_entries\" e ") +
           (entriesBy.isEmpty() ? QString() : entriesBy + u' ') +
           QStringLiteral("LEFT JOIN \"journal_entry_lines\" l ON l.\"entry_id\" = "
                          "e.\"entry_id\" WHERE e.\"is_deleted\" = 0 AND e.\"entry_date\" IS NOT NULL AND (") +
           where + QStringLiteral(") GROUP BY e.\"id\") GROUP BY v, dy, t");
}

// One entry (`r`, new or old) moving its day's row by `sign`, with its lines.
QString entryStep(const char* r, int sign) {
    const QString row = QString::fromLatin1(r);
    const QString s = sign > 0 ? QStringLiteral(" + ") : QStringLiteral(" - ");
    const auto lines = [&](const char* column) {
        return QStringLiteral("(SELECT TOTAL(") + paise(QStringLiteral("l.\"%1\"").arg(QString::fromLatin1(column))) +
               QStringLiteral(") FROM \"journal_entry_lines\" l WHERE l.\"entry_id\" = ") + row +
               QStringLiteral(".\"entry_id\")");
    };
    const QString where = QStringLiteral(" WHERE ") + counts(row) + QStringLiteral(" AND \"vendor_id\" = ") + row +
                          QStringLiteral(".\"vendor_id\" AND \"day\" = ") + dayOf(row) +
                          QStringLiteral(" AND \"reference_type\" = ") + typeOf(row);
    QString out;
    if (sign > 0)
        out = QStringLiteral("INSERT OR IGNORE INTO ") + kDays +
              QStringLiteral(" (\"vendor_id\", \"day\", \"reference_type\") SELECT ") + row +
              QStringLiteral(".\"vendor_id\", ") + dayOf(row) + QStringLiteral(", ") + typeOf(row) +
              QStringLiteral(" WHERE ") + counts(row) + QStringLiteral(";\n");
    return out + QStringLiteral("UPDATE ") + kDays + QStringLiteral(" SET \"entries\" = \"entries\"") + s +
           QStringLiteral("1, \"debit_paise\" = \"debit_paise\"") + s + QStringLiteral("CAST(") +
           lines("debit_amount") + QStringLiteral(" AS INTEGER), \"credit_paise\" = \"credit_paise\"") + s +
           QStringLiteral("CAST(") + lines("credit_amount") + QStringLiteral(" AS INTEGER)") + where +
           QStringLiteral(";\n");
}

// One line (`l`, new or old) moving its entry's day by `sign`, when that entry counts.
QString lineStep(const char* l, int sign) {
    const QString line = QString::fromLatin1(l);
    const QString s = sign > 0 ? QStringLiteral(" + ") : QStringLiteral(" - ");
    const QString entry = QStringLiteral(" FROM \"journal_entries\" e WHERE e.\"entry_id\" = ") + line +
                          QStringLiteral(".\"entry_id\" AND ") + counts(QStringLiteral("e"));
    const auto of = [&](const QString& what) { return QStringLiteral("(SELECT ") + what + entry + u')'; };
    QString out;
    if (sign > 0)
        out = QStringLiteral("INSERT OR IGNORE INTO ") + kDays +
              QStringLiteral(" (\"vendor_id\", \"day\", \"reference_type\") SELECT e.\"vendor_id\", ") +
              dayOf(QStringLiteral("e")) + QStringLiteral(", ") + typeOf(QStringLiteral("e")) + entry +
              QStringLiteral(";\n");
    return out + QStringLiteral("UPDATE ") + kDays + QStringLiteral(" SET \"debit_paise\" = \"debit_paise\"") + s +
           paise(line + QStringLiteral(".\"debit_amount\"")) + QStringLiteral(", \"credit_paise\" = \"credit_paise\"") +
           s + paise(line + QStringLiteral(".\"credit_amount\"")) + QStringLiteral(" WHERE \"vendor_id\" = ") +
           of(QStringLiteral("e.\"vendor_id\"")) + QStringLiteral(" AND \"day\" = ") + of(dayOf(QStringLiteral("e"))) +
           QStringLiteral(" AND \"reference_type\" = ") + of(typeOf(QStringLiteral("e"))) + QStringLiteral(";\n");
}

using derived_store::changedWhen;
using derived_store::Trigger;
using derived_store::updateOf;

const std::vector<Trigger>& triggers() {
    static const std::vector<Trigger> list = [] {
        const QStringList lineWatched{QStringLiteral("entry_id"), QStringLiteral("debit_amount"),
                                      QStringLiteral("credit_amount")};
        const QStringList entryWatched{QStringLiteral("id"),         QStringLiteral("entry_id"),
                                       QStringLiteral("vendor_id"),  QStringLiteral("entry_date"),
                                       QStringLiteral("is_deleted"), QStringLiteral("reference_type")};
        const QString lines = QStringLiteral(" ON \"journal_entry_lines\" ");
        const QString entries = QStringLiteral(" ON \"journal_entries\" ");
        const auto body = [](const QString& steps) { return QStringLiteral(" BEGIN\n") + steps + QStringLiteral("END"); };
        return std::vector<Trigger>{
            {QStringLiteral("journal_type_days_add_line"), QStringLiteral("AFTER INSERT") + lines + body(lineStep("new", 1))},
            {QStringLiteral("journal_type_days_remove_line"),
             QStringLiteral("AFTER DELETE") + lines + body(lineStep("old", -1))},
            {QStringLiteral("journal_type_days_change_line"),
             QStringLiteral("AFTER UPDATE OF ") + updateOf(lineWatched) + lines + QStringLiteral("WHEN ") +
                 changedWhen(lineWatched) + body(lineStep("old", -1) + lineStep("new", 1))},
            {QStringLiteral("journal_type_days_add_entry"),
             QStringLiteral("AFTER INSERT") + entries + body(entryStep("new", 1))},
            {QStringLiteral("journal_type_days_remove_entry"),
             QStringLiteral("AFTER DELETE") + entries + body(entryStep("old", -1))},
            {QStringLiteral("journal_type_days_change_entry"),
             QStringLiteral("AFTER UPDATE OF ") + updateOf(entryWatched) + entries + QStringLiteral("WHEN ") +
                 changedWhen(entryWatched) + body(entryStep("old", -1) + entryStep("new", 1))},
        };
    }();
    return list;
}

// ---- The months summed from the days ----
//
// A past month's rows, all its types at once, summed from its days after the day store is filled
// and kept until a day of that month is written: then its rows go, so a month is kept whole or not
// at all and its readers take its days instead. A bill's day (the current month, never kept) costs
// one probe of this small table's key and writes nothing.

const QString kMonths = QStringLiteral("\"journal_type_months\"");
const QString kMonthsPrefix = QStringLiteral("journal_type_months_");
const QStringList kMonthTables{QStringLiteral("journal_type_months")};
const QString kCreateMonths = derived_tables::createScript({QStringLiteral("journal_type_months")});

// The kept rows of the month of the day row `r` (new or old).
QString monthOf(const char* r) {
    const QString row = QString::fromLatin1(r);
    return QStringLiteral(" WHERE \"vendor_id\" = ") + row + QStringLiteral(".\"vendor_id\" AND \"month\" = ") + row +
           QStringLiteral(".\"day\" / 100");
}
QString keptProbe(const char* r) { return QStringLiteral("EXISTS (SELECT 1 FROM ") + kMonths + monthOf(r) + u')'; }
QString letGo(const char* r) { return QStringLiteral("DELETE FROM ") + kMonths + monthOf(r) + QStringLiteral(";\n"); }

const std::vector<Trigger>& monthTriggers() {
    static const std::vector<Trigger> list = [] {
        const QString days = QStringLiteral(" ON \"journal_type_days\" ");
        const auto body = [](const QString& steps) { return QStringLiteral(" BEGIN\n") + steps + QStringLiteral("END"); };
        // The day store's own writes never move a row to another vendor or month: its new month
        // is probed only when they differ.
        const QString moved = QStringLiteral("(old.\"vendor_id\" IS NOT new.\"vendor_id\" OR old.\"day\" / 100 IS NOT "
                                             "new.\"day\" / 100)");
        return std::vector<Trigger>{
            {QStringLiteral("journal_type_months_day_added"),
             QStringLiteral("AFTER INSERT") + days + QStringLiteral("WHEN ") + keptProbe("new") + body(letGo("new"))},
            {QStringLiteral("journal_type_months_day_removed"),
             QStringLiteral("AFTER DELETE") + days + QStringLiteral("WHEN ") + keptProbe("old") + body(letGo("old"))},
            {QStringLiteral("journal_type_months_day_changed"),
             QStringLiteral("AFTER UPDATE") + days + QStringLiteral("WHEN ") + keptProbe("old") + QStringLiteral(" OR (") +
                 moved + QStringLiteral(" AND ") + keptProbe("new") + u')' + body(letGo("old") + letGo("new"))},
        };
    }();
    return list;
}

// The kept days' sums by vendor, month and type, of the days `where` picks (`d` the day row), as
// the month store holds them.
QString monthsOfDays(const QString& where) {
    return QStringLiteral("SELECT d.\"vendor_id\", d.\"day\" / 100, d.\"reference_type\", MIN(d.\"day\"), "
                          "SUM(d.\"entries\"), SUM(d.\"debit_paise\"), SUM(d.\"credit_paise\") FROM ") +
           kDays + QStringLiteral(" d WHERE d.\"entries\" <> 0 AND (") + where +
           QStringLiteral(") GROUP BY d.\"vendor_id\", d.\"day\" / 100, d.\"reference_type\"");
}
const QString kMonthColumns = QStringLiteral("\"vendor_id\", \"month\", \"reference_type\", \"first_day\", "
                                             "\"entries\", \"debit_paise\", \"credit_paise\"");

const QString kDayColumns =
    QStringLiteral("\"day\", \"reference_type\", \"entries\", \"debit_paise\", \"credit_paise\"");

std::vector<JournalTypeDaysDao::Day> readDays(Database& db, const QString& sql, const SqlParams& params) {
    std::vector<JournalTypeDaysDao::Day> out;
    db.queryEach(sql, params, [&](const RowView& r) {
        out.push_back({r.integer(0), QString::fromUtf8(r.utf8(1)), r.integer(2), r.integer(3), r.integer(4)});
    });
    return out;
}

} // namespace

const QStringList& JournalTypeDaysDao::triggerNames() {
    static const QStringList names = derived_store::namesOf(triggers()) + derived_store::namesOf(monthTriggers());
    return names;
}

const QStringList kTables{QStringLiteral("journal_type_days"), QStringLiteral("journal_type_days_fill")};

background_fill::Store JournalTypeDaysDao::backgroundFill() {
    background_fill::Store s;
    s.name = QStringLiteral("journal_type_days");
    s.sourceTable = QStringLiteral("journal_entries");
    s.whole = [](Database& db) { return derived_store::whole(db, kTables, triggers(), QStringLiteral("journal_type_days_")); };
    s.makeEmpty = [](Database& db) {
        derived_store::make(db, triggers(), QStringLiteral("journal_type_days_"), kCreateTables);
        reset(db);
        // A journal without entries gets no range to fill: its store is whole at once.
        if (!db.queryScalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"journal_entries\")")).integer())
            fillRange(db, 0, kFilled - 1);
    };
    // The store's own mark says where its sums stand; the filler's range only paces the steps.
    s.fillRows = [](Database& db, qint64, qint64 last) {
        if (const std::optional<qint64> next = nextRow(db); next && *next <= last) fillRange(db, *next, last);
    };
    // The entries made since the range was taken lie beyond the mark, so no trigger followed them.
    s.finish = [](Database& db) {
        if (const std::optional<qint64> next = nextRow(db)) fillRange(db, *next, kFilled - 1);
    };
    s.fillAtOnce = [](Database& db) { fill(db); };
    return s;
}

void JournalTypeDaysDao::reset(Database& db) {
    db.transaction([&] {
        // The months summed from the days go with them, whether or not their triggers are there.
        if (SchemaMigration::tableExists(db, QStringLiteral("journal_type_months")))
            db.executeScript(QStringLiteral("DELETE FROM ") + kMonths + u';');
        db.executeScript(QStringLiteral("DELETE FROM ") + kDays + QStringLiteral(";\nINSERT OR REPLACE INTO ") +
                         kMarkTable + QStringLiteral(" (\"only\", \"next_row\") VALUES (0, 0);\n"));
    });
}

std::optional<qint64> JournalTypeDaysDao::nextRow(Database& db) {
    const SqlValue next = db.queryScalar(QStringLiteral("SELECT \"next_row\" FROM ") + kMarkTable);
    if (next.type() != SqlValue::Type::Integer) return qint64(0);
    if (next.integer() == kFilled) return std::nullopt;
    return next.integer();
}

bool JournalTypeDaysDao::fillRange(Database& db, qint64 fromId, qint64 toId) {
    bool done = false;
    db.transaction([&] {
        const std::optional<qint64> next = nextRow(db);
        if (!next) {
            done = true;
            return;
        }
        if (*next != fromId)
            throw std::logic_error("journal_type_days: a step must begin at the first row not yet summed");
        // The step's sums join the rows earlier steps and the triggers left.
        db.execute(QStringLiteral("INSERT OR REPLACE INTO ") + kDays +
                       QStringLiteral(" (\"vendor_id\", ") + kDayColumns +
                       QStringLiteral(") SELECT g.v, g.dy, g.t, g.n + IFNULL(o.\"entries\", 0), g.dr + "
                                      "IFNULL(o.\"debit_paise\", 0), g.cr + IFNULL(o.\"credit_paise\", 0) FROM (") +
                       summed(QStringLiteral("e.\"id\" >= ?1 AND e.\"id\" <= ?2")) +
                       QStringLiteral(") g LEFT JOIN ") + kDays +
                       QStringLiteral(" o ON o.\"vendor_id\" = g.v AND o.\"day\" = g.dy AND o.\"reference_type\" = g.t"),
                   {fromId, toId});
        done = !db.queryScalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"journal_entries\" WHERE \"id\" > ?)"),
                               {toId})
                    .integer();
        db.execute(QStringLiteral("UPDATE ") + kMarkTable + QStringLiteral(" SET \"next_row\" = ?"),
                   {done ? kFilled : toId + 1});
    });
    return done;
}

void JournalTypeDaysDao::fill(Database& db) {
    db.transaction([&] {
        reset(db);
        fillRange(db, 0, kFilled - 1);
        background_fill::markFilled(db, QStringLiteral("journal_type_days"));
    });
}

bool JournalTypeDaysDao::filled() { return !nextRow(conn()); }

namespace {
// The kept days first..last (?2, ?3) of the vendor (?1) that hold an entry, of one type (?4) when
// given, in their key's order.
const QString& daysSql(bool ofType) {
    static const QString sql[2] = {
        QStringLiteral("SELECT ") + kDayColumns + QStringLiteral(" FROM ") + kDays +
            QStringLiteral(" WHERE \"vendor_id\" = ?1 AND \"day\" >= ?2 AND \"day\" <= ?3 AND \"entries\" <> 0 "
                           "ORDER BY \"day\", \"reference_type\""),
        QStringLiteral("SELECT ") + kDayColumns + QStringLiteral(" FROM ") + kDays +
            QStringLiteral(" WHERE \"vendor_id\" = ?1 AND \"day\" >= ?2 AND \"day\" <= ?3 AND \"reference_type\" = ?4 "
                           "AND \"entries\" <> 0 ORDER BY \"day\", \"reference_type\"")};
    return sql[ofType];
}
SqlParams daysParams(const QString& vendorId, qint64 firstDay, qint64 lastDay, const QString& type) {
    SqlParams params{vendorId, firstDay, lastDay};
    if (!type.isEmpty()) params.push_back(type);
    return params;
}
} // namespace

std::vector<JournalTypeDaysDao::Day> JournalTypeDaysDao::days(const QString& vendorId, qint64 firstDay,
                                                              qint64 lastDay, const QString& type) {
    return readDays(conn(), daysSql(!type.isEmpty()), daysParams(vendorId, firstDay, lastDay, type));
}

namespace {
// The kept days first..last summed by month and type onto `out`.
void sumDays(Database& db, std::vector<JournalTypeDaysDao::Month>& out, const QString& vendorId, qint64 firstDay,
             qint64 lastDay, const QString& type) {
    using Month = JournalTypeDaysDao::Month;
    // The days come in their key's order, so a month's come together: they are summed as they come,
    // per type, without the engine sorting them into groups first.
    std::vector<std::pair<QByteArray, Month>> month;
    const auto endMonth = [&] {
        std::sort(month.begin(), month.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [type, m] : month) out.push_back(std::move(m));
        month.clear();
    };
    db.queryEach(daysSql(!type.isEmpty()), daysParams(vendorId, firstDay, lastDay, type), [&](const RowView& r) {
        const qint64 day = r.integer(0);
        if (!month.empty() && month.front().second.month != day / 100) endMonth();
        const QByteArrayView type = r.utf8(1);
        auto it = std::find_if(month.begin(), month.end(), [&](const auto& m) { return QByteArrayView(m.first) == type; });
        if (it == month.end()) {
            month.push_back({type.toByteArray(), Month{day / 100, day, QString::fromUtf8(type)}});
            it = month.end() - 1;
        }
        it->second.entries += r.integer(2);
        it->second.debitPaise += r.integer(3);
        it->second.creditPaise += r.integer(4);
    });
    endMonth();
}

qint64 nextMonth(qint64 month) { return month % 100 == 12 ? (month / 100 + 1) * 100 + 1 : month + 1; }
qint64 previousMonth(qint64 month) { return month % 100 == 1 ? (month / 100 - 1) * 100 + 12 : month - 1; }
qint64 lastDayOf(qint64 month) {
    return month * 100 + QDate(int(month / 100), int(month % 100), 1).daysInMonth();
}
} // namespace

std::vector<JournalTypeDaysDao::Month> JournalTypeDaysDao::months(const QString& vendorId, qint64 firstDay,
                                                                  qint64 lastDay, const QString& type) {
    Database& db = conn();
    // The months the range holds whole may be kept; a month cut by the range's ends never is.
    const qint64 firstWhole = firstDay % 100 == 1 ? firstDay / 100 : nextMonth(firstDay / 100);
    const qint64 lastWhole = lastDay == lastDayOf(lastDay / 100) ? lastDay / 100 : previousMonth(lastDay / 100);
    // Every type of them: a kept month without the type asked for holds none of it.
    std::vector<Month> kept;
    if (firstWhole <= lastWhole)
        db.queryEach(QStringLiteral("SELECT \"month\", \"first_day\", \"reference_type\", \"entries\", \"debit_paise\", "
                                    "\"credit_paise\" FROM ") +
                         kMonths +
                         QStringLiteral(" WHERE \"vendor_id\" = ?1 AND \"month\" >= ?2 AND \"month\" <= ?3 ORDER BY "
                                        "\"month\", \"reference_type\""),
                     {vendorId, firstWhole, lastWhole}, [&](const RowView& r) {
                         kept.push_back({r.integer(0), r.integer(1), QString::fromUtf8(r.utf8(2)), r.integer(3),
                                         r.integer(4), r.integer(5)});
                     });
    // The days before, between and after the kept months, in the months' order.
    std::vector<Month> out;
    qint64 from = firstDay;
    for (std::size_t i = 0; i < kept.size();) {
        const qint64 month = kept[i].month;
        if (from <= month * 100) sumDays(db, out, vendorId, from, month * 100, type);
        for (; i < kept.size() && kept[i].month == month; ++i)
            if (type.isEmpty() || kept[i].type == type) out.push_back(std::move(kept[i]));
        from = lastDayOf(month) + 1;
    }
    if (from <= lastDay) sumDays(db, out, vendorId, from, lastDay, type);
    return out;
}

std::vector<JournalTypeDaysDao::Day> JournalTypeDaysDao::journalDays(const QString& vendorId, qint64 firstDay,
                                                                     qint64 lastDay) {
    return readDays(conn(),
                    QStringLiteral("SELECT dy, t, n, dr, cr FROM (") + summed(QStringLiteral("e.\"vendor_id\" = ?1")) +
                        QStringLiteral(") WHERE dy >= ?2 AND dy <= ?3 ORDER BY dy, t"),
                    {vendorId, firstDay, lastDay});
}

bool JournalTypeDaysDao::agreeWithJournal() {
    if (!filled()) return false;
    // A day whose entries are all gone holds nothing and stands for no row.
    const QString stored = QStringLiteral("SELECT \"vendor_id\", ") + kDayColumns + QStringLiteral(" FROM ") + kDays +
                           QStringLiteral(" WHERE (\"entries\" <> 0 OR \"debit_paise\" <> 0 OR \"credit_paise\" <> 0)");
    const auto differs = [](const QString& journal, const QString& kept) {
        return QStringLiteral("SELECT EXISTS (SELECT * FROM (") + journal + QStringLiteral(") EXCEPT SELECT * FROM (") +
               kept + QStringLiteral(")) OR EXISTS (SELECT * FROM (") + kept +
               QStringLiteral(") EXCEPT SELECT * FROM (") + journal + QStringLiteral("))");
    };
    const auto none = [](const SqlValue& v) { return v.type() == SqlValue::Type::Integer && v.integer() == 0; };
    if (!ranged_compare::hasIndex(m_db, QStringLiteral("idx_journal_entries_entry_date")))
        // Without the dates' index a range of days would read every entry: one read, as the history is.
        return none(conn().queryScalar(differs(summed(QStringLiteral("1")), stored)));
    // A range of days at a time, each one read beside the entries of those days.
    const QString range = differs(summed(QStringLiteral("e.\"entry_date\" >= ?1 AND e.\"entry_date\" < ?2"),
                                         QStringLiteral("INDEXED BY \"idx_journal_entries_entry_date\"")),
                                  stored + QStringLiteral(" AND \"day\" >= ?3 AND \"day\" <= ?4"));
    return ranged_compare::everyDayRange(
        m_db, QStringLiteral("journal_entries"), QStringLiteral("entry_date"), [&](const ranged_compare::Days& r) {
            return none(conn().queryScalar(range, {r.fromMs, r.toMs, r.firstDay, r.lastDay}));
        });
}

void JournalTypeDaysDao::rebuild(const std::function<void()>& betweenSteps) {
    // Compared beside the writer; the journal's triggers keep what disagreed disagreeing.
    bool daysAgree = false;
    bool monthsAgree = false;
    {
        const ReportReads beside{ReportReads::OwnReader{}};
        daysAgree = agreeWithJournal();
        monthsAgree = !daysAgree || journal_type_months::agreeWithDays(conn());
    }
    if (!daysAgree)
        background_fill::refillInSteps(m_db.writerConnection(), backgroundFill(), betweenSteps);
    else if (!monthsAgree)
        m_db.writerConnection().executeScript(QStringLiteral("DELETE FROM ") + kMonths + u';');
}

namespace journal_type_months {

bool agreeWithDays(Database& db) {
    const QString kept = QStringLiteral("SELECT ") + kMonthColumns + QStringLiteral(" FROM ") + kMonths;
    // The days of the kept months only: a month not kept stands for nothing here.
    const QString summed = monthsOfDays(QStringLiteral("EXISTS (SELECT 1 FROM ") + kMonths +
                                        QStringLiteral(" m WHERE m.\"vendor_id\" = d.\"vendor_id\" AND m.\"month\" = "
                                                       "d.\"day\" / 100)"));
    const SqlValue differs = db.queryScalar(
        QStringLiteral("SELECT EXISTS (SELECT * FROM (") + kept + QStringLiteral(") EXCEPT SELECT * FROM (") + summed +
        QStringLiteral(")) OR EXISTS (SELECT * FROM (") + summed + QStringLiteral(") EXCEPT SELECT * FROM (") + kept +
        QStringLiteral("))"));
    return differs.type() == SqlValue::Type::Integer && differs.integer() == 0;
}

void ensure(Database& db) {
    derived_store::ensure(db, kMonthTables, monthTriggers(), kMonthsPrefix, kCreateMonths, [&] {
        // Days may have been written while its triggers were missing: it starts with no month kept.
        db.executeScript(QStringLiteral("DELETE FROM ") + kMonths + u';');
    });
}

bool keep(Database& db, qint64 beforeMonth) {
    bool kept = false;
    db.transaction([&] {
        // Summed from days that stand for the journal only, and followed by its triggers.
        if (JournalTypeDaysDao::nextRow(db) || !derived_store::whole(db, kMonthTables, monthTriggers(), kMonthsPrefix)) return;
        kept = db.execute(QStringLiteral("INSERT INTO ") + kMonths + QStringLiteral(" (") + kMonthColumns +
                              QStringLiteral(") ") +
                              monthsOfDays(QStringLiteral("d.\"day\" < ?1 AND NOT EXISTS (SELECT 1 FROM ") + kMonths +
                                           QStringLiteral(" m WHERE m.\"vendor_id\" = d.\"vendor_id\" AND m.\"month\" = "
                                                          "d.\"day\" / 100)")),
                          {beforeMonth * 100})
                   .changes > 0;
    });
    return kept;
}

bool isKept(Database& db, const QString& vendorId, qint64 month) {
    return db
               .queryScalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + kMonths +
                                QStringLiteral(" WHERE \"vendor_id\" = ? AND \"month\" = ?)"),
                            {vendorId, month})
               .integer() != 0;
}

background_fill::StepDone keepStep(Database& db, const QDate& today) {
    background_fill::StepDone done;
    if (background_fill::anyUnfilled(db)) return done;
    QElapsedTimer timer;
    timer.start();
    done.worked = keep(db, qint64(today.year()) * 100 + today.month());
    done.store = QStringLiteral("journal_type_months");
    done.finished = done.worked;
    done.ms = double(timer.nsecsElapsed()) / 1e6;
    return done;
}

} // namespace journal_type_months
