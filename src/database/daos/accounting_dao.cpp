#include "database/daos/accounting_dao.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <string_view>

#include "database/core/converters.h"
#include "database/core/row_view.h"
#include "database/daos/figure_indexes.h"
#include "database/daos/journal_totals_dao.h"
#include "utils/app_exception.h"

namespace {

// A file from an earlier build gets the lines' (entry, account) index after the first screen (it
// is built over the whole table); until then the cashbook reads each entry's lines by the entry-id
// index instead, the same rows a little slower.
bool entryAccountIndexed(Database& db) {
    return db.queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
                          {figure_indexes::kEntryAccountLines})
               .integer() > 0;
}

QString withoutEntryAccountIndex(QString sql) {
    return sql.replace(QStringLiteral(" INDEXED BY \"") + figure_indexes::kEntryAccountLines + u'"', QString());
}

// Where a page of entries in date order starts: after the last entry given (the rest of its date,
// then every later date), or at the range's first moment.
struct PageStart {
    qint64 dateMs;
    qint64 entryRowId;
};
PageStart pageStart(const std::optional<AccountingDao::EntryKey>& after, qint64 fromMs) {
    if (after && after->entryDateMs >= fromMs) return {after->entryDateMs, after->entryRowId};
    return {fromMs, std::numeric_limits<qint64>::min()};
}


} // namespace

void AccountingDao::saveJournalEntryWithLines(const JournalEntriesCompanion& entry,
                                              const std::vector<JournalEntryLinesCompanion>& lines) {
    Database& db = conn();
    db.transaction([&]() {
        if (!entry.entryId.present() || entry.entryId.value().isEmpty())
            throw AppException(QStringLiteral("A journal entry cannot be saved without its entry id."));
        const QString& entryId = entry.entryId.value();

        SqlParams params;
        const QString where = keyCondition("entry_id", entry.entryId, entry.vendorId, params);
        sql::upsertByRowIdOrKey(db, entry, where, params);

        sql::deleteRows(db, JournalEntryLineRow::schema(), QStringLiteral("\"entry_id\" = ?"), {entryId});
        // The entry's old lines are gone, so a line id or row id still found in the table belongs to
        // another entry (or came twice in this call): the insert fails on it and rolls the whole
        // save back rather than taking that line over.
        for (const JournalEntryLinesCompanion& line : withJournalLineIds(entryId, lines)) sql::insert(db, line);
    });
}

void AccountingDao::insertJournalEntryWithLines(const JournalEntriesCompanion& entry,
                                                const std::vector<JournalEntryLinesCompanion>& lines) {
    if (!entry.entryId.present() || entry.entryId.value().isEmpty())
        throw AppException(QStringLiteral("A journal entry cannot be saved without its entry id."));
    Database& db = conn();
    sql::insert(db, entry);
    for (const JournalEntryLinesCompanion& line : withJournalLineIds(entry.entryId.value(), lines)) sql::insert(db, line);
}

bool AccountingDao::holdsJournalEntries(const QString& vendorId) {
    bool held = false;
    conn().queryEach(QStringLiteral("SELECT 1 FROM \"journal_entries\" WHERE \"vendor_id\" = ? LIMIT 1"), {vendorId},
                     [&](const RowView&) { held = true; });
    return held;
}

qint64 AccountingDao::deleteLinesByEntryId(const QString& entryId) {
    return sql::deleteRows(conn(), JournalEntryLineRow::schema(), QStringLiteral("\"entry_id\" = ?"), {entryId});
}

std::vector<JournalEntryLineRow> AccountingDao::getLinesForEntry(const QString& entryId) {
    return sql::select<JournalEntryLineRow>(
        conn(), QStringLiteral("WHERE \"entry_id\" = ? ORDER BY \"sort_order\" ASC"), {entryId});
}

std::vector<JournalEntryLineRow> AccountingDao::getLinesForEntries(const QStringList& entryIds) {
    if (entryIds.isEmpty()) return {};
    auto lines = sql::selectIn<JournalEntryLineRow>(conn(), QStringLiteral("entry_id"), entryIds);
    // The slices come one after another; the joined list is put in sort order as one query would.
    std::stable_sort(lines.begin(), lines.end(), [](const JournalEntryLineRow& a, const JournalEntryLineRow& b) {
        return a.sortOrder < b.sortOrder;
    });
    return lines;
}

std::optional<JournalEntryRow> AccountingDao::getJournalEntryById(const QString& vendorId, const QString& entryId) {
    return getByKey<JournalEntryRow>({vendorId, entryId});
}

std::vector<JournalEntryRow> AccountingDao::getJournalEntriesByReference(const QString& vendorId,
                                                                         const QString& referenceType,
                                                                         const QString& referenceId) {
    return sql::select<JournalEntryRow>(conn(),
                                        QStringLiteral("WHERE \"vendor_id\" = ? AND \"reference_type\" = ? AND "
                                                       "\"reference_id\" = ? AND \"is_deleted\" = 0"),
                                        {vendorId, referenceType, referenceId});
}

std::vector<JournalEntryRow> AccountingDao::getJournalEntriesBetween(const QString& vendorId, qint64 fromMs,
                                                                     qint64 toMs) {
    return sql::select<JournalEntryRow>(conn(),
                                        QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0 AND "
                                                       "\"entry_date\" >= ? AND \"entry_date\" <= ? "
                                                       "ORDER BY \"entry_date\" ASC"),
                                        {vendorId, fromMs, toMs});
}

