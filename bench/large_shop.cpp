/*
 * Builds a pharmacy's database file with a made-up history of trade and keeps it in a cache folder
 * for later runs. cached() returns a finished shop or has generate() make one: the application's
 * code creates the file, a raw SQLite connection fills it with indexes and triggers dropped, and a
 * second opening by the application puts them back. Writer's steps share tallies of stock and
 * debts, so they must run in their order. One seeded generator and a fixed present moment make two
 * builds of a size hold the same history. Amounts stay whole paise until they are bound.
 */
#include "large_shop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QHash>
#include <QFileInfo>
#include <QStandardPaths>
#include <cmath>
#include <cstdio>
#include <random>
#include <signal.h>
#include <sqlite3.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include "database/app_database.h"
#include "database/daos/background_fill.h"
#include "database/schema_migration.h"
#include "database/daos/journal_totals_dao.h"
#include "models/account.h"
#include "models/enums.h"
#include "models/journal_entry.h"
#include "services/books/accounting_service.h"
#include "services/books/journal_bridge_service.h"

namespace large_shop {

namespace {

// The four tables are indexed by bare numbers further down: % 16 and % 8 for the names, % 15 for
// the medicines and pick(6) for the rates. Change a table's length and its number must change with
// it.
const char* const kFirstNames[] = {"Asha", "Ravi", "Meena", "Suresh", "Lakshmi", "Arjun", "Divya", "Kiran",
                                   "Priya", "Vijay", "Anita", "Rahul", "Sunita", "Manoj", "Kavya", "Deepak"};
const char* const kLastNames[] = {"Rao", "Iyer", "Nair", "Reddy", "Shetty", "Menon", "Gowda", "Pillai"};
const char* const kMedicines[] = {"Paracetamol", "Amoxicillin", "Cetirizine", "Metformin", "Atorvastatin",
                                  "Omeprazole",  "Azithromycin", "Ibuprofen", "Losartan",  "Pantoprazole",
                                  "Vitamin C",   "Cough Syrup",  "ORS",       "Antacid",   "Calcium"};
// Repeated rates weight the draw: 5 and 12 come up for a third of the products each, 18 and 0 for
// a sixth each.
const int kGstRates[] = {5, 12, 18, 0, 12, 5};

// The message is taken from the connection's last error, so this must be called before another
// call on the same connection replaces it.
[[noreturn]] void fail(sqlite3* db, const char* what) {
    throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, sql);
}

// One prepared INSERT of the named columns, its values bound in order and the statement reused.
class Insert {
public:
    // Columns "a" and "b" of table "t" give INSERT INTO "t" ("a", "b") VALUES (?, ?). An empty
    // `marks` also tells the loop that it is at the first column, which gets no comma. When the
    // prepare fails SQLite leaves the statement null, so the throw leaks nothing even though the
    // destructor does not run.
    Insert(sqlite3* db, const char* table, std::initializer_list<const char*> columns) : m_db(db) {
        std::string sql = std::string("INSERT INTO \"") + table + "\" (";
        std::string marks;
        for (const char* c : columns) {
            sql += (marks.empty() ? "\"" : ", \"") + std::string(c) + "\"";
            marks += marks.empty() ? "?" : ", ?";
        }
        sql += ") VALUES (" + marks + ")";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_statement, nullptr) != SQLITE_OK) fail(db, sql.c_str());
    }
    ~Insert() { sqlite3_finalize(m_statement); }
    // A copy would finalize the same statement a second time.
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    // Each call fills the next column, so a chain of calls must follow the constructor's column
    // list exactly: one call left out shifts all later values by a column and leaves the last one
    // NULL. SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because callers pass
    // temporaries that are gone before run(). An empty array is stored as empty text, not as NULL.
    Insert& text(const QByteArray& value) {
        sqlite3_bind_text(m_statement, ++m_next, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert& text(const QString& value) { return text(value.toUtf8()); }
    Insert& text(const char* value) {
        // The length -1 has SQLite read up to the terminating zero.
        sqlite3_bind_text(m_statement, ++m_next, value, -1, SQLITE_TRANSIENT);
        return *this;
    }
    Insert& integer(qint64 value) {
        sqlite3_bind_int64(m_statement, ++m_next, value);
        return *this;
    }
    // Whole paise written as rupees, as the records store money.
    Insert& money(qint64 paise) {
        // 12345 paise is stored as 123.45. The division comes at this last step so that sums and
        // comparisons before it stay exact.
        sqlite3_bind_double(m_statement, ++m_next, double(paise) / 100.0);
        return *this;
    }
    Insert& real(double value) {
        sqlite3_bind_double(m_statement, ++m_next, value);
        return *this;
    }
    // The statement must be reset before it can be bound again. Clearing the bindings keeps a
    // value of this row from turning up in the next one, and the count goes back to 0 for the next
    // chain.
    void run() {
        if (sqlite3_step(m_statement) != SQLITE_DONE) fail(m_db, sqlite3_sql(m_statement));
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        m_next = 0;
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    // How many values are bound so far; it is raised before each bind because SQLite numbers
    // parameters from 1.
    int m_next = 0;
};

// Pads with zeros on the left: id("INV-", 42, 7) is "INV-0000042". A number longer than the width
// is kept whole, so ids stay distinct but no longer sort by number.
QByteArray id(const char* prefix, qint64 n, int width) {
    return QByteArray(prefix) + QByteArray::number(n).rightJustified(width, '0');
}

// At 12 percent, 11200 paise hold 11200 - 10000 = 1200 of tax; at rate 0 the result is 0. The net
// part is what gets rounded, so net and tax always add up to the amount.
qint64 taxOf(qint64 inclusive, int rate) {
    // The tax inside a GST-inclusive amount, to the paisa.
    return inclusive - std::llround(double(inclusive) * 100.0 / (100.0 + rate));
}

QString accountOf(const char* code) { return Account::systemAccountId(vendorId(), QString::fromLatin1(code)); }

struct Product {
    qint64 pricePaise; // GST-inclusive selling price of one unit
    qint64 costPaise;  // cost of one unit, GST excluded
    int gstRate;
};

// What the bills did to one batch. writeBills() counts `sold` and `returned`;
// writeReceiptsAndBatches() then draws `left` and works out what must have been received.
struct Batch {
    qint64 sold = 0;
    qint64 returned = 0;
    qint64 left = 0; // on the shelf at the end
    int receipt = -1;
};

// Writes one journal entry and its lines; the lines' sums must balance.
class Journal {
public:
    // The column lists here and the chains of binds in post() must keep the same order.
    explicit Journal(sqlite3* db)
        : m_entry(db, "journal_entries",
                  {"entry_id", "vendor_id", "entry_date", "narration", "reference_type", "reference_id", "is_posted",
                   "created_at", "created_by", "last_modified_at", "last_modified_by", "is_synced", "is_deleted"}),
          m_line(db, "journal_entry_lines",
                 {"line_id", "entry_id", "vendor_id", "account_id", "account_name", "debit_amount", "credit_amount",
                  "sort_order", "created_at"}) {}

    // One side of an entry in paise; callers fill either the debit or the credit and leave the
    // other 0.
    struct Line {
        const char* code;
        qint64 debit;
        qint64 credit;
    };
    // The entry's id is derived from its reference type and id, so the expense and payroll rows
    // can store the same id by making the same entryIdFor() call, without asking this class. Two
    // posts with the same type and reference would therefore get the same entry id.
    void post(const QString& referenceType, const QByteArray& referenceId, qint64 dateMs, const QString& narration,
              const QString& user, std::initializer_list<Line> lines) {
        const QString entryId =
            JournalBridgeService::entryIdFor(vendorId(), referenceType, QString::fromUtf8(referenceId));
        m_entry.text(entryId)
            .text(vendorId())
            .integer(dateMs)
            .text(narration)
            .text(referenceType)
            .text(referenceId)
            .integer(1)
            .integer(dateMs)
            .text(user)
            .integer(dateMs)
            .text(user)
            .integer(1)
            .integer(0)
            .run();
        int order = 0;
        qint64 debits = 0, credits = 0;
        for (const Line& l : lines) {
            // A line with nothing on either side is left out, such as the tax of a bill whose
            // goods are all at rate 0. `order` moves on for written lines alone, so line ids and
            // sort order have no gaps.
            if (l.debit == 0 && l.credit == 0) continue;
            debits += l.debit;
            credits += l.credit;
            m_line.text(JournalEntryLine::makeLineId(entryId, order))
                .text(entryId)
                .text(vendorId())
                .text(accountOf(l.code))
                .text(nameOf(l.code))
                .money(l.debit)
                .money(l.credit)
                .integer(order)
                .integer(dateMs)
                .run();
            ++order;
        }
        // Checked after the rows are written: the exception ends the whole build, and closing the
        // connection rolls back the open transaction.
        if (debits != credits) throw std::runtime_error("an unbalanced entry: " + entryId.toStdString());
    }

private:
    // Uses the list the chart of accounts is seeded from, so the names on the lines agree with it.
    // An unknown code stands as its own name.
    static QString nameOf(const char* code) {
        for (const auto& a : AccountingService::systemAccounts())
            if (qstrcmp(a.code, code) == 0) return QString::fromUtf8(a.name);
        return QString::fromLatin1(code);
    }
    Insert m_entry;
    Insert m_line;
};

// Writes the money movements, one row a call. A customer's sale goes in as a debit, a payment or
// return as a credit, and a purchase as a credit to the supplier.
class Money {
public:
    explicit Money(sqlite3* db)
        : m_insert(db, "financial_transactions",
                   {"transaction_id", "date", "type", "entity_type", "entity_id", "entity_name", "debit_amount",
                    "credit_amount", "reference_id", "reference_no", "description", "payment_mode", "vendor_id",
                    "created_at", "created_by", "last_modified_at", "last_modified_by", "is_synced", "is_deleted"}) {}
    // `debit` and `credit` are in paise. The type and the entity are stored as the numbers of
    // their enumerators, so renumbering those changes what a shop already in the cache says.
    void add(const QByteArray& transactionId, qint64 dateMs, FinancialTransactionType type, EntityType entity,
             const QByteArray& entityId, const QString& entityName, qint64 debit, qint64 credit,
             const QByteArray& referenceId, const QByteArray& referenceNo, const QString& description,
             const char* mode, const QString& user) {
        m_insert.text(transactionId)
            .integer(dateMs)
            .integer(int(type))
            .integer(int(entity))
            .text(entityId)
            .text(entityName)
            .money(debit)
            .money(credit)
            .text(referenceId)
            .text(referenceNo)
            .text(description)
            .text(mode)
            .text(vendorId())
            .integer(dateMs)
            .text(user)
            .integer(dateMs)
            .text(user)
            .integer(1)
            .integer(0)
            .run();
    }

private:
    Insert m_insert;
};

// Customer 17 is "Ravi Iyer 17": first name 17 % 16 = 1, last name 17 / 16 = 1. The pairs of names
// repeat after 128 customers, and the number at the end keeps each name unique.
QString customerName(int c) {
    return QString::fromLatin1(kFirstNames[c % 16]) + u' ' + QString::fromLatin1(kLastNames[(c / 16) % 8]) +
           QStringLiteral(" %1").arg(c);
}

// Midnight in the machine's time zone, the same reading of time that now() uses.
qint64 startOfDayMs(const QDate& d) { return d.startOfDay().toMSecsSinceEpoch(); }

// Fills the tables through the raw connection. The vectors at the end of the class carry the
// running stock and debts from one step to the next, so that stored totals agree with the rows
// they sum up.
class Writer {
public:
    // The fixed seed gives the same draws on each run. Adding, removing or moving a pick() call
    // changes every value drawn after it.
    Writer(sqlite3* db, const Size& size) : m_db(db), m_size(size), m_random(20240101) {}

    // The order matters. The catalogue is drawn first, in memory, because bills need prices. Bills
    // then settle how much of each batch was sold and what customers owe. Receipts need the sold
    // counts, and they settle the shelf stock and what suppliers are owed. Only then can the
    // product, customer and supplier rows be written with their final figures.
    void run() {
        makeCatalogue();
        writeBills();
        writeReceiptsAndBatches();
        writeCatalogue();
        writeExpenses();
        writeStaff();
    }

private:
    // A number from 0 to n - 1; n must be above 0.
    qint64 pick(qint64 n) { return qint64(m_random() % quint64(n)); }

    void makeCatalogue() {
        m_products.resize(std::size_t(m_size.products));
        for (Product& p : m_products) {
            p.gstRate = kGstRates[pick(6)];
            p.pricePaise = (40 + pick(960)) * 50; // 20 to 500 rupees, in steps of 50 paise
            // The cost is 70 percent of the selling price with the tax taken out: 10000 paise at
            // 12 percent give 7000 * 100 / 112 = 6250.
            p.costPaise = std::llround(double(p.pricePaise) * 0.7 * 100.0 / (100.0 + p.gstRate));
        }
        // Product p owns batches 2p and 2p + 1, which is why `batch / 2` gives the product
        // wherever a batch is at hand.
        m_batches.resize(std::size_t(m_size.products) * 2);
        m_owing.assign(std::size_t(m_size.customers), 0);
    }

    // The moment of bill `i`: the history's days in order, each bill within shop hours.
    qint64 billMs(int i) const {
        // Both ends count as days. With 1000 bills over 100 days, bill 253 falls on day 253 * 100
        // / 1000 = 25. There are 10 bills a day, so it is number 3 of its day and comes 3/10 of
        // twelve hours after nine, at 12:36.
        const qint64 days = m_size.firstDay().daysTo(now().date()) + 1;
        const qint64 day = qint64(i) * days / m_size.bills;
        // At least 1, since a history with fewer bills than days would otherwise divide by zero
        // below.
        const qint64 perDay = std::max<qint64>(1, m_size.bills / days);
        const qint64 within = (i % perDay) * (12LL * 3600 * 1000) / perDay;
        qint64 ms = startOfDayMs(m_size.firstDay().addDays(day)) + 9LL * 3600 * 1000 + within;
        // Shop hours run from 9:00 to 21:00 but now() is 19:30, so late bills of the last day
        // would lie in the future. They are placed by their distance from the end instead: the
        // last bill is one second before now, the one before it two seconds.
        if (ms > now().toMSecsSinceEpoch()) ms = now().toMSecsSinceEpoch() - (m_size.bills - i) * 1000;
        return ms;
    }

    // Each bill gets an invoice, three items, three stock ledger rows, a sale with its journal
    // entry, a payment with its own entry when it was paid, and now and then a return. The same
    // pass adds up `sold`, `returned` and `m_owing` for the later steps, so a change to what a
    // bill writes must be matched in these tallies.
    void writeBills() {
        Insert invoice(m_db, "invoices",
                       {"invoice_id", "vendor_id", "invoice_no", "user_id", "invoice_date", "invoice_type", "status",
                        "payment_status", "customer_id", "customer_name", "customer_phone", "subtotal", "cgst", "sgst",
                        "igst", "total_amount", "payment_mode", "paid_amount", "balance_amount", "created_at",
                        "completed_at", "last_modified_at", "last_modified_by", "is_synced", "is_deleted",
                        "created_by"});
        Insert item(m_db, "invoice_line_items",
                    {"line_item_id", "invoice_id", "vendor_id", "product_id", "product_name", "hsn_code", "batch_id",
                     "batch_number", "ordered_quantity", "delivered_quantity", "accepted_quantity", "returned_quantity",
                     "unit", "mrp", "rate", "amount", "gst_rate", "cgst", "sgst", "item_status", "created_at",
                     "last_modified_at", "is_synced"});
        Insert ledger(m_db, "stock_ledgers",
                      {"batch_id", "transaction_id", "vendor_id", "applied_at", "last_modified_at", "applied_delta",
                       "applied_amount"});
        Insert salesReturn(m_db, "sales_returns",
                           {"return_id", "original_invoice_id", "original_invoice_no", "vendor_id", "return_no",
                            "user_id", "return_date", "customer_id", "customer_name", "subtotal", "cgst", "sgst",
                            "total_amount", "reason", "status", "created_at", "created_by", "last_modified_at",
                            "last_modified_by", "is_synced", "is_deleted"});
        Insert returnItem(m_db, "sales_return_line_items",
                          {"return_id", "vendor_id", "product_id", "product_name", "batch_id", "batch_number",
                           "quantity", "unit", "rate", "amount", "gst_rate", "cgst", "sgst", "created_at",
                           "created_by", "last_modified_at", "is_synced"});
        Journal journal(m_db);
        Money money(m_db);

        // A million bills with 20,000 returns give 50, so bills 25, 75, 125 and so on have a
        // return. With no returns wanted it is 0, and the test below checks that before it divides
        // by it.
        const int returnEvery = m_size.returns > 0 ? std::max(1, m_size.bills / m_size.returns) : 0;
        int returnsMade = 0;
        const QString walkIn = QStringLiteral("Walk-in Customer");
        constexpr int kChunk = 20000;
        for (int i = 0; i < m_size.bills; ++i) {
            // One transaction spans 20,000 bills, because a commit for each single row would
            // dominate the time. The COMMIT at the loop's end uses the same chunk size and also
            // closes a last, shorter chunk.
            if (i % kChunk == 0) exec(m_db, "BEGIN");
            const QByteArray invoiceId = id("INV-", i, 7);
            // The id counts from 0 and the printed number from 1. The prefix is the terminal key
            // that sessionOver() gives.
            const QByteArray invoiceNo = "K7Q/" + QByteArray::number(i + 1);
            const qint64 at = billMs(i);
            const QString user = userId(i % 4);
            // Of five bills in a row, the first is on credit, the next two are cash and the last
            // two UPI.
            const bool credit = i % 5 == 0;
            const char* mode = credit ? "Credit" : (i % 5 <= 2 ? "Cash" : "UPI");
            // A credit bill must have a customer, as someone has to owe the money. Of the others,
            // those with an index divisible by 3 name one, and the rest are walk-ins, marked -1.
            const int customer = credit || i % 3 == 0 ? int(pick(m_size.customers)) : -1;
            const QByteArray customerId = customer >= 0 ? id("C", customer, 5) : QByteArray();
            const QString name = customer >= 0 ? customerName(customer) : walkIn;

            // Kept until all three lines are drawn, because the invoice row with its totals is
            // written before the items. Amounts are in paise for the whole quantity.
            struct Line {
                int batch;
                int qty;
                qint64 amount, tax, cost;
            } lines[3];
            qint64 total = 0, tax = 0, cost = 0;
            for (int l = 0; l < 3; ++l) {
                int batch;
                // Draws again until the bill's batches differ, so the ledger has one row for each
                // batch and bill. Two lines may still be of one product, from its two batches. At
                // least three batches must exist, meaning two products, or the loop would not end.
                do {
                    batch = int(pick(qint64(m_batches.size())));
                } while ((l > 0 && batch == lines[0].batch) || (l > 1 && batch == lines[1].batch));
                const Product& p = m_products[std::size_t(batch / 2)];
                Line& line = lines[l];
                line.batch = batch;
                line.qty = 1 + int(pick(3));
                line.amount = p.pricePaise * line.qty;
                line.tax = taxOf(line.amount, p.gstRate);
                line.cost = p.costPaise * line.qty;
                // The bill's totals are sums of the rounded lines and are not rounded again, so
                // the invoice equals its items to the paisa.
                total += line.amount;
                tax += line.tax;
                cost += line.cost;
                // Counted here so that the goods receipt can later be made large enough to cover
                // it.
                m_batches[std::size_t(batch)].sold += line.qty;
            }
            // A bill is paid in full or not at all; a paid one adds nothing to what its customer
            // owes.
            const qint64 paid = credit ? 0 : total;
            if (credit) m_owing[std::size_t(customer)] += total;
            const int paymentStatus = int(credit ? PaymentStatus::unpaid : PaymentStatus::paid);
            // The tax is split as tax / 2 and the rest, so an odd paisa goes to the second half:
            // 305 becomes 152 and 153. Taking half twice would lose it.
            invoice.text(invoiceId)
                .text(vendorId())
                .text(invoiceNo)
                .text(user)
                .integer(at)
                .integer(int(InvoiceType::retail))
                .integer(int(InvoiceStatus::completed))
                .integer(paymentStatus)
                .text(customerId)
                .text(name)
                .text(customer >= 0 ? id("98450", customer, 5) : QByteArray())
                .money(total - tax)
                .money(tax / 2)
                .money(tax - tax / 2)
                .money(0)
                .money(total)
                .text(mode)
                .money(paid)
                .money(total - paid)
                .integer(at)
                .integer(at)
                .integer(at)
                .text(user)
                .integer(1)
                .integer(0)
                .text(user)
                .run();
            // Decided before the items are written, because the first item already records the
            // returned unit. The cap on returnsMade matters when the bills do not divide evenly by
            // the returns.
            const bool returned = returnEvery > 0 && i % returnEvery == returnEvery / 2 && returnsMade < m_size.returns;
            for (int l = 0; l < 3; ++l) {
                const Line& line = lines[l];
                const Product& p = m_products[std::size_t(line.batch / 2)];
                const QByteArray productId = id("P", line.batch / 2, 6);
                const QByteArray batchId = id("B", line.batch, 7);
                // The quantity goes in three times, as ordered, delivered and accepted, since
                // these bills are delivered in full. The rate is the price with tax, so rate times
                // quantity is the line's amount.
                item.text(invoiceId + "-" + QByteArray::number(l))
                    .text(invoiceId)
                    .text(vendorId())
                    .text(productId)
                    .text(productName(line.batch / 2))
                    .text("3004")
                    .text(batchId)
                    .text(batchNumber(line.batch))
                    .real(line.qty)
                    .real(line.qty)
                    .real(line.qty)
                    .real(returned && l == 0 ? 1 : 0)
                    .text("strip")
                    .money(p.pricePaise)
                    .money(p.pricePaise)
                    .money(line.amount)
                    .real(p.gstRate)
                    .money(line.tax / 2)
                    .money(line.tax - line.tax / 2)
                    .text("delivered")
                    .integer(at)
                    .integer(at)
                    .integer(1)
                    .run();
                // The delta is negative because the goods leave the shelf, while the applied
                // amount is the same quantity without the sign.
                ledger.text(batchId)
                    .text(invoiceId)
                    .text(vendorId())
                    .integer(at)
                    .integer(at)
                    .integer(-line.qty)
                    .real(line.qty)
                    .run();
            }
            money.add("TXN-S-" + invoiceId, at, FinancialTransactionType::sale, EntityType::customer, customerId, name,
                      total, 0, invoiceId, invoiceNo, QStringLiteral("Sales Invoice ") + QString::fromUtf8(invoiceNo),
                      "", user);
            // For one unit at 11200 paise with 1200 tax and a cost of 7000, the debits are 11200 +
            // 7000 and the credits 10000 + 1200 + 7000, 18200 on each side. The sale and the cost
            // of the goods each balance by themselves.
            journal.post(QStringLiteral("invoice"), invoiceId, at,
                         QStringLiteral("Sale Invoice #") + QString::fromUtf8(invoiceNo), user,
                         {{"1101", total, 0}, {"4001", 0, total - tax}, {"2105", 0, tax}, {"5001", cost, 0},
                          {"1201", 0, cost}});
            // A credit bill has no payment, so its debit on 1101 stays open. A paid bill's payment
            // entry credits 1101 with the same total and closes it.
            if (paid > 0) {
                const QByteArray paymentId = "TXN-P-" + invoiceId;
                money.add(paymentId, at, FinancialTransactionType::paymentReceived, EntityType::customer, customerId,
                          name, 0, paid, invoiceId, invoiceNo,
                          QStringLiteral("Payment for Invoice ") + QString::fromUtf8(invoiceNo), mode, user);
                // Filed under the payment's own id rather than the invoice's. UPI money goes to
                // the bank account and the rest to cash.
                journal.post(QStringLiteral("paymentReceived"), paymentId, at,
                             QStringLiteral("Payment received from customer"), user,
                             {{qstrcmp(mode, "UPI") == 0 ? "1002" : "1001", paid, 0}, {"1101", 0, paid}});
            }
            if (returned) {
                // One unit of the bill's first line comes back two days later, credited to the customer.
                const Line& line = lines[0];
                const Product& p = m_products[std::size_t(line.batch / 2)];
                const QByteArray returnId = id("SR-", returnsMade, 6);
                const QByteArray returnNo = "SR/" + QByteArray::number(returnsMade + 1);
                // A bill from the last two days would be returned after now(), so its return is
                // held to one second before now.
                const qint64 when = std::min(at + 2LL * 24 * 3600 * 1000, now().toMSecsSinceEpoch() - 1000);
                const qint64 amount = p.pricePaise;
                // Worked out afresh for one unit, so it can differ by a paisa from that unit's
                // share of the line. Three units at 2050 paise and 5 percent hold 293 of tax,
                // while one unit holds 98.
                const qint64 returnTax = taxOf(amount, p.gstRate);
                const QByteArray batchId = id("B", line.batch, 7);
                salesReturn.text(returnId)
                    .text(invoiceId)
                    .text(invoiceNo)
                    .text(vendorId())
                    .text(returnNo)
                    .text(user)
                    .integer(when)
                    .text(customerId)
                    .text(name)
                    .money(amount - returnTax)
                    .money(returnTax / 2)
                    .money(returnTax - returnTax / 2)
                    .money(amount)
                    .text("Customer returned")
                    .text("completed")
                    .integer(when)
                    .text(user)
                    .integer(when)
                    .text(user)
                    .integer(1)
                    .integer(0)
                    .run();
                returnItem.text(returnId)
                    .text(vendorId())
                    .text(id("P", line.batch / 2, 6))
                    .text(productName(line.batch / 2))
                    .text(batchId)
                    .text(batchNumber(line.batch))
                    .real(1)
                    .text("strip")
                    .money(p.pricePaise)
                    .money(amount)
                    .real(p.gstRate)
                    .money(returnTax / 2)
                    .money(returnTax - returnTax / 2)
                    .integer(when)
                    .text(user)
                    .integer(when)
                    .integer(1)
                    .run();
                // The returned unit goes back to its batch as +1, under the return's id in place
                // of the invoice's.
                ledger.text(batchId).text(returnId).text(vendorId()).integer(when).integer(when).integer(1).real(0).run();
                money.add("TXN-R-" + returnId, when, FinancialTransactionType::salesReturn, EntityType::customer,
                          customerId, name, 0, amount, returnId, returnNo,
                          QStringLiteral("Sales Return ") + QString::fromUtf8(returnNo), "", user);
                // The sale's entry turned round for one unit: income and tax are debited, the
                // customer's side credited, and the goods move back from 5001 to 1201 at cost.
                journal.post(QStringLiteral("salesReturn"), returnId, when,
                             QStringLiteral("Sales Return ") + QString::fromUtf8(returnNo), user,
                             {{"4001", amount - returnTax, 0},
                              {"2105", returnTax, 0},
                              {"1101", 0, amount},
                              {"1201", p.costPaise, 0},
                              {"5001", 0, p.costPaise}});
                if (credit) m_owing[std::size_t(customer)] -= amount;
                // Lowers what the receipt must have brought in, as this unit is on the shelf
                // again.
                m_batches[std::size_t(line.batch)].returned += 1;
                ++returnsMade;
            }
            // Ends the chunk at its last bill, or at the very last bill when the chunk is not
            // full. When both hold at once there is still just one COMMIT.
            if (i % kChunk == kChunk - 1 || i == m_size.bills - 1) exec(m_db, "COMMIT");
        }
    }

    // Product 17 is "Cetirizine 400mg 17". Bill items and the catalogue both take the name from
    // here, so they agree, and the number at the end keeps it unique.
    QString productName(int p) const {
        return QString::fromLatin1(kMedicines[p % 15]) + QStringLiteral(" %1mg %2").arg(50 * (1 + p % 10)).arg(p);
    }
    static QByteArray batchNumber(int b) { return "BN" + QByteArray::number(b); }

    // Every batch comes in on one goods receipt, dated before the history's bills of it for the
    // most part; what it received is what it sold, less what came back, plus what is left on the shelf.
    void writeReceiptsAndBatches() {
        Insert batch(m_db, "product_batches",
                     {"batch_id", "product_id", "batch_number", "expiry_date", "received_date", "quantity_received",
                      "quantity_available", "quantity_sold", "cost_price", "mrp", "supplier_id", "gst_rate", "cgst",
                      "sgst", "igst", "invoice_number", "vendor_id", "status", "created_at", "created_by",
                      "last_modified_at", "last_modified_by", "is_synced", "is_deleted"});
        Money money(m_db);
        Journal journal(m_db);
        // At least one receipt, since each batch needs one and the count is a divisor below.
        const int receipts = std::max(1, m_size.receipts);
        const qint64 first = startOfDayMs(m_size.firstDay());
        const qint64 span = now().toMSecsSinceEpoch() - first;
        exec(m_db, "BEGIN");
        std::size_t next = 0;
        for (int r = 0; r < receipts; ++r) {
            // Shares the batches out evenly: 80 batches on 4 receipts end at 20, 40, 60 and 80.
            // The last end is exactly the number of batches, so rounding never leaves a batch
            // without a receipt.
            const std::size_t end = m_batches.size() * std::size_t(r + 1) / std::size_t(receipts);
            // The product is taken before the divisions, so early receipts do not all round to the
            // first moment. A few years in milliseconds times 30,000 is far within 64 bits.
            const qint64 at = first + span * r / receipts / 4; // the stock came in over the first nine months
            // Suppliers take turns, so with fewer receipts than suppliers some have no purchase at
            // all.
            const int supplier = r % std::max(1, m_size.suppliers);
            const QByteArray supplierId = id("S", supplier, 4);
            const QByteArray grn = "GRN-" + QByteArray::number(r + 1);
            qint64 net = 0, tax = 0;
            for (; next < end; ++next) {
                Batch& b = m_batches[next];
                const Product& p = m_products[next / 2];
                // From 0 to 39 units, so some batches end up sold out.
                b.left = pick(40);
                b.receipt = r;
                // With 12 sold, 1 returned and 5 left, 16 were received. The row then stores 5
                // available and 11 sold, which again make 16.
                const qint64 received = b.sold - b.returned + b.left;
                const qint64 cost = p.costPaise * received;
                // The cost excludes tax, so here the tax is added on top, unlike taxOf(), which
                // takes it out of a price that includes it.
                const qint64 gst = std::llround(double(cost) * p.gstRate / 100.0);
                net += cost;
                tax += gst;
                // Expiry dates run from 6 to 35 months after now(), spread by the batch's index,
                // so no batch has expired at the shop's present moment.
                batch.text(id("B", qint64(next), 7))
                    .text(id("P", qint64(next / 2), 6))
                    .text(batchNumber(int(next)))
                    .integer(now().addMonths(6 + int(next % 30)).toMSecsSinceEpoch())
                    .integer(at)
                    .integer(received)
                    .integer(b.left)
                    .integer(b.sold - b.returned)
                    .money(p.costPaise)
                    .money(p.pricePaise)
                    .text(supplierId)
                    .real(p.gstRate)
                    .money(gst / 2)
                    .money(gst - gst / 2)
                    .money(0)
                    .text(grn)
                    .text(vendorId())
                    .text("active")
                    .integer(at)
                    .text(userId(0))
                    .integer(at)
                    .text(userId(0))
                    .integer(1)
                    .integer(0)
                    .run();
            }
            const QByteArray txn = "TXN-G-" + QByteArray::number(r + 1);
            const QString supplierName = QStringLiteral("Supplier %1").arg(supplier);
            money.add(txn, at, FinancialTransactionType::purchase, EntityType::supplier, supplierId, supplierName, 0,
                      net + tax, grn, grn, QStringLiteral("Stock Purchase from ") + supplierName, "", userId(0));
            journal.post(QStringLiteral("purchase"), txn, at, QStringLiteral("Stock Purchase from ") + supplierName,
                         userId(0), {{"1201", net, 0}, {"2105", tax, 0}, {"2001", 0, net + tax}});
            // No supplier is paid in this history, so the balance is the plain sum of the
            // purchases. The hash starts a new supplier at 0.
            m_owed[supplier] += net + tax;
            // Commits after each 2000 receipts and opens the next transaction at once, so the
            // COMMIT after the loop has one to close even when the last receipt ends a group.
            if (r % 2000 == 1999) {
                exec(m_db, "COMMIT");
                exec(m_db, "BEGIN");
            }
        }
        exec(m_db, "COMMIT");
    }

    // Written after the bills and receipts because stock and balances are their results. The rows
    // are dated at the start of the history, as records that were there before the first bill.
    void writeCatalogue() {
        Insert product(m_db, "products",
                       {"product_id", "name", "generic_name", "sku", "barcode", "hsn_code", "gst_rate", "category",
                        "manufacturer", "mrp", "selling_price", "cost_price", "unit", "vendor_id", "total_stock",
                        "reorder_trigger_qty", "reorder_qty", "last_modified_at", "last_modified_by", "is_synced",
                        "is_deleted", "is_active", "created_at", "created_by"});
        Insert customer(m_db, "customers",
                        {"customer_id", "name", "phone", "city", "state", "credit_limit", "outstanding_balance",
                         "vendor_id", "is_active", "created_at", "created_by", "last_modified_at", "last_modified_by",
                         "is_synced", "is_deleted"});
        Insert supplier(m_db, "suppliers",
                        {"supplier_id", "name", "phone", "gst_number", "city", "state", "outstanding_balance",
                         "vendor_id", "is_active", "created_at", "created_by", "last_modified_at", "last_modified_by",
                         "is_synced", "is_deleted"});
        const qint64 at = startOfDayMs(m_size.firstDay());
        exec(m_db, "BEGIN");
        for (int p = 0; p < m_size.products; ++p) {
            const Product& info = m_products[std::size_t(p)];
            // The shelf stock of the product's two batches, so total_stock agrees with the batch
            // rows.
            const qint64 stock = m_batches[std::size_t(p) * 2].left + m_batches[std::size_t(p) * 2 + 1].left;
            product.text(id("P", p, 6))
                .text(productName(p))
                .text(QString::fromLatin1(kMedicines[p % 15]))
                .text(id("SKU", p, 6))
                .text(id("890", p, 10))
                .text("3004")
                .real(info.gstRate)
                .text("Medicines")
                .text(QStringLiteral("Maker %1").arg(p % 40))
                .money(info.pricePaise)
                .money(info.pricePaise)
                .money(info.costPaise)
                .text("strip")
                .text(vendorId())
                .integer(stock)
                .integer(10)
                .integer(50)
                .integer(at)
                .text(userId(0))
                .integer(1)
                .integer(0)
                .integer(1)
                .integer(at)
                .text(userId(0))
                .run();
            // Smaller transactions for a large catalogue, with the same commit and reopen as for
            // the receipts.
            if (p % 50000 == 49999) {
                exec(m_db, "COMMIT");
                exec(m_db, "BEGIN");
            }
        }
        // Each fourth customer has a credit limit of 50,000 rupees and the others have 0. The
        // balance is what their credit bills left open.
        for (int c = 0; c < m_size.customers; ++c)
            customer.text(id("C", c, 5))
                .text(customerName(c))
                .text(id("98450", c, 5))
                .text("Bengaluru")
                .text("Karnataka")
                .money(c % 4 == 0 ? 5000000 : 0)
                .money(m_owing[std::size_t(c)])
                .text(vendorId())
                .integer(1)
                .integer(at)
                .text(userId(0))
                .integer(at)
                .text(userId(0))
                .integer(1)
                .integer(0)
                .run();
        // value() gives 0 for a supplier without a receipt. The digits from 1000 + s % 9000 stay
        // four long, which keeps the length of the tax number the same for all.
        for (int s = 0; s < m_size.suppliers; ++s)
            supplier.text(id("S", s, 4))
                .text(QStringLiteral("Supplier %1").arg(s))
                .text(id("80400", s, 5))
                .text(QByteArray("29ABCDE") + QByteArray::number(1000 + s % 9000) + "F1Z5")
                .text("Bengaluru")
                .text("Karnataka")
                .money(m_owed.value(s))
                .text(vendorId())
                .integer(1)
                .integer(at)
                .text(userId(0))
                .integer(at)
                .text(userId(0))
                .integer(1)
                .integer(0)
                .run();
        exec(m_db, "COMMIT");
    }

    void writeExpenses() {
        // The category with the account that bears it; two categories share 5203. The loop takes
        // the four in turn.
        static const struct {
            const char* category;
            const char* code;
        } kinds[] = {{"Rent", "5201"}, {"Electricity", "5202"}, {"Misc", "5203"}, {"Transport", "5203"}};
        Insert expense(m_db, "expenses",
                       {"expense_id", "vendor_id", "expense_date", "expense_category", "amount", "description",
                        "payment_mode", "journal_entry_id", "created_at", "created_by", "last_modified_at",
                        "is_synced", "is_deleted"});
        Journal journal(m_db);
        const qint64 first = startOfDayMs(m_size.firstDay());
        const qint64 span = now().toMSecsSinceEpoch() - first;
        exec(m_db, "BEGIN");
        for (int e = 0; e < m_size.expenses; ++e) {
            const auto& kind = kinds[e % 4];
            const QByteArray expenseId = id("EXP-", e, 5);
            // Evenly spaced from the first day; as e stays below the count, the last expense still
            // lies before now().
            const qint64 at = first + span * e / std::max(1, m_size.expenses);
            // Whole rupees from 500 to 19,999, in paise.
            const qint64 amount = (500 + pick(19500)) * 100;
            const char* mode = e % 3 == 0 ? "UPI" : "Cash";
            // The journal entry's id is stored before the entry exists. It matches because post()
            // below derives it from the same type and id.
            expense.text(expenseId)
                .text(vendorId())
                .integer(at)
                .text(kind.category)
                .money(amount)
                .text(QStringLiteral("%1 %2").arg(QLatin1String(kind.category)).arg(e))
                .text(mode)
                .text(JournalBridgeService::entryIdFor(vendorId(), QStringLiteral("expense"), QString::fromUtf8(expenseId)))
                .integer(at)
                .text(userId(0))
                .integer(at)
                .integer(1)
                .integer(0)
                .run();
            journal.post(QStringLiteral("expense"), expenseId, at,
                         QStringLiteral("Expense: ") + QLatin1String(kind.category), userId(0),
                         {{kind.code, amount, 0}, {qstrcmp(mode, "UPI") == 0 ? "1002" : "1001", 0, amount}});
        }
        exec(m_db, "COMMIT");
    }

    // Writes the staff with their pay, a daily attendance row for each, then the monthly payroll
    // with its slips and journal entry. `gross` is filled in the first loop and read again for the
    // slips, so a slip agrees with the salary structure.
    void writeStaff() {
        Insert staff(m_db, "staff",
                     {"staff_id", "vendor_id", "employee_code", "name", "phone", "designation", "employment_type",
                      "salary_type", "joining_date", "state", "is_active", "created_at", "created_by",
                      "last_modified_at", "is_synced", "is_deleted"});
        Insert structure(m_db, "salary_structures",
                         {"structure_id", "vendor_id", "staff_id", "effective_from", "gross_monthly", "basic_pay",
                          "created_at", "last_modified_at", "is_synced", "is_deleted"});
        Insert attendance(m_db, "attendance_records",
                          {"record_id", "user_id", "vendor_id", "date", "check_in_time", "check_out_time", "status",
                           "last_modified_at", "is_synced", "is_deleted"});
        Insert run(m_db, "payroll_runs",
                   {"run_id", "vendor_id", "pay_month", "run_date", "status", "total_gross_earnings",
                    "total_deductions", "total_net_pay", "total_employer_e_p_f", "staff_count", "disbursed_at",
                    "journal_entry_id", "created_at", "last_modified_at", "is_synced", "is_deleted"});
        Insert slip(m_db, "pay_slips",
                    {"slip_id", "vendor_id", "run_id", "staff_id", "staff_name", "employee_code", "designation",
                     "state", "pay_month", "working_days", "present_days", "basic_pay", "gross_earnings",
                     "epf_employee", "total_deductions", "net_pay", "epf_employer", "payment_status", "payment_mode",
                     "created_at", "last_modified_at", "is_synced", "is_deleted"});
        Journal journal(m_db);
        const qint64 joined = startOfDayMs(m_size.firstDay());
        std::vector<qint64> gross(std::size_t(m_size.staff));
        exec(m_db, "BEGIN");
        for (int s = 0; s < m_size.staff; ++s) {
            // From 15,000 to 24,500 rupees a month, repeating after 20 people.
            gross[std::size_t(s)] = (15000 + 500 * (s % 20)) * 100;
            const QByteArray staffId = id("STF-", s, 3);
            staff.text(staffId)
                .text(vendorId())
                .text(id("E", s, 3))
                .text(customerName(s + 7))
                .text(id("99000", s, 5))
                .text(s % 5 == 0 ? "Pharmacist" : "Assistant")
                .text("permanent")
                .text("consolidated")
                .integer(joined)
                .text("Karnataka")
                .integer(1)
                .integer(joined)
                .text(userId(0))
                .integer(joined)
                .integer(1)
                .integer(0)
                .run();
            structure.text("SAL-" + staffId)
                .text(vendorId())
                .text(staffId)
                .integer(joined)
                .money(gross[std::size_t(s)])
                .money(gross[std::size_t(s)] / 2)
                .integer(joined)
                .integer(joined)
                .integer(1)
                .integer(0)
                .run();
        }
        const QDate last = now().date();
        for (QDate day = m_size.firstDay(); day <= last; day = day.addDays(1)) {
            // No attendance on Sundays, which Qt numbers 7.
            if (day.dayOfWeek() == 7) continue;
            const qint64 at = startOfDayMs(day);
            for (int s = 0; s < m_size.staff; ++s) {
                // About one day in 25 is an absence. A draw is made for each person and day, so
                // the length of the history decides how far the generator has moved.
                const bool absent = pick(25) == 0;
                // The id joins the day and the person: day 12 and person 3 give "ATT-00012003". It
                // is unique for up to 1000 staff.
                attendance.text(id("ATT-", qint64(m_size.firstDay().daysTo(day)) * 1000 + s, 8))
                    .text(id("STF-", s, 3))
                    .text(vendorId())
                    .integer(at)
                    .integer(at + 9LL * 3600 * 1000)
                    .integer(at + 18LL * 3600 * 1000)
                    .text(absent ? "ABSENT" : "PRESENT")
                    .integer(at)
                    .integer(1)
                    .integer(0)
                    .run();
            }
        }
        // Each month is paid on the first day of the next, the last month not yet.
        for (int m = 0; m + 1 < Size::kMonths; ++m) {
            const QDate month = m_size.firstDay().addMonths(m);
            const QString payMonth = month.toString(QStringLiteral("yyyy-MM"));
            const qint64 paidAt = startOfDayMs(month.addMonths(1)) + 11LL * 3600 * 1000;
            // A shorter history starts later, so its paydays pass now() before the loop has run
            // out of months.
            if (paidAt > now().toMSecsSinceEpoch()) break;
            const QByteArray runId = "RUN-" + payMonth.toLatin1();
            qint64 totalGross = 0, totalEe = 0, totalEr = 0;
            for (int s = 0; s < m_size.staff; ++s) {
                const qint64 g = gross[std::size_t(s)];
                // 12 percent of the basic pay, which is half the gross: 15,000 rupees give 7,500
                // and then 900. The employer's share is the same figure, kept in a total of its
                // own because only the employee's is taken off the pay.
                const qint64 epf = std::llround(double(g / 2) * 0.12);
                totalGross += g;
                totalEe += epf;
                totalEr += epf;
                slip.text(runId + "-" + QByteArray::number(s))
                    .text(vendorId())
                    .text(runId)
                    .text(id("STF-", s, 3))
                    .text(customerName(s + 7))
                    .text(id("E", s, 3))
                    .text(s % 5 == 0 ? "Pharmacist" : "Assistant")
                    .text("Karnataka")
                    .text(payMonth)
                    .integer(26)
                    .real(26)
                    .money(g / 2)
                    .money(g)
                    .money(epf)
                    .money(epf)
                    .money(g - epf)
                    .money(epf)
                    .text("paid")
                    .text("cash")
                    .integer(paidAt)
                    .integer(paidAt)
                    .integer(1)
                    .integer(0)
                    .run();
            }
            // The run's totals are sums of its slips' rounded figures. Its journal id comes from
            // the same type and run id that post() gets below.
            run.text(runId)
                .text(vendorId())
                .text(payMonth)
                .integer(paidAt)
                .text("disbursed")
                .money(totalGross)
                .money(totalEe)
                .money(totalGross - totalEe)
                .money(totalEr)
                .integer(m_size.staff)
                .integer(paidAt)
                .text(JournalBridgeService::entryIdFor(vendorId(), QStringLiteral("wage"), QString::fromUtf8(runId)))
                .integer(paidAt)
                .integer(paidAt)
                .integer(1)
                .integer(0)
                .run();
            // For one person at 15,000 the debits are 15,000 of pay and 900 of employer's share.
            // The credits are 14,100 in cash and 1,800 on 2102 for both shares, 15,900 on each
            // side.
            journal.post(QStringLiteral("wage"), runId, paidAt, QStringLiteral("Salary for ") + payMonth, userId(0),
                         {{"5101", totalGross, 0},
                          {"5102", totalEr, 0},
                          {"1001", 0, totalGross - totalEe},
                          {"2102", 0, totalEe + totalEr}});
        }
        exec(m_db, "COMMIT");
    }

    // Borrowed from generate(), which closes it once the writer and its statements are gone.
    sqlite3* m_db;
    Size m_size;
    std::mt19937_64 m_random;
    std::vector<Product> m_products;
    // Indexed by batch number, two for each product. Complete only after
    // writeReceiptsAndBatches().
    std::vector<Batch> m_batches;
    // What each customer owes, in paise, by customer index.
    std::vector<qint64> m_owing;
    // What each supplier is owed, in paise, by supplier index; suppliers without a purchase have
    // no entry.
    QHash<int, qint64> m_owed;
};

// The shop, its users and its chart, through the application's own code.
void writeShopRecords(AppDatabase& app) {
    Database& db = app.connection();
    const qint64 at = firstDay().startOfDay().toMSecsSinceEpoch();
    db.execute(QStringLiteral("INSERT INTO vendors (vendor_id, business_name, gst_number, address, pincode, district, "
                              "state, phone, created_at, last_modified_at, is_synced) VALUES (?, 'Large Pharmacy', "
                              "'29AABCL1234F1Z5', '12 MG Road', '560001', 'Bengaluru Urban', 'Karnataka', "
                              "'9845000000', ?, ?, 1)"),
               {vendorId(), at, at});
    // The same four ids that userId() hands out for the bills; the first user is the admin and the
    // others are cashiers.
    for (int u = 0; u < 4; ++u)
        db.execute(QStringLiteral("INSERT INTO users (user_id, role, vendor_id, full_name, created_at, "
                                  "last_modified_at, is_synced) VALUES (?, ?, ?, ?, ?, ?, 1)"),
                   {userId(u), u == 0 ? QStringLiteral("admin") : QStringLiteral("cashier"), vendorId(),
                    QStringLiteral("Counter User %1").arg(u + 1), at, at});
    // The clock stands at the first day, so the accounts are not dated later than the entries that
    // use them.
    AccountingService(sessionOver(app, [] { return firstDay().startOfDay(); })).seedDefaultAccounts();
}

} // namespace

QString cacheRoot() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/quarno-bench");
}

