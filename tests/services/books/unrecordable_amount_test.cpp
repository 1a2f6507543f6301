// Every writer of money refuses an amount the books cannot hold to the paisa before it writes
// anything: a wrapped figure would post the smallest 64-bit number of paise on each side.

#include <cmath>
#include <functional>
#include <limits>

#include "database/app_database.h"
#include "models/challan.h"
#include "models/journal_entry.h"
#include "models/returns.h"
#include "models/salary_structure.h"
#include "providers/billing_services.h"
#include "providers/books_services.h"
#include "providers/customer_services.h"
#include "providers/expense_services.h"
#include "providers/inventory_services.h"
#include "providers/purchasing_services.h"
#include "providers/staff_services.h"
#include "services/billing/invoice_service.h"
#include "services/billing/sales_return_service.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/customers/transaction_recording_service.h"
#include "services/expenses/expenses_service.h"
#include "services/inventory/batch_expiry_service.h"
#include "services/purchasing/challan_service.h"
#include "services/purchasing/purchase_return_service.h"
#include "services/purchasing/supplier_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/staff/payroll_service.h"
#include "services/staff/salary_advance_service.h"
#include "support/app_context_fixture.h"
#include "support/write_counter.h"
#include "utils/money.h"

namespace {

// A fixed moment keeps the records the same on every run.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1765800000000LL);

TEST(MoneyOf, RefusesAnAmountThatIsNotFiniteOrBeyondWhatThePaiseHold) {
    // 9.3e16 rupees are 9.3e18 paise, just past the largest signed 64-bit number, about 9.22e18.
    // NaN needs its own case because every ordering comparison with it is false, so a plain
    // "greater than the limit" test would let it pass. The last value is one rupee above the
    // limit.
    const double refused[] = {9.3e16, -9.3e16, 1e300, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), double(Money::kMostPaise) / 100 + 1};
    for (const double amount : refused) EXPECT_THROW(Money::of(amount), AmountOutOfRangeException) << amount;
    // The limit itself is still accepted and comes back to the paisa, so the refusal starts above
    // it and not at it.
    EXPECT_EQ(Money::of(double(Money::kMostPaise) / 100).paise(), Money::kMostPaise);
    // A large negative amount inside the range converts exactly: multiplied by 100 it is still
    // below 2^53, where doubles hold every whole number.
    EXPECT_EQ(Money::of(-8901234567894.0).paise(), -890123456789400LL);
    // One bad figure among good ones is enough to refuse the whole list, while zero and negative
    // amounts are recordable.
    EXPECT_THROW(requireRecordable({12.5, 9.3e16}), AmountOutOfRangeException);
    EXPECT_NO_THROW(requireRecordable({12.5, 0, -3}));
}

