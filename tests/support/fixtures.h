#pragma once

#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

#include "database/core/database.h"
#include "utils/clock.h"

// A folder that exists for one test and is removed after it.
class TempFolder {
public:
    TempFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// A clock that says what the test tells it.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime now = QDateTime::fromMSecsSinceEpoch(1765800000000LL)) : m_now(std::move(now)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& now) { m_now = now; }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

// An address on this computer where nothing answers: a connection to it is refused at once. The port
// is held, bound but never listening, for the whole test program, so that no other test's server
// (in this program or in another run beside it) can take it meanwhile.
QUrl refusingLocalAddress();

inline const QString kTestPassphrase =
    QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");

// A test with its own keyed (encrypted) database file in a temporary folder.
class KeyedDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { db.reset(); }
    QString databasePath() const { return folder.file(QStringLiteral("test.sqlite")); }
    void reopen();

    TempFolder folder;
    std::unique_ptr<Database> db;
};