namespace {

// Texts that repeat from row to row (the vendor, the accounts, the users, the kinds of entry) are
// made once and shared, instead of once per row.
class SharedTexts {
public:
    QString take(QByteArrayView bytes) {
        const QByteArray key = QByteArray::fromRawData(bytes.data(), bytes.size());
        const auto found = m_texts.constFind(key);
        if (found != m_texts.constEnd()) return *found;
        const QString text = QString::fromUtf8(bytes);
        // The key keeps a copy of its own: the engine's bytes last only while the row does.
        if (m_texts.size() < kMost) m_texts.insert(QByteArray(bytes.data(), bytes.size()), text);
        return text;
    }

private:
    static constexpr qsizetype kMost = 4096;
    QHash<QByteArray, QString> m_texts;
};

QString textAt(const RowView& r, int column) {
    return r.isNull(column) ? QString() : QString::fromUtf8(r.utf8(column));
}
std::optional<QString> nullableTextAt(const RowView& r, int column) {
    if (r.isNull(column)) return std::nullopt;
    return QString::fromUtf8(r.utf8(column));
}
// A moment equal to one already made (a line stamped with its entry's time) shares it.
QDateTime momentAt(const RowView& r, int column, const QDateTime& same, qint64 sameMs) {
    const qint64 ms = r.isNull(column) ? 0 : r.integer(column);
    return ms == sameMs && same.isValid() ? same : DateTimeConverter::fromSql(ms);
}

// The columns of an entry, then those of a line, as the readers below take them.
QString entryAndLineColumns() {
    QStringList columns;
    for (const ColumnInfo& c : JournalEntryRow::schema().columns) columns << QStringLiteral("e.\"") + c.sqlName + u'"';
    for (const ColumnInfo& c : JournalEntryLineRow::schema().columns)
        columns << QStringLiteral("l.\"") + c.sqlName + u'"';
    return columns.join(QStringLiteral(", "));
}

constexpr int kEntryAt = 0; // the entry's columns, in their order
int lineAt() { return int(JournalEntryRow::schema().columns.size()); } // then the line's

JournalEntryRow readEntry(const RowView& r, SharedTexts& shared, qint64& createdMs) {
    constexpr int E = kEntryAt;
    JournalEntryRow e;
    e.id = r.integer(E + 0);
    e.entryId = textAt(r, E + 1);
    e.vendorId = shared.take(r.utf8(E + 2));
    createdMs = r.isNull(E + 8) ? 0 : r.integer(E + 8);
    e.createdAt = DateTimeConverter::fromSql(createdMs);
    e.entryDate = momentAt(r, E + 3, e.createdAt, createdMs);
    e.narration = textAt(r, E + 4);
    e.referenceType = shared.take(r.utf8(E + 5));
    e.referenceId = nullableTextAt(r, E + 6);
    e.isPosted = !r.isNull(E + 7) && r.integer(E + 7) != 0;
    e.createdBy = shared.take(r.utf8(E + 9));
    e.lastModifiedAt = momentAt(r, E + 10, e.createdAt, createdMs);
    e.lastModifiedBy = shared.take(r.utf8(E + 11));
    e.isSynced = !r.isNull(E + 12) && r.integer(E + 12) != 0;
    e.isDeleted = !r.isNull(E + 13) && r.integer(E + 13) != 0;
    return e;
}

// The line of the row, under `entry` (read from the same row).
JournalEntryLineRow readLine(const RowView& r, SharedTexts& shared, const JournalEntryRow& entry, qint64 entryCreatedMs) {
    const int L = lineAt();
    JournalEntryLineRow l;
    l.id = r.integer(L + 0);
    l.lineId = textAt(r, L + 1);
    const QByteArrayView lineEntry = r.utf8(L + 2), ownEntry = r.utf8(kEntryAt + 1);
    l.entryId = std::string_view(lineEntry.data(), std::size_t(lineEntry.size())) ==
                        std::string_view(ownEntry.data(), std::size_t(ownEntry.size()))
                    ? entry.entryId
                    : textAt(r, L + 2);
    l.vendorId = shared.take(r.utf8(L + 3));
    l.accountId = shared.take(r.utf8(L + 4));
    l.accountName = shared.take(r.utf8(L + 5));
    l.debitAmount = r.isNull(L + 6) ? 0.0 : r.real(L + 6);
    l.creditAmount = r.isNull(L + 7) ? 0.0 : r.real(L + 7);
    l.description = nullableTextAt(r, L + 8);
    l.sortOrder = r.isNull(L + 9) ? 0 : r.integer(L + 9);
    l.createdAt = momentAt(r, L + 10, entry.createdAt, entryCreatedMs);
    return l;
}


// Groups the rows of a statement of entries joined to their lines (entry by entry, in the order
// given) into one call of `onEntry` each; an entry without lines comes with none.
void eachGroupedEntry(Database& db, const QString& sql, const SqlParams& params,
                      const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry) {
    SharedTexts shared;
    std::optional<JournalEntryRow> entry;
    qint64 entryRowId = 0, entryCreatedMs = 0;
    std::vector<JournalEntryLineRow> lines;
    const auto handOver = [&] {
        if (entry) onEntry(std::move(*entry), std::move(lines));
        entry.reset();
        lines = {};
    };
    db.queryEach(sql, params, [&](const RowView& r) {
        const qint64 rowId = r.integer(kEntryAt + 0);
        if (!entry || rowId != entryRowId) {
            handOver();
            entry = readEntry(r, shared, entryCreatedMs);
            entryRowId = rowId;
        }
        if (r.isNull(lineAt())) return; // an entry without lines
        lines.push_back(readLine(r, shared, *entry, entryCreatedMs));
    });
    handOver();
}

} // namespace

void AccountingDao::eachEntryWithLinesBetween(
    const QString& vendorId, qint64 fromMs, qint64 toMs,
    const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry) {
    // The entry-date index gives the entries in date order, each one's lines come by the entry-id
    // index, so the lines are read about in the order they were written.
    static const QString sql =
        QStringLiteral("SELECT ") + entryAndLineColumns() +
        QStringLiteral(" FROM \"journal_entries\" e LEFT JOIN \"journal_entry_lines\" l ON l.\"entry_id\" = "
                       "e.\"entry_id\" WHERE e.\"vendor_id\" = ? AND e.\"is_deleted\" = 0 AND "
                       "e.\"entry_date\" >= ? AND e.\"entry_date\" <= ? ORDER BY e.\"entry_date\" ASC, e.\"id\"");
    eachGroupedEntry(conn(), sql, {vendorId, fromMs, toMs}, onEntry);
}

