#include "database/daos/financial_dao.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>

#include "database/core/row_view.h"
#include "database/daos/financial_search_text.h"
#include "models/stored_enum.h"

namespace {

const QString kTransactionByKey = QStringLiteral("\"vendor_id\" = ? AND \"transaction_id\" = ?");
const QString kLedgerByKey = QStringLiteral("\"vendor_id\" = ? AND \"batch_id\" = ? AND \"transaction_id\" = ?");

} // namespace

std::optional<FinancialTransactionRow> FinancialDao::getTransactionById(const QString& vendorId,
                                                                        const QString& transactionId) {
    return sql::selectSingle<FinancialTransactionRow>(
        conn(), QStringLiteral("WHERE ") + kTransactionByKey + QStringLiteral(" LIMIT 1"), {vendorId, transactionId});
}

qint64 FinancialDao::upsertTransaction(const FinancialTransactionsCompanion& record) { return upsertByKey(record); }

qint64 FinancialDao::writeTransactionOver(const FinancialTransactionRow* stored,
                                          const FinancialTransactionsCompanion& record) {
    if (!stored) return sql::insert(conn(), record);
    sql::updateChangedByRowId(conn(), record, *stored, stored->id);
    return stored->id;
}

std::optional<FinancialTransactionRow> FinancialDao::getTransactionByReferenceAndType(const QString& vendorId,
                                                                                      const QString& referenceId,
                                                                                      FinancialTransactionType type) {
    return sql::selectSingle<FinancialTransactionRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"reference_id\" = ? AND \"type\" = ? LIMIT 1"),
        {vendorId, referenceId, storedEnumIndex(type)});
}

std::vector<FinancialTransactionRow> FinancialDao::getTransactionsByReferenceAndType(const QString& vendorId,
                                                                                     const QString& referenceId,
                                                                                     FinancialTransactionType type) {
    return sql::select<FinancialTransactionRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"reference_id\" = ? AND \"type\" = ? ORDER BY \"id\""),
        {vendorId, referenceId, storedEnumIndex(type)});
}

std::vector<FinancialTransactionRow> FinancialDao::getTransactionsByIds(const QString& vendorId,
                                                                        const QStringList& transactionIds) {
    if (transactionIds.isEmpty()) return {};
    return sql::selectIn<FinancialTransactionRow>(conn(), QStringLiteral("transaction_id"), transactionIds,
                                                  QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

std::vector<FinancialTransactionRow> FinancialDao::getTransactionsAfter(const QString& vendorId,
                                                                        const std::optional<WalkPlace>& after,
                                                                        int limit) {
    return sql::selectPageAfter<FinancialTransactionRow>(conn(), QStringLiteral("date"),
                                                         QStringLiteral("\"vendor_id\" = ?"), {vendorId}, after, limit);
}

std::vector<FinancialTransactionRow> FinancialDao::getAllTransactions(const QString& vendorId, int limit, int offset) {
    return sql::select<FinancialTransactionRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? ORDER BY \"date\" DESC LIMIT ? OFFSET ?"),
        {vendorId, limit, offset});
}

