#pragma once

#include "database/daos/background_fill.h"
#include "database/schema_migration.h"

// What the opening does for a derived store it finds missing or changed, then the fill that the
// background (or a restore) finishes it with.
inline void reopened(Database& db) {
    SchemaMigration::createIndexes(db);
    background_fill::fillAll(db);
}
