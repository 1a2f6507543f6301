#pragma once

// Round trips of the record mappers through a real keyed vendor database.
//
// A row is filled with a different value in every column (texts and numbers carry the column's
// position, flags follow one bit of it per seed, so that two columns swapped by a mapper show up),
// turned into its record, the record into a partial-write record, that record inserted, read back
// and turned into a record again. Every step is compared column by column; where the record has a
// JSON form, its members are compared with the row's columns as well, which catches a column read
// into the wrong record field even when the write mistakes it back the same way.

#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/mappers/list_decoder.h"
#include "models/record_json.h"
#include "support/fixtures.h"

namespace mapper_round_trip {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The stored forms of a few permission or user-id lists, each exactly as the list writer gives it,
// so that a list column read and written again must come back byte for byte.
inline QString listText(int seed) {
    switch (seed % 4) {
    case 0: return QStringLiteral(R"(["inventory_view","sales_add_invoice"])");
    case 1: return QStringLiteral("[]");
    case 2: return QStringLiteral(R"(["q\"uote","back\\slash","tab\tnew\nline","ctl\u0001","ünï €"])");
    default: return QStringLiteral(R"(["k%1"])").arg(seed);
    }
}

template <class T>
T fillValue(int i, int seed, bool isList) {
    if constexpr (std::is_same_v<T, QString>) {
        return isList ? listText(seed) : QStringLiteral("v%1-%2").arg(i).arg(seed);
    } else if constexpr (std::is_same_v<T, qint64>) {
        return 1000 + 7 * i + seed;
    } else if constexpr (std::is_same_v<T, double>) {
        return i + 0.25 + seed * 0.5;
    } else if constexpr (std::is_same_v<T, bool>) {
        return ((i >> (seed % 6)) & 1) != 0;
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        // Whole milliseconds in local time, a different day and millisecond per column.
        return QDateTime::fromMSecsSinceEpoch(1700000000000LL + i * 86400123LL + seed * 1001LL);
    } else {
        static_assert(std::is_enum_v<T>, "a column kind the filler does not know");
        return *storedEnumFromIndex<T>((i + seed) % storedEnumCount<T>());
    }
}

// A row whose every column holds a value of its own; with `nulls` every nullable column is NULL.
// `listFields` are the fields of JSON list columns.
template <class Row>
Row filledRow(int seed, bool nulls, const QSet<QString>& listFields) {
    const auto& columns = Row::schema().columns;
    Row row;
    row.forEachField([&](int i, auto& field, auto) {
        using T = std::decay_t<decltype(field)>;
        const bool isList = listFields.contains(columns[std::size_t(i)].fieldName);
        if constexpr (IsOptional<T>::value) {
            if (nulls)
                field = std::nullopt;
            else
                field = fillValue<typename T::value_type>(i, seed, isList);
        } else {
            field = fillValue<T>(i, seed, isList);
        }
    });
    row.id = 900000 + seed; // never the id an insert into an empty table gives
    return row;
}

template <class T>
std::string valueText(const T& v) {
    if constexpr (IsOptional<T>::value) {
        return v ? valueText(*v) : std::string("NULL");
    } else if constexpr (std::is_same_v<T, QString>) {
        return '"' + v.toStdString() + '"';
    } else if constexpr (std::is_same_v<T, qint64>) {
        return std::to_string(v);
    } else if constexpr (std::is_same_v<T, double>) {
        return QString::number(v, 'g', 17).toStdString();
    } else if constexpr (std::is_same_v<T, bool>) {
        return v ? "true" : "false";
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        return std::to_string(v.toMSecsSinceEpoch()) + (v.timeSpec() == Qt::LocalTime ? " local" : " not local");
    } else {
        return "#" + std::to_string(storedEnumIndex(v));
    }
}

// "field = value" per column of a row, in column order.
template <class Row>
std::vector<std::string> describeRow(const Row& row, bool withId = true) {
    const auto& columns = Row::schema().columns;
    std::vector<std::string> out;
    row.forEachField([&](int i, const auto& field, auto) {
        if (i == 0 && !withId) return;
        out.push_back(columns[std::size_t(i)].fieldName.toStdString() + " = " + valueText(field));
    });
    return out;
}

// The same for a partial-write record; an absent column is listed as absent.
template <class Companion>
std::vector<std::string> describeCompanion(const Companion& c) {
    const auto& columns = Companion::schema().columns;
    std::vector<std::string> out;
    c.forEachField([&](int i, const auto& field, auto) {
        out.push_back(columns[std::size_t(i)].fieldName.toStdString() + " = " +
                      (field.present() ? valueText(field.value()) : std::string("absent")));
    });
    return out;
}

// What a partial-write record made from `row`'s record must hold: the row id absent, every other
// column present with the row's value (a NULL as a present null).
template <class Row>
std::vector<std::string> expectedCompanion(const Row& row) {
    std::vector<std::string> out = describeRow(row);
    out.front() = "id = absent";
    return out;
}

// Two column listings, reported by the columns that differ (long listings are cut short in gtest's
// own printing).
inline void expectSameColumns(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "column " << i;
}

