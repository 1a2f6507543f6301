#pragma once

#include "database/daos/dao_base.h"

class MiscDao : public DaoBase {
public:
    using DaoBase::DaoBase;
};
