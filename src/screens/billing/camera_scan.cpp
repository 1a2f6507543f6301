/*
 * Opens the scanner route and filters its answer, so that `scanned` receives only a usable code.
 */
#include "screens/billing/camera_scan.h"

#include <QPointer>
#include <QWidget>

#include "config/app_router.h"

namespace billing {

void scanWithCamera(QWidget* from, std::function<void(const QString& code)> scanned, std::function<void()> failed) {
    AppRouter* router = AppRouter::of(from);
    if (!router || !router->hasRoute(kCameraScanRoute.path)) {
        failed();
        return;
    }
    // The answer comes after this function has returned, when `from` may be deleted; the guard is
    // then null and the code is dropped.
    QPointer<QWidget> guard(from);
    router->push(kCameraScanRoute, QStringLiteral("Scan Barcode"),
                 [guard, scanned = std::move(scanned)](std::optional<QString> code) {
                     if (!guard || !code || code->isEmpty() || *code == QStringLiteral("-1")) return;
                     scanned(*code);
                 });
}

} // namespace billing
