#pragma once

#include "database/daos/dao_base.h"

class InvoiceDao : public DaoBase {
public:
    using DaoBase::DaoBase;
};
