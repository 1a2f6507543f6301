#pragma once

#include <QString>
#include <optional>
#include <vector>

// One barcode of a detection: its decoded text, or none when it carries no text.
using DetectedBarcode = std::optional<QString>;

// Which detection of the camera closes the scanner page: the first one whose first barcode has a
// text, once. Detections without a barcode, or whose first barcode has no text, are passed over,
// and everything after the code was taken is ignored.
class BarcodeDetectionRule {
public:
    // The code to return for this detection, or none to go on scanning.
    std::optional<QString> offer(const std::vector<DetectedBarcode>& barcodes);
    bool handled() const { return m_handled; }

private:
    bool m_handled = false;
};
