// The parts of a declared table that every later table relies on: its CREATE text, the write check
// and its message, the column maps, the row reader, text/JSON forms and equality.

#include <gtest/gtest.h>

#include <functional>

#include "database/core/table_ops.h"
#include "support/fixtures.h"
#include "database/core/sample_tables.h"

namespace {

// Local time on purpose: a row holding the same instant in UTC does not compare equal.
QDateTime at(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime); }

TEST(TableDeclaration, CreateStatementFollowsTheDeclaration) {
    // The column kind gives the SQL type and NULL or NOT NULL, and the default's text follows as
    // declared. A yes/no column also gets a CHECK for 0 and 1, and "UNIQUE" stands on the column
    // itself.
    EXPECT_EQ(GadgetRow::schema().createStatement(),
              QStringLiteral("CREATE TABLE IF NOT EXISTS \"gadgets\" ("
                             "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                             "\"gadget_id\" TEXT NOT NULL UNIQUE, "
                             "\"vendor_id\" TEXT NOT NULL DEFAULT '', "
                             "\"name\" TEXT NULL, "
                             "\"quantity\" INTEGER NOT NULL DEFAULT 0, "
                             "\"price\" REAL NOT NULL DEFAULT 0.0, "
                             "\"weight\" REAL NULL, "
                             "\"is_synced\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_synced\" IN (0, 1)), "
                             "\"created_at\" INTEGER NOT NULL DEFAULT 0, "
                             "\"deleted_at\" INTEGER NULL, "
                             "\"status\" INTEGER NOT NULL DEFAULT 0, "
                             "\"password_hash\" TEXT NULL);"));
    // The label's default is already quoted SQL, so it must come out unchanged: 'it''s' is the
    // text it's, and quoting it again would spoil it. The key over two columns follows the last
    // column.
    EXPECT_EQ(GadgetPartRow::schema().createStatement(),
              QStringLiteral("CREATE TABLE IF NOT EXISTS \"gadget_parts\" ("
                             "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                             "\"gadget_id\" TEXT NOT NULL DEFAULT '', "
                             "\"part_no\" INTEGER NOT NULL DEFAULT 0, "
                             "\"label\" TEXT NOT NULL DEFAULT 'it''s', "
                             "\"scanned_at\" INTEGER NOT NULL DEFAULT 0, "
                             "UNIQUE (\"gadget_id\", \"part_no\"));"));
}

TEST(TableDeclaration, WriteCheckMessageNamesEachFailureInColumnOrder) {
    GadgetsCompanion c;
    c.vendorId = QStringLiteral("V1");
    c.quantity = qint64(3);
    c.name = std::optional<QString>(); // a present null in a nullable column passes
    const GadgetsTable table;
    // True checks as for an insert. Of the columns left out, only gadgetId is reported: id is
    // numbered by the database, and the rest have defaults or may be null.
    const auto failures = table.validateIntegrity(c, true);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].fieldName, QStringLiteral("gadgetId"));
    EXPECT_EQ(failures[0].reason, QStringLiteral("This value was required, but isn't present"));
    EXPECT_TRUE(table.validateIntegrity(c, false).empty()) << "an update never asks for the key";

    try {
        // Does the same check but throws instead of returning the failures, so a refused record
        // never becomes columns to write.
        sql::checkedColumns(c, true);
        FAIL() << "the insert must be refused";
    } catch (const InvalidDataException& e) {
        // The message is compared to the letter, with the space before its first line break and
        // the break at its end. It tells a field left out, Value.absent(), from one set to null,
        // Value(null).
        EXPECT_EQ(e.message(),
                  QStringLiteral("Sorry, GadgetsCompanion(id: Value.absent(), gadgetId: Value.absent(), "
                                 "vendorId: Value(V1), name: Value(null), quantity: Value(3), price: Value.absent(), "
                                 "weight: Value.absent(), isSynced: Value.absent(), createdAt: Value.absent(), "
                                 "deletedAt: Value.absent(), status: Value.absent(), passwordHash: Value.absent()) "
                                 "cannot be used for that because: \n"
                                 "\u2022 gadgetId: This value was required, but isn't present\n"));
    }
}

