/*
 * Sets up the shared search page for suppliers by handing it the texts, the two service calls for
 * listing and searching, and the function that writes each row's second line.
 */
#include "screens/ai/supplier_scan_search_delegate.h"

#include "services/purchasing/supplier_service.h"

SupplierScanSearchDelegate::SupplierScanSearchDelegate(SupplierService& suppliers, QWidget* parent)
    : ScanSearchPage({QStringLiteral("Search suppliers by name, phone or GSTIN..."),
                      QStringLiteral("SupplierScanSearch"), QStringLiteral("🏢"), kNothing,
                      firstOrFound(suppliers, &SupplierService::getAllSuppliers, &SupplierService::searchSuppliers),
                      &subtitleOf},
                     parent) {}

QString SupplierScanSearchDelegate::subtitleOf(const Supplier& supplier) {
    // An empty number counts as a missing one, so a blank field never leaves the row without a
    // subtitle.
    if (supplier.gstNumber && !supplier.gstNumber->isEmpty()) return *supplier.gstNumber;
    if (supplier.phone && !supplier.phone->isEmpty()) return *supplier.phone;
    return QStringLiteral("No identifier");
}
