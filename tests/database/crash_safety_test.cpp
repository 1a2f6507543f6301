// A terminal can lose power in the middle of a bill. A writer process is killed with SIGKILL at
// random moments, many times: every bill it reported committed must be there, whole, and the file
// must stay sound.

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

#include "database/app_database.h"
#include "support/fixtures.h"

namespace {

TEST(CrashSafety, KilledWriterLeavesEveryReportedBillWholeAndTheFileSound) {
    TempFolder folder;
    const QString vendor = QStringLiteral("crash-vendor");
    QRandomGenerator random(20261215); // fixed seed: a failure can be replayed
    QSet<QString> reported;
    int killsAfterSomeCommits = 0;

    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        writer.start(QStringLiteral(QUARNO_CRASH_WRITER), {folder.path(), vendor, kTestPassphrase});
        ASSERT_TRUE(writer.waitForStarted(10000));
        QByteArray seen;
        if (round % 2 == 1) {
            // Half the rounds wait for the first commit, so that kills surely land among bills
            // however slow the machine; the other half may also land while the file is opened.
            QDeadlineTimer deadline(30000);
            while (!seen.contains("committed ") && !deadline.hasExpired() && writer.state() == QProcess::Running)
                if (writer.waitForReadyRead(100)) seen += writer.readAllStandardOutput();
            ASSERT_TRUE(seen.contains("committed ")) << "the writer never committed a bill";
        }
        QThread::msleep(random.bounded(300));
        ::kill(pid_t(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(10000));
        seen += writer.readAllStandardOutput();
        // Only whole lines count: a kill can cut the last report short.
        QStringList lines = QString::fromUtf8(seen).split(u'\n');
        lines.removeLast();
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("committed "))) reported.insert(line.mid(10));
        if (!lines.isEmpty()) ++killsAfterSomeCommits;

        auto db = Database::open(QDir(folder.path()).filePath(AppDatabase::fileNameFor(vendor)), kTestPassphrase);
        if (db->userVersion() == 0) continue; // killed before the schema was made
        EXPECT_EQ(db->queryScalar(QStringLiteral("PRAGMA integrity_check")).toText(), QStringLiteral("ok"));

        QSet<QString> stored;
        for (const ResultRow& r : db->query(QStringLiteral("SELECT invoice_id FROM invoices")))
            stored.insert(r.at(0).toText());
        for (const QString& id : reported) EXPECT_TRUE(stored.contains(id)) << "lost bill " << id.toStdString();

        const auto partial = db->query(QStringLiteral(
            "SELECT i.invoice_id FROM invoices i LEFT JOIN invoice_line_items l ON l.invoice_id = i.invoice_id "
            "GROUP BY i.invoice_id HAVING count(l.id) <> 3"));
        EXPECT_TRUE(partial.empty()) << "a bill was half-written: " << partial.front().at(0).toText().toStdString();
        if (!stored.isEmpty()) {
            const qint64 stock =
                db->queryScalar(QStringLiteral("SELECT total_stock FROM products WHERE product_id = 'P-1'")).integer();
            EXPECT_EQ(stock, 1000000 - 3 * qint64(stored.size()))
                << "stock moved without its bill, or a bill without its stock";
        }
    }
    EXPECT_GE(killsAfterSomeCommits, 6) << "too few kills landed while bills were being written";
    EXPECT_FALSE(reported.isEmpty());
}

} // namespace
