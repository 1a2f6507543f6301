// The posting rules: each business event's lines in order, debits equal to credits to the paisa,
// one entry per record on every terminal, and postings that never fail the business operation.

#include <future>
#include <thread>

#include "database/daos/expenses_dao.h"
#include "database/mappers/expense_mapper.h"
#include "models/payroll_run.h"
#include "services/books/books_fixture.h"
#include "support/log_capture.h"

namespace books_test {
namespace {

// The amount is in paise: dr("1101", 11800) expects 118.00 debited to account 1101.
Posted dr(const char* code, qint64 p) { return {QString::fromLatin1(code), 'D', p}; }
Posted cr(const char* code, qint64 p) { return {QString::fromLatin1(code), 'C', p}; }

// The model builders only return objects, which the tests hand straight to the bridge, while
// invoiceLine and returnLine store rows, because the cost of goods is worked out from stored lines
// and batches.
class PostingTest : public BooksTest {
protected:
    // A bill whose taxable value is its total less the tax unless given.
    Invoice invoice(const QString& id, double total, double cgst, double sgst,
                    std::optional<double> taxable = std::nullopt) {
        Invoice i(k7q.clock.now());
        i.invoiceId = id;
        i.invoiceNo = QStringLiteral("V1-K7Q-PH/2512/0001");
        i.totalAmount = total;
        i.cgst = cgst;
        i.sgst = sgst;
        // By default nothing is left over as round-off: 118 less 9 and 9 gives a taxable 100. A
        // test that wants a gap passes the taxable value itself.
        i.subtotal = taxable.value_or(total - cgst - sgst);
        return i;
    }
    void invoiceLine(const QString& invoiceId, const QString& batchId, double qty) {
        InvoiceLineItemsCompanion l;
        // The running number keeps ids apart even when one invoice takes the same batch twice.
        l.lineItemId = invoiceId + QStringLiteral("-") + batchId + QString::number(++m_lines);
        l.invoiceId = invoiceId;
        l.vendorId = kVendor;
        l.batchId = batchId;
        l.orderedQuantity = qty;
        sql::insert(k7q.conn(), l);
    }
    void returnLine(const QString& returnId, const QString& batchId, double qty) {
        SalesReturnLineItemsCompanion l;
        l.returnId = returnId;
        l.vendorId = kVendor;
        l.batchId = batchId;
        l.quantity = qty;
        sql::insert(k7q.conn(), l);
    }
    // The side carries the direction: in these tests money paid out goes in as a debit and money
    // received as a credit. An empty mode is the default and posts to cash.
    FinancialTransaction transaction(const QString& id, double debit, double credit, const QString& mode = QString()) {
        FinancialTransaction t(k7q.clock.now());
        t.transactionId = id;
        t.debitAmount = debit;
        t.creditAmount = credit;
        t.paymentMode = mode;
        t.entityName = QStringLiteral("Sharma Traders");
        return t;
    }
    // Finds the single live entry of a record and checks that it balances, so each test that uses
    // it covers both rules without repeating them. It reads k7q, so tests on another Terminal must
    // call entries() themselves.
    JournalEntry only(const QString& type, const QString& id) {
        const auto all = k7q.entries(type, id);
        EXPECT_EQ(all.size(), 1u);
        // A blank entry keeps the test running when nothing was posted. The missing entry is
        // already reported, and the caller's comparison of lines then fails instead of reading
        // past an empty list.
        if (all.empty()) return JournalEntry(k7q.clock.now());
        const auto [d, c] = sides(all.front());
        EXPECT_EQ(d, c) << "debits and credits differ";
        return all.front();
    }
    int m_lines = 0;
};

TEST_F(PostingTest, SalesPostReceivableRevenueTaxAndCostOfGoods) {
    // Two units at a cost of 40 move 80.00 from stock (1201) to cost of goods (5001), independent
    // of the selling price of 100.00.
    k7q.batch(QStringLiteral("B"), 40);
    invoiceLine(QStringLiteral("INV-1"), QStringLiteral("B"), 2);
    ASSERT_TRUE(k7q.bridge.bridgeInvoice(invoice(QStringLiteral("INV-1"), 118, 9, 9)));
    const JournalEntry e = only(QStringLiteral("invoice"), QStringLiteral("INV-1"));
    EXPECT_EQ(posted(e), (std::vector<Posted>{dr("1101", 11800), cr("4001", 10000), cr("2105", 1800), dr("5001", 8000),
                                              cr("1201", 8000)}));
    EXPECT_EQ(e.narration, QStringLiteral("Sale Invoice #V1-K7Q-PH/2512/0001"));
    // The id is made from the vendor, the reference type and the record's own id, with no terminal
    // or random part, so posting the same record again meets the same entry.
    EXPECT_EQ(e.entryId, QStringLiteral("V1-JE-invoice-INV-1"));

    // The tax is rounded to the paisa and revenue is what is left of the total.
    ASSERT_TRUE(k7q.bridge.bridgeInvoice(invoice(QStringLiteral("INV-2"), 118, 9.004, 9.004)));
    // The two halves are added before rounding: 9.004 + 9.004 = 18.008 becomes 18.01, where
    // rounding each half first would give 18.00. Revenue is 118.00 - 18.01 = 99.99. This bill has
    // no stored lines, so no cost lines follow.
    EXPECT_EQ(posted(only(QStringLiteral("invoice"), QStringLiteral("INV-2"))),
              (std::vector<Posted>{dr("1101", 11800), cr("4001", 9999), cr("2105", 1801)}));

    // Without tax there is no tax line; a line without a batch, or a batch not stored, costs nothing.
    invoiceLine(QStringLiteral("INV-3"), QString(), 5);
    // Batch GONE is never inserted, so its five units have no cost price to look up. The posting
    // must still succeed with the sale lines alone.
    invoiceLine(QStringLiteral("INV-3"), QStringLiteral("GONE"), 5);
    ASSERT_TRUE(k7q.bridge.bridgeInvoice(invoice(QStringLiteral("INV-3"), 50, 0, 0)));
    EXPECT_EQ(posted(only(QStringLiteral("invoice"), QStringLiteral("INV-3"))),
              (std::vector<Posted>{dr("1101", 5000), cr("4001", 5000)}));
}

TEST_F(PostingTest, ABillsRoundOffPostsToItsOwnAccountAndRevenueIsTheTaxableValue) {
    struct Case {
        const char* id;
        double total, cgst, sgst, taxable;
        std::vector<Posted> lines;
    };
    // Each case passes its taxable value, so total, tax and taxable can disagree by the round-off.
    // The tax is again the rounded sum of both halves: 3.815 + 3.815 = 7.63. In EVEN, 100 + 12
    // meets 112 exactly and no 4901 line may appear, not even one of zero.
    const Case cases[] = {
        // 84.75 + 7.63 tax rounds up to 93: 0.62 of round-off earned.
        {"UP", 93, 3.815, 3.815, 84.75, {dr("1101", 9300), cr("4001", 8475), cr("2105", 763), cr("4901", 62)}},
        // 84.25 + 7.24 rounds down to 91: 0.49 given away, a debit.
        {"DOWN", 91, 3.62, 3.62, 84.25, {dr("1101", 9100), cr("4001", 8425), cr("2105", 724), dr("4901", 49)}},
        {"EVEN", 112, 6, 6, 100, {dr("1101", 11200), cr("4001", 10000), cr("2105", 1200)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(k7q.bridge.bridgeInvoice(invoice(QString::fromLatin1(c.id), c.total, c.cgst, c.sgst, c.taxable)));
        EXPECT_EQ(posted(only(QStringLiteral("invoice"), QString::fromLatin1(c.id))), c.lines);
    }
    // The account has to come from the default seeding, since the test never creates it. It is an
    // income account with a credit balance, so a bill rounded down reduces it with a debit and
    // does not need a second account for losses.
    const auto roundOff = k7q.accounting.getAccountByCode(QStringLiteral("4901"));
    ASSERT_TRUE(roundOff);
    EXPECT_EQ(roundOff->accountName, QStringLiteral("Round Off"));
    EXPECT_EQ(roundOff->accountType, QStringLiteral("Income"));
    EXPECT_EQ(roundOff->normalBalance, QStringLiteral("Credit"));
    EXPECT_TRUE(roundOff->isSystem);
}

TEST_F(PostingTest, SalesReturnsBalanceToThePaisaAndRefuseAGapAboveOneRupee) {
    k7q.batch(QStringLiteral("B"), 30);
    // Two units at 30 come back into stock: 1201 is debited 60.00 and 5001 credited, the mirror
    // image of a sale's cost lines.
    returnLine(QStringLiteral("SR-1"), QStringLiteral("B"), 2);
    ASSERT_TRUE(
        k7q.bridge.bridgeSalesReturn(k7q.clock.now(), QStringLiteral("SR-1"), QStringLiteral("SR/1"), 18, 100, 118));
    EXPECT_EQ(posted(only(QStringLiteral("salesReturn"), QStringLiteral("SR-1"))),
              (std::vector<Posted>{dr("4001", 10000), dr("2105", 1800), cr("1101", 11800), dr("1201", 6000),
                                   cr("5001", 6000)}));

    // A total that carries the bill's round-off posts; revenue takes the difference.
    ASSERT_TRUE(
        k7q.bridge.bridgeSalesReturn(k7q.clock.now(), QStringLiteral("SR-2"), QStringLiteral("SR/2"), 18, 100, 118.5));
    // The parts make 118.00 and the total 118.50, a gap of 0.50 that is within the limit. Revenue
    // is debited 100.50 so that the entry balances against the full 118.50 credited to the
    // customer.
    EXPECT_EQ(posted(only(QStringLiteral("salesReturn"), QStringLiteral("SR-2"))),
              (std::vector<Posted>{dr("4001", 10050), dr("2105", 1800), cr("1101", 11850)}));

    // The capture starts after the two good postings, so the single failure line counted below
    // belongs to SR-3. Its gap is 120 - 118 = 2 rupees, and it must leave no entry at all.
    LogCapture log;
    EXPECT_FALSE(
        k7q.bridge.bridgeSalesReturn(k7q.clock.now(), QStringLiteral("SR-3"), QStringLiteral("SR/3"), 18, 100, 120));
    EXPECT_TRUE(k7q.entries(QStringLiteral("salesReturn"), QStringLiteral("SR-3")).empty());
    EXPECT_EQ(log.lines().filter(QStringLiteral("✗")).size(), 1);
}

TEST_F(PostingTest, PurchasesCarryTheirTaxAndReturnsTakeItBack) {
    // The registered and the failing number differ in the last character alone, so the pair shows
    // that the check digit decides the claim and not merely the presence of a number.
    k7q.supplier(QStringLiteral("REG"), 0, QStringLiteral("29ABCDE1234F1ZW"));
    k7q.supplier(QStringLiteral("BADGST"), 0, QStringLiteral("29ABCDE1234F1ZX")); // the check digit fails
    k7q.supplier(QStringLiteral("NOGST"), 0);
    struct Case {
        const char* id;
        const char* supplier;
        double debit, credit;
        std::optional<double> batchRate;
        std::vector<Posted> lines;
    };
    // A non-zero credit is the amount owed, and the debit counts only when there is no credit:
    // TX-BOTH posts 300, not 500 and not the difference of 200. The tax is taken out of an
    // inclusive amount: 560 / 1.12 = 500 of stock and 60 of input tax.
    const std::vector<Case> cases = {
        {"TX-DEBIT", "REG", 500, 0, std::nullopt, {dr("1201", 50000), cr("2001", 50000)}},
        {"TX-BOTH", "REG", 500, 300, std::nullopt, {dr("1201", 30000), cr("2001", 30000)}},
        // A receipt of 10 × 50 at 12 %: the supplier is owed 560, of which 60 is input tax.
        {"TX-GST", "REG", 0, 560, 12.0, {dr("1201", 50000), dr("2105", 6000), cr("2001", 56000)}},
        // Without a valid GSTIN nothing can be claimed: the tax is part of the stock's cost.
        {"TX-UNREG", "NOGST", 0, 560, 12.0, {dr("1201", 56000), cr("2001", 56000)}},
        {"TX-BADGST", "BADGST", 0, 560, 12.0, {dr("1201", 56000), cr("2001", 56000)}},
        {"TX-NOBODY", "", 0, 560, 12.0, {dr("1201", 56000), cr("2001", 56000)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        FinancialTransaction t = transaction(QString::fromLatin1(c.id), c.debit, c.credit);
        t.entityId = QString::fromLatin1(c.supplier);
        // The rate reaches the posting through the batch named in referenceId. Cases without a
        // rate store no batch and leave the reference empty, so they post without a tax line even
        // for the registered supplier.
        if (c.batchRate) {
            k7q.batch(QStringLiteral("B-") + t.transactionId, 50, c.batchRate);
            t.referenceId = QStringLiteral("B-") + t.transactionId;
        }
        ASSERT_TRUE(k7q.bridge.bridgePurchase(t));
        const JournalEntry e = only(QStringLiteral("purchase"), t.transactionId);
        EXPECT_EQ(posted(e), c.lines);
        // The name comes from the transaction, not from the supplier row, whose stored name here
        // would be "Supplier REG". That is why the narration also holds for the case with no
        // supplier.
        EXPECT_EQ(e.narration, QStringLiteral("Stock Purchase from Sharma Traders"));
    }
    ASSERT_TRUE(
        k7q.bridge.bridgePurchaseReturn(k7q.clock.now(), QStringLiteral("PR-1"), QStringLiteral("PR/1"), 112, 12));
    // The total of 112 includes the tax of 12, so stock is credited the remaining 100 and the
    // input tax claimed earlier is given back on 2105.
    EXPECT_EQ(posted(only(QStringLiteral("purchaseReturn"), QStringLiteral("PR-1"))),
              (std::vector<Posted>{dr("2001", 11200), cr("1201", 10000), cr("2105", 1200)}));
    // A return worth nothing is refused, and the result says that no entry was saved.
    EXPECT_FALSE(k7q.bridge.bridgePurchaseReturn(k7q.clock.now(), QStringLiteral("PR-0"), QStringLiteral("PR/0"), 0));
}

TEST_F(PostingTest, MoneyMovementsGoToTheBankOrCashByTheirMode) {
    struct Case {
        const char* mode;
        const char* money;
    };
    int n = 0;
    // The mode is matched without regard to case or outer spaces, as " Net-Banking " shows, and a
    // blank mode counts as cash.
    for (const Case& c : {Case{"UPI", "1002"}, Case{" Net-Banking ", "1002"}, Case{"cash", "1001"}, Case{"", "1001"}}) {
        SCOPED_TRACE(c.mode);
        // Each receipt needs its own id, because a second posting under the same id would replace
        // the first.
        const QString id = QStringLiteral("RCPT-") + QString::number(++n);
        ASSERT_TRUE(k7q.bridge.bridgePaymentReceived(transaction(id, 0, 500, QString::fromLatin1(c.mode))));
        const JournalEntry e = only(QStringLiteral("paymentReceived"), id);
        EXPECT_EQ(posted(e), (std::vector<Posted>{dr(c.money, 50000), cr("1101", 50000)}));
        EXPECT_EQ(e.narration, QStringLiteral("Payment received from Sharma Traders"));
    }
    ASSERT_TRUE(k7q.bridge.bridgePaymentMade(transaction(QStringLiteral("PAY"), 300, 0, QStringLiteral("neft"))));
    EXPECT_EQ(posted(only(QStringLiteral("paymentMade"), QStringLiteral("PAY"))),
              (std::vector<Posted>{dr("2001", 30000), cr("1002", 30000)}));
    // A receipt names its payer and bill; one without a name still says which side paid.
    {
        FinancialTransaction bill = transaction(QStringLiteral("RCPT-BILL"), 0, 250);
        // The outer spaces must be gone from the narration, which is why the name is given with
        // them.
        bill.entityName = QStringLiteral(" Asha Rao ");
        bill.referenceNo = QStringLiteral("INV-0012");
        ASSERT_TRUE(k7q.bridge.bridgePaymentReceived(bill));
        EXPECT_EQ(only(QStringLiteral("paymentReceived"), bill.transactionId).narration,
                  QStringLiteral("Payment received from Asha Rao against INV-0012"));
        FinancialTransaction nobody = transaction(QStringLiteral("PAY-NOBODY"), 80, 0);
        nobody.entityName.clear();
        ASSERT_TRUE(k7q.bridge.bridgePaymentMade(nobody));
        EXPECT_EQ(only(QStringLiteral("paymentMade"), nobody.transactionId).narration,
                  QStringLiteral("Payment made to supplier"));
    }
    ASSERT_TRUE(k7q.bridge.bridgeRefundGiven(transaction(QStringLiteral("RG"), 40, 0)));
    const JournalEntry given = only(QStringLiteral("refundGiven"), QStringLiteral("RG"));
    // A refund to a customer debits the receivable, the reverse of a receipt. The refund from a
    // supplier further down credits the payable 2001 in the same way, with the card mode sending
    // the money to the bank.
    EXPECT_EQ(posted(given), (std::vector<Posted>{dr("1101", 4000), cr("1001", 4000)}));
    EXPECT_EQ(given.narration, QStringLiteral("Refund given to Sharma Traders"));
    ASSERT_TRUE(k7q.bridge.bridgeRefundReceived(transaction(QStringLiteral("RR"), 0, 25, QStringLiteral("card"))));
    EXPECT_EQ(posted(only(QStringLiteral("refundReceived"), QStringLiteral("RR"))),
              (std::vector<Posted>{dr("1002", 2500), cr("2001", 2500)}));
}

// The category is set to Custom, so the words to match and the narration both come from
// customCategory. A test of the built-in categories has to clear that field and set
// expenseCategory itself.
Expense expense(const QString& id, const QString& category, double amount, const QDateTime& now) {
    Expense e(now);
    e.expenseId = id;
    e.vendorId = kVendor;
    e.expenseCategory = QStringLiteral("Custom");
    e.customCategory = category;
    e.amount = amount;
    return e;
}

TEST_F(PostingTest, ExpensesFindTheirAccountByTheWordsOfTheirCategory) {
    struct Case {
        const char* category;
        const char* code;
    };
    int n = 0;
    // "Current bill" guards the matching by whole words: "Current" contains the letters "rent",
    // yet it must not reach 5201. "Power bill" next to it shows that "bill" is not the word that
    // leads to 5202. Anything unmatched, such as "Tea", lands in 5203.
    for (const Case& c :
         {Case{"Shop Rent", "5201"}, Case{"Power bill", "5202"}, Case{"Staff wages", "5101"}, Case{"Tea", "5203"},
          Case{"Current bill", "5203"}, Case{"Utilities", "5202"}, Case{"Salaries", "5101"}}) {
        SCOPED_TRACE(c.category);
        const Expense e = expense(QStringLiteral("EXP-") + QString::number(++n), QString::fromLatin1(c.category), 250,
                                  k7q.clock.now());
        // The expense is stored before it is bridged because the posting writes its entry id back
        // to that row, which the last check of the loop reads.
        k7q.app.expensesDao().upsertExpense(ExpenseMapper::toCompanion(e));
        ASSERT_TRUE(k7q.bridge.bridgeExpense(e));
        const JournalEntry posting = only(QStringLiteral("expense"), e.expenseId);
        EXPECT_EQ(posted(posting), (std::vector<Posted>{dr(c.code, 25000), cr("1001", 25000)}));
        EXPECT_EQ(posting.narration, QStringLiteral("Expense: ") + QString::fromLatin1(c.category));
        EXPECT_EQ(k7q.app.expensesDao().getExpenseById(kVendor, e.expenseId)->journalEntryId, posting.entryId);
    }

    // A system account gone from the chart is seeded back before the posting gives up on it; a
    // deleted expense withdraws its posting.
    k7q.conn().execute(QStringLiteral("DELETE FROM accounts WHERE account_code = '5201'"));
    Expense rent = expense(QStringLiteral("EXP-RENT"), QStringLiteral("Rent"), 1000, k7q.clock.now());
    // With no custom text the category itself supplies the word to match.
    rent.customCategory.reset();
    rent.expenseCategory = QStringLiteral("Rent");
    ASSERT_TRUE(k7q.bridge.bridgeExpense(rent));
    EXPECT_EQ(posted(only(QStringLiteral("expense"), QStringLiteral("EXP-RENT"))),
              (std::vector<Posted>{dr("5201", 100000), cr("1001", 100000)}));
    rent.isDeleted = true;
    // False means that no entry was saved, even though the call did its work: the earlier posting
    // is withdrawn and entries() no longer returns it.
    EXPECT_FALSE(k7q.bridge.bridgeExpense(rent));
    EXPECT_TRUE(k7q.entries(QStringLiteral("expense"), QStringLiteral("EXP-RENT")).empty());
}

TEST_F(PostingTest, AnExpenseFallsBackToMiscellaneousWhenItsAccountIsNotTheSystemOne) {
    // The rent account's system row holds another code, so no account has 5201 and seeding adds none.
    Terminal bare(QStringLiteral("K7Q"));
    // This Terminal is never seeded by the fixture, so its whole chart is written here by hand, in
    // one transaction.
    bare.conn().transaction([&] {
        for (const auto& s : AccountingService::systemAccounts()) {
            AccountsCompanion a;
            // The ids follow the pattern of the seeded accounts. The row for 5201 keeps its system
            // id but carries the code 9999, so seeding finds the id taken and adds nothing, and a
            // lookup of code 5201 stays empty.
            a.accountId = QStringLiteral("V1-ACC-SYS-") + QString::fromLatin1(s.code);
            a.vendorId = kVendor;
            a.accountCode = QString::fromLatin1(s.code) == QLatin1String("5201") ? QStringLiteral("9999")
                                                                                 : QString::fromLatin1(s.code);
            a.accountName = QString::fromUtf8(s.name);
            sql::insert(bare.conn(), a);
        }
    });
    Expense rent = expense(QStringLiteral("EXP-R"), QStringLiteral("Rent"), 80, bare.clock.now());
    ASSERT_TRUE(bare.bridge.bridgeExpense(rent));
    // The entries are read from bare directly, because only() looks at k7q.
    const auto all = bare.entries(QStringLiteral("expense"), QStringLiteral("EXP-R"));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(posted(all.front()), (std::vector<Posted>{dr("5203", 8000), cr("1001", 8000)}));
}

// Deductions are derived as gross less net, so a slip is consistent when the employee's share is
// that difference: 20000 - 18200 = 1800. All slips belong to RUN-1, the run the tests post.
void paySlip(Terminal& t, const QString& id, double gross, double net, double eeEpf, double erEpf,
             const QString& mode = QStringLiteral("cash")) {
    PaySlipsCompanion s;
    s.slipId = id;
    s.vendorId = kVendor;
    s.runId = QStringLiteral("RUN-1");
    s.staffName = id;
    s.grossEarnings = gross;
    s.netPay = net;
    s.epfEmployee = eeEpf;
    s.epfEmployer = erEpf;
    s.totalDeductions = gross - net;
    s.paymentMode = mode;
    sql::insert(t.conn(), s);
}

TEST_F(PostingTest, PayrollRunsPostGrossNetAndDeductionsWithNetPayByEachSlipsMode) {
    PayrollRun run(k7q.clock.now());
    run.runId = QStringLiteral("RUN-1");
    run.payMonth = QStringLiteral("2025-11");
    run.status = QStringLiteral("disbursed");
    run.disbursedAt = k7q.clock.now();
    // The result must be false, not an entry with zero amounts, and the later calls still post the
    // same run once it has slips.
    EXPECT_FALSE(k7q.bridge.bridgePayrollRun(run)); // no slips: nothing posted

    paySlip(k7q, QStringLiteral("S1"), 20000, 18200, 1800, 1800);
    paySlip(k7q, QStringLiteral("S2"), 15000, 13650, 1350, 1350);
    ASSERT_TRUE(k7q.bridge.bridgePayrollRun(run));
    const JournalEntry e = only(QStringLiteral("wage"), QStringLiteral("RUN-1"));
    // The slips are summed into one entry: gross 35000 on 5101 and the employer's 3150 on 5102
    // make 38150. Net pay of 31850 leaves cash, and 2102 is owed both shares, 3150 + 3150 = 6300,
    // which brings the credits to 38150 as well.
    EXPECT_EQ(posted(e),
              (std::vector<Posted>{dr("5101", 3500000), dr("5102", 315000), cr("1001", 3185000), cr("2102", 630000)}));
    EXPECT_EQ(e.narration, QStringLiteral("Payroll Disbursement — 2025-11"));

    // Changing one stored slip and posting the run again must replace the entry. The 31850 now
    // splits into 18200 cash for S1 and 13650 from the bank for S2, while the other lines stay as
    // they were.
    k7q.conn().execute(QStringLiteral("UPDATE pay_slips SET payment_mode = 'bank_transfer' WHERE slip_id = 'S2'"));
    ASSERT_TRUE(k7q.bridge.bridgePayrollRun(run));
    EXPECT_EQ(posted(only(QStringLiteral("wage"), QStringLiteral("RUN-1"))),
              (std::vector<Posted>{dr("5101", 3500000), dr("5102", 315000), cr("1001", 1820000), cr("1002", 1365000),
                                   cr("2102", 630000)}));

    // A run without its disbursement time posts on the server-corrected clock, like every posting.
    k7q.clock.advanceMs(3600 * 1000);
    // The clock has just moved on an hour, so the entry's date can match it only if the posting
    // asked the clock and did not reuse the run's earlier time.
    run.disbursedAt.reset();
    ASSERT_TRUE(k7q.bridge.bridgePayrollRun(run));
    EXPECT_EQ(only(QStringLiteral("wage"), QStringLiteral("RUN-1")).entryDate, k7q.clock.now());
}

TEST_F(PostingTest, PayrollOwesProfessionalTaxApartPaysInsuranceWithTheFundAndTakesTheChosenSplit) {
    // The slip is filled in by hand because paySlip() has no professional tax or insurance. Its
    // deductions of 2000 are the employee's 1800 plus the tax of 200, leaving 18000 net.
    PaySlipsCompanion s;
    s.slipId = QStringLiteral("S1");
    s.vendorId = kVendor;
    s.runId = QStringLiteral("RUN-1");
    s.staffName = QStringLiteral("S1");
    s.grossEarnings = 20000;
    s.epfEmployee = 1800;
    s.professionalTax = 200;
    s.totalDeductions = 2000;
    s.netPay = 18000;
    s.epfEmployer = 1800;
    s.edli = 75;
    s.paymentMode = QStringLiteral("cash");
    sql::insert(k7q.conn(), s);
    PayrollRun run(k7q.clock.now());
    run.runId = QStringLiteral("RUN-1");
    run.payMonth = QStringLiteral("2025-12");
    run.status = QStringLiteral("disbursed");
    run.disbursedAt = k7q.clock.now();
    // The split the disbursal chose wins over the slip's own mode.
    run.paidFromCash = 5000;
    run.paidFromBankAccountId = QStringLiteral("ACC-1");
    ASSERT_TRUE(k7q.bridge.bridgePayrollRun(run));
    // 5102 takes the employer's 1800 + 75 = 1875, and 2102 is owed 1800 + 1800 + 75 = 3675. The
    // professional tax of 200 stands apart on 2106. Net pay splits into 5000 cash and the
    // remaining 13000 from the bank, so both sides come to 21875.
    EXPECT_EQ(posted(only(QStringLiteral("wage"), QStringLiteral("RUN-1"))),
              (std::vector<Posted>{dr("5101", 2000000), dr("5102", 187500), cr("1001", 500000), cr("1002", 1300000),
                                   cr("2102", 367500), cr("2106", 20000)}));
    // Paid wholly from the bank.
    run.paidFromCash = 0;
    // Zero cash is a choice, not a missing value: all 18000 goes to the bank although the slip
    // says cash, and no empty 1001 line is written.
    ASSERT_TRUE(k7q.bridge.bridgePayrollRun(run));
    EXPECT_EQ(posted(only(QStringLiteral("wage"), QStringLiteral("RUN-1"))),
              (std::vector<Posted>{dr("5101", 2000000), dr("5102", 187500), cr("1002", 1800000), cr("2102", 367500),
                                   cr("2106", 20000)}));
}

TEST_F(PostingTest, WriteOffsAtHalfAPaisaDoNothingAndAboveReplaceTheEntry) {
    ASSERT_TRUE(
        k7q.bridge.bridgeInventoryWriteoff(k7q.clock.now(), QStringLiteral("Damaged"), QStringLiteral("DMG-1"), 12));
    EXPECT_FALSE(
        k7q.bridge.bridgeInventoryWriteoff(k7q.clock.now(), QStringLiteral("Damaged"), QStringLiteral("DMG-1"), 0.005));
    // The refused amount of 0.005 must leave the earlier 12.00 in place; it neither replaces nor
    // withdraws it.
    EXPECT_EQ(posted(only(QStringLiteral("damage"), QStringLiteral("DMG-1"))),
              (std::vector<Posted>{dr("5204", 1200), cr("1201", 1200)}));
    ASSERT_TRUE(
        k7q.bridge.bridgeInventoryWriteoff(k7q.clock.now(), QStringLiteral("Damaged"), QStringLiteral("DMG-1"), 0.006));
    // 0.006 lies just above the limit and rounds to one paisa, the smallest entry that can be
    // posted.
    EXPECT_EQ(posted(only(QStringLiteral("damage"), QStringLiteral("DMG-1"))),
              (std::vector<Posted>{dr("5204", 1), cr("1201", 1)}));
    EXPECT_EQ(k7q.countRows(QStringLiteral("journal_entries")), 1);
}

TEST_F(PostingTest, AFailedPostingLogsOneLineAndReportsNothingSaved) {
    // A chart whose receivable account holds another code everywhere.
    k7q.conn().execute(QStringLiteral("UPDATE accounts SET account_code = '9101' WHERE account_code = '1101'"));
    // The id has to change along with the code. With the system id still taken, seeding would add
    // no 1101, as in the test of the fallback to miscellaneous above.
    k7q.conn().execute(QStringLiteral("UPDATE accounts SET account_id = 'V1-ACC-X' WHERE account_code = '9101'"));
    // Seeding puts the system 1101 back, so the sale still posts...
    EXPECT_TRUE(k7q.bridge.bridgeInvoice(invoice(QStringLiteral("INV-1"), 10, 0, 0)));
    // ...while a database that refuses the save fails the posting alone.
    k7q.conn().execute(QStringLiteral("CREATE TRIGGER no_lines BEFORE INSERT ON journal_entry_lines BEGIN "
                                      "SELECT RAISE(ABORT, 'lines refused'); END"));
    // The capture begins after the sale that succeeds, so exactly one failure line is expected,
    // carrying the trigger's own message.
    LogCapture log;
    EXPECT_FALSE(k7q.bridge.bridgeInvoice(invoice(QStringLiteral("INV-2"), 10, 0, 0)));
    const QStringList failures = log.lines().filter(QStringLiteral("✗"));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.front().contains(QStringLiteral("lines refused")));
    // The trigger refuses the lines, not the entry row itself, so finding no entry shows that the
    // header did not stay behind without its lines.
    EXPECT_TRUE(k7q.entries(QStringLiteral("invoice"), QStringLiteral("INV-2")).empty());
}

TEST(PostingTerminals, BothTerminalsBridgingOneInvoiceMakeOneEntryId) {
    // Two Terminals have separate databases and nothing is synchronised between them, so equal ids
    // can come only from how the id is built.
    Terminal k7q(QStringLiteral("K7Q")), m2x(QStringLiteral("M2X"));
    Invoice bill(k7q.clock.now());
    bill.invoiceId = QStringLiteral("INV-9");
    bill.subtotal = 100;
    bill.totalAmount = 100;
    for (Terminal* t : {&k7q, &m2x}) {
        ASSERT_TRUE(t->bridge.bridgeInvoice(bill)); // seeds the chart it lacks
        ASSERT_TRUE(t->bridge.bridgeInvoice(bill)); // a second bridging writes over the first
    }
    const auto a = k7q.entries(QStringLiteral("invoice"), QStringLiteral("INV-9"));
    const auto b = m2x.entries(QStringLiteral("invoice"), QStringLiteral("INV-9"));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a.front().entryId, b.front().entryId);
    // Receivable and revenue make two lines. Four would mean that the second bridging had added to
    // the first instead of replacing its lines.
    EXPECT_EQ(a.front().lines.size(), 2u);
}

TEST_F(PostingTest, FiftyEditsOfOneExpenseFromFourThreadsLeaveOneLiveEntryWithTheLastAmount) {
    std::mutex order;
    int edits = 0;
    auto edit = [&] {
        for (;;) {
            // The lock covers the numbering, the stored expense and the queueing together. If it
            // ended before postLater, a thread holding edit 49 could queue it after edit 50, and
            // the last amount would no longer be certain.
            std::lock_guard lock(order);
            if (edits == 50) return;
            const Expense e = expense(QStringLiteral("EXP-1"), QStringLiteral("Tea"), ++edits, k7q.clock.now());
            k7q.app.expensesDao().upsertExpense(ExpenseMapper::toCompanion(e));
            // The expense is captured by value, because the posting may run after this pass of the
            // loop has ended.
            k7q.bridge.postLater([e](JournalBridgeService& b) { return b.bridgeExpense(e); });
        }
    };
    auto done = std::async(std::launch::async, [&] {
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) threads.emplace_back(edit);
        for (auto& t : threads) t.join();
        // Joining the threads shows only that the edits are queued; the entry can be read once the
        // queued postings have finished too.
        k7q.bridge.waitForPostings();
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "postings hung";
    const JournalEntry e = only(QStringLiteral("expense"), QStringLiteral("EXP-1"));
    // Edits are numbered 1 to 50 and the number is the amount, so the last one must leave 50.00,
    // or 5000 paise, in a single row.
    EXPECT_EQ(posted(e), (std::vector<Posted>{dr("5203", 5000), cr("1001", 5000)}));
    EXPECT_EQ(k7q.countRows(QStringLiteral("journal_entries")), 1);
}

} // namespace
} // namespace books_test
