#pragma once

#include <vector>

#include "models/product.h"
#include "screens/billing/billing_search_page.h"

class ProductService;

// The catalogue page a scan screen corrects a line's product on: the first 50 active products by
// name while the query is empty, else those matching it (the query as the database's pattern, so
// "%" and "_" are its wildcards), one row each with the SKU, the price and the stock. Closes with
// the chosen Product, or nothing; a failed search shows as an empty one.
class ProductScanSearchDelegate : public billing::SearchPage {
    Q_OBJECT
public:
    static constexpr int kLimit = 50;
    static inline const QString kNothing = QStringLiteral("No products matched. Try another name.");

    explicit ProductScanSearchDelegate(ProductService& products, QWidget* parent = nullptr);

    const std::vector<Product>& results() const { return m_results; }
    // "SKU: … | Price: ₹… | Stock: …".
    static QString subtitleOf(const Product& product);

protected:
    void rebuild(const QString& query, quint64 generation) override;
    QWidget* buildRow(int index, bool highlighted) override;
    void chooseRow(int index) override;

private:
    ProductService& m_products;
    std::vector<Product> m_results;
};