TEST(TableDeclaration, TextFormsMaskSecretsAndPrintValuesPlainly) {
    GadgetRow row;
    row.id = 3;
    row.gadgetId = QStringLiteral("G-1");
    row.price = 12.0;
    row.weight = 0.5;
    row.isSynced = true;
    // Built from local date and time parts, so the printed text is the same in whatever time zone
    // the test runs.
    row.createdAt = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 120), Qt::LocalTime);
    row.status = GadgetStatus::active;
    row.passwordHash = QStringLiteral("$2b$10$abcdefghijklmnopqrstuv");
    const QString text = row.toString();
    // An empty text prints as nothing and a missing one as null; a whole decimal keeps its ".0",
    // and milliseconds take three digits.
    EXPECT_EQ(text, QStringLiteral("GadgetRow(id: 3, gadgetId: G-1, vendorId: , name: null, quantity: 0, price: 12.0, "
                                   "weight: 0.5, isSynced: true, createdAt: 2024-03-05 14:07:09.120, deletedAt: null, "
                                   "status: GadgetStatus.active, passwordHash: ***)"));
    // Still guards the secret if the expected text above is ever changed along with the output.
    EXPECT_FALSE(text.contains(QStringLiteral("abcdefghij")));
}

TEST(TableDeclaration, ColumnMapsTellAbsentFromPresentNull) {
    GadgetRow row;
    row.gadgetId = QStringLiteral("G-1");
    const ColumnMap rowMap = row.toColumns();
    // A row leaves its empty nullable fields out instead of writing NULL: 12 columns less name,
    // weight, deletedAt and passwordHash make 8.
    for (const ColumnEntry& e : rowMap)
        EXPECT_FALSE(e.value.isNull()) << "a row record never writes NULL: " << e.column->sqlName.toStdString();
    EXPECT_EQ(rowMap.size(), 8u) << "the four empty nullable fields are left out";

    GadgetsCompanion c;
    // Two levels of "nothing": a field never assigned is absent and left out, while one assigned
    // an empty optional is present and writes NULL.
    c.deletedAt = std::optional<QDateTime>();
    const ColumnMap map = c.toColumns();
    // Stops the test on a wrong size, since the next lines read the first entry.
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].column->sqlName, QStringLiteral("deleted_at"));
    EXPECT_TRUE(map[0].value.isNull());
}

// Unlike the column map, JSON keeps null fields. A date is written as milliseconds since 1970, so
// -1 is the one just before it, and a status by its name rather than its position.
TEST(TableDeclaration, JsonFormKeepsEveryFieldInColumnOrder) {
    GadgetRow row;
    row.id = 1;
    row.gadgetId = QStringLiteral("G\"1");
    row.price = 5.0;
    row.createdAt = at(-1);
    row.status = GadgetStatus::retired;
    EXPECT_EQ(row.toJson().toJson(),
              QByteArray("{\"id\":1,\"gadgetId\":\"G\\\"1\",\"vendorId\":\"\",\"name\":null,\"quantity\":0,"
                         "\"price\":5.0,\"weight\":null,\"isSynced\":false,\"createdAt\":-1,\"deletedAt\":null,"
                         "\"status\":\"retired\",\"passwordHash\":null}"));
}

