#include "database/daos/product_search_index.h"

#include "database/core/row_view.h"

#include <QDebug>
#include <QtEndian>
#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "database/core/table_ops.h"
#include "database/daos/derived_store.h"
#include "database/daos/product_dao.h"
#include "database/daos/product_search_parts.h"
#include "database/tables/derived_tables.h"

using namespace product_search;

namespace {

// Past this many changed rows (and an eighth of the catalogue), reading them one by one costs more
// than the search statement; the index then loads again in the background instead.
constexpr int kMinBulkChange = 2000;

// The packed copy: one row of its table, and the log of product rows written since the copy.
const QString kCopyTable = QStringLiteral("product_search_copy");
const QString kLogTable = QStringLiteral("product_search_log");
// Past this many log entries behind, an opening writes the copy again after its load.
constexpr qint64 kCopyLag = 1000;
// Up to this many products, a load lists the names' word starts before the index is ready.
constexpr std::size_t kWordsAtInstall = 20000;
// Past it, the loader lists them this many products at a time.
constexpr std::size_t kWordsSlice = 20000;
// How long the loader, its load in, leaves the connection to the searches that waited for it.
constexpr std::chrono::milliseconds kWaitersFirst(50);

} // namespace

// Whether the character that ends just before `at` belongs to a word: a letter or digit of any
// script, or a mark that sits on one (a vowel sign or virama of an Indic script, an accent typed
// as a character of its own), or a joiner inside a word. Anything else (a space, punctuation, a
// symbol) ends a word. The text is UTF-8; a byte that does not begin a well-formed character ends
// no word, as the engine keeps such bytes apart from any letter.
bool product_search::endsWord(std::string_view text, std::size_t at) {
    const auto last = uchar(text[at - 1]);
    if (last < 0x80)
        return (last >= 'a' && last <= 'z') || (last >= 'A' && last <= 'Z') || (last >= '0' && last <= '9');
    std::size_t start = at - 1;
    while (start > 0 && at - start < 4 && (uchar(text[start]) & 0xC0) == 0x80) --start;
    const auto lead = uchar(text[start]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length != at - start) return false;
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = start + 1; i < at; ++i) c = (c << 6) | (uchar(text[i]) & 0x3F);
    if (c == 0x200C || c == 0x200D) return true; // zero-width non-joiner and joiner
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}


int ProductSearchIndex::nameRank(std::string_view name, std::string_view needle) {
    if (needle.empty()) return kOtherMatch;
    if (name == needle) return kExactName;
    if (name.substr(0, needle.size()) == needle) return kNameStart;
    for (std::size_t at = name.find(needle, 1); at != std::string_view::npos; at = name.find(needle, at + 1))
        if (!endsWord(name, at)) return kWordStart;
    return kOtherMatch;
}

