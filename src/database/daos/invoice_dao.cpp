/*
 * Reads and writes invoices, their line items, payments and status changes as SQL on the DAO's
 * connection. Writes take records whose fields may be absent, and most look for a stored row by
 * its key before choosing between update and insert. Reads either gather rows into a vector or
 * hand them one at a time to a visitor, which suits long ranges and lets a caller share repeated
 * texts through a pool. The sales readers repeat one condition (the vendor's bills, not deleted,
 * dated in the range, neither draft nor cancelled), so a change to it must reach all of them to
 * keep reports in step. The search list and its revenue total both build on searchWhere, whose
 * placeholders are positional: a condition and its parameter must be added together and in the
 * same order.
 */
#include "database/daos/invoice_dao.h"

#include "database/core/cell_read.h"
#include "database/core/column_subset.h"
#include "database/core/row_id_delete.h"
#include "database/core/row_view.h"
#include "database/daos/kept_totals_dao.h"

#include <algorithm>

namespace {

// Binds a status in the integer form the table stores, so that comparisons in the conditions below
// match the column.
SqlValue statusValue(InvoiceStatus status) { return SqlValue(qint64(storedEnumIndex(status))); }

// Takes the vendor id first and the invoice id second; parameters bound the other way round would
// match nothing.
const QString kInvoiceKey = QStringLiteral("\"vendor_id\" = ? AND \"invoice_id\" = ?");

// The column a search orders by, from the fixed names the sales list offers.
QString sortColumn(const QString& sortBy) {
    // The result goes into the SQL text itself, where a column name cannot be bound as a
    // parameter, so only these fixed names may come out. A name not listed here, the empty one
    // included, orders by invoice date.
    if (sortBy == QLatin1String("totalAmount")) return QStringLiteral("\"total_amount\"");
    if (sortBy == QLatin1String("customerName")) return QStringLiteral("\"customer_name\"");
    return QStringLiteral("\"invoice_date\"");
}

} // namespace

// Narrows the row count to int. The template's body is in this source file, so only code here can
// instantiate it.
template <class Row>
int InvoiceDao::countOf(const QString& where, const SqlParams& params) {
    return int(countWhere<Row>(where, params));
}

// ---- writes

qint64 InvoiceDao::upsertInvoice(const InvoicesCompanion& record) {
    // A rehearsed bill is never stored: its lines would tell of a bill no one made.
    if (record.invoiceId.present() && record.vendorId.present() && !conn().rehearsingOnThisThread()) {
        // Only the log line depends on these checks: the write below runs in a rehearsal too, and
        // for a record without an id or vendor.
        const QString& id = record.invoiceId.value();
        const QString& vendorId = record.vendorId.value();
        qDebug().noquote() << QStringLiteral("InvoiceDao: [LOCAL DB] Upserting invoice ") + id +
                                  QStringLiteral(" (Vendor: ") + vendorId + u')';
    }
    return upsertByKey(record);
}

// Writes over a row the caller has already read, so no lookup by key is made here. With no stored
// row the record is inserted and the new row's id returned; otherwise the stored row is the base
// for telling what changed, and its own row id is returned. The row passed must therefore still be
// what the table holds.
qint64 InvoiceDao::writeInvoiceOver(const InvoiceRow* stored, const InvoicesCompanion& record) {
    if (!stored) return sql::insert(conn(), record);
    sql::updateChangedByRowId(conn(), record, *stored, stored->id);
    return stored->id;
}

qint64 InvoiceDao::upsertLineItem(const InvoiceLineItemsCompanion& record) {
    // Without a line item id there is no key to look for, so the record can only be a new row.
    if (!record.lineItemId.present()) return sql::insert(conn(), record);
    const QString& id = record.lineItemId.value();
    if (!conn().rehearsingOnThisThread())
        qDebug().noquote() << QStringLiteral("InvoiceDao: [LOCAL DB] Upserting line item ") + id +
                                  QStringLiteral(" for invoice ") + record.invoiceId.valueOr(QString());
    // A line of another vendor is never rewritten by this vendor's record: the insert that follows
    // then fails on the unique line item id instead.
    return upsertByKey(record, sql::VendorScope::WhenPresent);
}

// Inserts without looking for a stored line first, for lines known to be new. A line item id
// already in the table makes the insert fail, where upsertLineItem would go on to update its own
// vendor's line.
qint64 InvoiceDao::insertLineItem(const InvoiceLineItemsCompanion& record) { return sql::insert(conn(), record); }

void InvoiceDao::upsertLineItems(const std::vector<InvoiceLineItemsCompanion>& records) {
    // Each record goes through upsertLineItem, so a list may mix new lines, changed lines and
    // lines without an id.
    writeAll(records, [this](const InvoiceLineItemsCompanion& record) { upsertLineItem(record); });
}

