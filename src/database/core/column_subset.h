#pragma once

// Some columns of a table, named in the order a select lists them, for a reader that needs a few
// of a row's columns: each cell is read, converted or refused as the whole row would read it.

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/core/cell_read.h"
#include "database/core/table.h"

struct ColumnSubset {
    ColumnSubset(const TableSchema& schema, std::initializer_list<const char*> names) : table(schema.sqlName) {
        QStringList quotedNames;
        for (const char* name : names) {
            const ColumnInfo* column = schema.column(QString::fromLatin1(name));
            if (!column) throw std::logic_error(std::string("no column ") + name);
            info.push_back(column);
            quotedNames << u'"' + column->sqlName + u'"';
        }
        selectList = quotedNames.join(QStringLiteral(", "));
    }
    // Cell `i` of a row of these columns as a field of kind K.
    template <class K>
    typename K::Type read(const RowView& r, int i, TextPool* texts) const {
        return table_impl::readField<K>(r, i, int(info.size()), *info[std::size_t(i)], table, texts);
    }
    QString table;
    QString selectList;
    std::vector<const ColumnInfo*> info;
};