namespace {

// Past this many rows holding the query's words, the newest rows of the range are walked by date
// and each checked against the words (a common word fills a page soon); below it the rows holding
// them are read and put in order (a rare word is found without walking the history).
constexpr qint64 kWordRowsToRead = 5000;

// What a row must hold besides the words' table: the vendor's, live, the exact text, the dates,
// amounts and kinds. `date` names the date column as the caller wants it used. Values go to `params`.
QString rowFilters(const TransactionSearch& s, const QString& q, const QString& date, SqlParams& params) {
    QString where = QStringLiteral("\"vendor_id\" = ? AND \"is_deleted\" = 0");
    params.push_back(s.vendorId);
    if (!q.isEmpty()) {
        // The engine folds ASCII letters only: the query is folded here, the stored texts there.
        where += QStringLiteral(" AND (instr(lower(\"entity_name\"), ?) > 0 OR instr(lower(\"reference_no\"), ?) > 0"
                                " OR instr(lower(\"description\"), ?) > 0)");
        params.insert(params.end(), {q, q, q});
    }
    if (s.fromMs) {
        where += QStringLiteral(" AND ") + date + QStringLiteral(" >= ?");
        params.push_back(*s.fromMs);
    }
    if (s.untilMs) {
        where += QStringLiteral(" AND ") + date + QStringLiteral(" < ?");
        params.push_back(*s.untilMs);
    }
    if (s.minAmount) {
        where += QStringLiteral(" AND (\"debit_amount\" >= ? OR \"credit_amount\" >= ?)");
        params.insert(params.end(), {*s.minAmount, *s.minAmount});
    }
    if (s.maxAmount) {
        where += QStringLiteral(" AND max(\"debit_amount\", \"credit_amount\") <= ?");
        params.push_back(*s.maxAmount);
    }
    if (s.type) {
        where += QStringLiteral(" AND \"type\" = ?");
        params.push_back(qint64(storedEnumIndex(*s.type)));
    }
    if (s.entityType) {
        where += QStringLiteral(" AND \"entity_type\" = ?");
        params.push_back(qint64(storedEnumIndex(*s.entityType)));
    }
    if (s.paymentMode) {
        where += QStringLiteral(" AND \"payment_mode\" = ?");
        params.push_back(*s.paymentMode);
    }
    return where;
}

// The WHERE and ORDER BY of a search, its values put in `params`.
QString searchClause(Database& db, const TransactionSearch& s, SqlParams& params) {
    params.clear();
    const QString q = s.query.toLower().trimmed();
    QString words;
    // With the words' rows to start from, the date is checked on those rows rather than walked by
    // its index over the whole range.
    QString date = QStringLiteral("\"date\"");
    SqlParams wordParams;
    if (!q.isEmpty()) {
        // The rows whose words the query's words begin come from the ledger's full-text table, so
        // a rare text costs its matches, not the history; the exact text is then checked on them.
        if (const std::optional<QString> match = financial_search_text::matchQuery(q)) {
            const bool rare = db.queryScalar(QStringLiteral("SELECT count(*) FROM \"financial_search_text\" WHERE "
                                                            "\"financial_search_text\" MATCH ?"),
                                             {*match})
                                  .integer() <= kWordRowsToRead;
            words = (rare ? QStringLiteral(" AND \"id\"") : QStringLiteral(" AND +\"id\"")) +
                    QStringLiteral(" IN (SELECT docid FROM \"financial_search_text\" WHERE \"financial_search_text\" "
                                   "MATCH ?)");
            wordParams.push_back(*match);
            if (rare) date = QStringLiteral("+\"date\"");
        }
    }
    QString where = QStringLiteral("WHERE ") + rowFilters(s, q, date, params) + words;
    params.insert(params.end(), wordParams.begin(), wordParams.end());
    const QString direction = s.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    switch (s.order) {
    case TransactionSearch::Order::date:
        where += QStringLiteral(" ORDER BY \"date\"") + direction + QStringLiteral(", \"id\"") + direction;
        break;
    case TransactionSearch::Order::amount:
        where += QStringLiteral(" ORDER BY CASE WHEN \"debit_amount\" > 0 THEN \"debit_amount\" ELSE "
                                "\"credit_amount\" END") +
                 direction + QStringLiteral(", \"date\" DESC, \"id\" DESC");
        break;
    case TransactionSearch::Order::entityName:
        where +=
            QStringLiteral(" ORDER BY \"entity_name\"") + direction + QStringLiteral(", \"date\" DESC, \"id\" DESC");
        break;
    }
    return where;
}

bool newerFirst(const FinancialTransactionRow& a, const FinancialTransactionRow& b) {
    const qint64 da = a.date.toMSecsSinceEpoch(), db = b.date.toMSecsSinceEpoch();
    return da != db ? da > db : a.id > b.id;
}

// The first `need` rows of a search by date, newest first, that holds words, read from the words'
// table by row id downwards, so a page costs about its own rows and not every row holding the words.
// Row ids follow the order rows were written here, which is the dates' order except for rows that
// came later than their date (synced from another counter, entered for a past day). So the rows
// read by id are put in date order, and the rows that could still come before the last one needed
// are those dated from it to the range's end whose ids lie outside the ids read; the date index
// gives those without reading the rows. None when such a row holds the text, or when the words'
// rows in the range fill no page: the whole reading then gives the page.
std::optional<std::vector<FinancialTransactionRow>> newestHoldingWords(Database& db, const TransactionSearch& s,
                                                                       const QString& match, std::size_t need) {
    const QString q = s.query.toLower().trimmed();
    SqlParams filterParams;
    const QString filters = rowFilters(s, q, QStringLiteral("\"date\""), filterParams);
    // The ids start below the first row dated at the range's end: the rows after it are not asked for.
    qint64 top = std::numeric_limits<qint64>::max();
    if (s.untilMs) {
        const SqlValue first = db.queryScalar(
            QStringLiteral("SELECT \"id\" FROM \"financial_transactions\" WHERE \"date\" >= ? ORDER BY \"date\", "
                           "\"id\" LIMIT 1"),
            {*s.untilMs});
        if (!first.isNull()) top = first.integer();
    }
    std::vector<FinancialTransactionRow> found;
    qint64 below = top;
    qint64 chunk = std::max<qint64>(256, qint64(need) * 8);
    for (;;) {
        std::vector<SqlValue> ids;
        db.queryEach(QStringLiteral("SELECT docid FROM \"financial_search_text\" WHERE \"financial_search_text\" "
                                    "MATCH ? AND docid < ? ORDER BY docid DESC LIMIT ?"),
                     {match, below, chunk}, [&ids](const RowView& r) { ids.emplace_back(r.integer(0)); });
        // The rows are read a few more than still wanted at a time: most rows holding the words
        // pass the other filters, and each row read is a seek into the ledger.
        std::size_t next = 0;
        while (next < ids.size() && found.size() < need) {
            const std::size_t take =
                std::min(ids.size() - next, std::max<std::size_t>(16, (need - found.size()) * 5 / 4));
            const std::vector<SqlValue> slice(ids.begin() + qsizetype(next), ids.begin() + qsizetype(next + take));
            next += take;
            std::vector<FinancialTransactionRow> rows =
                sql::selectIn<FinancialTransactionRow>(db, QStringLiteral("id"), slice, filters, filterParams);
            std::move(rows.begin(), rows.end(), std::back_inserter(found));
        }
        if (next > 0) below = ids[next - 1].integer();
        if (found.size() >= need) break;
        if (qint64(ids.size()) < chunk) return std::nullopt;
        chunk *= 2;
    }
    std::sort(found.begin(), found.end(), newerFirst);
    // Every row holding the words with an id from `below` up to `top` is in hand.
    const qint64 lastDate = found[need - 1].date.toMSecsSinceEpoch();
    // The ids are tested first and from the date index itself, so only a row outside the ids read
    // is itself read; walked newest first, the first such row ends the test.
    QString late = QStringLiteral("SELECT 1 FROM \"financial_transactions\" WHERE +\"id\" NOT BETWEEN ? AND ? AND "
                                  "\"date\" >= ? AND ");
    SqlParams lateParams{below, top - 1, lastDate};
    lateParams.insert(lateParams.end(), filterParams.begin(), filterParams.end());
    late += filters + QStringLiteral(" ORDER BY \"date\" DESC LIMIT 1");
    // Such a row holding the text sends the search to the whole reading: the words' table cannot
    // say cheaply whether a single row holds the words, and the rows came in by id, not by date.
    if (!db.queryScalar(late, lateParams).isNull()) return std::nullopt;
    found.erase(found.begin() + qsizetype(need), found.end());
    return found;
}

// One word's head's entries in the words by date, newest first, read a chunk at a time from a key
// down: the rows whose words begin with the head, within the range.
class HeadEntries {
public:
    using Key = std::pair<qint64, qint64>; // date, row id

