#include "database/daos/cashbook_kinds_dao.h"

#include "database/core/row_view.h"
#include "database/daos/derived_store.h"
#include "database/daos/ranged_compare.h"
#include "database/tables/derived_tables.h"

namespace {

const QString kEntries = QStringLiteral("\"cashbook_entry_kinds\"");
const QString kDays = QStringLiteral("\"cashbook_days\"");
const QString kColumns =
    QStringLiteral("\"entry_row\", \"vendor_id\", \"entry_date\", \"day\", \"kind\", \"cash_dr_paise\", "
                   "\"cash_cr_paise\", \"bank_dr_paise\", \"bank_cr_paise\"");

// The indexes a comparison's ranges read the journal by.
const QString kEntriesByDate = QStringLiteral("idx_journal_entries_entry_date");
const QString kLinesByEntry = QStringLiteral("idx_journal_entry_lines_entry_id");

// Rows with row ids, as the connection's change hook names only their rows.
const QString kCreateTables =
    derived_tables::createScript({QStringLiteral("cashbook_entry_kinds"), QStringLiteral("cashbook_days")});

// The account the cashbook reads as cash in hand ("1001") or the bank ("1002") for a vendor: its
// first live one of the code, as the chart lists accounts of one code.
QString accountCoded(const QString& vendor, const char* code) {
    return QStringLiteral("(SELECT a.\"account_id\" FROM \"accounts\" a WHERE a.\"vendor_id\" = ") + vendor +
           QStringLiteral(" AND a.\"is_deleted\" = 0 AND a.\"account_code\" = '") + QString::fromLatin1(code) +
           QStringLiteral("' ORDER BY a.\"id\" LIMIT 1)");
}

QString paise(const QString& amount) {
    return QStringLiteral("IFNULL(CAST(round(") + amount + QStringLiteral(" * 100) AS INTEGER), 0)");
}

// The store's rows (in kColumns' order) of the live entries `where` picks among those of the
// vendors `vendors` names (as "vid"), read from the journal itself; the vendors' two accounts are
// looked up once each (the LIMIT keeps the engine from copying the look-ups into every line). A
// line counts for cash when it is on the cash account, else for the bank when it is on the
// bank's; a missing account matches no line. The kind is the cashbook's: contra when both are
// moved, a receipt when money only comes in, a payment when it only goes out, other otherwise.
// With `byRowIds` the entries are read by the row id range `where` names alone, not by the vendor's
// index nor one the engine would make over every entry, either of which walks them all to find a few.
// `entriesBy`, when given, is how the entries are read ("NOT INDEXED", "INDEXED BY …"), each
// entry's lines then by their entry's index: a comparison's range would otherwise be read by an
// index the engine makes of the whole journal for it.
QString classified(const QString& vendors, const QString& where, bool byRowIds = false,
                   const QString& entriesBy = QString()) {
    const QString plus = byRowIds ? QStringLiteral("+") : QString();
    const QString onCash = QStringLiteral("l.\"account_id\" = c.\"cash\"");
    const QString onBank = QStringLiteral("l.\"account_id\" = c.\"bank\"");
    const auto sumOn = [](const QString& on, const QString& value) {
        return QStringLiteral("SUM(CASE WHEN ") + on + QStringLiteral(" THEN ") + value +
               QStringLiteral(" ELSE 0 END)");
    };
    const QString either = QStringLiteral("(") + onCash + QStringLiteral(" OR ") + onBank + u')';
    return QStringLiteral(
               "SELECT r, v, d, dy, CASE WHEN tc > 0 AND tb > 0 THEN 3 WHEN dr > 0 AND cr = 0 THEN 1 "
               "WHEN cr > 0 AND dr = 0 THEN 2 ELSE 0 END AS k, cdr, ccr, bdr, bcr FROM (SELECT e.\"id\" AS r, "
               "e.\"vendor_id\" AS v, e.\"entry_date\" AS d, CAST(strftime('%Y%m%d', e.\"entry_date\" / 1000, "
               "'unixepoch', 'localtime') AS INTEGER) AS dy, ") +
           sumOn(onCash, paise(QStringLiteral("l.\"debit_amount\""))) + QStringLiteral(" AS cdr, ") +
           sumOn(onCash, paise(QStringLiteral("l.\"credit_amount\""))) + QStringLiteral(" AS ccr, ") +
           sumOn(onBank, paise(QStringLiteral("l.\"debit_amount\""))) + QStringLiteral(" AS bdr, ") +
           sumOn(onBank, paise(QStringLiteral("l.\"credit_amount\""))) + QStringLiteral(" AS bcr, ") +
           sumOn(onCash, QStringLiteral("1")) + QStringLiteral(" AS tc, ") + sumOn(onBank, QStringLiteral("1")) +
           QStringLiteral(" AS tb, TOTAL(CASE WHEN ") + either +
           QStringLiteral(" THEN l.\"debit_amount\" END) AS dr, TOTAL(CASE WHEN ") + either +
           QStringLiteral(" THEN l.\"credit_amount\" END) AS cr FROM (SELECT vid, ") +
           accountCoded(QStringLiteral("vid"), "1001") + QStringLiteral(" AS \"cash\", ") +
           accountCoded(QStringLiteral("vid"), "1002") + QStringLiteral(" AS \"bank\" FROM (") + vendors +
           QStringLiteral(") LIMIT -1) c CROSS JOIN \"journal_entries\" e ") +
           (entriesBy.isEmpty() ? QString()
                                : entriesBy + QStringLiteral(" CROSS JOIN \"journal_entry_lines\" l INDEXED BY \"") +
                                      kLinesByEntry + QStringLiteral("\" WHERE ")) +
           (entriesBy.isEmpty() ? QStringLiteral("CROSS JOIN \"journal_entry_lines\" l WHERE ") : QString()) + plus +
           QStringLiteral("e.\"vendor_id\" = c.vid AND l.\"entry_id\" = e.\"entry_id\" AND ") + plus +
           QStringLiteral("e.\"is_deleted\" = 0 AND ") + plus + QStringLiteral("e.\"entry_date\" IS NOT NULL AND (") +
           where + QStringLiteral(") GROUP BY e.\"id\") WHERE tc > 0 OR tb > 0");
}

QString insertClassified(const QString& vendors, const QString& where) {
    return QStringLiteral("INSERT INTO ") + kEntries + QStringLiteral(" (") + kColumns + QStringLiteral(") ") +
           classified(vendors, where) + QStringLiteral(";\n");
}

const QString kDayColumns = QStringLiteral("\"day\", \"kind\", \"entries\", \"cash_dr_paise\", \"cash_cr_paise\", "
                                           "\"bank_dr_paise\", \"bank_cr_paise\"");

const QString kPageIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS \"idx_cashbook_entry_kinds_page\" ON \"cashbook_entry_kinds\" "
                   "(\"vendor_id\", \"kind\", \"entry_date\", \"entry_row\");");