// Worked out once in a process, since it has to create a whole database. If that throws, the next
// call tries again.
QString schemaDigest() {
    // A new file's statements, as the program makes them: any change to a table, an index or a
    // trigger moves the digest, whether or not the schema's version number moved with it.
    static const QString digest = [] {
        QTemporaryDir scratch;
        if (!scratch.isValid()) throw std::runtime_error("no temporary folder for the schema's digest");
        AppDatabase fresh(vendorId(), scratch.path(), [](const QString&) { return passphrase(); });
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const QString& statement : schemaStatements(fresh.connection())) {
            hash.addData(statement.toUtf8());
            // The separator marks where a statement ends, so text moved from one statement to the
            // next changes the digest too.
            hash.addData(QByteArrayView("\n"));
        }
        // Closed before the temporary folder, which goes away with `scratch`.
        fresh.close();
        // Twelve hex digits are 48 bits, short enough for a folder name.
        return QString::fromLatin1(hash.result().toHex().left(12));
    }();
    return digest;
}

// The indexes SQLite makes for unique keys have no statement text and are left out. The fixed sort
// order makes equal schemas give equal lists, whatever order their objects were created in.
QStringList schemaStatements(Database& db) {
    QStringList out;
    for (const ResultRow& row : db.query(QStringLiteral(
             "SELECT type || ' ' || name || ' ON ' || tbl_name || ': ' || sql FROM sqlite_master "
             "WHERE sql IS NOT NULL ORDER BY type, name")))
        out << row.at(0).toText();
    return out;
}

