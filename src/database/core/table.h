#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "database/core/column.h"
#include "database/core/result_row.h"
#include "database/core/value.h"
#include "utils/ordered_json.h"

class Database;
class RowView;
class TextPool;

// The column every shop-owned row names its shop by.
inline const QString kVendorColumn = QStringLiteral("vendor_id");

// A secondary index a table declares for the look-ups its data-access object makes by a column that
// is not unique: idx_<table>_<columns>.
struct SecondaryIndex {
    QString name;
    QStringList columns;
};

// What a table's declaration says beyond its columns.
struct TableTraits {
    // Sets of columns that must be unique together (table-level UNIQUE clauses).
    std::vector<QStringList> uniqueKeys{};
    // The columns that name one record of the table, without the vendor column (for most tables its
    // one UNIQUE text column). Empty when the table has no such key.
    QStringList businessKey{};
    // The rows belong to one shop each, named in "vendor_id"; look-ups by key are scoped by it.
    bool vendorScoped = false;
    // The column sets of the secondary indexes, each named idx_<table>_<columns joined by _>.
    std::vector<QStringList> indexes{};
};

// The declared schema of one table: names, ordered columns, table-level unique keys, the business
// key, the vendor scope and the secondary indexes. Made once per table and never changed.
struct TableSchema {
    QString sqlName;           // "product_suggestions"
    QString declarationName;   // "ProductSuggestions"
    QString rowTypeName;       // "ProductSuggestionRow"
    QString companionTypeName; // "ProductSuggestionsCompanion"
    std::vector<ColumnInfo> columns;
    std::vector<QStringList> uniqueKeys;
    QStringList businessKey;
    bool vendorScoped = false;
    std::vector<SecondaryIndex> indexes;

    // CREATE TABLE IF NOT EXISTS "t" ("c" TYPE ..., ..., UNIQUE ("a", "b"));
    QString createStatement() const;
    // CREATE INDEX IF NOT EXISTS "idx_t_c" ON "t" ("c"); one per secondary index.
    QStringList createIndexStatements() const;
    const ColumnInfo* column(const QString& sqlName) const;
    // The column's place in `columns` (and in a row of the select list), or -1 when there is none.
    int columnIndex(QStringView sqlName) const;
    // Every column name, double-quoted and joined by ", " (the select list). Made with the schema,
    // so reading it from any thread needs no lock.
    const QString& selectList() const { return selectListText; }

    QString selectListText;
};

// Builds a table's schema from its declaration; checks that every column the traits name exists.
TableSchema makeTableSchema(QString sqlName, QString declarationName, QString rowTypeName, QString companionTypeName,
                            std::vector<ColumnInfo> columns, TableTraits traits = {});
// The older form of a declaration that names only table-level unique keys.
template <class... Keys>
TableSchema makeTableSchema(QString sqlName, QString declarationName, QString rowTypeName, QString companionTypeName,
                            std::vector<ColumnInfo> columns, QStringList firstKey, Keys... moreKeys) {
    TableTraits traits;
    traits.uniqueKeys = {std::move(firstKey), QStringList(std::move(moreKeys))...};
    return makeTableSchema(std::move(sqlName), std::move(declarationName), std::move(rowTypeName),
                           std::move(companionTypeName), std::move(columns), std::move(traits));
}

struct IntegrityFailure {
    QString fieldName;
    QString reason;
    bool operator==(const IntegrityFailure& o) const { return fieldName == o.fieldName && reason == o.reason; }
};

namespace integrity {
inline const QString kRequired = QStringLiteral("This value was required, but isn't present");
inline const QString kNotNullable =
    QStringLiteral("This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.");
} // namespace integrity

// The check every insert and update runs before any SQL.
std::vector<IntegrityFailure> validateColumnMap(const TableSchema& schema, const ColumnMap& map, bool isInserting);
// "Sorry, <record> cannot be used for that because: \n• field: reason\n..."
QString invalidDataMessage(const QString& recordText, const std::vector<IntegrityFailure>& failures);

// A column of a table definition, named under the definition's aliased name.
struct ColumnRef {
    const ColumnInfo* info;
    QString tableName;
};

// A table definition: the schema attached to an open database, under an optional alias.
class TableBase {
public:
    TableBase(const TableSchema& schema, Database* db, std::optional<QString> alias)
        : m_schema(&schema), m_db(db), m_alias(std::move(alias)) {}

    const TableSchema& schema() const { return *m_schema; }
    Database* attachedDatabase() const { return m_db; }
    const std::optional<QString>& alias() const { return m_alias; }
    QString aliasedName() const { return m_alias ? *m_alias : m_schema->sqlName; }
    const QString& entityName() const { return m_schema->sqlName; }
    QString createStatement() const { return m_schema->createStatement(); }

    std::vector<ColumnRef> columns() const;
    std::vector<ColumnRef> primaryKey() const;
    const std::vector<QStringList>& uniqueKeys() const { return m_schema->uniqueKeys; }

    std::vector<IntegrityFailure> validateColumns(const ColumnMap& map, bool isInserting) const {
        return validateColumnMap(*m_schema, map, isInserting);
    }

    bool operator==(const TableBase& other) const {
        return m_schema == other.m_schema && aliasedName() == other.aliasedName();
    }
    std::size_t hash() const;

private:
    const TableSchema* m_schema;
    Database* m_db;
    std::optional<QString> m_alias;
};

template <class RowT, class CompanionT>
class TableDef : public TableBase {
public:
    using Row = RowT;
    using Companion = CompanionT;

    explicit TableDef(Database* db = nullptr, std::optional<QString> alias = std::nullopt)
        : TableBase(Row::schema(), db, std::move(alias)) {}

