#pragma once

#include <vector>

#include "config/app_router.h"
#include "models/party.h"
#include "screens/purchasing/picker_page.h"

class PurchaseReturnService;

// The return entry's supplier picker: a full page asking for at most 20 suppliers matching the
// query at every change, chosen with the arrows and Enter or a tap. Closes with the chosen
// Supplier, or nothing.
class SupplierReturnSearchDelegate : public PickerPage, public ClosesWith<Supplier> {
    Q_OBJECT
public:
    explicit SupplierReturnSearchDelegate(PurchaseReturnService& returns, QWidget* parent = nullptr);

    const std::vector<Supplier>& results() const { return m_results; }
    bool showsNoMatch() const { return isMessageShown(); }

private:
    void runQuery(const QString& query) override;
    QVariant rowData(int index, int role) const override;
    void chooseRow(int index) override { finish(m_results[size_t(index)]); }

    PurchaseReturnService& m_returns;
    std::vector<Supplier> m_results;
};