void AccountingDao::eachAccountLineBetween(const QString& vendorId, const QString& accountId, qint64 fromMs,
                                           qint64 toMs, const std::optional<LedgerLineKey>& after, int limit,
                                           const std::function<void(JournalEntryRow&&, JournalEntryLineRow&&)>& onLine) {
    if (limit <= 0 || fromMs > toMs) return;
    // The entry-date index walks the entries from the page's first day and each one's lines come by
    // the entry-id index, so a page costs about its own lines (and the entries between them) however
    // long the journal is; only the lines of one entry date are put in order by the engine.
    static const QString sql =
        QStringLiteral("SELECT ") + entryAndLineColumns() +
        QStringLiteral(
            " FROM \"journal_entries\" e JOIN \"journal_entry_lines\" l ON l.\"entry_id\" = e.\"entry_id\" "
            "WHERE e.\"vendor_id\" = ?1 AND e.\"is_deleted\" = 0 AND e.\"entry_date\" >= ?2 AND "
            "e.\"entry_date\" <= ?3 AND l.\"account_id\" = ?4 AND (e.\"entry_date\" > ?2 OR e.\"id\" > ?5 OR "
            "(e.\"id\" = ?5 AND (l.\"sort_order\" > ?6 OR (l.\"sort_order\" = ?6 AND l.\"id\" > ?7)))) "
            "ORDER BY e.\"entry_date\" ASC, e.\"id\" ASC, l.\"sort_order\" ASC, l.\"id\" ASC LIMIT ?8");
    constexpr qint64 kBeforeAll = std::numeric_limits<qint64>::min();
    // From the range's first moment, or from the last line given: the lines of its entry date that
    // come after it, then every later date.
    const bool resumed = after && after->entryDateMs >= fromMs;
    const qint64 startMs = resumed ? after->entryDateMs : fromMs;
    SharedTexts shared;
    conn().queryEach(sql,
                     {vendorId, startMs, toMs, accountId, resumed ? after->entryRowId : kBeforeAll,
                      resumed ? after->sortOrder : kBeforeAll, resumed ? after->lineRowId : kBeforeAll, qint64(limit)},
                     [&](const RowView& r) {
                         qint64 createdMs = 0;
                         JournalEntryRow entry = readEntry(r, shared, createdMs);
                         JournalEntryLineRow line = readLine(r, shared, entry, createdMs);
                         onLine(std::move(entry), std::move(line));
                     });
}

void AccountingDao::eachEntryOnAccountsBetween(
    const QString& vendorId, const QString& firstAccountId, const QString& secondAccountId, qint64 fromMs,
    qint64 toMs, const std::optional<EntryKey>& after, int limit,
    const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry) {
    if (limit <= 0 || fromMs > toMs) return;
    // The entry-date index walks the entries from the page's first one; whether an entry has a line
    // on either account is answered by the lines' (entry, account) index alone, so a page costs its
    // own entries (and the few between them that touch neither account) however long the range is.
    static const QString sql =
        QStringLiteral("SELECT ") + entryAndLineColumns() +
        QStringLiteral(" FROM (SELECT * FROM \"journal_entries\" p WHERE p.\"vendor_id\" = ?1 AND "
                       "p.\"is_deleted\" = 0 AND p.\"entry_date\" >= ?2 AND p.\"entry_date\" <= ?3 AND "
                       "(p.\"entry_date\" > ?2 OR p.\"id\" > ?4) AND EXISTS (SELECT 1 FROM \"journal_entry_lines\" m "
                       "INDEXED BY \"") +
        figure_indexes::kEntryAccountLines +
        QStringLiteral("\" WHERE m.\"entry_id\" = p.\"entry_id\" AND m.\"account_id\" IN (?5, ?6)) "
                       "ORDER BY p.\"entry_date\" ASC, p.\"id\" ASC LIMIT ?7) e "
                       "JOIN \"journal_entry_lines\" l ON l.\"entry_id\" = e.\"entry_id\" "
                       "ORDER BY e.\"entry_date\" ASC, e.\"id\" ASC");
    // An account the chart lacks matches no line, not even one without an account id.
    const auto idOrNone = [](const QString& id) { return id.isEmpty() ? SqlValue() : SqlValue(id); };
    static const QString plain = withoutEntryAccountIndex(sql);
    const PageStart start = pageStart(after, fromMs);
    eachGroupedEntry(conn(), entryAccountIndexed(conn()) ? sql : plain,
                     {vendorId, start.dateMs, toMs, start.entryRowId, idOrNone(firstAccountId),
                      idOrNone(secondAccountId), qint64(limit)},
                     onEntry);
}