TEST(TableDeclaration, RowReaderConvertsStoredValues) {
    // One stored value that differs from a valid row, and what must come of it. Cases that must
    // fail have no check, since no row is there to look at.
    struct Case {
        const char* name;
        std::vector<std::pair<QString, SqlValue>> extra; // on top of a valid row
        QString prefix;
        bool fails;
        std::function<void(const GadgetRow&)> check;
    };
    // The values sit where near rules part: -2.9 gives -2, where rounding or flooring would give
    // -3; status 2 is the last name and 3 is past it; the last date allowed is 8640000000000000
    // ms, or 100,000,000 days from 1970, and one more millisecond fails. Text is taken as a whole
    // number in an integer column but refused in a real one.
    const std::vector<Case> cases = {
        {"real in an integer column truncates toward zero",
         {{"quantity", -2.9}},
         {},
         false,
         [](const GadgetRow& r) { EXPECT_EQ(r.quantity, -2); }},
        {"text holding a whole number reads as it",
         {{"quantity", "42"}},
         {},
         false,
         [](const GadgetRow& r) { EXPECT_EQ(r.quantity, 42); }},
        {"text that is not a number fails", {{"quantity", "12abc"}}, {}, true, nullptr},
        {"integer widens into a real column",
         {{"price", 7}},
         {},
         false,
         [](const GadgetRow& r) { EXPECT_EQ(r.price, 7.0); }},
        {"text in a real column fails", {{"price", "7.5"}}, {}, true, nullptr},
        {"a stored 2 reads as true",
         {{"is_synced", 2}},
         {},
         false,
         [](const GadgetRow& r) { EXPECT_TRUE(r.isSynced); }},
        {"a number in a text column reads as its text",
         {{"vendor_id", 15}},
         {},
         false,
         [](const GadgetRow& r) { EXPECT_EQ(r.vendorId, QStringLiteral("15")); }},
        {"NULL in a NOT NULL column fails", {{"quantity", nullptr}}, {}, true, nullptr},
        {"last enumeration index reads",
         {{"status", 2}},
         {},
         false,
         [](const GadgetRow& r) { EXPECT_EQ(r.status, GadgetStatus::retired); }},
        {"enumeration index past the end fails", {{"status", 3}}, {}, true, nullptr},
        {"negative enumeration index fails", {{"status", -1}}, {}, true, nullptr},
        {"date at the range limit reads",
         {{"created_at", 8640000000000000LL}},
         {},
         false,
         [](const GadgetRow& r) { EXPECT_EQ(r.createdAt.toMSecsSinceEpoch(), 8640000000000000LL); }},
        {"date past the range fails", {{"created_at", 8640000000000001LL}}, {}, true, nullptr},
        {"epoch default reads as local time",
         {{"created_at", 0}},
         {},
         false,
         [](const GadgetRow& r) {
             EXPECT_EQ(r.createdAt.toMSecsSinceEpoch(), 0);
             // The instant alone would not show this: 0 ms is the same moment in UTC and in local
             // time.
             EXPECT_EQ(r.createdAt.timeSpec(), Qt::LocalTime);
         }},
        {"prefixed labels are read under the prefix",
         {},
         QStringLiteral("g"),
         false,
         [](const GadgetRow& r) { EXPECT_EQ(r.id, 9); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A row that reads without failing. The four nullable columns are left out, which also
        // shows that a label not found reads as NULL.
        std::vector<std::pair<QString, SqlValue>> values = {
            {"id", 9},      {"gadget_id", "G"}, {"vendor_id", "V"},   {"quantity", 1},
            {"price", 1.5}, {"is_synced", 0},   {"created_at", 1000}, {"status", 0}};
        // A label already there has its value replaced, so quantity 1 becomes -2.9 and the row
        // never holds one label twice.
        for (const auto& [label, value] : c.extra) {
            bool replaced = false;
            for (auto& v : values)
                if (v.first == label) v.second = value, replaced = true;
            if (!replaced) values.emplace_back(label, value);
        }
        // Every label gets the prefix, so id becomes g.id, and the read finds its values only if
        // map() looks under that same prefix.
        if (!c.prefix.isEmpty())
            for (auto& v : values) v.first = c.prefix + u'.' + v.first;
        const ResultRow row = ResultRow::fromPairs(values);
        if (c.fails) {
            // A value that cannot be converted must refuse the whole row, not fill the field with
            // some default.
            EXPECT_THROW(GadgetsTable().map(row, c.prefix), RowReadException);
        } else {
            const GadgetRow r = GadgetsTable().map(row, c.prefix);
            c.check(r);
            EXPECT_FALSE(r.name.has_value()) << "a missing label reads as NULL";
        }
    }
}

// Rows read one after another give each its own instants, whether one was just read, read a few rows
// back or long ago.
TEST(TableDeclaration, EachRowReadsItsOwnInstants) {
    const qint64 base = 1765800000000LL;
    // The order matters. The instants come back at once, after a few rows and after many: base is
    // first, third and ninth, and base + 86400000 is fourth and last. A reader that reused the
    // result of a near or earlier row would be caught, as would one that mishandles a date 400
    // days before 1970.
    const std::vector<qint64> instants = {base,          base + 1,         base,         base + 86400000, base + 2,
                                          base + 3,      base + 4,         base + 5,     base,            base + 1,
                                          base + 5,      -86400000LL * 400, base + 86400000};
    for (const qint64 ms : instants) {
        SCOPED_TRACE(ms);
        const std::vector<std::pair<QString, SqlValue>> values = {
            {"id", 9},      {"gadget_id", "G"}, {"vendor_id", "V"}, {"quantity", 1},
            {"price", 1.5}, {"is_synced", 0},   {"created_at", ms}, {"status", 0}};
        // A new table object for each row, so a conversion remembered between rows would have to
        // be kept outside it.
        const QDateTime read = GadgetsTable().map(ResultRow::fromPairs(values)).createdAt;
        EXPECT_EQ(read.toMSecsSinceEpoch(), ms);
        EXPECT_EQ(read, at(ms));
        // Qt compares date-times by their instant, so the time of day and the kind of time are
        // checked on their own.
        EXPECT_EQ(read.time(), at(ms).time());
        EXPECT_EQ(read.timeSpec(), Qt::LocalTime);
    }
}

TEST(TableDeclaration, EqualityAndHash) {
    GadgetRow a;
    a.gadgetId = QStringLiteral("G");
    a.createdAt = at(1000);
    GadgetRow b = a;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.hash(), b.hash());
    b.isSynced = true;
    EXPECT_FALSE(a == b);

    GadgetRow utc = a;
    // Qt itself calls these two equal, being one instant; the row's comparison is stricter and
    // looks at the kind of time too.
    utc.createdAt = a.createdAt.toUTC();
    EXPECT_FALSE(a == utc) << "the same instant in UTC is not the same local date-time";

    GadgetRow nan = a;
    // Not-a-number differs even from itself, so comparing field by field would make this row
    // unequal to itself. The test asks that one object equal itself while its copy does not.
    nan.price = std::nan("");
    GadgetRow nanCopy = nan;
    EXPECT_TRUE(nan == nan);
    EXPECT_FALSE(nan == nanCopy) << "a decimal that is not a number equals nothing else";

    // Partial-write records compare and hash by value as rows do: 0.0 and -0.0 are one number.
    struct Case {
        const char* what;
        // Each sets one field on a new record; all the others stay absent on both sides and so
        // cannot make a difference.
        std::function<void(GadgetsCompanion&)> left, right;
    };
    const std::vector<Case> equalCases{
        {"zero and negative zero", [](auto& c) { c.price = 0.0; }, [](auto& c) { c.price = -0.0; }},
        {"nullable zero and negative zero", [](auto& c) { c.weight = std::optional<double>(0.0); },
         [](auto& c) { c.weight = std::optional<double>(-0.0); }},
        {"one text", [](auto& c) { c.name = std::optional<QString>(QStringLiteral("x")); },
         [](auto& c) { c.name = std::optional<QString>(QStringLiteral("x")); }},
    };
    for (const Case& c : equalCases) {
        GadgetsCompanion l, r;
        c.left(l);
        c.right(r);
        EXPECT_TRUE(l == r) << c.what;
        // Records that are equal must hash alike. The bits of 0.0 and -0.0 differ, so a hash over
        // the raw bits would break this.
        EXPECT_EQ(l.hash(), r.hash()) << c.what;
    }
    // The same rule for full rows, which have their own comparison and hash.
    GadgetRow zero = a, negativeZero = a;
    zero.price = 0.0;
    negativeZero.price = -0.0;
    EXPECT_TRUE(zero == negativeZero);
    EXPECT_EQ(zero.hash(), negativeZero.hash());

    const GadgetsTable table;
    // Table objects compare by what they describe: two made separately are equal.
    EXPECT_TRUE(table == GadgetsTable());
    EXPECT_EQ(table.hash(), GadgetsTable().hash());
    // An alias changes the name that the table and its columns go by in a statement, while
    // entityName() stays that of the real table. In an SQLite upsert, "excluded" names the row
    // that could not be inserted.
    const GadgetsTable excluded = table.createAlias(QStringLiteral("excluded"));
    EXPECT_FALSE(table == excluded);
    EXPECT_EQ(excluded.aliasedName(), QStringLiteral("excluded"));
    EXPECT_EQ(excluded.entityName(), QStringLiteral("gadgets"));
    EXPECT_EQ(excluded.columns().front().tableName, QStringLiteral("excluded"));
    // The two sides are different types, so the comparison is made through their common base.
    EXPECT_FALSE(static_cast<const TableBase&>(table) == GadgetPartsTable()) << "another table is never equal";
}

} // namespace