qint64 InvoiceDao::upsertPayment(const PaymentsCompanion& record) {
    // As with line items, a payment without an id has no key to match and is inserted as it is.
    if (!record.paymentId.present()) return sql::insert(conn(), record);
    const QString& id = record.paymentId.value();
    qDebug().noquote() << QStringLiteral("InvoiceDao: [LOCAL DB] Upserting payment ") + id +
                              QStringLiteral(" for invoice ") + record.invoiceId.valueOr(QString());
    // When the record carries a vendor, the stored payment must be that vendor's to be updated. A
    // record without one is matched by its payment id alone.
    return upsertByKey(record, sql::VendorScope::WhenPresent);
}

// Finds the stored change by vendor, invoice and time, narrowed by whichever statuses the record
// carries. For example, draft to completed and completed to cancelled, both stamped at the same
// millisecond, match different rows and both stay, while writing the first of them again updates
// its own row.
qint64 InvoiceDao::upsertStatusHistory(const InvoiceStatusHistoriesCompanion& record) {
    // All three parts are needed to recognise a stored change; with one missing the record is
    // taken as new.
    if (!(record.vendorId.present() && record.invoiceId.present() && record.changedAt.present()))
        return sql::insert(conn(), record);
    QString where = QStringLiteral("\"vendor_id\" = ? AND \"invoice_id\" = ? AND \"changed_at\" = ?");
    // The time is compared as milliseconds since the epoch, the same form
    // getStatusHistoryByInvoiceAndTime takes. Statuses are pushed after it, in the order their
    // conditions join the text.
    SqlParams params{record.vendorId.value(), record.invoiceId.value(),
                     qint64(record.changedAt.value().toMSecsSinceEpoch())};
    // Two changes of one invoice can fall in the same millisecond; the statuses keep them apart so
    // that neither overwrites the other.
    if (record.fromStatus.present()) {
        where += QStringLiteral(" AND \"from_status\" = ?");
        params.push_back(statusValue(record.fromStatus.value()));
    }
    if (record.toStatus.present()) {
        where += QStringLiteral(" AND \"to_status\" = ?");
        params.push_back(statusValue(record.toStatus.value()));
    }
    return sql::upsertFirst(conn(), record, where, params);
}

// Matches by the table's own row id instead of by vendor, invoice, time and statuses, so it can
// correct those very fields on a stored change without making a second row.
qint64 InvoiceDao::writeStatusHistoryByRowId(const InvoiceStatusHistoriesCompanion& record) {
    return sql::upsertByRowId(conn(), record);
}

qint64 InvoiceDao::deleteLineItemsForInvoice(const QString& invoiceId) {
    qDebug().noquote() << QStringLiteral("InvoiceDao: [LOCAL DB] Deleting line items for invoice ") + invoiceId;
    return sql::deleteRows(conn(), InvoiceLineItemRow::schema(), QStringLiteral("\"invoice_id\" = ?"), {invoiceId});
}

// Removes exactly the lines named by row id, leaving the invoice's other lines in place, unlike
// deleteLineItemsForInvoice.
qint64 InvoiceDao::deleteLineItemsByRowIds(const std::vector<qint64>& rowIds) {
    return sql::deleteByRowIds(conn(), InvoiceLineItemRow::schema(), rowIds);
}

// Removes the row itself rather than setting is_deleted, so no later read can find the invoice,
// not even one that includes deleted bills. The statement names the invoices table alone; lines
// have their own deletes above.
qint64 InvoiceDao::deleteInvoiceById(const QString& invoiceId) {
    return sql::deleteRows(conn(), InvoiceRow::schema(), QStringLiteral("\"invoice_id\" = ?"), {invoiceId});
}

qint64 InvoiceDao::deleteStatusHistoryByRowId(qint64 rowId) {
    return sql::deleteRows(conn(), InvoiceStatusHistoryRow::schema(), QStringLiteral("\"id\" = ?"), {rowId});
}

// ---- single rows

std::optional<InvoiceRow> InvoiceDao::getInvoiceById(const QString& vendorId, const QString& invoiceId) {
    // The key's values are given in the order vendor, invoice.
    return getByKey<InvoiceRow>({vendorId, invoiceId});
}

std::optional<InvoiceLineItemRow> InvoiceDao::getLineItemByLineItemId(const QString& lineItemId) {
    return sql::selectSingle<InvoiceLineItemRow>(conn(), QStringLiteral("WHERE \"line_item_id\" = ? LIMIT 1"),
                                                 {lineItemId});
}

