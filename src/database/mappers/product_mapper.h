#pragma once

#include "database/tables/catalogue_tables.h"
#include "database/tables/stock_tables.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "models/stock_ledger.h"

// Catalogue and stock records to the partial-write records of their tables, and rows back to
// records. None of these records carries the local row id, so `id` is never written.

struct ProductMapper {
    // Leaves out the three shop-taxonomy links (the products access object resolves them from the
    // names) and the description, which lives only in memory. A generic name, HSN code, GST rate,
    // brand, storage conditions or rack location that the record does not hold is left out too:
    // their columns are NOT NULL, so a new row takes the default and a stored row keeps its value.
    // The short name's column takes NULL, so a short name the user cleared is cleared in the row.
    static ProductsCompanion toCompanion(const Product& product);
};

struct ProductRowMapper {
    // Throws AppException when `custom_attributes_json` is not a list of attribute objects; the
    // three shop-taxonomy links and the description are not read.
    static Product toModel(const ProductRow& row);
};

struct ProductBatchMapper {
    // Every column but `id`. A batch whose expiry or manufacturing date has been cleared writes NULL,
    // so saving it over a stored batch clears the stored date.
    static ProductBatchesCompanion toCompanion(const ProductBatch& batch);
};

struct ProductBatchRowMapper {
    static ProductBatch toModel(const ProductBatchRow& row);
};

struct StockLedgerMapper {
    static StockLedgersCompanion toCompanion(const StockLedger& entry);
};

struct DamageRecordMapper {
    static DamageRecordsCompanion toCompanion(const DamageRecord& record);
};

struct DamageRecordRowMapper {
    static DamageRecord toModel(const DamageRecordRow& row);
};

struct ExpiryAlertMapper {
    static ExpiryAlertsCompanion toCompanion(const ExpiryAlert& alert);
};

struct ExpiryAlertRowMapper {
    static ExpiryAlert toModel(const ExpiryAlertRow& row);
};
