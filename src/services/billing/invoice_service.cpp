/*
 * Creates bills and drafts, and holds the tests, the stock take and the ledger records that
 * finalizing a draft shares with creating a bill. createInvoice first builds the whole invoice in
 * memory, reserves its batches on the hub if it is completed, and then writes it in one
 * all-or-nothing transaction. Inside that, the checks and the stock take come first, then the
 * number, then the rows and the ledger records that quote it. The reads further down fetch
 * database and vendor from the session on each call and turn rows into models.
 */
#include "services/billing/invoice_service.h"
#include "services/billing/line_ownership.h"

#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/product_dao.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/party_mapper.h"
#include "database/mappers/product_mapper.h"
#include "services/billing/sale_rules.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/inventory/stock_reconciler.h"
#include "services/gst/gst_places.h"
#include "utils/app_exception.h"
#include "utils/money.h"
#include "utils/number_forms.h"
#include "utils/preferences.h"
#include "utils/unique_time.h"

namespace {

const QString kNoPermission = QStringLiteral("You do not have permission to perform this action.");

// Batches are counted in whole units, so 2.9 becomes 2. NaN and infinity become 0, because
// converting them to an integer is undefined in C++.
qint64 wholeUnits(double quantity) { return std::isfinite(quantity) ? qint64(std::trunc(quantity)) : 0; }

// True only if each line has an id of its own; an empty id counts as a clash. writeBill uses it to
// decide whether the cost worked out in memory matches the lines as stored.
bool distinctLineIds(const std::vector<InvoiceLineItem>& items) {
    QSet<QString> seen;
    for (const InvoiceLineItem& line : items) {
        if (line.lineItemId.isEmpty() || seen.contains(line.lineItemId)) return false;
        seen.insert(line.lineItemId);
    }
    return true;
}

} // namespace

// m_numbers is built from m_deps, so m_deps must stay declared before it in the class: members are
// initialized in the order of declaration, not in the order written here.
InvoiceService::InvoiceService(Dependencies dependencies)
    : m_deps(std::move(dependencies)), m_numbers(m_deps.preferences) {}

InvoiceService::~InvoiceService() = default;

void InvoiceService::flushNumbers() { m_numbers.flush(); }

// Fails closed: a session without a permission function is refused just like one whose function
// says no.
void InvoiceService::requirePermission(const QString& key) const {
    if (!m_deps.session.hasPermission || !m_deps.session.hasPermission(key)) throw AppException(kNoPermission);
}

// Joins vendor, terminal, a millisecond and a random tail of three digits. bounded(999) yields 0
// to 998, padded so that 7 becomes "007". The terminal key and the tail keep apart ids that two
// terminals make in the same millisecond.
QString InvoiceService::newInvoiceId() {
    const QDateTime now = m_deps.session.now();
    return m_deps.session.vendorId() + QStringLiteral("-INV-") + m_deps.session.terminalKey() + u'-' +
           QString::number(UniqueMillis::process().next(now)) + u'-' +
           QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(999), 3, 10, QLatin1Char('0'));
}

// Adds the lines up per batch: lines of 3 and 4 units from one batch become a single need of 7.
// Tested one by one, both would pass against 5 available units. Batches keep the order in which
// the lines first reach them, which finalizeInvoice depends on when it compares two lists. Lines
// without a batch take no stock and are skipped.
std::vector<InvoiceService::BatchNeed> InvoiceService::needsOf(const std::vector<InvoiceLineItem>& items) {
    std::vector<BatchNeed> needs;
    for (const InvoiceLineItem& line : items) {
        if (!line.batchId || line.batchId->isEmpty()) continue;
        // The pointer is looked up again for each line, since a push_back may move the vector's
        // elements.
        BatchNeed* need = nullptr;
        for (BatchNeed& n : needs)
            if (n.batchId == *line.batchId) need = &n;
        if (!need) {
            needs.push_back(
                BatchNeed{*line.batchId, line.batchNumber.value_or(QString()), line.productId, line.productName, 0});
            need = &needs.back();
        }
        // Each line is cut to whole units before the sum: two lines of 1.5 need 2 units, not 3.
        need->units += wholeUnits(line.orderedQuantity);
    }
    return needs;
}

