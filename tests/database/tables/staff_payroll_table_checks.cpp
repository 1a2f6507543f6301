#include "staff_payroll_table_checks.h"

// A leading capital would yield a leading underscore ("Name" gives "_name"), so field names need
// to start in lower case.
QString snakeCaseOf(const QString& fieldName) {
    QString out;
    for (const QChar ch : fieldName) {
        if (ch.isUpper()) {
            out += u'_';
            out += ch.toLower();
        } else {
            out += ch;
        }
    }
    return out;
}

// GoogleTest builds the test name from this label, so labels must be unique within an
// instantiation and use only letters, digits and underscores.
std::string tableLabel(const ::testing::TestParamInfo<TableExpectation>& info) { return info.param.label; }

namespace {

// The clause order matters because the result is compared as exact text. A required flag x with
// default 0 gives "x" INTEGER NOT NULL DEFAULT 0 CHECK ("x" IN (0, 1)).
QString declarationOf(const ExpectedColumn& c) {
    QString out = QStringLiteral("\"%1\" %2 %3").arg(QString::fromLatin1(c.sql), QString::fromLatin1(c.type),
                                                    c.notNull ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"));
    if (c.defaultLiteral) out += QStringLiteral(" DEFAULT ") + QString::fromLatin1(c.defaultLiteral);
    switch (c.kind) {
    case ExpectedColumn::RowId: out += QStringLiteral(" PRIMARY KEY AUTOINCREMENT"); break;
    case ExpectedColumn::Key: out += QStringLiteral(" UNIQUE"); break;
    case ExpectedColumn::Flag: out += QStringLiteral(" CHECK (\"%1\" IN (0, 1))").arg(QString::fromLatin1(c.sql)); break;
    case ExpectedColumn::Plain: break;
    }
    return out;
}

// The returned reference points into t.columns, so it is valid only as long as the expectation is.
const ExpectedColumn& keyOf(const TableExpectation& t) {
    for (const ExpectedColumn& c : t.columns)
        if (c.kind == ExpectedColumn::Key) return c;
    throw std::logic_error("expectation without a business key");
}

}  // namespace

TEST_P(StaffPayrollTableSchema, NamesAndFieldsFollowTheDeclaration) {
    const TableExpectation& t = GetParam();
    const TableSchema& schema = t.schema();
    EXPECT_EQ(schema.sqlName, QLatin1String(t.sqlName));
    EXPECT_EQ(schema.declarationName, QLatin1String(t.declarationName));
    EXPECT_EQ(schema.rowTypeName, QLatin1String(t.rowName));
    EXPECT_EQ(schema.companionTypeName, QLatin1String(t.companionName));
    ASSERT_EQ(schema.columns.size(), t.columns.size());
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const ColumnInfo& c = schema.columns[i];
        SCOPED_TRACE(t.columns[i].field);
        EXPECT_EQ(c.fieldName, QLatin1String(t.columns[i].field));
        EXPECT_EQ(c.sqlName, QLatin1String(t.columns[i].sql));
        // This compares the schema with itself, so it also catches a misspelt SQL name that was
        // copied into the expectation.
        EXPECT_EQ(c.sqlName, snakeCaseOf(c.fieldName)) << "the SQL name is the field name in snake case";
    }
}

TEST_P(StaffPayrollTableSchema, FreshTableHasTheExpectedColumns) {
    const TableExpectation& t = GetParam();
    db->executeScript(t.schema().createStatement());
    const auto info = db->query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QLatin1String(t.sqlName)));
    ASSERT_EQ(info.size(), t.columns.size());
    for (std::size_t i = 0; i < info.size(); ++i) {
        const ExpectedColumn& e = t.columns[i];
        const ResultRow& r = info[i];
        SCOPED_TRACE(e.sql);
        EXPECT_EQ(r.at(1).toText(), QLatin1String(e.sql));
        EXPECT_EQ(r.at(2).toText(), QLatin1String(e.type));
        EXPECT_EQ(r.at(3).integer(), e.notNull ? 1 : 0);
        // SQLite reports a default as its SQL text, quotes included, and NULL when the column has
        // no DEFAULT clause.
        if (e.defaultLiteral) EXPECT_EQ(r.at(4).toText(), QLatin1String(e.defaultLiteral));
        else EXPECT_TRUE(r.at(4).isNull()) << r.at(4).toText().toStdString();
        // The last field is the column's 1-based place in the primary key, or 0 outside it.
        EXPECT_EQ(r.at(5).integer(), e.kind == ExpectedColumn::RowId ? 1 : 0);
    }
}

