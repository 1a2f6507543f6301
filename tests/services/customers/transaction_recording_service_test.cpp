// Receipts, payments and refunds as the recording screen posts them: the split into debit and
// credit, the balance moved, the journal line, and every refusal before anything is written.

#include <QThreadPool>
#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "providers/customer_services.h"
#include "services/books/journal_bridge_service.h"
#include "services/customers/transaction_recording_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"

namespace {

// The vendor every helper below defaults to; a row stored under another vendor, such as "V2",
// stands for data this terminal must not use.
const QString kVendor = QStringLiteral("V1");
// One right for each of the four types that can be recorded. Signing in with all of them means
// that a refusal comes from the posting itself and not from a missing right.
const QStringList kAllMoneyRights{"financials_payment_receipt", "financials_payment_made", "financials_refund_given",
                                  "financials_refund_received"};
using Type = FinancialTransactionType;
using Posting = TransactionRecordingService::Posting;

// Rows are inserted and read back directly over the database connection, while the service is
// called through onWorker. Each test gets its own fixture object, so balances and postings do not
// carry over from one test to the next.
class TransactionRecordingServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed time, later than every document the prefill test stores (1 to 4 March 2025), so
        // none of them lies in the future.
        terminal.clock->set(QDateTime(QDate(2025, 3, 5), QTime(10, 30)));
        signIn(kAllMoneyRights);
        // Must come before any helper that touches the tables, because db() dereferences the
        // database pointer without looking at it.
        onWorker([&] { terminal->database().initialize(kVendor); });
    }
    // Runs before the fixture's members are destroyed. A pool task still at work would otherwise
    // go on using a terminal that is gone.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    // Replaces the current user and leaves the database alone, so a test can call it again halfway
    // through to narrow the rights over the same rows.
    void signIn(const QStringList& rights) {
        User user = testUser(kVendor, QStringLiteral("cashier"));
        user.permissions = rights;
        terminal->auth().setCurrentUser(user);
    }
    TransactionRecordingService& service() { return terminal->customers().transactionRecording(); }
    AppDatabase& db() { return *terminal->database().db(); }
    Database& conn() { return db().connection(); }

    // A positive balance is what the customer owes and a receipt lowers it; a negative one is
    // credit the customer holds, and a refund given brings it back towards zero (-500 and a refund
    // of 200 give -300).
    void customer(const QString& id, double balance, bool deleted = false, const QString& vendor = kVendor) {
        CustomersCompanion c;
        c.customerId = id;
        c.vendorId = vendor;
        c.name = QStringLiteral("Meena ") + id;
        c.outstandingBalance = balance;
        c.isDeleted = deleted;
        sql::insert(conn(), c);
    }
    // Here a positive balance is what the shop owes the supplier: a payment lowers it and a refund
    // received raises it.
    void supplier(const QString& id, double balance) {
        SuppliersCompanion s;
        s.supplierId = id;
        s.vendorId = kVendor;
        s.name = QStringLiteral("Sharma Traders");
        s.outstandingBalance = balance;
        sql::insert(conn(), s);
    }
    // The defaults give an account that can be used; switching off `active` or naming another
    // vendor gives one that exists and must still be refused.
    void bank(const QString& id, const QString& name, bool active = true, const QString& vendor = kVendor) {
        BankAccountsCompanion b;
        b.accountId = id;
        b.bankName = name;
        b.accountNumber = QStringLiteral("12345678");
        b.vendorId = vendor;
        b.isActive = active;
        sql::insert(conn(), b);
    }
    // Reads the stored column, not the object the service returned, so the checks see what was
    // really written.
    double customerBalance(const QString& id) {
        return conn()
            .queryScalar(QStringLiteral("SELECT outstanding_balance FROM customers WHERE customer_id = ?"), {id})
            .real();
    }
    double supplierBalance(const QString& id) {
        return conn()
            .queryScalar(QStringLiteral("SELECT outstanding_balance FROM suppliers WHERE supplier_id = ?"), {id})
            .real();
    }
    // Counts the whole table, whatever the type or vendor, so 0 means that no transaction was
    // written at all.
    qint64 transactions() {
        return conn().queryScalar(QStringLiteral("SELECT COUNT(*) FROM financial_transactions")).integer();
    }
    // The posted entry's lines as "code Dr|Cr amount", in order.
    QStringList journalLines(const QString& transactionId) {
        // The journal entry need not be there yet when post() returns. Without this wait the query
        // could run too early and give an empty list.
        terminal->books().journalBridge().waitForPostings();
        QStringList out;
        // Finds the entry by the transaction's id in reference_id. Were a transaction posted to
        // the journal twice, the lines of both entries would come back and the comparison would
        // fail.
        const auto rows = conn().query(
            QStringLiteral("SELECT a.account_code, l.debit_amount, l.credit_amount FROM journal_entry_lines l "
                           "JOIN journal_entries e ON e.entry_id = l.entry_id "
                           "JOIN accounts a ON a.account_id = l.account_id "
                           "WHERE e.reference_id = ? ORDER BY l.sort_order"),
            {transactionId});
        for (const auto& row : rows) {
            const double debit = row.at(1).real();
            // The side comes from the debit column alone: debit 250.75 gives "1001 Dr 250.75",
            // while debit 0 with credit 250.75 gives "1101 Cr 250.75". A line with zero on both
            // sides would read as "Cr 0.00".
            out << QStringLiteral("%1 %2 %3")
                       .arg(row.at(0).text(), debit > 0 ? QStringLiteral("Dr") : QStringLiteral("Cr"),
                            QString::number(debit > 0 ? debit : row.at(2).real(), 'f', 2));
        }
        return out;
    }
    // The amount goes in as text, the way it is typed, so its parsing is part of what is tested. A
    // refusal leaves here as an exception and fails the test; use refusal() where one is expected.
    FinancialTransaction post(Type type, const QString& party, const QString& amount, const QString& mode = "Cash",
                              std::optional<QString> account = std::nullopt) {
        Posting p;
        p.type = type;
        p.partyId = party;
        p.amount = amount;
        p.paymentMode = mode;
        p.bankAccountId = std::move(account);
        p.referenceNo = QStringLiteral("REF-9");
        p.notes = QStringLiteral("settled at the counter");
        return onWorker([&] { return service().post(p); });
    }
    // Turns the outcome into text that can be compared: the message of the refusal, or "(posted)"
    // when the service accepted the posting. Only AppException is caught, so any other exception
    // fails the test instead of passing for a refusal.
    QString refusal(const Posting& p) {
        try {
            onWorker([&] { return service().post(p); });
        } catch (const AppException& e) {
            return e.message();
        }
        return QStringLiteral("(posted)");
    }

    TestAppContext terminal;
};

