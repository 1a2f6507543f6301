#pragma once

#include "screens/ai/scan_search_page.h"

class ProductService;

// The catalogue page a scan screen corrects a line's product on: active products, each with its
// SKU, price and stock. Closes with the chosen Product.
class ProductScanSearchDelegate : public ScanSearchPage<Product> {
    Q_OBJECT
public:
    static inline const QString kNothing = QStringLiteral("No products matched. Try another name.");

    explicit ProductScanSearchDelegate(ProductService& products, QWidget* parent = nullptr);

    // "SKU: … | Price: ₹… | Stock: …".
    static QString subtitleOf(const Product& product);
};