void AccountingDao::eachEntryOfCashbookKind(
    const QString& vendorId, int kind, qint64 fromMs, qint64 toMs, const std::optional<EntryKey>& after, int limit,
    const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry) {
    if (limit <= 0 || fromMs > toMs) return;
    // The kinds' index gives the page's entries in date and row order and stops after `limit`;
    // each one's row then comes by its row id and its lines by the entry-id index.
    static const QString sql =
        QStringLiteral("SELECT ") + entryAndLineColumns() +
        QStringLiteral(" FROM (SELECT p.* FROM \"cashbook_entry_kinds\" k INDEXED BY \"idx_cashbook_entry_kinds_page\" "
                       "CROSS JOIN \"journal_entries\" p ON p.\"id\" = k.\"entry_row\" WHERE k.\"vendor_id\" = ?1 AND "
                       "k.\"kind\" = ?2 AND k.\"entry_date\" >= ?3 AND k.\"entry_date\" <= ?4 AND "
                       "(k.\"entry_date\" > ?3 OR k.\"entry_row\" > ?5) "
                       "ORDER BY k.\"entry_date\" ASC, k.\"entry_row\" ASC LIMIT ?6) e "
                       "LEFT JOIN \"journal_entry_lines\" l ON l.\"entry_id\" = e.\"entry_id\" "
                       "ORDER BY e.\"entry_date\" ASC, e.\"id\" ASC");
    const PageStart start = pageStart(after, fromMs);
    eachGroupedEntry(conn(), sql, {vendorId, qint64(kind), start.dateMs, toMs, start.entryRowId, qint64(limit)},
                     onEntry);
}

namespace {

// Reads a walk whose rows are an entry's columns, one of its lines' (none for an entry the walk
// does not keep) and, after the lines' columns, whether the walk keeps it; rows come as they are
// stepped, so the statement ends at the entry after the `limit`-th kept one. Hands each kept entry
// with its lines to `onEntry`. Gives where the next step begins: the walk's last entry when it
// walked all of its `scan` entries short of a full page; none when the page is full or the range
// ended first.
std::optional<AccountingDao::EntryKey> eachKeptOfWalk(
    Database& db, const QString& sql, const SqlParams& params, int scan, int limit,
    const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry) {
    const int keptAt = lineAt() + int(JournalEntryLineRow::schema().columns.size());
    // Thrown from the row reader once the page is full: the statement ends there.
    struct PageFull {};
    SharedTexts shared;
    std::optional<JournalEntryRow> entry;
    std::optional<AccountingDao::EntryKey> walked;
    qint64 createdMs = 0;
    int walkedCount = 0, kept = 0;
    std::vector<JournalEntryLineRow> lines;
    const auto handOver = [&] {
        if (entry) onEntry(std::move(*entry), std::move(lines));
        entry.reset();
        lines = {};
    };
    try {
        db.queryEach(sql, params, [&](const RowView& r) {
            const qint64 rowId = r.integer(kEntryAt + 0);
            if (!walked || rowId != walked->entryRowId) {
                handOver();
                if (kept == limit) throw PageFull{};
                walked = AccountingDao::EntryKey{r.integer(kEntryAt + 3), rowId};
                ++walkedCount;
                if (r.integer(keptAt) == 0) return;
                ++kept;
                entry = readEntry(r, shared, createdMs);
            }
            if (entry && !r.isNull(lineAt())) lines.push_back(readLine(r, shared, *entry, createdMs));
        });
    } catch (const PageFull&) {
        return std::nullopt;
    }
    handOver();
    if (kept >= limit || walkedCount < scan) return std::nullopt;
    return walked;
}

} // namespace

std::optional<AccountingDao::EntryKey> AccountingDao::eachEntryOnAccountsMatching(
    const QString& vendorId, const QString& firstAccountId, const QString& secondAccountId, std::optional<int> kind,
    qint64 fromMs, qint64 toMs, const std::optional<EntryKey>& after, int scan, const CashbookSearch& search, int limit,
    const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry) {
    if (limit <= 0 || fromMs > toMs) return std::nullopt;
    scan = std::max(scan, limit);
    // The walk is the unsearched page's (the entry-date index with the lines' (entry, account)
    // index, or the kinds' index), cut at `scan` entries. Each walked entry comes in the walk's
    // order with whether the search keeps it, and only a kept one with its lines; the rows are
    // read as they are stepped, so the walk goes no further than the page's last kept entry.
    static const QString onAccounts =
        QStringLiteral(
            "SELECT p.* FROM \"journal_entries\" p WHERE p.\"vendor_id\" = ?1 AND p.\"is_deleted\" = 0 AND "
            "p.\"entry_date\" >= ?2 AND p.\"entry_date\" <= ?3 AND (p.\"entry_date\" > ?2 OR p.\"id\" > ?4) AND "
            "EXISTS (SELECT 1 FROM \"journal_entry_lines\" m INDEXED BY \"") +
        figure_indexes::kEntryAccountLines +
        QStringLiteral("\" WHERE m.\"entry_id\" = p.\"entry_id\" AND m.\"account_id\" IN (?5, ?6)) "
                       "ORDER BY p.\"entry_date\" ASC, p.\"id\" ASC");
    static const QString ofKind = QStringLiteral(
        "SELECT p.* FROM \"cashbook_entry_kinds\" k INDEXED BY \"idx_cashbook_entry_kinds_page\" CROSS JOIN "
        "\"journal_entries\" p ON p.\"id\" = k.\"entry_row\" WHERE k.\"vendor_id\" = ?1 AND k.\"kind\" = ?8 AND "
        "k.\"entry_date\" >= ?2 AND k.\"entry_date\" <= ?3 AND (k.\"entry_date\" > ?2 OR k.\"entry_row\" > ?4) "
        "ORDER BY k.\"entry_date\" ASC, k.\"entry_row\" ASC");
    // Without an ORDER BY of its own the statement gives the walk's rows as they are walked: the
    // walk is the outer side of the LEFT JOIN, so each entry's rows follow one another. The lines
    // are joined to a kept entry's id rather than on "kept AND ...": the engine took an ON term of
    // the walk's side alone for a WHERE one and dropped the entries the search passes over.
    const auto matching = [](const QString& walk) {
        return QStringLiteral("SELECT ") + entryAndLineColumns() +
               QStringLiteral(", e.\"kept\" FROM (SELECT w.*, (?9 OR w.\"narration\" LIKE ?10 ESCAPE '\\' OR "
                              "w.\"narration\" GLOB ?11 OR instr(?12, char(31) || w.\"reference_type\" || char(31)) "
                              "> 0 OR (?13 AND (w.\"reference_type\" IS NULL OR instr(?14, char(31) || "
                              "w.\"reference_type\" || char(31)) = 0)) OR (?15 <> '' AND EXISTS (SELECT 1 FROM "
                              "\"journal_entry_lines\" c INDEXED BY \"") +
               figure_indexes::kEntryAccountLines +
               QStringLiteral("\" WHERE c.\"entry_id\" = w.\"entry_id\" AND instr(?15, char(31) || c.\"account_id\" "
                              "|| char(31)) > 0))) AS \"kept\" FROM (") +
               walk +
               QStringLiteral(" LIMIT ?7) w) e LEFT JOIN \"journal_entry_lines\" l ON l.\"entry_id\" = CASE WHEN "
                              "e.\"kept\" THEN e.\"entry_id\" END");
    };
    static const QString matchingOnAccounts = matching(onAccounts), matchingOfKind = matching(ofKind);
    static const QString plainOnAccounts = withoutEntryAccountIndex(matchingOnAccounts),
                         plainOfKind = withoutEntryAccountIndex(matchingOfKind);
    const bool indexed = entryAccountIndexed(conn());
    const auto idOrNone = [](const QString& id) { return id.isEmpty() ? SqlValue() : SqlValue(id); };
    const QChar mark(31);
    const auto listed = [mark](const QStringList& items) {
        return items.isEmpty() ? QString() : mark + items.join(mark) + mark;
    };
    const PageStart start = pageStart(after, fromMs);
    const SqlParams params = {vendorId,
                              start.dateMs,
                              toMs,
                              start.entryRowId,
                              idOrNone(firstAccountId),
                              idOrNone(secondAccountId),
                              qint64(scan),
                              qint64(kind.value_or(-1)),
                              qint64(search.narrationLike.isNull()),
                              search.narrationLike.isNull() ? SqlValue() : SqlValue(search.narrationLike),
                              search.narrationGlob.isEmpty() ? SqlValue() : SqlValue(search.narrationGlob),
                              listed(search.types),
                              qint64(search.otherTypes),
                              listed(search.knownTypes),
                              listed(search.accountIds)};
    return eachKeptOfWalk(conn(),
                          kind ? (indexed ? matchingOfKind : plainOfKind) : (indexed ? matchingOnAccounts : plainOnAccounts),
                          params, scan, limit, onEntry);
}

