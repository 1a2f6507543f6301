#pragma once

#include "models/product.h"
#include "widgets/record_search_page.h"

class ProductService;
class TerminologyService;

namespace billing {

// The billing screen's product search page: lists the shop's products matching the query (nothing
// for an empty query, only a hint), and closes with the chosen Product, or nothing. Its "Scan
// Barcode" button reads a code through the camera page on narrow layouts and closes with the
// product of that barcode; on the desktop the keyboard-wedge scanner types into the query.
class ProductSearchDelegate : public RecordSearchPage<Product> {
    Q_OBJECT
public:
    ProductSearchDelegate(ProductService& products, TerminologyService& terms, QWidget* parent = nullptr);

    // The badge of a product row, from its formulation.
    static QString formulationSymbol(const QString& formulation);
    static bool isLowStock(const Product& product);

protected:
    void rebuild(const QString& query, quint64 generation) override;
    QVariant rowData(int index, int role) const override;

private:
    void scanBarcode();

    ProductService& m_products;
    QString m_hint;
};

} // namespace billing