// Tells which of the given line item ids the vendor already has stored, reading the ids alone and
// not whole lines. Ids not found are simply absent from the set, and an empty list gives an empty
// set without a query.
QSet<QString> InvoiceDao::getStoredLineItemIds(const QString& vendorId, const QStringList& lineItemIds) {
    QSet<QString> held;
    // Repeated ids are dropped first, so they take no room in the chunks.
    const std::vector<SqlValue> ids = sql::distinctValues(sql::textValues(lineItemIds));
    // The ids are asked for in chunks because a statement can bind only a limited number of
    // parameters. With a chunk of n ids, 2n + 1 distinct ids take three queries: n, n and 1.
    for (std::size_t from = 0; from < ids.size(); from += std::size_t(sql::kInListChunk)) {
        const std::size_t to = std::min(ids.size(), from + std::size_t(sql::kInListChunk));
        // The vendor comes first because its placeholder stands before the list; each query thus
        // binds one value more than its chunk holds.
        SqlParams params{vendorId};
        params.insert(params.end(), ids.begin() + std::ptrdiff_t(from), ids.begin() + std::ptrdiff_t(to));
        for (const ResultRow& row : conn().query(QStringLiteral("SELECT \"line_item_id\" FROM \"invoice_line_items\" "
                                                                "WHERE \"vendor_id\" = ? AND \"line_item_id\" IN (") +
                                                     sql::placeholders(to - from) + u')',
                                                 params))
            held.insert(row.at(0).toText());
    }
    return held;
}

std::optional<PaymentRow> InvoiceDao::getPaymentById(const QString& paymentId) {
    return sql::selectSingle<PaymentRow>(conn(), QStringLiteral("WHERE \"payment_id\" = ?"), {paymentId});
}

std::optional<InvoiceStatusHistoryRow>
InvoiceDao::getStatusHistoryByInvoiceAndTime(const QString& vendorId, const QString& invoiceId, qint64 changedAtMs) {
    // Several changes may share the millisecond. With no ORDER BY, which of them comes back is not
    // fixed, so a caller that needs one particular change has to compare the statuses too.
    return sql::selectSingle<InvoiceStatusHistoryRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"invoice_id\" = ? AND \"changed_at\" = ? LIMIT 1"),
        {vendorId, invoiceId, changedAtMs});
}

std::optional<InvoiceRow> InvoiceDao::getLastInvoiceForCustomer(const QString& vendorId, const QString& customerId) {
    // Only completed bills count here: a newer draft, cancelled or delivered one is passed over
    // for the latest completed one.
    return sql::selectSingle<InvoiceRow>(
        conn(),
        QStringLiteral("WHERE \"vendor_id\" = ? AND \"customer_id\" = ? AND \"status\" = ?"
                       " ORDER BY \"invoice_date\" DESC LIMIT 1"),
        {vendorId, customerId, statusValue(InvoiceStatus::completed)});
}

// ---- lists

std::vector<InvoiceLineItemRow> InvoiceDao::getLineItemsForInvoice(const QString& vendorId, const QString& invoiceId) {
    return sql::select<InvoiceLineItemRow>(conn(), QStringLiteral("WHERE ") + kInvoiceKey, {vendorId, invoiceId});
}

