// Write-offs through the reconciler, and two terminals that receive one set of documents in many
// orders, some twice, and end with the counts of one application.

#include <QRandomGenerator>
#include <algorithm>
#include <map>
#include <variant>

#include "database/daos/misc_dao.h"
#include "database/mappers/product_mapper.h"
#include "models/stock_ledger.h"
#include "services/inventory/inventory_fixture.h"
#include "utils/app_exception.h"

namespace inventory_test {
namespace {

// Checks that write-offs and stock documents change a batch once, however often and in whatever
// order they come. The builders turn short arguments into records stamped by minute. The
// DamageTest cases drive one terminal's StockReconciler directly and read back the batch, the
// ledger rows recording what was applied, and the markers of what still waits. The convergence
// test sends shuffled arrivals through Receiver, which drops outdated versions, reconciles the
// others and retries the waiting ones. Receiver's stored versions and the terminal's tables
// describe one history, so they have to start afresh together.
QDateTime at(int minute) { return QDateTime::fromMSecsSinceEpoch(1765800000000LL + qint64(minute) * 60000); }

// The product is fixed at P1, so write-offs differ by id, batch, quantity and minute. An empty
// batchId is passed on as it is, which the refusal test relies on.
DamageRecord writeOff(const QString& damageId, const QString& batchId, int quantity, int minute) {
    DamageRecord r(at(minute));
    r.damageId = damageId;
    r.productId = QStringLiteral("P1");
    r.batchId = batchId;
    r.vendorId = kVendor;
    r.quantity = quantity;
    r.reason = QStringLiteral("damaged");
    return r;
}

// Lines naming the same batch stay separate here, so {"B1", 2} and {"B1", 3.7} reach the
// reconciler unsummed. previousLines is not set; Receiver fills it when one version replaces
// another.
StockDocument document(StockDocumentKind kind, const QString& id, int minute,
                       std::initializer_list<std::pair<const char*, double>> lines, bool deleted = false) {
    StockDocument d;
    d.kind = kind;
    d.id = id;
    d.vendorId = kVendor;
    d.lastModifiedAt = at(minute);
    d.isDeleted = deleted;
    for (const auto& [batch, quantity] : lines)
        d.lines.push_back(StockLine{QString::fromUtf8(batch), QStringLiteral("P1"), QString(), quantity});
    return d;
}

// ---- Write-offs --------------------------------------------------------------------------------

class DamageTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so the figures below count down from a fresh 10 in
    // B1.
    void SetUp() override { k7q.batch(QStringLiteral("B1"), 10); }
    Terminal k7q{QStringLiteral("K7Q")};
};

// Both a refusal and a wait return false. They differ in the queue: a write-off for a batch that
// has yet to come leaves a marker, while one without a batch id leaves neither a marker nor a
// ledger row.
TEST_F(DamageTest, AWriteOffWithoutABatchIsRefusedAndNotQueued) {
    EXPECT_FALSE(k7q.reconciler.reconcileDamage(writeOff(QStringLiteral("D1"), QString(), 2, 1)));
    EXPECT_TRUE(k7q.markers().isEmpty());
    EXPECT_EQ(k7q.countRows(QStringLiteral("stock_ledgers")), 0);
}

TEST_F(DamageTest, AWriteOffFromElsewhereIsAppliedOnceAndGivenBackWhenDeleted) {
    DamageRecord r = writeOff(QStringLiteral("D1"), QStringLiteral("B1"), 3, 1);
    // The key is taken before the record changes. It is built from recordedAt, not from
    // lastModifiedAt, so the deletion further down still finds the row that this first application
    // wrote.
    const QString key = StockReconciler::damageKey(r);
    EXPECT_TRUE(key.startsWith(QStringLiteral("DMG_")));
    EXPECT_EQ(key, damageLedgerKey(kVendor, QStringLiteral("P1"), QStringLiteral("B1"), r.recordedAt));
    EXPECT_TRUE(k7q.reconciler.reconcileDamage(r));
    // The repeat also reports success, because the ledger row under the key shows the work is
    // done: 10 - 3 = 7, and not 4.
    EXPECT_TRUE(k7q.reconciler.reconcileDamage(r));
    EXPECT_EQ(k7q.available(QStringLiteral("B1")), 7);
    EXPECT_EQ(k7q.ledger(QStringLiteral("B1"), key)->appliedDelta, -3);

    r.isDeleted = true;
    r.lastModifiedAt = at(2);
    EXPECT_TRUE(k7q.reconciler.reconcileDamage(r));
    EXPECT_EQ(k7q.available(QStringLiteral("B1")), 10);
    // The deletion gets a ledger row of its own, under a key derived from the write-off's key, and
    // the three units go back: 7 + 3 = 10.
    EXPECT_TRUE(k7q.ledger(QStringLiteral("B1"), StockReconciler::deletionKey(key)));

    // A write-off of a batch not here waits under its damage id, which is what the retry finds it by.
    DamageRecord elsewhere = writeOff(QStringLiteral("D2"), QStringLiteral("B9"), 1, 1);
    EXPECT_FALSE(k7q.reconciler.reconcileDamage(elsewhere));
    EXPECT_EQ(k7q.markers(), QStringList{QStringLiteral("D2/damage")});
    // Receiving the batch does not settle the marker by itself; the second reconcileDamage call
    // does, taking 5 - 1 = 4 and clearing the queue.
    k7q.batch(QStringLiteral("B9"), 5);
    EXPECT_TRUE(k7q.reconciler.reconcileDamage(elsewhere));
    EXPECT_TRUE(k7q.markers().isEmpty());
    EXPECT_EQ(k7q.available(QStringLiteral("B9")), 4);
}

TEST_F(DamageTest, TheEchoOfTheDailyWriteOffChangesNothing) {
    // The daily check writes the batch off here and seeds its ledger row in the same transaction.
    DamageRecord expired = writeOff(DamageRecord::expiryWriteOffId(QStringLiteral("B1")), QStringLiteral("B1"), 4, 0);
    expired.reason = QStringLiteral("Expired");
    expired.lastModifiedAt = k7q.clock.now();
    // The seed records the write-off in the ledger, while the batch figure is set by hand to 10 -
    // 4 = 6. Both belong in one transaction: a figure lowered without its ledger row would be
    // lowered again by the echo.
    k7q.conn().transaction([&] {
        k7q.app.productDao().setBatchAvailable(kVendor, QStringLiteral("B1"), 6);
        k7q.reconciler.seedLocalDamageInTxn(k7q.app, expired);
    });
    // A daily write-off is keyed by its batch alone, with no time in the key, so copies carrying
    // different times meet the same ledger row.
    EXPECT_EQ(StockReconciler::damageKey(expired), QStringLiteral("EXP_B1"));
    ASSERT_TRUE(k7q.ledger(QStringLiteral("B1"), QStringLiteral("EXP_B1")));

    // It comes back from the cloud, and from a peer a little later.
    EXPECT_TRUE(k7q.reconciler.reconcileDamage(expired));
    // The clock moves on and the record's time is replaced, so this copy matches the seed by its
    // key and not by an equal time.
    k7q.clock.advanceMs(1000);
    expired.lastModifiedAt = at(0);
    EXPECT_TRUE(k7q.reconciler.reconcileDamage(expired));
    EXPECT_EQ(k7q.available(QStringLiteral("B1")), 6);
    EXPECT_EQ(k7q.countRows(QStringLiteral("stock_ledgers")), 1);
}

TEST_F(DamageTest, SeedsInATransactionThatRollsBackLeaveNothing) {
    k7q.batch(QStringLiteral("B2"), 10);
    const StockDocument sale = document(StockDocumentKind::invoice, QStringLiteral("I1"), 1, {{"B1", 2}, {"B2", 1}});
    EXPECT_THROW(k7q.conn().transaction([&] {
        k7q.reconciler.seedLocalDamageInTxn(k7q.app, writeOff(QStringLiteral("D1"), QStringLiteral("B1"), 2, 1));
        k7q.reconciler.seedLocalDocumentInTxn(k7q.app, sale);
        k7q.reconciler.seedLocalTransactionInTxn(k7q.app, QStringLiteral("RCV_B2"), QStringLiteral("B2"), 10, kVendor);
        // The count is read inside the transaction, which sees its own uncommitted rows: one for
        // D1, two for the sale (B1 and B2) and one for RCV_B2. Without it, the zero after the
        // rollback could also mean that nothing was ever seeded.
        EXPECT_EQ(k7q.countRows(QStringLiteral("stock_ledgers")), 4);
        throw AppException(QStringLiteral("the write-off failed"));
    }),
                 AppException);
    EXPECT_EQ(k7q.countRows(QStringLiteral("stock_ledgers")), 0);
}

TEST_F(DamageTest, ALocalDocumentSeedHoldsTheSumsOfItsLinesPerBatch) {
    // Moving the clock first lets the check on lastModifiedAt below show that the seed is stamped
    // from the terminal's clock.
    k7q.clock.advanceMs(60000);
    k7q.reconciler.seedLocalDocumentInTxn(
        k7q.app, document(StockDocumentKind::invoice, QStringLiteral("I1"), 1, {{"B1", 2}, {"B1", 3.7}}));
    const auto row = k7q.ledger(QStringLiteral("B1"), QStringLiteral("I1"));
    ASSERT_TRUE(row);
    // 2 and 3.7 come to 5 whole units, the fraction being dropped and not rounded up to 6.
    // appliedDelta is the signed change to stock, appliedAmount the units of the document.
    EXPECT_EQ(row->appliedDelta, -5);
    EXPECT_EQ(row->appliedAmount, 5);
    EXPECT_EQ(row->lastModifiedAt, k7q.clock.now());
    // The document's own echo, not newer than the seed, finds it applied.
    k7q.app.productDao().setBatchAvailable(kVendor, QStringLiteral("B1"), 5);
    EXPECT_TRUE(k7q.reconciler.reconcileItems(
        document(StockDocumentKind::invoice, QStringLiteral("I1"), 1, {{"B1", 2}, {"B1", 3.7}})));
    EXPECT_EQ(k7q.available(QStringLiteral("B1")), 5);
}

// ---- Two terminals -----------------------------------------------------------------------------

// What arrives: a document version, a write-off, or a batch reaching this terminal.
struct BatchArrival {
    // For a batch that is already here, Receiver ignores the received figure, so a repeated
    // arrival cannot refill it.
    QString batchId;
    int received;
};
using Arrival = std::variant<StockDocument, DamageRecord, BatchArrival>;

// One terminal's side of the merge, as far as stock goes: it keeps the winning version of each
// record, hands each winning arrival to the reconciler with the lines it replaces, and then retries
// the queue with the stored versions.
class Receiver {
public:
    explicit Receiver(Terminal& t) : m_t(t) {}

