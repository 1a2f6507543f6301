#pragma once

#include "database/daos/dao_base.h"

class ExpensesDao : public DaoBase {
public:
    using DaoBase::DaoBase;
};
