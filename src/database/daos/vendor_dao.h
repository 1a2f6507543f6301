#pragma once

#include "database/daos/dao_base.h"

class VendorDao : public DaoBase {
public:
    using DaoBase::DaoBase;
};
