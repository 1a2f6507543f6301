#include "support/table_shape.h"

#include <map>

namespace table_shape {

namespace {

// Builds one column's part of the create statement. The result is compared as text, so spacing and
// order count: a required flag "paid" of type INTEGER with default 0 gives "paid" INTEGER NOT NULL
// DEFAULT 0 CHECK ("paid" IN (0, 1)).
QString declarationOf(const Column& c) {
    QString out = QStringLiteral("\"%1\" %2 %3")
                      .arg(QString::fromUtf8(c.sqlName), QString::fromUtf8(c.type),
                           c.notNull ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"));
    if (c.dflt) out += QStringLiteral(" DEFAULT ") + QString::fromUtf8(c.dflt);
    switch (c.kind) {
    case Column::RowId: out += QStringLiteral(" PRIMARY KEY AUTOINCREMENT"); break;
    case Column::Key: out += QStringLiteral(" UNIQUE"); break;
    case Column::Flag: out += QStringLiteral(" CHECK (\"%1\" IN (0, 1))").arg(QString::fromUtf8(c.sqlName)); break;
    case Column::Plain: break;
    }
    return out;
}

// An insert must name a column that refuses NULL and has no default to fall back on. The row id is
// left out because SQLite assigns it.
bool requiredOnInsert(const Column& c) { return c.notNull && !c.dflt && c.kind != Column::RowId; }

void create(Database& db, const Table& table) { db.executeScript(table.schema.createStatement()); }

// Column sets as "a, b" texts, which a failing comparison prints legibly.
std::vector<std::string> readable(const std::vector<QStringList>& sets) {
    std::vector<std::string> out;
    for (const QStringList& set : sets) out.push_back(set.join(QStringLiteral(", ")).toStdString());
    return out;
}

} // namespace

QString createStatementOf(const Table& table) {
    QStringList parts;
    for (const Column& c : table.columns) parts << declarationOf(c);
    // Keys over several columns follow all the columns as table constraints, so {a, b} becomes
    // UNIQUE ("a", "b").
    for (const QStringList& key : table.uniqueKeys) {
        QStringList quoted;
        for (const QString& name : key) quoted << u'"' + name + u'"';
        parts << QStringLiteral("UNIQUE (") + quoted.join(QStringLiteral(", ")) + u')';
    }
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (%2);")
        .arg(table.schema.sqlName, parts.join(QStringLiteral(", ")));
}

std::vector<QStringList> uniqueIndexes(Database& db, const QString& table) {
    // Auto-index names number the constraints in the order they are declared; the map sorts by name.
    std::map<QString, QStringList> byName;
    for (const ResultRow& index : db.query(QStringLiteral("PRAGMA index_list(\"%1\")").arg(table))) {
        const QString name = index.find(QStringLiteral("name"))->text();
        EXPECT_EQ(index.find(QStringLiteral("unique"))->integer(), 1) << name.toStdString();
        // Origin "u" marks an index SQLite made for a UNIQUE constraint; one made by CREATE INDEX
        // has "c" and fails here.
        EXPECT_EQ(index.find(QStringLiteral("origin"))->text(), QStringLiteral("u")) << name.toStdString();
        QStringList columns;
        for (const ResultRow& c : db.query(QStringLiteral("PRAGMA index_info(\"%1\")").arg(name)))
            columns << c.find(QStringLiteral("name"))->text();
        byName[name] = columns;
    }
    std::vector<QStringList> sets;
    int n = 0;
    for (const auto& [name, columns] : byName) {
        // The numbers must run from 1 without a gap, which ties each set's place in the result to
        // its place in the declaration.
        EXPECT_EQ(name.toStdString(), QStringLiteral("sqlite_autoindex_%1_%2").arg(table).arg(++n).toStdString());
        sets.push_back(columns);
    }
    return sets;
}

void expectCreateText(const Table& table) {
    SCOPED_TRACE(table.schema.sqlName.toStdString());
    EXPECT_EQ(table.schema.createStatement().toStdString(), createStatementOf(table).toStdString());
}

void expectColumns(Database& db, const Table& table) {
    const TableSchema& schema = table.schema;
    SCOPED_TRACE(schema.sqlName.toStdString());
    create(db, table);
    const auto info = db.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(schema.sqlName));
    // Both sizes are asserted before the loop, which uses one index for all three lists.
    ASSERT_EQ(info.size(), table.columns.size());
    ASSERT_EQ(schema.columns.size(), table.columns.size());
    for (std::size_t i = 0; i < info.size(); ++i) {
        const Column& want = table.columns[i];
        const ResultRow& got = info[i];
        SCOPED_TRACE(want.sqlName);
        EXPECT_EQ(got.find(QStringLiteral("name"))->text().toStdString(), want.sqlName);
        EXPECT_EQ(schema.columns[i].sqlName.toStdString(), want.sqlName);
        // A description without a field name leaves the schema's field name unchecked.
        if (want.fieldName) {
            EXPECT_EQ(schema.columns[i].fieldName.toStdString(), want.fieldName);
        }
        EXPECT_EQ(got.find(QStringLiteral("type"))->text().toStdString(), want.type);
        EXPECT_EQ(got.find(QStringLiteral("notnull"))->integer(), want.notNull ? 1 : 0);
        // SQLite reports a default as its SQL source text, so a text default is compared with its
        // quotes, and NULL means that none was declared.
        const SqlValue* dflt = got.find(QStringLiteral("dflt_value"));
        if (want.dflt) {
            ASSERT_FALSE(dflt->isNull());
            EXPECT_EQ(dflt->toText().toStdString(), want.dflt);
        } else {
            EXPECT_TRUE(dflt->isNull()) << dflt->toText().toStdString();
        }
        EXPECT_EQ(got.find(QStringLiteral("pk"))->integer(), want.kind == Column::RowId ? 1 : 0);
    }
}

void expectUniqueIndexes(Database& db, const Table& table) {
    SCOPED_TRACE(table.schema.sqlName.toStdString());
    create(db, table);
    // Single-column keys come first, then the table's own, because that is the order in which the
    // statement declares them. The row id adds nothing, since an INTEGER PRIMARY KEY has no index
    // of its own.
    std::vector<QStringList> expected;
    for (const Column& c : table.columns)
        if (c.kind == Column::Key) expected.push_back({QString::fromUtf8(c.sqlName)});
    expected.insert(expected.end(), table.uniqueKeys.begin(), table.uniqueKeys.end());
    EXPECT_EQ(readable(uniqueIndexes(db, table.schema.sqlName)), readable(expected));
}

void expectRequiredOnInsert(const Table& table) {
    SCOPED_TRACE(table.schema.sqlName.toStdString());
    ASSERT_EQ(table.schema.columns.size(), table.columns.size());
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        SCOPED_TRACE(table.columns[i].sqlName);
        EXPECT_EQ(table.schema.columns[i].requiredOnInsert, requiredOnInsert(table.columns[i]));
    }
}

