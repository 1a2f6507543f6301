#pragma once

#include <QString>
#include <functional>

#include "screens/purchasing/purchasing_routes.h"

class QWidget;

namespace billing {

// The route of the camera scanner page. It closes with the code it read, or with nothing when the
// cashier leaves it.
inline const auto& kCameraScanRoute = kScanBarcodeRoute;

// Opens the camera page over `from` and hands the code read to `scanned`. Leaving the page, an
// empty code and the scanner's "-1" end silently; a page that cannot be opened calls `failed`. Nothing is called once `from` is gone.
void scanWithCamera(QWidget* from, std::function<void(const QString& code)> scanned, std::function<void()> failed);

} // namespace billing
