#pragma once

#include "config/app_router.h"

class AppContext;
struct Product;
struct ProductBatch;
struct PurchaseReturn;
struct PurchaseReturnEdit;
struct Supplier;

// The goods receipt's pickers, each closing with the chosen record.
inline const Route<void, Product> kReceiptProductPickerRoute{QStringLiteral("/purchase-entry/products")};
inline const Route<void, Supplier> kReceiptSupplierPickerRoute{QStringLiteral("/purchase-entry/suppliers")};
// Closes with true after a booking.
inline const Route<void, bool> kAiPurchaseScanRoute{QStringLiteral("/ai-purchase-scan")};
inline const Route<Supplier, Supplier> kSupplierFormRoute{QStringLiteral("/suppliers/add")};
// A receipt's detail; closes with true once the receipt is cancelled.
inline const Route<ProductBatch, bool> kPurchaseDetailRoute{QStringLiteral("/purchases/detail")};
inline const Route<PurchaseReturn, bool> kPurchaseReturnDetailRoute{QStringLiteral("/purchase-returns/detail")};
inline const Route<PurchaseReturnEdit, bool> kCreatePurchaseReturnRoute{QStringLiteral("/purchase-returns/create")};
inline const Route<void, Supplier> kPurchaseReturnSupplierSearchRoute{QStringLiteral("/purchase-returns/create/suppliers")};
// The goods receipt; closes with true once it is booked.
inline const Route<void, bool> kPurchaseEntryRoute{QStringLiteral("/purchase-entry")};
// The barcode scanner page: its title; closes with the code read.
inline const Route<QString, QString> kScanBarcodeRoute{QStringLiteral("/scan-barcode")};

// "/suppliers" (with "/suppliers/add", the supplier form, given a Supplier to edit), "/purchase-entry"
// (the goods receipt, with its product and supplier pickers), "/purchases" (the procurement history,
// with "/purchases/detail" given a ProductBatch) and the barcode scanner page.
void registerPurchasingRoutes(AppRouter& router, AppContext& context);
