#pragma once

#include <vector>

#include "config/app_router.h"
#include "models/product.h"
#include "screens/purchasing/picker_page.h"

class ProductService;
class TerminologyService;

namespace receipt {

// The goods receipt's product picker: a full page whose list follows the query at every change
// (nothing for an empty query, only a hint), chosen with the arrows and Enter or a tap. Closes with
// the chosen Product, or nothing.
class ProductSearchDelegate : public PickerPage, public ClosesWith<Product> {
    Q_OBJECT
public:
    ProductSearchDelegate(ProductService& products, TerminologyService& terms, QWidget* parent = nullptr);

    const std::vector<Product>& results() const { return m_results; }
    // The text of the view shown in place of the list (the hint, no results, an error).
    QString messageText() const;

private:
    void runQuery(const QString& query) override;
    QVariant rowData(int index, int role) const override;
    void chooseRow(int index) override { finish(m_results[size_t(index)]); }
    void scanBarcode();

    ProductService& m_products;
    TerminologyService& m_terms;
    std::vector<Product> m_results;
};

} // namespace receipt
