/*
 * Hands out one code at most, judging by the front barcode only: {none, "123"} yields nothing.
 */
#include "devices/barcode_detection_rule.h"

std::optional<QString> BarcodeDetectionRule::offer(const std::vector<DetectedBarcode>& barcodes) {
    if (m_handled || barcodes.empty() || !barcodes.front()) return std::nullopt;
    m_handled = true;
    return barcodes.front();
}
