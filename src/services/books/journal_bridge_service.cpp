/*
 * Turns the shop's events, from sales and purchases to expenses and payroll, into balanced journal
 * entries. Each rule runs inside `guarded`, which gives it a savepoint and turns nearly every
 * failure into a logged false, so the books never stop the shop's own work. Within it a rule finds
 * its accounts by code through `Chart`, gathers debits and credits in whole paise in `Lines`, and
 * hands them to the accounting service under an id derived from the source document. Postings can
 * run at once or, through `postLater`, be queued once the outermost transaction commits.
 */
#include "services/books/journal_bridge_service.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>

#include "database/app_database.h"
#include "database/daos/expenses_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/payroll_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/returns_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/mappers/pay_slip_mapper.h"
#include "models/payment_mode.h"
#include "services/books/accounting_service.h"
#include "services/gst/gst_rules.h"
#include "utils/app_exception.h"
#include "utils/money.h"
#include "utils/round.h"

namespace {

// Rounds to two decimals before turning rupees into whole paise: 125.5 gives 12550. The rules add
// and subtract only after this step, so no fraction of a paisa builds up.
qint64 paise(double value) { return Money::of(round2(value)).paise(); }

// The accounts a posting names, each read once inside its transaction when first needed: a rule
// names a handful of the chart's accounts, so the rest are never read. A system account the chart
// lacks is added (with the rest that are missing) before the posting gives up on it.
class Chart {
public:
    // Made anew inside each posting, so what it remembers is never older than that posting.
    Chart(AccountingService& accounting) : m_accounting(accounting), m_vendorId(accounting.session().vendorId()) {}

    // Throws when the code is still unknown after seeding; `guarded` then drops the whole posting.
    // The seeding is tried once per chart, however many codes are missing.
    Account need(const char* code) {
        const QString c = QString::fromLatin1(code);
        std::optional<Account> found = lookUp(c);
        if (!found && !m_seeded) {
            m_seeded = true;
            m_accounting.seedDefaultAccounts();
            // Misses are remembered too. Without this the second look-up would return the miss
            // from before the seeding.
            m_known.clear();
            found = lookUp(c);
        }
        if (!found) throw AppException(QStringLiteral("Account ") + c + QStringLiteral(" not found"));
        return *found;
    }
    // Bank modes use 1002, and any other mode, cash among them, uses 1001.
    Account money(const QString& paymentMode) { return need(isBankPaymentMode(paymentMode) ? "1002" : "1001"); }

private:
    std::optional<Account> lookUp(const QString& code) {
        auto known = m_known.find(code);
        if (known == m_known.end()) {
            const std::vector<Account> holders = m_accounting.getLiveAccountsWithCode(code);
            const Account* chosen = AccountingService::findByCode(holders, m_vendorId, code);
            // The account is copied into the map because `holders` ends with this block. An empty
            // value records that the code was looked for and not found.
            known = m_known.emplace(code, chosen ? std::optional<Account>(*chosen) : std::nullopt).first;
        }
        return known->second;
    }
    AccountingService& m_accounting;
    QString m_vendorId;
    std::map<QString, std::optional<Account>> m_known;
    bool m_seeded = false;
};

// Lines in whole paise, so that a rule's debits equal its credits exactly.
class Lines {
public:
    // The time given here stamps every line; the date of the entry itself is passed separately
    // when it is created.
    explicit Lines(QDateTime now) : m_now(std::move(now)) {}
    void dr(const Account& a, qint64 p) { add(a, p, 0); }
    void cr(const Account& a, qint64 p) { add(a, 0, p); }
    qint64 debits() const { return m_debits; }
    qint64 credits() const { return m_credits; }
    const std::vector<JournalEntryLine>& lines() const { return m_lines; }

private:
    // A line carries rupees while the running totals stay in integers, so comparing debits with
    // credits is exact: 12550 paise is written as 125.50 but summed as 12550.
    void add(const Account& a, qint64 debit, qint64 credit) {
        JournalEntryLine l(m_now);
        l.accountId = a.accountId;
        l.accountName = a.accountName;
        l.debitAmount = double(debit) / 100.0;
        l.creditAmount = double(credit) / 100.0;
        m_debits += debit;
        m_credits += credit;
        m_lines.push_back(std::move(l));
    }
    QDateTime m_now;
    std::vector<JournalEntryLine> m_lines;
    qint64 m_debits = 0;
    qint64 m_credits = 0;
};

QString textOr(const QString& text, const QString& fallback) { return text.isEmpty() ? fallback : text; }

// "Payment received from Asha Rao against INV-0012": who paid and for which bill, so the cashbook
// and the ledger name the receipt's own party and document.
QString partyNarration(const QString& head, const FinancialTransaction& t, const QString& nobody) {
    // Trimmed, so a name of blanks counts as none and the text reads "Payment made to supplier".
    const QString name = t.entityName.trimmed();
    QString out = head + (name.isEmpty() ? nobody : name);
    const QString reference = t.referenceNo.value_or(QString()).trimmed();
    if (!reference.isEmpty()) out += QStringLiteral(" against ") + reference;
    return out;
}

} // namespace