// The shelf's search, beside search(), its one caller.
template <class F>
void ProductSearchIndex::Shelf::scan(int vendor, std::string_view needle, F&& visit) const {
    const auto visitLive = [&](quint32 slot) {
        const Entry& e = m_entries[slot];
        if (e.vendor() != quint32(vendor) || (e.flags() & (kLive | kAnyText)) != (kLive | kAnyText)) return true;
        const Record r = record(e);
        return bool(visit(rowIdOf(slot), nameRank(std::string_view(r.text, r.nameLength), needle)));
    };
    if (needle.empty()) {
        for (const auto& block : m_blocks)
            for (quint32 slot : block)
                if (!visitLive(slot)) return;
        return;
    }
    constexpr std::size_t kStretch = 64 * kPieceGroup;
    constexpr std::size_t kStretchesAlone = 4;
    // Whether each shared text holds the needle, found likewise as the walk comes to texts not yet
    // searched: the shared texts lie in the order the names first use them, so a walk that stops
    // early reads only the first of them. Past a few steps the rest are searched at once.
    std::vector<char> sharedHolds(m_shared.size(), 0);
    std::size_t sharedSearched = 0, sharedStep = 4096, sharedSteps = 0;
    bool anyShared = false;
    const auto sharedHolding = [&](quint32 shared) {
        if (shared >= sharedSearched) {
            const std::size_t end = ++sharedSteps > kStretchesAlone ? m_shared.size()
                                                                    : std::max<std::size_t>(shared + 1, sharedSearched + sharedStep);
            anyShared = markSharedHits(needle, sharedHolds, sharedSearched, end) || anyShared;
            sharedSearched = std::min(end, m_shared.size());
            sharedStep *= 2;
        }
        return bool(sharedHolds[shared]);
    };
    // The products whose own texts hold it, found a stretch of slots at a time as the walk in name
    // order comes to them: a text that many products hold fills its page from the first few
    // stretches (the slots lie mostly in name order). Past a few stretches the rest are searched
    // at once, side by side.
    thread_local std::vector<quint64> ownHits;
    const std::size_t slots = m_entries.size();
    ownHits.assign((slots + 63) / 64, 0);
    std::vector<char> searched((slots + kStretch - 1) / kStretch, 0);
    std::size_t alone = 0;
    // Says whether anything may still be found.
    const auto searchFor = [&](quint32 slot) {
        const std::size_t stretch = slot / kStretch;
        if (searched[stretch]) return true;
        if (++alone <= kStretchesAlone) {
            markOwnHits(needle, ownHits, {{stretch * kStretch, (stretch + 1) * kStretch}});
            searched[stretch] = 1;
            return true;
        }
        std::vector<std::pair<std::size_t, std::size_t>> rest;
        for (std::size_t k = 0; k < searched.size(); ++k) {
            if (searched[k]) continue;
            if (!rest.empty() && rest.back().second == k * kStretch)
                rest.back().second = (k + 1) * kStretch;
            else
                rest.emplace_back(k * kStretch, (k + 1) * kStretch);
            searched[k] = 1;
        }
        markOwnHits(needle, ownHits, rest);
        // Nothing left anywhere: the walk ends.
        if (sharedSearched < m_shared.size()) {
            anyShared = markSharedHits(needle, sharedHolds, sharedSearched, m_shared.size()) || anyShared;
            sharedSearched = m_shared.size();
        }
        return anyShared || std::any_of(ownHits.begin(), ownHits.end(), [](quint64 word) { return word != 0; });
    };
    // Only the products found are ranked, in name order.
    for (const auto& block : m_blocks) {
        for (quint32 slot : block) {
            if (!searchFor(slot)) return;
            const bool own = (ownHits[slot / 64] >> (slot % 64)) & 1;
            if ((own || sharedHolding(m_entries[slot].shared)) && !visitLive(slot)) return;
        }
    }
}

// ---- The packed copy's store ----

