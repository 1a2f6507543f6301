// The connection and the statements over declared tables, against a real keyed database.

#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

#include "database/core/table_ops.h"
#include "database/core/text_pool.h"
#include "support/fixtures.h"
#include "database/core/sample_tables.h"

namespace {

// Extends the base fixture's keyed database with the two sample tables and a change listener. The
// tests then drive `db` through the statement helpers in `sql` and check three things: the rows
// stored, the exceptions thrown and the change sets collected in `notifications`.
class SqlLayerTest : public KeyedDatabaseTest {
protected:
    // The base SetUp has to run first because the lines below already use `db`. The listener is
    // added after the tables exist, so a test starts with an empty `notifications`.
    void SetUp() override {
        KeyedDatabaseTest::SetUp();
        db->executeScript(GadgetRow::schema().createStatement() + GadgetPartRow::schema().createStatement());
        // The lambda captures `this` and appends to a member. The returned id is kept so that a
        // test can take the listener off again. Nothing else here registers it, so a test that
        // resets or reopens `db` should not count on notifications afterwards.
        m_listener = db->addChangeListener([this](const TableChangeSet& changes) { notifications.push_back(changes); });
    }

    // Sets only the business key and a vendor. The other fields stay absent, so an insert takes
    // their defaults and an update leaves their columns alone. Several tests filter on the fixed
    // vendor V1.
    static GadgetsCompanion gadget(const QString& id) {
        GadgetsCompanion c;
        c.gadgetId = id;
        c.vendorId = QStringLiteral("V1");
        return c;
    }

    // Gives an empty optional when no row has the id. The single-row read throws on a second
    // match, but gadget_id is UNIQUE, so that cannot happen here.
    std::optional<GadgetRow> find(const QString& id) {
        return sql::selectSingle<GadgetRow>(*db, QStringLiteral("WHERE \"gadget_id\" = ?"), {id});
    }

    // The table name is put into the SQL text because a placeholder can stand for a value but not
    // for an identifier. Pass plain literal names only.
    int count(const QString& table) {
        return int(db->queryScalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).integer());
    }

    // Holds one entry per announcement, not per write: a transaction's changes arrive together as
    // a single set. Tests that count entries clear it first.
    std::vector<TableChangeSet> notifications;
    int m_listener = 0;
};

// The row inserted first is the control: after both failed opens, the right key must still find
// exactly one row, so a refused open has not damaged the file.
TEST_F(SqlLayerTest, WrongKeyFailsAtTheProbeAndPlainOpenSeesNoSchema) {
    sql::insert(*db, gadget(QStringLiteral("G1")));
    db.reset();
    try {
        Database::open(databasePath(), QStringLiteral("not-the-key"));
        FAIL() << "a wrong key must not open";
    } catch (const DatabaseException& e) {
        // SQLite answers SQLITE_NOTADB when the file's content does not read as a database, which
        // is how a wrong key shows itself. The key is not reported as wrong in so many words.
        EXPECT_EQ(e.code(), SQLITE_NOTADB);
        EXPECT_FALSE(e.message().contains(QStringLiteral("not-the-key"))) << "the key never appears in errors";
    }
    EXPECT_THROW(Database::open(databasePath()), DatabaseException) << "without a key the file is not a database";
    reopen();
    EXPECT_EQ(count(QStringLiteral("gadgets")), 1);
}

// The engine's count of its memory is one lock every allocation of every connection takes: off,
// a counter's statements never queue behind a long report's on another thread.
TEST_F(SqlLayerTest, TheEngineKeepsNoProcessWideCountOfItsMemory) {
    // The inserts and the count make the engine allocate memory, so the zeros below mean that
    // counting is off and not that nothing was allocated.
    for (int i = 0; i < 50; ++i) sql::insert(*db, gadget(QStringLiteral("G%1").arg(i)));
    EXPECT_EQ(count(QStringLiteral("gadgets")), 50);
    EXPECT_EQ(sqlite3_memory_used(), 0);
    // The argument 0 reads the high-water mark without resetting it.
    EXPECT_EQ(sqlite3_memory_highwater(0), 0);
}