void AccountingDao::eachEntryWithLinesPage(
    const QString& vendorId, qint64 fromMs, qint64 toMs, const std::optional<EntryKey>& after, int limit,
    const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry) {
    if (limit <= 0 || fromMs > toMs) return;
    // The entry-date index walks the entries from the page's first one and stops after `limit`;
    // each one's lines then come by the entry-id index, so a page costs its own entries however
    // long the range is. An entry without lines is still listed, as in the whole read.
    static const QString sql =
        QStringLiteral("SELECT ") + entryAndLineColumns() +
        QStringLiteral(" FROM (SELECT * FROM \"journal_entries\" p WHERE p.\"vendor_id\" = ?1 AND "
                       "p.\"is_deleted\" = 0 AND p.\"entry_date\" >= ?2 AND p.\"entry_date\" <= ?3 AND "
                       "(p.\"entry_date\" > ?2 OR p.\"id\" > ?4) "
                       "ORDER BY p.\"entry_date\" ASC, p.\"id\" ASC LIMIT ?5) e "
                       "LEFT JOIN \"journal_entry_lines\" l ON l.\"entry_id\" = e.\"entry_id\" "
                       "ORDER BY e.\"entry_date\" ASC, e.\"id\" ASC");
    const PageStart start = pageStart(after, fromMs);
    eachGroupedEntry(conn(), sql, {vendorId, start.dateMs, toMs, start.entryRowId, qint64(limit)}, onEntry);
}

void AccountingDao::eachEntryWithLinesNewestPage(
    const QString& vendorId, qint64 fromMs, qint64 toMs, const std::optional<qint64>& beforeMs, int limit,
    const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry) {
    if (beforeMs) toMs = std::min(toMs, *beforeMs - 1);
    if (limit <= 0 || fromMs > toMs) return;
    // The entry-date index walked backwards finds the moment of the page's `limit`-th entry; the
    // page is then every entry from that moment to its end, so only the page's entries (and those
    // sharing its last moment) are read and put in order, however long the range is.
    static const QString sql =
        QStringLiteral("SELECT ") + entryAndLineColumns() +
        QStringLiteral(" FROM (SELECT * FROM \"journal_entries\" p WHERE p.\"vendor_id\" = ?1 AND "
                       "p.\"is_deleted\" = 0 AND p.\"entry_date\" <= ?3 AND p.\"entry_date\" >= "
                       "(SELECT IFNULL(MIN(d), ?2) FROM (SELECT q.\"entry_date\" AS d FROM \"journal_entries\" q "
                       "WHERE q.\"vendor_id\" = ?1 AND q.\"is_deleted\" = 0 AND q.\"entry_date\" >= ?2 AND "
                       "q.\"entry_date\" <= ?3 ORDER BY q.\"entry_date\" DESC LIMIT ?4))) e "
                       "LEFT JOIN \"journal_entry_lines\" l ON l.\"entry_id\" = e.\"entry_id\" "
                       "ORDER BY e.\"entry_date\" DESC, e.\"id\" ASC");
    eachGroupedEntry(conn(), sql, {vendorId, fromMs, toMs, qint64(limit)}, onEntry);
}

bool AccountingDao::hasEntryBefore(const QString& vendorId, qint64 fromMs, qint64 beforeMs) {
    bool found = false;
    conn().queryEach(QStringLiteral("SELECT 1 FROM \"journal_entries\" WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0 "
                                    "AND \"entry_date\" >= ? AND \"entry_date\" < ? LIMIT 1"),
                     {vendorId, fromMs, beforeMs}, [&](const RowView&) { found = true; });
    return found;
}