JournalBridgeService::JournalBridgeService(AccountingService& accounting) : m_accounting(accounting) {}

JournalBridgeService::~JournalBridgeService() = default;

// The id depends on nothing but its three parts, so posting a document again names the same entry.
// Vendor V1 and invoice 77 give "V1-JE-invoice-77". The reference type keeps a sale and a return
// with equal ids apart.
QString JournalBridgeService::entryIdFor(const QString& vendorId, const QString& referenceType,
                                         const QString& referenceId) {
    return vendorId + QStringLiteral("-JE-") + referenceType + QLatin1Char('-') + referenceId;
}

// Splits the text into lower-case words of the letters a to z and takes the first group that
// matches. "Shop Rent" gives 5201, and "Salary and rent" gives 5101 because wages are tested
// first. A text with no such letters has no words and falls to 5203.
QString JournalBridgeService::expenseCodeFor(const QString& categoryText) {
    static const QRegularExpression nonLetters(QStringLiteral("[^a-z]+"));
    const QStringList words = categoryText.toLower().split(nonLetters, Qt::SkipEmptyParts);
    const auto any = [&](std::initializer_list<const char*> starts) {
        // Only the start of a word counts: "rental" is rent, while "current" and "parent" are not.
        for (const QString& w : words)
            for (const char* s : starts)
                if (w.startsWith(QLatin1String(s))) return true;
        return false;
    };
    if (any({"salar", "wage"})) return QStringLiteral("5101");
    if (any({"rent"})) return QStringLiteral("5201");
    if (any({"electric", "utilit", "power"})) return QStringLiteral("5202");
    return QStringLiteral("5203");
}

// Gives back what the body returns, so false can mean either a failure or that the rule found
// nothing to post. The rule name and the reference serve only the log line.
bool JournalBridgeService::guarded(const char* rule, const QString& reference,
                                   const std::function<bool(AppDatabase&)>& body) {
    // Declared outside the try so that the handler can ask the connection about a rehearsal. It is
    // still null when opening the database was what failed, which the handler tests before using
    // it.
    std::shared_ptr<AppDatabase> db;
    try {
        db = m_accounting.session().database();
        // Its own savepoint even inside a bill kept whole: the failure is caught here and the rest goes on.
        return db->connection().savepoint([&] { return body(*db); });
    } catch (const std::exception& e) {
        // A rehearsed bill that gave way is given up whole, its posting with it: no failure of it.
        const auto* cut = dynamic_cast<const DatabaseException*>(&e);
        if (cut && cut->code() == Database::kGaveWay && db && db->connection().rehearsingOnThisThread()) throw;
        qDebug().noquote() << QStringLiteral("JournalBridgeService: ✗ %1 %2 not posted: %3")
                                  .arg(QLatin1String(rule), reference, QString::fromUtf8(e.what()));
    } catch (...) {
        qDebug().noquote()
            << QStringLiteral("JournalBridgeService: ✗ %1 %2 not posted").arg(QLatin1String(rule), reference);
    }
    return false;
}

