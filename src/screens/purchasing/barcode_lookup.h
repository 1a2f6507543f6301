#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "models/product.h"

class AppRouter;
class ProductService;
class QWidget;

// Opens the camera's barcode scanner over `screen` and looks the scanned code up in the catalogue:
// `scanned` (when given) sees the code first, `found` gets the product, or none when no product
// carries the code, on the screen's thread. A look-up that fails says so in the snack bar instead.
// Nothing is called once the screen is gone or when the scan is left without a code.
void scanProductBarcode(QWidget* screen, AppRouter& router, ProductService& products,
                        std::function<void(const QString& code)> scanned,
                        std::function<void(const std::optional<Product>& product)> found);
