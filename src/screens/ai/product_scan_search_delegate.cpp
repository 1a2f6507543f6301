/*
 * Sets up the shared search page for choosing a catalogue product: firstOrFound joins
 * getAllProducts and searchProducts into its source, and subtitleOf describes a product by SKU,
 * price and stock.
 */
#include "screens/ai/product_scan_search_delegate.h"

#include "services/inventory/product_service.h"
#include "utils/number_forms.h"

ProductScanSearchDelegate::ProductScanSearchDelegate(ProductService& products, QWidget* parent)
    : ScanSearchPage({QStringLiteral("Search catalog products..."), QStringLiteral("ProductScanSearch"),
                      QStringLiteral("📦"), kNothing,
                      firstOrFound(products, &ProductService::getAllProducts, &ProductService::searchProducts),
                      &subtitleOf},
                     parent) {}

// A product showing stock 0 is turned down by AiScanScreen::link once chosen.
QString ProductScanSearchDelegate::subtitleOf(const Product& product) {
    return QStringLiteral("SKU: ") + product.sku + QStringLiteral(" | Price: ") +
           NumberForms::screenMoney(product.sellingPrice) + QStringLiteral(" | Stock: ") +
           QString::number(product.totalStock);
}