// Postpones a posting until the outermost commit, then puts it on the queue, so an entry is not
// written for a document that was rolled back. If the database can't be had, the posting is logged
// and dropped.
void JournalBridgeService::postLater(std::function<bool(JournalBridgeService&)> posting) {
    std::shared_ptr<AppDatabase> db;
    try {
        db = m_accounting.session().database();
    } catch (const std::exception& e) {
        qDebug() << "JournalBridgeService: ✗ posting not started:" << e.what();
        return;
    }
    // The callback holds the database by shared pointer, which keeps it alive until the queue
    // takes over, but it holds this service by bare pointer, so the service must outlive its
    // postings. The posting's result is not looked at.
    db->connection().afterCommit(
        [this, db, posting = std::move(posting)] { m_queue.post(db, [this, posting] { posting(*this); }); });
}

// Waits for what is on the queue. A posting whose transaction has not committed yet is not there,
// so call this after the commit.
void JournalBridgeService::waitForPostings() { m_queue.waitIdle(); }

// Adds up quantity times the batch's cost price, reading all the batches in one go: 2 at 40 and 3
// at 10.50 give 111.50. Lines without a batch are passed over, and a batch that isn't found counts
// as costing 0. The sum is left unrounded for the caller.
double JournalBridgeService::cogsForLines(AppDatabase& db,
                                          const std::vector<std::pair<std::optional<QString>, double>>& pairs) {
    QStringList ids;
    for (const auto& [batch, qty] : pairs)
        if (batch && !batch->isEmpty()) ids << *batch;
    if (ids.isEmpty()) return 0;
    // Keyed by batch, so a batch sold on two lines has one cost here while both quantities count
    // below.
    QHash<QString, double> cost;
    for (const ProductBatchRow& b : db.productDao().getBatchesByIds(m_accounting.session().vendorId(), ids))
        cost.insert(b.batchId, b.costPrice);
    double sum = 0;
    for (const auto& [batch, qty] : pairs)
        if (batch && !batch->isEmpty()) sum += qty * cost.value(*batch, 0.0);
    return sum;
}

// Debits the customer with the whole bill and credits sales, tax and any round-off, then moves the
// cost of the goods from stock to cost of sales. The second pair is equal on both sides, so it
// can't upset the balance of the first.
bool JournalBridgeService::bridgeInvoice(const Invoice& invoice, std::optional<double> costOfGoods) {
    return guarded("sale", invoice.invoiceId, [&](AppDatabase& db) {
        const QString vendorId = m_accounting.session().vendorId();
        Chart chart(m_accounting);
        // `need` returns by value; binding the result to a const reference keeps it alive to the
        // end of the body.
        const Account& receivable = chart.need("1101");
        const Account& sales = chart.need("4001");
        const Account& gst = chart.need("2105");
        const qint64 total = paise(invoice.totalAmount);
        const qint64 tax = paise(invoice.cgst + invoice.sgst + invoice.igst);
        // Revenue is the taxable value the return reports; what the total rounds (and any charge or
        // discount of the whole bill) lands on Round Off, a negative one as a debit.
        const qint64 taxable = paise(invoice.subtotal);
        // Taken as the remainder, so the sale balances by construction. With 99.50 taxable, 17.92
        // tax and a total of 117.00 it is −42 paise: 0.42 is debited to 4901, and both sides come
        // to 117.42.
        const qint64 roundOff = total - taxable - tax;
        Lines lines(m_accounting.session().now());
        lines.dr(receivable, total);
        lines.cr(sales, taxable);
        if (tax != 0) lines.cr(gst, tax);
        if (roundOff > 0) lines.cr(chart.need("4901"), roundOff);
        if (roundOff < 0) lines.dr(chart.need("4901"), -roundOff);
        double cost = 0;
        // A cost that was handed in is used even when it is 0. Only when none was given are the
        // stored lines of the invoice read, so those must be written before this runs.
        if (costOfGoods) {
            cost = *costOfGoods;
        } else {
            std::vector<std::pair<std::optional<QString>, double>> pairs;
            for (const InvoiceLineItemRow& l : db.invoiceDao().getLineItemsForInvoices(vendorId, {invoice.invoiceId}))
                pairs.emplace_back(l.batchId, l.orderedQuantity);
            cost = cogsForLines(db, pairs);
        }
        // 0.005 is half a paisa; a smaller cost would give a pair of zero lines.
        if (cost > 0.005) {
            lines.dr(chart.need("5001"), paise(cost));
            lines.cr(chart.need("1201"), paise(cost));
        }
        m_accounting.createJournalEntry(invoice.invoiceDate, lines.lines(),
                                        QStringLiteral("Sale Invoice #") + invoice.invoiceNo, QStringLiteral("invoice"),
                                        invoice.invoiceId,
                                        entryIdFor(vendorId, QStringLiteral("invoice"), invoice.invoiceId));
        return true;
    });
}

