// An index built a short step at a time: with rows written, changed and taken out between the
// steps, a close half-way and a step undone, it ends as the one statement would have made it (the
// engine's own check finds every row's entry and no other), under the same statement in the
// file's schema, nothing of its building left; and every index the opening can leave is of a
// shape the steps build.

#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/core/database.h"
#include "database/daos/background_fill.h"
#include "database/daos/document_series.h"
#include "database/daos/figure_indexes.h"
#include "database/daos/pending_counts.h"
#include "database/index_steps.h"
#include "support/fixtures.h"

namespace {

struct Case {
    const char* what;
    const char* statement;
};

const Case kCases[] = {
    {"columns", "CREATE INDEX IF NOT EXISTS \"idx_items_code\" ON \"items\" (\"code\", \"kind\");"},
    {"an expression among the columns",
     "CREATE INDEX IF NOT EXISTS \"idx_items_live\" ON \"items\" (\"kind\", (CASE WHEN \"is_synced\" = 0 THEN "
     "\"amount\" END), \"code\");"},
    {"the rows of a condition only",
     "CREATE INDEX IF NOT EXISTS \"idx_items_unsynced\" ON \"items\" (\"code\", \"amount\") WHERE \"is_synced\" = 0;"},
};

class IndexStepsTest : public KeyedDatabaseTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        KeyedDatabaseTest::SetUp();
        // Codes missing on some rows, amounts whole on others (kept as integers by the table).
        db->executeScript(QStringLiteral(
            "CREATE TABLE items (id INTEGER PRIMARY KEY, code TEXT, kind INTEGER, amount REAL, is_synced INTEGER);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
            "INSERT INTO items (code, kind, amount, is_synced) SELECT CASE WHEN i % 9 = 0 THEN NULL ELSE 'C' || "
            "(i * 37 % 101) END, i % 4, i * 0.5, i % 3 = 0 FROM n;"));
    }
    index_steps::Shape shape() {
        const std::optional<index_steps::Shape> s = index_steps::shapeOf(QString::fromLatin1(GetParam().statement));
        EXPECT_TRUE(s.has_value());
        return s.value_or(index_steps::Shape{});
    }
    // Steps of a few rows, as on a slow machine.
    static background_fill::Pace smallSteps() {
        background_fill::Pace pace;
        pace.firstRows = 5;
        pace.targetMs = 0;
        return pace;
    }
    // Writes of every kind, on rows the steps have put in and on rows they have not reached.
    void writeBeside(int i) {
        db->execute(QStringLiteral("INSERT INTO items (code, kind, amount, is_synced) VALUES (?, ?, ?, ?)"),
                    {QStringLiteral("N%1").arg(i), qint64(i % 4), 2.0 * i, qint64(i % 2)});
        db->execute(
            QStringLiteral("UPDATE items SET code = 'M' || id, amount = amount + 1.5, is_synced = 1 - is_synced "
                           "WHERE id IN (?, ?)"),
            {qint64(3 + i), qint64(390 - i)});
        db->execute(QStringLiteral("DELETE FROM items WHERE id IN (?, ?)"), {qint64(20 + 2 * i), qint64(380 - 2 * i)});
        db->execute(QStringLiteral("UPDATE items SET id = -id WHERE id = ?"), {qint64(200 + i)});
    }
    QString stored(const QString& name) {
        return db
            ->queryScalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"), {name})
            .toText();
    }
    std::string check() { return db->queryScalar(QStringLiteral("PRAGMA integrity_check")).toText().toStdString(); }
    qint64 leftovers() {
        return db->queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE '%\\_building%' "
                                              "ESCAPE '\\'"))
                   .integer() +
               db->queryScalar(QStringLiteral("SELECT count(*) FROM store_fill_progress")).integer();
    }
};

TEST_P(IndexStepsTest, BuiltInStepsBesideWritesAndAClosePartWayItEndsAsTheOneStatementMakesIt) {
    const index_steps::Shape s = shape();
    background_fill::Pace pace = smallSteps();
    int steps = 0;
    for (background_fill::StepDone done; !done.finished; ++steps) {
        ASSERT_LT(steps, 1000) << "the build does not end";
        if (steps == 12) {
            // A step undone with what it was part of, then a close: the next steps go on.
            EXPECT_THROW(db->transaction([&] {
                index_steps::step(*db, s, pace);
                throw std::runtime_error("killed");
            }),
                         std::runtime_error);
            reopen();
        }
        done = index_steps::step(*db, s, pace);
        ASSERT_TRUE(done.worked);
        ASSERT_FALSE(db->inTransaction());
        if (steps < 40) writeBeside(steps);
    }
    EXPECT_GT(steps, 20) << "built in a few steps only: the case shows nothing";
    EXPECT_EQ(check(), "ok");
    EXPECT_EQ(leftovers(), 0);
    EXPECT_FALSE(index_steps::step(*db, s, pace).worked) << "a built index built again";

    // The connection writes through the index from the hand-over on, as does another one.
    writeBeside(60);
    const std::unique_ptr<Database> other = Database::open(databasePath(), kTestPassphrase);
    other->execute(QStringLiteral("INSERT INTO items (code, kind, amount, is_synced) VALUES ('Z1', 1, 3, 0)"));
    EXPECT_EQ(check(), "ok");
    EXPECT_EQ(other
                  ->queryScalar(QStringLiteral("SELECT count(*) FROM items INDEXED BY \"") + s.name +
                                QStringLiteral("\" WHERE code = 'Z1'") +
                                (s.condition.isEmpty() ? QString() : QStringLiteral(" AND ") + s.condition))
                  .integer(),
              1);

    // Under the very statement the engine keeps for the index made in one go.
    const QString stepped = stored(s.name);
    db->executeScript(QStringLiteral("DROP INDEX \"") + s.name + QStringLiteral("\";") +
                      QString::fromLatin1(GetParam().statement));
    EXPECT_EQ(stepped.toStdString(), stored(s.name).toStdString());
}

