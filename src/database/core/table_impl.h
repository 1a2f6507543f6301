/*
 * Converts typed table records to column maps, JSON, text and hashes, compares them, and fills
 * them from result rows. Every record body walks forEachField, which hands over an index, the
 * field and a tag whose type K supplies the conversion; the index also addresses schema().columns,
 * so fields and columns must keep one shared order. QUARNO_DEFINE_TABLE at the end builds a
 * table's schema and forwards the record's member functions to these bodies. The column maps they
 * produce point into that schema, and the statement code relies on this.
 */
#pragma once

// Included only by the .cpp file that defines a table: the generic bodies of the row and
// partial-write records, instantiated once per table.

#include <optional>

#include "database/core/cell_read.h"
#include "database/core/row_view.h"
#include "database/core/table.h"
#include "database/core/text_pool.h"

namespace table_impl {

// Columns whose values never appear in a text form (error and log texts carry them).
bool isSecretColumn(const ColumnInfo& column);

// The test is compiled only for nullable kinds, where the value is an optional; a plain QString,
// for instance, has no operator! to call.
template <class K>
bool isNullField(const typename K::Type& value) {
    if constexpr (K::nullable)
        return !value;
    else
        return false;
}

// Only a value that is set gets masked: a null in a secret column still goes to K::text, so the
// text shows that nothing was there.
template <class K>
QString fieldText(const ColumnInfo& column, const typename K::Type& value) {
    if (isSecretColumn(column) && !isNullField<K>(value)) return QStringLiteral("***");
    return K::text(value);
}

// A nullable kind peels off its optional and calls itself with K::Inner, so the branches below
// deal with plain values only.
template <class K>
OrderedJson columnJson(const typename K::Type& v) {
    if constexpr (K::nullable) {
        if (!v) return OrderedJson();
        return columnJson<typename K::Inner>(*v);
    } else if constexpr (K::kind == ColumnKind::Text) {
        return OrderedJson(v);
    } else if constexpr (K::kind == ColumnKind::Integer || K::kind == ColumnKind::RowId) {
        return OrderedJson(qint64(v));
    } else if constexpr (K::kind == ColumnKind::Real) {
        return OrderedJson(double(v));
    } else if constexpr (K::kind == ColumnKind::Boolean) {
        return OrderedJson(bool(v));
    } else if constexpr (K::kind == ColumnKind::DateTime || K::kind == ColumnKind::SecondsDate) {
        // Both date kinds give milliseconds since the epoch: one second past it is 1000.
        return OrderedJson(qint64(v.toMSecsSinceEpoch()));
    } else {
        // Any kind without a branch above lands here, so a new kind that is not a stored enum
        // needs a branch of its own.
        return OrderedJson(storedEnumName(v));
    }
}

// Null fields are left out of the map. An INSERT then leaves such a column to its default, and an
// UPDATE leaves the stored value as it was.
template <class Row>
ColumnMap rowToColumns(const Row& row) {
    const auto& columns = Row::schema().columns;
    ColumnMap map;
    map.reserve(columns.size());
    row.forEachField([&](int i, const auto& field, auto kind) {
        using K = decltype(kind);
        if constexpr (K::nullable) {
            if (!field) return; // a row record never writes NULL
        }
        // The entry must point at the schema's own column, not at a copy: insertKey and
        // updateChangedByRowId subtract columns.data() from this pointer to find the column's
        // index.
        map.push_back({&columns[std::size_t(i)], K::toSql(field)});
    });
    return map;
}

template <class Companion>
ColumnMap companionToColumns(const Companion& c) {
    const auto& columns = Companion::schema().columns;
    ColumnMap map;
    c.forEachField([&](int i, const auto& field, auto kind) {
        using K = decltype(kind);
        // Only absence is tested. A field that is present but null stays in the map, which lets a
        // partial write name a column that rowToColumns would leave out.
        if (!field.present()) return;
        map.push_back({&columns[std::size_t(i)], K::toSql(field.value())});
    });
    return map;
}

template <class Row>
Row readRow(const ResultRow& result, const QString& tablePrefix) {
    const TableSchema& schema = Row::schema();
    Row row;
    // A prefix serves selects that label columns per table: with prefix "t" the column "id" is
    // looked up as "t.id". Prefixed reads go by name, never by position.
    const QString prefix = tablePrefix.isEmpty() ? QString() : tablePrefix + u'.';
    // A plain select lists the table's columns in its schema's order: read those by position.
    const bool inOrder = prefix.isEmpty() && result.labelsInOrder(&schema, [&](const QStringList& labels) {
        // The size is compared first, so at(i) stays in range below and a select with extra or
        // fewer columns falls back to look-up by label.
        if (labels.size() != qsizetype(schema.columns.size())) return false;
        for (qsizetype i = 0; i < labels.size(); ++i)
            if (labels.at(i) != schema.columns[std::size_t(i)].sqlName) return false;
        return true;
    });
    row.forEachField([&](int i, auto& field, auto kind) {
        using K = decltype(kind);
        const ColumnInfo& column = schema.columns[std::size_t(i)];
        const SqlValue* value = inOrder ? &result.at(i)
                                        : result.find(prefix.isEmpty() ? column.sqlName : prefix + column.sqlName);
        // A column missing from the result and a stored NULL are treated alike: a nullable field
        // becomes empty, any other kind throws with the table and column named.
        if (!value || value->isNull()) {
            if constexpr (K::nullable) {
                field = std::nullopt;
                return;
            } else {
                throw RowReadException(QStringLiteral("Null check operator used on a null value: %1.%2 is NULL")
                                           .arg(schema.sqlName, column.sqlName));
            }
        }
        field = K::fromSql(*value, column, schema.sqlName);
    });
    return row;
}

// The same reading by position: the query selected the schema's columns in order, so no label is
// looked up and no row is copied before its fields are filled. With a pool, texts the read has
// already met are shared.
template <class Row>
Row readRowInOrder(const RowView& view, TextPool* texts) {
    const TableSchema& schema = Row::schema();
    const int columns = view.size();
    Row row;
    row.forEachField([&](int i, auto& field, auto kind) {
        using K = decltype(kind);
        // No label is compared here, so the select list must follow the schema's order or values
        // land in the wrong fields. selectRowsEach meets this by selecting schema.selectList().
        field = readField<K>(view, i, columns, schema.columns[std::size_t(i)], schema.sqlName, texts);
    });
    return row;
}

template <class Row>
OrderedJson rowToJson(const Row& row) {
    const auto& columns = Row::schema().columns;
    OrderedJson json = OrderedJson::object();
    row.forEachField([&](int i, const auto& field, auto kind) {
        using K = decltype(kind);
        // Keys are the record's field names, not the SQL names, and a null field keeps its key.
        json.insert(columns[std::size_t(i)].fieldName, columnJson<K>(field));
    });
    return json;
}

// Gives text such as Item(id: 1, name: x), with secret values masked by fieldText.
template <class Row>
QString rowToString(const Row& row) {
    const TableSchema& schema = Row::schema();
    QString out = schema.rowTypeName + u'(';
    row.forEachField([&](int i, const auto& field, auto kind) {
        using K = decltype(kind);
        if (i > 0) out += QStringLiteral(", ");
        const ColumnInfo& column = schema.columns[std::size_t(i)];
        out += column.fieldName + QStringLiteral(": ") + fieldText<K>(column, field);
    });
    return out + u')';
}

// Absent fields are listed too, as in ItemPart(id: Value.absent(), name: Value(x)), so an error
// text shows what the write did not set.
template <class Companion>
QString companionToString(const Companion& c) {
    const TableSchema& schema = Companion::schema();
    QString out = schema.companionTypeName + u'(';
    c.forEachField([&](int i, const auto& field, auto kind) {
        using K = decltype(kind);
        if (i > 0) out += QStringLiteral(", ");
        const ColumnInfo& column = schema.columns[std::size_t(i)];
        out += column.fieldName + QStringLiteral(": ");
        out += field.present() ? QStringLiteral("Value(") + fieldText<K>(column, field.value()) + u')'
                               : QStringLiteral("Value.absent()");
    });
    return out + u')';
}

// forEachField walks one record at a time, so the first pass collects the addresses of b's fields
// and the second compares a's fields against them by index.
template <class Row>
bool rowsEqual(const Row& a, const Row& b) {
    if (&a == &b) return true;
    std::vector<const void*> other;
    // This needs forEachField to pass the members themselves, in index order from 0; the address
    // of a temporary would dangle by the second pass.
    b.forEachField([&](int, const auto& field, auto) { other.push_back(&field); });
    bool equal = true;
    a.forEachField([&](int i, const auto& field, auto kind) {
        using K = decltype(kind);
        using T = std::decay_t<decltype(field)>;
        // The cast back is valid because both records are the same Row, so index i has the same
        // type in each. After a difference the walk goes on, but compares nothing more.
        if (equal && !K::equal(field, *static_cast<const T*>(other[std::size_t(i)]))) equal = false;
    });
    return equal;
}

// The shifted seed makes the result depend on order, so the same values in other fields normally
// hash differently. Unsigned overflow wraps and is harmless.
inline std::size_t combineHash(std::size_t seed, std::size_t h) {
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Must agree with rowsEqual: values that K::equal accepts as equal need the same K::hash, or
// hashed containers lose rows.
template <class Row>
std::size_t rowHash(const Row& row) {
    std::size_t seed = 0;
    row.forEachField([&](int, const auto& field, auto kind) {
        using K = decltype(kind);
        seed = combineHash(seed, K::hash(field));
    });
    return seed;
}

// Companions are compared by their column maps, so equal maps must give equal hashes here.
std::size_t columnMapHash(const ColumnMap& map);

} // namespace table_impl

// The trailing comma lets a COLUMNS list expand straight into the braces of the schema's column
// list.
#define QUARNO_COLUMN_INFO(field, sql, Kind, def, cons) makeColumn<Kind>(#field, sql, def, cons),

// The schema is a function-local static: built at the first call, once even with several threads,
// and at one address for the rest of the run. Column entries and statement keys hold pointers to
// it. Extra arguments go on to makeTableSchema, with __VA_OPT__ adding the comma only when there
// are some. Companions compare and hash through toColumns, so an absent field differs from one
// that is present and null.
#define QUARNO_DEFINE_TABLE(TableName, RowName, CompanionName, DeclName, SqlName, COLUMNS, ...)                        \
    const TableSchema& RowName::schema() {                                                                             \
        static const TableSchema s =                                                                                   \
            makeTableSchema(QStringLiteral(SqlName), QStringLiteral(DeclName), QStringLiteral(#RowName),               \
                            QStringLiteral(#CompanionName), {COLUMNS(QUARNO_COLUMN_INFO)} __VA_OPT__(, ) __VA_ARGS__); \
        return s;                                                                                                      \
    }                                                                                                                  \
    RowName RowName::read(const ResultRow& row, const QString& tablePrefix) {                                          \
        return table_impl::readRow<RowName>(row, tablePrefix);                                                         \
    }                                                                                                                  \
    RowName RowName::readInOrder(const RowView& row, TextPool* texts) {                                                \
        return table_impl::readRowInOrder<RowName>(row, texts);                                                        \
    }                                                                                                                  \
    ColumnMap RowName::toColumns(bool) const { return table_impl::rowToColumns(*this); }                               \
    OrderedJson RowName::toJson() const { return table_impl::rowToJson(*this); }                                       \
    QString RowName::toString() const { return table_impl::rowToString(*this); }                                       \
    bool RowName::operator==(const RowName& other) const { return table_impl::rowsEqual(*this, other); }               \
    std::size_t RowName::hash() const { return table_impl::rowHash(*this); }                                           \
    ColumnMap CompanionName::toColumns(bool) const { return table_impl::companionToColumns(*this); }                   \
    QString CompanionName::toString() const { return table_impl::companionToString(*this); }                           \
    bool CompanionName::operator==(const CompanionName& other) const { return toColumns() == other.toColumns(); }      \
    std::size_t CompanionName::hash() const { return table_impl::columnMapHash(toColumns()); }
