// A long statement that gives way: whatever asks for the connection or the file's write turn while
// it runs gets in at once, the statement is undone whole, and no other statement is ever cut.

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include "support/fixtures.h"

namespace {

const QString kBuild = QStringLiteral("CREATE INDEX \"idx_items_held\" ON \"items\" (held_key(\"x\"))");

class GivingWayTest : public KeyedDatabaseTest {
protected:
    void SetUp() override {
        KeyedDatabaseTest::SetUp();
        db->executeScript(QStringLiteral(
            "CREATE TABLE items (id INTEGER PRIMARY KEY, x INTEGER);"
            "CREATE TABLE bills (id INTEGER PRIMARY KEY, note TEXT);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
            "INSERT INTO items (x) SELECT i * 7 % 5000 FROM n;"));
        registerHeldKey(*db);
    }

    // The index's key: at its 2,000th row, while `holdUntilAsked`, it waits until someone asks for
    // the connection (or `stop` is set), so the build is known to be half-way when they do.
    void registerHeldKey(Database& on) {
        on.registerFunction(QStringLiteral("held_key"), 1, [this, &on](const std::vector<SqlValue>& args) {
            if (++calls == 2000 && holdUntilAsked) {
                running = true;
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!on.othersWaiting() && !stop && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                askedInTime = on.othersWaiting() || stop;
            }
            return args.front();
        });
    }

    bool indexed(Database& on) {
        return on.queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'idx_items_held'"))
                   .integer() == 1;
    }
    int bills(Database& on) { return int(on.queryScalar(QStringLiteral("SELECT count(*) FROM bills")).integer()); }

    // What `ask` does on a thread of its own once the build is half-way.
    std::thread askWhenRunning(std::function<void()> ask) {
        return std::thread([this, ask = std::move(ask)] {
            while (!running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ask();
        });
    }

    // Whether the build gave way (else it ran to its end).
    bool build(const std::function<bool()>& stopWhen = {}, bool toOtherUses = true) {
        try {
            db->executeGivingWay(kBuild, stopWhen, toOtherUses);
            return false;
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.code(), Database::kGaveWay) << e.what();
            return true;
        }
    }

    // Nothing of a build given up is left: no index, no transaction open, the write lock free for
    // another connection.
    void expectNothingLeft() {
        EXPECT_FALSE(indexed(*db));
        EXPECT_FALSE(db->inTransaction());
        EXPECT_NO_THROW(db->executeScript(QStringLiteral("BEGIN IMMEDIATE; ROLLBACK;"))) << "a transaction was left open";
        const std::unique_ptr<Database> other = Database::open(databasePath(), kTestPassphrase);
        EXPECT_NO_THROW(other->execute(QStringLiteral("INSERT INTO bills (note) VALUES ('other')")));
    }

    std::atomic<int> calls{0};
    std::atomic<bool> holdUntilAsked{true};
    std::atomic<bool> running{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> askedInTime{false};
};

TEST_F(GivingWayTest, WhatAsksForTheWriterDuringABuildGoesThroughAndTheBuildIsUndoneWhole) {
    struct Case {
        const char* what;
        std::function<void()> ask;
        bool closes;
    };
    const std::vector<Case> cases = {
        {"a bill's transaction on another thread of the connection",
         [this] { db->transaction([&] { db->execute(QStringLiteral("INSERT INTO bills (note) VALUES ('bill')")); }); },
         false},
        {"a bill's transaction on another connection of the file",
         [this] {
             const std::unique_ptr<Database> other = Database::open(databasePath(), kTestPassphrase);
             other->transaction([&] { other->execute(QStringLiteral("INSERT INTO bills (note) VALUES ('bill')")); });
         },
         false},
        {"a write outside any transaction on another thread",
         [this] { db->execute(QStringLiteral("INSERT INTO bills (note) VALUES ('bill')")); }, false},
        {"the connection's close", [this] { db->close(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls = 0;
        running = false;
        askedInTime = false;
        holdUntilAsked = true;
        const int before = bills(*db);
        std::thread asker = askWhenRunning(c.ask);
        const bool gaveWay = build();
        asker.join();
        EXPECT_TRUE(askedInTime) << "the ask never reached the build";
        EXPECT_TRUE(gaveWay) << "the build ran to its end with a write waiting";
        if (c.closes) {
            EXPECT_FALSE(db->isOpen());
            reopen();
            registerHeldKey(*db);
        } else {
            EXPECT_EQ(bills(*db), before + 1) << "the write that asked was not kept";
        }
        expectNothingLeft();
        // Tried again with no one asking, the build ends and the index is whole.
        holdUntilAsked = false;
        EXPECT_FALSE(build());
        EXPECT_TRUE(indexed(*db));
        EXPECT_EQ(db->queryScalar(QStringLiteral("SELECT count(*) FROM items INDEXED BY idx_items_held "
                                                 "WHERE held_key(x) >= 0"))
                      .integer(),
                  5000);
        db->executeScript(QStringLiteral("DROP INDEX idx_items_held;"));
    }
}

TEST_F(GivingWayTest, AStopEndsTheBuildAndWithoutGivingWayToOthersOnlyAStopDoes) {
    // A stop, with no one else asking.
    std::thread stopper = askWhenRunning([&] { stop = true; });
    EXPECT_TRUE(build([&] { return stop.load(); }));
    stopper.join();
    expectNothingLeft();

    // Giving way only to a stop: a bill that asks waits for the build's end.
    calls = 0;
    running = false;
    stop = false;
    std::thread bill = askWhenRunning(
        [&] { db->transaction([&] { db->execute(QStringLiteral("INSERT INTO bills (note) VALUES ('bill')")); }); });
    EXPECT_FALSE(build([&] { return stop.load(); }, false));
    bill.join();
    EXPECT_TRUE(askedInTime);
    EXPECT_TRUE(indexed(*db));
}

// Only the statement that gives way is ever cut: an ordinary statement run after it, with a write
// waiting, runs to its end; and one asked for inside a transaction is refused, the transaction
// going on.
TEST_F(GivingWayTest, NoOtherStatementIsCut) {
    holdUntilAsked = false;
    EXPECT_FALSE(build());
    db->executeScript(QStringLiteral("DROP INDEX idx_items_held;"));

    calls = 0;
    holdUntilAsked = true;
    std::thread bill = askWhenRunning(
        [&] { db->transaction([&] { db->execute(QStringLiteral("INSERT INTO bills (note) VALUES ('bill')")); }); });
    EXPECT_NO_THROW(db->executeScript(kBuild + u';'));
    bill.join();
    EXPECT_TRUE(askedInTime);
    EXPECT_TRUE(indexed(*db));
    EXPECT_EQ(bills(*db), 1);

    db->executeScript(QStringLiteral("DROP INDEX idx_items_held;"));
    holdUntilAsked = false;
    db->transaction([&] {
        try {
            db->executeGivingWay(kBuild, {});
            ADD_FAILURE() << "a statement that gives way ran inside a transaction";
        } catch (const DatabaseException& e) {
            EXPECT_NE(e.code(), Database::kGaveWay);
        }
        db->execute(QStringLiteral("INSERT INTO bills (note) VALUES ('after')"));
    });
    EXPECT_EQ(bills(*db), 2);
    EXPECT_FALSE(indexed(*db));
}

} // namespace