// A companion field has three states: absent, present with null, and present with a value. An
// insert turns absent into the column default, while an update turns it into "leave the column as
// it is".
TEST_F(SqlLayerTest, AbsentTakesTheDefaultAndPresentNullWritesNull) {
    GadgetsCompanion c = gadget(QStringLiteral("G1"));
    c.name = QStringLiteral("Strip");
    c.weight = 2.5;
    // The insert returns the new row id, which the updates below use in their WHERE clause.
    const qint64 id = sql::insert(*db, c);
    EXPECT_GT(id, 0);
    auto row = find(QStringLiteral("G1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->quantity, 0) << "absent columns take their declared default";
    EXPECT_EQ(row->createdAt.toMSecsSinceEpoch(), 0);
    EXPECT_EQ(row->status, GadgetStatus::draft);

    GadgetsCompanion u;
    u.name = std::optional<QString>(); // present null: clears
    u.quantity = qint64(7);            // weight stays absent: kept
    // The returned 1 is the number of rows changed. Only name and quantity are written, so the
    // weight of 2.5 must survive.
    EXPECT_EQ(sql::update(*db, u, QStringLiteral("\"id\" = ?"), {id}), 1);
    row = find(QStringLiteral("G1"));
    EXPECT_FALSE(row->name.has_value());
    ASSERT_TRUE(row->weight.has_value());
    EXPECT_EQ(*row->weight, 2.5);
    EXPECT_EQ(row->quantity, 7);

    // A row record never clears: its empty optional fields are left out of the update.
    GadgetRow asRow = *row;
    // In a row record an empty optional counts as absent, not as null. The stored weight therefore
    // stays, and clearing a column takes a companion with a present null, as above.
    asRow.weight = std::nullopt;
    asRow.quantity = 8;
    sql::update(*db, asRow, QStringLiteral("\"id\" = ?"), {id});
    row = find(QStringLiteral("G1"));
    EXPECT_EQ(row->quantity, 8);
    EXPECT_TRUE(row->weight.has_value());

    // Forgets the announcements of the earlier writes, so the check below concerns the empty
    // update alone.
    notifications.clear();
    // The row id does match a row, yet the result is 0: with no present field there is no column
    // to set.
    EXPECT_EQ(sql::update(*db, GadgetsCompanion(), QStringLiteral("\"id\" = ?"), {id}), 0);
    EXPECT_TRUE(notifications.empty()) << "an empty update sends nothing and announces nothing";
}

// A row read in place, with or without a text pool, holds what the labelled reader makes of the
// same stored values, and fails where it fails: stored kinds other than the column's go through
// the column's own conversion.
TEST_F(SqlLayerTest, RowsReadInPlaceAgreeWithTheLabelledReader) {
    // One value to store in one column. When `fails` is set, the labelled reader and both in-place
    // reads must all throw; otherwise all of them must give the same row.
    struct Case {
        const char* column;
        SqlValue stored;
        bool fails;
    };
    // Several cases sit on both sides of a limit: status 2 is read and 3 is refused, and
    // 8640000000000000 milliseconds is the last date accepted while one more is refused. Others
    // store a kind that differs from the column's, such as the number 15 in vendor_id or the text
    // "12abc" in quantity.
    const std::vector<Case> cases = {
        {"quantity", -2.9, false},
        {"quantity", "12abc", true},
        {"weight", SqlValue(), false},
        {"price", 7, false},
        {"price", "7.5x", true},
        {"is_synced", 1, false},
        {"vendor_id", 15, false},
        {"vendor_id", 1.25, false},
        {"vendor_id", "", false},
        {"name", QStringLiteral("Ça €"), false},
        {"weight", 3, false},
        {"status", 2, false},
        {"status", 3, true},
        {"status", 1.0, false},
        {"created_at", 8640000000000000LL, false},
        {"created_at", 8640000000000001LL, true},
        {"created_at", 1500.75, false},
        {"deleted_at", 1000, false},
        {"deleted_at", "soon", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.stored.toText().toStdString());
        // Each case needs the table to hold exactly one row, because both readers below take the
        // front row without looking for a key.
        db->execute(QStringLiteral("DELETE FROM gadgets"));
        sql::insert(*db, gadget(QStringLiteral("G1")));
        // The column's affinity may still turn the value; both readers see what was stored.
        db->execute(QStringLiteral("UPDATE gadgets SET \"%1\" = ?").arg(QString::fromLatin1(c.column)), {c.stored});
        const ResultRow labelled = db->query(QStringLiteral("SELECT * FROM gadgets")).front();
        TextPool texts;
        // Reads the row by column position, which works because the select is built from the same
        // schema that `readInOrder` follows. A conversion failure leaves through the callback as
        // an exception, so `front()` is reached only with a row present.
        const auto inPlace = [&](TextPool* pool) {
            std::vector<GadgetRow> rows;
            sql::selectRowsEach(*db, GadgetRow::schema(), QString(), {},
                                [&](const RowView& r) { rows.push_back(GadgetRow::readInOrder(r, pool)); });
            return rows.front();
        };
        if (c.fails) {
            EXPECT_THROW(GadgetsTable().map(labelled), RowReadException);
            EXPECT_THROW(inPlace(nullptr), RowReadException);
            EXPECT_THROW(inPlace(&texts), RowReadException);
            continue;
        }
        const GadgetRow expected = GadgetsTable().map(labelled);
        // The pool is passed twice on purpose. The second read runs with a pool that has already
        // served the first, so a result that depended on the pool's earlier content would show up
        // here.
        for (TextPool* pool : {static_cast<TextPool*>(nullptr), &texts, &texts}) {
            const GadgetRow read = inPlace(pool);
            EXPECT_EQ(read, expected) << read.toString().toStdString() << "\n" << expected.toString().toStdString();
            // QDateTime compares instants, so two equal values can still differ in time spec. That
            // is why local time is checked separately.
            EXPECT_EQ(read.createdAt.timeSpec(), Qt::LocalTime);
            // Qt treats a null QString and an empty one as equal, so the row comparison cannot
            // tell them apart. The case that stores an empty vendor_id needs this extra check.
            EXPECT_EQ(read.vendorId.isNull(), expected.vendorId.isNull());
        }
    }
}

TEST_F(SqlLayerTest, InsertWithoutKeyIsRefusedBeforeAnySql) {
    GadgetsCompanion c;
    c.vendorId = QStringLiteral("V1");
    // A vendor alone is not enough: gadget_id has no default to fall back on, so the record is
    // refused with InvalidDataException and not with an error from the engine.
    EXPECT_THROW(sql::insert(*db, c), InvalidDataException);
    EXPECT_EQ(count(QStringLiteral("gadgets")), 0);
    EXPECT_GT(sql::insert(*db, GadgetPartsCompanion()), 0) << "a table with no required column takes DEFAULT VALUES";
    const auto parts = sql::select<GadgetPartRow>(*db);
    ASSERT_EQ(parts.size(), 1u);
    // The declared default contains an apostrophe, so this also proves that it is quoted correctly
    // in the generated CREATE TABLE text.
    EXPECT_EQ(parts[0].label, QStringLiteral("it's"));
}

TEST_F(SqlLayerTest, DatesStoreFloorMillisecondsAndSecondsColumnsWholeSeconds) {
    GadgetsCompanion c = gadget(QStringLiteral("G1"));
    // One millisecond before the epoch must be stored as -1. Going through whole seconds with
    // rounding toward zero would give 0.
    c.createdAt = QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC);
    c.deletedAt = std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(1700000000123LL));
    sql::insert(*db, c);
    EXPECT_EQ(db->queryScalar(QStringLiteral("SELECT created_at FROM gadgets")).integer(), -1);
    EXPECT_EQ(db->queryScalar(QStringLiteral("SELECT deleted_at FROM gadgets")).integer(), 1700000000123LL);

    GadgetPartsCompanion p;
    // The seconds column drops the fraction: 1700000000999 ms is stored as 1700000000 and reads
    // back as 1700000000000 ms, so 999 ms are lost for good.
    p.scannedAt = QDateTime::fromMSecsSinceEpoch(1700000000999LL);
    sql::insert(*db, p);
    EXPECT_EQ(db->queryScalar(QStringLiteral("SELECT scanned_at FROM gadget_parts")).integer(), 1700000000LL);
    EXPECT_EQ(sql::select<GadgetPartRow>(*db).front().scannedAt.toMSecsSinceEpoch(), 1700000000000LL);
}