// Asks for the merged needs, not the lines, so a batch appears once in the request. The
// reservation is made under the invoice id.
BillReservation InvoiceService::reserveOnHub(const std::vector<BatchNeed>& needs, const QString& invoiceId,
                                             const QString& vendorId) {
    std::vector<BillReservation::Need> asked;
    asked.reserve(needs.size());
    for (const BatchNeed& n : needs) asked.push_back({n.batchId, n.productName, n.units});
    // The hub getter is optional, and without one a null hub is passed on.
    return BillReservation::take(m_deps.hub ? m_deps.hub() : nullptr, asked, invoiceId, vendorId);
}

// Takes an amount only if it is finite, not negative and in whole paise: 10.005 is refused because
// it does not survive the trip through Money. Zero passes here. A named customer may pay less or
// more than the total, but a walk-in must pay it exactly.
void InvoiceService::checkPayment(const QString& customerId, double paidAmount, double totalAmount) {
    if (!std::isfinite(paidAmount) || paidAmount < 0 || Money::of(paidAmount).rupees() != paidAmount)
        throw ValidationException(QStringLiteral("Enter a valid amount"));
    if (customerId != kWalkInCustomerId) return;
    // Compared as Money, since two doubles that show the same amount may differ in their last
    // bits.
    const Money paid = Money::of(paidAmount);
    const Money total = Money::of(totalAmount);
    if (paid < total)
        throw ValidationException(
            QStringLiteral("A walk-in bill must be paid in full. Choose a customer to sell on credit."));
    if (paid > total)
        throw ValidationException(
            QStringLiteral("Amount received cannot exceed the bill total for a walk-in customer."));
}

// Must run after the balance is set on the invoice and before the bill is recorded, as it adds the
// unpaid part to what the customer already owes.
void InvoiceService::checkCreditLimit(AppDatabase& db, const Invoice& invoice) const {
    if (invoice.customerId == kWalkInCustomerId) return;
    const auto row = db.customerDao().getCustomerById(invoice.vendorId, invoice.customerId);
    // A limit of zero or less means no limit, and a customer who is not found is not refused.
    if (!row || row->creditLimit <= 0) return;
    const Money limit = Money::of(row->creditLimit);
    const Money owed = Money::of(row->outstandingBalance);
    const Money due = Money::of(invoice.balanceAmount);
    // With a limit of 5000 and 4500 owed, an unpaid 500 gives 0 and passes, while 500.01 gives 1
    // paisa and is refused.
    if ((owed + due - limit).paise() <= 0) return; // within half a paisa of the limit counts as within
    throw ValidationException(QStringLiteral("Credit limit exceeded for ") + row->name + QStringLiteral(": limit ") +
                              NumberForms::screenMoney(limit) + QStringLiteral(", outstanding ") +
                              NumberForms::screenMoney(owed) + QStringLiteral(", unpaid on this bill ") +
                              NumberForms::screenMoney(due) + u'.');
}

// Returns the customer's GSTIN trimmed and in capitals, or nothing for a walk-in, an unknown
// customer or a number that is not valid. An invalid number does not stop the bill; it is simply
// left off it.
std::optional<QString> InvoiceService::buyerGstin(AppDatabase& db, const QString& vendorId, const QString& customerId) {
    if (customerId.isEmpty() || customerId == kWalkInCustomerId) return std::nullopt;
    const auto row = db.customerDao().getCustomerById(vendorId, customerId);
    if (!row || !row->gstNumber) return std::nullopt;
    const QString gstin = row->gstNumber->trimmed().toUpper();
    if (!GstPlaces::isValidGstin(gstin)) return std::nullopt;
    return gstin;
}