namespace {

// The live entries of one type, as the type index reads them (its leading expression named), dated
// from `from` (?3, the range's start, unless given) to ?4. The index range starts at the one lower
// bound the statement names: a second one would be tested on every entry from the first.
QString ofType(const char* alias, const QString& from = QStringLiteral("?3")) {
    const QString a = QString::fromLatin1(alias);
    return QStringLiteral(" FROM \"journal_entries\" ") + a + QStringLiteral(" WHERE ") + figure_indexes::kLiveEntry +
           QStringLiteral(" = 1 AND ") + a + QStringLiteral(".\"vendor_id\" = ?1 AND ") + a +
           QStringLiteral(".\"reference_type\" = ?2 AND ") + a + QStringLiteral(".\"is_deleted\" = 0 AND ") + a +
           QStringLiteral(".\"entry_date\" >= ") + from + QStringLiteral(" AND ") + a +
           QStringLiteral(".\"entry_date\" <= ?4");
}

} // namespace

void AccountingDao::eachEntryOfTypePage(
    const QString& vendorId, const QString& type, qint64 fromMs, qint64 toMs, const std::optional<EntryKey>& after,
    int limit, const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry) {
    if (limit <= 0 || fromMs > toMs) return;
    // As eachEntryWithLinesPage, walking the type's entries only.
    static const QString sql = QStringLiteral("SELECT ") + entryAndLineColumns() + QStringLiteral(" FROM (SELECT p.*") +
                               ofType("p") +
                               QStringLiteral(" AND (p.\"entry_date\" > ?3 OR p.\"id\" > ?5) ORDER BY "
                                              "p.\"entry_date\" ASC, p.\"id\" ASC LIMIT ?6) e LEFT JOIN "
                                              "\"journal_entry_lines\" l ON l.\"entry_id\" = e.\"entry_id\" ORDER BY "
                                              "e.\"entry_date\" ASC, e.\"id\" ASC");
    const PageStart start = pageStart(after, fromMs);
    eachGroupedEntry(conn(), sql, {vendorId, type, start.dateMs, toMs, start.entryRowId, qint64(limit)}, onEntry);
}

void AccountingDao::eachEntryOfTypeNewestPage(
    const QString& vendorId, const QString& type, qint64 fromMs, qint64 toMs, const std::optional<qint64>& beforeMs,
    int limit, const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry) {
    if (beforeMs) toMs = std::min(toMs, *beforeMs - 1);
    if (limit <= 0 || fromMs > toMs) return;
    // As eachEntryWithLinesNewestPage: the type index walked backwards finds the moment of the
    // page's `limit`-th entry, and the page is every entry of the type from it on.
    // The page's moment is its only lower bound, so the index range starts there, not at the range's start.
    static const QString sql =
        QStringLiteral("SELECT ") + entryAndLineColumns() + QStringLiteral(" FROM (SELECT p.*") +
        ofType("p", QStringLiteral("(SELECT IFNULL(MIN(d), ?3) FROM (SELECT q.\"entry_date\" AS d") + ofType("q") +
                        QStringLiteral(" ORDER BY q.\"entry_date\" DESC LIMIT ?5))")) +
        QStringLiteral(") e LEFT JOIN \"journal_entry_lines\" l ON l.\"entry_id\" = e.\"entry_id\" ORDER BY "
                       "e.\"entry_date\" DESC, e.\"id\" ASC");
    eachGroupedEntry(conn(), sql, {vendorId, type, fromMs, toMs, qint64(limit)}, onEntry);
}

bool AccountingDao::hasEntryOfTypeBefore(const QString& vendorId, const QString& type, qint64 fromMs,
                                         qint64 beforeMs) {
    bool found = false;
    conn().queryEach(QStringLiteral("SELECT 1") + ofType("p") + QStringLiteral(" LIMIT 1"),
                     {vendorId, type, fromMs, beforeMs - 1}, [&](const RowView&) { found = true; });
    return found;
}

namespace {

// The live entries of the range a search looks through: of its type by the type index, else of
// every type by the entry-date index (?1 the vendor, ?2 the type, ?3 and ?4 the range's ends).
QString searchRange(const char* alias, bool typed) {
    if (typed) return ofType(alias);
    const QString a = QString::fromLatin1(alias);
    return QStringLiteral(" FROM \"journal_entries\" ") + a + QStringLiteral(" WHERE ") + a +
           QStringLiteral(".\"vendor_id\" = ?1 AND ") + a + QStringLiteral(".\"is_deleted\" = 0 AND ") + a +
           QStringLiteral(".\"entry_date\" >= ?3 AND ") + a + QStringLiteral(".\"entry_date\" <= ?4");
}

// A condition that keeps every entry the search keeps, and maybe others: ?6 the query as a LIKE
// pattern over the narration, the reference id, the type and the lines' account names; ?7 set
// keeps every entry; ?8 set also keeps a text holding U+0130 or U+212A, whose lower case holds a
// plain "i" or "k" where LIKE sees neither.
QString searchTest(const char* alias) {
    const QString a = QString::fromLatin1(alias);
    const auto holds = [](const QString& column) {
        return u'(' + column + QStringLiteral(" LIKE ?6 ESCAPE '\\' OR (?8 AND (instr(") + column +
               QStringLiteral(", char(304)) OR instr(") + column + QStringLiteral(", char(8490)))))");
    };
    return QStringLiteral("(?7 OR ") + holds(a + QStringLiteral(".\"narration\"")) + QStringLiteral(" OR ") +
           holds(a + QStringLiteral(".\"reference_id\"")) + QStringLiteral(" OR ") +
           holds(a + QStringLiteral(".\"reference_type\"")) +
           QStringLiteral(" OR EXISTS (SELECT 1 FROM \"journal_entry_lines\" m WHERE m.\"entry_id\" = ") + a +
           QStringLiteral(".\"entry_id\" AND ") + holds(QStringLiteral("m.\"account_name\"")) + QStringLiteral("))");
}

// The values ?1 to ?8 of a search's statements over the range's part from `startMs` (after the
// row `startRowId` of that moment) to `endMs`. The engine walks an index by one lower and one upper
// bound of a column, so each statement is given its own part's ends rather than a second bound.
SqlParams searchParams(const QString& vendorId, const AccountingDao::EntrySearch& search, qint64 startMs, qint64 endMs,
                       qint64 startRowId) {
    // LIKE folds the case of plain letters only: a query holding any other character is tested by
    // the caller alone.
    bool plain = true;
    for (const QChar c : search.query) plain = plain && c.unicode() < 0x80;
    QString pattern = search.query;
    pattern.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    const bool folds = search.query.contains(u'i') || search.query.contains(u'k');
    return {vendorId, search.type, startMs, endMs, startRowId, u'%' + pattern + u'%', qint64(!plain), qint64(folds)};
}

} // namespace

