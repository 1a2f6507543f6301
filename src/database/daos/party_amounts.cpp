/*
 * Streams the debits and credits of customers and suppliers out of the financial_transactions
 * table, handing a callback one undeleted row at a time. One read walks a range of row ids for
 * both sides together, the other takes a single party. Neither adds up or keeps anything, so the
 * totals belong to the callback.
 */
#include "database/daos/party_amounts.h"

#include "database/core/database.h"
#include "database/core/row_view.h"
#include "utils/money.h"

namespace party_amounts {

namespace {
// Each amount becomes whole paise before it is added to another, so sums run on integers and
// gather no floating-point error.
qint64 paise(double amount) { return Money::of(amount).paise(); }
} // namespace

// BETWEEN takes both ends, so a caller going through the table in ranges must start the next one
// at last + 1, or the boundary row is counted twice.
void eachOfParties(Database& connection, const QString& vendorId, int customerSide, int supplierSide, qint64 first,
                   qint64 last,
                   const std::function<void(int side, const QString& partyId, qint64 debit, qint64 credit)>& row) {
    // By the row ids alone: any index would read the range's rows out of their order.
    connection.queryEach(QStringLiteral("SELECT \"entity_type\", \"entity_id\", \"debit_amount\", \"credit_amount\" "
                                        "FROM \"financial_transactions\" NOT INDEXED WHERE \"id\" BETWEEN ? AND ? AND "
                                        "\"vendor_id\" = ? AND \"is_deleted\" = 0 AND \"entity_type\" IN (?, ?)"),
                         {first, last, vendorId, customerSide, supplierSide}, [&](const RowView& r) {
                             row(int(r.integer(0)), QString::fromUtf8(r.utf8(1)), paise(r.real(2)),
                                 paise(r.real(3)));
                         });
}

void eachOfParty(Database& connection, const QString& vendorId, int side, const QString& partyId,
                 const std::function<void(qint64 debit, qint64 credit)>& row) {
    connection.queryEach(QStringLiteral("SELECT \"debit_amount\", \"credit_amount\" FROM \"financial_transactions\" "
                                        "WHERE \"entity_id\" = ? AND \"vendor_id\" = ? AND \"entity_type\" = ? AND "
                                        "\"is_deleted\" = 0"),
                         {partyId, vendorId, side},
                         [&](const RowView& r) { row(paise(r.real(0)), paise(r.real(1))); });
}

} // namespace party_amounts