namespace {

// The log's triggers: every write to a product that the search reads is logged by its row id.
std::vector<derived_store::Trigger> searchTriggers() {
    QString changed;
    for (const char* c : {"id", "vendor_id", "is_active", "is_deleted"})
        changed += (changed.isEmpty() ? QString() : QStringLiteral(" OR ")) +
                   QStringLiteral("old.\"%1\" IS NOT new.\"%1\"").arg(QLatin1String(c));
    for (const char* c : ProductDao::kSearchedColumns)
        changed += QStringLiteral(" OR old.\"%1\" IS NOT new.\"%1\"").arg(QLatin1String(c));
    const QString log = QStringLiteral("INSERT INTO \"") + kLogTable + QStringLiteral("\" (\"product_row\") ");
    return {
        // A REPLACE throws out the row holding the same id or product id without a delete trigger:
        // the rows it may throw out are logged before it.
        {QStringLiteral("products_search_before_insert"),
         QStringLiteral("BEFORE INSERT ON \"products\" BEGIN ") + log +
             QStringLiteral("SELECT \"id\" FROM \"products\" WHERE \"product_id\" = new.\"product_id\" OR \"id\" = "
                            "new.\"id\"; END")},
        {QStringLiteral("products_search_insert"),
         QStringLiteral("AFTER INSERT ON \"products\" BEGIN ") + log + QStringLiteral("VALUES (new.\"id\"); END")},
        {QStringLiteral("products_search_before_update"),
         QStringLiteral("BEFORE UPDATE ON \"products\" WHEN old.\"id\" IS NOT new.\"id\" OR old.\"product_id\" IS NOT "
                        "new.\"product_id\" BEGIN ") +
             log +
             QStringLiteral("SELECT \"id\" FROM \"products\" WHERE (\"product_id\" = new.\"product_id\" OR \"id\" = "
                            "new.\"id\") AND \"id\" IS NOT old.\"id\"; END")},
        // Stock figures and prices change often and are not searched: not logged.
        {QStringLiteral("products_search_update"),
         QStringLiteral("AFTER UPDATE ON \"products\" WHEN ") + changed + QStringLiteral(" BEGIN ") + log +
             QStringLiteral("VALUES (new.\"id\"); ") + log +
             QStringLiteral("SELECT old.\"id\" WHERE old.\"id\" IS NOT new.\"id\"; END")},
        {QStringLiteral("products_search_delete"),
         QStringLiteral("AFTER DELETE ON \"products\" BEGIN ") + log + QStringLiteral("VALUES (old.\"id\"); END")},
    };
}

const std::vector<derived_store::Trigger>& triggers() {
    static const std::vector<derived_store::Trigger> list = searchTriggers();
    return list;
}

} // namespace

const QStringList& ProductSearchIndex::triggerNames() {
    static const QStringList names = derived_store::namesOf(triggers());
    return names;
}

void ProductSearchIndex::createStore(Database& db) {
    // Products written while a log trigger was missing left no row in the log, so a packed copy
    // from before them would still look current and hide them from the search: it goes with them,
    // and the next load reads the products themselves.
    derived_store::ensure(db, {kLogTable, kCopyTable}, triggers(), QStringLiteral("products_search_"),
                          derived_tables::createScript({kLogTable, kCopyTable}),
                          [&] { db.executeScript(QStringLiteral("DELETE FROM \"") + kCopyTable + QStringLiteral("\";")); });
}

// ---- The index ----

ProductSearchIndex::ProductSearchIndex(Database& db, Reader reader) : m_db(db), m_reader(std::move(reader)) {
    m_db.addRowChangeObserver(this);
    m_loadPending = true;
    m_quickLoad = true;
    m_loadWanted = true;
    m_loader = std::thread([this] { loaderLoop(); });
}

ProductSearchIndex::~ProductSearchIndex() {
    {
        std::lock_guard lock(m_loaderMutex);
        m_stop = true;
    }
    m_loaderWake.notify_all();
    m_readyWake.notify_all();
    if (m_loader.joinable()) m_loader.join();
    m_db.removeRowChangeObserver(this);
}

void ProductSearchIndex::rowChanged(const char* table, qint64 rowId) {
    if (std::strcmp(table, "products") == 0) m_changed.insert(rowId);
}

void ProductSearchIndex::unreportedChanges(const QString& table) {
    if (table != u"products") return;
    // Which rows changed is unknown: nothing held can be trusted. A load under way started too early.
    m_ready = false;
    m_stale = true;
    m_shelf = Shelf();
    requestLoad();
}

void ProductSearchIndex::rolledBack() {
    // What was read while the transaction was open may have been undone: read it again.
    m_changed.unite(m_readInTransaction);
    m_readInTransaction.clear();
}

void ProductSearchIndex::committed() { m_readInTransaction.clear(); }

void ProductSearchIndex::requestLoad() {
    if (m_loadPending.exchange(true)) return;
    {
        std::lock_guard lock(m_loaderMutex);
        m_loadWanted = true;
    }
    m_loaderWake.notify_one();
}

