#pragma once

#include "config/app_router.h"
#include "screens/catalogue/add_product_screen.h"

class AppContext;

// The product form, "/add-product": opened with the product it edits, or with the name a new
// product starts with, or with its label scan at once (the dashboard's AI shortcut); with nothing
// an empty new product. It closes with the stored Product after a save and with
// nothing otherwise. Also the camera barcode page, "/barcode-scanner" (its title as a QString;
// closes with the code as a QString, or nothing).
inline const Route<AddProductScreen::Opening, Product> kAddProductRoute{QStringLiteral("/add-product")};

void registerProductFormRoutes(AppRouter& router, AppContext& context);
