#include "screens/billing/customer_lookup.h"

#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/mappers/party_mapper.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"

namespace billing {

namespace {

class StoredCustomerLookup : public CustomerLookup {
public:
    StoredCustomerLookup(DatabaseService& database, AuthService& auth) : m_database(database), m_auth(auth) {}

    std::vector<Customer> getAllCustomers(int limit) override {
        const auto db = m_database.db();
        return toModels(db->customerDao().getAllCustomers(m_auth.currentVendorId(), limit, 0));
    }
    std::vector<Customer> searchCustomers(const QString& text, int limit) override {
        const auto db = m_database.db();
        return toModels(db->customerDao().searchCustomers(m_auth.currentVendorId(), text, limit, 0));
    }

private:
    static std::vector<Customer> toModels(const std::vector<CustomerRow>& rows) {
        std::vector<Customer> customers;
        customers.reserve(rows.size());
        for (const CustomerRow& row : rows) customers.push_back(CustomerRowMapper::toModel(row));
        return customers;
    }

    DatabaseService& m_database;
    AuthService& m_auth;
};

} // namespace

std::shared_ptr<CustomerLookup> storedCustomerLookup(DatabaseService& database, AuthService& auth) {
    return std::make_shared<StoredCustomerLookup>(database, auth);
}

} // namespace billing