// The mirror of a sale: sales and tax are debited, the customer is credited, and returned goods go
// back into stock at cost. It throws before writing when net plus tax strays too far from the
// total, which `guarded` turns into false.
bool JournalBridgeService::bridgeSalesReturn(const QDateTime& date, const QString& returnId, const QString& returnNo,
                                             double taxAmount, double netAmount, double totalAmount) {
    return guarded("sales return", returnId, [&](AppDatabase& db) {
        const QString vendorId = m_accounting.session().vendorId();
        Chart chart(m_accounting);
        const Account& sales = chart.need("4001");
        const Account& gst = chart.need("2105");
        const Account& receivable = chart.need("1101");
        const qint64 total = paise(totalAmount);
        const qint64 tax = paise(taxAmount);
        // The return's total may carry the bill's round-off; a gap beyond one rupee is a wrong return.
        if (std::llabs(paise(netAmount) + tax - total) > 100)
            throw ValidationException(QStringLiteral("net ") + QString::number(netAmount) + QStringLiteral(" + tax ") +
                                      QString::number(taxAmount) + QStringLiteral(" differs from the total ") +
                                      QString::number(totalAmount) + QStringLiteral(" by more than 1"));
        Lines lines(m_accounting.session().now());
        // Sales takes the total less tax, not the net passed in, so a small round-off can't
        // unbalance the entry. Net 99.60 and tax 17.93 against a total of 118.00 is 0.47 apart and
        // passes; sales is then debited 100.07.
        lines.dr(sales, total - tax);
        if (tax != 0) lines.dr(gst, tax);
        lines.cr(receivable, total);
        std::vector<std::pair<std::optional<QString>, double>> pairs;
        // Quantities come from the stored lines of the return, so with none stored the entry has
        // no stock part.
        for (const SalesReturnLineItemRow& l : db.returnsDao().getSalesReturnItemsByReturnIds(vendorId, {returnId}))
            pairs.emplace_back(l.batchId, l.quantity);
        const double cost = cogsForLines(db, pairs);
        if (cost > 0.005) {
            lines.dr(chart.need("1201"), paise(cost));
            lines.cr(chart.need("5001"), paise(cost));
        }
        m_accounting.createJournalEntry(date, lines.lines(), QStringLiteral("Sales Return ") + returnNo,
                                        QStringLiteral("salesReturn"), returnId,
                                        entryIdFor(vendorId, QStringLiteral("salesReturn"), returnId));
        return true;
    });
}

// Debits stock, and input tax where it may be claimed, against what the supplier is owed. True is
// also the answer for goods that cost nothing, as there is no work left.
bool JournalBridgeService::bridgePurchase(const FinancialTransaction& t) {
    return guarded("purchase", t.transactionId, [&](AppDatabase& db) {
        const QString vendorId = m_accounting.session().vendorId();
        Chart chart(m_accounting);
        const double amountValue = t.creditAmount > 0 ? t.creditAmount : t.debitAmount;
        const qint64 amount = paise(amountValue);
        // Free goods owe nothing: there is no entry to post, and nothing is left to do.
        if (amount == 0) return true;
        // The rate comes from the batch the transaction refers to, and stays 0 when there is no
        // reference, no such batch or no rate on it.
        double rate = 0;
        if (t.referenceId && !t.referenceId->isEmpty())
            if (const auto batch = db.productDao().getBatchById(vendorId, *t.referenceId))
                rate = batch->gstRate.value_or(0.0);
        // Only a supplier with a valid GSTIN gives input credit; from any other the tax is part of
        // what the stock cost, and the supplier is owed the same amount either way.
        const auto supplier =
            t.entityId.isEmpty() ? std::nullopt : db.supplierDao().getSupplierById(vendorId, t.entityId);
        const bool registered = supplier && GstRules::isRegistered(supplier->gstNumber);
        const qint64 tax = registered ? paise(GstRules::taxInside(amountValue, rate)) : 0;
        Lines lines(m_accounting.session().now());
        // If 180 of 1180 is tax, a registered supplier's goods enter stock at 1000 with 180 on
        // 2105; from an unregistered one the full 1180 goes to stock. Taking the tax off the whole
        // amount keeps the debits equal to the 1180 credited.
        lines.dr(chart.need("1201"), amount - tax);
        if (tax != 0) lines.dr(chart.need("2105"), tax);
        lines.cr(chart.need("2001"), amount);
        m_accounting.createJournalEntry(t.date, lines.lines(),
                                        textOr(t.description, QStringLiteral("Stock Purchase from ") + t.entityName),
                                        QStringLiteral("purchase"), t.transactionId,
                                        entryIdFor(vendorId, QStringLiteral("purchase"), t.transactionId));
        return true;
    });
}

