#pragma once

#include "database/daos/dao_base.h"

class ChallanDao : public DaoBase {
public:
    using DaoBase::DaoBase;
};