    HeadEntries(Database& db, QString head, qint64 fromMs) : m_db(db), m_head(std::move(head)), m_from(fromMs) {}

    // Moves to the newest entry at or below `key`; false when none is left.
    bool seek(const Key& key) {
        for (;;) {
            if (m_at < m_read.size()) {
                if (m_read[m_at] <= key) return true;
                if (m_read.back() <= key) {
                    m_at = std::size_t(std::lower_bound(m_read.begin() + qsizetype(m_at), m_read.end(), key,
                                                        std::greater<>()) -
                                       m_read.begin());
                    return true;
                }
            }
            if (m_done) return false;
            read(key);
        }
    }
    const Key& current() const { return m_read[m_at]; }

private:
    void read(const Key& key) {
        // Read on from the last entry in hand (the walk is going far), the chunk grows; after a jump
        // made for another head it starts small again.
        const bool continuing =
            !m_read.empty() && m_read.back().first == key.first && m_read.back().second - 1 == key.second;
        m_chunk = continuing ? std::min<qint64>(m_chunk * 2, 4096) : 64;
        m_read.clear();
        m_at = 0;
        // Entries at the key's own instant but above its row id are few; they are passed over here
        // so the date alone bounds the range read.
        qint64 skipped = 0;
        for (;;) {
            std::vector<Key> got;
            m_db.queryEach(QStringLiteral("SELECT \"date\", \"id\" FROM \"financial_search_words\" WHERE \"head\" = ? "
                                          "AND \"date\" >= ? AND \"date\" <= ? ORDER BY \"date\" DESC, \"id\" DESC "
                                          "LIMIT ?"),
                           {m_head, m_from, key.first, m_chunk + skipped},
                           [&got](const RowView& r) { got.emplace_back(r.integer(0), r.integer(1)); });
            const bool last = qint64(got.size()) < m_chunk + skipped;
            skipped = 0;
            for (const Key& k : got) {
                if (k <= key) m_read.push_back(k);
                else ++skipped;
            }
            if (!m_read.empty() || last) {
                m_done = last;
                return;
            }
        }
    }

