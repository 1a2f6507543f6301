#include <gtest/gtest.h>

#include "services/books/financial_maintenance_service.h"
#include "services/inventory/stock_maintenance_service.h"
#include "support/convergence_harness.h"

namespace {

// Five seeds unless QUARNO_MERGE_SEEDS names how many.
int seedCount() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QUARNO_MERGE_SEEDS", &ok);
    return ok && n > 0 ? n : 5;
}

// The rows one dump holds and the other does not, each marked with its side ("" when equal).
QString differences(const QStringList& held, const QStringList& expected) {
    QString out;
    for (const QString& row : held)
        if (!expected.contains(row)) out += QStringLiteral("+ ") + row + u'\n';
    for (const QString& row : expected)
        if (!held.contains(row)) out += QStringLiteral("- ") + row + u'\n';
    return out;
}

TEST(Convergence, TerminalsApplyingOneScriptInTheirOwnOrdersHoldTheSameTables) {
    for (int s = 1; s <= seedCount(); ++s) {
        const unsigned seed = unsigned(s);
        SCOPED_TRACE(seed);
        const convergence::Script script = convergence::makeScript(seed);
        merge_test::Terminal a, b, c;
        convergence::applyInOrder(a, script, seed * 31 + 1);
        convergence::applyInOrder(b, script, seed * 31 + 2);
        // A fifth of the sets arrive twice here.
        convergence::applyInOrder(c, script, seed * 31 + 3, int(script.changeSets.size()) / 5);
        const QStringList tables = convergence::dump(a);
        for (const char* held :
             {"products: 20", "product_batches: 30", "customers: 10", "suppliers: 10", "invoices: 20", "payments: 40",
              "sales_returns: 4", "purchase_returns: 3", "procurement_challans: 3", "challan_items: 6",
              "damage_records: 5", "financial_transactions: 97"})
            EXPECT_TRUE(tables.contains(QString::fromLatin1(held))) << held;
        EXPECT_EQ(differences(convergence::dump(b), tables).toStdString(), "");
        EXPECT_EQ(differences(convergence::dump(c), tables).toStdString(), "");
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
            EXPECT_EQ(StockMaintenanceService(t->session()).healStockConsistency(), StockHealResult{});
            EXPECT_EQ(FinancialMaintenanceService(t->session()).healBalances(), BalanceHealResult{});
        }
    }
}

} // namespace
