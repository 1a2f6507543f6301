/*
 * Plays one seeded script of change sets into three terminals, each in its own shuffled order and
 * the third with repeats, and expects equal table dumps. The dump of the first terminal is the
 * yardstick for the other two. Agreement alone is not enough, so stock bounds and the repair jobs
 * are checked afterwards.
 */
#include <gtest/gtest.h>

#include "services/books/financial_maintenance_service.h"
#include "services/inventory/stock_maintenance_service.h"
#include "support/convergence_harness.h"

namespace {

// Five seeds unless QUARNO_MERGE_SEEDS names how many.
int seedCount() {
    // A missing or non-numeric value leaves ok false; zero and negative numbers also fall back to
    // five.
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QUARNO_MERGE_SEEDS", &ok);
    return ok && n > 0 ? n : 5;
}

TEST(Convergence, TerminalsApplyingOneScriptInTheirOwnOrdersHoldTheSameTables) {
    for (int s = 1; s <= seedCount(); ++s) {
        const unsigned seed = unsigned(s);
        SCOPED_TRACE(seed);
        const convergence::Script script = convergence::makeScript(seed);
        merge_test::Terminal a, b, c;
        // The order seeds never coincide: script 1 uses 32, 33 and 34, script 2 uses 63, 64 and
        // 65.
        convergence::applyInOrder(a, script, seed * 31 + 1);
        convergence::applyInOrder(b, script, seed * 31 + 2);
        // A fifth of the sets arrive twice here.
        convergence::applyInOrder(c, script, seed * 31 + 3, int(script.changeSets.size()) / 5);
        const QStringList tables = convergence::dump(a);
        // Fixed row counts keep three equally empty terminals from passing as agreement.
        for (const char* held : {"products: 6", "product_batches: 10", "customers: 4", "invoices: 12", "payments: 24",
                                 "damage_records: 5"})
            EXPECT_TRUE(tables.contains(QString::fromLatin1(held))) << held;
        EXPECT_EQ(convergence::dump(b), tables);
        EXPECT_EQ(convergence::dump(c), tables);
        for (merge_test::Terminal* t : {&a, &b, &c})
            EXPECT_TRUE(t->markers().isEmpty()) << t->markers().join(u' ').toStdString();
        for (merge_test::Terminal* t : {&a, &b, &c})
            for (const ProductBatchRow& batch : t->app.productDao().getAllNonDeletedBatches(merge_test::kVendor)) {
                EXPECT_GE(batch.quantityAvailable, 0);
                EXPECT_LE(batch.quantityAvailable, batch.quantityReceived);
            }
        // Whatever order the sets came in, the figures the merge derived are the ones the repair jobs
        // would derive from the same documents.
        for (merge_test::Terminal* t : {&a, &b, &c}) {
            // A default-made result stands for a repair that changed nothing.
            EXPECT_EQ(StockMaintenanceService(t->session()).healStockConsistency(), StockHealResult{});
            EXPECT_EQ(FinancialMaintenanceService(t->session()).healBalances(), BalanceHealResult{});
        }
    }
}

} // namespace