    Database& m_db;
    QString m_head;
    qint64 m_from;
    qint64 m_chunk = 64;
    std::vector<Key> m_read;
    std::size_t m_at = 0;
    bool m_done = false;
};

// The first `need` rows of a search by date, newest first, found from the words by date: the
// entries of each word's head are walked together newest first from the range's end (each jumping
// to the oldest of the others, so the rarest sets the pace), and only a row under every head is
// read and checked, on the row itself, for its date, its words and the other filters. Stops when
// the page is full, so it costs about the page, whatever the history and the order rows came in.
// None when no word of the query is long enough to have a head.
std::optional<std::vector<FinancialTransactionRow>> newestByWordHeads(Database& db, const TransactionSearch& s,
                                                                      const QStringList& words, std::size_t need) {
    QStringList heads;
    for (const QString& w : words)
        if (w.size() >= financial_search_text::kHeadLength && !heads.contains(w.left(financial_search_text::kHeadLength)))
            heads << w.left(financial_search_text::kHeadLength);
    if (heads.isEmpty()) return std::nullopt;
    const QString q = s.query.toLower().trimmed();
    SqlParams filterParams;
    const QString filters = rowFilters(s, q, QStringLiteral("\"date\""), filterParams);

    std::vector<HeadEntries> entries;
    for (const QString& h : heads)
        entries.emplace_back(db, h, s.fromMs.value_or(std::numeric_limits<qint64>::min()));
    HeadEntries::Key key{s.untilMs ? *s.untilMs - 1 : std::numeric_limits<qint64>::max(),
                         std::numeric_limits<qint64>::max()};
    std::vector<FinancialTransactionRow> found;
    std::vector<HeadEntries::Key> candidates;
    const auto check = [&] {
        std::vector<SqlValue> ids;
        QHash<qint64, qint64> dateOf;
        for (const HeadEntries::Key& c : candidates) {
            ids.emplace_back(c.second);
            dateOf.insert(c.second, c.first);
        }
        candidates.clear();
        for (FinancialTransactionRow& r : sql::selectIn<FinancialTransactionRow>(db, QStringLiteral("id"), ids, filters,
                                                                                  filterParams))
            if (r.date.toMSecsSinceEpoch() == dateOf.value(r.id) &&
                financial_search_text::wordsBeginWords(
                    words, {r.transactionEntityName, r.referenceNo.value_or(QString()), r.description}))
                found.push_back(std::move(r));
    };
    bool more = true;
    while (more && found.size() < need) {
        // Every head's entries at or below the key, the key moved down to the oldest of them until
        // all stand on one row.
        for (std::size_t i = 0; i < entries.size();) {
            if (!entries[i].seek(key)) {
                more = false;
                break;
            }
            if (entries[i].current() < key) {
                key = entries[i].current();
                if (i != 0) {
                    i = 0;
                    continue;
                }
            }
            ++i;
        }
        if (!more) break;
        candidates.push_back(key);
        if (key.second == std::numeric_limits<qint64>::min()) break;
        key.second -= 1;
        // The rows are read a few more than still wanted at a time: most candidates pass the other
        // filters, and each row read is a seek into the ledger.
        if (candidates.size() >= std::max<std::size_t>(16, (need - found.size()) * 5 / 4)) check();
    }
    if (!candidates.empty()) check();
    std::sort(found.begin(), found.end(), newerFirst);
    if (found.size() > need) found.erase(found.begin() + qsizetype(need), found.end());
    return found;
}

// The rows of a walk by date past `key` (`past`), or up to and including it (not past), in the
// walk's order: date then row id, newest first unless `ascending`. Three values, `key`'s date twice
// then its row id, go to `params`.
QString walkBound(bool ascending, bool past, const std::pair<qint64, qint64>& key, SqlParams& params) {
    const bool down = ascending != past; // towards older rows
    const QString outer = down ? QStringLiteral("<=") : QStringLiteral(">=");
    const QString inner = down ? QStringLiteral("<") : QStringLiteral(">");
    params.insert(params.end(), {key.first, key.first, key.second});
    return QStringLiteral(" AND \"date\" ") + outer + QStringLiteral(" ? AND (\"date\" ") + inner +
           QStringLiteral(" ? OR \"id\" ") + inner + (past ? QString() : QStringLiteral("=")) + QStringLiteral(" ?)");
}

// What a walk of the range by date kept: its rows in the walk's order, and where it stopped (the
// last row walked, or the last row kept once the page was full); `ended` when it walked the range's
// last row.
struct DateWalk {
    std::vector<FinancialTransactionRow> found;
    std::optional<std::pair<qint64, qint64>> last;
    bool ended = false;
};

// Up to `need` rows of a search by date, in the order asked, when no word of the query is long
// enough to have a head: the range's rows past `after` (or from the end the order starts at) are
// walked by the date index, a slice at a time, and each row of a slice is checked on itself for the
// words (none: the text test of the filters alone) and the other filters, until the page is full or
// `budget` rows were walked. A word of one or
// two letters begins a word in many rows, so the page fills after a few slices, however long the
// history; the slices bound the rows read whatever the filters let through.
DateWalk walkByDateCheckingWords(Database& db, const TransactionSearch& s, const QStringList& words, std::size_t need,
                                 std::size_t budget, const std::optional<std::pair<qint64, qint64>>& after) {
    const QString q = s.query.toLower().trimmed();
    // The range is checked on the rows, and the date index walked between the slice's bounds alone:
    // the engine uses one bound of each side, and given the range's would walk it whole each slice.
    SqlParams filterParams;
    const QString filters = rowFilters(s, q, QStringLiteral("+\"date\""), filterParams);
    const QString direction = s.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    const QString order = QStringLiteral(" ORDER BY \"date\"") + direction + QStringLiteral(", \"id\"") + direction;
    // The range's edge the walk starts from and the one it ends at, each with its value when given.
    const auto edge = [&s](bool start, SqlParams& params) {
        const bool before = start != s.ascending; // the range's end, which holds no row itself
        const std::optional<qint64>& at = before ? s.untilMs : s.fromMs;
        if (!at) return QString();
        params.push_back(*at);
        return before ? QStringLiteral(" AND \"date\" < ?") : QStringLiteral(" AND \"date\" >= ?");
    };
    DateWalk walk;
    walk.last = after;
    std::vector<FinancialTransactionRow>& found = walk.found;
    std::size_t walked = 0;
    // Most rows hold a short word: a slice of twice the page fills it mostly, and the next slice is
    // sized by what the ones before found.
    std::size_t slice = std::max<std::size_t>(64, need * 2);
    while (found.size() < need && walked < budget) {
        const std::size_t take = std::min(slice, budget - walked);
        const std::optional<std::pair<qint64, qint64>>& last = walk.last;
        // The slice's last row, from the date index alone: the rows of the slice are then read
        // whether or not they pass the filters, so a slice costs its size.
        SqlParams endParams;
        QString end = QStringLiteral("SELECT \"date\", \"id\" FROM \"financial_transactions\" WHERE 1");
        end += last ? walkBound(s.ascending, true, *last, endParams) : edge(true, endParams);
        end += edge(false, endParams) + order + QStringLiteral(" LIMIT 1 OFFSET ?");
        endParams.push_back(qint64(take - 1));
        std::optional<std::pair<qint64, qint64>> sliceEnd;
        db.queryEach(end, endParams,
                     [&sliceEnd](const RowView& r) { sliceEnd = std::make_pair(r.integer(0), r.integer(1)); });
        SqlParams params = filterParams;
        QString where = QStringLiteral("WHERE ") + filters;
        where += last ? walkBound(s.ascending, true, *last, params) : edge(true, params);
        where += sliceEnd ? walkBound(s.ascending, false, *sliceEnd, params) : edge(false, params);
        for (FinancialTransactionRow& r : sql::select<FinancialTransactionRow>(db, where + order, params))
            if (words.isEmpty() ||
                financial_search_text::wordsBeginWords(
                    words, {r.transactionEntityName, r.referenceNo.value_or(QString()), r.description}))
                found.push_back(std::move(r));
        if (!sliceEnd) { // the range's last rows were walked
            walk.ended = true;
            break;
        }
        walk.last = sliceEnd;
        walked += take;
        slice = found.empty() ? slice * 2 : (need - std::min(need, found.size())) * walked / found.size() * 5 / 4;
        slice = std::clamp<std::size_t>(slice, 64, 8192);
    }
    // A full page stops at its last row: the rows walked after it belong to the next page.
    if (found.size() >= need && need > 0) {
        found.erase(found.begin() + qsizetype(need), found.end());
        walk.last = std::make_pair(found.back().date.toMSecsSinceEpoch(), found.back().id);
        walk.ended = false;
    }
    return walk;
}

// Past this many of the range's rows walked by date without a full page, a query of short words is
// rare (or its other filters are) and the full-text table finds its few rows sooner.
constexpr std::size_t kRowsToWalk = 4096;

// The first `need` rows of a search by date whose words are all too short for a head, walked by
// date; none when the page is not full after kRowsToWalk rows (or 32 for each row asked, when that
// is more).
std::optional<std::vector<FinancialTransactionRow>> byDateCheckingWords(Database& db, const TransactionSearch& s,
                                                                        const QStringList& words, std::size_t need) {
    DateWalk walk = walkByDateCheckingWords(db, s, words, need, std::max(kRowsToWalk, need * 32), std::nullopt);
    if (walk.found.size() < need && !walk.ended) return std::nullopt;
    return std::move(walk.found);
}

// The words a search by date read a stretch at a time checks on each row: its words when every one
// is too short for the words by date; none to check when the query holds a letter outside ASCII (or
// no letter), which the full-text table cannot find and the rows' own text test alone decides;
// nothing for any other search.
std::optional<QStringList> stretchWords(const TransactionSearch& s) {
    const QString q = s.query.toLower().trimmed();
    if (s.order != TransactionSearch::Order::date || q.isEmpty()) return std::nullopt;
    if (!financial_search_text::matchQuery(q)) return QStringList();
    std::optional<QStringList> words = financial_search_text::queryWords(q);
    if (!words || !std::all_of(words->begin(), words->end(),
                               [](const QString& w) { return w.size() < financial_search_text::kHeadLength; }))
        return std::nullopt;
    return words;
}

} // namespace

