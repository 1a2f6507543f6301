#pragma once

#include "database/daos/dao_base.h"

class AccountingDao : public DaoBase {
public:
    using DaoBase::DaoBase;
};
