#pragma once

#include "database/tables/vendor_tables.h"
#include "models/vendor.h"

// The shop profile and its `vendors` row. It has no deletion flag; a profile without e-mail, website or
// position is written with NULL there, clearing what a stored profile had.
struct VendorMapper {
    static VendorsCompanion toCompanion(const Vendor& vendor);
};

struct VendorRowMapper {
    static Vendor toModel(const VendorRow& row);
};
