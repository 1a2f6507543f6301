#pragma once

#include "database/tables/return_tables.h"
#include "models/returns.h"

// Sales and purchase returns and their lines, column for column. None of these records carries the
// local row id, so `id` is never written; nullable fields are written even when null, so saving a
// return without a reason clears the stored one. A header's conversion touches no lines.

struct SalesReturnMapper {
    static SalesReturnsCompanion toCompanion(const SalesReturn& salesReturn);
};
struct SalesReturnRowMapper {
    static SalesReturn toModel(const SalesReturnRow& row);
};

struct SalesReturnLineItemMapper {
    static SalesReturnLineItemsCompanion toCompanion(const SalesReturnLineItem& line);
};
struct SalesReturnLineItemRowMapper {
    static SalesReturnLineItem toModel(const SalesReturnLineItemRow& row);
};

struct PurchaseReturnMapper {
    static PurchaseReturnsCompanion toCompanion(const PurchaseReturn& purchaseReturn);
};
struct PurchaseReturnRowMapper {
    static PurchaseReturn toModel(const PurchaseReturnRow& row);
};

struct PurchaseReturnLineItemMapper {
    static PurchaseReturnLineItemsCompanion toCompanion(const PurchaseReturnLineItem& line);
};
struct PurchaseReturnLineItemRowMapper {
    static PurchaseReturnLineItem toModel(const PurchaseReturnLineItemRow& row);
};
