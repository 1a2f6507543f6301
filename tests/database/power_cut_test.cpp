// A power cut after the counter said "saved" must not take the bill back.
//
// What a copy of the files can show here: copying the live files from another process, at any
// moment, reads the kernel's cache, which holds every write the writer made whether synced or not.
// That is what a killed process leaves (the kill test covers it), and a power cut is harsher: only
// what was synced is sure to be on the disk, an unsynced write may or may not be, and a name made
// or removed in a folder counts only once the folder itself is synced. The journal of a rollback
// commit is removed without that sync, so after a cut it can come back beside the committed file
// and undo the bill on the next opening; no copy of the cache ever shows that. So the writer keeps,
// under the engine's file interface, a shadow of the disk as a power cut would leave it (each
// file's synced bytes, the writes since, each name as of its folder's last sync) and writes it out
// at random moments, mid-commit included, as snapshots: half with nothing unsynced kept (the worst
// case), half with a random choice of the unsynced writes and folder changes kept. Each snapshot
// is then opened as the application opens the file. The rollback journal with the sync level it
// had before is run through the same test and must be caught losing bills, or the test shows nothing.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

#include "database/app_database.h"
#include "database/daos/background_fill.h"
#include "database/daos/kept_totals_dao.h"
#include "support/fixtures.h"
#include "support/test_bill.h"

namespace {

const QString kVendor = QStringLiteral("cut-vendor");

struct Outcome {
    int snapshots = 0;
    int snapshotsWithBills = 0;
    int lostBills = 0;      // acknowledged, not in the reopened file
    QStringList faults;     // anything else wrong with a snapshot
    int mainFileSyncs = -1; // how often the writer synced the shop's file itself
    int midFill = 0;        // snapshots opened with a kept total still to fill
};

// `oneIn`: about one file operation in so many is cut at; the rollback journal makes more of them.
Outcome cutPowerWhileBilling(const QString& mode, quint32 seed, int oneIn) {
    Outcome outcome;
    TempFolder folder;
    const QString shop = folder.file(QStringLiteral("shop"));
    const QString snapshots = folder.file(QStringLiteral("snapshots"));
    {
        AppDatabase db(kVendor, shop, [](const QString&) { return kTestPassphrase; });
        testbill::addStockedProduct(db.connection(), kVendor);
    }
    ::sync(); // what the writer starts from is on the disk

    QProcess writer;
    writer.start(QStringLiteral(QUARNO_POWER_CUT_WRITER), {shop, kVendor, kTestPassphrase, mode, QString::number(seed),
                                                           snapshots, QStringLiteral("240"), QString::number(oneIn)});
    if (!writer.waitForFinished(120000) || writer.exitCode() != 0) {
        writer.kill();
        outcome.faults << QStringLiteral("the writer failed: ") + QString::fromUtf8(writer.readAllStandardError());
        return outcome;
    }
    for (const QString& line : QString::fromUtf8(writer.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QStringLiteral("main-file-syncs="))) outcome.mainFileSyncs = line.mid(16).toInt();

    for (const QString& name : QDir(snapshots).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString dir = QDir(snapshots).filePath(name);
        ++outcome.snapshots;
        QFile ackFile(QDir(dir).filePath(QStringLiteral("acknowledged.txt")));
        if (!ackFile.open(QIODevice::ReadOnly)) {
            outcome.faults << name + QStringLiteral(": no list of acknowledged bills");
            continue;
        }
        const QStringList acknowledged = QString::fromUtf8(ackFile.readAll()).split(u'\n', Qt::SkipEmptyParts);
        if (!acknowledged.isEmpty()) ++outcome.snapshotsWithBills;
        try {
            AppDatabase reopened(kVendor, dir, [](const QString&) { return kTestPassphrase; });
            Database& c = reopened.connection();
            const QString integrity = c.queryScalar(QStringLiteral("PRAGMA integrity_check")).toText();
            if (integrity != QStringLiteral("ok")) outcome.faults << name + QStringLiteral(": ") + integrity;
            const testbill::Audit audit = testbill::audit(c);
            for (const QString& bill : acknowledged)
                if (!audit.bills.contains(bill)) ++outcome.lostBills;
            if (!audit.partial.isEmpty()) outcome.faults << name + QStringLiteral(": half a bill ") + audit.partial[0];
            if (!audit.stockMatches) outcome.faults << name + QStringLiteral(": stock does not match the bills");
            // Whatever steps of a fill the cut undid, the fill goes on from what is there and the
            // kept totals come out equal to their tables.
            if (background_fill::anyUnfilled(c)) ++outcome.midFill;
            background_fill::Pace pace;
            while (background_fill::step(c, pace).worked) {
            }
            const QStringList off = KeptTotalsDao(reopened).disagreements();
            if (!off.isEmpty()) outcome.faults << name + QStringLiteral(": kept totals off: ") + off.join(u';');
        } catch (const std::exception& e) {
            outcome.faults << name + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    }
    return outcome;
}

TEST(PowerCut, NoAcknowledgedBillIsLostWithTheLogTheOpeningSets) {
    const Outcome o = cutPowerWhileBilling(QStringLiteral("wal"), 20261215, 80);
    EXPECT_TRUE(o.faults.isEmpty()) << o.faults.join(u'\n').toStdString();
    EXPECT_EQ(o.lostBills, 0);
    EXPECT_GE(o.snapshotsWithBills, 40) << "too few cuts landed among bills to show anything";
    EXPECT_GE(o.mainFileSyncs, 3) << "the log must have been folded into the file several times";
}

TEST(PowerCut, NoAcknowledgedBillIsLostNorAKeptTotalLeftOffWhileTheFillsStepsCommitUnsynced) {
    const Outcome o = cutPowerWhileBilling(QStringLiteral("wal-fill"), 20261226, 80);
    EXPECT_TRUE(o.faults.isEmpty()) << o.faults.join(u'\n').toStdString();
    EXPECT_EQ(o.lostBills, 0);
    EXPECT_GE(o.snapshotsWithBills, 40) << "too few cuts landed among bills to show anything";
    EXPECT_GE(o.midFill, 10) << "too few cuts landed while the stores were filled";
}

TEST(PowerCut, NoAcknowledgedBillIsLostWithARollbackJournalWhoseRemovalIsSynced) {
    // Where the log cannot serve, the opening keeps the rollback journal at the stricter sync level.
    const Outcome o = cutPowerWhileBilling(QStringLiteral("delete-extra"), 7, 150);
    EXPECT_TRUE(o.faults.isEmpty()) << o.faults.join(u'\n').toStdString();
    EXPECT_EQ(o.lostBills, 0);
    EXPECT_GE(o.snapshotsWithBills, 40);
}

TEST(PowerCut, TheTestCatchesTheRollbackJournalLosingBills) {
    // The rollback journal with a full sync but an unsynced removal: a journal that comes back
    // undoes a bill already acknowledged. The test must see it, or it could not see a fault.
    const Outcome o = cutPowerWhileBilling(QStringLiteral("delete-full"), 7, 150);
    EXPECT_GT(o.lostBills, 0);
    EXPECT_GE(o.snapshotsWithBills, 40);
}

} // namespace
