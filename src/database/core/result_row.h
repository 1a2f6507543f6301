#pragma once

#include <QHash>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "database/core/sql_value.h"

// The column labels of one result set, shared by its rows.
struct ResultColumns {
    QStringList labels;
    QHash<QString, int> index;
    // The last layout (a table's schema) found to list exactly these labels in this order, so its
    // rows are read by position without a look-up per column. The columns are kept per prepared
    // statement and read on any thread, hence atomic; a wrong layout is never stored.
    mutable std::atomic<const void*> layoutInOrder{nullptr};
};

// One result row: values looked up by column label.
class ResultRow {
public:
    ResultRow() = default;
    ResultRow(std::shared_ptr<const ResultColumns> columns, std::vector<SqlValue> values)
        : m_columns(std::move(columns)), m_values(std::move(values)) {}

    // Builds a row from labels and values (tests and hand-made rows).
    static ResultRow fromPairs(const std::vector<std::pair<QString, SqlValue>>& pairs);

    int size() const { return int(m_values.size()); }
    const SqlValue& at(int i) const { return m_values[std::size_t(i)]; }
    QString label(int i) const { return m_columns->labels.at(i); }
    // The value under a label, or nullptr when the row has no such label.
    const SqlValue* find(const QString& label) const;
    // Whether the row's labels are `layout`'s columns in order, as `matches` tells once per layout
    // and result set; afterwards the answer is remembered.
    bool labelsInOrder(const void* layout, const std::function<bool(const QStringList&)>& matches) const;

private:
    std::shared_ptr<const ResultColumns> m_columns;
    std::vector<SqlValue> m_values;
};
