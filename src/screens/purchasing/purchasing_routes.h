#pragma once

class AppContext;
class AppRouter;

// "/suppliers" (with "/suppliers/add", the supplier form, given a Supplier to edit), "/purchase-entry"
// (the goods receipt, with its product and supplier pickers), "/purchases" (the procurement history,
// with "/purchases/detail" given a ProductBatch) and the barcode scanner page.
void registerPurchasingRoutes(AppRouter& router, AppContext& context);
