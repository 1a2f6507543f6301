#pragma once

#include <QImage>
#include <vector>

#include "devices/barcode_detection_rule.h"

// Finds the barcodes of every format the decoder knows in one camera frame. A barcode whose content
// is binary, or empty, is reported without a text.
class BarcodeImageDecoder {
public:
    static std::vector<DetectedBarcode> decode(const QImage& frame);
};