// A transaction opened inside another one acts as a savepoint. The UNIQUE clash undoes inner-1
// too, although its own insert succeeded. The exception is caught within the outer body, which
// goes on and commits outer-1 and outer-2.
TEST_F(SqlLayerTest, FailingSavepointKeepsOnlyTheOuterWrites) {
    db->transaction([&] {
        sql::insert(*db, gadget(QStringLiteral("outer-1")));
        EXPECT_THROW(db->transaction([&] {
            sql::insert(*db, gadget(QStringLiteral("inner-1")));
            sql::insert(*db, gadget(QStringLiteral("outer-1"))); // UNIQUE clash
        }),
                     DatabaseException);
        sql::insert(*db, gadget(QStringLiteral("outer-2")));
    });
    EXPECT_TRUE(find(QStringLiteral("outer-1")));
    EXPECT_TRUE(find(QStringLiteral("outer-2")));
    EXPECT_FALSE(find(QStringLiteral("inner-1")));
    EXPECT_FALSE(db->inTransaction());
}

// Inside `allOrNothing` a nested `transaction` makes no savepoint of its own but joins the body.
// If it fails and the exception is caught, its writes are still there, so whatever encloses it
// must not commit. An explicit `savepoint` is the way to undo one part and carry on.
TEST_F(SqlLayerTest, AWholeBodyUndoesAFailedPartOnlyThroughASavepoint) {
    // A savepoint inside a whole body still undoes itself alone, and a part without one that fails
    // inside it is undone with it.
    db->allOrNothing([&] {
        sql::insert(*db, gadget(QStringLiteral("outer-1")));
        // The inner clash is caught, so this body ends normally, and still the savepoint throws.
        // It takes posting-1 and inner-1 with it, while outer-1 stays and the body can go on to
        // write outer-2.
        EXPECT_THROW(db->savepoint([&] {
            sql::insert(*db, gadget(QStringLiteral("posting-1")));
            EXPECT_THROW(db->transaction([&] {
                sql::insert(*db, gadget(QStringLiteral("inner-1")));
                sql::insert(*db, gadget(QStringLiteral("outer-1"))); // UNIQUE clash
            }),
                         DatabaseException);
        }),
                     DatabaseException)
            << "a savepoint whose part failed and left its writes cannot commit";
        sql::insert(*db, gadget(QStringLiteral("outer-2")));
    });
    EXPECT_TRUE(find(QStringLiteral("outer-1")));
    EXPECT_TRUE(find(QStringLiteral("outer-2")));
    EXPECT_FALSE(find(QStringLiteral("posting-1")));
    EXPECT_FALSE(find(QStringLiteral("inner-1")));

    // A failed part caught and gone on from without a savepoint: the body cannot commit any of it.
    notifications.clear();
    // G2's failure is swallowed and G3 is attempted afterwards, but none of G1, G2 and G3 may
    // remain. The test accepts the exception from either the later part or the commit.
    EXPECT_THROW(db->allOrNothing([&] {
        sql::insert(*db, gadget(QStringLiteral("G1")));
        try {
            db->transaction([&] {
                sql::insert(*db, gadget(QStringLiteral("G2")));
                throw AppException(QStringLiteral("stop"));
            });
        } catch (const AppException&) {
        }
        db->transaction([&] { sql::insert(*db, gadget(QStringLiteral("G3"))); });
    }),
                 DatabaseException);
    EXPECT_FALSE(find(QStringLiteral("G1")));
    EXPECT_FALSE(find(QStringLiteral("G2")));
    EXPECT_FALSE(find(QStringLiteral("G3")));
    EXPECT_FALSE(db->inTransaction());
    EXPECT_TRUE(notifications.empty());

    // Inside another transaction a whole body is a savepoint of its own, and the connection is fine after.
    db->transaction([&] {
        sql::insert(*db, gadget(QStringLiteral("kept")));
        EXPECT_THROW(db->allOrNothing([&] {
            sql::insert(*db, gadget(QStringLiteral("undone")));
            // Clashes with the row the enclosing transaction has just written. Nobody catches it
            // inside the whole body, so it leaves that body and undoes the row "undone", while the
            // enclosing transaction still commits "kept".
            db->transaction([&] { sql::insert(*db, gadget(QStringLiteral("kept"))); }); // UNIQUE clash
        }),
                     DatabaseException);
    });
    EXPECT_TRUE(find(QStringLiteral("kept")));
    EXPECT_FALSE(find(QStringLiteral("undone")));
}