std::vector<FinancialTransactionRow> FinancialDao::searchTransactions(const TransactionSearch& s, int limit,
                                                                      int offset) {
    const QString q = s.query.toLower().trimmed();
    if (limit > 0 && s.order == TransactionSearch::Order::date && !q.isEmpty())
        if (const std::optional<QString> match = financial_search_text::matchQuery(q)) {
            const std::size_t skip = std::size_t(std::max(offset, 0));
            const std::size_t need = skip + std::size_t(limit);
            const QStringList words = *financial_search_text::queryWords(q);
            const bool headless = std::all_of(words.begin(), words.end(), [](const QString& w) {
                return w.size() < financial_search_text::kHeadLength;
            });
            std::optional<std::vector<FinancialTransactionRow>> rows;
            // Words too short for a head: the range's rows by date, each checked.
            if (headless) rows = byDateCheckingWords(conn(), s, words, need);
            // The words by date are read only once filled: before, the full-text table gives the rows.
            if (!rows && !s.ascending && !headless &&
                background_fill::isFilled(conn(), financial_search_text::kWordsTable))
                rows = newestByWordHeads(conn(), s, words, need);
            // Else their rows read by row id, when those follow the dates.
            if (!rows && !s.ascending) rows = newestHoldingWords(conn(), s, *match, need);
            if (rows) {
                rows->erase(rows->begin(), rows->begin() + qsizetype(std::min(skip, rows->size())));
                return std::move(*rows);
            }
        }
    SqlParams params;
    QString where = searchClause(conn(), s, params);
    where += QStringLiteral(" LIMIT ? OFFSET ?");
    params.insert(params.end(), {qint64(limit), qint64(std::max(offset, 0))});
    return sql::select<FinancialTransactionRow>(conn(), where, params);
}

