#pragma once

class AppContext;
class AppRouter;

// The catalogue's screens: "/products" (the products tab on a page of its own), "/products/detail"
// (opened with the Product to show; without one it is the list again) and "/product-suggestions".
void registerCatalogueRoutes(AppRouter& router, AppContext& context);
