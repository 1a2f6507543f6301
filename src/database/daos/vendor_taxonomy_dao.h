#pragma once

#include "database/daos/dao_base.h"

class VendorTaxonomyDao : public DaoBase {
public:
    using DaoBase::DaoBase;
};
