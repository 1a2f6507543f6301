#pragma once

#include "database/daos/dao_base.h"

class FinancialDao : public DaoBase {
public:
    using DaoBase::DaoBase;
};
