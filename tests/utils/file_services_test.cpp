/*
 * Pins down how new files are named and written: the first keeps the asked name, later ones take
 * the lowest free number, and a failed write throws and leaves nothing behind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "utils/app_exception.h"
#include "utils/file_services.h"

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, so it fails the comparisons with the written
    // text below.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(FileServices, NewFilesTakeTheFirstFreeNumberAndNeverReplaceOne) {
    QTemporaryDir dir;
    const QString first = FileServices::writeNewFileIn(dir.path(), "Stock_20261214_1530.xlsx", "one");
    const QString second = FileServices::writeNewFileIn(dir.path(), "Stock_20261214_1530.xlsx", "two");
    // Frees the plain name while _2 stays taken: the third write gets the plain name back, and the
    // fourth finds both taken and gets _3.
    QFile::remove(first);
    const QString third = FileServices::writeNewFileIn(dir.path(), "Stock_20261214_1530.xlsx", "three");
    const QString fourth = FileServices::writeNewFileIn(dir.path(), "Stock_20261214_1530.xlsx", "four");
    EXPECT_EQ(QFileInfo(second).fileName(), "Stock_20261214_1530_2.xlsx");
    EXPECT_EQ(third, first) << "a freed name is the first free one again";
    EXPECT_EQ(QFileInfo(fourth).fileName(), "Stock_20261214_1530_3.xlsx");
    EXPECT_EQ(contents(second), "two");
    EXPECT_EQ(contents(third), "three");
    // Hidden entries count too, so a leftover with a dot name would make this four.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no temporary file stays";
}

TEST(FileServices, AFolderThatCannotBeWrittenFailsAndLeavesNothing) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("gone");
    EXPECT_THROW(FileServices::writeNewFileIn(missing, "a.xlsx", "x"), AppException);
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 0);
}

TEST(FileServices, NumberedNamesGoBeforeTheExtension) {
    EXPECT_EQ(FileServices::numberedName("a.b.xlsx", 1), "a.b.xlsx");
    // Only the last dot starts the extension, so "a.b" stays whole.
    EXPECT_EQ(FileServices::numberedName("a.b.xlsx", 2), "a.b_2.xlsx");
    EXPECT_EQ(FileServices::numberedName("plain", 3), "plain_3");
}