// Undoes a purchase: the supplier is owed less, and stock and input tax are credited. `amount`
// includes the tax, so 590 with 90 tax debits 2001 with 590 and credits 1201 with 500 and 2105
// with 90. Pass 0 as the tax if none was claimed; nothing here looks at the supplier.
bool JournalBridgeService::bridgePurchaseReturn(const QDateTime& date, const QString& returnId, const QString& returnNo,
                                                double amount, double taxAmount) {
    return guarded("purchase return", returnId, [&](AppDatabase&) {
        const QString vendorId = m_accounting.session().vendorId();
        Chart chart(m_accounting);
        const Account& payable = chart.need("2001");
        const Account& stock = chart.need("1201");
        const qint64 total = paise(amount);
        const qint64 tax = paise(taxAmount);
        Lines lines(m_accounting.session().now());
        lines.dr(payable, total);
        lines.cr(stock, total - tax);
        if (tax != 0) lines.cr(chart.need("2105"), tax);
        m_accounting.createJournalEntry(date, lines.lines(), QStringLiteral("Purchase Return ") + returnNo,
                                        QStringLiteral("purchaseReturn"), returnId,
                                        entryIdFor(vendorId, QStringLiteral("purchaseReturn"), returnId));
        return true;
    });
}

// Amounts of half a paisa or less are turned away before a savepoint is opened. Written as a
// negated comparison, the test also turns away a value that is not a number.
bool JournalBridgeService::bridgeInventoryWriteoff(const QDateTime& date, const QString& narration,
                                                   const QString& damageId, double amount) {
    // Tested on the amount as it comes, before any rounding.
    if (!(amount > 0.005)) return false;
    return guarded("write-off", damageId, [&](AppDatabase&) {
        const QString vendorId = m_accounting.session().vendorId();
        // Done before the chart looks anything up, so the account is there when `need` asks for
        // it.
        m_accounting.ensureSystemAccount(QStringLiteral("5204"), QStringLiteral("Inventory Write-off / Damage"),
                                         QStringLiteral("Operating Expense"), QStringLiteral("Expense"));
        Chart chart(m_accounting);
        Lines lines(m_accounting.session().now());
        lines.dr(chart.need("5204"), paise(amount));
        lines.cr(chart.need("1201"), paise(amount));
        m_accounting.createJournalEntry(date, lines.lines(), narration, QStringLiteral("damage"), damageId,
                                        entryIdFor(vendorId, QStringLiteral("damage"), damageId));
        return true;
    });
}

namespace {
// What sets the four payment and refund rules apart; `moneyMovement` does the rest.
struct MoneyRule {
    // Names the rule in the log and becomes both the entry's reference type and part of its id, so
    // changing one would give documents already posted a new id.
    const char* referenceType;
    bool debitFirst; // which amount wins when above 0
    // True when money comes in, which debits cash or bank; false when it goes out.
    bool moneyIsDebit;
    // Code of the account opposite the money: 1101 for customers, 2001 for suppliers.
    const char* party;
};
} // namespace