// Proves the flag checks by writing: it inserts one row with just the required columns, then tries
// 2 and 1 in each flag. A table with flags needs its row id to be called "id", as the updates find
// the row by it.
void expectFlagChecks(Database& db, const Table& table) {
    const TableSchema& schema = table.schema;
    SCOPED_TRACE(schema.sqlName.toStdString());
    create(db, table);
    QStringList quoted, marks;
    SqlParams values;
    for (const Column& c : table.columns) {
        if (!requiredOnInsert(c)) continue;
        quoted << u'"' + QString::fromUtf8(c.sqlName) + u'"';
        marks << QStringLiteral("?");
        // The text "1" serves for every required column; in a flag with integer affinity SQLite
        // turns it into the number 1, which the check accepts.
        values.push_back(SqlValue(QStringLiteral("1")));
    }
    // SQL has no empty column list, so a table without required columns needs the DEFAULT VALUES
    // form.
    const QString insert = quoted.isEmpty() ? QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(schema.sqlName)
                                            : QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                                  .arg(schema.sqlName, quoted.join(u','), marks.join(u','));
    const qint64 id = db.execute(insert, values).lastInsertRowId;
    for (const Column& c : table.columns) {
        if (c.kind != Column::Flag) continue;
        SCOPED_TRACE(c.sqlName);
        const QString set = QStringLiteral("UPDATE \"%1\" SET \"%2\" = ? WHERE \"id\" = ?")
                                .arg(schema.sqlName, QString::fromUtf8(c.sqlName));
        try {
            db.execute(set, {SqlValue(2), SqlValue(id)});
            ADD_FAILURE() << "2 was stored";
        } catch (const DatabaseException& e) {
            // The code is compared so that an error of another kind, such as bad SQL, does not
            // pass for the check refusing the value.
            EXPECT_EQ(e.code(), DatabaseException::kConstraint) << e.message().toStdString();
        }
        // One changed row shows that the check lets a valid value through and that the update
        // reached the inserted row.
        EXPECT_EQ(db.execute(set, {SqlValue(1), SqlValue(id)}).changes, 1);
    }
    // Empties the table, so the trial row does not clash with later inserts on the same database.
    db.execute(QStringLiteral("DELETE FROM \"%1\"").arg(schema.sqlName));
}

// An ASSERT that fails in one check leaves only that function, so the remaining checks still run
// and report.
void expectShape(Database& db, const Table& table) {
    expectCreateText(table);
    expectColumns(db, table);
    expectUniqueIndexes(db, table);
    expectRequiredOnInsert(table);
    expectFlagChecks(db, table);
}

std::string tableLabel(const ::testing::TestParamInfo<TableCase>& info) { return info.param.label; }

qint64 rowCount(Database& db, const QString& table) {
    // A table name cannot be bound as a parameter, so it goes into the SQL text and must hold no
    // double quote.
    return db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).integer();
}

} // namespace table_shape
