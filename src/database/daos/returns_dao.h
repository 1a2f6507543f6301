#pragma once

#include "database/daos/dao_base.h"

class ReturnsDao : public DaoBase {
public:
    using DaoBase::DaoBase;
};