TEST_P(StaffPayrollTableSchema, CreateStatementText) {
    const TableExpectation& t = GetParam();
    QStringList declarations;
    for (const ExpectedColumn& c : t.columns) declarations << declarationOf(c);
    EXPECT_EQ(t.schema().createStatement(), QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (%2);")
                                                .arg(QLatin1String(t.sqlName), declarations.join(QStringLiteral(", "))));
}

TEST_P(StaffPayrollTableSchema, BusinessKeyIsTheOnlyIndexAndTheOnlyRequiredColumn) {
    const TableExpectation& t = GetParam();
    db->executeScript(t.schema().createStatement());
    const auto indexes = db->query(QStringLiteral("PRAGMA index_list(\"%1\")").arg(QLatin1String(t.sqlName)));
    // An INTEGER PRIMARY KEY is the rowid itself and adds no index, so only the UNIQUE key can
    // account for this one.
    ASSERT_EQ(indexes.size(), 1u) << "no index but the business key's";
    EXPECT_EQ(indexes[0].at(2).integer(), 1) << "unique";
    const auto indexed = db->query(QStringLiteral("PRAGMA index_info(\"%1\")").arg(indexes[0].at(1).toText()));
    // There is one result row per indexed column, so a size of 1 rules out a key combined with the
    // vendor.
    ASSERT_EQ(indexed.size(), 1u);
    EXPECT_EQ(indexed[0].at(2).toText(), QLatin1String(keyOf(t).sql));

    const auto onInsert = validateColumnMap(t.schema(), {}, true);
    ASSERT_EQ(onInsert.size(), 1u);
    EXPECT_EQ(onInsert[0].fieldName, QLatin1String(keyOf(t).field));
    EXPECT_TRUE(validateColumnMap(t.schema(), {}, false).empty());
}

TEST_P(StaffPayrollTableSchema, FlagColumnsHoldOnlyZeroOrOne) {
    const TableExpectation& t = GetParam();
    db->executeScript(t.schema().createStatement());
    const QString key = QLatin1String(keyOf(t).sql);
    int n = 0;
    for (const ExpectedColumn& c : t.columns) {
        if (c.kind != ExpectedColumn::Flag) continue;
        SCOPED_TRACE(c.sql);
        const QString insert =
            QStringLiteral("INSERT INTO \"%1\" (\"%2\", \"%3\") VALUES (?, ?)").arg(QLatin1String(t.sqlName), key, QLatin1String(c.sql));
        try {
            // Each attempt takes a fresh key: the first flag uses F-1 and F-2, the next F-3 and
            // F-4. A repeated key would also fail with code 19 and hide a missing CHECK.
            db->execute(insert, {QStringLiteral("F-%1").arg(++n), 2});
            ADD_FAILURE() << "2 was stored";
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.code(), 19) << e.message().toStdString();
        }
        EXPECT_NO_THROW(db->execute(insert, {QStringLiteral("F-%1").arg(++n), 1}));
    }
    // Without this, a table with no flag columns would pass with nothing tested.
    EXPECT_GT(n, 0) << "every table has flags";
}

TEST_P(StaffPayrollTableSchema, SecondRowWithTheSameKeyIsRefused) {
    const TableExpectation& t = GetParam();
    db->executeScript(t.schema().createStatement());
    const QString insert = QStringLiteral("INSERT INTO \"%1\" (\"%2\", \"vendor_id\") VALUES (?, ?)")
                               .arg(QLatin1String(t.sqlName), QLatin1String(keyOf(t).sql));
    db->execute(insert, {"K-1", "V1"});
    // The vendor differs on purpose, showing that the key is unique over the whole table.
    EXPECT_THROW(db->execute(insert, {"K-1", "V2"}), DatabaseException);
    const auto rows = db->query(QStringLiteral("SELECT \"vendor_id\" FROM \"%1\"").arg(QLatin1String(t.sqlName)));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(0).toText(), QStringLiteral("V1"));
}