std::optional<FinancialDao::TransactionStretch>
FinancialDao::searchTransactionsStretch(const TransactionSearch& s, int limit,
                                        const std::optional<std::pair<qint64, qint64>>& after, int scan) {
    const std::optional<QStringList> words = stretchWords(s);
    if (!words) return std::nullopt;
    DateWalk walk = walkByDateCheckingWords(conn(), s, *words, std::size_t(std::max(limit, 0)),
                                            std::size_t(std::max(scan, 1)), after);
    TransactionStretch out;
    out.rows = std::move(walk.found);
    if (!walk.ended) out.next = walk.last;
    return out;
}

void FinancialDao::eachFoundTransaction(const TransactionSearch& s,
                                        const std::function<void(FinancialTransactionRow&&)>& visit) {
    SqlParams params;
    const QString where = searchClause(conn(), s, params);
    sql::selectRowsEach(conn(), FinancialTransactionRow::schema(), where, params,
                        [&visit](const RowView& r) { visit(FinancialTransactionRow::readInOrder(r)); });
}

std::vector<FinancialTransactionRow> FinancialDao::getTransactionsModifiedSince(const QString& vendorId,
                                                                                qint64 sinceMs) {
    return changedSince<FinancialTransactionRow>(vendorId, sinceMs);
}

