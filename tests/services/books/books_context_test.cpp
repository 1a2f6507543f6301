// The books as the application context hands them out: one of each per context, working on the
// signed-in user's shop.

#include "providers/books_services.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "utils/preferences.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"

namespace {

TEST(BooksContext, OneOfEachPerContextOverTheSignedInShop) {
    TestAppContext a, b;
    // Addresses are compared, not contents, so a service rebuilt on each call would fail here even
    // if it behaved the same.
    EXPECT_EQ(&a->books().accounting(), &a->books().accounting());
    EXPECT_EQ(&a->books().financial(), &a->books().financial());
    EXPECT_NE(&a->books().journalBridge(), &b->books().journalBridge());

    a->auth().setCurrentUser(testUser());
    onWorker([&] {
        a->database().initialize(QStringLiteral("V1"));
        EXPECT_EQ(a->books().accounting().seedDefaultAccounts(), 25);
        FinancialService::Record r;
        r.entityId = QStringLiteral("C1");
        r.entityName = QStringLiteral("Meena");
        r.type = FinancialTransactionType::paymentReceived;
        r.creditAmount = 120;
        r.paymentMode = QStringLiteral("upi");
        const FinancialTransaction t = a->books().financial().recordTransaction(r);
        EXPECT_TRUE(t.transactionId.startsWith(QStringLiteral("V1-TXN-")));
        // The journal entry is posted apart from the recording call, so the wait must come before
        // the query or the entry may not be there yet.
        a->books().journalBridge().waitForPostings();
        const auto entries = a->books().accounting().getJournalEntriesBetween(t.date.addDays(-1), t.date.addDays(1));
        // An assertion rather than an expectation: it leaves the lambda on a wrong count, so
        // front() is never called on an empty result.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries.front().entryId, QStringLiteral("V1-JE-paymentReceived-") + t.transactionId);
    });
}

TEST(BooksContext, TheReconcilerKeepsToThePrunesRecordedCut) {
    TestAppContext a;
    a->auth().setCurrentUser(testUser());
    // The key starts with the same shop id that the database is opened with below; the value is in
    // milliseconds since the epoch.
    a->preferences().setInt(QStringLiteral("V1_pruned_before"), 1765000000000LL);
    onWorker([&] {
        a->database().initialize(QStringLiteral("V1"));
        FinancialTransaction old(QDateTime::fromMSecsSinceEpoch(1764000000000LL));
        old.transactionId = QStringLiteral("V1-TXN-M2X-1-100");
        old.vendorId = QStringLiteral("V1");
        // No such customer is added here, so the two results below differ only through the cut.
        old.entityId = QStringLiteral("C-NOT-HERE");
        old.debitAmount = 500;
        // Applied before its row was pruned: nothing to do, nothing deferred.
        EXPECT_TRUE(a->books().reconciler().reconcileTransaction(old));
        // One millisecond past the cut of 1765000000000, while the time given at construction
        // stays before it: a late edit is enough to bring an old transaction back under
        // reconciliation, which then reports false.
        old.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(1765000000001LL);
        EXPECT_FALSE(a->books().reconciler().reconcileTransaction(old));
    });
}

} // namespace