// The rows `classified` gives for every entry of the file, read the other way round: only the
// lines on a cash or bank account count towards an entry's row, so one pass over the lines picks
// them and each finds its entry by its id, rather than every entry seeking its lines. Per entry
// this is a lookup of one or two lines instead of two seeks into every entry's.
QString classifiedInBulk() {
    const QString accounts = QStringLiteral("(SELECT vid, ") + accountCoded(QStringLiteral("vid"), "1001") +
                             QStringLiteral(" AS \"cash\", ") + accountCoded(QStringLiteral("vid"), "1002") +
                             QStringLiteral(" AS \"bank\" FROM (SELECT DISTINCT \"vendor_id\" AS vid FROM "
                                            "\"accounts\") LIMIT -1)");
    const auto onOne = [](const char* account, const char* amount) {
        return QStringLiteral("SUM(CASE WHEN l.\"account_id\" = c.\"%1\" THEN ").arg(QString::fromLatin1(account)) +
               paise(QStringLiteral("l.\"%1\"").arg(QString::fromLatin1(amount))) + QStringLiteral(" ELSE 0 END)");
    };
    return QStringLiteral("SELECT e.\"id\", e.\"vendor_id\", e.\"entry_date\", CAST(strftime('%Y%m%d', "
                          "e.\"entry_date\" / 1000, 'unixepoch', 'localtime') AS INTEGER), CASE WHEN "
                          "SUM(l.\"account_id\" = c.\"cash\") > 0 AND SUM(l.\"account_id\" = c.\"bank\") > 0 THEN 3 "
                          "WHEN TOTAL(l.\"debit_amount\") > 0 AND TOTAL(l.\"credit_amount\") = 0 THEN 1 WHEN "
                          "TOTAL(l.\"credit_amount\") > 0 AND TOTAL(l.\"debit_amount\") = 0 THEN 2 ELSE 0 END, ") +
           onOne("cash", "debit_amount") + QStringLiteral(", ") + onOne("cash", "credit_amount") +
           QStringLiteral(", ") + onOne("bank", "debit_amount") + QStringLiteral(", ") +
           onOne("bank", "credit_amount") + QStringLiteral(" FROM \"journal_entry_lines\" l CROSS JOIN "
                                                           "\"journal_entries\" e CROSS JOIN ") +
           accounts + QStringLiteral(" c WHERE l.\"account_id\" IN (SELECT \"cash\" FROM ") + accounts +
           QStringLiteral(" UNION ALL SELECT \"bank\" FROM ") + accounts +
           QStringLiteral(") AND e.\"entry_id\" = l.\"entry_id\" AND e.\"vendor_id\" = c.vid AND "
                          "l.\"account_id\" IN (c.\"cash\", c.\"bank\") AND e.\"is_deleted\" = 0 AND "
                          "e.\"entry_date\" IS NOT NULL GROUP BY e.\"id\" ORDER BY e.\"id\"");
}

