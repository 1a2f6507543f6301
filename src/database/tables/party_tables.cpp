/*
 * Builds the customers and suppliers tables from the header's column lists, and adds the traits a
 * column list does not carry: the business key, the vendor scope and, for customers, an index.
 */
#include "database/tables/party_tables.h"

#include "database/core/table_impl.h"

// In the index the user comes before the time, so one user's customers lie together in order of
// creation and a period is a single contiguous range among them.
QUARNO_DEFINE_TABLE(CustomersTable, CustomerRow, CustomersCompanion, "Customers", "customers", QUARNO_COLUMNS_CUSTOMERS,
                    TableTraits{.businessKey = {CustomerRow::Columns::customerId},
                                .vendorScoped = true,
                                // The audit counts the customers each user registered in a period.
                                .indexes = {{CustomerRow::Columns::createdBy, CustomerRow::Columns::createdAt}}})

QUARNO_DEFINE_TABLE(SuppliersTable, SupplierRow, SuppliersCompanion, "Suppliers", "suppliers", QUARNO_COLUMNS_SUPPLIERS,
                    TableTraits{.businessKey = {SupplierRow::Columns::supplierId}, .vendorScoped = true})