TEST_F(SqlLayerTest, ThrowingBodyRollsBackEverythingAndRethrows) {
    EXPECT_THROW(db->transaction([&] {
        sql::insert(*db, gadget(QStringLiteral("G1")));
        // This inner transaction has finished successfully before the throw. Its write is still
        // undone, because an inner commit is final only once the outermost one is.
        db->transaction([&] { sql::insert(*db, GadgetPartsCompanion()); });
        throw AppException(QStringLiteral("stop"));
    }),
                 AppException);
    EXPECT_EQ(count(QStringLiteral("gadgets")), 0);
    EXPECT_EQ(count(QStringLiteral("gadget_parts")), 0);
    EXPECT_TRUE(notifications.empty());
}

TEST_F(SqlLayerTest, AfterCommitWorkRunsOnceAfterTheOutermostCommitAndIsDroppedOnRollback) {
    QStringList ran;
    // Outside a transaction it runs at once.
    db->afterCommit([&] { ran << QStringLiteral("now"); });
    EXPECT_EQ(ran, QStringList{QStringLiteral("now")});
    ran.clear();

    db->transaction([&] {
        // Registered before the insert below, yet it counts one row: the work runs after the
        // commit, not at the point where it is handed over.
        db->afterCommit([&] {
            // The connection is free again and the write is visible.
            EXPECT_FALSE(db->inTransaction());
            ran << QStringLiteral("outer:") + QString::number(count(QStringLiteral("gadgets")));
        });
        db->transaction([&] { db->afterCommit([&] { ran << QStringLiteral("kept savepoint"); }); });
        EXPECT_THROW(db->transaction([&] {
            db->afterCommit([&] { ran << QStringLiteral("rolled-back savepoint"); });
            throw AppException(QStringLiteral("stop"));
        }),
                     AppException);
        // A piece that throws must neither stop the pieces after it nor make `transaction` throw,
        // since the data is already committed by then.
        db->afterCommit([] { throw std::runtime_error("a failing piece"); });
        db->afterCommit([&] { ran << QStringLiteral("last"); });
        sql::insert(*db, gadget(QStringLiteral("G1")));
        EXPECT_TRUE(ran.isEmpty());
    });
    // Pieces run in the order they were handed over. The one from the rolled-back savepoint is
    // missing, and the one from the kept savepoint waited for the outermost commit.
    EXPECT_EQ(ran, (QStringList{QStringLiteral("outer:1"), QStringLiteral("kept savepoint"), QStringLiteral("last")}));

    ran.clear();
    EXPECT_THROW(db->transaction([&] {
        db->afterCommit([&] { ran << QStringLiteral("never"); });
        throw AppException(QStringLiteral("stop"));
    }),
                 AppException);
    // An empty transaction that commits shows that the dropped piece was really discarded and does
    // not wait for the next commit.
    db->transaction([] {});
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(SqlLayerTest, NotificationsFireOncePerCommitNamingEachTableOnce) {
    db->transaction([&] {
        sql::insert(*db, gadget(QStringLiteral("G1")));
        sql::insert(*db, gadget(QStringLiteral("G2")));
        sql::update(*db, gadget(QStringLiteral("G2")), QStringLiteral("\"gadget_id\" = ?"), {"G2"});
        db->transaction([&] { sql::insert(*db, GadgetPartsCompanion()); });
        EXPECT_THROW(db->transaction([&] {
            // This delete does run, but its savepoint is rolled back, so the announcement for
            // gadget_parts must carry no Delete.
            sql::deleteRows(*db, GadgetPartRow::schema(), QString(), {});
            throw AppException(QStringLiteral("undo"));
        }),
                     AppException);
        sql::update(*db, gadget(QStringLiteral("none")), QStringLiteral("\"gadget_id\" = ?"), {"missing"});
        EXPECT_TRUE(notifications.empty()) << "nothing is announced before the commit";
    });
    ASSERT_EQ(notifications.size(), 1u);
    // A reference into `notifications`, so it must not be used after the vector is cleared below.
    const TableChangeSet& set = notifications.front();
    // Five writes were kept or attempted outside the undone savepoint, yet there are two entries:
    // changes are merged per table, with insert and update on gadgets combined in one.
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].table, QStringLiteral("gadgets"));
    EXPECT_TRUE(set[0].has(ChangeKind::Insert));
    EXPECT_TRUE(set[0].has(ChangeKind::Update));
    EXPECT_EQ(set[1].table, QStringLiteral("gadget_parts"));
    EXPECT_FALSE(set[1].has(ChangeKind::Delete)) << "a rolled-back savepoint's writes are not announced";

    notifications.clear();
    sql::insert(*db, gadget(QStringLiteral("G3")));
    ASSERT_EQ(notifications.size(), 1u) << "a write outside a transaction is announced at once";
    db->executeScript(QStringLiteral("INSERT INTO gadgets (gadget_id) VALUES ('raw');"));
    EXPECT_EQ(notifications.size(), 1u) << "raw SQL text announces nothing";

    db->removeChangeListener(m_listener);
    sql::insert(*db, gadget(QStringLiteral("G4")));
    EXPECT_EQ(notifications.size(), 1u);
}