TEST(UnrecordableAmount, EveryMoneyWriterRefusesItBeforeWritingAnything) {
    TestAppContext a;
    a->auth().setCurrentUser(testUser());
    // Pairs a name for the failure message with one call into a service. The amount is a parameter
    // so that the same writers can be run with several sizes.
    struct Writer {
        const char* what;
        std::function<void(AppContext&, double)> write;
    };
    const std::vector<Writer> writers{
        {"bill",
         [](AppContext& c, double amount) {
             // Price, rate and line amount all carry the figure, so the bill is consistent in
             // itself and only the size of the amount is left to object to.
             InvoiceLineItem line(kNow);
             line.productId = QStringLiteral("P1");
             line.productName = QStringLiteral("Paracetamol");
             line.orderedQuantity = 1;
             line.mrp = amount;
             line.rate = amount;
             line.amount = amount;
             InvoiceService::NewInvoice bill;
             bill.customerId = QStringLiteral("C1");
             bill.customerName = QStringLiteral("Meena");
             bill.items = {line};
             bill.status = InvoiceStatus::completed;
             bill.paymentMode = QStringLiteral("Cash");
             c.billing().invoices().createInvoice(bill);
         }},
        {"draft edit",
         [](AppContext& c, double amount) {
             Invoice draft(kNow);
             // The test stores no invoice under this id. The expected exception is the one about
             // the amount, so the amount has to be refused before a missing draft is.
             draft.invoiceId = QStringLiteral("V1-INV-1");
             // The figure sits in the charges of the invoice and the item list is empty, which
             // shows that the check covers more than the lines.
             draft.deliveryCharges = amount;
             c.billing().invoices().updateInvoice(draft, {});
         }},
        {"receipt",
         [](AppContext& c, double amount) {
             TransactionRecordingService::Posting p;
             p.type = FinancialTransactionType::paymentReceived;
             p.partyId = QStringLiteral("C1");
             // This service takes its amount as text. The 'f' format with no decimals writes
             // 9.3e16 as 93000000000000000 rather than with an exponent, so what is refused is the
             // size and not the notation.
             p.amount = QString::number(amount, 'f', 0);
             c.customers().transactionRecording().post(p);
         }},
        {"payment to a supplier",
         [](AppContext& c, double amount) {
             FinancialService::Record r;
             r.entityId = QStringLiteral("S1");
             r.entityType = EntityType::supplier;
             r.type = FinancialTransactionType::paymentMade;
             r.debitAmount = amount;
             c.books().financial().recordTransaction(r);
         }},
        {"sales return",
         [](AppContext& c, double amount) {
             // As with the draft, the invoice named here is not stored by the test, so the amount
             // must be what stops the return.
             SalesReturnLineItem line(kNow);
             line.productId = QStringLiteral("P1");
             line.quantity = 1;
             line.rate = amount;
             line.amount = amount;
             c.billing().salesReturns().processReturn(QStringLiteral("V1-INV-1"), QStringLiteral("INV-1"),
                                                      QStringLiteral("C1"), QStringLiteral("Meena"), {line},
                                                      QStringLiteral("damaged"));
         }},
        {"purchase return",
         [](AppContext& c, double amount) {
             // The batch B1 is not stored by the test either; the refusal may not depend on
             // finding it.
             PurchaseReturnLineItem line(kNow);
             line.batchId = QStringLiteral("B1");
             line.quantity = 1;
             line.costRate = amount;
             line.amount = amount;
             c.purchasing().purchaseReturns().processPurchaseReturn({line}, std::nullopt, QStringLiteral("expired"),
                                                                    QStringLiteral("S1"), QStringLiteral("Ganesh"));
         }},
        {"goods received",
         [](AppContext& c, double amount) {
             BatchExpiryService::Receipt r;
             r.productId = QStringLiteral("P1");
             r.quantity = 1;
             r.costPrice = amount;
             c.inventory().batchExpiry().addBatch(r);
         }},
        {"supplier's opening balance",
         [](AppContext& c, double amount) {
             Supplier s(kNow);
             s.supplierId = QStringLiteral("S9");
             s.name = QStringLiteral("Ganesh");
             // Saving a supplier is a money writer too, because an opening balance comes with the
             // record.
             s.outstandingBalance = amount;
             c.purchasing().suppliers().saveSupplier(s);
         }},
        {"purchase order",
         [](AppContext& c, double amount) {
             ProcurementChallan challan(kNow);
             challan.challanId = QStringLiteral("CH1");
             ChallanItem item(kNow);
             // With two units the value of the order is twice the unit cost, but the unit cost
             // alone is already too large.
             item.orderQuantity = 2;
             item.lastCostPrice = amount;
             std::vector<ChallanItem> items{item};
             c.purchasing().challans().saveChallan(challan, items);
         }},
        {"expense",
         [](AppContext& c, double amount) {
             ExpensesService::NewExpense e;
             e.expenseDate = kNow;
             e.expenseCategory = QStringLiteral("Rent");
             e.amount = amount;
             e.paymentMode = QStringLiteral("Cash");
             c.expenses().service().createExpense(e);
         }},
        {"salary structure",
         [](AppContext& c, double amount) {
             SalaryStructure s(kNow);
             s.structureId = QStringLiteral("SS1");
             s.vendorId = QStringLiteral("V1");
             s.staffId = QStringLiteral("ST1");
             s.basicPay = amount;
             c.staff().payroll().saveSalaryStructure(s);
         }},
        {"salary advance",
         [](AppContext& c, double amount) {
             c.staff().advances().createAdvance(QStringLiteral("ST1"), QStringLiteral("Ravi"), amount, 10, kNow,
                                                QStringLiteral("Cash"), std::nullopt);
         }},
        {"journal entry by hand",
         [](AppContext& c, double amount) {
             // Both sides carry the same amount, so the entry balances and cannot be refused for
             // being uneven.
             JournalEntryLine debit(kNow);
             debit.accountId = QStringLiteral("A1");
             debit.debitAmount = amount;
             JournalEntryLine credit(kNow);
             credit.accountId = QStringLiteral("A2");
             credit.creditAmount = amount;
             c.books().accounting().postManualEntry(kNow, {debit, credit}, QStringLiteral("misread"),
                                                    QStringLiteral("manual"));
         }},
    };
    // The opening of the database and all the writes run in one job on the worker.
    onWorker([&] {
        a->database().initialize(QStringLiteral("V1"));
        // The accounts are seeded before any counter exists, so their rows are not taken for rows
        // of a writer.
        a->books().accounting().seedDefaultAccounts();
        Database& conn = a->database().db()->connection();
        // In paise these are 9.3e18 and 8.9e19: the first is just past the signed 64-bit range,
        // the second past the unsigned one as well.
        for (const double amount : {9.3e16, 8.9e17}) {
            for (const Writer& w : writers) {
                SCOPED_TRACE(std::string(w.what) + " " + std::to_string(amount));
                // A new counter for each writer and amount ties any row written to the call that
                // wrote it.
                const WriteCounter writes(conn);
                EXPECT_THROW(w.write(*a, amount), AmountOutOfRangeException);
                // Postings may still be under way when the call has thrown. Without this wait a
                // late row would be missed here or counted against the next writer.
                a->books().journalBridge().waitForPostings();
                EXPECT_EQ(writes.rows(), 0);
            }
        }
    });
}

} // namespace