// The steps share one database and build on each other: C1 goes from 1000 to 749.25, then 700,
// then 699 after the cash receipt of 1. Money coming in stands in creditAmount and money going out
// in debitAmount, with the other side 0.
TEST_F(TransactionRecordingServiceTest, EachTypeSplitsItsAmountAndMovesThePartyBalance) {
    customer(QStringLiteral("C1"), 1000);
    customer(QStringLiteral("C2"), -500);
    supplier(QStringLiteral("S1"), 500);
    supplier(QStringLiteral("S2"), 0);
    bank(QStringLiteral("B1"), QStringLiteral("State Bank"));

    const FinancialTransaction receipt = post(Type::paymentReceived, QStringLiteral("C1"), QStringLiteral("250.75"));
    EXPECT_EQ(receipt.creditAmount, 250.75);
    EXPECT_EQ(receipt.debitAmount, 0);
    EXPECT_EQ(receipt.paymentMode, QStringLiteral("Cash"));
    EXPECT_FALSE(receipt.bankAccountId.has_value());
    EXPECT_EQ(receipt.entityType, EntityType::customer);
    EXPECT_EQ(receipt.entityName, QStringLiteral("Meena C1")); // the stored name
    EXPECT_EQ(receipt.referenceNo, QStringLiteral("REF-9"));
    EXPECT_EQ(receipt.description, QStringLiteral("settled at the counter"));
    EXPECT_DOUBLE_EQ(customerBalance(QStringLiteral("C1")), 749.25);
    // The journal has its sides the other way round from the transaction: a receipt that is a
    // credit of 250.75 to the party debits 1001 and credits 1101 with the same figure.
    EXPECT_EQ(journalLines(receipt.transactionId), (QStringList{"1001 Dr 250.75", "1101 Cr 250.75"}));

    const FinancialTransaction upi =
        post(Type::paymentReceived, QStringLiteral("C1"), QStringLiteral("49.25"), "UPI", QStringLiteral("B1"));
    EXPECT_EQ(upi.bankAccountId, QStringLiteral("B1"));
    EXPECT_EQ(upi.bankAccountName, QStringLiteral("State Bank"));
    // With a bank account behind the receipt the debit goes to 1002 instead of 1001; the credit
    // stays on 1101.
    EXPECT_EQ(journalLines(upi.transactionId), (QStringList{"1002 Dr 49.25", "1101 Cr 49.25"}));
    EXPECT_DOUBLE_EQ(customerBalance(QStringLiteral("C1")), 700);

    // Cash carries no account even when one is handed over.
    EXPECT_FALSE(post(Type::paymentReceived, QStringLiteral("C1"), "1", "Cash", QStringLiteral("B1")).bankAccountId);

    // Settles S1 exactly: 500 owed less 500 paid leaves 0.
    const FinancialTransaction payment = post(Type::paymentMade, QStringLiteral("S1"), QStringLiteral("500"));
    EXPECT_EQ(payment.debitAmount, 500);
    EXPECT_EQ(payment.creditAmount, 0);
    EXPECT_EQ(payment.entityType, EntityType::supplier);
    EXPECT_EQ(supplierBalance(QStringLiteral("S1")), 0);

    const FinancialTransaction refundOut = post(Type::refundGiven, QStringLiteral("C2"), QStringLiteral("200"));
    EXPECT_EQ(refundOut.debitAmount, 200);
    EXPECT_EQ(customerBalance(QStringLiteral("C2")), -300);

    // Money back from a supplier raises the balance, here from 0 to 80, the opposite of a payment.
    const FinancialTransaction refundIn = post(Type::refundReceived, QStringLiteral("S2"), QStringLiteral("80"));
    EXPECT_EQ(refundIn.creditAmount, 80);
    EXPECT_EQ(supplierBalance(QStringLiteral("S2")), 80);
}