// The start of the cache folder's name, by which cached() tells current shops from outdated ones.
// A change to the rows this code generates moves neither the schema's version nor its digest, so
// kFormat must be raised for it, or old shops go on being used.
QString prefixOfFormat() {
    return QStringLiteral("shop-v%1-s%2-%3-").arg(kFormat).arg(AppDatabase::schemaVersion).arg(schemaDigest());
}

// Each count is scaled and rounded but never falls below its floor, so even a tiny shop has
// customers, suppliers and returns. A factor of 0.001 gives 300 products, 1000 bills and 20
// returns, while the 5 expenses are raised to 8. `history` is not touched, so fewer bills are
// spread over the same time.
Size Size::of(double factor) {
    const auto scaled = [factor](int large, int least) { return std::max(least, int(std::lround(large * factor))); };
    Size s;
    s.factor = factor;
    s.products = scaled(300000, 40);
    s.customers = scaled(10000, 10);
    s.suppliers = scaled(500, 3);
    s.bills = scaled(1000000, 60);
    s.receipts = scaled(30000, 4);
    s.returns = scaled(20000, 3);
    s.expenses = scaled(5000, 8);
    s.staff = scaled(50, 3);
    return s;
}

Size Size::large() { return Size(); }

// A tenth of the history rather than a tenth of the shop: bills, receipts, returns and expenses
// shrink together with the time, while the counts not set here keep their defaults.
Size Size::small() {
    Size s;
    s.factor = 0.1;
    s.history = 0.1;
    s.bills = 100000;
    s.receipts = 3000;
    s.returns = 2000;
    s.expenses = 500;
    return s;
}

