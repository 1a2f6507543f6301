#pragma once

#include "database/daos/dao_base.h"

class ProductDao : public DaoBase {
public:
    using DaoBase::DaoBase;
};
