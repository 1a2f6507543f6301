/*
 * Tests barcode scanning in three layers without a camera. The detection rule is fed lists of
 * optional texts, the image decoder gets barcodes drawn in memory, and the scanner page is opened
 * through a real router and given detections by hand. The page tests watch the result callback
 * passed to the router, because closing the page with a code is its visible outcome.
 */
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QToolButton>
#include <QTest>
#include <QVBoxLayout>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <gtest/gtest.h>

#include "config/app_router.h"
#include "devices/barcode_detection_rule.h"
#include "devices/barcode_image_decoder.h"
#include "devices/barcode_scanner_widget.h"

namespace {

// The rule looks only at the first entry of a detection: an empty first text yields nothing even
// though "B" follows, and leaves the rule open. Once "A" is accepted, handled turns true and a
// later "C" is dropped.
TEST(BarcodeDetectionRule, TheFirstBarcodeWithATextClosesOnceAndEverythingAfterIsIgnored) {
    BarcodeDetectionRule rule;
    EXPECT_EQ(rule.offer({}), std::nullopt);                                  // no barcode
    EXPECT_EQ(rule.offer({std::nullopt, QStringLiteral("B")}), std::nullopt); // the first has no text
    EXPECT_FALSE(rule.handled());
    EXPECT_EQ(rule.offer({QStringLiteral("A"), QStringLiteral("B")}), std::optional<QString>(QStringLiteral("A")));
    EXPECT_TRUE(rule.handled());
    EXPECT_EQ(rule.offer({QStringLiteral("C")}), std::nullopt);
}

// The pixels of a generated barcode, with a quiet zone, as a camera frame would hold them.
QImage barcodeImage(ZXing::BarcodeFormat format, const std::string& contents, int width, int height) {
    // The image takes its size from the matrix, not from the requested width and height, because
    // the encoder may return a larger one.
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(format).setMargin(20).encode(contents, width, height);
    QImage image(matrix.width(), matrix.height(), QImage::Format_RGB32);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            image.setPixel(x, y, matrix.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

// The last digit is a checksum, so the text cannot be changed freely. In 400638133393 the odd
// places sum to 20 and the even ones to 23; 20 + 3 * 23 = 89, and 1 more reaches the next multiple
// of ten.
TEST(BarcodeImageDecoder, AGeneratedEan13DecodesToItsDigits) {
    const QImage image = barcodeImage(ZXing::BarcodeFormat::EAN13, "4006381333931", 400, 160);
    const std::vector<DetectedBarcode> found = BarcodeImageDecoder::decode(image);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front(), std::optional<QString>(QStringLiteral("4006381333931")));
    // In colour and upside down it is still found.
    EXPECT_EQ(BarcodeImageDecoder::decode(image.mirrored(true, true).convertToFormat(QImage::Format_ARGB32)).size(),
              1u);
}

TEST(BarcodeImageDecoder, AFrameWithoutABarcodeFindsNothing) {
    QImage blank(320, 240, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(BarcodeImageDecoder::decode(blank).empty());
    // A null image, which has no pixels at all, has to be accepted and give no result as well.
    EXPECT_TRUE(BarcodeImageDecoder::decode(QImage()).empty());
}

// The page over a plain home page, fed detections by hand (no camera).
class ScannerPage : public ::testing::Test {
protected:
    void SetUp() override {
        router = std::make_unique<AppRouter>(RedirectRule{});
        router->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* { return new QWidget; });
        // The page's title is its argument.
        const Route<QString, QString> scan{QStringLiteral("/scan")};
        router->addRoute(
            scan,
            [](const RouteRequest&, const std::optional<QString>& title) -> QWidget* {
                return new BarcodeScannerWidget(title.value_or(QString()), false);
            },
            QStringLiteral("/"));
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(router->view());
        window->resize(400, 700);
        window->show();
        router->go(QStringLiteral("/"));
        // The callback counts closings as well as keeping the result, because an empty popped
        // could mean either "closed without a code" or "not closed yet".
        router->push(scan, QStringLiteral("Scan Barcode"), [this](std::optional<QString> result) {
            ++pops;
            popped = result;
        });
        page = qobject_cast<BarcodeScannerWidget*>(router->currentScreen());
        ASSERT_NE(page, nullptr);
    }

    // Members are destroyed in reverse order, so the window, together with the router view that
    // its layout made its child, goes before the router.
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    // Not owned by the fixture; after the page closes this pointer may no longer be valid.
    BarcodeScannerWidget* page = nullptr;
    std::optional<QString> popped;
    int pops = 0;
};

TEST_F(ScannerPage, ClosesWithTheFirstCodeOfTheFirstDetectionThatHasOne) {
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("Scan Barcode"));
    // Turns null if closing deletes the page, so the third detection is sent only to a page that
    // still exists.
    QPointer<BarcodeScannerWidget> alive(page);
    page->handleDetection({});
    page->handleDetection({std::nullopt});
    EXPECT_EQ(pops, 0);
    page->handleDetection({QStringLiteral("A"), QStringLiteral("B")});
    if (alive) page->handleDetection({QStringLiteral("C")});
    // Lets queued work run first, so that a second closing posted to the event loop would be
    // counted too.
    QApplication::processEvents();
    EXPECT_EQ(pops, 1);
    EXPECT_EQ(popped, std::optional<QString>(QStringLiteral("A")));
    EXPECT_EQ(router->depth(), 1);
}

TEST_F(ScannerPage, GoingBackClosesWithNoResult) {
    // The button is found by its object name, so renaming it in the widget breaks this lookup.
    auto* back = page->findChild<QToolButton*>(QStringLiteral("scannerBack"));
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_EQ(pops, 1);
    EXPECT_FALSE(popped.has_value());
    EXPECT_FALSE(page == router->currentScreen());
}

} // namespace
