#pragma once

#include "database/daos/dao_base.h"

class CustomerDao : public DaoBase {
public:
    using DaoBase::DaoBase;
};