TEST_P(IndexStepsTest, EachStepUndoneOnceLeavesTheConnectionWritingAsTheFileHoldsIt) {
    // The hand-over among them: undone, the connection must know the copy's index as the copy's
    // again, and the table without it, or the writes after it would reach the wrong tree.
    const index_steps::Shape s = shape();
    background_fill::Pace pace = smallSteps();
    int steps = 0;
    for (background_fill::StepDone done; !done.finished; ++steps) {
        ASSERT_LT(steps, 1000) << "the build does not end";
        EXPECT_THROW(db->transaction([&] {
            index_steps::step(*db, s, pace);
            throw std::runtime_error("undone");
        }),
                     std::runtime_error);
        writeBeside(steps % 40);
        ASSERT_EQ(check(), "ok") << "after undoing step " << steps;
        done = index_steps::step(*db, s, pace);
        ASSERT_TRUE(done.worked);
    }
    writeBeside(61);
    EXPECT_EQ(leftovers(), 0);
    reopen();
    EXPECT_EQ(check(), "ok");
    EXPECT_EQ(db->queryScalar(QStringLiteral("SELECT count(*) FROM items INDEXED BY \"") + s.name +
                              QStringLiteral("\" WHERE code = 'N61'") +
                              (s.condition.isEmpty() ? QString() : QStringLiteral(" AND ") + s.condition))
                  .integer(),
              db->queryScalar(QStringLiteral("SELECT count(*) FROM items NOT INDEXED WHERE code = 'N61'") +
                              (s.condition.isEmpty() ? QString() : QStringLiteral(" AND ") + s.condition))
                  .integer());
}

TEST_P(IndexStepsTest, AnIndexMadeWholeMeanwhileEndsTheBuildWithoutASecondOne) {
    const index_steps::Shape s = shape();
    background_fill::Pace pace = smallSteps();
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(index_steps::step(*db, s, pace).worked);
    ASSERT_TRUE(index_steps::underWay(*db, s.name));
    db->executeScript(QString::fromLatin1(GetParam().statement));
    int steps = 0;
    for (background_fill::StepDone done; !done.finished; ++steps) {
        ASSERT_LT(steps, 1000);
        done = index_steps::step(*db, s, pace);
        writeBeside(steps);
    }
    EXPECT_EQ(check(), "ok");
    EXPECT_EQ(leftovers(), 0);
    EXPECT_EQ(db->queryScalar(
                    QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'items'"))
                  .integer(),
              1);
}

INSTANTIATE_TEST_SUITE_P(Shapes, IndexStepsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             QString name = QString::fromLatin1(info.param.what);
                             name.replace(u' ', u'_');
                             return name.toStdString();
                         });

TEST(IndexStepsShapes, EveryIndexTheOpeningMakesIsOneTheStepsBuild) {
    QString script = figure_indexes::script() + document_series::indexScript() + pending_counts::indexScript();
    for (const TableSchema* table : AppDatabase::allTables())
        for (const QString& statement : table->createIndexStatements()) script += statement + u'\n';
    int read = 0;
    for (const QString& statement : script.split(u'\n', Qt::SkipEmptyParts)) {
        SCOPED_TRACE(statement.toStdString());
        const std::optional<index_steps::Shape> s = index_steps::shapeOf(statement);
        ASSERT_TRUE(s.has_value());
        EXPECT_FALSE(s->keys.isEmpty());
        EXPECT_TRUE(statement.contains(s->storedSql.mid(13))) << s->storedSql.toStdString();
        ++read;
    }
    EXPECT_GT(read, 10);
    EXPECT_FALSE(index_steps::shapeOf(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"u\" ON \"t\" (\"a\");")));
    EXPECT_FALSE(index_steps::shapeOf(QStringLiteral("CREATE INDEX IF NOT EXISTS \"d\" ON \"t\" (\"a\" DESC);")));
}

} // namespace