std::optional<AccountingDao::EntryKey> AccountingDao::eachSearchCandidatePage(
    const QString& vendorId, const EntrySearch& search, qint64 fromMs, qint64 toMs,
    const std::optional<EntryKey>& after, int scan, int limit,
    const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry) {
    if (limit <= 0 || scan <= 0 || fromMs > toMs) return std::nullopt;
    const PageStart start = pageStart(after, fromMs);
    const bool typed = !search.type.isEmpty();
    // One walk of at most `scan` entries from the start, each tested once as it is stepped and only
    // a candidate's lines joined (the LIMIT keeps the walk out of the join, as below); it stops
    // at the entry after the `limit`-th candidate.
    const auto walkSql = [](bool byType) {
        return QStringLiteral("SELECT ") + entryAndLineColumns() +
               QStringLiteral(", e.\"candidate\" FROM (SELECT w.*, ") + searchTest("w") +
               QStringLiteral(" AS \"candidate\"") + searchRange("w", byType) +
               QStringLiteral(" AND (w.\"entry_date\" > ?3 OR w.\"id\" > ?5) ORDER BY w.\"entry_date\" ASC, "
                              "w.\"id\" ASC LIMIT ?9) e LEFT JOIN \"journal_entry_lines\" l ON l.\"entry_id\" = "
                              "CASE WHEN e.\"candidate\" THEN e.\"entry_id\" END");
    };
    static const QString sql[2] = {walkSql(false), walkSql(true)};
    SqlParams params = searchParams(vendorId, search, start.dateMs, toMs, start.entryRowId);
    params.push_back(qint64(scan));
    return eachKeptOfWalk(conn(), sql[typed], params, scan, limit, onEntry);
}

std::optional<qint64> AccountingDao::eachSearchCandidateNewestPage(
    const QString& vendorId, const EntrySearch& search, qint64 fromMs, qint64 toMs,
    const std::optional<qint64>& beforeMs, int scan, int limit,
    const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry) {
    if (beforeMs) toMs = std::min(toMs, *beforeMs - 1);
    if (limit <= 0 || scan <= 0 || fromMs > toMs) return std::nullopt;
    const bool typed = !search.type.isEmpty();
    // One walk of the range newest first, each entry tested once as it is stepped and only a
    // candidate's lines joined; it stops at the end of the moment that brings the `limit`-th
    // candidate or the `scan`-th entry. The walk gives a moment's entries in the index's order,
    // so they are held until the moment ends and handed over by row id. The LIMIT keeps the
    // engine from folding the walk into the join, which would test each entry once per line.
    const auto walkSql = [](bool byType) {
        return QStringLiteral("SELECT ") + entryAndLineColumns() +
               QStringLiteral(", e.\"candidate\" FROM (SELECT w.*, ") + searchTest("w") +
               QStringLiteral(" AS \"candidate\"") + searchRange("w", byType) +
               QStringLiteral(" ORDER BY w.\"entry_date\" DESC LIMIT -1) e LEFT JOIN \"journal_entry_lines\" l ON "
                              "l.\"entry_id\" = CASE WHEN e.\"candidate\" THEN e.\"entry_id\" END");
    };
    static const QString sql[2] = {walkSql(false), walkSql(true)};
    const int candidateAt = lineAt() + int(JournalEntryLineRow::schema().columns.size());
    struct Candidate {
        JournalEntryRow row;
        qint64 createdMs = 0;
        std::vector<JournalEntryLineRow> lines;
    };
    // Thrown from the row reader once the page's last moment has ended: the statement ends there.
    struct Reached {};
    SharedTexts shared;
    std::vector<Candidate> moment;
    Candidate* current = nullptr;
    std::optional<qint64> momentMs;
    qint64 stepped = std::numeric_limits<qint64>::min();
    int walked = 0, candidates = 0;
    const auto endMoment = [&] {
        std::sort(moment.begin(), moment.end(),
                  [](const Candidate& a, const Candidate& b) { return a.row.id < b.row.id; });
        for (Candidate& c : moment) onEntry(std::move(c.row), std::move(c.lines));
        moment.clear();
        current = nullptr;
    };
    try {
        conn().queryEach(sql[typed], searchParams(vendorId, search, fromMs, toMs, 0), [&](const RowView& r) {
            const qint64 rowId = r.integer(kEntryAt + 0);
            if (momentMs && rowId == stepped) {
                if (current && !r.isNull(lineAt()))
                    current->lines.push_back(readLine(r, shared, current->row, current->createdMs));
                return;
            }
            const qint64 dateMs = r.integer(kEntryAt + 3);
            if (momentMs && dateMs != *momentMs) {
                endMoment();
                if (candidates >= limit || walked >= scan) throw Reached{};
            }
            momentMs = dateMs;
            stepped = rowId;
            ++walked;
            current = nullptr;
            if (r.integer(candidateAt) == 0) return;
            ++candidates;
            Candidate& c = moment.emplace_back();
            c.row = readEntry(r, shared, c.createdMs);
            current = &c;
            if (!r.isNull(lineAt())) c.lines.push_back(readLine(r, shared, c.row, c.createdMs));
        });
    } catch (const Reached&) {
        return momentMs;
    }
    endMoment();
    return momentMs;
}

