// The write-ahead log folded into the file beside the commits: a commit past the threshold leaves
// the fold to the folder's own connection, and without a folder the commits fold it as before.

#include <QFileInfo>
#include <algorithm>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sqlite3.h>

#include "database/core/log_folder.h"
#include "support/fixtures.h"

namespace {

class LogFolderTest : public KeyedDatabaseTest {
protected:
    void SetUp() override {
        KeyedDatabaseTest::SetUp();
        db->queryScalar(QStringLiteral("PRAGMA journal_mode = WAL"));
        db->executeScript(
            QStringLiteral("CREATE TABLE \"pages\" (\"n\" INTEGER PRIMARY KEY, \"fill\" BLOB NOT NULL);"));
        db->queryScalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        fileAtStart = fileBytes();
    }
    void TearDown() override {
        openGate(refuse); // a folder still waiting for its connection ends
        folder_.reset();
        KeyedDatabaseTest::TearDown();
    }

    // A connection of its own to the same file, opened only once the test lets it.
    std::function<std::unique_ptr<Database>()> opener() {
        return [this] {
            std::unique_lock lock(gateMutex);
            gateOpened.wait(lock, [&] { return gateOpen; });
            if (refuse) throw DatabaseException(SQLITE_CANTOPEN, QStringLiteral("refused by the test"));
            return Database::open(databasePath(), kTestPassphrase);
        };
    }
    void openGate(bool refusing = false) {
        {
            std::lock_guard lock(gateMutex);
            gateOpen = true;
            refuse = refusing;
        }
        gateOpened.notify_all();
    }

    // Rows of ten pages each, one commit per row, like bills one after another.
    void write(int from, int rows) {
        for (int n = from; n < from + rows; ++n)
            db->transaction(
                [&] { db->execute(QStringLiteral("INSERT INTO \"pages\" VALUES (?, zeroblob(10000))"), {qint64(n)}); });
    }
    qint64 fileBytes() const { return QFileInfo(databasePath()).size(); }
    qint64 logBytes() const { return QFileInfo(databasePath() + QStringLiteral("-wal")).size(); }
    bool fileGrowsTo(qint64 bytes) {
        for (int i = 0; i < 500 && fileBytes() < bytes; ++i) QThread::msleep(20);
        return fileBytes() >= bytes;
    }
    qint64 rowsReadAfresh() {
        const std::unique_ptr<Database> other = Database::open(databasePath(), kTestPassphrase);
        return other->queryScalar(QStringLiteral("SELECT count(*) FROM \"pages\" WHERE length(\"fill\") = 10000"))
            .integer();
    }

