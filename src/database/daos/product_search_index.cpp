#include "database/daos/product_search_index.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "database/core/table_ops.h"

namespace {

// The columns the counter's search looks in, the same as the SQL search.
const char* const kSearchedColumns[] = {"name",         "generic_name", "short_name",   "sku",         "barcode",
                                        "category",     "sub_category", "product_type", "brand",       "hsn_code",
                                        "manufacturer", "composition",  "strength",     "search_terms"};
constexpr char kSeparator = '\x01';
// Past this many changed rows a full reload is cheaper than reading them one chunk at a time.
constexpr int kReloadThreshold = 5000;

void asciiLower(QByteArray& bytes) {
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
}

const QString& selectSql() {
    static const QString sql = [] {
        QString s = QStringLiteral("SELECT \"id\", \"vendor_id\", \"is_active\", \"is_deleted\"");
        for (const char* c : kSearchedColumns) s += QStringLiteral(", \"") + QLatin1String(c) + u'"';
        return s + QStringLiteral(" FROM \"products\"");
    }();
    return sql;
}

} // namespace

ProductSearchIndex::ProductSearchIndex(Database& db) : m_db(db) { m_db.addRowChangeObserver(this); }

ProductSearchIndex::~ProductSearchIndex() { m_db.removeRowChangeObserver(this); }

void ProductSearchIndex::rowChanged(const char* table, qint64 rowId) {
    if (std::strcmp(table, "products") != 0) return;
    std::lock_guard lock(m_changeMutex);
    m_changed.insert(rowId);
}

void ProductSearchIndex::rolledBack() {
    // What was read while the transaction was open may have been undone: read it again.
    std::lock_guard lock(m_changeMutex);
    m_changed.unite(m_readInTransaction);
    m_readInTransaction.clear();
    if (m_loadedInTransaction) m_reloadNeeded = true;
    m_loadedInTransaction = false;
}

void ProductSearchIndex::committed() {
    std::lock_guard lock(m_changeMutex);
    m_readInTransaction.clear();
    m_loadedInTransaction = false;
}

std::vector<ProductSearchIndex::Entry> ProductSearchIndex::readRows(const QString& where, const SqlParams& params) {
    std::vector<Entry> entries;
    const auto rows =
        m_db.query(where.isEmpty() ? selectSql() : selectSql() + QStringLiteral(" WHERE ") + where, params);
    entries.reserve(rows.size());
    for (const ResultRow& row : rows) {
        Entry e;
        e.id = row.at(0).integer();
        e.vendorId = row.at(1).toText().toUtf8();
        e.live = !row.at(2).isNull() && row.at(2).integer() == 1 && !row.at(3).isNull() && row.at(3).integer() == 0;
        const int n = int(std::size(kSearchedColumns));
        e.name = row.at(4).isNull() ? QByteArray() : row.at(4).toText().toUtf8();
        for (int i = 0; i < n; ++i) {
            const SqlValue& v = row.at(4 + i);
            if (i > 0) e.haystack += kSeparator;
            if (v.isNull()) continue;
            e.anyText = true;
            e.haystack += v.toText().toUtf8();
        }
        asciiLower(e.haystack);
        entries.push_back(std::move(e));
    }
    return entries;
}

void ProductSearchIndex::loadAll() {
    // Asked before the change lock is taken: the connection's lock comes first.
    const bool inTransaction = m_db.inTransaction();
    {
        std::lock_guard lock(m_changeMutex);
        m_changed.clear();
        m_readInTransaction.clear();
        m_reloadNeeded = false;
        // Rows a caller's open transaction deleted are missing from this load; if it rolls back,
        // load again.
        m_loadedInTransaction = inTransaction;
    }
    m_entries = readRows(QString(), {});
    std::sort(m_entries.begin(), m_entries.end());
    m_loaded = true;
}

void ProductSearchIndex::refreshChanged() {
    QSet<qint64> changed;
    {
        std::lock_guard lock(m_changeMutex);
        changed.swap(m_changed);
    }
    if (changed.isEmpty()) return;
    if (changed.size() > kReloadThreshold) {
        loadAll();
        return;
    }
    std::vector<SqlValue> ids;
    ids.reserve(std::size_t(changed.size()));
    for (qint64 id : changed) ids.emplace_back(id);
    std::vector<Entry> fresh;
    for (std::size_t start = 0; start < ids.size(); start += sql::kInListChunk) {
        const std::size_t end = std::min(ids.size(), start + sql::kInListChunk);
        const SqlParams params(ids.begin() + qsizetype(start), ids.begin() + qsizetype(end));
        auto chunk = readRows(QStringLiteral("\"id\" IN (") + sql::placeholders(end - start) + u')', params);
        fresh.insert(fresh.end(), std::make_move_iterator(chunk.begin()), std::make_move_iterator(chunk.end()));
    }
    std::erase_if(m_entries, [&](const Entry& e) { return changed.contains(e.id); });
    for (Entry& e : fresh) m_entries.insert(std::upper_bound(m_entries.begin(), m_entries.end(), e), std::move(e));
    if (m_db.inTransaction()) {
        std::lock_guard lock(m_changeMutex);
        m_readInTransaction.unite(changed);
    }
}

std::optional<std::vector<qint64>> ProductSearchIndex::search(const QString& vendorId, const QString& query, int limit,
                                                              int offset) {
    if (query.contains(u'%') || query.contains(u'_') || query.contains(QChar(kSeparator))) return std::nullopt;
    QByteArray needle = query.toUtf8();
    asciiLower(needle);
    const QByteArray vendor = vendorId.toUtf8();
    const std::string_view needleView(needle.constData(), std::size_t(needle.size()));

    // The whole look-up holds the connection, so no write lands between the refresh and the scan.
    // The connection is taken before the entries' lock, as a caller searching inside its own
    // transaction already holds it.
    return m_db.transaction([&]() -> std::vector<qint64> {
        std::lock_guard lock(m_mutex);
        bool reload;
        {
            std::lock_guard changeLock(m_changeMutex);
            reload = m_reloadNeeded;
        }
        if (!m_loaded || reload)
            loadAll();
        else
            refreshChanged();

        std::vector<qint64> ids;
        if (limit <= 0) return ids;
        int skipped = 0;
        for (const Entry& e : m_entries) {
            if (!e.live || !e.anyText || e.vendorId != vendor) continue;
            if (!needle.isEmpty() &&
                std::string_view(e.haystack.constData(), std::size_t(e.haystack.size())).find(needleView) ==
                    std::string_view::npos)
                continue;
            if (skipped < offset) {
                ++skipped;
                continue;
            }
            ids.push_back(e.id);
            if (int(ids.size()) >= limit) break;
        }
        return ids;
    });
}
