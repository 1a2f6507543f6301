#pragma once

#include "config/app_router.h"

class AppContext;
struct Product;

inline const Route<Product, bool> kProductDetailRoute{QStringLiteral("/products/detail")};
inline const Route<> kProductSuggestionsRoute{QStringLiteral("/product-suggestions")};

// The catalogue's screens: "/products" (the products tab on a page of its own), "/products/detail"
// (opened with the Product to show; without one it is the list again) and "/product-suggestions".
void registerCatalogueRoutes(AppRouter& router, AppContext& context);