// Takes the stock of a bill and returns its cost of goods. It goes over the needs twice, first to
// test them all and then to write, and counts on the caller's transaction to keep the figures it
// tested true until they are written. The caller supplies the wording for a short batch.
double InvoiceService::takeStock(AppDatabase& db, const Invoice& invoice, const std::vector<InvoiceLineItem>& items,
                                 const std::function<QString(const BatchNeed&, qint64 available)>& shortMessage) {
    const std::vector<BatchNeed> needs = needsOf(items);
    // A bill without batch lines moves no stock, so it gets no stock document and a cost of zero.
    if (needs.empty()) return 0;
    QStringList batchIds;
    QStringList productIds;
    for (const BatchNeed& n : needs) {
        batchIds << n.batchId;
        productIds << n.productId;
    }
    QHash<QString, ProductBatchRow> batches;
    for (ProductBatchRow& b : db.productDao().getBatchesByIds(invoice.vendorId, batchIds))
        batches.insert(b.batchId, std::move(b));
    QHash<QString, ProductRow> products;
    for (ProductRow& p : db.productDao().getProductsByIds(invoice.vendorId, productIds))
        products.insert(p.productId, std::move(p));

    const QDateTime now = m_deps.session.now();
    for (const BatchNeed& n : needs) {
        const auto batch = batches.constFind(n.batchId);
        if (batch == batches.constEnd())
            throw AppException(QStringLiteral("Batch ") + n.batchNumber + QStringLiteral(" for product ") +
                               n.productName + QStringLiteral(" not found."));
        // A product that is no longer stored skips only the expiry test; the count below is still
        // checked.
        if (const auto product = products.constFind(n.productId); product != products.constEnd()) {
            const ProductBatch model = ProductBatchRowMapper::toModel(*batch);
            if (const auto refusal = SaleRules::expiredBatchRefusal(n.productName, product->isPrescriptionRequired,
                                                                    product->scheduleType, model, now))
                throw ValidationException(*refusal);
        }
        // An exact fit passes: 5 available against 5 needed leaves the batch at 0.
        if (batch->quantityAvailable < n.units)
            throw InsufficientStockException(shortMessage(n, batch->quantityAvailable));
    }
    std::vector<ProductBatchesCompanion> counts;
    for (const BatchNeed& n : needs) {
        // The lookup cannot miss here, because the loop above threw for a batch that was not
        // found.
        const ProductBatchRow& b = *batches.constFind(n.batchId);
        ProductBatchesCompanion c;
        c.vendorId = invoice.vendorId;
        c.batchId = n.batchId;
        c.productId = b.productId;
        // With 10 available, 2 sold and a need of 3, the batch goes to 7 available and 5 sold, so
        // the sum of the two stays 12.
        c.quantityAvailable = b.quantityAvailable - n.units;
        c.quantitySold = b.quantitySold + n.units;
        // Figures only: the batch keeps its version, so an edit of it elsewhere is not beaten.
        c.isSynced = false;
        counts.push_back(std::move(c));
    }
    db.productDao().upsertBatches(counts);
    std::vector<InvoiceLineItem> stocked;
    for (const InvoiceLineItem& line : items)
        if (line.batchId && !line.batchId->isEmpty()) stocked.push_back(line);
    // The counts are already written above; this records the document they came from, under the
    // kind and invoice id that cancelInvoice uses later to withdraw it.
    m_deps.stock.seedLocalDocumentInTxn(
        db, StockDocument::of(StockDocumentKind::invoice, invoice.invoiceId, invoice.vendorId, now, stocked));
    // Line by line, in the order the lines are stored, as the posting would add them read back.
    double cost = 0;
    // Uses the ordered quantity uncut and the cost price of the batches read above: 2 at 10 and 3
    // at 12 cost 56.
    for (const InvoiceLineItem& line : stocked)
        cost += line.orderedQuantity * batches.constFind(*line.batchId)->costPrice;
    return cost;
}

// Writes the sale, the payment if there was one, and the journal entry. The invoice must already
// have its number, its id and its final amounts, since they are copied from it. Both ledger rows
// carry the invoice id as reference and differ by type, which is how cancelInvoice finds them
// again.
void InvoiceService::recordFinancials(const Invoice& invoice, std::optional<double> costOfGoods) {
    FinancialService::Record sale;
    sale.description = QStringLiteral("Sales Invoice ") + invoice.invoiceNo;
    sale.entityId = invoice.customerId;
    sale.entityName = invoice.customerName;
    sale.entityType = EntityType::customer;
    sale.referenceNo = invoice.invoiceNo;
    sale.type = FinancialTransactionType::sale;
    sale.debitAmount = invoice.totalAmount;
    sale.referenceId = invoice.invoiceId;
    sale.postInCallersTransaction = true;
    m_deps.financial.recordTransaction(sale);
    // A bill on full credit gets no payment row at all, rather than one of zero.
    if (invoice.paidAmount > 0) {
        // Starts as a copy of the sale to share its party and references, so the debit has to be
        // cleared. A bill of 100 with 40 paid gives a debit of 100 and a credit of 40, and the 60
        // between them is the balance.
        FinancialService::Record payment = sale;
        payment.description = QStringLiteral("Payment for Invoice ") + invoice.invoiceNo;
        payment.type = FinancialTransactionType::paymentReceived;
        payment.debitAmount = 0;
        payment.creditAmount = invoice.paidAmount;
        payment.paymentMode = invoice.paymentMode;
        payment.bankAccountId = invoice.bankAccountId;
        payment.bankAccountName = invoice.bankAccountName;
        m_deps.financial.recordTransaction(payment);
    }
    // Its own savepoint: a failed posting is logged and loses only the entry, never the bill.
    m_deps.bridge.bridgeInvoice(invoice, costOfGoods);
}

