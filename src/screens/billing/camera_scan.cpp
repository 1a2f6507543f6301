#include "screens/billing/camera_scan.h"

#include <QPointer>
#include <QWidget>
#include <exception>

#include "config/app_router.h"

namespace billing {

void scanWithCamera(QWidget* from, std::function<void(const QString& code)> scanned, std::function<void()> failed) {
    AppRouter* router = AppRouter::of(from);
    if (!router || !router->hasRoute(kCameraScanRoute.path)) {
        failed();
        return;
    }
    QPointer<QWidget> guard(from);
    // Besides the code, the page may close with the failure that stopped it: both are looked for.
    router->push(RouteTarget(kCameraScanRoute, QStringLiteral("Scan Barcode")),
                 [guard, scanned = std::move(scanned), failed = std::move(failed)](const std::any& result) {
                     if (!guard) return;
                     if (std::any_cast<std::exception_ptr>(&result)) return failed();
                     const auto* code = std::any_cast<QString>(&result);
                     if (!code || code->isEmpty() || *code == QStringLiteral("-1")) return;
                     scanned(*code);
                 });
}

} // namespace billing