std::vector<StockLedgerRow> FinancialDao::getLedgerEntriesForKey(const QString& vendorId,
                                                                 const QString& transactionId) {
    return sql::select<StockLedgerRow>(conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"transaction_id\" = ?"),
                                       {vendorId, transactionId});
}

std::optional<StockLedgerRow> FinancialDao::getLedgerEntry(const QString& vendorId, const QString& batchId,
                                                           const QString& transactionId) {
    return sql::selectSingle<StockLedgerRow>(conn(),
                                             QStringLiteral("WHERE ") + kLedgerByKey + QStringLiteral(" LIMIT 1"),
                                             {vendorId, batchId, transactionId});
}

qint64 FinancialDao::upsertLedgerEntry(const StockLedgersCompanion& record) {
    // An absent key field is looked up as the empty text the insert would store.
    const SqlParams key{record.vendorId.valueOr(QString()), record.batchId.valueOr(QString()),
                        record.transactionId.valueOr(QString())};
    return sql::upsertWhere(conn(), record, kLedgerByKey, key);
}

std::vector<StockLedgerRow> FinancialDao::getLedgerEntriesForKeys(const QString& vendorId,
                                                                  const QStringList& transactionIds) {
    if (transactionIds.isEmpty()) return {};
    return sql::selectIn<StockLedgerRow>(conn(), QStringLiteral("transaction_id"), transactionIds,
                                         QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

bool FinancialDao::holdsLedgerEntriesUnder(const QString& vendorId, const QStringList& batchIds) {
    if (batchIds.isEmpty()) return false;
    return !sql::selectIn<StockLedgerRow>(conn(), QStringLiteral("batch_id"), batchIds,
                                          QStringLiteral("\"vendor_id\" = ?"), {vendorId})
                .empty();
}

qint64 FinancialDao::updateLedgerEntryByRowId(qint64 rowId, const StockLedgersCompanion& record) {
    return sql::update(conn(), record, QStringLiteral("\"id\" = ?"), {rowId});
}

qint64 FinancialDao::insertLedgerEntry(const StockLedgersCompanion& record) { return sql::insert(conn(), record); }

qint64 FinancialDao::deleteLedgerEntry(const QString& vendorId, const QString& batchId, const QString& transactionId) {
    return sql::deleteRows(conn(), StockLedgerRow::schema(), kLedgerByKey, {vendorId, batchId, transactionId});
}