// The entry of row id `row` (an expression) read again.
QString refreshRow(const QString& row) {
    return QStringLiteral("DELETE FROM ") + kEntries + QStringLiteral(" WHERE \"entry_row\" = ") + row +
           QStringLiteral(";\n") +
           insertClassified(QStringLiteral("SELECT \"vendor_id\" AS vid FROM \"journal_entries\" WHERE \"id\" = ") +
                                row,
                            QStringLiteral("e.\"id\" = ") + row);
}
// The entry of entry id `entry` (an expression) read again.
QString refreshEntry(const QString& entry) {
    return refreshRow(QStringLiteral("(SELECT \"id\" FROM \"journal_entries\" WHERE \"entry_id\" = ") + entry +
                      QStringLiteral(")"));
}
// Every entry of the vendor read again (its cash or bank account changed).
QString refreshVendor(const QString& vendor) {
    return QStringLiteral("DELETE FROM ") + kEntries + QStringLiteral(" WHERE \"vendor_id\" = ") + vendor +
           QStringLiteral(";\n") +
           insertClassified(QStringLiteral("SELECT ") + vendor + QStringLiteral(" AS vid"), QStringLiteral("1"));
}

// One entry's row moving its day's sums by `sign`.
QString dayStep(const char* r, int sign) {
    const QString row = QString::fromLatin1(r);
    const QString s = sign > 0 ? QStringLiteral(" + ") : QStringLiteral(" - ");
    QString sets = QStringLiteral("\"entries\" = \"entries\"") + s + u'1';
    for (const char* c : {"cash_dr_paise", "cash_cr_paise", "bank_dr_paise", "bank_cr_paise"})
        sets += QStringLiteral(", \"%1\" = \"%1\"").arg(QString::fromLatin1(c)) + s + row +
                QStringLiteral(".\"%1\"").arg(QString::fromLatin1(c));
    QString out;
    if (sign > 0)
        out = QStringLiteral("INSERT OR IGNORE INTO ") + kDays +
              QStringLiteral(" (\"vendor_id\", \"day\", \"kind\") VALUES (") + row +
              QStringLiteral(".\"vendor_id\", ") + row + QStringLiteral(".\"day\", ") + row +
              QStringLiteral(".\"kind\");\n");
    return out + QStringLiteral("UPDATE ") + kDays + QStringLiteral(" SET ") + sets +
           QStringLiteral(" WHERE \"vendor_id\" = ") + row + QStringLiteral(".\"vendor_id\" AND \"day\" = ") + row +
           QStringLiteral(".\"day\" AND \"kind\" = ") + row + QStringLiteral(".\"kind\";\n");
}

