// A rehearsed write: whatever its body does, nothing of it is kept, nothing after a commit runs and
// no one hears of it; and it gives way to anyone who asks for the connection or the file's write
// turn while it runs.

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include "support/fixtures.h"

namespace {

// A database with one kept row and a listener that counts notifications. The count is atomic
// because a bill may be committed on another thread while a rehearsal runs on the test's own.
class RehearsalTest : public KeyedDatabaseTest {
protected:
    void SetUp() override {
        KeyedDatabaseTest::SetUp();
        db->executeScript(QStringLiteral("PRAGMA journal_mode = WAL;"
                                         "CREATE TABLE bills (id INTEGER PRIMARY KEY, note TEXT);"
                                         "INSERT INTO bills (note) VALUES ('kept');"));
        // The listener refers to this fixture, so TearDown takes it off before the base class does
        // its own cleaning up.
        listener = db->addChangeListener([this](const TableChangeSet&) { ++notified; });
    }
    void TearDown() override {
        db->removeChangeListener(listener);
        KeyedDatabaseTest::TearDown();
    }

    QStringList notes(Database& on) {
        QStringList out;
        for (const ResultRow& r : on.query(QStringLiteral("SELECT note FROM bills ORDER BY id")))
            out << r.at(0).toText();
        return out;
    }
    // A write meant to stay. It names its table, so its commit can reach the listener; that is why
    // the tests set `notified` back to 0 after a bill and before the next check.
    void bill(Database& on, const QString& note) {
        on.transaction([&] {
            on.execute(QStringLiteral("INSERT INTO bills (note) VALUES (?)"), {note}, QStringLiteral("bills"));
        });
    }
    // Nothing of a rehearsal is left: no row, no transaction open, the write lock free for another
    // connection, no notification.
    void expectNothingLeft(const QStringList& before) {
        EXPECT_EQ(notes(*db), before);
        EXPECT_FALSE(db->inTransaction());
        EXPECT_EQ(notified.load(), 0);
        const std::unique_ptr<Database> other = Database::open(databasePath(), kTestPassphrase);
        EXPECT_NO_THROW(other->execute(QStringLiteral("SELECT count(*) FROM bills")));
        // SQLite refuses a BEGIN inside an open transaction, and IMMEDIATE takes the write lock at
        // once, so this one statement fails on a transaction left open here and on a lock held
        // elsewhere.
        EXPECT_NO_THROW(db->executeScript(QStringLiteral("BEGIN IMMEDIATE; ROLLBACK;")))
            << "a transaction was left open";
    }

