// Completed three-line bills with a payment, through InvoiceService::createInvoice, on a copy of each
// generated shop (the small one and the large one at its third year) — against raw prepared
// statements writing the same rows (invoice, lines, batches, product totals, stock-ledger rows, sale
// and receipt, balance, money-ledger rows, both journal entries) in one transaction per bill, into the
// same copy in the same run. Prints both rates at each size, their ratio (goal: at least 0.65 of raw)
// and how the service's time per bill grew from the small shop to the large one; and, without a goal,
// finalizeInvoice on stored drafts. Before timing, one bill written both ways must leave the same
// totals and the same journal lines, so the baseline writes what the service writes.
//
//   bench_billing [google benchmark flags]
//   (QUARNO_BENCH_SHOP=small: on a copy of the small shop only)

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>
#include <variant>

#include "bench_support.h"
#include "database/app_database.h"
#include "services/billing/invoice_service.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/inventory/stock_reconciler.h"
#include "utils/local_time_zone.h"
#include "utils/money.h"
#include "utils/preferences.h"

namespace {

// The finalize benchmark uses up one draft per iteration, so this is both the number of drafts
// stored beforehand and the fixed iteration count given to the library. The two must stay equal,
// or the loop runs out of drafts.
constexpr int kDrafts = 300;

using Arg = std::variant<qint64, double, QByteArray>;

// Prepared statements on a connection of their own, synced as the application's.
class Raw : public RawShopFile {
public:
    using RawShopFile::RawShopFile;
    using RawShopFile::exec;
    using RawShopFile::prepare;
    // SQLite numbers parameters from 1, so n is raised before each bind. The arguments must stand
    // in the order of the statement's question marks; the variant's held type picks the bind call.
    void bind(sqlite3_stmt* s, std::initializer_list<Arg> args) {
        int n = 0;
        for (const Arg& a : args) {
            ++n;
            if (const auto* i = std::get_if<qint64>(&a))
                sqlite3_bind_int64(s, n, *i);
            else if (const auto* d = std::get_if<double>(&a))
                sqlite3_bind_double(s, n, *d);
            else {
                const QByteArray& t = std::get<QByteArray>(a);
                // SQLITE_TRANSIENT makes SQLite take its own copy. Many of the arguments are
                // temporaries that are gone once run returns, while the binding stays on the
                // statement until it is bound again.
                sqlite3_bind_text(s, n, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
    }
    // One step carries out a whole INSERT or UPDATE, and SQLITE_DONE is its success. An UPDATE
    // that matches no row also ends that way, so true does not prove that a row was changed.
    bool run(sqlite3_stmt* s, std::initializer_list<Arg> args) {
        bind(s, args);
        const bool ok = sqlite3_step(s) == SQLITE_DONE;
        if (!ok) std::fprintf(stderr, "raw write failed: %s\n", sqlite3_errmsg(m_db));
        // Reset after a failure too, since a statement can only be bound again once it is reset.
        // The error text is read before this.
        sqlite3_reset(s);
        return ok;
    }
};

// One shop's copy with the services the sales screen uses over it.
struct Counter : BillingServices {
    const ShopCopy* copy = nullptr;
    // The batches and customers that the bills are drawn from, for the service and the raw writer
    // alike.
    SaleStock sale;
    // Ids of stored drafts, filled at the first finalize run on this shop.
    std::vector<QString> drafts;
    // The next bill number, shared by service, raw and draft bills. It selects the batches and the
    // customer and goes into the line ids and raw invoice ids, so it only moves forward.
    int next = 0;
    double firstBillMs = 0; // the first bill after opening, which reads the stored numbers
};

// Opens a shop on the first call for its label and gives the same one from then on, so the check,
// every round and the final report share one open set of services and one bill counter. The map
// holds pointers, so a returned reference stays good as other sizes are added.
Counter& counterOf(const large_shop::Size& size) {
    static std::map<std::string, std::unique_ptr<Counter>> counters;
    auto& slot = counters[size.label().toStdString()];
    if (slot) return *slot;
    auto c = std::make_unique<Counter>();
    c->copy = &shopCopy(size);
    // Each bill takes a unit from three batches, and the raw bills as many again.
    c->sale = saleStockOf(c->copy->filePath, 6000, 20, 200);
    c->openOver(c->copy->folder);
    // Stored only once everything is open: if a step above throws, the slot stays empty and the
    // next call starts afresh.
    slot = std::move(c);
    return *slot;
}

const SaleStock::Batch& batchOf(const Counter& c, int bill, int line) {
    return c.sale.batches[std::size_t(bill * 3 + line) % c.sale.batches.size()];
}

// Bill i: one unit from each of three batches, a customer, half of it paid in cash.
InvoiceService::NewInvoice billOf(const Counter& c, int i, InvoiceStatus status, const QString& idPrefix) {
    // The result depends only on the shop's stock list and the arguments, so the same number gives
    // the same customer, batches and amounts each time. checkSameRows relies on this to bill the
    // same goods both ways.
    InvoiceService::NewInvoice b;
    const auto& [customerId, customerName] = c.sale.customers[std::size_t(i) % c.sale.customers.size()];
    b.customerId = customerId;
    b.customerName = customerName;
    BillTotals totals;
    for (int l = 0; l < 3; ++l) {
        const SaleStock::Batch& st = batchOf(c, i, l);
        // The prefix keeps the line ids of completed bills and drafts apart; the bill number and
        // line number do the rest.
        InvoiceLineItem line = oneUnitLine(st, QStringLiteral("%1-%2-L%3").arg(idPrefix).arg(i).arg(l));
        totals.addLine(line.amount, line.cgst, line.sgst, line.igst, line.discount);
        b.items.push_back(std::move(line));
    }
    b.status = status;
    b.paymentMode = QStringLiteral("Cash");
    // Half the total, cut down to whole rupees by integer division: 333.00 is 33300 paise, / 200
    // gives 166, * 100 gives 16600 paise, so 166.00 is paid. A total under two rupees would give a
    // payment of 0.
    b.paidAmount = Money::fromPaise(totals.total().paise() / 200 * 100).rupees();
    return b;
}

// The rows one completed bill writes, as plain statements.
class RawBill {
public:
    // Opens a second connection to the file that the services already have open, and prepares each
    // statement once, so that write only binds and steps. Each argument list in write must follow
    // its statement's question marks, leaving out the values fixed in the SQL text.
    explicit RawBill(Counter& c) : m_counter(c), m_raw(c.copy->filePath) {
        m_invoice = m_raw.prepare(
            "INSERT INTO invoices (invoice_id, vendor_id, invoice_no, user_id, invoice_date, status, payment_status, "
            "customer_id, customer_name, subtotal, cgst, sgst, total_amount, round_off, payment_mode, paid_amount, "
            "balance_amount, created_at, last_modified_at, last_modified_by, created_by) "
            "VALUES (?, ?, ?, ?, ?, 9, ?, ?, ?, ?, ?, ?, ?, ?, 'Cash', ?, ?, ?, ?, ?, ?)");
        m_line = m_raw.prepare(
            "INSERT INTO invoice_line_items (line_item_id, invoice_id, vendor_id, product_id, product_name, batch_id, "
            "batch_number, ordered_quantity, delivered_quantity, mrp, rate, amount, gst_rate, cgst, sgst, item_status, "
            "created_at, last_modified_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1.0, 1.0, ?, ?, ?, ?, ?, ?, 'delivered', ?, ?)");
        m_batch = m_raw.prepare(
            "UPDATE product_batches SET quantity_available = quantity_available - 1, quantity_sold = quantity_sold + 1, "
            "is_synced = 0, last_modified_at = ? WHERE vendor_id = ? AND batch_id = ?");
        // Counts the product's stock anew from its batches instead of subtracting one, so it has
        // to run after m_batch. The numbered parameters let two arguments fill four places.
        m_total = m_raw.prepare(
            "UPDATE products SET total_stock = (SELECT COALESCE(SUM(quantity_available), 0) FROM product_batches "
            "WHERE vendor_id = ?1 AND product_id = ?2 AND is_deleted = 0) WHERE vendor_id = ?1 AND product_id = ?2");
        // Serves two kinds of row: for a sold batch, batch_id holds the batch and the delta is -1;
        // for a money movement it holds the customer, the delta is 0 and the amount carries the
        // value.
        m_ledger = m_raw.prepare(
            "INSERT INTO stock_ledgers (batch_id, transaction_id, vendor_id, applied_at, last_modified_at, "
            "applied_delta, applied_amount) VALUES (?, ?, ?, ?, ?, ?, ?)");
        m_txn = m_raw.prepare(
            "INSERT INTO financial_transactions (transaction_id, vendor_id, date, type, entity_type, entity_id, "
            "entity_name, debit_amount, credit_amount, reference_id, reference_no, description, payment_mode, "
            "created_at, created_by, last_modified_at) VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, 'Cash', ?, ?, ?)");
        m_balance = m_raw.prepare(
            "UPDATE customers SET outstanding_balance = outstanding_balance + ?, last_modified_at = ? "
            "WHERE vendor_id = ? AND customer_id = ?");
        m_entry = m_raw.prepare(
            "INSERT INTO journal_entries (entry_id, vendor_id, entry_date, narration, reference_type, reference_id, "
            "created_at, last_modified_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        m_entryLine = m_raw.prepare(
            "INSERT INTO journal_entry_lines (line_id, entry_id, vendor_id, account_id, debit_amount, credit_amount, "
            "sort_order, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    }

    // Writes bill i (its lines as billOf makes them) and gives its invoice id, or an empty one.
    QByteArray write(int i) {
        const Counter& c = m_counter;
        // The bill is built inside the timed call, as it is in the service's loop, so both sides
        // bear that cost.
        const InvoiceService::NewInvoice bill = billOf(c, i, InvoiceStatus::completed, QStringLiteral("RAWL"));
        const QByteArray vendor = large_shop::vendorId().toUtf8();
        const QByteArray user = large_shop::userId(0).toUtf8();
        // The RAW prefix and the shared bill number keep this id apart from those of other raw
        // bills, and the ids of all rows below are derived from it.
        const QByteArray id = "RAW-" + QByteArray::number(i);
        const QByteArray number = vendor + "-K7Q-PH/R/" + QByteArray::number(i);
        const QByteArray customer = bill.customerId.toUtf8(), name = bill.customerName.toUtf8();
        const qint64 now = large_shop::now().toMSecsSinceEpoch();
        BillTotals totals;
        double cost = 0;
        for (int l = 0; l < 3; ++l) {
            const InvoiceLineItem& line = bill.items[std::size_t(l)];
            totals.addLine(line.amount, line.cgst, line.sgst, line.igst, line.discount);
            // Each line sells one unit, so the batch's cost price is the line's whole cost.
            cost += batchOf(c, i, l).costPrice;
        }
        const Money total = totals.total(), paid = Money::of(bill.paidAmount), balance = total - paid;
        const qint64 tax = (totals.cgst + totals.sgst).paise();
        // What the total holds beyond subtotal and tax, in paise. With a total of 112.00, a
        // subtotal of 100.40 and tax of 12.04 it is 11200 - 10040 - 1204 = -44.
        const qint64 roundOff = total.paise() - totals.subtotal.paise() - tax;
        // IMMEDIATE takes the write lock at the start, so a clash with the other connection shows
        // here and not halfway through the bill. From here on ok guards each write: after the
        // first failure the rest are skipped and only the rollback runs.
        bool ok = m_raw.exec("BEGIN IMMEDIATE");
        ok = ok && m_raw.run(m_invoice, {id, vendor, number, user, now, qint64(PaymentStatus::partiallyPaid), customer,
                                         name, totals.subtotal.rupees(), totals.cgst.rupees(), totals.sgst.rupees(),
                                         total.rupees(), totals.roundOff().rupees(), paid.rupees(), balance.rupees(),
                                         now, now, user, user});
        for (int l = 0; ok && l < 3; ++l) {
            const InvoiceLineItem& line = bill.items[std::size_t(l)];
            // The batch id, batch number and GST rate are optionals read without a test, so the
            // lines from oneUnitLine must have them set.
            const QByteArray batch = line.batchId->toUtf8(), product = line.productId.toUtf8();
            ok = m_raw.run(m_line, {id + "-L" + QByteArray::number(l), id, vendor, product, line.productName.toUtf8(),
                                    batch, line.batchNumber->toUtf8(), line.mrp, line.rate, line.amount,
                                    *line.gstRate, line.cgst, line.sgst, now, now}) &&
                 m_raw.run(m_batch, {now, vendor, batch}) && m_raw.run(m_total, {vendor, product}) &&
                 m_raw.run(m_ledger, {batch, id, vendor, now, now, qint64(-1), 1.0});
        }
        // Both money rows carry the invoice id as their reference, which is how footprintOf finds
        // them. Their own ids differ by prefix and are used again for the ledger rows below.
        const QByteArray sale = "TXS-" + id, receipt = "TXR-" + id;
        ok = ok && m_raw.run(m_txn, {sale, vendor, now, qint64(FinancialTransactionType::sale), customer, name,
                                     total.rupees(), 0.0, id, number, "Sales Invoice " + number, now, user, now});
        ok = ok && m_raw.run(m_txn, {receipt, vendor, now, qint64(FinancialTransactionType::paymentReceived),
                                     customer, name, 0.0, paid.rupees(), id, number, "Payment for Invoice " + number,
                                     now, user, now});
        // Only the unpaid part is added to what the customer owes. The two ledger rows that
        // follow, plus the total and minus the payment, come to the same sum.
        ok = ok && m_raw.run(m_balance, {balance.rupees(), now, vendor, customer});
        // These rows are filed under the money row's id, not the invoice id, so footprintOf's
        // stock-ledger count takes in the three batch rows alone.
        ok = ok && m_raw.run(m_ledger, {customer, sale, vendor, now, now, qint64(0), total.rupees()});
        ok = ok && m_raw.run(m_ledger, {customer, receipt, vendor, now, now, qint64(0), -paid.rupees()});
        struct Line {
            const char* code;
            qint64 debit, credit;
        };
        const qint64 cogs = Money::of(cost).paise();
        // The entry must balance. With the total 11200, subtotal 10040, tax 1204 and round-off
        // -44, debits of 11200 + 44 equal credits of 10040 + 1204; the cost is then added once to
        // each side.
        std::vector<Line> saleLines = {{"1101", total.paise(), 0}, {"4001", 0, totals.subtotal.paise()}};
        // Tax and round-off get a line only when they are not zero, and the sign of the round-off
        // decides its side, so that no amount is stored negative.
        if (tax != 0) saleLines.push_back({"2105", 0, tax});
        if (roundOff > 0) saleLines.push_back({"4901", 0, roundOff});
        if (roundOff < 0) saleLines.push_back({"4901", -roundOff, 0});
        saleLines.push_back({"5001", cogs, 0});
        saleLines.push_back({"1201", 0, cogs});
        // The sale's entry refers to the invoice and the payment's entry to the receipt row. The
        // payment moves the paid amount out of 1101, where the sale had put the full total.
        const struct {
            QByteArray type, reference, narration;
            std::vector<Line> lines;
        } postings[2] = {{"invoice", id, "Sale Invoice #" + number, saleLines},
                         {"paymentReceived", receipt, "Payment for Invoice " + number,
                          {{"1001", paid.paise(), 0}, {"1101", 0, paid.paise()}}}};
        for (const auto& post : postings) {
            // The entry id is made of vendor, type and reference, so the two entries of a bill
            // cannot collide; the line ids add the running order to it.
            const QByteArray e = vendor + "-JE-" + post.type + '-' + post.reference;
            ok = ok && m_raw.run(m_entry, {e, vendor, now, post.narration, post.type, post.reference, now, now});
            qint64 order = 0;
            for (const Line& line : post.lines) {
                ok = ok && m_raw.run(m_entryLine, {e + "-L" + QByteArray::number(order), e, vendor,
                                                   vendor + "-ACC-SYS-" + line.code,
                                                   Money::fromPaise(line.debit).rupees(),
                                                   Money::fromPaise(line.credit).rupees(), order, now});
                ++order;
            }
        }
        // The exec comes first in the condition, so the transaction is closed in either case. The
        // id is given only if all the writes and the COMMIT succeeded.
        return m_raw.exec(ok ? "COMMIT" : "ROLLBACK") && ok ? id : QByteArray();
    }

private:
    Counter& m_counter;
    Raw m_raw;
    sqlite3_stmt *m_invoice = nullptr, *m_line = nullptr, *m_batch = nullptr, *m_total = nullptr, *m_ledger = nullptr,
                 *m_txn = nullptr, *m_balance = nullptr, *m_entry = nullptr, *m_entryLine = nullptr;
};

// What a bill left in the books and on the invoice, as one text per row: the invoice's figures,
// its sale entry's lines by account, its money-ledger rows and its batches' stock-ledger rows.
QStringList footprintOf(AppDatabase& app, const QString& invoiceId) {
    // Reads through the application's own connection, so rows written by the raw one are seen only
    // once they are committed.
    Database& db = app.connection();
    QStringList out;
    const auto add = [&](const QString& sql) {
        for (const ResultRow& row : db.query(sql, {invoiceId})) {
            QStringList cells;
            for (int i = 0; i < row.size(); ++i) cells << row.at(i).toText();
            out << cells.join(u'|');
        }
    };
    // Only amounts and states are selected, no invoice ids or times, because those differ between
    // the two bills by design. The ORDER BY clauses make the result independent of the order in
    // which the rows were written.
    add(QStringLiteral("SELECT subtotal, cgst, sgst, total_amount, round_off, paid_amount, balance_amount, "
                       "payment_status FROM invoices WHERE invoice_id = ?"));
    add(QStringLiteral("SELECT l.account_id, l.debit_amount, l.credit_amount FROM journal_entry_lines l JOIN "
                       "journal_entries e ON e.entry_id = l.entry_id WHERE e.reference_id = ? AND e.reference_type = "
                       "'invoice' ORDER BY l.account_id"));
    add(QStringLiteral("SELECT type, debit_amount, credit_amount FROM financial_transactions WHERE reference_id = ? "
                       "ORDER BY type"));
    add(QStringLiteral("SELECT COUNT(*), SUM(applied_delta) FROM stock_ledgers WHERE transaction_id = ?"));
    return out;
}

// The raw bill must write what the service writes, or the ratio compares unlike work.
void checkSameRows(Counter& c) {
    // One number for both bills, so they take the same batches and the same customer. Each takes a
    // unit of its own from those batches.
    const int i = c.next++;
    QElapsedTimer first;
    // This must be the first bill on the freshly opened services, or firstBillMs would not include
    // the first reading of the stored numbers.
    first.start();
    const Invoice made = c.invoices->createInvoice(billOf(c, i, InvoiceStatus::completed, QStringLiteral("LI")));
    c.firstBillMs = double(first.nsecsElapsed()) / 1e6;
    RawBill raw(c);
    const QByteArray rawId = raw.write(i);
    if (rawId.isEmpty()) throw std::runtime_error("the raw bill was not written");
    const QStringList service = footprintOf(*c.app, made.invoiceId);
    const QStringList plain = footprintOf(*c.app, QString::fromUtf8(rawId));
    // Eight is the least a complete bill leaves: one invoice row, four sale lines without tax or
    // round-off, two money rows and the stock-ledger count. The count query gives a row even for
    // an unknown id, so two bills that left nothing would otherwise compare as equal.
    if (service != plain || service.size() < 8)
        throw std::runtime_error("the raw bill differs from the service's:\n  " +
                                 service.join(QStringLiteral("\n  ")).toStdString() + "\nraw:\n  " +
                                 plain.join(QStringLiteral("\n  ")).toStdString());
}

void billThroughService(benchmark::State& state, const large_shop::Size& size) {
    Counter& c = counterOf(size);
    // The services report failure by throwing. Caught here, it marks this run as failed and lets
    // the remaining benchmarks go on.
    try {
        for (auto _ : state)
            c.invoices->createInvoice(billOf(c, c.next++, InvoiceStatus::completed, QStringLiteral("LI")));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.SetItemsProcessed(state.iterations());
}

void billRaw(benchmark::State& state, const large_shop::Size& size) {
    Counter& c = counterOf(size);
    // Opened and prepared before the loop, so the connection and the statements stay out of the
    // timing.
    RawBill raw(c);
    for (auto _ : state)
        if (raw.write(c.next++).isEmpty()) {
            state.SkipWithError("raw write failed");
            // After SkipWithError the loop has to be left by hand.
            break;
        }
    state.SetItemsProcessed(state.iterations());
}

void finalizeDraftThroughService(benchmark::State& state, const large_shop::Size& size) {
    Counter& c = counterOf(size);
    // The drafts are made before the timed loop and kept in the Counter. Finalizing uses them up,
    // so this benchmark is meant to run once per shop.
    if (c.drafts.empty())
        for (int d = 0; d < kDrafts; ++d)
            c.drafts.push_back(
                c.invoices->createInvoice(billOf(c, c.next++, InvoiceStatus::draft, QStringLiteral("DR"))).invoiceId);
    std::size_t at = 0;
    for (auto _ : state) {
        if (at >= c.drafts.size()) {
            state.SkipWithError("out of drafts");
            break;
        }
        // The draft is read within the timing because the payment depends on its total, so the
        // reported rate covers a read and a finalize.
        const std::optional<Invoice> draft = c.invoices->getInvoice(c.drafts[at]);
        const double total = draft ? draft->totalAmount : 0;
        // The same half in whole rupees as in billOf. Moving at forward here makes sure that no
        // draft is finalized twice.
        c.invoices->finalizeInvoice(c.drafts[at++], QStringLiteral("Cash"),
                                    Money::fromPaise(Money::of(total).paise() / 200 * 100).rupees());
    }
    state.SetItemsProcessed(state.iterations());
}

// The drafts' one run of kDrafts finalized bills.
void registerDrafts(const large_shop::Size& size) {
    // The size is captured by value, as the function runs long after registration. Real time is
    // used so that waiting for the disk counts, not only the processor's work.
    benchmark::RegisterBenchmark(("BM_FinalizeDraftThroughService/" + size.label().toStdString()).c_str(),
                                 [size](benchmark::State& state) { finalizeDraftThroughService(state, size); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(kDrafts);
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone();
    quietDebugMessages();
    QCoreApplication app(argc, argv);
    // Besides comparing the rows, this opens each shop and writes its first bill, so neither falls
    // into a timed round. A mismatch ends the program before anything is measured.
    if (!checkEverySize([](const large_shop::Size& size) { checkSameRows(counterOf(size)); })) return 1;
    // The raw and the service's rounds take turns, so that a change in the machine's load meanwhile
    // falls on both alike.
    for (const large_shop::Size& size : benchSizes()) {
        for (int round = 0; round < kRepetitions; ++round) {
            registerRound("BM_BillRaw", size, round, [size](benchmark::State& s) { billRaw(s, size); });
            registerRound("BM_BillThroughService", size, round,
                          [size](benchmark::State& s) { billThroughService(s, size); });
        }
        // Registered after the rounds of its size, so storing and finalizing drafts comes after
        // those rounds have been timed.
        registerDrafts(size);
    }
    RateCollector& rates = runBenchmarks(argc, argv);
    std::printf("\nCompleted three-line bills with a payment per second (medians of %d runs, in turns), on a copy of "
                "each shop:\n",
                kRepetitions);
    Growth growth;
    for (const large_shop::Size& size : benchSizes()) {
        const std::string label = size.label().toStdString();
        const double raw = medianOfRounds(rates, "BM_BillRaw/" + label);
        const double service = medianOfRounds(rates, "BM_BillThroughService/" + label);
        // The drafts have a single run, so its rate is taken as it is, without a median.
        const double finalize = rates.value("BM_FinalizeDraftThroughService/" + label);
        std::printf("  %-5s shop: createInvoice %.1f, raw statements %.1f, ratio %.2f (goal >= 0.65); "
                    "finalizeInvoice on stored drafts %.1f, ratio to raw %.2f (no goal)\n",
                    label.c_str(), service, raw, raw > 0 ? service / raw : 0.0, finalize,
                    raw > 0 ? finalize / raw : 0.0);
        std::printf("        the first bill after opening the shop: %.0f ms (no goal)\n", counterOf(size).firstBillMs);
        // Turns a rate into time per bill: 250 bills a second are 4 ms. A benchmark without a
        // rate, such as one left out by a filter, gives 0.
        const double ms = service > 0 ? 1000.0 / service : 0.0;
        growth.add(ms);
    }
    growth.print("growth of a bill's time");
    printShops();
    return 0;
}