    // An outdated version returns early, before the reconciler and the retry. A copy with the same
    // time as the stored one is not outdated and goes through again, so the ledger has to absorb
    // the repeat.
    void receive(const Arrival& a) {
        if (const auto* b = std::get_if<BatchArrival>(&a)) {
            if (!m_t.app.productDao().getBatchById(kVendor, b->batchId)) m_t.batch(b->batchId, b->received);
        } else if (const auto* d = std::get_if<StockDocument>(&a)) {
            const auto stored = m_documents.find(d->id);
            // A copy, because the replaced lines go along with this one call only. The version
            // kept in m_documents stays as it arrived, and a later retry hands that one over.
            StockDocument incoming = *d;
            if (stored != m_documents.end()) {
                if (older(*d, stored->second)) return;
                incoming.previousLines = stored->second.lines;
            }
            // Stored before reconciling: if the batch is missing, the reconciler queues a marker
            // with this id, and retry() looks the document up by it.
            m_documents[d->id] = *d;
            m_t.reconciler.reconcileItems(incoming);
        } else {
            const DamageRecord& r = std::get<DamageRecord>(a);
            const auto stored = m_damages.find(r.damageId);
            if (stored != m_damages.end() && r.lastModifiedAt < stored->second.lastModifiedAt) return;
            // insert_or_assign replaces the older copy without needing a default-constructed
            // DamageRecord, which operator[] would.
            m_damages.insert_or_assign(r.damageId, r);
            m_t.reconciler.reconcileDamage(r);
        }
        retry();
    }