void ProductSearchIndex::loaderLoop() {
    for (;;) {
        {
            std::unique_lock lock(m_loaderMutex);
            m_loaderWake.wait(lock, [&] { return m_stop || m_loadWanted; });
            if (m_stop) return;
            m_loadWanted = false;
        }
        try {
            load();
        } catch (const std::exception& e) {
            // The statement answers meanwhile; the next search asks for a load again.
            qDebug() << "ProductSearchIndex: loading failed:" << e.what();
            m_loadPending = false;
        }
        endQuickLoad();
        { std::lock_guard lock(m_loaderMutex); }
        m_readyWake.notify_all();
        letWaitingSearchesIn();
        try {
            checkSharedTexts();
        } catch (const std::exception& e) {
            // The first change makes the table; the next load checks again.
            qDebug() << "ProductSearchIndex: the shared texts were not checked:" << e.what();
        }
        try {
            keepWordStarts();
        } catch (const std::exception& e) {
            // Searches go on scanning every product; the next load tries again.
            qDebug() << "ProductSearchIndex: the names' word starts were not listed:" << e.what();
        }
        {
            std::lock_guard lock(m_loaderMutex);
            if (m_stop || !m_ready) continue;
            m_saving = true;
        }
        try {
            saveCopyIfBehind();
        } catch (const std::exception& e) {
            // The next opening loads from the products table and tries again.
            qDebug() << "ProductSearchIndex: the packed copy was not written:" << e.what();
        }
        {
            std::lock_guard lock(m_loaderMutex);
            m_saving = false;
        }
        m_readyWake.notify_all();
    }
}