using derived_store::changedWhen;
using derived_store::Trigger;
using derived_store::updateOf;

const std::vector<Trigger>& triggers() {
    static const std::vector<Trigger> list = [] {
        const QStringList lineWatched{QStringLiteral("entry_id"), QStringLiteral("account_id"),
                                      QStringLiteral("debit_amount"), QStringLiteral("credit_amount")};
        const QStringList entryWatched{QStringLiteral("id"), QStringLiteral("entry_id"), QStringLiteral("vendor_id"),
                                       QStringLiteral("entry_date"), QStringLiteral("is_deleted")};
        const QStringList accountWatched{QStringLiteral("id"), QStringLiteral("account_id"),
                                         QStringLiteral("vendor_id"), QStringLiteral("account_code"),
                                         QStringLiteral("is_deleted")};
        const QString lines = QStringLiteral(" ON \"journal_entry_lines\" ");
        const QString entries = QStringLiteral(" ON \"journal_entries\" ");
        const QString accounts = QStringLiteral(" ON \"accounts\" ");
        // A line on neither a cash nor a bank account moves nothing the store holds: a bill's other
        // lines leave it alone.
        const auto cashOrBankLine = [](const char* r) {
            return QStringLiteral("EXISTS (SELECT 1 FROM \"accounts\" a WHERE a.\"account_id\" = %1.\"account_id\" "
                                  "AND a.\"account_code\" IN ('1001', '1002'))")
                .arg(QString::fromLatin1(r));
        };
        const auto cashOrBank = [](const char* r) {
            return QStringLiteral("%1.\"account_code\" IN ('1001', '1002')").arg(QString::fromLatin1(r));
        };
        return std::vector<Trigger>{
            {QStringLiteral("cashbook_kinds_add_line"),
             QStringLiteral("AFTER INSERT") + lines + QStringLiteral("WHEN ") + cashOrBankLine("new") +
                 QStringLiteral(" BEGIN\n") + refreshEntry(QStringLiteral("new.\"entry_id\"")) + QStringLiteral("END")},
            {QStringLiteral("cashbook_kinds_remove_line"),
             QStringLiteral("AFTER DELETE") + lines + QStringLiteral("WHEN ") + cashOrBankLine("old") +
                 QStringLiteral(" BEGIN\n") + refreshEntry(QStringLiteral("old.\"entry_id\"")) + QStringLiteral("END")},
            {QStringLiteral("cashbook_kinds_change_line"),
             QStringLiteral("AFTER UPDATE OF ") + updateOf(lineWatched) + lines + QStringLiteral("WHEN ") +
                 changedWhen(lineWatched) + QStringLiteral(" AND (") + cashOrBankLine("old") + QStringLiteral(" OR ") +
                 cashOrBankLine("new") + QStringLiteral(") BEGIN\n") +
                 refreshEntry(QStringLiteral("old.\"entry_id\"")) + refreshEntry(QStringLiteral("new.\"entry_id\"")) +
                 QStringLiteral("END")},
            {QStringLiteral("cashbook_kinds_add_entry"),
             QStringLiteral("AFTER INSERT") + entries + QStringLiteral("BEGIN\n") +
                 refreshRow(QStringLiteral("new.\"id\"")) + QStringLiteral("END")},
            {QStringLiteral("cashbook_kinds_remove_entry"),
             QStringLiteral("AFTER DELETE") + entries + QStringLiteral("BEGIN\nDELETE FROM ") + kEntries +
                 QStringLiteral(" WHERE \"entry_row\" = old.\"id\";\nEND")},
            {QStringLiteral("cashbook_kinds_change_entry"),
             QStringLiteral("AFTER UPDATE OF ") + updateOf(entryWatched) + entries + QStringLiteral("WHEN ") +
                 changedWhen(entryWatched) + QStringLiteral(" BEGIN\nDELETE FROM ") + kEntries +
                 QStringLiteral(" WHERE \"entry_row\" = old.\"id\";\n") + refreshRow(QStringLiteral("new.\"id\"")) +
                 QStringLiteral("END")},
            {QStringLiteral("cashbook_kinds_add_account"),
             QStringLiteral("AFTER INSERT") + accounts + QStringLiteral("WHEN ") + cashOrBank("new") +
                 QStringLiteral(" BEGIN\n") + refreshVendor(QStringLiteral("new.\"vendor_id\"")) +
                 QStringLiteral("END")},
            {QStringLiteral("cashbook_kinds_remove_account"),
             QStringLiteral("AFTER DELETE") + accounts + QStringLiteral("WHEN ") + cashOrBank("old") +
                 QStringLiteral(" BEGIN\n") + refreshVendor(QStringLiteral("old.\"vendor_id\"")) +
                 QStringLiteral("END")},
            {QStringLiteral("cashbook_kinds_change_account"),
             QStringLiteral("AFTER UPDATE OF ") + updateOf(accountWatched) + accounts + QStringLiteral("WHEN (") +
                 cashOrBank("old") + QStringLiteral(" OR ") + cashOrBank("new") + QStringLiteral(") AND ") +
                 changedWhen(accountWatched) + QStringLiteral(" BEGIN\n") +
                 refreshVendor(QStringLiteral("old.\"vendor_id\"")) +
                 refreshVendor(QStringLiteral("new.\"vendor_id\"")) + QStringLiteral("END")},
            {QStringLiteral("cashbook_kinds_day_add"), QStringLiteral("AFTER INSERT ON ") + kEntries +
                                                           QStringLiteral(" BEGIN\n") + dayStep("new", 1) +
                                                           QStringLiteral("END")},
            {QStringLiteral("cashbook_kinds_day_remove"), QStringLiteral("AFTER DELETE ON ") + kEntries +
                                                              QStringLiteral(" BEGIN\n") + dayStep("old", -1) +
                                                              QStringLiteral("END")},
        };
    }();
    return list;
}