std::vector<InvoiceLineItemRow> InvoiceDao::getLineItemsForInvoices(const QString& vendorId,
                                                                    const QStringList& invoiceIds) {
    return sql::selectIn<InvoiceLineItemRow>(conn(), QStringLiteral("invoice_id"), invoiceIds,
                                             QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

// Gives the same lines as getLineItemsForInvoices, but one at a time, so a long list of invoices
// need not be held in memory. Each row is moved into the visitor, which may keep it; texts may be
// null, and then no text is pooled.
void InvoiceDao::forEachLineItemForInvoices(const QString& vendorId, const QStringList& invoiceIds,
                                            const std::function<void(InvoiceLineItemRow&&)>& visit, TextPool* texts) {
    sql::selectRowsInEach(conn(), InvoiceLineItemRow::schema(), QStringLiteral("invoice_id"),
                          sql::textValues(invoiceIds), QStringLiteral("\"vendor_id\" = ?"), {vendorId},
                          [&visit, texts](const RowView& r) { visit(InvoiceLineItemRow::readInOrder(r, texts)); });
}

namespace {

// The order of the names is a contract: forEachTaxLineOfInvoices reads by position, so 0 is
// invoice_id, 5 delivered_quantity and 10 igst. A column added or moved here must be added or
// moved there. The subset is built once, at the first call.
const ColumnSubset& taxLineColumns() {
    static const ColumnSubset c(InvoiceLineItemRow::schema(),
                                {"invoice_id", "product_id", "product_name", "hsn_code", "unit", "delivered_quantity",
                                 "amount", "gst_rate", "cgst", "sgst", "igst"});
    return c;
}

// Read by position in forEachTaxInvoiceInDateRange, from invoice_id at 0 to total_amount at 7;
// both lists must change together.
const ColumnSubset& taxInvoiceColumns() {
    static const ColumnSubset c(InvoiceRow::schema(),
                                {"invoice_id", "invoice_no", "invoice_date", "customer_id", "customer_name",
                                 "customer_gst", "delivery_state", "total_amount"});
    return c;
}

// Read by position in forEachModeInvoiceInDateRange: user, payment mode, total.
const ColumnSubset& modeInvoiceColumns() {
    static const ColumnSubset c(InvoiceRow::schema(), {"user_id", "payment_mode", "total_amount"});
    return c;
}

} // namespace

// Streams the tax columns of the invoices' lines without reading whole rows. For lines of bills A,
// A, B, the first makes A's text and remembers it, the second finds the same bytes and shares that
// text, and the third differs and replaces it. Should a bill's lines come apart, the ids are still
// right and only the saving is lost.
void InvoiceDao::forEachTaxLineOfInvoices(const QString& vendorId, const QStringList& invoiceIds,
                                          const std::function<void(InvoiceLineTaxRow&&)>& visit, TextPool* texts) {
    const ColumnSubset& c = taxLineColumns();
    // A bill's lines come together: its id is made into text once for all of them, not pooled.
    bool haveLast = false;
    // A copy of the bytes, not a view: the cell belongs to the current row and its bytes are not
    // to be relied on once the next row is read.
    QByteArray lastId;
    QString lastIdText;
    sql::selectColumnsInEach(
        conn(), InvoiceLineItemRow::schema(), c.selectList, QStringLiteral("invoice_id"), sql::textValues(invoiceIds),
        QStringLiteral("\"vendor_id\" = ?"), {vendorId}, [&](const RowView& r) {
            InvoiceLineTaxRow line;
            const RowView::Cell id = r.cell(0);
            const bool text = id.type() == SqlValue::Type::Text;
            // Comparing raw UTF-8 avoids making a QString merely to find that the id is unchanged.
            // The type is checked first, since only a text cell has bytes to compare here.
            if (haveLast && text && id.utf8() == QByteArrayView(lastId)) {
                line.invoiceId = lastIdText;
            } else {
                line.invoiceId = c.read<TextCol>(r, 0, nullptr);
                // An id that is not text leaves nothing to reuse, so the next line converts its
                // own id even if it equals an earlier one.
                haveLast = text;
                if (text) {
                    lastId = id.utf8().toByteArray();
                    lastIdText = line.invoiceId;
                }
            }
            line.productId = c.read<TextCol>(r, 1, texts);
            line.productName = c.read<TextCol>(r, 2, texts);
            line.hsnCode = c.read<TextCol>(r, 3, texts);
            line.unit = c.read<TextCol>(r, 4, texts);
            line.deliveredQuantity = c.read<RealCol>(r, 5, texts);
            line.amount = c.read<RealCol>(r, 6, texts);
            line.gstRate = c.read<RealCol>(r, 7, texts);
            line.cgst = c.read<RealCol>(r, 8, texts);
            line.sgst = c.read<RealCol>(r, 9, texts);
            line.igst = c.read<RealCol>(r, 10, texts);
            visit(std::move(line));
        });
}

// Leaves out payments marked deleted; getAllPaymentsByInvoiceIds gives those as well.
std::vector<PaymentRow> InvoiceDao::getPaymentsByInvoiceIds(const QString& vendorId, const QStringList& invoiceIds) {
    return sql::selectIn<PaymentRow>(conn(), QStringLiteral("invoice_id"), invoiceIds,
                                     QStringLiteral("\"vendor_id\" = ? AND \"is_deleted\" = 0"), {vendorId});
}

// Includes payments marked deleted, for callers that must see each stored row. An empty list
// returns at once, before the connection is touched.
std::vector<PaymentRow> InvoiceDao::getAllPaymentsByInvoiceIds(const QString& vendorId, const QStringList& invoiceIds) {
    if (invoiceIds.isEmpty()) return {};
    return sql::selectIn<PaymentRow>(conn(), QStringLiteral("invoice_id"), invoiceIds,
                                     QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

std::vector<PaymentRow> InvoiceDao::getPaymentsByIds(const QString& vendorId, const QStringList& paymentIds) {
    if (paymentIds.isEmpty()) return {};
    return sql::selectIn<PaymentRow>(conn(), QStringLiteral("payment_id"), paymentIds,
                                     QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

std::vector<InvoiceRow> InvoiceDao::getInvoicesByIds(const QString& vendorId, const QStringList& invoiceIds) {
    if (invoiceIds.isEmpty()) return {};
    return sql::selectIn<InvoiceRow>(conn(), QStringLiteral("invoice_id"), invoiceIds,
                                     QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

// Of the ids given, only completed and undeleted bills come back, so the result may be shorter
// than the list. Callers should match rows by id and not by position.
std::vector<InvoiceRow> InvoiceDao::getCompletedInvoicesByIds(const QString& vendorId, const QStringList& invoiceIds) {
    return sql::selectIn<InvoiceRow>(conn(), QStringLiteral("invoice_id"), invoiceIds,
                                     QStringLiteral("\"vendor_id\" = ? AND \"status\" = ? AND \"is_deleted\" = 0"),
                                     {vendorId, statusValue(InvoiceStatus::completed)});
}

std::vector<InvoiceRow> InvoiceDao::getAllInvoices(const QString& vendorId, int limit) {
    // The newest bills come first, so the limit cuts off the oldest. In SQLite a limit of 0 gives
    // no rows and a negative one means no limit.
    return sql::select<InvoiceRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? ORDER BY \"invoice_date\" DESC LIMIT ?"), {vendorId, limit});
}

// Builds the WHERE clause shared by the search list and its revenue total, appending to params the
// values for its placeholders. Filters that are unset add neither text nor value. Callers add
// their own conditions after the returned text and push their values after these.
QString InvoiceDao::searchWhere(const QString& query, const QString& vendorId, const InvoiceSearchFilters& filters,
                                SqlParams& params, bool byOrder) {
    // The unary plus keeps SQLite from using an index for the vendor condition, which leaves the
    // planner free to walk the index of the sort column and stop once the page is full. The rows
    // matched are the same either way.
    QString where = byOrder ? QStringLiteral("WHERE +\"vendor_id\" = ? AND \"is_deleted\" = 0")
                            : QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0");
    params.push_back(vendorId);
    if (!query.isEmpty()) {
        where +=
            QStringLiteral(" AND (\"customer_name\" LIKE ? OR \"customer_phone\" LIKE ? OR \"invoice_no\" LIKE ?)");
        // One pattern serves three placeholders, so it is pushed three times. The percent signs on
        // both sides find the text anywhere in the name, phone or invoice number.
        const QString pattern = u'%' + query + u'%';
        params.insert(params.end(), {pattern, pattern, pattern});
    }
    if (filters.dateRange) {
        // Whole days: from the first day's midnight up to the midnight after the last day, so the
        // last day's final second is inside.
        const QDateTime start(filters.dateRange->start.toLocalTime().date(), QTime(0, 0), Qt::LocalTime);
        // The day is added to the date, not as 24 hours to the time, so the end is a local
        // midnight even where the clocks change. A range from 1 March 15:00 to 3 March 09:00
        // becomes 1 March 00:00 up to, but not including, 4 March 00:00.
        const QDateTime end(filters.dateRange->end.toLocalTime().date().addDays(1), QTime(0, 0), Qt::LocalTime);
        where += QStringLiteral(" AND \"invoice_date\" >= ? AND \"invoice_date\" < ?");
        params.insert(params.end(), {start, end});
    }
    if (filters.minAmount) {
        where += QStringLiteral(" AND \"total_amount\" >= ?");
        params.push_back(*filters.minAmount);
    }
    if (filters.maxAmount) {
        where += QStringLiteral(" AND \"total_amount\" <= ?");
        params.push_back(*filters.maxAmount);
    }
    // "All" is the choice of no particular mode, so it adds no condition; taken literally it would
    // look for bills whose mode is that word.
    if (filters.paymentMode && *filters.paymentMode != QLatin1String("All")) {
        where += QStringLiteral(" AND \"payment_mode\" = ?");
        params.push_back(*filters.paymentMode);
    }
    if (filters.status) {
        where += QStringLiteral(" AND \"status\" = ?");
        params.push_back(statusValue(*filters.status));
    }
    return where;
}

std::vector<InvoiceRow> InvoiceDao::searchInvoices(int limit, const QString& query, const QString& vendorId,
                                                   const InvoiceSearchFilters& filters, const InvoiceSearchPage& page) {
    // Parameters must be pushed in the order their placeholders appear: the filters, then the key
    // of the previous page's last row, then the limit.
    SqlParams params;
    QString where = searchWhere(query, vendorId, filters, params, true);
    // The invoice id breaks ties in the sort column. Without it, bills of the same date or amount
    // could swap places between pages, and one could be shown twice or skipped where a page ends.
    const sql::KeyOrder order =
        sql::byColumnThenKey(sortColumn(page.sortBy), QStringLiteral("\"invoice_id\""), page.ascending);
    where += sql::afterKey(page.after, order, params) + sql::keyOrder(order) + QStringLiteral(" LIMIT ?");
    params.push_back(limit);
    return sql::select<InvoiceRow>(conn(), where, params);
}

std::vector<InvoiceRow> InvoiceDao::getInvoicesForCustomer(const QString& vendorId, const QString& customerId,
                                                           int limit) {
    return sql::select<InvoiceRow>(
        conn(),
        QStringLiteral("WHERE \"vendor_id\" = ? AND \"customer_id\" = ? AND \"is_deleted\" = 0"
                       " ORDER BY \"invoice_date\" DESC LIMIT ?"),
        {vendorId, customerId, limit});
}

std::vector<InvoiceRow> InvoiceDao::getInvoicesInDateRange(const QString& vendorId, const QDateTime& from,
                                                           const QDateTime& to) {
    std::vector<InvoiceRow> rows;
    // Collects from the streaming reader, so both share one statement and pick the same bills.
    forEachInvoiceInDateRange(vendorId, from, to, [&rows](InvoiceRow&& row) { rows.push_back(std::move(row)); });
    return rows;
}

// Visits the range's sales: undeleted bills that are neither draft nor cancelled. BETWEEN includes
// both ends, so a bill stamped exactly at `to` counts; a caller passing the next day's midnight
// would take in a bill of that instant too, unlike searchWhere, which stops short of its end.
void InvoiceDao::forEachInvoiceInDateRange(const QString& vendorId, const QDateTime& from, const QDateTime& to,
                                           const std::function<void(InvoiceRow&&)>& visit, TextPool* texts) {
    sql::selectRowsEach(conn(), InvoiceRow::schema(),
                        QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0 AND \"invoice_date\" "
                                       "BETWEEN ? AND ? AND \"status\" NOT IN (?, ?)"),
                        {vendorId, from, to, statusValue(InvoiceStatus::draft), statusValue(InvoiceStatus::cancelled)},
                        [&visit, texts](const RowView& r) { visit(InvoiceRow::readInOrder(r, texts)); });
}

void InvoiceDao::forEachModeInvoiceInDateRange(const QString& vendorId, const QDateTime& from, const QDateTime& to,
                                               const std::function<void(InvoiceModeRow&&)>& visit, TextPool* texts) {
    const ColumnSubset& c = modeInvoiceColumns();
    // The conditions are those of forEachInvoiceInDateRange, word for word, so the engine walks the
    // same index and the rows come in the same order.
    conn().queryEach(QStringLiteral("SELECT ") + c.selectList +
                         QStringLiteral(" FROM \"invoices\" WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0 AND "
                                        "\"invoice_date\" BETWEEN ? AND ? AND \"status\" NOT IN (?, ?)"),
                     {vendorId, from, to, statusValue(InvoiceStatus::draft), statusValue(InvoiceStatus::cancelled)},
                     [&](const RowView& r) {
                         InvoiceModeRow bill;
                         bill.userId = c.read<TextCol>(r, 0, texts);
                         bill.paymentMode = c.read<TextCol>(r, 1, texts);
                         bill.totalAmount = c.read<RealCol>(r, 2, texts);
                         visit(std::move(bill));
                     });
}

// Picks the same bills as forEachInvoiceInDateRange but reads only the columns tax reports use.
// The customer and state texts, which recur from bill to bill, go through the pool.
void InvoiceDao::forEachTaxInvoiceInDateRange(const QString& vendorId, const QDateTime& from, const QDateTime& to,
                                              const std::function<void(InvoiceTaxRow&&)>& visit, TextPool* texts) {
    const ColumnSubset& c = taxInvoiceColumns();
    conn().queryEach(QStringLiteral("SELECT ") + c.selectList +
                         QStringLiteral(" FROM \"invoices\" WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0 AND "
                                        "\"invoice_date\" BETWEEN ? AND ? AND \"status\" NOT IN (?, ?)"),
                     {vendorId, from, to, statusValue(InvoiceStatus::draft), statusValue(InvoiceStatus::cancelled)},
                     [&](const RowView& r) {
                         InvoiceTaxRow bill;
                         // Each bill's own id and number are never shared with another.
                         bill.invoiceId = c.read<TextCol>(r, 0, nullptr);
                         bill.invoiceNo = c.read<TextCol>(r, 1, nullptr);
                         bill.invoiceDate = c.read<DateTimeCol>(r, 2, texts);
                         bill.customerId = c.read<TextCol>(r, 3, texts);
                         bill.customerName = c.read<TextCol>(r, 4, texts);
                         // The GST number and the delivery state may be absent, and the nullable
                         // read keeps an absent value apart from an empty text.
                         bill.customerGst = c.read<NullableTextCol>(r, 5, texts);
                         bill.deliveryState = c.read<NullableTextCol>(r, 6, texts);
                         bill.totalAmount = c.read<RealCol>(r, 7, texts);
                         visit(std::move(bill));
                     });
}

QStringList InvoiceDao::getCancelledInvoiceNumbersInDateRange(const QString& vendorId, const QDateTime& from,
                                                             const QDateTime& to) {
    QStringList numbers;
    // The one reader here that wants the cancelled bills the sales readers leave out. Deleted
    // bills are still skipped, and the numbers come sorted by the database, not in date order.
    conn().queryEach(QStringLiteral("SELECT \"invoice_no\" FROM \"invoices\" WHERE \"vendor_id\" = ? AND "
                                    "\"is_deleted\" = 0 AND \"invoice_date\" BETWEEN ? AND ? AND \"status\" = ? "
                                    "ORDER BY \"invoice_no\""),
                     {vendorId, from, to, statusValue(InvoiceStatus::cancelled)},
                     [&numbers](const RowView& r) { numbers << r.cell(0).text(); });
    return numbers;
}

namespace {
// The sales of a range, as forEachInvoiceInDateRange picks them, on the invoices' table under `as`.
QString salesInRange(const QString& as) {
    // The placeholders are numbered so that a query can use the vendor, ?1, again in its joins
    // without binding it twice. QString::arg fills each %1 at once: with "i." the first condition
    // reads i."vendor_id" = ?1.
    return QStringLiteral("%1\"vendor_id\" = ?1 AND %1\"is_deleted\" = 0 AND %1\"invoice_date\" BETWEEN ?2 AND ?3 "
                          "AND %1\"status\" NOT IN (?4, ?5)")
        .arg(as);
}
// The order here fixes the numbers used in salesInRange: 1 vendor, 2 and 3 the dates, 4 and 5 the
// statuses left out.
SqlParams salesInRangeParams(const QString& vendorId, const QDateTime& from, const QDateTime& to) {
    return {vendorId, from, to, statusValue(InvoiceStatus::draft), statusValue(InvoiceStatus::cancelled)};
}
} // namespace

// The kept total is whole paise, turned into rupees only at the end: 123456 gives 1234.56.
double InvoiceDao::sumInvoiceTotalsInDateRange(const QString& vendorId, const QDateTime& from, const QDateTime& to) {
    // From the kept sales days: a month's revenue reads its days, not its bills.
    return double(KeptTotalsDao(attachedDatabase())
                      .salesRevenuePaise(vendorId, from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch())) /
           100.0;
}

// Adds up (rate - cost price) x ordered quantity over the range's sale lines: a rate of 120, a
// cost of 90 and a quantity of 3 add 90. The cost is the product's present one, read from the
// products table. The inner join drops lines whose product is not among the vendor's products, so
// they add nothing.
double InvoiceDao::sumLineMarginsInDateRange(const QString& vendorId, const QDateTime& from, const QDateTime& to) {
    // The lines come sorted by product, so that their products are read in the order the file
    // keeps them rather than one far-off page after another.
    const QString sql =
        QStringLiteral("SELECT total((l.\"rate\" - p.\"cost_price\") * l.\"ordered_quantity\") FROM (SELECT "
                       "li.\"product_id\" AS \"product_id\", li.\"rate\" AS \"rate\", "
                       "li.\"ordered_quantity\" AS \"ordered_quantity\" FROM \"invoices\" i "
                       "JOIN \"invoice_line_items\" li ON li.\"invoice_id\" = i.\"invoice_id\" AND li.\"vendor_id\" = ?1 "
                       "WHERE ") +
        salesInRange(QStringLiteral("i.")) +
        QStringLiteral(" ORDER BY li.\"product_id\") l JOIN \"products\" p ON p.\"product_id\" = l.\"product_id\" "
                       "AND p.\"vendor_id\" = ?1");
    double total = 0.0;
    // The aggregate gives a single row. SQLite's total() returns 0.0 over no lines, where SUM
    // would return null, so no null check is needed.
    conn().queryEach(sql, salesInRangeParams(vendorId, from, to), [&total](const RowView& r) { total = r.real(0); });
    return total;
}

std::vector<InvoiceRow> InvoiceDao::getActiveInvoicesInDateRange(const QString& vendorId, const QDateTime& from,
                                                                 const QDateTime& to) {
    return sql::select<InvoiceRow>(
        conn(),
        QStringLiteral("WHERE \"vendor_id\" = ? AND \"invoice_date\" BETWEEN ? AND ? AND \"status\" NOT IN (?, ?)"),
        {vendorId, from, to, statusValue(InvoiceStatus::draft), statusValue(InvoiceStatus::cancelled)});
}

std::vector<InvoiceRow> InvoiceDao::getUserInvoicesInDateRange(const QString& vendorId, const QString& userId,
                                                               const QDateTime& from, const QDateTime& to) {
    return sql::select<InvoiceRow>(
        conn(),
        QStringLiteral("WHERE \"vendor_id\" = ? AND \"user_id\" = ? AND \"is_deleted\" = 0 AND \"invoice_date\" "
                       "BETWEEN ? AND ? AND \"status\" NOT IN (?, ?)"),
        {vendorId, userId, from, to, statusValue(InvoiceStatus::cancelled), statusValue(InvoiceStatus::draft)});
}

std::vector<InvoiceRow> InvoiceDao::getInvoicesWithPendingBalance(const QString& vendorId) {
    // Strictly above zero, so settled bills and those with a negative balance are left out.
    return sql::select<InvoiceRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"balance_amount\" > 0.0 AND \"status\" NOT IN (?)"),
        {vendorId, statusValue(InvoiceStatus::cancelled)});
}

std::vector<InvoiceLineItemRow> InvoiceDao::getRefillableLineItems(const QString& vendorId) {
    return sql::select<InvoiceLineItemRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"duration_days\" > 0 AND \"refill_alert_dismissed\" = 0"),
        {vendorId});
}

std::vector<InvoiceLineItemRow> InvoiceDao::getOpenDraftLinesForProducts(const QString& vendorId,
                                                                         const QStringList& productIds) {
    // The status and deletion mark looked at are the invoice's, hence the inner SELECT of the
    // vendor's open drafts. The vendor is bound twice, once for the lines and once for the
    // invoices.
    return sql::selectIn<InvoiceLineItemRow>(
        conn(), QStringLiteral("product_id"), productIds,
        QStringLiteral("\"vendor_id\" = ? AND \"invoice_id\" IN (SELECT \"invoice_id\" FROM \"invoices\" WHERE "
                       "\"vendor_id\" = ? AND \"status\" = ? AND \"is_deleted\" = 0)"),
        {vendorId, vendorId, statusValue(InvoiceStatus::draft)});
}

std::vector<InvoiceLineItemRow> InvoiceDao::getProductSales(const QString& vendorId, const QString& productId) {
    // Gives at most the ten latest lines of the product by creation time, not its whole history.
    return sql::select<InvoiceLineItemRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"product_id\" = ? ORDER BY \"created_at\" DESC LIMIT 10"),
        {vendorId, productId});
}

