#pragma once

#include <vector>

#include "config/app_router.h"
#include "models/party.h"
#include "screens/purchasing/picker_page.h"

class SupplierService;

namespace receipt {

// The goods receipt's supplier picker: a full page whose list follows the query at every change
// (the first 50 suppliers by name for an empty one), chosen with the arrows and Enter or a tap.
// Closes with the chosen Supplier, or nothing.
class SupplierSearchDelegate : public PickerPage, public ClosesWith<Supplier> {
    Q_OBJECT
public:
    explicit SupplierSearchDelegate(SupplierService& suppliers, QWidget* parent = nullptr);

    const std::vector<Supplier>& results() const { return m_results; }
    // The empty view's title, shown when the list is not.
    QString emptyTitle() const { return messageTitle(); }

private:
    void runQuery(const QString& query) override;
    QVariant rowData(int index, int role) const override;
    void chooseRow(int index) override { finish(m_results[size_t(index)]); }
    void registerNew();

    SupplierService& m_suppliers;
    std::vector<Supplier> m_results;
};

} // namespace receipt