// The shared body of the four rules: one line for cash or bank, one for the party, both of the
// same amount. As a free function it reaches the service's `guarded` through the `guard` argument.
static bool
moneyMovement(JournalBridgeService& self, AccountingService& accounting, const FinancialTransaction& t,
              const MoneyRule& rule, const QString& narration,
              const std::function<bool(const char*, const QString&, const std::function<bool(AppDatabase&)>&)>& guard) {
    Q_UNUSED(self);
    return guard(rule.referenceType, t.transactionId, [&](AppDatabase&) {
        const QString vendorId = accounting.session().vendorId();
        Chart chart(accounting);
        const Account money = chart.money(t.paymentMode);
        const Account party = chart.need(rule.party);
        // The preferred side is used if above zero, otherwise the other. A payment received with
        // debit 0 and credit 500 therefore still posts 500.
        const double first = rule.debitFirst ? t.debitAmount : t.creditAmount;
        const double second = rule.debitFirst ? t.creditAmount : t.debitAmount;
        const qint64 amount = paise(first > 0 ? first : second);
        Lines lines(accounting.session().now());
        if (rule.moneyIsDebit) {
            lines.dr(money, amount);
            lines.cr(party, amount);
        } else {
            lines.dr(party, amount);
            lines.cr(money, amount);
        }
        const QString type = QString::fromLatin1(rule.referenceType);
        accounting.createJournalEntry(t.date, lines.lines(), narration, type, t.transactionId,
                                      JournalBridgeService::entryIdFor(vendorId, type, t.transactionId));
        return true;
    });
}

// Wraps the member function `guarded` for `moneyMovement`. It captures `this`, so it works only
// inside a member function, and it is undefined again after the last rule that uses it.
#define QUARNO_GUARD                                                                                                   \
    [this](const char* r, const QString& ref, const std::function<bool(AppDatabase&)>& b) { return guarded(r, ref, b); }

// Money in, customer credited: 500 received debits cash or bank and lowers what 1101 shows as
// owed.
bool JournalBridgeService::bridgePaymentReceived(const FinancialTransaction& t) {
    return moneyMovement(*this, m_accounting, t, {"paymentReceived", true, true, "1101"},
                         partyNarration(QStringLiteral("Payment received from "), t, QStringLiteral("customer")),
                         QUARNO_GUARD);
}

// Money out, supplier debited, which lowers what 2001 shows the shop as owing. The credit amount
// is looked at first here.
bool JournalBridgeService::bridgePaymentMade(const FinancialTransaction& t) {
    return moneyMovement(*this, m_accounting, t, {"paymentMade", false, false, "2001"},
                         partyNarration(QStringLiteral("Payment made to "), t, QStringLiteral("supplier")), QUARNO_GUARD);
}

// Debits 1101 again after a return has credited it: a return of 118 refunded in full leaves
// nothing on the account from the two.
bool JournalBridgeService::bridgeRefundGiven(const FinancialTransaction& t) {
    return moneyMovement(*this, m_accounting, t, {"refundGiven", true, false, "1101"},
                         textOr(t.description, QStringLiteral("Refund given to ") + t.entityName), QUARNO_GUARD);
}

// Credits 2001, which the purchase return had debited, as the supplier settles in money.
bool JournalBridgeService::bridgeRefundReceived(const FinancialTransaction& t) {
    return moneyMovement(*this, m_accounting, t, {"refundReceived", false, true, "2001"},
                         textOr(t.description, QStringLiteral("Refund received from ") + t.entityName), QUARNO_GUARD);
}

#undef QUARNO_GUARD

