#pragma once

#include <QHash>
#include <QStringList>
#include <memory>
#include <vector>

#include "database/core/sql_value.h"

// The column labels of one result set, shared by its rows.
struct ResultColumns {
    QStringList labels;
    QHash<QString, int> index;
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

private:
    std::shared_ptr<const ResultColumns> m_columns;
    std::vector<SqlValue> m_values;
};
