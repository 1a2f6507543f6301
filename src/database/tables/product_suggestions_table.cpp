/*
 * Defines the product suggestions table from its column list and the function that builds the key
 * under which repeated requests meet.
 */
#include "database/tables/product_suggestions_table.h"

#include "database/core/table_impl.h"

// Only vendor scoping is set: no business key or index is named, so duplicate active rows are the
// writer's concern.
QUARNO_DEFINE_TABLE(ProductSuggestionsTable, ProductSuggestionRow, ProductSuggestionsCompanion, "ProductSuggestions",
                    "product_suggestions", QUARNO_COLUMNS_PRODUCT_SUGGESTIONS, TableTraits{.vendorScoped = true})

QString normalizeSuggestionName(const QString& name) { return name.toLower().trimmed(); }
