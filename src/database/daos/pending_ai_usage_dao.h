#pragma once

#include "database/daos/dao_base.h"

class PendingAiUsageDao : public DaoBase {
public:
    using DaoBase::DaoBase;
};
