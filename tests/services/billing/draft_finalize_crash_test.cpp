// A counter can lose power while it finalizes a draft. A counter process that keeps writing and
// finalizing drafts is killed with SIGKILL at random moments, many times: each bill it holds must be
// either a draft with nothing of the sale written, or a finalized bill with all of it (its stock,
// money and journal entry), and the stock, the customer's due and the books must add up.

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

#include "database/app_database.h"
#include "models/enums.h"
#include "models/stored_enum.h"
#include "support/fixtures.h"
#include "utils/money.h"

namespace {

constexpr qint64 kReceived = 1000000;

// An amount as the engine gives it back: a sum over no rows is the integer 0.
double amount(const SqlValue& v) { return v.type() == SqlValue::Type::Integer ? double(v.integer()) : v.real(); }

// What one bill left in the file.
struct BillTrace {
    QString invoiceId;
    qint64 status = -1;
    qint64 lines = 0;
    qint64 delivered = 0;
    qint64 stockRows = 0;
    qint64 moneyRows = 0;
    qint64 entries = 0;
    double total = 0;
    double paid = 0;
};

std::vector<BillTrace> tracesOf(Database& db) {
    std::vector<BillTrace> out;
    for (const ResultRow& r : db.query(QStringLiteral(
             "SELECT i.invoice_id, i.status, i.total_amount, i.paid_amount,"
             " (SELECT count(*) FROM invoice_line_items l WHERE l.invoice_id = i.invoice_id),"
             " (SELECT count(*) FROM invoice_line_items l WHERE l.invoice_id = i.invoice_id"
             "   AND l.item_status = 'delivered'),"
             " (SELECT count(*) FROM stock_ledgers s WHERE s.transaction_id = i.invoice_id),"
             " (SELECT count(*) FROM financial_transactions f WHERE f.reference_id = i.invoice_id),"
             " (SELECT count(*) FROM journal_entries e WHERE e.reference_type = 'invoice'"
             "   AND e.reference_id = i.invoice_id)"
             " FROM invoices i ORDER BY i.id"))) {
        BillTrace t;
        t.invoiceId = r.at(0).toText();
        t.status = r.at(1).integer();
        t.total = amount(r.at(2));
        t.paid = amount(r.at(3));
        t.lines = r.at(4).integer();
        t.delivered = r.at(5).integer();
        t.stockRows = r.at(6).integer();
        t.moneyRows = r.at(7).integer();
        t.entries = r.at(8).integer();
        out.push_back(t);
    }
    return out;
}

// Whether the bill is a draft with nothing of its sale, or finalized with all of it.
QString wholeOrAbsent(const BillTrace& t) {
    const QString id = t.invoiceId + u' ';
    if (t.lines != 2) return id + QStringLiteral("has %1 line(s)").arg(t.lines);
    if (t.status == storedEnumIndex(InvoiceStatus::draft)) {
        if (t.delivered || t.stockRows || t.moneyRows || t.entries)
            return id + QStringLiteral("is a draft with part of its sale: %1 delivered, %2 stock, %3 money, %4 entries")
                            .arg(t.delivered)
                            .arg(t.stockRows)
                            .arg(t.moneyRows)
                            .arg(t.entries);
        return {};
    }
    if (t.status != storedEnumIndex(InvoiceStatus::completed)) return id + QStringLiteral("has status %1").arg(t.status);
    const qint64 money = t.paid > 0 ? 2 : 1; // the sale, and the payment when one was made
    if (t.delivered != 2 || t.stockRows != 2 || t.moneyRows != money || t.entries != 1)
        return id + QStringLiteral("is finalized without all of its sale: %1 delivered, %2 stock, %3 money, %4 entries")
                        .arg(t.delivered)
                        .arg(t.stockRows)
                        .arg(t.moneyRows)
                        .arg(t.entries);
    return {};
}

// The figures the finalized bills must add up to: each batch's stock, the customer's due, the books.
void expectFiguresFollowTheBills(Database& db) {
    const qint64 completed = storedEnumIndex(InvoiceStatus::completed);
    for (const ResultRow& r : db.query(
             QStringLiteral("SELECT b.batch_id, b.quantity_available, b.quantity_sold, COALESCE((SELECT"
                            " SUM(CAST(l.ordered_quantity AS INTEGER)) FROM invoice_line_items l JOIN invoices i ON"
                            " i.invoice_id = l.invoice_id WHERE l.batch_id = b.batch_id AND i.status = ?), 0)"
                            " FROM product_batches b"),
             {completed})) {
        const qint64 sold = r.at(3).integer();
        EXPECT_EQ(r.at(1).integer(), kReceived - sold) << "batch " << r.at(0).toText().toStdString();
        EXPECT_EQ(r.at(2).integer(), sold) << "batch " << r.at(0).toText().toStdString();
    }
    Money due = Money::fromPaise(0);
    for (const ResultRow& r :
         db.query(QStringLiteral("SELECT total_amount, paid_amount FROM invoices WHERE status = ?"), {completed}))
        due = due + Money::of(amount(r.at(0))) - Money::of(amount(r.at(1)));
    // A kill after the schema was made but before the shop's first products and customer went in
    // leaves no customer row: then no bill may be there either.
    const SqlValue balance =
        db.queryScalar(QStringLiteral("SELECT outstanding_balance FROM customers WHERE customer_id = 'C1'"));
    const Money owed = balance.isNull() ? Money::fromPaise(0) : Money::of(amount(balance));
    EXPECT_EQ(owed.paise(), due.paise()) << "the customer's due left its bills";
    const ResultRow books = db.query(QStringLiteral("SELECT COALESCE(SUM(debit_amount), 0), "
                                                    "COALESCE(SUM(credit_amount), 0) FROM journal_entry_lines"))
                                .at(0);
    EXPECT_EQ(Money::of(amount(books.at(0))).paise(), Money::of(amount(books.at(1))).paise())
        << "the journal does not balance";
}

TEST(DraftFinalizeCrash, AKilledFinalizeLeavesEachDraftWholeOrAbsent) {
    TempFolder folder;
    const QString vendor = QStringLiteral("V1");
    QRandomGenerator random(20261219); // fixed seed: a failure can be replayed
    QSet<QString> finalized;
    QSet<QString> drafted;
    int killsAmongBills = 0;
    QString firstDraftLeft; // by the round before: the next start finalizes it before anything else

    for (int round = 0; round < 14; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        writer.start(QStringLiteral(QUARNO_DRAFT_FINALIZER), {folder.path(), vendor, kTestPassphrase, QString::number(round)});
        ASSERT_TRUE(writer.waitForStarted(10000));
        QByteArray seen;
        if (round % 3 != 0) {
            // Most rounds wait for the first finalize, so that kills land among bills however slow
            // the machine; the others may also land while the file is opened or a left draft finished.
            QDeadlineTimer deadline(30000);
            while (!seen.contains("finalized ") && !deadline.hasExpired() && writer.state() == QProcess::Running)
                if (writer.waitForReadyRead(50)) seen += writer.readAllStandardOutput();
            ASSERT_TRUE(seen.contains("finalized ")) << "the writer never finalized a bill: "
                                                     << writer.readAllStandardError().toStdString();
        }
        QThread::msleep(random.bounded(250));
        ::kill(pid_t(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(10000));
        seen += writer.readAllStandardOutput();
        QStringList lines = QString::fromUtf8(seen).split(u'\n');
        lines.removeLast(); // a kill can cut the last report short
        for (const QString& line : lines) {
            if (line.startsWith(QStringLiteral("finalized "))) finalized.insert(line.mid(10));
            if (line.startsWith(QStringLiteral("draft "))) drafted.insert(line.mid(6));
        }
        if (!lines.isEmpty()) ++killsAmongBills;

        auto db = Database::open(QDir(folder.path()).filePath(AppDatabase::fileNameFor(vendor)), kTestPassphrase);
        if (db->userVersion() == 0) continue; // killed before the schema was made
        EXPECT_EQ(db->queryScalar(QStringLiteral("PRAGMA integrity_check")).toText(), QStringLiteral("ok"));
        QSet<QString> stored;
        const QString leftBefore = std::exchange(firstDraftLeft, QString());
        for (const BillTrace& t : tracesOf(*db)) {
            stored.insert(t.invoiceId);
            EXPECT_EQ(wholeOrAbsent(t).toStdString(), std::string());
            if (finalized.contains(t.invoiceId)) {
                EXPECT_EQ(t.status, storedEnumIndex(InvoiceStatus::completed))
                    << "a finalize reported done was lost: " << t.invoiceId.toStdString();
            }
            const bool draft = t.status == storedEnumIndex(InvoiceStatus::draft);
            if (draft && firstDraftLeft.isEmpty()) firstDraftLeft = t.invoiceId;
            if (t.invoiceId == leftBefore && round % 3 != 0) {
                EXPECT_FALSE(draft) << "a draft a kill left could not be finalized: " << t.invoiceId.toStdString();
            }
        }
        for (const QString& id : drafted) EXPECT_TRUE(stored.contains(id)) << "lost draft " << id.toStdString();
        expectFiguresFollowTheBills(*db);
    }
    EXPECT_GE(killsAmongBills, 7) << "too few kills landed while bills were being written";
    EXPECT_FALSE(finalized.isEmpty());
}

} // namespace