std::optional<std::pair<qint64, qint64>> AccountingDao::typeDateSpan(const QString& vendorId, const QString& type,
                                                                     qint64 fromMs, qint64 toMs) {
    std::optional<std::pair<qint64, qint64>> span;
    conn().queryEach(QStringLiteral("SELECT (SELECT p.\"entry_date\"") + ofType("p") +
                         QStringLiteral(" ORDER BY p.\"entry_date\" DESC LIMIT 1), (SELECT p.\"entry_date\"") +
                         ofType("p") + QStringLiteral(" ORDER BY p.\"entry_date\" ASC LIMIT 1)"),
                     {vendorId, type, fromMs, toMs}, [&](const RowView& r) {
                         if (!r.isNull(0)) span = std::make_pair(r.integer(0), r.integer(1));
                     });
    return span;
}

std::map<QString, AccountingDao::TypeTally> AccountingDao::tallyEntriesByType(const QString& vendorId, qint64 fromMs,
                                                                             qint64 toMs) {
    std::map<QString, TypeTally> counts;
    conn().queryEach(QStringLiteral("SELECT \"reference_type\", COUNT(*), MAX(\"entry_date\"), MIN(\"entry_date\") "
                                    "FROM \"journal_entries\" WHERE "
                                    "\"vendor_id\" = ? AND \"is_deleted\" = 0 AND \"entry_date\" >= ? AND "
                                    "\"entry_date\" <= ? GROUP BY \"reference_type\""),
                     {vendorId, fromMs, toMs}, [&](const RowView& r) {
                         counts[textAt(r, 0)] = TypeTally{int(r.integer(1)), r.integer(2), r.integer(3)};
                     });
    return counts;
}

std::map<QString, std::pair<double, double>> AccountingDao::getLedgerTotals(const QString& vendorId, qint64 fromMs,
                                                                            qint64 toMs, const QStringList& accounts) {
    // From the running totals: the cost follows the range's partial days, not the journal's length.
    return JournalTotalsDao(m_db).ledgerTotals(vendorId, fromMs, toMs, accounts);
}

QSet<QString> AccountingDao::getJournalEntryIdsBetween(const QString& vendorId, qint64 fromMs, qint64 toMs) {
    QSet<QString> ids;
    conn().queryEach(QStringLiteral("SELECT \"entry_id\" FROM \"journal_entries\" WHERE \"vendor_id\" = ? AND "
                                    "\"is_deleted\" = 0 AND \"entry_date\" >= ? AND \"entry_date\" <= ?"),
                     {vendorId, fromMs, toMs}, [&](const RowView& r) { ids.insert(QString::fromUtf8(r.utf8(0))); });
    return ids;
}

QSet<QString> AccountingDao::getJournaledReferenceKeys(const QString& vendorId) {
    QSet<QString> keys;
    for (const JournalEntryRow& entry : sql::select<JournalEntryRow>(
             conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0"), {vendorId})) {
        if (entry.referenceId) keys.insert(entry.referenceType + QStringLiteral("::") + *entry.referenceId);
    }
    return keys;
}

QSet<QString> AccountingDao::getJournaledReferenceKeysAmong(const QString& vendorId, const QStringList& referenceIds) {
    QSet<QString> keys;
    if (referenceIds.isEmpty()) return keys;
    sql::selectColumnsInEach(conn(), JournalEntryRow::schema(), QStringLiteral("\"reference_type\", \"reference_id\""),
                             QStringLiteral("reference_id"), sql::distinctValues(sql::textValues(referenceIds)),
                             QStringLiteral("\"vendor_id\" = ? AND \"is_deleted\" = 0"), {vendorId},
                             [&keys](const RowView& r) {
                                 keys.insert(r.cell(0).text() + QStringLiteral("::") + r.cell(1).text());
                             });
    return keys;
}

std::optional<QSet<QString>> AccountingDao::getJournaledReferenceKeysDated(const QString& vendorId,
                                                                          const QStringList& referenceTypes,
                                                                          qint64 fromMs, qint64 toMs, int most) {
    SqlParams params{vendorId};
    for (const QString& type : referenceTypes) params.emplace_back(type);
    params.insert(params.end(), {SqlValue(fromMs), SqlValue(toMs), SqlValue(qint64(most) + 1)});
    QSet<QString> keys;
    conn().queryEach(QStringLiteral("SELECT \"reference_type\", \"reference_id\" FROM \"journal_entries\" WHERE ") +
                         figure_indexes::kLiveEntry + QStringLiteral(" = 1 AND \"vendor_id\" = ? AND \"reference_type\" IN (") +
                         sql::placeholders(std::size_t(referenceTypes.size())) +
                         QStringLiteral(") AND \"entry_date\" >= ? AND \"entry_date\" <= ? LIMIT ?"),
                     params, [&](const RowView& r) {
                         if (!r.isNull(1))
                             keys.insert(QString::fromUtf8(r.utf8(0)) + QStringLiteral("::") + QString::fromUtf8(r.utf8(1)));
                     });
    if (keys.size() > most) return std::nullopt;
    return keys;
}

std::vector<JournalEntryRow> AccountingDao::getJournalEntriesModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<JournalEntryRow>(vendorId, sinceMs);
}
