#pragma once

#include <vector>

#include "config/app_router.h"
#include "models/product.h"
#include "widgets/billing_search_page.h"

class ProductService;
class TerminologyService;

// The product search page of a loss entry: the first 20 active products by name for an empty query,
// else the products matching the query as typed (20 at most); closes with the chosen Product, or
// nothing. Each row shows the product's generic name and stock.
class LossEntrySearchDelegate : public billing::SearchPage, public ClosesWith<Product> {
    Q_OBJECT
public:
    static constexpr int kLimit = 20;

    LossEntrySearchDelegate(ProductService& products, TerminologyService& terms, QWidget* parent = nullptr);

    const std::vector<Product>& results() const { return m_results; }
    // "<generic name> • Stock: <total stock> <unit>", the generic part empty when there is none.
    static QString subtitle(const Product& product);

protected:
    void rebuild(const QString& query, quint64 generation) override;
    QVariant rowData(int index, int role) const override;
    void chooseRow(int index) override;

private:
    ProductService& m_products;
    QString m_none;
    std::vector<Product> m_results;
};