void ProductSearchIndex::keepWordStarts() {
    // Under the connection, like every change of the shelf, a slice at a time: no search waits for
    // more than one slice. A shelf put in place meanwhile keeps no lists, and this ends.
    bool started = false;
    for (bool done = false; !done;) {
        if (m_stop) return;
        done = m_db.transaction([&] {
            if (!m_ready) return true;
            if (!started) {
                started = true;
                if (m_shelf.keepsWordStarts()) return true;
                m_shelf.startWordStarts();
            }
            return m_shelf.listMoreWordStarts(kWordsSlice);
        });
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

bool ProductSearchIndex::keepsWordStarts() {
    return m_db.transaction([&] { return m_ready && m_shelf.keepsWordStarts(); });
}

void ProductSearchIndex::endQuickLoad() {
    if (!m_quickLoad) return;
    {
        std::lock_guard lock(m_loaderMutex);
        m_quickLoad = false;
    }
    m_readyWake.notify_all();
}

void ProductSearchIndex::checkSharedTexts() {
    const bool distinct = m_db.transaction([&] {
        if (!m_ready || !m_sharedUnchecked) return true;
        m_sharedUnchecked = false;
        if (m_shelf.checkSharedTexts()) return true;
        m_ready = false;
        m_shelf = Shelf();
        return false;
    });
    if (distinct) return;
    // Not a copy pack() wrote: the products are read instead, and the copy written again.
    m_copySpoilt = true;
    qDebug() << "ProductSearchIndex: the packed copy holds a shared text twice; loading from the products";
    requestLoad();
}

void ProductSearchIndex::load() {
    m_quickLoad = true;
    // A copy found unusable is not read again before it is written anew.
    if (!m_copySpoilt && loadFromCopy()) return;
    if (m_stop) return;
    // Beside the writer the products are read well before a search statement would end, and the
    // searches wait for that; on the writer they go to the statement instead.
    if (!m_reader) endQuickLoad();
    loadFromProducts();
}

bool ProductSearchIndex::loadFromCopy() {
    // The copy's rows are inflated on the expander's threads as they are read, each row as soon as
    // it is in: the read of the later rows hides the inflating of the earlier ones.
    CopyExpander expander;
    // The copy is read back on a thread of its own as its pieces are inflated, so that little of
    // the read-back is left once the last row is read.
    Shelf shelf;
    bool unpacked = false;
    std::thread unpacker;
    struct LetGo {
        CopyExpander& expander;
        std::thread& thread;
        ~LetGo() {
            // It may be waiting for bytes that no read brings now.
            if (!thread.joinable()) return;
            expander.settle();
            thread.join();
        }
    } letGo{expander, unpacker};
    const auto startUnpacker = [&] {
        if (expander.inflating().isEmpty()) return;
        try {
            unpacker = std::thread([&] {
                try {
                    unpacked = shelf.unpackForSearch(expander.inflating(),
                                                     [&](quint64 end) { return expander.waitFor(end); });
                } catch (const std::exception&) {
                    unpacked = false;
                }
            });
        } catch (const std::system_error&) {
            // Read back once the copy is in.
        }
    };
    bool found = false, usable = false;
    qint64 seq = 0;
    // The copy's head and the log are read under one hold of the connection, with the hook noting
    // every write from then on: the log names what changed before, the hook what changes after.
    m_db.transaction([&] {
        m_ready = false;
        m_stale = false;
        m_changed.clear();
        m_shelf = Shelf();
        const auto copy =
            m_db.query(QStringLiteral("SELECT \"log_seq\", \"products\", \"data\", (SELECT min(\"id\") FROM \"") +
                       kCopyTable + QStringLiteral("\"), (SELECT sum(length(\"data\")) FROM \"") + kCopyTable +
                       QStringLiteral("\") FROM \"") + kCopyTable + QStringLiteral("\" WHERE \"id\" = 1"));
        if (copy.empty() || copy.front().at(0).type() != SqlValue::Type::Integer ||
            copy.front().at(1).type() != SqlValue::Type::Integer || copy.front().at(2).type() != SqlValue::Type::Blob)
            return;
        found = true;
        // No row may come before the head's.
        if (copy.front().at(3).integer() != 1) return;
        // Every row's bytes, so a damaged head is measured against what the file holds.
        if (copy.front().at(4).type() != SqlValue::Type::Integer) return;
        expander.expectStored(quint64(copy.front().at(4).integer()));
        seq = copy.front().at(0).integer();
        const qint64 products = copy.front().at(1).integer();
        // As many as a search would read one by one; more, and the products table is read whole.
        const qint64 most = std::max<qint64>(kMinBulkChange, products / 8);
        const auto logged = m_db.query(QStringLiteral("SELECT DISTINCT \"product_row\" FROM \"") + kLogTable +
                                           QStringLiteral("\" WHERE \"seq\" > ? LIMIT ?"),
                                       {seq, most + 1});
        if (qint64(logged.size()) > most) {
            m_copySpoilt = true;
            return;
        }
        for (const ResultRow& row : logged) m_changed.insert(row.at(0).integer());
        usable = expander.feed(copy.front().at(2).bytes());
    });
    if (usable) startUnpacker();
    // The rows after the head's, each of the same copy and in order, with no row missing between
    // them: their bytes one after another are the copy, or the copy is not used. Each is read on
    // its own, so the sign-in's and the counter's statements are not kept waiting for the whole
    // copy: at a file with years of history its pages lie scattered, and read cold that is the
    // longest part of an opening. Whatever is written meanwhile the hook notes; a copy written
    // anew meanwhile carries another log mark, or leaves a row missing, and is not used.
    for (qint64 next = 2; usable && !m_stop; ++next) {
        bool more = false;
        m_db.queryEach(QStringLiteral("SELECT \"id\", \"log_seq\", \"data\" FROM \"") + kCopyTable +
                           QStringLiteral("\" WHERE \"id\" >= ? ORDER BY \"id\" LIMIT 1"),
                       {next}, [&](const RowView& row) {
                           more = true;
                           usable = row.isInteger(0) && row.integer(0) == next && row.isInteger(1) &&
                                    row.integer(1) == seq && row.type(2) == SqlValue::Type::Blob &&
                                    expander.feed(row.blob(2));
                       });
        if (!more) break;
    }
    bool read = false;
    if (unpacker.joinable()) {
        const bool whole = expander.settle() && usable;
        unpacker.join();
        read = whole && unpacked;
    } else {
        const QByteArray bytes = usable ? expander.finish() : QByteArray();
        read = !bytes.isEmpty() && shelf.unpackForSearch(bytes);
    }
    if (!read) {
        if (!found || m_stop) return false; // no copy at all, or the close came first
        m_copySpoilt = true;
        qDebug() << "ProductSearchIndex: the packed copy is not used; loading from the products";
        return false;
    }
    install(shelf, true);
    return true;
}

void ProductSearchIndex::saveCopyIfBehind() {
    // A second writer of the copy waits, then finds it current and writes nothing.
    std::lock_guard copying(m_copyMutex);
    QByteArray packed;
    qint64 seq = 0;
    std::size_t products = 0;
    const bool behind = m_db.transaction([&] {
        const auto rows = m_db.query(QStringLiteral("SELECT (SELECT max(\"seq\") FROM \"") + kLogTable +
                                     QStringLiteral("\"), (SELECT \"log_seq\" FROM \"") + kCopyTable +
                                     QStringLiteral("\" WHERE \"id\" = 1)"));
        const SqlValue& last = rows.front().at(0);
        const SqlValue& copied = rows.front().at(1);
        seq = last.isNull() ? 0 : last.integer();
        if (!m_copySpoilt && copied.type() == SqlValue::Type::Integer && seq - copied.integer() < kCopyLag)
            return false;
        // The shelf as the file holds it up to `seq`: the rows noted since the load read first.
        if (!m_ready || !refresh()) return false;
        packed = m_shelf.pack();
        products = m_shelf.size();
        return true;
    });
    if (!behind) return;
    const QByteArray compressed = compressCopy(packed);
    packed = QByteArray();
    const std::vector<QByteArrayView> rows = copyRows(compressed);
    if (rows.empty()) throw std::runtime_error("the compressed copy does not split into its rows");
    m_db.transaction([&] {
        m_db.execute(QStringLiteral("DELETE FROM \"") + kCopyTable + u'"');
        for (std::size_t i = 0; i < rows.size(); ++i)
            m_db.execute(QStringLiteral("INSERT INTO \"") + kCopyTable +
                             QStringLiteral("\" (\"id\", \"log_seq\", \"products\", \"data\") VALUES (?, ?, ?, ?)"),
                         {qint64(i + 1), seq, qint64(products), SqlValue::blob(rows[i].toByteArray())});
        m_db.execute(QStringLiteral("DELETE FROM \"") + kLogTable + QStringLiteral("\" WHERE \"seq\" <= ?"), {seq});
    });
    m_copySpoilt = false;
}

void ProductSearchIndex::letWaitingSearchesIn() {
    // The searches that waited for this load go first: what the loader does next holds the
    // connection for tens of milliseconds (the shared texts' table at once, the word starts in
    // slices), none of which a search needs, and the connection's lock is not fair. A waiter that
    // does not search after all holds the loader back at most kWaitersFirst.
    const int waiters = m_waitersAtInstall.exchange(0);
    if (waiters == 0) return;
    const auto until = std::chrono::steady_clock::now() + kWaitersFirst;
    std::unique_lock lock(m_loaderMutex);
    m_readyWake.wait_until(lock, until, [&] {
        return m_stop.load() || !m_ready.load() || m_searchesSinceInstall.load() >= waiters;
    });
}

bool ProductSearchIndex::install(Shelf& shelf, bool fromCopy) {
    // A small catalogue's word starts take less than a search: made before it goes in. A large
    // one's are made by the loader once searches are answered (until then they scan).
    if (shelf.size() <= kWordsAtInstall) shelf.keepWordStarts();
    const bool installed = m_db.transaction([&] {
        if (m_stale) return false; // a statement the hook misreports came in between: again
        std::swap(m_shelf, shelf);
        // Said before the index is ready: whoever sees it ready also sees where it came from.
        m_fromCopy = fromCopy;
        m_sharedUnchecked = fromCopy;
        m_searchesSinceInstall = 0;
        m_ready = true;
        m_loadPending = false;
        return true;
    });
    if (!installed) {
        std::lock_guard lock(m_loaderMutex);
        m_loadWanted = true;
        return false;
    }
    {
        // The searches waiting for the load are woken now, not once the loader has let go of
        // what it loaded with (the inflated copy, its threads: milliseconds more).
        std::lock_guard lock(m_loaderMutex);
        m_waitersAtInstall = m_quickWaiters;
    }
    m_readyWake.notify_all();
    return installed;
}

bool ProductSearchIndex::refresh() {
    if (m_changed.isEmpty()) return true;
    if (qsizetype(m_changed.size()) > std::max<qsizetype>(kMinBulkChange, qsizetype(m_shelf.size() / 8))) {
        m_ready = false;
        requestLoad();
        return false;
    }
    std::vector<SqlValue> ids;
    ids.reserve(std::size_t(m_changed.size()));
    for (qint64 id : std::as_const(m_changed)) ids.emplace_back(id);
    std::vector<Shelf::Product> fresh;
    for (std::size_t start = 0; start < ids.size(); start += sql::kInListChunk) {
        const std::size_t end = std::min(ids.size(), start + sql::kInListChunk);
        const SqlParams params(ids.begin() + qsizetype(start), ids.begin() + qsizetype(end));
        readProducts(QStringLiteral("WHERE \"id\" IN (") + sql::placeholders(end - start) + u')', params,
                     [&](const Shelf::Product& p) { fresh.push_back(p); });
    }
    // Everything is read: only now is the shelf changed, so a failed read leaves the rows to do.
    for (const SqlValue& id : ids) m_shelf.remove(id.integer());
    for (const Shelf::Product& p : fresh) m_shelf.put(p);
    // Always inside a transaction here (the search's own, or the caller's): its commit forgets these,
    // a rollback has them read again.
    m_readInTransaction.unite(m_changed);
    m_changed.clear();
    return true;
}

std::optional<std::vector<qint64>> ProductSearchIndex::search(const QString& vendorId, const QString& query, int limit,
                                                              int offset) {
    if (query.contains(u'%') || query.contains(u'_') || query.contains(QChar(kSeparator))) return std::nullopt;
    QByteArray needle = query.toUtf8();
    for (char& c : needle) c = asciiLower(c);
    const QByteArray vendor = vendorId.toUtf8();
    const std::string_view needleView(needle.constData(), std::size_t(needle.size()));

    // The whole look-up holds the connection, so no write lands between the refresh and the scan.
    return m_db.transaction([&]() -> std::optional<std::vector<qint64>> {
        if (!m_ready) {
            requestLoad();
            return std::nullopt;
        }
        if (!refresh()) return std::nullopt;
        if (m_waitersAtInstall.load() > 0) {
            {
                std::lock_guard lock(m_loaderMutex);
                ++m_searchesSinceInstall;
            }
            m_readyWake.notify_all();
        }
        std::vector<qint64> ids;
        const int vendorSlot = m_shelf.vendorIndex(vendor);
        if (limit == 0 || vendorSlot < 0) return ids;
        // As in SQL: a negative offset skips nothing, a negative limit takes everything.
        const qint64 skip = std::max(offset, 0);
        const qint64 wanted = limit < 0 ? -1 : skip + qint64(limit);
        const auto page = [&](const std::vector<qint64>& ranked) {
            for (std::size_t i = std::size_t(skip); i < ranked.size(); ++i) {
                if (limit >= 0 && qint64(ids.size()) >= qint64(limit)) break;
                ids.push_back(ranked[i]);
            }
            return ids;
        };
        // The names' word starts give every product the name itself answers: when they fill the
        // page, nothing else is read; else only as many of the other matches as are still wanted,
        // the first ones in name order, as all of them rank below every one of those.
        std::vector<qint64> byName;
        if (wanted > 0) {
            if (const auto named = m_shelf.bestByName(vendorSlot, needleView, std::size_t(wanted), byName)) {
                if (*named >= std::size_t(wanted)) return page(byName);
                m_shelf.scan(vendorSlot, needleView, [&](qint64 id, int rank) {
                    if (rank != kOtherMatch) return true;
                    byName.push_back(id);
                    return byName.size() < std::size_t(wanted);
                });
                return page(byName);
            }
        }
        // Each rank keeps its first `wanted` rows, in name order; only a full best rank ends the scan
        // early, as a later row of any other rank may still come before what a lower rank holds. An
        // empty text ranks every product alike, so its one rank is the best.
        std::array<std::vector<qint64>, kRanks> byRank;
        const std::vector<qint64>& best = byRank[std::size_t(needleView.empty() ? kOtherMatch : kExactName)];
        m_shelf.scan(vendorSlot, needleView, [&](qint64 id, int rank) {
            std::vector<qint64>& rows = byRank[std::size_t(rank)];
            if (wanted < 0 || qint64(rows.size()) < wanted) rows.push_back(id);
            return wanted < 0 || qint64(best.size()) < wanted;
        });
        qint64 skipped = 0;
        for (const std::vector<qint64>& rows : byRank) {
            for (qint64 id : rows) {
                if (skipped < skip) {
                    ++skipped;
                    continue;
                }
                if (limit >= 0 && qint64(ids.size()) >= qint64(limit)) return ids;
                ids.push_back(id);
            }
        }
        return ids;
    });
}

void ProductSearchIndex::settle() {
    {
        std::unique_lock lock(m_loaderMutex);
        m_stop = true;
        m_loaderWake.notify_all();
        m_readyWake.notify_all();
        m_readyWake.wait(lock, [&] { return !m_saving; });
    }
    // Every step of the loader's ends within a statement or a slice once it is told to stop; after
    // it, nothing else writes the copy.
    if (m_loader.joinable()) m_loader.join();
    // A counter closed soon after its first opening of a catalogue would else meet the products'
    // load again at its next opening: the copy is written now, as the loader would have.
    if (!m_ready) return;
    try {
        saveCopyIfBehind();
    } catch (const std::exception& e) {
        qDebug() << "ProductSearchIndex: the packed copy was not written at the close:" << e.what();
    }
}

bool ProductSearchIndex::keepCopy(std::chrono::milliseconds timeout) {
    if (m_db.inTransaction()) return false;
    // Past the rows a search reads one by one the products are loaded again, as a search would
    // have them loaded; the copy is written from what that load holds.
    const bool current = m_db.transaction([&] {
        if (m_ready && refresh()) return true;
        requestLoad();
        return false;
    });
    if (!current && !waitUntilReady(timeout)) return false;
    saveCopyIfBehind();
    return true;
}

bool ProductSearchIndex::waitForQuickLoad(std::chrono::milliseconds timeout) {
    if (m_ready) return true;
    if (!m_quickLoad || m_db.inTransaction()) return false;
    std::unique_lock lock(m_loaderMutex);
    ++m_quickWaiters;
    m_readyWake.wait_for(lock, timeout, [&] { return m_ready.load() || !m_quickLoad.load() || m_stop.load(); });
    --m_quickWaiters;
    return m_ready;
}

bool ProductSearchIndex::waitUntilReady(std::chrono::milliseconds timeout) {
    if (m_ready) return true;
    if (m_db.inTransaction()) return false;
    // Checked and asked for under the connection, as a search does: a load that lands between a bare
    // check and the request is followed by a needless second one, whose start empties the index
    // again just after this has said it is ready.
    const bool ready = m_db.transaction([&] {
        if (m_ready) return true;
        requestLoad();
        return false;
    });
    if (ready) return true;
    std::unique_lock lock(m_loaderMutex);
    m_readyWake.wait_for(lock, timeout, [&] { return m_ready.load() || m_stop.load(); });
    return m_ready;
}

std::size_t ProductSearchIndex::memoryBytes() {
    return m_db.transaction([&] {
        return m_shelf.memoryBytes() + std::size_t(m_changed.capacity() + m_readInTransaction.capacity()) * 16;
    });
}
