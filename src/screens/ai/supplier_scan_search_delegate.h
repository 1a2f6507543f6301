#pragma once

#include "screens/ai/scan_search_page.h"

class SupplierService;

// The supplier page a scan screen links a bill's supplier on: live suppliers, found by name, phone
// or GST number. A row shows the GST number, else the phone, else "No identifier". Closes with the
// chosen Supplier.
class SupplierScanSearchDelegate : public ScanSearchPage<Supplier> {
    Q_OBJECT
public:
    static inline const QString kNothing = QStringLiteral("No suppliers matched. Try another name.");

    explicit SupplierScanSearchDelegate(SupplierService& suppliers, QWidget* parent = nullptr);

    static QString subtitleOf(const Supplier& supplier);
};