// The record's JSON form against the row: each column's value under the record field's name
// (`renames` maps a row field to a record field of another name), list columns decoded, and no
// record member without a column besides `extraMembers`.
template <class Model, class Row>
void expectModelMatchesRow(const Model& model, const Row& row, const std::map<QString, QString>& renames,
                           const QSet<QString>& listFields, const QSet<QString>& extraMembers) {
    if constexpr (requires { model.id; }) {
        EXPECT_EQ(model.id, row.id) << "the record's id is the row id";
    }
    if constexpr (requires { model.toJson(); }) {
        const OrderedJson json = model.toJson();
        const auto& columns = Row::schema().columns;
        QSet<QString> seen = extraMembers;
        row.forEachField([&](int i, const auto& field, auto) {
            if (i == 0) return;
            const QString rowField = columns[std::size_t(i)].fieldName;
            const auto rename = renames.find(rowField);
            const QString key = rename == renames.end() ? rowField : rename->second;
            seen.insert(key);
            OrderedJson expected;
            if constexpr (std::is_same_v<std::decay_t<decltype(field)>, QString>) {
                expected = listFields.contains(rowField) ? recordjson::textList(mappers::decodeStringList(field))
                                                         : recordjson::value(field);
            } else {
                expected = recordjson::value(field);
            }
            const OrderedJson* actual = json.find(key);
            ASSERT_NE(actual, nullptr) << "the record has no field " << key.toStdString();
            EXPECT_EQ(actual->toJson().toStdString(), expected.toJson().toStdString())
                << "record field " << key.toStdString() << " against the row's " << rowField.toStdString();
        });
        for (const auto& [key, value] : json.members())
            EXPECT_TRUE(seen.contains(key)) << "record field " << key.toStdString() << " has no column";
    }
}

// The SQLite storage class of every column of the row stored under `key`, and the one its kind
// must give: whole numbers for integers, flags, times and enumerations, real for reals.
template <class Row>
void expectStorageClasses(Database& db, const QString& keyColumn, const QString& key, const Row& row) {
    const auto& columns = Row::schema().columns;
    QStringList select;
    for (const ColumnInfo& c : columns) select << QStringLiteral("typeof(\"%1\")").arg(c.sqlName);
    const auto result = db.query(QStringLiteral("SELECT %1 FROM \"%2\" WHERE \"%3\" = ?")
                                     .arg(select.join(QStringLiteral(", ")), Row::schema().sqlName, keyColumn),
                                 {SqlValue(key)});
    ASSERT_EQ(result.size(), 1u);
    std::vector<std::string> actual, expected;
    row.forEachField([&](int i, const auto& field, auto) {
        using T = std::decay_t<decltype(field)>;
        const ColumnInfo& c = columns[std::size_t(i)];
        bool isNull = false;
        if constexpr (IsOptional<T>::value) isNull = !field.has_value();
        const QString storage = isNull ? QStringLiteral("null") : c.sqlType.toLower();
        expected.push_back((c.sqlName + u' ' + storage).toStdString());
        actual.push_back((c.sqlName + u' ' + result.front().at(i).toText()).toStdString());
    });
    expectSameColumns(actual, expected);
}

struct Family {
    QString vendorId = QStringLiteral("VND-MAP");
    QSet<QString> listFields;           // row fields of JSON list columns
    std::map<QString, QString> renames; // row field -> record field, where they differ
    QSet<QString> extraMembers;         // record members that no column holds
};

// The whole round trip of one family, for several fillings and for a row of NULLs saved over a
// stored one.
template <class Mapper, class RowMapper, class Row>
void expectRoundTrips(const Family& family) {
    TempFolder folder;
    AppDatabase app(family.vendorId, folder.path(), [](const QString&) { return kTestPassphrase; });
    Database& db = app.connection();
    const QString keyColumn = Row::schema().columns.at(1).sqlName;

    for (int seed = 0; seed <= 6; ++seed) {
        const bool nulls = seed == 6;
        SCOPED_TRACE(Row::schema().rowTypeName.toStdString() + " filling " + std::to_string(seed));
        const Row row = filledRow<Row>(seed, nulls, family.listFields);
        const QString keyValue = QStringLiteral("v1-%1").arg(seed);

        const auto model = RowMapper::toModel(row);
        expectModelMatchesRow(model, row, family.renames, family.listFields, family.extraMembers);
        const auto companion = Mapper::toCompanion(model);
        expectSameColumns(describeCompanion(companion), expectedCompanion(row));

        if (nulls) {
            // Saved over a stored row whose optional columns hold values, the NULLs clear them.
            sql::insert(db, Mapper::toCompanion(RowMapper::toModel(filledRow<Row>(seed, false, family.listFields))));
            EXPECT_EQ(sql::update(db, companion, QStringLiteral("\"%1\" = ?").arg(keyColumn), {SqlValue(keyValue)}), 1);
        } else {
            sql::insert(db, companion);
        }
        const auto stored =
            sql::selectSingle<Row>(db, QStringLiteral("WHERE \"%1\" = ?").arg(keyColumn), {SqlValue(keyValue)});
        ASSERT_TRUE(stored.has_value());
        EXPECT_NE(stored->id, row.id);
        expectSameColumns(describeRow(*stored, false), describeRow(row, false));
        expectStorageClasses(db, keyColumn, keyValue, row);

        const auto readBack = RowMapper::toModel(*stored);
        expectModelMatchesRow(readBack, *stored, family.renames, family.listFields, family.extraMembers);
        expectSameColumns(describeCompanion(Mapper::toCompanion(readBack)), describeCompanion(companion));
    }
}

} // namespace mapper_round_trip
