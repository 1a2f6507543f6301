/*
 * Converts a login account between its record and its table row. Most fields are plain copies; the
 * role is changed to lower case on writing, and the permission list is turned into JSON text and
 * back. The local row id is carried in neither direction, so the account is known by its userId.
 */
#include "database/mappers/user_mapper.h"

#include "database/mappers/list_decoder.h"

UsersCompanion UserMapper::toCompanion(const User& user) {
    UsersCompanion c;
    c.userId = user.userId;
    // Copied as it stands; no hashing happens here, so the record must already hold the hash and
    // not the password.
    c.passwordHash = user.passwordHash;
    // The record itself keeps its case: after saving "Admin" it still says "Admin", while loading
    // the row again gives "admin".
    c.role = user.role.toLower();
    c.vendorId = user.vendorId;
    c.isActive = user.isActive;
    c.isBlocked = user.isBlocked;
    c.permissionsJson = mappers::encodeStringList(user.permissions);
    c.fullName = user.fullName;
    c.phone = user.phone;
    c.email = user.email;
    c.panNo = user.panNo;
    c.aadharNo = user.aadharNo;
    c.employeeId = user.employeeId;
    // This column and stateField further down are named differently from the record's location and
    // state; toModel maps both back.
    c.locationField = user.location;
    c.landmark = user.landmark;
    c.pincode = user.pincode;
    c.district = user.district;
    c.stateField = user.state;
    c.bankName = user.bankName;
    c.accountHolderName = user.accountHolderName;
    c.accountNo = user.accountNo;
    c.ifscCode = user.ifscCode;
    c.lastSyncedAt = user.lastSyncedAt;
    c.isSynced = user.isSynced;
    c.isDeleted = user.isDeleted;
    c.createdAt = user.createdAt;
    c.lastModifiedAt = user.lastModifiedAt;
    return c;
}

User UserRowMapper::toModel(const UserRow& row) {
    User u(row.createdAt);
    u.userId = row.userId;
    u.passwordHash = row.passwordHash;
    // Not lowered again on reading, so a row written by some other path with a capital letter
    // keeps it.
    u.role = row.role;
    u.vendorId = row.vendorId;
    u.isActive = row.isActive;
    u.isBlocked = row.isBlocked;
    u.permissions = mappers::decodeStringList(row.permissionsJson);
    u.fullName = row.fullName;
    u.phone = row.phone;
    u.email = row.email;
    u.panNo = row.panNo;
    u.aadharNo = row.aadharNo;
    u.employeeId = row.employeeId;
    u.location = row.locationField;
    u.landmark = row.landmark;
    u.pincode = row.pincode;
    u.district = row.district;
    u.state = row.stateField;
    u.bankName = row.bankName;
    u.accountHolderName = row.accountHolderName;
    u.accountNo = row.accountNo;
    u.ifscCode = row.ifscCode;
    u.lastSyncedAt = row.lastSyncedAt;
    u.isSynced = row.isSynced;
    u.isDeleted = row.isDeleted;
    u.createdAt = row.createdAt;
    u.lastModifiedAt = row.lastModifiedAt;
    return u;
}
