#pragma once

#include "database/daos/dao_base.h"

class ProductSuggestionDao : public DaoBase {
public:
    using DaoBase::DaoBase;
};