TEST_F(SqlLayerTest, UpsertByRowIdUpdatesPresentColumnsAndKeepsTheRow) {
    GadgetsCompanion first = gadget(QStringLiteral("G1"));
    first.name = QStringLiteral("Syrup");
    first.quantity = qint64(4);
    // With no row id in the record this is a plain insert, and the id it returns is what the next
    // upsert is aimed at.
    const qint64 id = sql::upsertByRowId(*db, first);

    GadgetsCompanion change;
    change.id = id;
    change.gadgetId = QStringLiteral("G1");
    change.quantity = qint64(9);
    // The row id is known, so the present columns are updated in place and the same id comes back.
    // Quantity goes from 4 to 9 and the absent name stays "Syrup".
    EXPECT_EQ(sql::upsertByRowId(*db, change), id);
    auto row = find(QStringLiteral("G1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id, id);
    EXPECT_EQ(row->quantity, 9);
    EXPECT_EQ(row->name, std::optional<QString>(QStringLiteral("Syrup"))) << "absent fields are kept";
    EXPECT_EQ(count(QStringLiteral("gadgets")), 1);

    // Without the stored row id the same business key is a new row: the engine refuses it.
    GadgetsCompanion clash = gadget(QStringLiteral("G1"));
    clash.quantity = qint64(100);
    try {
        sql::upsertByRowId(*db, clash);
        FAIL() << "a duplicate business key must not be absorbed";
    } catch (const DatabaseException& e) {
        // The code is the general constraint code, so only the message tells that a UNIQUE rule
        // was broken.
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT);
        EXPECT_TRUE(e.message().contains(QStringLiteral("UNIQUE"))) << e.message().toStdString();
    }
    EXPECT_EQ(find(QStringLiteral("G1"))->quantity, 9);
    EXPECT_EQ(count(QStringLiteral("gadgets")), 1);

    GadgetsCompanion fresh = gadget(QStringLiteral("G2"));
    fresh.id = qint64(500);
    EXPECT_EQ(sql::upsertByRowId(*db, fresh), 500) << "an unknown row id inserts with that id";

    // The write is checked as the insert it stands for: without its business key it is refused
    // before any SQL runs, though its row id names a stored row.
    for (const auto& write : std::vector<std::function<qint64(const GadgetsCompanion&)>>{
             [&](const GadgetsCompanion& r) { return sql::upsertByRowId(*db, r); },
             [&](const GadgetsCompanion& r) {
                 return sql::upsertByRowIdOrKey(*db, r, QStringLiteral("\"gadget_id\" = ?"), {QStringLiteral("G1")});
             }}) {
        GadgetsCompanion keyless;
        keyless.id = id;
        keyless.quantity = qint64(77);
        EXPECT_THROW(write(keyless), InvalidDataException);
        EXPECT_EQ(find(QStringLiteral("G1"))->quantity, 9);
    }
}

TEST_F(SqlLayerTest, AFailingStatementCarriesItsTextButNeverItsValues) {
    // A TEMP trigger belongs to this connection alone and leaves the file's schema untouched. It
    // refuses only rows with the secret name, so the error arises while the statement runs with
    // that value bound.
    db->executeScript(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON gadgets WHEN NEW.name = "
                                     "'secret-value' BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    GadgetsCompanion record = gadget(QStringLiteral("G9"));
    record.name = QStringLiteral("secret-value");
    struct Case {
        const char* what;
        std::function<void()> run;
        // Text that must appear in the error's SQL. In the hand-written statements it includes the
        // `?`, which shows that the placeholder is reported and not the bound value.
        const char* sqlPart;
    };
    const std::vector<Case> cases{
        {"an insert (a statement prepared once per shape)", [&] { sql::insert(*db, record); },
         "INSERT INTO \"gadgets\""},
        {"a plain statement",
         [&] {
             db->execute(QStringLiteral("INSERT INTO gadgets (gadget_id, name) VALUES (?, ?)"), {"G8", "secret-value"});
         },
         "INSERT INTO gadgets (gadget_id, name) VALUES (?, ?)"},
        {"a query that does not prepare",
         [&] { db->query(QStringLiteral("SELECT nope FROM gadgets WHERE name = ?"), {"secret-value"}); },
         "SELECT nope FROM gadgets WHERE name = ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.run();
            // ADD_FAILURE records the miss and lets the loop go on to the next case, where FAIL
            // would leave the test.
            ADD_FAILURE() << "the statement ran";
        } catch (const DatabaseException& e) {
            EXPECT_TRUE(e.sql().contains(QString::fromLatin1(c.sqlPart))) << e.sql().toStdString();
            EXPECT_FALSE(e.sql().contains(QStringLiteral("secret-value")));
            EXPECT_FALSE(e.message().contains(QStringLiteral("secret-value")));
        }
    }
}

TEST_F(SqlLayerTest, UpsertWhereFindsTheRowByItsKey) {
    const qint64 id = sql::upsertWhere(*db, gadget(QStringLiteral("G1")), QStringLiteral("\"gadget_id\" = ?"), {"G1"});
    GadgetsCompanion change = gadget(QStringLiteral("G1"));
    change.price = 3.25;
    // The record carries no row id; the WHERE clause finds the row, so this becomes an update and
    // returns the id of the first insert.
    EXPECT_EQ(sql::upsertWhere(*db, change, QStringLiteral("\"gadget_id\" = ?"), {"G1"}), id);
    EXPECT_EQ(find(QStringLiteral("G1"))->price, 3.25);
    EXPECT_EQ(count(QStringLiteral("gadgets")), 1);
}

TEST_F(SqlLayerTest, LongInListsAreDeduplicatedAndChunked) {
    // One transaction around the inserts means one commit instead of 1500.
    db->transaction([&] {
        for (int i = 0; i < 1500; ++i) sql::insert(*db, gadget(QStringLiteral("G%1").arg(i)));
    });
    QStringList ids;
    for (int i = 0; i < 1500; ++i) ids << QStringLiteral("G%1").arg(i);
    // The list now has 1503 entries: 1500 stored ids, two repeats and one id that matches nothing.
    // The expected result is still 1500 rows.
    ids << QStringLiteral("G7") << QStringLiteral("G1499") << QStringLiteral("absent");
    const auto rows =
        sql::selectIn<GadgetRow>(*db, QStringLiteral("gadget_id"), ids, QStringLiteral("\"vendor_id\" = ?"), {"V1"});
    ASSERT_EQ(rows.size(), 1500u);
    // The row count alone could hide a repeated row standing in for a missing one. Counting
    // distinct ids rules that out, also when the repeats fall into different chunks.
    QSet<QString> seen;
    for (const GadgetRow& r : rows) seen.insert(r.gadgetId);
    EXPECT_EQ(seen.size(), 1500);
    // An empty list must select nothing; it must not drop the condition and return the whole
    // table.
    EXPECT_TRUE(sql::selectIn<GadgetRow>(*db, QStringLiteral("gadget_id"), QStringList()).empty());
    // The same ids with another vendor give no rows, so the extra condition has to be applied in
    // each chunk.
    EXPECT_TRUE(
        sql::selectIn<GadgetRow>(*db, QStringLiteral("gadget_id"), ids, QStringLiteral("\"vendor_id\" = ?"), {"V2"})
            .empty());
}

TEST_F(SqlLayerTest, SingleRowReadRefusesTwoRows) {
    sql::insert(*db, gadget(QStringLiteral("G1")));
    sql::insert(*db, gadget(QStringLiteral("G2")));
    try {
        sql::selectSingle<GadgetRow>(*db, QStringLiteral("WHERE \"vendor_id\" = ?"), {"V1"});
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Too many elements"));
    }
}

// Rows of a plain select are read by position; any other column order must still be read by label,
// and a statement's labels must follow a change of the table under it.
TEST_F(SqlLayerTest, RowsAreReadByLabelInAnyOrderAndLabelsFollowASchemaChange) {
    GadgetsCompanion g = gadget(QStringLiteral("G1"));
    g.name = QStringLiteral("Lamp");
    g.quantity = 7;
    g.price = 12.5;
    sql::insert(*db, g);
    const GadgetRow plain = find(QStringLiteral("G1")).value();
    EXPECT_EQ(plain.name, QStringLiteral("Lamp"));

    QStringList reversed;
    // Prepending reverses the schema's column order, so reading this result by position would put
    // values into the wrong fields.
    for (const ColumnInfo& c : GadgetRow::schema().columns) reversed.prepend(u'"' + c.sqlName + u'"');
    const QString reversedSql = QStringLiteral("SELECT %1 FROM \"gadgets\"").arg(reversed.join(QStringLiteral(", ")));
    for (int round = 0; round < 2; ++round) { // the second round reads through the remembered labels
        const auto rows = db->query(reversedSql);
        ASSERT_EQ(rows.size(), 1u);
        const GadgetRow read = GadgetRow::read(rows.front());
        EXPECT_TRUE(read == plain) << read.toString().toStdString();
        EXPECT_EQ(read.quantity, 7);
        EXPECT_EQ(read.price, 12.5);
    }

    const QString star = QStringLiteral("SELECT * FROM \"gadgets\"");
    // ADD COLUMN appends at the end, so the old column count is also the index of the new column.
    const int before = db->query(star).front().size();
    db->executeScript(QStringLiteral("ALTER TABLE \"gadgets\" ADD COLUMN \"extra\" TEXT DEFAULT 'x'"));
    // The SQL text is the same as before the ALTER, so labels remembered for it would be one short
    // if they were not renewed.
    const auto after = db->query(star);
    ASSERT_EQ(after.front().size(), before + 1);
    EXPECT_EQ(after.front().label(before), QStringLiteral("extra"));
    ASSERT_NE(after.front().find(QStringLiteral("extra")), nullptr);
    EXPECT_EQ(after.front().find(QStringLiteral("extra"))->toText(), QStringLiteral("x"));
}

TEST_F(SqlLayerTest, UserVersionAndScalarFunctions) {
    EXPECT_EQ(db->userVersion(), 0);
    db->setUserVersion(15);
    // The version is stored in the database file and must survive a new connection. The function
    // below is registered after this, as SQLite keeps functions per connection.
    reopen();
    EXPECT_EQ(db->userVersion(), 15);
    db->registerFunction(QStringLiteral("twice"), 1,
                         [](const std::vector<SqlValue>& args) { return SqlValue(args.at(0).integer() * 2); });
    EXPECT_EQ(db->queryScalar(QStringLiteral("SELECT twice(?)"), {21}).integer(), 42);
    EXPECT_THROW(db->query(QStringLiteral("SELECT * FROM no_such_table")), DatabaseException);
}

TEST_F(SqlLayerTest, TextsAreStoredAsTheirUtf8WhateverTheyHold) {
    // ASCII, a text that turns non-ASCII midway, Devanagari, a pair of surrogates, a lone surrogate
    // (written as Qt writes it), a NUL inside, and the empty text, which stays a text and not null.
    const QString lone = QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("cd");
    const std::vector<QString> texts{QStringLiteral("B-1042"),
                                     QStringLiteral("Paracetamol 500 \u20B9"),
                                     QStringLiteral("\u0926\u0935\u093E \u0915\u0940 \u0926\u0941\u0915\u093E\u0928"),
                                     QStringLiteral("tea \U0001F375"),
                                     lone,
                                     QString::fromUtf16(u"a\0b", 3),
                                     QString(QLatin1String(""))};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // The cast to BLOB hands back the raw bytes of the bound text, so the comparison is with
        // the exact UTF-8 and not with a text decoded again.
        const QByteArray stored = db->queryScalar(QStringLiteral("SELECT CAST(? AS BLOB)"), {text}).bytes();
        EXPECT_EQ(stored, text.toUtf8());
        EXPECT_EQ(db->queryScalar(QStringLiteral("SELECT typeof(?)"), {text}).text(), QStringLiteral("text"));
        // `length` of a text stops at the first NUL, whereas `length` of a blob counts all bytes.
        // The cast is what makes this check hold for the text with a NUL inside.
        EXPECT_EQ(db->queryScalar(QStringLiteral("SELECT length(CAST(? AS BLOB))"), {text}).integer(),
                  text.toUtf8().size());
    }
}

TEST_F(SqlLayerTest, ATransactionHasTheConnectionToItself) {
    // Another thread's statement waits until the open transaction ends, so it never sees half of it.
    std::atomic<bool> inside{false};
    // Stays at -1 until the other thread has counted, so a thread that never got its answer cannot
    // pass for a count.
    std::atomic<int> seenByOther{-1};
    std::thread other;
    db->transaction([&] {
        sql::insert(*db, gadget(QStringLiteral("G1")));
        other = std::thread([&] {
            while (!inside) std::this_thread::yield();
            seenByOther = count(QStringLiteral("gadgets"));
        });
        inside = true;
        // Gives the other thread time to reach its statement while only G1 is written. If it could
        // get in now it would count 1; because it waits for the commit it counts 2.
        QThread::msleep(50);
        sql::insert(*db, gadget(QStringLiteral("G2")));
    });
    // Joined outside the transaction: the other thread waits for that transaction to end, so
    // joining inside it would wait forever.
    other.join();
    EXPECT_EQ(seenByOther.load(), 2);
}

// A step that writes only what can be made again commits without waiting for the log's sync, and
// nothing else ever does: the connection's level is back before any other transaction can begin,
// whether the step committed or failed; inside another transaction, or without the log, the step's
// commit is synced as any.
TEST_F(SqlLayerTest, OnlyAnUnsyncedTransactionsOwnCommitSkipsTheSync) {
    struct Case {
        const char* what;
        const char* journal;
        bool nested;
        bool fails;
        qint64 levelInside;
    };
    // The level drops to 1 only for an outermost step in WAL mode. The nested case stays at 2
    // because SQLite does not allow the level to change inside a transaction, and the DELETE
    // journal case because there is no log.
    for (const Case& c : {Case{"committed", "WAL", false, false, 1}, Case{"rolled back", "WAL", false, true, 1},
                          Case{"inside a transaction", "WAL", true, false, 2},
                          Case{"without the log", "DELETE", false, false, 2}}) {
        SCOPED_TRACE(c.what);
        // Set before the step, outside any transaction, since neither setting can be changed
        // within one. Each case sets both again so that it does not depend on the case before it.
        db->executeScript(QStringLiteral("PRAGMA journal_mode = %1; PRAGMA synchronous = FULL;").arg(QLatin1String(c.journal)));
        const auto level = [&] { return db->queryScalar(QStringLiteral("PRAGMA synchronous")).integer(); };
        qint64 inside = -1;
        const auto step = [&] {
            db->unsyncedTransaction([&] {
                sql::insert(*db, gadget(QStringLiteral("G-") + QLatin1String(c.what)));
                inside = level();
                // Thrown after the level is read, so the failing case still checks the level
                // inside the step as well as its return to 2 afterwards.
                if (c.fails) throw std::runtime_error("a step that fails");
            });
        };
        if (c.nested) {
            db->transaction(step);
        } else if (c.fails) {
            EXPECT_THROW(step(), std::runtime_error);
        } else {
            step();
        }
        EXPECT_EQ(inside, c.levelInside);
        EXPECT_EQ(level(), 2) << "the next transaction, a bill's, is synced";
        EXPECT_EQ(find(QStringLiteral("G-") + QLatin1String(c.what)).has_value(), !c.fails);
        db->transaction([&] { EXPECT_EQ(level(), 2); });
    }
}

} // namespace