std::optional<Invoice> InvoiceService::storedInvoice(AppDatabase& db, const QString& vendorId,
                                                     const QString& invoiceId) const {
    const auto row = db.invoiceDao().getInvoiceById(vendorId, invoiceId);
    if (!row) return std::nullopt;
    return InvoiceRowMapper::toModel(*row);
}

// Peers are told only once the commit is through, so they are not sent looking for a bill that may
// still be rolled back. The session is captured by copy because the callback runs after this
// method has returned.
void InvoiceService::nudgeAfterCommit(AppDatabase& db) const {
    db.connection().afterCommit([session = m_deps.session] { session.nudgePeers(); });
}

// Builds the invoice and its lines in memory and writes nothing to the database, so a refusal here
// leaves nothing to undo. It leaves the invoice without a number, a GSTIN or a credit check, which
// writeBill sees to inside the transaction.
InvoiceService::Drafted InvoiceService::draftOf(const NewInvoice& bill) {
    requirePermission(QStringLiteral("sales_add_invoice"));
    SaleRules::requireRecordable(bill.items);
    const QString vendorId = m_deps.session.vendorId();
    const bool completed = bill.status == InvoiceStatus::completed;
    const QDateTime now = m_deps.session.now();
    // A draft is not yet a supply: it may hold such a line until it is finalized.
    if (bill.status != InvoiceStatus::draft) SaleRules::requireRatesInForce(bill.items, now.date());

    Invoice::CreateArgs args;
    args.invoiceId = newInvoiceId();
    args.vendorId = vendorId;
    args.userId = m_deps.session.userId();
    args.invoiceType = bill.invoiceType;
    args.customerId = bill.customerId;
    args.customerName = bill.customerName;
    args.customerPhone = bill.customerPhone;
    // The time and the terminal are read once and carried along, so a bill begun just before
    // midnight takes its number for the same day it is dated.
    Drafted d{Invoice::create(args, now), bill.items, completed, now, m_deps.session.terminalKey()};
    Invoice& invoice = d.invoice;
    invoice.status = bill.status;

    BillTotals totals;
    // Works on the copy in `d`; the caller's lines keep their own ids and delivery state.
    for (InvoiceLineItem& line : d.items) {
        line.invoiceId = invoice.invoiceId;
        line.vendorId = vendorId;
        if (completed) {
            line.deliveredQuantity = line.orderedQuantity;
            line.itemStatus = QStringLiteral("delivered");
        }
        // A new bill is summed from its lines alone. Delivery charges and a bill discount enter
        // the totals through applyTotals when a draft is edited.
        totals.addLine(line.amount, line.cgst, line.sgst, line.igst, line.discount);
    }
    invoice.subtotal = totals.subtotal.rupees();
    invoice.cgst = totals.cgst.rupees();
    invoice.sgst = totals.sgst.rupees();
    invoice.igst = totals.igst.rupees();
    invoice.totalAmount = totals.total().rupees();
    invoice.roundOff = totals.roundOff().rupees();
    invoice.paymentMode = bill.paymentMode;
    // An amount passed in with a draft is dropped: a draft takes money only when it is finalized.
    invoice.paidAmount = completed ? bill.paidAmount : 0;
    invoice.bankAccountId = bill.bankAccountId;
    invoice.bankAccountName = bill.bankAccountName;
    if (completed) {
        // Comes after the totals, because a walk-in's payment is held against the final total.
        checkPayment(invoice.customerId, invoice.paidAmount, invoice.totalAmount);
        const Money paid = Money::of(invoice.paidAmount);
        const Money total = Money::of(invoice.totalAmount);
        invoice.paidAmount = paid.rupees();
        invoice.balanceAmount = (total - paid).rupees();
        // The same rule as in finalizeInvoice, and the two must stay alike: a total of 100 with
        // 100 paid is paid, with 40 partially paid, with 0 unpaid.
        invoice.paymentStatus = paid >= total                ? PaymentStatus::paid
                                : paid > Money::fromPaise(0) ? PaymentStatus::partiallyPaid
                                                             : PaymentStatus::unpaid;
    } else {
        invoice.balanceAmount = invoice.totalAmount;
        invoice.paymentStatus = PaymentStatus::unpaid;
    }
    invoice.isSynced = false;
    return d;
}