const QString kAllVendors = QStringLiteral("SELECT DISTINCT \"vendor_id\" AS vid FROM \"journal_entries\"");

std::vector<CashbookKindsDao::Day> readDays(Database& db, const QString& sql, const SqlParams& params) {
    std::vector<CashbookKindsDao::Day> out;
    db.queryEach(sql, params, [&](const RowView& r) {
        out.push_back(
            {r.integer(0), int(r.integer(1)), r.integer(2), r.integer(3), r.integer(4), r.integer(5), r.integer(6)});
    });
    return out;
}

} // namespace

const QStringList& CashbookKindsDao::triggerNames() {
    static const QStringList names = derived_store::namesOf(triggers());
    return names;
}

namespace {

const QStringList kTables{QStringLiteral("cashbook_entry_kinds"), QStringLiteral("cashbook_days")};

bool pageIndexExists(Database& db) {
    return db.queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = "
                                         "'idx_cashbook_entry_kinds_page'"))
               .integer() > 0;
}

} // namespace

background_fill::Store CashbookKindsDao::backgroundFill() {
    background_fill::Store s;
    s.name = QStringLiteral("cashbook_entry_kinds");
    s.sourceTable = QStringLiteral("journal_entries");
    s.whole = [](Database& db) {
        return derived_store::whole(db, kTables, triggers(), QStringLiteral("cashbook_kinds_")) && pageIndexExists(db);
    };
    s.makeEmpty = [](Database& db) {
        // Made again rather than emptied row by row (each row's removal would move its day): the
        // days then start at nothing and follow every entry row put in or taken out.
        db.executeScript(QStringLiteral("DROP TABLE IF EXISTS \"cashbook_entry_kinds\";\nDROP TABLE IF EXISTS "
                                        "\"cashbook_days\";\n"));
        derived_store::make(db, triggers(), QStringLiteral("cashbook_kinds_"), kCreateTables);
        db.executeScript(kPageIndex);
    };
    // The range's rows are taken out and put in from the journal as it is now; what the triggers
    // put in for an entry written meanwhile is replaced by the same row.
    s.fillRows = [](Database& db, qint64 first, qint64 last) {
        db.execute(QStringLiteral("DELETE FROM ") + kEntries + QStringLiteral(" WHERE \"entry_row\" BETWEEN ?1 AND ?2"),
                   {first, last});
        db.execute(QStringLiteral("INSERT INTO ") + kEntries + QStringLiteral(" (") + kColumns + QStringLiteral(") ") +
                       classified(QStringLiteral("SELECT DISTINCT \"vendor_id\" AS vid FROM \"accounts\""),
                                  QStringLiteral("e.\"id\" BETWEEN ?1 AND ?2"), true),
                   {first, last});
    };
    s.fillAtOnce = [](Database& db) { fill(db); };
    return s;
}