TEST_F(TransactionRecordingServiceTest, RefusesBeforeWritingAnything) {
    customer(QStringLiteral("C1"), 1000);
    // These two rows exist and carry a balance, so they are refused for being deleted or belonging
    // to V2, not for being absent.
    customer(QStringLiteral("GONE"), 1000, true);
    customer(QStringLiteral("OTHER"), 1000, false, QStringLiteral("V2"));
    supplier(QStringLiteral("S1"), 100);
    bank(QStringLiteral("B1"), QStringLiteral("State Bank"));
    bank(QStringLiteral("B-OFF"), QStringLiteral("Closed Bank"), false);
    bank(QStringLiteral("B-V2"), QStringLiteral("Their Bank"), true, QStringLiteral("V2"));

    // Builds the posting without sending it, since refusal() has to make the call itself to catch
    // the exception.
    const auto posting = [](Type type, const QString& party, const QString& amount, const QString& mode = "Cash",
                            std::optional<QString> account = std::nullopt) {
        Posting p;
        p.type = type;
        p.partyId = party;
        p.amount = amount;
        p.paymentMode = mode;
        p.bankAccountId = std::move(account);
        return p;
    };
    const QString invalid = TransactionRecordingService::kInvalidAmount;
    struct Case {
        Posting posting;
        QString message;
    };
    // Each row has one thing wrong, so the message shows which check refused it. "1e3" and "inf"
    // are there because an ordinary floating-point parser accepts both, "10.005" because it has a
    // third decimal, and "1,000" because of its group separator.
    const std::vector<Case> cases{
        {posting(Type::paymentReceived, "C1", "0"), invalid},
        {posting(Type::paymentReceived, "C1", "-5"), invalid},
        {posting(Type::paymentReceived, "C1", "abc"), invalid},
        {posting(Type::paymentReceived, "C1", "1,000"), invalid},
        {posting(Type::paymentReceived, "C1", "10.005"), invalid},
        {posting(Type::paymentReceived, "C1", "1e3"), invalid},
        {posting(Type::paymentReceived, "C1", "inf"), invalid},
        {posting(Type::paymentReceived, "", "10"), "Please select a customer first."},
        {posting(Type::paymentReceived, "GONE", "10"), "Please select a customer first."},
        {posting(Type::paymentReceived, "OTHER", "10"), "Please select a customer first."},
        // A supplier's id is no customer, and the other way round.
        {posting(Type::paymentReceived, "S1", "10"), "Please select a customer first."},
        {posting(Type::paymentMade, "C1", "10"), "Please select a supplier first."},
        {posting(Type::paymentReceived, "C1", "10", "UPI", QStringLiteral("B-OFF")),
         TransactionRecordingService::kUnknownAccount},
        {posting(Type::paymentReceived, "C1", "10", "Card", QStringLiteral("B-V2")),
         TransactionRecordingService::kUnknownAccount},
        {posting(Type::paymentReceived, "C1", "10", "Barter"), TransactionRecordingService::kUnknownMode},
        {posting(Type::adjustment, "C1", "10"), TransactionRecordingService::kNotRecordedHere},
    };
    // Many rows share the amount "10", so on a failure the expected message tells more about the
    // row than the amount printed here.
    for (const Case& c : cases) EXPECT_EQ(refusal(c.posting), c.message) << qPrintable(c.posting.amount);

    // Each type needs its own right.
    signIn({"financials_payment_made"});
    // Party and amount are good in both postings, so only the missing right can refuse them.
    EXPECT_EQ(refusal(posting(Type::paymentReceived, "C1", "10")), AppErrorHandler::kForbidden);
    EXPECT_EQ(refusal(posting(Type::refundReceived, "S1", "10")), AppErrorHandler::kForbidden);
    // Taken after all the refusals above, so one stray write by any of them shows here; the
    // balance check covers a write that moved C1 without leaving a transaction.
    EXPECT_EQ(transactions(), 0);
    EXPECT_EQ(customerBalance(QStringLiteral("C1")), 1000);
    // The counterpart to the refusals: with its own right the payment goes through and the count
    // moves from 0 to 1, which also proves that the count would have noticed an earlier write.
    EXPECT_EQ(refusal(posting(Type::paymentMade, "S1", "10")), QStringLiteral("(posted)"));
    EXPECT_EQ(transactions(), 1);
}

