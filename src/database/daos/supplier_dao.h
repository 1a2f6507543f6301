#pragma once

#include "database/daos/dao_base.h"

class SupplierDao : public DaoBase {
public:
    using DaoBase::DaoBase;
};
