/*
 * Turns a camera frame into a grayscale image and lists the barcodes ZXing finds in it.
 */
#include "devices/barcode_image_decoder.h"

// ZX_USE_UTF8 (set for the UI library) makes a result's text UTF-8.
#include <ZXing/ReadBarcode.h>

std::vector<DetectedBarcode> BarcodeImageDecoder::decode(const QImage& frame) {
    if (frame.isNull()) return {};
    const QImage gray = frame.convertToFormat(QImage::Format_Grayscale8);
    // The view points into gray's pixels without copying them, so gray must outlive the
    // ReadBarcodes call. QImage pads rows to 4 bytes, so a width of 641 has a stride of 644.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    std::vector<DetectedBarcode> found;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid()) continue;
        const QByteArray utf8 = QByteArray::fromStdString(result.text());
        if (result.contentType() == ZXing::ContentType::Binary || utf8.isEmpty())
            found.emplace_back(std::nullopt);
        else
            found.emplace_back(QString::fromUtf8(utf8));
    }
    return found;
}