// Posts an expense to the account its category suggests, against cash or bank, and then links the
// entry to the stored expense. Both happen in one savepoint, so a failing link takes the entry
// back with it.
bool JournalBridgeService::bridgeExpense(const Expense& expense) {
    return guarded("expense", expense.expenseId, [&](AppDatabase& db) {
        const QString vendorId = m_accounting.session().vendorId();
        // Nothing to post (deleted, or an amount that rounds to no paisa) leaves no live entry behind.
        if (expense.isDeleted || paise(expense.amount) == 0) {
            // Removes entries posted for an earlier version of the expense. The false that follows
            // means no entry was posted, not that the removal failed.
            m_accounting.softDeleteJournalEntriesByReference(QStringLiteral("expense"), expense.expenseId);
            return false;
        }
        Chart chart(m_accounting);
        // A custom category wins whenever it is set, even if it is empty; an empty one ends up on
        // 5203.
        const QString category = expense.customCategory ? *expense.customCategory : expense.expenseCategory;
        const QString code = expenseCodeFor(category);
        // Needs a starting value because it is assigned inside the try. If the category's account
        // can't be found even after seeding, the expense goes to 5203; if that is missing too, the
        // exception leaves the body and nothing is posted.
        Account expenseAccount(m_accounting.session().now());
        try {
            expenseAccount = chart.need(code.toLatin1().constData());
        } catch (const AppException&) {
            expenseAccount = chart.need("5203");
        }
        const Account money = chart.money(expense.paymentMode);
        QString narration = QStringLiteral("Expense: ") + category;
        if (expense.description && !expense.description->isEmpty())
            narration += QStringLiteral(" — ") + *expense.description;
        Lines lines(m_accounting.session().now());
        lines.dr(expenseAccount, paise(expense.amount));
        lines.cr(money, paise(expense.amount));
        // Kept in a variable because the entry and the link on the expense must carry the same id.
        const QString entryId = entryIdFor(vendorId, QStringLiteral("expense"), expense.expenseId);
        m_accounting.createJournalEntry(expense.expenseDate, lines.lines(), narration, QStringLiteral("expense"),
                                        expense.expenseId, entryId);
        // An edit or a deletion stored since this version was handed over must not be written over:
        // only this version, while it is the stored one, learns its entry.
        db.expensesDao().linkJournalEntry(expense.vendorId, expense.expenseId,
                                          expense.lastModifiedAt.toMSecsSinceEpoch(), entryId);
        return true;
    });
}

// An advance is not yet a cost: it is debited to 1103 as something the staff owe.
// `bridgePayrollRun` credits the same account when the advance is recovered from pay.
bool JournalBridgeService::bridgeAdvanceDisbursement(const SalaryAdvance& advance) {
    return guarded("advance", advance.advanceId, [&](AppDatabase&) {
        const QString vendorId = m_accounting.session().vendorId();
        m_accounting.ensureSystemAccount(QStringLiteral("1103"), QStringLiteral("Staff Advances"),
                                         QStringLiteral("Current Asset"), QStringLiteral("Asset"));
        Chart chart(m_accounting);
        const Account money = chart.money(advance.paymentMode);
        Lines lines(m_accounting.session().now());
        lines.dr(chart.need("1103"), paise(advance.advanceAmount));
        lines.cr(money, paise(advance.advanceAmount));
        m_accounting.createJournalEntry(advance.advanceDate, lines.lines(),
                                        QStringLiteral("Salary advance to ") + advance.staffName,
                                        QStringLiteral("advance"), advance.advanceId,
                                        entryIdFor(vendorId, QStringLiteral("advance"), advance.advanceId));
        return true;
    });
}

