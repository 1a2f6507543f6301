/*
 * Copies a staff member's details between the record and the table row, covering identity,
 * employment, statutory numbers, bank account and the change and deletion marks. Both functions
 * are plain field lists without validation or formatting, so a text is stored exactly as it was
 * entered. A field has to appear in both lists to survive a save followed by a load.
 */
#include "database/mappers/staff_mapper.h"

StaffTableCompanion StaffMapper::toCompanion(const Staff& staff) {
    StaffTableCompanion c;
    c.staffId = staff.staffId;
    c.vendorId = staff.vendorId;
    c.employeeCode = staff.employeeCode;
    c.userId = staff.userId;
    c.name = staff.name;
    c.phone = staff.phone;
    c.email = staff.email;
    c.designation = staff.designation;
    c.department = staff.department;
    c.employmentType = staff.employmentType;
    c.salaryType = staff.salaryType;
    c.joiningDate = staff.joiningDate;
    c.confirmationDate = staff.confirmationDate;
    c.resignationDate = staff.resignationDate;
    c.panNo = staff.panNo;
    c.aadharNo = staff.aadharNo;
    c.pfAccountNo = staff.pfAccountNo;
    c.esiNo = staff.esiNo;
    c.bankName = staff.bankName;
    c.accountHolderName = staff.accountHolderName;
    c.accountNo = staff.accountNo;
    c.ifscCode = staff.ifscCode;
    c.state = staff.state;
    c.taxRegime = staff.taxRegime;
    // Independent of the dates and the deletion flag: a resignation date does not make the member
    // inactive here, and an inactive member is not thereby deleted.
    c.isActive = staff.isActive;
    c.createdAt = staff.createdAt;
    c.createdBy = staff.createdBy;
    c.lastModifiedAt = staff.lastModifiedAt;
    c.lastModifiedBy = staff.lastModifiedBy;
    c.isSynced = staff.isSynced;
    // The flag, the time and the user of a deletion are three separate copies. Setting isDeleted
    // back to false leaves deletedAt and deletedBy in place unless the caller clears them too.
    c.isDeleted = staff.isDeleted;
    c.deletedAt = staff.deletedAt;
    c.deletedBy = staff.deletedBy;
    return c;
}

Staff StaffRowMapper::toModel(const StaffRow& row) {
    // Built from the stored creation time, so loading an old member does not need a fresh
    // timestamp; createdAt and lastModifiedAt are then both set from the row.
    Staff s(row.createdAt);
    s.id = row.id;
    s.staffId = row.staffId;
    s.vendorId = row.vendorId;
    s.employeeCode = row.employeeCode;
    s.userId = row.userId;
    s.name = row.name;
    s.phone = row.phone;
    s.email = row.email;
    s.designation = row.designation;
    s.department = row.department;
    s.employmentType = row.employmentType;
    s.salaryType = row.salaryType;
    s.joiningDate = row.joiningDate;
    s.confirmationDate = row.confirmationDate;
    s.resignationDate = row.resignationDate;
    s.panNo = row.panNo;
    s.aadharNo = row.aadharNo;
    s.pfAccountNo = row.pfAccountNo;
    s.esiNo = row.esiNo;
    s.bankName = row.bankName;
    s.accountHolderName = row.accountHolderName;
    s.accountNo = row.accountNo;
    s.ifscCode = row.ifscCode;
    s.state = row.state;
    s.taxRegime = row.taxRegime;
    s.isActive = row.isActive;
    s.createdAt = row.createdAt;
    s.createdBy = row.createdBy;
    s.lastModifiedAt = row.lastModifiedAt;
    s.lastModifiedBy = row.lastModifiedBy;
    s.isSynced = row.isSynced;
    s.isDeleted = row.isDeleted;
    s.deletedAt = row.deletedAt;
    s.deletedBy = row.deletedBy;
    return s;
}