// The reference and notes come from a document that fits the type, the amount from a return or
// from the party's balance. The parties are chosen so that these sources disagree and a wrong one
// shows.
TEST_F(TransactionRecordingServiceTest, PrefillsTheExactFiguresOfTheLastDocument) {
    customer(QStringLiteral("C1"), 1234.5);
    customer(QStringLiteral("C0"), 0);
    customer(QStringLiteral("CLOW"), 300);
    supplier(QStringLiteral("S0"), 0);
    supplier(QStringLiteral("S1"), 812.4);
    // `day` is a day of March 2025 and decides which of a customer's invoices is the latest.
    const auto invoice = [&](const QString& id, const QString& customerId, double balance, qint64 day,
                             InvoiceStatus status = InvoiceStatus::completed) {
        InvoicesCompanion i;
        i.invoiceId = id;
        i.vendorId = kVendor;
        i.invoiceNo = QStringLiteral("INV-") + id;
        i.customerId = customerId;
        i.balanceAmount = balance;
        i.status = status;
        i.invoiceDate = QDateTime(QDate(2025, 3, int(day)), QTime(9, 0));
        sql::insert(conn(), i);
    };
    invoice("A", "C1", 1234.5, 2);
    invoice("D", "C1", 99, 4, InvoiceStatus::draft); // a draft is no bill to collect
    // Bill and balance differ on purpose: C0 owes nothing though its bill still shows 400, and
    // CLOW owes 300 against a bill of 900. The amount offered must follow what is owed.
    invoice("B", "C0", 400, 2);
    invoice("C", "CLOW", 900, 2);
    // A supplier's invoice number is read from the stock received from that supplier, so this
    // batch alone gives S0 its reference.
    ProductBatchesCompanion batch;
    batch.batchId = QStringLiteral("PB1");
    batch.vendorId = kVendor;
    batch.productId = QStringLiteral("P1");
    batch.supplierId = QStringLiteral("S0");
    batch.invoiceNumber = QStringLiteral("SUP-77");
    batch.receivedDate = QDateTime(QDate(2025, 3, 1), QTime(9, 0));
    sql::insert(conn(), batch);
    SalesReturnsCompanion salesReturn;
    salesReturn.returnId = QStringLiteral("SR1");
    salesReturn.vendorId = kVendor;
    salesReturn.customerId = QStringLiteral("C1");
    salesReturn.returnNo = QStringLiteral("SR-0001");
    salesReturn.totalAmount = 123.45;
    salesReturn.returnDate = QDateTime(QDate(2025, 3, 3), QTime(9, 0));
    sql::insert(conn(), salesReturn);
    PurchaseReturnsCompanion purchaseReturn;
    purchaseReturn.returnId = QStringLiteral("PR1");
    purchaseReturn.vendorId = kVendor;
    purchaseReturn.supplierId = QStringLiteral("S1");
    purchaseReturn.returnNo = QStringLiteral("PR-0001");
    purchaseReturn.totalAmount = 64.1;
    purchaseReturn.returnDate = QDateTime(QDate(2025, 3, 3), QTime(9, 0));
    sql::insert(conn(), purchaseReturn);

    using Prefill = TransactionRecordingService::Prefill;
    const auto prefill = [&](Type type, const QString& party) {
        return onWorker([&] { return service().prefill(type, party); });
    };
    // An unset field must stay unset; an empty string would not equal std::nullopt. Failures are
    // reported at these lines and not at the caller's, so the printed values have to tell which
    // row it was.
    const auto expect = [](const Prefill& p, std::optional<QString> reference, std::optional<QString> notes,
                           std::optional<QString> amount) {
        EXPECT_EQ(p.reference, reference);
        EXPECT_EQ(p.notes, notes);
        EXPECT_EQ(p.amount, amount);
    };
    // The amount is text with two decimals and no group separator, a form post() accepts: 1234.5
    // becomes "1234.50", where "1,234.50" would be refused.
    expect(prefill(Type::paymentReceived, "C1"), "INV-A", "Payment for Invoice INV-A", "1234.50");
    expect(prefill(Type::paymentReceived, "C0"), "INV-B", "Payment for Invoice INV-B", std::nullopt);
    expect(prefill(Type::paymentReceived, "CLOW"), "INV-C", "Payment for Invoice INV-C", "300.00");
    // An unknown party gives an empty prefill and no exception.
    expect(prefill(Type::paymentReceived, "NOBODY"), std::nullopt, std::nullopt, std::nullopt);
    // The same customer gives another document for another type: the return and its own total, not
    // the invoice or the balance of 1234.50.
    expect(prefill(Type::refundGiven, "C1"), "SR-0001", "Refund for Sales Return SR-0001", "123.45");
    expect(prefill(Type::paymentMade, "S0"), "SUP-77", "Payment for Invoice SUP-77", std::nullopt);
    // S1 has no batch, so there is no document to name, yet its balance still gives an amount. S0
    // above is the reverse: a reference and nothing owed.
    expect(prefill(Type::paymentMade, "S1"), std::nullopt, std::nullopt, "812.40");
    expect(prefill(Type::refundReceived, "S1"), "PR-0001", "Refund for Purchase Return PR-0001", "64.10");
}

} // namespace
