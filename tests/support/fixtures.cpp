#include "support/fixtures.h"

TempFolder::TempFolder() { EXPECT_TRUE(m_dir.isValid()); }

void KeyedDatabaseTest::SetUp() { db = Database::open(databasePath(), kTestPassphrase); }

void KeyedDatabaseTest::reopen() {
    db.reset();
    db = Database::open(databasePath(), kTestPassphrase);
}
