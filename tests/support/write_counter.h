#pragma once

#include <QString>
#include <atomic>

#include "database/core/database.h"

// Counts the rows written on a connection while it lives, rolled back or not. The catalogue search's
// packed copy is left out: the search index's loader writes it on the same connection at moments of
// its own, so a test that expects nothing written would otherwise fail now and then.
class WriteCounter : public RowChangeObserver {
public:
    explicit WriteCounter(Database& db) : m_db(db) { m_db.addRowChangeObserver(this); }
    ~WriteCounter() override { m_db.removeRowChangeObserver(this); }
    WriteCounter(const WriteCounter&) = delete;
    WriteCounter& operator=(const WriteCounter&) = delete;

    int rows() const { return m_rows; }

    void rowChanged(const char* table, qint64) override { count(QString::fromLatin1(table)); }
    void unreportedChanges(const QString& table) override { count(table); }
    void rolledBack() override {}
    void committed() override {}

private:
    void count(const QString& table) {
        if (!table.startsWith(QLatin1String("product_search_"))) ++m_rows;
    }

    Database& m_db;
    std::atomic<int> m_rows{0};
};
