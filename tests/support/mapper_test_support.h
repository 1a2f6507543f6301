#pragma once

// A vendor database for the mapper tests, and the few reads they need: which columns a
// partial-write record leaves out, a row written and read back, and one stored value as SQL sees it.

#include <QStringList>
#include <concepts>
#include <gtest/gtest.h>
#include <ostream>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "support/fixtures.h"

// Readable failure messages: records by their text form, texts and times as themselves.
template <class T>
requires requires(const T& v) {
    { v.toString() } -> std::convertible_to<QString>;
}
static void PrintTo(const T& value, std::ostream* os) { *os << value.toString().toStdString(); }
static inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
static inline void PrintTo(const QDateTime& time, std::ostream* os) {
    *os << time.toString(Qt::ISODateWithMs).toStdString();
}

namespace mapper_tests {

inline const QString kVendor = QStringLiteral("VEND-M");

// A local time with whole milliseconds, as stored times come back.
inline QDateTime at(qint64 msSinceEpoch) { return QDateTime::fromMSecsSinceEpoch(msSinceEpoch); }

// The SQL names of the columns the record leaves out, in column order.
template <class Companion>
QStringList absentColumns(const Companion& record) {
    QStringList out;
    const auto& columns = Companion::schema().columns;
    record.forEachField([&](int i, const auto& field, auto) {
        if (!field.present()) out.append(columns[std::size_t(i)].sqlName);
    });
    return out;
}

class MapperTest : public ::testing::Test {
protected:
    MapperTest() : app(kVendor, folder.path(), [](const QString&) { return kTestPassphrase; }) {}

    Database& db() { return app.connection(); }

    template <class Companion>
    qint64 insert(const Companion& record) {
        return sql::insert(db(), record);
    }

    template <class Companion>
    void updateRow(qint64 rowId, const Companion& record) {
        ASSERT_EQ(sql::update(db(), record, QStringLiteral("\"id\" = ?"), {SqlValue(rowId)}), 1);
    }

    template <class Row>
    Row read(qint64 rowId) {
        auto row = sql::selectSingle<Row>(db(), QStringLiteral("WHERE \"id\" = ?"), {SqlValue(rowId)});
        if (!row) throw std::runtime_error("no row");
        return *row;
    }

    // The stored value of one column of one row, untouched by any converter.
    SqlValue stored(const QString& table, const QString& column, qint64 rowId) {
        return db().queryScalar(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"id\" = ?").arg(column, table),
                                {SqlValue(rowId)});
    }

    TempFolder folder;
    AppDatabase app;
};

} // namespace mapper_tests