std::vector<InvoiceRow> InvoiceDao::getInvoicesModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<InvoiceRow>(vendorId, sinceMs);
}

std::vector<PaymentRow> InvoiceDao::getPaymentsModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<PaymentRow>(vendorId, sinceMs);
}

std::vector<InvoiceStatusHistoryRow> InvoiceDao::getStatusHistoriesModifiedSince(const QString& vendorId,
                                                                                 qint64 sinceMs) {
    return changedSince<InvoiceStatusHistoryRow>(vendorId, sinceMs);
}

// ---- aggregates

double InvoiceDao::getTotalRevenue(const QString& vendorId, const QString& query, const InvoiceSearchFilters& filters) {
    // Sums the bills the search list would match, with byOrder left at its default because a sum
    // needs no order.
    SqlParams params;
    QString where = searchWhere(query, vendorId, filters, params);
    // With no status chosen, drafts and cancelled bills are left out of the revenue though the
    // list shows them. A chosen status is respected as it is, so filtering by draft gives the
    // drafts' total.
    if (!filters.status) {
        where += QStringLiteral(" AND \"status\" NOT IN (?, ?)");
        params.insert(params.end(), {statusValue(InvoiceStatus::draft), statusValue(InvoiceStatus::cancelled)});
    }
    // Whole paise each, so that the sum is exact.
    const SqlValue paise = conn().queryScalar(
        QStringLiteral("SELECT SUM(CAST(ROUND(\"total_amount\" * 100) AS INTEGER)) FROM (SELECT \"total_amount\" "
                       "FROM \"invoices\" ") +
            where + QStringLiteral(" LIMIT 1000000)"),
        params);
    // SUM over no rows is null, which stands for no revenue. Otherwise, totals of 10.10 and 19.99
    // become 1010 and 1999 paise, 3009 together, and come back as 30.09.
    return paise.isNull() ? 0.0 : double(paise.integer()) / 100.0;
}