// Stores a prepared bill and must run inside the caller's transaction, since a throw halfway
// relies on the rollback. A draft only gets its rows; a completed bill also passes the credit
// limit, takes stock and a number, and is recorded in the ledger. The number is set on the
// caller's invoice, so createInvoice can return it.
void InvoiceService::writeBill(AppDatabase& db, Drafted& bill) {
    Invoice& invoice = bill.invoice;
    const std::vector<InvoiceLineItem>& items = bill.items;
    const QString& vendorId = invoice.vendorId;
    LineOwnership::requireOwnLines(db, invoice.invoiceId, items);
    invoice.customerGst = buyerGstin(db, vendorId, invoice.customerId);
    if (bill.completed) checkCreditLimit(db, invoice);
    double costOfGoods = 0;
    if (bill.completed)
        costOfGoods = takeStock(db, invoice, items, [](const BatchNeed& n, qint64 available) {
            // A batch's count may stand below zero, and the message then shows 0 instead of a
            // negative number.
            return QStringLiteral("Insufficient stock: ") + QString::number(std::max<qint64>(available, 0)) +
                   QStringLiteral(" unit(s) available in batch ") + n.batchNumber + QStringLiteral(" for ") +
                   n.productName + QStringLiteral(", but ") + QString::number(n.units) + QStringLiteral(" requested.");
        });
    // Last of all, once every check has passed: a refused bill takes no number, and a draft none
    // until it is completed.
    if (bill.completed)
        invoice.invoiceNo = m_numbers.take(db, DocumentKind::taxInvoice, vendorId, bill.terminalKey, bill.at.date());
    db.invoiceDao().upsertInvoice(InvoiceMapper::toCompanion(invoice));
    std::vector<InvoiceLineItemsCompanion> lines;
    for (const InvoiceLineItem& line : items) lines.push_back(InvoiceLineItemMapper::toCompanion(line));
    db.invoiceDao().upsertLineItems(lines);
    // The lines just written are these, each once, unless two share an id and the second
    // overwrote the first: then the posting reads what was stored.
    if (bill.completed) recordFinancials(invoice, distinctLineIds(items) ? std::optional(costOfGoods) : std::nullopt);
    nudgeAfterCommit(db);
}

// Creates a bill or a draft and returns it as it was stored, number included. Only a completed
// bill whose batches are not marked as held only here asks the hub; otherwise an empty reservation
// stands in, so the commit below needs no special case.
Invoice InvoiceService::createInvoice(const NewInvoice& bill) {
    Drafted drafted = draftOf(bill);
    const auto db = m_deps.session.database();
    // Given back if anything below throws.
    BillReservation held =
        drafted.completed && !bill.batchesOnlyHere
            ? reserveOnHub(needsOf(drafted.items), drafted.invoice.invoiceId, drafted.invoice.vendorId)
            : BillReservation{};
    // Any failure below loses the whole bill, so its parts need no savepoints of their own; the
    // postings, whose failure loses only the entry, keep theirs.
    db->connection().allOrNothing([&] { writeBill(*db, drafted); });
    // Only now is the sale certain. If the transaction throws, this line is skipped and the
    // reservation is given back.
    held.commit();
    return drafted.invoice;
}

// ---- reads -----------------------------------------------------------------------------------------

std::optional<Invoice> InvoiceService::getInvoice(const QString& invoiceId) {
    const auto db = m_deps.session.database();
    return storedInvoice(*db, m_deps.session.vendorId(), invoiceId);
}

