#pragma once

class AppContext;
class AppRouter;

// When the product form opens with its label scan at once (the dashboard's AI shortcut).
struct ProductFormWithAiScan {};

// The product form, "/add-product": opened with a Product it edits that product, with a QString it
// starts a new product of that name, with ProductFormWithAiScan a new product read from its label,
// and with nothing an empty new product. It closes with the stored Product after a save and with
// nothing otherwise. Also the camera barcode page, "/barcode-scanner" (its title as a QString;
// closes with the code as a QString, or nothing).
void registerProductFormRoutes(AppRouter& router, AppContext& context);
