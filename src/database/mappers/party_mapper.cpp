/*
 * Copies customers and suppliers field by field between the in-memory record and the database
 * layer. A save goes through toCompanion, whose result lists the columns to write, and a load goes
 * through toModel, which builds a record from one row. No state is kept and no value is computed
 * or checked. A new column needs a line in both directions, or it is either not written or not
 * read back.
 */
#include "database/mappers/party_mapper.h"

// Balances, flags and audit fields go out exactly as held. A new lastModifiedAt or a changed
// isSynced reaches the row only if it was set on the record before this call.
CustomersCompanion CustomerMapper::toCompanion(const Customer& p) {
    CustomersCompanion c;
    c.customerId = p.customerId;
    c.name = p.name;
    c.phone = p.phone;
    c.email = p.email;
    c.gstNumber = p.gstNumber;
    c.address = p.address;
    c.city = p.city;
    c.district = p.district;
    c.state = p.state;
    c.pincode = p.pincode;
    c.creditLimit = p.creditLimit;
    // Not compared with the credit limit: a limit of 5000 and a balance of 7000 are both passed
    // on.
    c.outstandingBalance = p.outstandingBalance;
    c.vendorId = p.vendorId;
    c.isActive = p.isActive;
    c.createdAt = p.createdAt;
    c.createdBy = p.createdBy;
    c.lastModifiedAt = p.lastModifiedAt;
    c.lastModifiedBy = p.lastModifiedBy;
    c.lastSyncedAt = p.lastSyncedAt;
    c.isSynced = p.isSynced;
    c.isDeleted = p.isDeleted;
    c.deletedAt = p.deletedAt;
    c.deletedBy = p.deletedBy;
    return c;
}

Customer CustomerRowMapper::toModel(const CustomerRow& r) {
    // The constructor takes the creation time, so the row's own value is given here and no clock
    // is read in this function.
    Customer p(r.createdAt);
    // Only the reading direction carries the row id, so it reflects the row this record was loaded
    // from.
    p.id = r.id;
    p.customerId = r.customerId;
    p.name = r.name;
    p.phone = r.phone;
    p.email = r.email;
    p.gstNumber = r.gstNumber;
    p.address = r.address;
    p.city = r.city;
    p.district = r.district;
    p.state = r.state;
    p.pincode = r.pincode;
    p.creditLimit = r.creditLimit;
    p.outstandingBalance = r.outstandingBalance;
    p.vendorId = r.vendorId;
    p.isActive = r.isActive;
    p.createdAt = r.createdAt;
    p.createdBy = r.createdBy;
    p.lastModifiedAt = r.lastModifiedAt;
    p.lastModifiedBy = r.lastModifiedBy;
    p.lastSyncedAt = r.lastSyncedAt;
    p.isSynced = r.isSynced;
    p.isDeleted = r.isDeleted;
    p.deletedAt = r.deletedAt;
    p.deletedBy = r.deletedBy;
    return p;
}

// Works as the customer version does, except that a supplier has no credit limit to write.
SuppliersCompanion SupplierMapper::toCompanion(const Supplier& p) {
    SuppliersCompanion c;
    c.supplierId = p.supplierId;
    c.name = p.name;
    c.phone = p.phone;
    c.email = p.email;
    c.gstNumber = p.gstNumber;
    c.address = p.address;
    c.city = p.city;
    c.district = p.district;
    c.state = p.state;
    c.pincode = p.pincode;
    c.outstandingBalance = p.outstandingBalance;
    c.vendorId = p.vendorId;
    c.isActive = p.isActive;
    c.createdAt = p.createdAt;
    c.createdBy = p.createdBy;
    c.lastModifiedAt = p.lastModifiedAt;
    c.lastModifiedBy = p.lastModifiedBy;
    c.lastSyncedAt = p.lastSyncedAt;
    c.isSynced = p.isSynced;
    c.isDeleted = p.isDeleted;
    c.deletedAt = p.deletedAt;
    c.deletedBy = p.deletedBy;
    return c;
}

// A row marked as deleted is mapped like any other, with isDeleted, deletedAt and deletedBy filled
// in, so leaving such rows out is up to the caller.
Supplier SupplierRowMapper::toModel(const SupplierRow& r) {
    Supplier p(r.createdAt);
    p.id = r.id;
    p.supplierId = r.supplierId;
    p.name = r.name;
    p.phone = r.phone;
    p.email = r.email;
    p.gstNumber = r.gstNumber;
    p.address = r.address;
    p.city = r.city;
    p.district = r.district;
    p.state = r.state;
    p.pincode = r.pincode;
    p.outstandingBalance = r.outstandingBalance;
    p.vendorId = r.vendorId;
    p.isActive = r.isActive;
    p.createdAt = r.createdAt;
    p.createdBy = r.createdBy;
    p.lastModifiedAt = r.lastModifiedAt;
    p.lastModifiedBy = r.lastModifiedBy;
    p.lastSyncedAt = r.lastSyncedAt;
    p.isSynced = r.isSynced;
    p.isDeleted = r.isDeleted;
    p.deletedAt = r.deletedAt;
    p.deletedBy = r.deletedBy;
    return p;
}
