/*
 * Empties the search copy's table in a shop's database file, then writes a clean-close mark that
 * matches the changed file.
 */
#include "counter_day/hand_copied.h"

#include <cstdio>

#include "counter_day/day_shop.h"
#include "database/core/database.h"
#include "database/shop_file_marks.h"

namespace counter_day {

bool forgetSearchCopy(const QString& folder) {
    const QString path = shopFile(folder);
    try {
        // Closed before the mark is written: the last connection folds its log into the file.
        const std::unique_ptr<Database> db = Database::openUnkeyed(path);
        db->applyKey(large_shop::passphrase());
        db->probe();
        db->executeScript(QStringLiteral("DELETE FROM \"product_search_copy\";"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the packed copy was not taken out: %s\n", e.what());
        return false;
    }
    // Read only after the block above has closed the connection: facts taken earlier would
    // describe the file before the deletion reached it, and the mark would not fit.
    const std::optional<ShopFileFacts> facts = ShopFileFacts::of(path);
    if (!facts) return false;
    CleanCloseMark::write(path + QStringLiteral(".closed"), *facts, keyCheckOf(large_shop::passphrase(), large_shop::vendorId()));
    return true;
}

} // namespace counter_day