int InvoiceDao::countLiveSalesReturns(const QString& vendorId, const QString& invoiceId) {
    // Returns keep their status as text, so it is compared with a word and not through statusValue
    // as an invoice's is. A return with a null status is not counted either, since <> with null is
    // not true in SQL.
    return int(conn()
                   .queryScalar(QStringLiteral("SELECT COUNT(*) FROM \"sales_returns\" WHERE \"vendor_id\" = ? AND "
                                               "\"original_invoice_id\" = ? AND \"is_deleted\" = 0 AND "
                                               "\"status\" <> 'cancelled'"),
                                {vendorId, invoiceId})
                   .integer());
}

int InvoiceDao::getInvoiceCount(const QString& vendorId) {
    return countOf<InvoiceRow>(QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

int InvoiceDao::getPaymentCount(const QString& vendorId) {
    return countOf<PaymentRow>(QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

// A deleted invoice was never a delivery or a pick of anyone's.
int InvoiceDao::countDeliveredInvoices(const QString& vendorId, const QString& userId, const QDateTime& from,
                                       const QDateTime& to) {
    // The range is tested against the time of delivery, not the invoice date: a bill dated in
    // March and delivered in April counts for April. Only bills whose status is still delivered
    // are counted.
    return countOf<InvoiceRow>(QStringLiteral("\"vendor_id\" = ? AND \"delivery_person_id\" = ? AND \"status\" = ? AND "
                                              "\"is_deleted\" = 0 AND \"delivered_at\" BETWEEN ? AND ?"),
                               {vendorId, userId, statusValue(InvoiceStatus::delivered), from, to});
}

int InvoiceDao::countPickedInvoices(const QString& vendorId, const QString& userId, const QDateTime& from,
                                    const QDateTime& to) {
    // Judged by the time of picking alone, whatever status the bill has reached since. A bill with
    // no picked_at is never in the range, as BETWEEN with null is not true.
    return countOf<InvoiceRow>(
        QStringLiteral("\"vendor_id\" = ? AND \"picker_user_id\" = ? AND \"is_deleted\" = 0 AND \"picked_at\" "
                       "BETWEEN ? AND ?"),
        {vendorId, userId, from, to});
}
