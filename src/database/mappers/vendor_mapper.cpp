/*
 * Copies a shop's profile between its record and its table row, field by field and without checks
 * in either direction. No row id is carried, so the profile is identified by vendorId alone.
 */
#include "database/mappers/vendor_mapper.h"

VendorsCompanion VendorMapper::toCompanion(const Vendor& vendor) {
    VendorsCompanion c;
    c.vendorId = vendor.vendorId;
    c.businessName = vendor.businessName;
    c.gstNumber = vendor.gstNumber;
    c.tradeLicense = vendor.tradeLicense;
    c.address = vendor.address;
    c.location = vendor.location;
    c.landmark = vendor.landmark;
    c.pincode = vendor.pincode;
    c.district = vendor.district;
    c.state = vendor.state;
    c.phone = vendor.phone;
    c.email = vendor.email;
    c.website = vendor.website;
    // Latitude and longitude are copied separately, and nothing here makes sure that both are
    // present or both absent.
    c.latitude = vendor.latitude;
    c.longitude = vendor.longitude;
    c.managerSyncEnabled = vendor.managerSyncEnabled;
    c.lastSyncedAt = vendor.lastSyncedAt;
    // The sync flag and lastSyncedAt are stored as the record has them; converting an edited
    // profile does not mark it as unsynced, so the caller sets that first.
    c.isSynced = vendor.isSynced;
    c.createdAt = vendor.createdAt;
    c.lastModifiedAt = vendor.lastModifiedAt;
    return c;
}

Vendor VendorRowMapper::toModel(const VendorRow& row) {
    Vendor v(row.createdAt);
    v.vendorId = row.vendorId;
    v.businessName = row.businessName;
    v.gstNumber = row.gstNumber;
    v.tradeLicense = row.tradeLicense;
    v.address = row.address;
    v.location = row.location;
    v.landmark = row.landmark;
    v.pincode = row.pincode;
    v.district = row.district;
    v.state = row.state;
    v.phone = row.phone;
    v.email = row.email;
    v.website = row.website;
    v.latitude = row.latitude;
    v.longitude = row.longitude;
    v.managerSyncEnabled = row.managerSyncEnabled;
    v.lastSyncedAt = row.lastSyncedAt;
    v.isSynced = row.isSynced;
    v.createdAt = row.createdAt;
    v.lastModifiedAt = row.lastModifiedAt;
    return v;
}
