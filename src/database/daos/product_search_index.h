#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <mutex>
#include <optional>
#include <vector>

#include "database/core/database.h"

// The catalogue search at the counter must answer while the cashier types, over catalogues of
// 100,000 products, and the engine can only answer "name, brand, barcode ... contains this text" by
// reading and decrypting every product row. This keeps the searched texts of every product in
// memory, in name order, and is kept true by the engine's row-change hook: a changed row is read
// again before the next search, and rows read inside a transaction that then rolls back are read
// again too. It answers exactly what the LIKE '%text%' search answers (ASCII letters fold, nothing
// else), and says "ask the engine" for texts with LIKE's own wildcards.
class ProductSearchIndex : public RowChangeObserver {
public:
    explicit ProductSearchIndex(Database& db);
    ~ProductSearchIndex() override;

    ProductSearchIndex(const ProductSearchIndex&) = delete;
    ProductSearchIndex& operator=(const ProductSearchIndex&) = delete;

    // Row ids of the vendor's active, undeleted products whose searched texts contain `query`, in
    // name order (then row id), after skipping `offset`, at most `limit`. None when only the
    // engine can answer (the text holds % or _).
    std::optional<std::vector<qint64>> search(const QString& vendorId, const QString& query, int limit, int offset);

    Database& database() const { return m_db; }

    void rowChanged(const char* table, qint64 rowId) override;
    void rolledBack() override;
    void committed() override;

private:
    struct Entry {
        qint64 id = 0;
        QByteArray name; // the engine's order: bytes of the UTF-8 text
        QByteArray vendorId;
        QByteArray haystack;  // the searched columns, ASCII-lowered, joined by \x01
        bool anyText = false; // at least one searched column is not NULL
        bool live = false;    // active and not deleted
        bool operator<(const Entry& o) const { return name != o.name ? name < o.name : id < o.id; }
    };

    void loadAll();
    void refreshChanged();
    std::vector<Entry> readRows(const QString& where, const SqlParams& params);

    // Locks, in this order: the connection's, m_mutex, m_changeMutex.
    Database& m_db;
    std::mutex m_mutex; // the entries; taken only while the connection is held
    bool m_loaded = false;
    std::vector<Entry> m_entries; // sorted

    std::mutex m_changeMutex; // taken inside statements: never query while holding it
    QSet<qint64> m_changed;
    QSet<qint64> m_readInTransaction;
    bool m_loadedInTransaction = false; // a rollback then makes the whole load doubtful
    bool m_reloadNeeded = false;
};