// The label ends the cache folder's name, so sizes that differ must not share one. Factors are
// written with six significant digits, and two that differ beyond these would get the same folder.
QString Size::label() const {
    if (factor == 1.0 && history == 1.0) return QStringLiteral("large");
    if (factor == 0.1 && history == 0.1 && products == 300000) return QStringLiteral("small");
    return u'f' + QString::number(factor, 'g', 6);
}

QDate Size::firstDay() const {
    const QDate first = large_shop::firstDay();
    if (history >= 1.0) return first;
    // Counts back from now() with today included: a tenth of 1000 days is 100, so the first day is
    // 99 days ago.
    return now().date().addDays(-qint64(std::llround(double(first.daysTo(now().date()) + 1) * history)) + 1);
}

const QString& vendorId() {
    static const QString id = QStringLiteral("VEND-LARGE");
    return id;
}

// The application's openings and the raw connection all use this one value. It is not part of the
// cache folder's name, so changing it would leave cached shops that no longer open.
const QString& passphrase() {
    static const QString key = QStringLiteral("5a1f0e2d3b4a59687786a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");
    return key;
}

// A fixed moment in place of the real clock, so a shop built on another day has the same dates.
// Like other changes to the data, moving it needs a new kFormat.
QDateTime now() { return QDateTime(QDate(2026, 12, 16), QTime(19, 30)); }