// An invoice that is not found gives an empty list, not an error, so a caller cannot tell it from
// an invoice without lines. finalizeInvoice looks the invoice up beforehand for that reason.
std::vector<InvoiceLineItem> InvoiceService::getInvoiceItems(const QString& invoiceId) {
    const auto db = m_deps.session.database();
    const QString vendorId = m_deps.session.vendorId();
    std::vector<InvoiceLineItem> out;
    if (!storedInvoice(*db, vendorId, invoiceId)) return out;
    for (const InvoiceLineItemRow& row : db->invoiceDao().getLineItemsForInvoice(vendorId, invoiceId))
        out.push_back(InvoiceLineItemRowMapper::toModel(row));
    return out;
}

namespace {
// A template so that it takes whatever container of InvoiceRow a query returns, as long as it has
// a size. The order of the rows is kept.
template <class Rows>
std::vector<Invoice> invoicesOf(const Rows& rows) {
    std::vector<Invoice> out;
    out.reserve(rows.size());
    for (const InvoiceRow& row : rows) out.push_back(InvoiceRowMapper::toModel(row));
    return out;
}
} // namespace

// Runs the same query as getNewestInvoices with the limit fixed at 1000, so despite its name it
// does not promise the complete list.
std::vector<Invoice> InvoiceService::getAllInvoices() {
    const auto db = m_deps.session.database();
    return invoicesOf(db->invoiceDao().getAllInvoices(m_deps.session.vendorId(), 1000));
}

std::vector<Invoice> InvoiceService::getNewestInvoices(int limit) {
    const auto db = m_deps.session.database();
    return invoicesOf(db->invoiceDao().getAllInvoices(m_deps.session.vendorId(), limit));
}

// Returns one page of at most kSearchPageSize invoices. The next page is asked for with the key
// that pageAfter makes from the last invoice of this one.
std::vector<Invoice> InvoiceService::searchInvoices(const QString& query, const InvoiceSearchFilters& filters,
                                                    const InvoiceSearchPage& page) {
    const auto db = m_deps.session.database();
    return invoicesOf(
        db->invoiceDao().searchInvoices(kSearchPageSize, query, m_deps.session.vendorId(), filters, page));
}

// Makes the key from which the next page goes on: the sorted value and, after it, the invoice id.
// The id settles ties, since two bills of 500 would otherwise be repeated or skipped at a page
// border. An unknown sort name falls back to the invoice date, so a new sort column needs its own
// branch here.
PageKey InvoiceService::pageAfter(const Invoice& last, const QString& sortBy) {
    // The values as the columns store them, so the seek compares like with like.
    if (sortBy == QLatin1String("totalAmount")) return {{last.totalAmount, last.invoiceId}};
    if (sortBy == QLatin1String("customerName")) return {{last.customerName, last.invoiceId}};
    return {{last.invoiceDate, last.invoiceId}};
}

// Takes the same query and filters as searchInvoices but no page, so the figure does not depend on
// which page is shown.
double InvoiceService::getTotalRevenue(const QString& query, const InvoiceSearchFilters& filters) {
    const auto db = m_deps.session.database();
    return db->invoiceDao().getTotalRevenue(m_deps.session.vendorId(), query, filters);
}

std::optional<Invoice> InvoiceService::getLastInvoiceForCustomer(const QString& customerId) {
    const auto db = m_deps.session.database();
    const auto row = db->invoiceDao().getLastInvoiceForCustomer(m_deps.session.vendorId(), customerId);
    if (!row) return std::nullopt;
    return InvoiceRowMapper::toModel(*row);
}

// Capped at 1000 like getAllInvoices, so sums made over the result can fall short for a customer
// with more bills.
std::vector<Invoice> InvoiceService::getCustomerInvoices(const QString& customerId) {
    const auto db = m_deps.session.database();
    return invoicesOf(db->invoiceDao().getInvoicesForCustomer(m_deps.session.vendorId(), customerId, 1000));
}

std::vector<InvoiceLineItem> InvoiceService::getProductSales(const QString& productId) {
    const auto db = m_deps.session.database();
    std::vector<InvoiceLineItem> out;
    for (const InvoiceLineItemRow& row : db->invoiceDao().getProductSales(m_deps.session.vendorId(), productId))
        out.push_back(InvoiceLineItemRowMapper::toModel(row));
    return out;
}
