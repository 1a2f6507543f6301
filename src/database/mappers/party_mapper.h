#pragma once

#include "database/tables/party_tables.h"
#include "models/party.h"

// Customers and suppliers to the partial-write records of their tables and back. The record's row
// id is never written (the access objects find a party by its business key); reading a row puts the
// row id into the record. Contact and address fields are written even when null, so saving a party
// without a phone, e-mail, GST number or address clears them in the stored row.

struct CustomerMapper {
    static CustomersCompanion toCompanion(const Customer& customer);
};
struct CustomerRowMapper {
    static Customer toModel(const CustomerRow& row);
};

struct SupplierMapper {
    static SuppliersCompanion toCompanion(const Supplier& supplier);
};
struct SupplierRowMapper {
    static Supplier toModel(const SupplierRow& row);
};
