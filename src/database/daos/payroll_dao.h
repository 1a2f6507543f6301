#pragma once

#include "database/daos/dao_base.h"

class PayrollDao : public DaoBase {
public:
    using DaoBase::DaoBase;
};