// The first of a month, counted so that the current month is the last of kMonths: with 12 months
// it would be 1 January 2026.
QDate firstDay() { return QDate(now().date().year(), now().date().month(), 1).addMonths(1 - Size::kMonths); }

QString cashAccountId() { return accountOf("1001"); }
QString bankAccountId() { return accountOf("1002"); }

// Wraps round after four, so indexes 0 and 4 both give USR-1.
QString userId(int index) { return QStringLiteral("USR-%1").arg(index % 4 + 1); }

// Three openings, one after the other: the application creates the file and the shop's own
// records, the raw connection writes the history, and the application opens it again to complete
// it. The blocks in braces make sure that each has let go of the file before the next begins.
Built generate(const QString& folder, const Size& size) {
    QElapsedTimer timer;
    timer.start();
    QDir().mkpath(folder);
    Built built;
    built.folder = folder;
    built.size = size;
    {
        // The clock is set to the first day, so whatever the application dates while creating the
        // file lies at the start of the history.
        AppDatabase app(vendorId(), folder, [](const QString&) { return passphrase(); },
                        [] { return firstDay().startOfDay(); });
        built.filePath = app.filePath();
        writeShopRecords(app);
        app.close();
    }
    sqlite3* db = nullptr;
    // Without the create flag a wrong path is an error and not a new, empty database.
    if (sqlite3_open_v2(built.filePath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail(db, "open");
    try {
        // The key has to come before anything that reads the file, as its pages cannot be read
        // without it.
        exec(db, ("PRAGMA key = '" + passphrase().toUtf8() + "';").constData());
        // No waiting for the disk. A crash of the machine may spoil the file, which is acceptable
        // because cached() moves a build into place only once it is complete.
        exec(db, "PRAGMA synchronous = OFF");
        // A negative size is in KiB, so this is 256 MiB of page cache.
        exec(db, "PRAGMA cache_size = -262144");
        // Every index and trigger the schema made is set aside while the rows go in, read from the
        // file itself so that a store added later is never missed: the next opening makes the
        // indexes again and, finding a store's triggers missing, makes them and sums the store
        // from its tables once. Left in place, a trigger that looks up the bill's lines or returns
        // would scan those tables without their indexes on every row, so a million bills would take
        // days. (The indexes of the tables' own unique keys have no statement and stay.)
        std::vector<QByteArray> drops;
        sqlite3_stmt* list = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master WHERE type IN ('index', 'trigger') "
                               "AND sql IS NOT NULL ORDER BY type DESC",
                               -1, &list, nullptr) != SQLITE_OK)
            fail(db, "list");
        // The names are copied into a list first and dropped afterwards, as SQLite refuses to drop
        // an object while a query over the schema is still being read.
        while (sqlite3_step(list) == SQLITE_ROW)
            drops.push_back("DROP " + QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(list, 0))).toUpper() +
                            " \"" + reinterpret_cast<const char*>(sqlite3_column_text(list, 1)) + "\"");
        sqlite3_finalize(list);
        for (const QByteArray& drop : drops) exec(db, drop.constData());
        // A temporary, so its prepared statements are finalized before the connection is closed.
        Writer(db, size).run();
    } catch (...) {
        // Closing also rolls back a transaction left open by the failure. The caller still gets
        // the exception and removes the folder.
        sqlite3_close_v2(db);
        throw;
    }
    sqlite3_close_v2(db);
    {
        // The application's own opening: indexes and triggers back; the indexes and stores it
        // leaves to the background made and filled here at once, as a shop that ran for years
        // holds them.
        AppDatabase app(vendorId(), folder, [](const QString&) { return passphrase(); }, [] { return now(); });
        SchemaMigration::createIndexes(app.connection());
        background_fill::fillAll(app.connection());
        // Moves the write-ahead log into the main file and empties it, so the size taken below
        // counts all of the data.
        app.connection().executeScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
        app.close();
    }
    built.seconds = double(timer.nsecsElapsed()) / 1e9;
    built.bytes = QFileInfo(built.filePath).size();
    return built;
}