void CashbookKindsDao::fill(Database& db) {
    db.transaction([&] {
        // Summed in bulk: the days' triggers and the page index would cost a step per entry, so they
        // are made again once the rows are in.
        QString script = QStringLiteral("DROP TRIGGER IF EXISTS \"cashbook_kinds_day_add\";\n"
                                        "DROP TRIGGER IF EXISTS \"cashbook_kinds_day_remove\";\n"
                                        "DROP INDEX IF EXISTS \"idx_cashbook_entry_kinds_page\";\nDELETE FROM ") +
                         kEntries + QStringLiteral(";\nDELETE FROM ") + kDays + QStringLiteral(";\nINSERT INTO ") +
                         kEntries + QStringLiteral(" (") + kColumns + QStringLiteral(") ") + classifiedInBulk() +
                         QStringLiteral(";\nINSERT INTO ") + kDays + QStringLiteral(" (\"vendor_id\", ") +
                         kDayColumns + QStringLiteral(") SELECT \"vendor_id\", \"day\", \"kind\", COUNT(*), "
                                                      "SUM(\"cash_dr_paise\"), SUM(\"cash_cr_paise\"), "
                                                      "SUM(\"bank_dr_paise\"), SUM(\"bank_cr_paise\") FROM ") +
                         kEntries + QStringLiteral(" GROUP BY \"vendor_id\", \"day\", \"kind\";\n") + kPageIndex +
                         u'\n';
        for (const Trigger& t : triggers())
            if (t.name.startsWith(QStringLiteral("cashbook_kinds_day_")))
                script += QStringLiteral("CREATE TRIGGER \"") + t.name + QStringLiteral("\" ") + t.body +
                          QStringLiteral(";\n");
        db.executeScript(script);
        background_fill::markFilled(db, entriesTable());
    });
}

bool CashbookKindsDao::classifiesBy(const QString& vendorId, const QString& cashId, const QString& bankId) {
    if (!background_fill::isFilled(conn(), entriesTable())) return false;
    const auto idOrNone = [](const QString& id) { return id.isEmpty() ? SqlValue() : SqlValue(id); };
    const SqlValue same = conn().queryScalar(QStringLiteral("SELECT ") + accountCoded(QStringLiteral("?1"), "1001") +
                                                 QStringLiteral(" IS ?2 AND ") +
                                                 accountCoded(QStringLiteral("?1"), "1002") + QStringLiteral(" IS ?3"),
                                             {vendorId, idOrNone(cashId), idOrNone(bankId)});
    return same.type() == SqlValue::Type::Integer && same.integer() == 1;
}

std::vector<CashbookKindsDao::Day> CashbookKindsDao::days(const QString& vendorId, qint64 firstDay, qint64 lastDay) {
    return readDays(
        conn(),
        QStringLiteral("SELECT ") + kDayColumns + QStringLiteral(" FROM ") + kDays +
            QStringLiteral(" WHERE \"vendor_id\" = ? AND \"day\" >= ? AND \"day\" <= ? AND \"entries\" <> 0 "
                           "ORDER BY \"day\", \"kind\""),
        {vendorId, firstDay, lastDay});
}

std::vector<CashbookKindsDao::Day> CashbookKindsDao::journalDays(const QString& vendorId, qint64 firstDay,
                                                                 qint64 lastDay) {
    return readDays(conn(),
                    QStringLiteral("SELECT dy, k, COUNT(*), SUM(cdr), SUM(ccr), SUM(bdr), SUM(bcr) FROM (") +
                        classified(QStringLiteral("SELECT ?1 AS vid"), QStringLiteral("1")) +
                        QStringLiteral(") WHERE dy >= ?2 AND dy <= ?3 GROUP BY dy, k ORDER BY dy, k"),
                    {vendorId, firstDay, lastDay});
}

