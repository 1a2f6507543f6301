// The search index's load from the products table (the packed copy's is in product_search_copy.cpp).

#include "database/daos/product_search_index.h"

#include <QDebug>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <system_error>

#include "database/core/row_view.h"
#include "database/daos/product_dao.h"
#include "database/daos/product_search_parts.h"

using namespace product_search;

namespace {

// Rows per statement of a load on the writer: the longest any other statement waits for the loader.
constexpr int kLoadSlice = 500;
// A load beside the writer reads the row ids' range in this many steps, the readers taking them in
// turn: enough for the readers to share the work evenly, few enough that each statement reads
// thousands of rows in one go.
constexpr qint64 kReadSteps = 64;
// Up to this many row ids the writer reads them sooner than readers are opened (each derives the
// file's key).
constexpr qint64 kWriterReads = 10000;
// The readers that read side by side, at most (the long reads' own readers number as many).
constexpr unsigned kMostReaders = 8;

const QString& selectSql() {
    static const QString sql = [] {
        QString s = QStringLiteral("SELECT \"id\", \"vendor_id\", \"is_active\", \"is_deleted\"");
        for (const char* c : ProductDao::kSearchedColumns) s += QStringLiteral(", \"") + QLatin1String(c) + u'"';
        return s + QStringLiteral(" FROM \"products\"");
    }();
    return sql;
}

} // namespace

void ProductSearchIndex::readProducts(const QString& tail, const SqlParams& params,
                                      const std::function<void(const Shelf::Product&)>& visit) {
    readProducts(m_db, tail, params, visit);
}

void ProductSearchIndex::readProducts(Database& db, const QString& tail, const SqlParams& params,
                                      const std::function<void(const Shelf::Product&)>& visit) {
    // One product's buffers, used again for every row: a load makes no allocation per row here.
    Shelf::Product p;
    const int name = nameColumn();
    db.queryEach(selectSql() + u' ' + tail, params, [&](const RowView& row) {
        p.rowId = row.integer(0);
        p.vendorId.resize(0);
        p.vendorId.append(row.utf8(1));
        p.live = row.isInteger(2) && row.integer(2) == 1 && row.isInteger(3) && row.integer(3) == 0;
        p.anyText = false;
        p.name.resize(0);
        p.others.resize(0);
        for (int i = 0; i < int(ProductDao::kSearchedColumns.size()); ++i) {
            const int column = 4 + i;
            const bool null = row.isNull(column);
            if (i == name) {
                p.nameNull = null;
                if (!null) p.name.append(row.utf8(column));
            } else {
                p.others += kSeparator;
                if (!null) p.others.append(row.utf8(column));
            }
            if (!null) p.anyText = true;
        }
        visit(p);
    });
}

void ProductSearchIndex::loadFromProducts() {
    // From here on the hook notes what changes; those rows are read again after the load is in. A
    // reader beside the writer sees every write committed before this, and may see some after it:
    // those are noted too, and read again.
    std::optional<std::pair<qint64, qint64>> rowIds;
    m_db.transaction([&] {
        m_ready = false;
        m_stale = false;
        m_changed.clear();
        m_shelf = Shelf();
        // The range of the row ids now, in the same hold (the writer is busiest straight after
        // the opening): a product written after this is noted by the hook.
        if (!m_reader) return;
        const ResultRow range = m_db.query(QStringLiteral("SELECT min(\"id\"), max(\"id\") FROM \"products\"")).front();
        if (!range.at(0).isNull()) rowIds = std::pair{range.at(0).integer(), range.at(1).integer()};
    });
    Shelf shelf;
    if (readBesideTheWriter(shelf, rowIds)) {
        shelf.sortAppended();
        install(shelf, false);
        return;
    }
    if (m_stop) return;
    // The writer's slices of a large catalogue take longer than a search statement: the searches
    // waiting for this go to the statement instead.
    endQuickLoad();
    shelf = Shelf();
    qint64 after = 0;
    for (bool first = true;; first = false) {
        if (m_stop) return;
        // One slice per statement, each on its own: other statements run between them.
        int count = 0;
        const auto take = [&](const Shelf::Product& p) {
            shelf.append(p);
            after = p.rowId;
            ++count;
        };
        if (first)
            readProducts(QStringLiteral("ORDER BY \"id\" LIMIT ?"), {kLoadSlice}, take);
        else
            readProducts(QStringLiteral("WHERE \"id\" > ? ORDER BY \"id\" LIMIT ?"), {after, kLoadSlice}, take);
        if (count < kLoadSlice) break;
        // The connection's lock is not fair: without a pause the next slice could take it straight
        // back from a statement that has been waiting for it.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    shelf.sortAppended();
    install(shelf, false);
}

bool ProductSearchIndex::readBesideTheWriter(Shelf& shelf, const std::optional<std::pair<qint64, qint64>>& rowIds) {
    if (!m_reader) return false;
    // Row ids lying far apart leave most steps empty and the rest to fewer readers: slower, never
    // wrong.
    if (!rowIds) return true;
    const auto [low, high] = *rowIds;
    const auto span = static_cast<unsigned __int128>(quint64(high) - quint64(low)) + 1;
    if (span <= kWriterReads) return false;
    const qint64 steps = qint64(std::min<unsigned __int128>(span, kReadSteps));
    const auto bound = [&](qint64 step) { // the first row id of the step
        return qint64(quint64(low) + quint64(span * quint64(step) / quint64(steps)));
    };

    // Each reader puts the steps it reads on a shelf of its own, each step's products in name order
    // (a run the shelf's sort merges instead of sorting); the shelves are then put one after
    // another.
    const auto count = unsigned(std::min<qint64>(steps, std::clamp(std::thread::hardware_concurrency(), 1u, kMostReaders)));
    std::vector<Shelf> parts(count);
    std::atomic<qint64> next{0}, done{0};
    std::atomic<bool> failed{false};
    const auto readSteps = [&](Database& reader, Shelf& part) {
        part.noteRowIdsOnceSorted();
        for (qint64 step = next++; step < steps && !failed && !m_stop; step = next++) {
            const qint64 last = step + 1 == steps ? high : bound(step + 1) - 1;
            // Stored as they come, then put in name order where they lie: no product is copied.
            const std::size_t from = part.size();
            readProducts(reader, QStringLiteral("WHERE \"id\" BETWEEN ? AND ? ORDER BY \"id\""), {bound(step), last},
                         [&](const Shelf::Product& p) { part.append(p); });
            part.sortAppendedSince(from);
            ++done;
        }
    };
    const auto reading = [&](Shelf& part) {
        try {
            if (!m_reader([&](Database& reader) { readSteps(reader, part); })) failed = true;
        } catch (const std::exception& e) {
            qDebug() << "ProductSearchIndex: reading the products beside the writer failed:" << e.what();
            failed = true;
        }
    };
    std::vector<std::thread> readers;
    for (unsigned i = 1; i < count; ++i) {
        try {
            readers.emplace_back(reading, std::ref(parts[i]));
        } catch (const std::system_error&) {
            break; // the readers made so far read every step
        }
    }
    reading(parts[0]);
    for (std::thread& t : readers) t.join();
    if (failed || m_stop || done != steps) return false;
    shelf = std::move(parts[0]);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        shelf.appendShelf(parts[i]);
        parts[i] = Shelf();
    }
    return true;
}
