/*
 * Reads and writes the shop's customers through the customer DAO and turns stored rows into
 * models. The session supplies the database, the shop, the user and the clock, so nothing about
 * the signed-in user is kept here besides it. A write tests the user's right first, then does its
 * look-up and its upsert in one transaction and leaves a nudge to the peers for after the commit.
 * The duplicate search is built on the ordinary search, and a new id is only a proposal until the
 * save has tested it.
 */
#include "services/customers/customer_service.h"

#include <QSet>

#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/mappers/party_mapper.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"

namespace {

std::vector<Customer> toCustomers(const std::vector<CustomerRow>& rows) {
    std::vector<Customer> out;
    out.reserve(rows.size());
    for (const CustomerRow& row : rows) out.push_back(CustomerRowMapper::toModel(row));
    return out;
}

// Text of spaces alone counts as blank. The duplicate search relies on this, since an empty text
// is contained in every name and would bring up customers that have nothing in common.
bool hasText(const QString& text) { return !text.trimmed().isEmpty(); }

// What the customer form changes, over the stored customer of the same shop and id; the balance,
// the shop, the creation and deletion fields and the active mark stay as stored.
CustomersCompanion formChange(const Customer& c) {
    CustomersCompanion change;
    change.customerId = c.customerId;
    change.vendorId = c.vendorId;
    change.name = c.name;
    change.phone = c.phone;
    change.email = c.email;
    change.gstNumber = c.gstNumber;
    change.address = c.address;
    change.city = c.city;
    change.district = c.district;
    change.state = c.state;
    change.pincode = c.pincode;
    change.creditLimit = c.creditLimit;
    // The stamp comes from the record itself, so saveCustomer must set it before it calls this.
    change.lastModifiedAt = c.lastModifiedAt;
    change.lastModifiedBy = c.lastModifiedBy;
    change.isSynced = false;
    return change;
}

} // namespace

CustomerService::CustomerService(BooksSession session) : m_session(std::move(session)) {}

void CustomerService::requirePermission(const QString& key) const {
    // A session with no permission check installed refuses everything, and testing for that first
    // keeps the empty check from being called.
    if (!m_session.hasPermission || !m_session.hasPermission(key)) throw AppException(AppErrorHandler::kForbidden);
}

// ---- Reads -------------------------------------------------------------------------------------

std::vector<Customer> CustomerService::searchCustomers(const QString& text, int limit,
                                                       const std::optional<PageKey>& after) {
    const auto db = m_session.database();
    return toCustomers(db->customerDao().searchCustomers(m_session.vendorId(), text, limit, after));
}

std::vector<Customer> CustomerService::getAllCustomers(int limit, const std::optional<PageKey>& after) {
    const auto db = m_session.database();
    return toCustomers(db->customerDao().getAllCustomers(m_session.vendorId(), limit, after));
}

std::vector<Customer> CustomerService::getOutstandingCustomers(const std::optional<PageKey>& after) {
    const auto db = m_session.database();
    return toCustomers(db->customerDao().getOutstandingCustomers(m_session.vendorId(), after));
}

// The key joins the row id to the name, so two customers of the same name still give different
// keys.
PageKey CustomerService::pageAfter(const Customer& last) { return CustomerDao::pageAfter(last.name, last.id); }

std::optional<Customer> CustomerService::getCustomer(const QString& customerId) {
    const auto db = m_session.database();
    const auto row = db->customerDao().getCustomerById(m_session.vendorId(), customerId);
    if (!row) return std::nullopt;
    return CustomerRowMapper::toModel(*row);
}

QString CustomerService::generateCustomerId() {
    const auto db = m_session.database();
    const QString vendorId = m_session.vendorId();
    // The number is not reserved: with 41 customers stored, two calls before a save both get 0042
    // and differ only in the suffix. saveCustomer deals with an id taken in the meantime.
    return Customer::makeId(vendorId, m_session.terminalKey(), db->customerDao().getCustomerCount(vendorId));
}