    int listener = 0;
    std::atomic<int> notified{0};
};

// Each body ends differently, and after each one the same must hold: the rows are as before, the
// work after commit has not run, no transaction counts as begun and the listener has heard
// nothing.
TEST_F(RehearsalTest, NothingItsBodyWritesIsKeptHoweverTheBodyEnds) {
    struct Case {
        const char* what;
        std::function<void()> body;
        bool ranToItsEnd; // else its failure goes on to the caller
    };
    const auto write = [this](const char* note) {
        db->execute(QStringLiteral("INSERT INTO bills (note) VALUES (?)"), {QString::fromLatin1(note)},
                    QStringLiteral("bills"));
    };
    bool afterCommitRan = false;
    const std::vector<Case> cases = {
        {"writes in levels of every kind, with work after their commit",
         [&] {
             // Three kinds of level inside one another: closing an inner one must not make its
             // rows permanent, nor set off the work left for after the commit.
             db->allOrNothing([&] {
                 write("whole");
                 db->transaction([&] { write("plain"); });
                 db->savepoint([&] { write("own"); });
                 db->afterCommit([&] { afterCommitRan = true; });
             });
         },
         true},
        {"a commit of its own, then a write",
         [&] {
             write("before");
             // Sent as plain SQL, this would end the transaction around the body and keep "before"
             // for good; the caller must get an exception and find neither row.
             db->executeScript(QStringLiteral("COMMIT;"));
             write("after");
         },
         false},
        {"a rollback of its own, then a write outside any transaction",
         [&] {
             write("before");
             // With the transaction gone, SQLite would commit the next insert by itself, so
             // "after" is the row at risk here.
             db->executeScript(QStringLiteral("ROLLBACK;"));
             write("after");
         },
         false},
        {"a failure of its own",
         [&] {
             write("before");
             // The body's own exception has to come out of rehearse() once the row written before
             // it is undone.
             throw DatabaseException(DatabaseException::kConstraint, QStringLiteral("refused"));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        afterCommitRan = false;
        const QStringList before = notes(*db);
        // Read before the rehearsal and compared before the bill below, which is a real
        // transaction.
        const quint64 begun = db->transactionsBegun();
        if (c.ranToItsEnd) {
            // The stop never asks, and no other thread is at work, so true here means that the
            // body ran to its end and was then undone.
            EXPECT_TRUE(db->rehearse(c.body, [] { return false; }));
        } else {
            EXPECT_THROW(db->rehearse(c.body, [] { return false; }), DatabaseException);
        }
        EXPECT_FALSE(afterCommitRan);
        // Nobody else's write: a background job waiting for a quiet spell sees none begun.
        EXPECT_EQ(db->transactionsBegun(), begun);
        // Has to come before the bill, whose row and notification would both upset this check.
        expectNothingLeft(before);
        // The connection writes for good again afterwards.
        bill(*db, QStringLiteral("next"));
        EXPECT_EQ(notes(*db).size(), before.size() + 1);
        notified = 0;
    }
}

// The asker starts from inside the body, between two inserts, so the rehearsal is surely under way
// when it asks. The first insert must be undone, the second must not go through, and what the
// asker wrote must stay.
TEST_F(RehearsalTest, ItGivesWayToWhateverAsksForTheConnectionOrTheWriteTurnAndToItsStop) {
    struct Case {
        const char* what;
        std::function<void()> ask; // on a thread of its own, while the rehearsal waits between two statements
        int kept;                  // rows the ask adds
    };
    std::atomic<bool> stop{false};
    const std::vector<Case> cases = {
        {"a bill on another thread of the connection", [this] { bill(*db, QStringLiteral("bill")); }, 1},
        {"a read on another thread of the connection", [this] { notes(*db); }, 0},
        {"a bill on another connection of the file",
         [this] {
             const std::unique_ptr<Database> other = Database::open(databasePath(), kTestPassphrase);
             bill(*other, QStringLiteral("bill"));
         },
         1},
        {"the stop", [&] { stop = true; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stop = false;
        const QStringList before = notes(*db);
        std::atomic<bool> waiting{false};
        bool askedInTime = false, ranOn = false;
        std::thread asker;
        // False means that the rehearsal gave way; unlike a failure of the body, this does not
        // reach the caller as an exception.
        const bool done = db->rehearse(
            [&] {
                db->execute(QStringLiteral("INSERT INTO bills (note) VALUES ('rehearsed')"));
                asker = std::thread([&] {
                    waiting = true;
                    c.ask();
                });
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                // Waits until the asker's thread has begun and its request, or the stop, can be
                // seen. The 20 seconds are an upper limit: an ask that never arrives then fails
                // the checks below instead of hanging the test.
                while (!(waiting && (db->othersWaiting() || stop)) && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                askedInTime = db->othersWaiting() || stop;
                // The rehearsal is to be cut at this statement, so the line after it is not
                // reached and `ranOn` stays false.
                db->execute(QStringLiteral("INSERT INTO bills (note) VALUES ('rehearsed')"));
                ranOn = true;
            },
            [&] { return stop.load(); });
        // The ask may finish only after the rehearsal has let go, so its row can be counted only
        // after the join.
        asker.join();
        EXPECT_TRUE(askedInTime) << "the ask never reached the rehearsal";
        EXPECT_FALSE(done) << "the rehearsal ran on with someone waiting";
        EXPECT_FALSE(ranOn);
        // The table grows from case to case: 1 row at first, 2 after the first bill, still 2 after
        // the read, 3 after the other connection's bill and 3 after the stop.
        EXPECT_EQ(notes(*db).size(), before.size() + std::size_t(c.kept));
        EXPECT_FALSE(notes(*db).contains(QStringLiteral("rehearsed")));
        // A bill that got in is a real write and may have notified; only what a rehearsal leaves
        // behind is to be checked next.
        notified = 0;
        expectNothingLeft(notes(*db));
    }
}

} // namespace
