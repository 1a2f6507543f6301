#pragma once

#include "database/daos/dao_base.h"

class UnreconciledTransactionDao : public DaoBase {
public:
    using DaoBase::DaoBase;
};
