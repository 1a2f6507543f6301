#include "utils/folder_lock.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

#include "support/fixtures.h"

namespace {

TEST(FolderLock, OneHolderAtATimeAndTheFileGoesWithTheLastOne) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("copy.lock"));
    auto first = std::make_unique<FolderLock>(path);
    ASSERT_EQ(first->tryLock(), FolderLock::Outcome::locked);
    EXPECT_TRUE(first->isLocked());
    EXPECT_TRUE(QFile::exists(path));
    // Asking again is no second lock.
    EXPECT_EQ(first->tryLock(), FolderLock::Outcome::locked);

    // Another holder, in this process too, is kept out while the first holds the file.
    FolderLock second(path);
    EXPECT_EQ(second.tryLock(), FolderLock::Outcome::heldElsewhere);
    EXPECT_FALSE(second.isLocked());

    first.reset();
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(second.tryLock(), FolderLock::Outcome::locked);
    EXPECT_TRUE(QFile::exists(path));
}

TEST(FolderLock, AFileLeftBehindHoldsNothingAndAMissingFolderFails) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("copy.lock"));
    {
        // What a copy that was killed leaves: the file, with another process's number in it.
        QFile left(path);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write("999999\nquarno\n");
    }
    FolderLock lock(path);
    ASSERT_EQ(lock.tryLock(), FolderLock::Outcome::locked);
    QFile held(path);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    EXPECT_EQ(held.readAll(), QByteArray::number(QCoreApplication::applicationPid()) + '\n');

    FolderLock nowhere(folder.file(QStringLiteral("missing/copy.lock")));
    EXPECT_EQ(nowhere.tryLock(), FolderLock::Outcome::failed);
    EXPECT_FALSE(nowhere.errorText().isEmpty());
    EXPECT_FALSE(nowhere.isLocked());
}

} // namespace
