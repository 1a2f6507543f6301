/*
 * Registers the purchasing screens with the router: suppliers, goods receipts, purchase history,
 * returns, smart reorder, the AI bill scan and the barcode scanner. Registration builds no screen;
 * it stores factories that the router calls with a request and, on typed routes, an optional
 * argument. The factories reach services through one captured context pointer, so the context has
 * to outlive the router's use of them. Where a detail route gets no record, its factory falls back
 * to the matching list screen. Some routes wrap their screen in a permission check that is part of
 * the factory itself.
 */
#include "screens/purchasing/purchasing_routes.h"

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "providers/purchasing_services.h"
#include "providers/shell_services.h"
#include "services/session/auth_service.h"
#include "screens/ai/ai_purchase_scan_screen.h"
#include "screens/purchasing/add_supplier_screen.h"
#include "screens/purchasing/barcode_scanner_page.h"
#include "screens/purchasing/create_purchase_return_screen.h"
#include "screens/purchasing/product_search_delegate.h"
#include "screens/purchasing/purchase_batch_detail_screen.h"
#include "screens/purchasing/purchases_screen.h"
#include "screens/purchasing/smart_challan_screen.h"
#include "screens/purchasing/purchase_entry_screen.h"
#include "screens/purchasing/purchase_return_detail_screen.h"
#include "screens/purchasing/purchase_returns_screen.h"
#include "screens/purchasing/supplier_return_search_delegate.h"
#include "screens/purchasing/supplier_search_delegate.h"
#include "screens/purchasing/suppliers_screen.h"
#include "widgets/screen_rights.h"
#include "services/session/auth_service.h"
#include "widgets/access_denied_page.h"

namespace {

// Builds the page shown in place of the AI scan. The widget has no parent, so whoever receives it
// from the factory has to take ownership.
QWidget* accessDenied() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("accessDeniedPage"));
    layOutAccessDenied(page, QStringLiteral("You do not have permission to use the AI assistant."), QString());
    return page;
}

// A screen made from the shop's context alone, on a route of its own.
template <class Screen>
void addScreen(AppRouter& router, AppContext* ctx, const QString& path, const QString& parent) {
    // The pointer is copied into the factory, which runs long after this call has returned. Screen
    // must be constructible from an AppContext& alone, so any parent parameter needs a default.
    router.addRoute(path, [ctx](const RouteRequest&) -> QWidget* { return new Screen(*ctx); }, parent);
}

} // namespace

// Each registration names a parent path last: top-level screens hang under "/", while forms,
// details and pickers hang under the screen they belong to. The supplier search of a return, for
// example, sits under the create route, which itself sits under the returns list.
void registerPurchasingRoutes(AppRouter& router, AppContext& context) {
    AppContext* ctx = &context;
    const QString home = QStringLiteral("/");
    const QString suppliers = QStringLiteral("/suppliers");
    const QString receipt = kPurchaseEntryRoute.path;
    addScreen<SuppliersScreen>(router, ctx, suppliers, home);
    router.addRoute(
        kSupplierFormRoute,
        [ctx](const RouteRequest&, const std::optional<Supplier>& editing) -> QWidget* {
            // The services are looked up when the form is opened, not when the route is
            // registered.
            AddSupplierScreen::Services services{ctx->purchasing().suppliers(), ctx->vendors(), ctx->shell().pincode(),
                                                 ctx->auth(), ctx->systemTime()};
            return new AddSupplierScreen(services, editing);
        },
        suppliers);
    addScreen<PurchaseEntryScreen>(router, ctx, receipt, home);
    router.addRoute(
        kReceiptProductPickerRoute,
        [ctx](const RouteRequest&) -> QWidget* {
            return new receipt::ProductSearchDelegate(ctx->inventory().products(), ctx->terminology());
        },
        receipt);
    router.addRoute(
        kReceiptSupplierPickerRoute,
        [ctx](const RouteRequest&) -> QWidget* {
            return new receipt::SupplierSearchDelegate(ctx->purchasing().suppliers());
        },
        receipt);
    const QString purchases = QStringLiteral("/purchases");
    addScreen<PurchasesScreen>(router, ctx, purchases, home);
    // Opened with the batch to show; without one it is the history again.
    router.addRoute(
        kPurchaseDetailRoute,
        [ctx](const RouteRequest&, const std::optional<ProductBatch>& batch) -> QWidget* {
            if (batch) return new PurchaseBatchDetailScreen(*ctx, *batch);
            return new PurchasesScreen(*ctx);
        },
        purchases);
    const QString returns = QStringLiteral("/purchase-returns");
    router.addRoute(returns, screen_rights::gatedScreen<PurchaseReturnsScreen>(context, screen_rights::purchaseReturns),
                    home);
    router.addRoute(
        kPurchaseReturnDetailRoute,
        [ctx](const RouteRequest&, const std::optional<PurchaseReturn>& ret) -> QWidget* {
            // The check wraps both outcomes, so the fallback list needs the same right as the
            // detail. The inner builder holds ret by reference and therefore has to run before
            // this factory returns.
            return screen_rights::gated(ctx->auth(), screen_rights::purchaseReturns, [ctx, &ret]() -> QWidget* {
                if (ret) return new PurchaseReturnDetailScreen(*ctx, *ret);
                return new PurchaseReturnsScreen(*ctx);
            });
        },
        returns);
    // A new return, or the edit of a PurchaseReturnEdit.
    const QString& entry = kCreatePurchaseReturnRoute.path;
    router.addRoute(
        kCreatePurchaseReturnRoute,
        [ctx](const RouteRequest&, const std::optional<PurchaseReturnEdit>& editing) -> QWidget* {
            return new CreatePurchaseReturnScreen(*ctx, editing);
        },
        returns);
    router.addRoute(
        kPurchaseReturnSupplierSearchRoute,
        [ctx](const RouteRequest&) -> QWidget* {
            return new SupplierReturnSearchDelegate(ctx->purchasing().purchaseReturns());
        },
        entry);
    router.addRoute(QStringLiteral("/smart-reorder"),
                    screen_rights::gatedScreen<SmartChallanScreen>(context, screen_rights::smartReorder), home);
    // A supplier's bill from a photo, booked as one goods receipt; closes with true after a booking.
    // It spends the shop's AI uses and lists its suppliers, however it is reached.
    router.addRoute(
        kAiPurchaseScanRoute,
        [ctx](const RouteRequest&) -> QWidget* {
            // The permission is read on each build, so a change of rights counts from the next
            // opening.
            if (!ctx->auth().hasPermission(QStringLiteral("ai_assistant"))) return accessDenied();
            return new AiPurchaseScanScreen(*ctx);
        },
        home);
    router.addRoute(
        kScanBarcodeRoute,
        [](const RouteRequest&, const std::optional<QString>& title) -> QWidget* {
            // Only an absent title gets the default; an empty string passed by the caller is kept
            // as it is.
            return new BarcodeScannerPage(title.value_or(QStringLiteral("Scan Barcode")));
        },
        home);
}
