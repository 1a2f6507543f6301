#pragma once

#include "database/daos/dao_base.h"

class StaffDao : public DaoBase {
public:
    using DaoBase::DaoBase;
};