bool CashbookKindsDao::agreeWithJournal() {
    const QString stored = QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM ") + kEntries;
    const auto journalDays = [](const QString& journal) {
        return QStringLiteral("SELECT v, dy, k, COUNT(*), SUM(cdr), SUM(ccr), SUM(bdr), SUM(bcr) FROM (") + journal +
               QStringLiteral(") GROUP BY v, dy, k");
    };
    // A day whose entries are all gone holds nothing and stands for no row.
    const QString storedDays =
        QStringLiteral("SELECT \"vendor_id\", ") + kDayColumns + QStringLiteral(" FROM ") + kDays +
        QStringLiteral(" WHERE (\"entries\" <> 0 OR \"cash_dr_paise\" <> 0 OR \"cash_cr_paise\" <> 0 "
                       "OR \"bank_dr_paise\" <> 0 OR \"bank_cr_paise\" <> 0)");
    const auto differ = [](const QString& a, const QString& b) {
        return QStringLiteral("EXISTS (SELECT * FROM (") + a + QStringLiteral(") EXCEPT SELECT * FROM (") + b +
               QStringLiteral(")) OR EXISTS (SELECT * FROM (") + b + QStringLiteral(") EXCEPT SELECT * FROM (") + a +
               QStringLiteral("))");
    };
    const auto none = [](const SqlValue& differs) {
        return differs.type() == SqlValue::Type::Integer && differs.integer() == 0;
    };
    if (!ranged_compare::hasIndex(m_db, kEntriesByDate) || !ranged_compare::hasIndex(m_db, kLinesByEntry)) {
        // Without the dates' index a range of days would read every entry: one read, as the history is.
        const QString journal = classified(kAllVendors, QStringLiteral("1"));
        return none(conn().queryScalar(QStringLiteral("SELECT ") + differ(journal, stored) + QStringLiteral(" OR ") +
                                       differ(journalDays(journal), storedDays)));
    }
    // The entries a range of their row ids at a time, then the days a range of days at a time, each
    // range one read of its own beside the journal's entries of the range (and their vendors).
    const QString rows =
        QStringLiteral("SELECT ") +
        differ(classified(QStringLiteral("SELECT DISTINCT \"vendor_id\" AS vid FROM \"journal_entries\" "
                                         "WHERE \"id\" BETWEEN ?1 AND ?2"),
                          QStringLiteral("e.\"id\" BETWEEN ?1 AND ?2"), true, QStringLiteral("NOT INDEXED")),
               stored + QStringLiteral(" WHERE \"entry_row\" BETWEEN ?1 AND ?2"));
    const bool entriesAgree =
        ranged_compare::everyRowRange(m_db, QStringLiteral("journal_entries"), [&](const ranged_compare::Rows& r) {
            return none(conn().queryScalar(rows, {r.first, r.last}));
        });
    if (!entriesAgree) return false;
    const QString inDays = QStringLiteral("e.\"entry_date\" >= ?1 AND e.\"entry_date\" < ?2");
    const QString days =
        QStringLiteral("SELECT ") +
        differ(journalDays(classified(QStringLiteral("SELECT DISTINCT \"vendor_id\" AS vid FROM \"journal_entries\" e "
                                                     "WHERE ") +
                                          inDays,
                                      inDays, false, QStringLiteral("INDEXED BY \"") + kEntriesByDate + u'"')),
               storedDays + QStringLiteral(" AND \"day\" >= ?3 AND \"day\" <= ?4"));
    return ranged_compare::everyDayRange(
        m_db, QStringLiteral("journal_entries"), QStringLiteral("entry_date"), [&](const ranged_compare::Days& r) {
            return none(conn().queryScalar(days, {r.fromMs, r.toMs, r.firstDay, r.lastDay}));
        });
}

void CashbookKindsDao::rebuild(const std::function<void()>& betweenSteps) {
    // Compared beside the writer; the journal's triggers keep what disagreed disagreeing.
    {
        const ReportReads beside{ReportReads::OwnReader{}};
        if (agreeWithJournal()) return;
    }
    background_fill::refillInSteps(m_db.writerConnection(), backgroundFill(), betweenSteps);
}
