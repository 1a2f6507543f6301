#pragma once

#include "database/daos/dao_base.h"

class UserDao : public DaoBase {
public:
    using DaoBase::DaoBase;
};
