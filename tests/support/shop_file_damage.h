#pragma once

// A shop's file closed cleanly by this terminal, and damage done to it as a failing disk does it.

#include <QFile>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "database/app_database.h"
#include "support/fixtures.h"
#include "support/test_bill.h"

namespace shopfile {

inline constexpr qsizetype kPageSize = 1024;

inline PassphraseProvider passphrase() {
    return [](const QString&) { return kTestPassphrase; };
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Made and closed cleanly: ten bills and enough customers to fill the middle of the file, past
// the schema and the tables' first pages that every opening reads.
inline void makeShop(const QString& vendor, const QString& folder) {
    AppDatabase db(vendor, folder, passphrase());
    Database& c = db.connection();
    testbill::addStockedProduct(c, vendor);
    for (int i = 0; i < 10; ++i) testbill::write(c, vendor, QStringLiteral("INV-%1").arg(i));
    c.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                             "INSERT INTO customers (customer_id, vendor_id, name, address) "
                             "SELECT 'C' || i, ?, 'Customer ' || i, printf('%0120d', i) FROM n"),
              {vendor});
}

// Zeroes four pages `at` that share of the file (a half: its middle); the file's size and
// modification time stay as they were.
inline void rotPagesAt(const QString& path, double at) {
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QByteArray bytes = readFile(path);
    const qsizetype first = qsizetype(double(bytes.size() / kPageSize - 4) * at) * kPageSize;
    bytes.replace(first, 4 * kPageSize, QByteArray(4 * kPageSize, '\0'));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(bytes);
    f.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

inline void rotMiddlePages(const QString& path) { rotPagesAt(path, 0.5); }

} // namespace shopfile