// Posts one entry for the whole run. Gross 20000, employee provident fund 1800, professional tax
// 200, advance recovery 1000 and net 17000, with 1800 and 75 from the employer, debit 5101 with
// 20000 and 5102 with 1875. The credits are 17000 pay, 3675 on 2102, 200 on 2106 and 1000 on 1103:
// 21875 on both sides.
bool JournalBridgeService::bridgePayrollRun(const PayrollRun& run) {
    return guarded("payroll", run.runId, [&](AppDatabase& db) {
        const QString vendorId = m_accounting.session().vendorId();
        Chart chart(m_accounting);
        // These accounts are asked for even if their sums turn out to be zero, so a missing one
        // stops the posting before the slips are read. 1002, 2106 and 1103 are asked for only when
        // they are needed.
        const Account salary = chart.need("5101");
        const Account employerEpf = chart.need("5102");
        const Account employerEsi = chart.need("5103");
        const Account salaryPayable = chart.need("2101");
        const Account epfPayable = chart.need("2102");
        const Account esiPayable = chart.need("2103");
        const Account tdsPayable = chart.need("2104");
        const Account cash = chart.need("1001");
        // Sums in paise over the live slips. Each figure is rounded before it is added, so the
        // totals match the slips as shown to the paisa.
        qint64 gross = 0, eeEpf = 0, eeEsi = 0, pt = 0, tds = 0, recovery = 0, other = 0, net = 0, netBank = 0,
               erEpf = 0, edli = 0, erEsi = 0;
        int slips = 0;
        for (const PaySlipRow& row : db.payrollDao().getPaySlipsByRun(vendorId, run.runId)) {
            const PaySlip s = PaySlipRowMapper::toModel(row);
            if (s.isDeleted) continue;
            ++slips;
            gross += paise(s.grossEarnings);
            eeEpf += paise(s.epfEmployee);
            eeEsi += paise(s.esiEmployee);
            pt += paise(s.professionalTax);
            tds += paise(s.tds);
            recovery += paise(s.advanceRecovery);
            // Whatever the slip's total deductions hold beyond the five named ones: 3300 in total
            // with 1800, 200 and 1000 accounted for leaves 300. It is credited to 2101 so that it
            // isn't lost from the entry.
            other += paise(s.totalDeductions) - paise(s.epfEmployee) - paise(s.esiEmployee) -
                     paise(s.professionalTax) - paise(s.tds) - paise(s.advanceRecovery);
            net += paise(s.netPay);
            if (isBankPaymentMode(s.paymentMode.value_or(QString()))) netBank += paise(s.netPay);
            erEpf += paise(s.epfEmployer);
            edli += paise(s.edli);
            erEsi += paise(s.esiEmployer);
        }
        // A run whose slips are all deleted, or that has none, posts nothing.
        if (slips == 0) return false;
        // A run paid since the disbursal asks for the paying account says how much came out of cash;
        // the rest went through the bank. An older run went by each slip's payment mode.
        if (run.paidFromCash) netBank = net - std::clamp<qint64>(paise(*run.paidFromCash), 0, net);
        // With a net of 50000 and 20000 paid from cash, the bank part is 30000. A cash figure of
        // 60000 is cut to the net, which leaves 0 for the bank.
        const qint64 netCash = net - netBank;
        // Filled only when something was recovered; the credit line further down reads it under
        // the same condition, and the two must stay alike.
        std::optional<Account> advances;
        if (recovery != 0)
            advances = m_accounting.ensureSystemAccount(QStringLiteral("1103"), QStringLiteral("Staff Advances"),
                                                        QStringLiteral("Current Asset"), QStringLiteral("Asset"));
        Lines lines(m_accounting.session().now());
        lines.dr(salary, gross);
        // The deposit-linked insurance is the employer's, paid into the provident fund with its share.
        if (erEpf + edli != 0) lines.dr(employerEpf, erEpf + edli);
        if (erEsi != 0) lines.dr(employerEsi, erEsi);
        // The cash line is written even at zero when there is no bank part, so the entry keeps a
        // line for the pay.
        if (netCash != 0 || netBank == 0) lines.cr(cash, netCash);
        if (netBank != 0) lines.cr(chart.need("1002"), netBank);
        // The employee's share was held back from pay and the employer's comes on top; both are
        // owed to the fund, so they share one line. 2103 is treated the same way.
        if (eeEpf + erEpf + edli != 0) lines.cr(epfPayable, eeEpf + erEpf + edli);
        if (eeEsi + erEsi != 0) lines.cr(esiPayable, eeEsi + erEsi);
        if (pt != 0) lines.cr(chart.need("2106"), pt);
        if (tds != 0) lines.cr(tdsPayable, tds);
        if (other != 0) lines.cr(salaryPayable, other);
        if (recovery != 0) lines.cr(*advances, recovery);
        // The employer's shares stand on both sides and cancel out, so any gap lies in the slips.
        // Gross 20000 with deductions of 3000 and net 16999.50 is 0.50 apart: it throws here,
        // before the entry is created, and `guarded` logs it and returns false.
        if (lines.debits() != lines.credits())
            throw ValidationException(QStringLiteral("gross pay differs from net pay plus deductions by ") +
                                      QString::number(double(lines.debits() - lines.credits()) / 100.0, 'f', 2));
        // Dated on the day of the disbursal when the run has one, otherwise now.
        m_accounting.createJournalEntry(run.disbursedAt ? *run.disbursedAt : m_accounting.session().now(),
                                        lines.lines(), QStringLiteral("Payroll Disbursement — ") + run.payMonth,
                                        QStringLiteral("wage"), run.runId,
                                        entryIdFor(vendorId, QStringLiteral("wage"), run.runId));
        return true;
    });
}