    std::unique_ptr<LogFolder> folder_;
    qint64 fileAtStart = 0;
    std::mutex gateMutex;
    std::condition_variable gateOpened;
    bool gateOpen = false;
    bool refuse = false;
};

TEST_F(LogFolderTest, CommitsPastTheThresholdLeaveTheFoldToTheFolder) {
    folder_ = std::make_unique<LogFolder>(*db, opener());
    // The folder is held back: the commits write on into the log and none folds it into the file.
    write(0, 300);
    EXPECT_EQ(fileBytes(), fileAtStart);
    EXPECT_GT(logBytes(), qint64(LogFolder::kFoldPages) * 1024 * 2);
    EXPECT_EQ(rowsReadAfresh(), 300);

    openGate();
    write(300, 1); // the next commit past the threshold asks again
    EXPECT_TRUE(fileGrowsTo(fileAtStart + 300 * 10000)) << "the folder folded nothing";
    folder_.reset();
    db.reset();
    EXPECT_EQ(rowsReadAfresh(), 301);
}

TEST_F(LogFolderTest, CommitsOneAfterAnotherAskForAFoldOncePerThresholdOfNewPages) {
    // The log never catches up with commits that come one after another, so a fold asked for at
    // each commit past the threshold would fold (and sync the file) once per commit.
    openGate();
    folder_ = std::make_unique<LogFolder>(*db, opener());
    write(0, 400); // each row past ten pages: some 4,400 pages of log
    EXPECT_TRUE(fileGrowsTo(fileAtStart + 200 * 10000)) << "the folder folded nothing";
    QThread::msleep(100); // a fold asked for last has ended
    EXPECT_GE(folder_->folds(), 2);
    EXPECT_LE(folder_->folds(), 400 * 12 / LogFolder::kFoldPages + 1);
    write(400, 150); // and the folds go on, for the new pages only
    EXPECT_TRUE(fileGrowsTo(fileAtStart + 450 * 10000)) << "no fold after the first ones";
    folder_.reset();
    db.reset();
    EXPECT_EQ(rowsReadAfresh(), 550);
}

TEST_F(LogFolderTest, WithoutAFolderOrOneThatCannotOpenTheCommitsFoldTheLog) {
    struct Case {
        const char* name;
        bool folder;
    };
    for (const Case c : {Case{"a folder that cannot open its connection", true}, Case{"no folder any more", false}}) {
        SCOPED_TRACE(c.name);
        if (c.folder) {
            openGate(true);
            folder_ = std::make_unique<LogFolder>(*db, opener());
            write(0, 110); // past the threshold: the folder tries to open, and fails
            QThread::msleep(200);
            write(110, 40); // so these commits fold the log themselves
            folder_.reset();
        } else {
            write(1000, 150);
        }
        EXPECT_GT(fileBytes(), fileAtStart + 50 * 10000);
        fileAtStart = fileBytes();
    }
    EXPECT_EQ(rowsReadAfresh(), 300);
}

TEST_F(LogFolderTest, BillsBackToBackKeepTheLogUnderItsBound) {
    // The folder's own folds never leave the whole log in the file while commits keep coming, so
    // without the writer's fold the log would only grow: here to some 30,000 pages.
    openGate();
    folder_ = std::make_unique<LogFolder>(*db, opener());
    constexpr qint64 kFrameBytes = 1024 + 24;
    // What the writer's fold allows, with room for the commits a fold of the folder's own was
    // copying through (the writer's passive fold does not wait for it).
    constexpr qint64 kBound = qint64(LogFolder::kWriterFoldPages + 4 * LogFolder::kFoldPages) * kFrameBytes;
    static_assert(kBound < LogFolder::kLogFileLimitBytes);
    qint64 largest = 0;
    for (int round = 0; round < 30; ++round) {
        write(round * 100, 100);
        largest = std::max(largest, logBytes());
    }
    EXPECT_LE(largest, kBound);
    EXPECT_GE(folder_->writerFolds(), 1);
    folder_.reset();
    db.reset();
    EXPECT_EQ(rowsReadAfresh(), 3000);
}

TEST_F(LogFolderTest, ALongReadHoldsTheLogAndOnceItEndsTheLogBeginsAgain) {
    openGate();
    folder_ = std::make_unique<LogFolder>(*db, opener());
    write(0, 10);
    const std::unique_ptr<Database> reader = Database::open(databasePath(), kTestPassphrase);
    constexpr qint64 kFrameBytes = 1024 + 24;
    constexpr qint64 kBound = qint64(LogFolder::kWriterFoldPages + 4 * LogFolder::kFoldPages) * kFrameBytes;
    // A read transaction (a plain BEGIN: the connection's own transactions take the write lock),
    // its snapshot pinned by its first read: the pages it may need stay in the log.
    reader->executeScript(QStringLiteral("BEGIN;"));
    reader->queryScalar(QStringLiteral("SELECT count(*) FROM \"pages\""));
    write(10, 2000);
    EXPECT_GT(logBytes(), kBound);
    // The folds asked for while it read have ended, each stopped at the read's snapshot.
    QThread::msleep(200);
    reader->executeScript(QStringLiteral("COMMIT;"));
    // Once it has let go, what piled up behind it (some 20,000 pages) is the folder's to fold: the
    // next bill's commit leaves it, and the folder puts it in the file.
    const int writerFoldsBefore = folder_->writerFolds();
    write(2010, 1);
    EXPECT_EQ(folder_->writerFolds(), writerFoldsBefore) << "a commit folded what the long read held";
    const qint64 pile = fileAtStart + 2000 * 10000;
    int next = 2011;
    for (int i = 0; i < 500 && fileBytes() < pile; ++i) {
        write(next++, 1);
        QThread::msleep(10);
    }
    ASSERT_GE(fileBytes(), pile) << "the folder never folded what the long read held";
    // Then the writer's fold and the commit after it begin the log again: it grows by no more than
    // the commits a fold of the folder's own was copying through.
    const qint64 held = logBytes();
    write(next, 1200); // some 13,000 pages
    EXPECT_LE(logBytes(), held + 2 * LogFolder::kFoldPages * kFrameBytes);
    EXPECT_GT(folder_->writerFolds(), writerFoldsBefore);
    folder_.reset();
    db.reset();
    EXPECT_EQ(rowsReadAfresh(), next + 1200);
}

} // namespace
