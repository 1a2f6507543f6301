#pragma once

#include <vector>

#include "models/party.h"
#include "screens/billing/billing_search_page.h"

class SupplierService;

// The supplier page a scan screen links a bill's supplier on: the first 50 live suppliers by name
// while the query is empty, else those whose name, phone or GST number matches it (the query as the
// database's pattern). A row shows the GST number, else the phone, else "No identifier". Closes
// with the chosen Supplier, or nothing; a failed search shows as an empty one.
class SupplierScanSearchDelegate : public billing::SearchPage {
    Q_OBJECT
public:
    static constexpr int kLimit = 50;
    static inline const QString kNothing = QStringLiteral("No suppliers matched. Try another name.");

    explicit SupplierScanSearchDelegate(SupplierService& suppliers, QWidget* parent = nullptr);

    const std::vector<Supplier>& results() const { return m_results; }
    static QString subtitleOf(const Supplier& supplier);

protected:
    void rebuild(const QString& query, quint64 generation) override;
    QWidget* buildRow(int index, bool highlighted) override;
    void chooseRow(int index) override;

private:
    SupplierService& m_suppliers;
    std::vector<Supplier> m_results;
};