    // Goes through the queue again as long as a pass settles something and stops at the first pass
    // that settles nothing, which includes an empty queue. The limit of ten passes ends the loop
    // even if a marker were to stay after a success.
    void retry() {
        for (int pass = 0; pass < 10; ++pass) {
            bool settled = false;
            for (const UnreconciledTransactionRow& m : m_t.app.unreconciledTransactionDao().getUnreconciled(kVendor)) {
                bool ok = true;
                // A marker holds just an id and a kind, so the kind decides which map has the
                // record. at() throws if the marker names a record that this receiver was never
                // given.
                if (m.entityType == StockReconciler::kDamageMarkerKind) {
                    ok = m_t.reconciler.reconcileDamage(m_damages.at(m.transactionId));
                } else {
                    ok = m_t.reconciler.reconcileItems(m_documents.at(m.transactionId));
                }
                settled = settled || ok;
            }
            if (!settled) return;
        }
    }

private:
    // Later times win; on one time a deletion wins over a live copy.
    static bool older(const StockDocument& a, const StockDocument& b) {
        // The rule for equal times is one-sided: a live copy loses to a stored deletion, but a
        // deletion is not older than a stored live copy. Whichever comes first, the deletion
        // stays.
        if (a.lastModifiedAt != b.lastModifiedAt) return a.lastModifiedAt < b.lastModifiedAt;
        return !a.isDeleted && b.isDeleted;
    }