    TableDef createAlias(const QString& alias) const { return TableDef(attachedDatabase(), alias); }

    std::vector<IntegrityFailure> validateIntegrity(const Row& record, bool isInserting = false) const {
        return validateColumns(record.toColumns(), isInserting);
    }
    std::vector<IntegrityFailure> validateIntegrity(const Companion& record, bool isInserting = false) const {
        return validateColumns(record.toColumns(), isInserting);
    }

    // The row reader: values by column label, under "prefix." when a prefix is given.
    Row map(const ResultRow& row, const QString& tablePrefix = QString()) const { return Row::read(row, tablePrefix); }
};

// ---- Declaring a table -------------------------------------------------------------------------
//
// A table is declared once, as a list of columns in column order:
//
//   #define QUARNO_COLUMNS_PRODUCT_SUGGESTIONS(X)
//       X(id, "id", RowIdCol, nullptr, "PRIMARY KEY AUTOINCREMENT")
//       X(productName, "product_name", TextCol, nullptr, "UNIQUE")
//       X(requestCount, "request_count", IntCol, "1", nullptr)
//       X(isDismissed, "is_dismissed", BoolCol, "0", nullptr)
//       X(deletedAt, "deleted_at", NullableDateTimeCol, nullptr, nullptr)
//
// (field, SQL name, kind, DEFAULT literal or nullptr, constraint text or nullptr; a boolean gets its
// CHECK (... IN (0, 1)) without naming it). Then, in the header,
//
//   QUARNO_DECLARE_TABLE(ProductSuggestionsTable, ProductSuggestionRow, ProductSuggestionsCompanion,
//                        QUARNO_COLUMNS_PRODUCT_SUGGESTIONS, (), ())
//
// where the last two groups are extra member declarations of the row and of the partial-write record,
// and in one .cpp file (after including database/core/table_impl.h)
//
//   QUARNO_DEFINE_TABLE(ProductSuggestionsTable, ProductSuggestionRow, ProductSuggestionsCompanion,
//                       "ProductSuggestions", "product_suggestions", QUARNO_COLUMNS_PRODUCT_SUGGESTIONS)
//
// optionally followed by the table's traits (TableTraits{...}: unique keys, business key, vendor
// scope, secondary indexes), or by table-level unique keys alone as QStringList{...} arguments.

#define QUARNO_STRIP_PARENS(...) __VA_ARGS__
#define QUARNO_ROW_FIELD(field, sql, Kind, def, cons) typename Kind::Type field{};
#define QUARNO_COMPANION_FIELD(field, sql, Kind, def, cons) Value<typename Kind::Type> field;
#define QUARNO_VISIT_FIELD(field, sql, Kind, def, cons) f(i_++, field, Kind{});
#define QUARNO_COLUMN_NAME(field, sql, Kind, def, cons) static constexpr const char* field = sql;

#define QUARNO_DECLARE_TABLE(TableName, RowName, CompanionName, COLUMNS, ROW_EXTRAS, COMPANION_EXTRAS)                 \
    struct RowName;                                                                                                    \
    struct CompanionName;                                                                                              \
    using TableName = TableDef<RowName, CompanionName>;                                                                \
    struct RowName {                                                                                                   \
        /* The SQL name of each column, by field: RowName::Columns::field. */                                          \
        struct Columns {                                                                                               \
            COLUMNS(QUARNO_COLUMN_NAME)                                                                                \
        };                                                                                                             \
        COLUMNS(QUARNO_ROW_FIELD)                                                                                      \
        static const TableSchema& schema();                                                                            \
        static RowName read(const ResultRow& row, const QString& tablePrefix = QString());                             \
        /* The row a query stands on, its columns in the schema's order (the select list); its */                      \
        /* texts shared through `texts` when given. */                                                                 \
        static RowName readInOrder(const RowView& row, TextPool* texts = nullptr);                                     \
        template <class F>                                                                                             \
        void forEachField(F&& f) const {                                                                               \
            int i_ = 0;                                                                                                \
            COLUMNS(QUARNO_VISIT_FIELD)                                                                                \
        }                                                                                                              \
        template <class F>                                                                                             \
        void forEachField(F&& f) {                                                                                     \
            int i_ = 0;                                                                                                \
            COLUMNS(QUARNO_VISIT_FIELD)                                                                                \
        }                                                                                                              \
        /* Every NOT NULL column, and each nullable one that holds a value. */                                         \
        ColumnMap toColumns(bool nullToAbsent = true) const;                                                           \
        OrderedJson toJson() const;                                                                                    \
        QString toString() const;                                                                                      \
        bool operator==(const RowName& other) const;                                                                   \
        std::size_t hash() const;                                                                                      \
        QUARNO_STRIP_PARENS ROW_EXTRAS                                                                                 \
    };                                                                                                                 \
    struct CompanionName {                                                                                             \
        COLUMNS(QUARNO_COMPANION_FIELD)                                                                                \
        static const TableSchema& schema() { return RowName::schema(); }                                               \
        template <class F>                                                                                             \
        void forEachField(F&& f) const {                                                                               \
            int i_ = 0;                                                                                                \
            COLUMNS(QUARNO_VISIT_FIELD)                                                                                \
        }                                                                                                              \
        /* The present fields only; a present null writes NULL. */                                                     \
        ColumnMap toColumns(bool unused = true) const;                                                                 \
        QString toString() const;                                                                                      \
        bool operator==(const CompanionName& other) const;                                                             \
        std::size_t hash() const;                                                                                      \
        QUARNO_STRIP_PARENS COMPANION_EXTRAS                                                                           \
    };