// Clears out stale folders, returns the shop if it is there, and otherwise builds it. A returned
// shop that was already there has no build time set.
Built cached(const Size& size) {
    const QString root = cacheRoot();
    QDir().mkpath(root);
    const QString prefix = prefixOfFormat();
    // Shops of another format or schema version are of no further use, nor the half-built shops of
    // programs that are gone; another program's shop in the making is left alone.
    for (const QString& name : QDir(root).entryList({QStringLiteral("shop-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The folder of a build in progress ends in ".building-" and the builder's process id; the
        // mark is 10 characters long, so the id starts at mark + 10.
        const qsizetype mark = name.indexOf(QStringLiteral(".building-"));
        const bool building = mark >= 0;
        // Signal 0 sends nothing and only asks whether the process can be signalled; any failure
        // counts as the builder being gone.
        const bool builderGone = building && ::kill(pid_t(name.mid(mark + 10).toLongLong()), 0) != 0;
        if (builderGone || (!building && !name.startsWith(prefix)))
            QDir(root + u'/' + name).removeRecursively();
    }
    const QString folder = root + u'/' + prefix + size.label();
    Built built;
    built.size = size;
    built.folder = folder;
    built.filePath = QDir(folder).filePath(AppDatabase::fileNameFor(vendorId()));
    // The file's presence is enough, because the folder gets this name only after a complete
    // build.
    if (QFileInfo::exists(built.filePath)) {
        built.bytes = QFileInfo(built.filePath).size();
        return built;
    }
    // Built aside and moved in whole, so a run that stops half-way leaves no shop that looks done.
    const QString building = folder + QStringLiteral(".building-") + QString::number(qint64(::getpid()));
    // An earlier process with the same id may have left a folder here, and generate() must start
    // from an empty one.
    QDir(building).removeRecursively();
    // Progress goes to stderr, which keeps stdout free for figures that a caller reads.
    std::fprintf(stderr, "building the %s shop (%d bills) in %s...\n", qPrintable(size.label()), size.bills,
                 qPrintable(folder));
    Built made;
    try {
        made = generate(building, size);
    } catch (...) {
        QDir(building).removeRecursively();
        throw;
    }
    // The rename fails when the target is already there with files in it. If the shop's file is
    // not there after all, something else went wrong and the error is raised.
    if (!QDir().rename(building, folder)) {
        // Another program built the same shop meanwhile: its copy is as good.
        QDir(building).removeRecursively();
        if (!QFileInfo::exists(built.filePath)) throw std::runtime_error("cannot move the built shop into the cache");
    }
    built.seconds = made.seconds;
    built.bytes = QFileInfo(built.filePath).size();
    std::fprintf(stderr, "built the %s shop in %.1f s: %.1f MB\n", qPrintable(size.label()), built.seconds,
                 double(built.bytes) / 1e6);
    return built;
}

// A session for running the application's services without its user interface: a fixed user, all
// permissions and no sync gateway. The clock is a plain function pointer, so a lambda passed for
// it cannot capture anything.
BooksSession sessionOver(AppDatabase& app, QDateTime (*clock)()) {
    BooksSession s;
    // A shared pointer that owns nothing, so releasing it does not delete the database. The caller
    // keeps `app` alive for as long as the session is used.
    s.database = [&app] { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &app); };
    s.vendorId = [] { return vendorId(); };
    s.userId = [] { return userId(0); };
    s.hasPermission = [](const QString&) { return true; };
    s.now = clock;
    s.terminalKey = [] { return QStringLiteral("K7Q"); };
    s.sync = []() -> SyncGateway* { return nullptr; };
    return s;
}

} // namespace large_shop