    Terminal& m_t;
    std::map<QString, StockDocument> m_documents;
    std::map<QString, DamageRecord> m_damages;
};

// I1 and I2 come in two versions each, so a shuffle may bring the newer one first. C is not in
// stock at the start, which makes I2 and PR1 wait whenever they come before its BatchArrival.
std::vector<Arrival> theDocuments() {
    using K = StockDocumentKind;
    const StockDocument first = document(K::invoice, QStringLiteral("I1"), 1, {{"A", 3}, {"B", 2}});
    DamageRecord broken = writeOff(QStringLiteral("D1"), QStringLiteral("A"), 1, 4);
    return {
        first,
        document(K::invoice, QStringLiteral("I1"), 5, {{"B", 4}}), // edited: A dropped, B raised
        document(K::invoice, QStringLiteral("I2"), 2, {{"C", 5}}),
        document(K::invoice, QStringLiteral("I2"), 6, {{"C", 5}}, true), // deleted
        document(K::invoice, QStringLiteral("I3"), 3, {{"B", 1.5}, {"B", 1}, {"A", 1}}),
        document(K::salesReturn, QStringLiteral("R1"), 4, {{"B", 1}}),
        document(K::purchaseReturn, QStringLiteral("PR1"), 3, {{"C", 2}}),
        broken,
        BatchArrival{QStringLiteral("C"), 20},
    };
}

struct Stock {
    int available, sold;
    bool operator==(const Stock& o) const { return available == o.available && sold == o.sold; }
};
// gtest finds PrintTo by argument-dependent lookup, so a failed comparison shows figures such as
// (8, 1) and not raw bytes.
void PrintTo(const Stock& s, std::ostream* os) { *os << "(" << s.available << ", " << s.sold << ")"; }

TEST(StockConvergenceTest, TwoTerminalsEndWithOneApplicationWhateverTheOrder) {
    Terminal k7q(QStringLiteral("K7Q"));
    Terminal m2x(QStringLiteral("M2X"));
    // One application of the latest versions: A lost 1 to I3 and 1 to the write-off; B 4 to I1 and
    // 2 to I3 with 1 returned; C only its purchase return.
    const std::map<QString, Stock> expected{
        {QStringLiteral("A"), {8, 1}}, {QStringLiteral("B"), {5, 5}}, {QStringLiteral("C"), {18, 0}}};
    // The seed is fixed and one generator serves both terminals and all forty rounds, so the
    // orders vary within a run while a failing round comes up again in the next.
    QRandomGenerator random(20261215);
    for (int round = 0; round < 40; ++round) {
        for (Terminal* t : {&k7q, &m2x}) {
            // The terminals outlive the rounds. Ledger rows left from the round before would make
            // the new arrivals look applied already, and old markers could name records the new
            // Receiver does not hold.
            for (const char* table : {"product_batches", "stock_ledgers", "unreconciled_transactions"})
                t->conn().execute(QStringLiteral("DELETE FROM ") + QLatin1String(table) + QStringLiteral(" WHERE 1"));
            t->batch(QStringLiteral("A"), 10);
            t->batch(QStringLiteral("B"), 10);

            // Nine arrivals become twelve. The picks are made from the growing list, so a copy can
            // itself be picked and one arrival may come more than twice.
            std::vector<Arrival> arrivals = theDocuments();
            // Some arrive twice.
            for (int i = 0; i < 3; ++i) arrivals.push_back(arrivals[random.bounded(quint32(arrivals.size()))]);
            std::shuffle(arrivals.begin(), arrivals.end(), random);
            Receiver receiver(*t);
            for (const Arrival& a : arrivals) receiver.receive(a);
            receiver.retry();

            for (const auto& [batch, stock] : expected)
                ASSERT_EQ((Stock{t->available(batch), t->sold(batch)}), stock)
                    << t->terminalKey.toStdString() << " round " << round << " batch " << batch.toStdString();
            // Right figures are not enough: a marker still queued would be work the terminal goes
            // on retrying after every document and batch is here.
            ASSERT_TRUE(t->markers().isEmpty()) << t->markers().join(u' ').toStdString();
        }
    }
}

} // namespace
} // namespace inventory_test