std::vector<Customer> CustomerService::findPotentialDuplicates(const QString& name,
                                                               const std::optional<QString>& phone) {
    std::vector<Customer> found;
    if (hasText(name)) {
        // The default limit applies, so each of the two searches adds at most 50 hits.
        auto hits = searchCustomers(name);
        found.insert(found.end(), hits.begin(), hits.end());
    }
    if (phone && hasText(*phone)) {
        auto hits = searchCustomers(*phone);
        found.insert(found.end(), hits.begin(), hits.end());
    }
    std::vector<Customer> once;
    QSet<QString> seen;
    for (Customer& c : found)
        if (!seen.contains(c.customerId)) {
            // The id is noted before the customer is moved out, because the move may leave its
            // text empty.
            seen.insert(c.customerId);
            once.push_back(std::move(c));
        }
    return once;
}

// ---- Writes ------------------------------------------------------------------------------------

void CustomerService::saveCustomer(Customer& customer) {
    const bool isNew = customer.id == 0;
    requirePermission(isNew ? QStringLiteral("customer_create") : QStringLiteral("customer_edit"));
    const auto db = m_session.database();
    CustomerDao& customers = db->customerDao();
    Database& conn = db->connection();
    const QString vendorId = m_session.vendorId();

    conn.transaction([&] {
        if (isNew) {
            customer.vendorId = vendorId;
            // A generated id can name a customer already here (two terminals at one count, two
            // terminals without their key): the new customer takes another id rather than write
            // over that one.
            for (int attempt = 0; customers.customerIdExists(customer.customerId); ++attempt) {
                // With kIdAttempts at 10, attempts 0 to 9 each draw a new id, and the tenth draw
                // is still tested before the save gives up.
                if (attempt == kIdAttempts) throw AppException(kNoFreeId);
                customer.customerId =
                    Customer::makeId(vendorId, m_session.terminalKey(), customers.getCustomerCount(vendorId));
            }
            // A new customer owes nothing until its first bill says otherwise.
            customer.outstandingBalance = 0;
            customer.isSynced = false;
            customer.isDeleted = false;
            customers.upsertCustomer(CustomerMapper::toCompanion(customer));
        } else {
            // Deleted customers are found here too. Editing one leaves it deleted, because
            // formChange does not carry that flag.
            if (!customers.getCustomerById(vendorId, customer.customerId)) throw AppException(kNotFound);
            customer.vendorId = vendorId;
            customer.lastModifiedAt = m_session.now();
            customer.lastModifiedBy = m_session.userId();
            customers.upsertCustomer(formChange(customer));
        }
        // Reading the row back gives a new customer its row id, so saving the same record again is
        // an edit, and gives an edited one its stored balance in place of the caller's.
        customer = CustomerRowMapper::toModel(*customers.getCustomerById(vendorId, customer.customerId));
        // The session is copied into the callback so that it does not depend on this service still
        // being there. Peers told before the commit could pull and miss the change.
        conn.afterCommit([session = m_session] { session.nudgePeers(); });
    });
}

void CustomerService::deleteCustomer(qint64 rowId) {
    requirePermission(QStringLiteral("customer_delete"));
    const auto db = m_session.database();
    CustomerDao& customers = db->customerDao();
    Database& conn = db->connection();
    conn.transaction([&] {
        const auto row = customers.getCustomerByRowId(rowId);
        // The look-up is by row id alone, so the shop has to be compared here. Leaving at this
        // point writes nothing and nudges nobody.
        if (!row || row->vendorId != m_session.vendorId()) return;
        CustomersCompanion change;
        change.customerId = row->customerId;
        change.vendorId = row->vendorId;
        change.isDeleted = true;
        change.lastModifiedAt = m_session.now();
        change.isSynced = false;
        customers.upsertCustomer(change);
        conn.afterCommit([session = m_session] { session.nudgePeers(); });
    });
}
