/*
 * Chains the scanner route to a catalogue look-up. The route's answer is filtered first, then
 * handed to `scanned`, then looked up through runAsync, whose callback passes the product on to
 * `found` or shows a message.
 */
#include "screens/purchasing/barcode_lookup.h"

#include <QPointer>
#include <QWidget>

#include "config/app_router.h"
#include "screens/purchasing/purchasing_routes.h"
#include "services/inventory/product_service.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"

void scanProductBarcode(QWidget* screen, AppRouter& router, ProductService& products,
                        std::function<void(const QString& code)> scanned,
                        std::function<void(const std::optional<Product>& product)> found) {
    // The pointer turns null if the screen is destroyed while the scanner is open. The service is
    // held as a plain pointer, so it must outlive the look-up.
    QPointer<QWidget> self(screen);
    ProductService* service = &products;
    router.push(kScanBarcodeRoute, QStringLiteral("Scan Barcode"),
                [self, service, scanned, found](std::optional<QString> code) {
                    // The scanner answers "-1" when it was closed without reading a code.
                    if (!self || !code || code->isEmpty() || *code == QStringLiteral("-1")) return;
                    const QString barcode = *code;
                    // `scanned` may be empty, but `found` is called without such a test and must
                    // be set.
                    if (scanned) scanned(barcode);
                    runAsync(
                        self.data(), [service, barcode] { return service->getProductByBarcode(barcode); },
                        [self, found](AsyncResult<std::optional<Product>> result) {
                            if (!result.ok()) {
                                SnackBar::show(self, QStringLiteral("Failed to access camera."), SnackBar::Kind::info);
                                return;
                            }
                            found(*result.value);
                        });
                });
}
