#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "config/app_router.h"
#include "devices/barcode_detection_rule.h"

class QCamera;
class QLabel;
class QMediaCaptureSession;
class QToolButton;
class QVideoFrame;
class QVideoSink;

// The camera barcode page of the narrow layouts: a full page that shows the camera with a square to
// aim at, reads one barcode and closes with its text as a QString. Going back closes it with no
// result. The camera lives exactly as long as the page. Without a camera the page shows an empty
// preview and closes only by going back.
class BarcodeScannerWidget : public QWidget, public ClosesWith<QString> {
    Q_OBJECT
public:
    static constexpr int kFrameSide = 250;
    static inline const QString kHint = QStringLiteral("Center the barcode within the box");

    // `useCamera` false keeps the camera off (a page fed detections by hand).
    explicit BarcodeScannerWidget(const QString& title, bool useCamera = true, QWidget* parent = nullptr);
    ~BarcodeScannerWidget() override;

    // One detection of the preview: the barcodes found in a frame, in the decoder's order.
    void handleDetection(const std::vector<DetectedBarcode>& barcodes);

    bool hasCamera() const { return m_camera != nullptr; }
    bool torchOn() const;
    bool usingFrontCamera() const;
    QToolButton* torchButton() const { return m_torch; }
    QToolButton* cameraButton() const { return m_switch; }
    QLabel* titleLabel() const { return m_title; }

private:
    void startCamera(bool front);
    void onFrame(const QVideoFrame& frame);
    void toggleTorch();
    void switchCamera();
    void refreshButtons();
    void close(const std::optional<QString>& code);

    QLabel* m_title = nullptr;
    QToolButton* m_torch = nullptr;
    QToolButton* m_switch = nullptr;
    QWidget* m_preview = nullptr;
    std::unique_ptr<QMediaCaptureSession> m_session;
    QCamera* m_camera = nullptr;
    QVideoSink* m_sink = nullptr;
    QImage m_lastFrame;
    bool m_decoding = false;
    BarcodeDetectionRule m_rule;
};
