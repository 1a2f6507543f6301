/*
 * Shows the camera's picture as a page, looks for a barcode in its frames and closes with the
 * first code the detection rule accepts. Frames arrive from the video sink in onFrame, which
 * stores each one for the preview and gives one at a time to the decoder through runAsync; the
 * result goes on to handleDetection and from there to close. The preview paints straight from
 * m_lastFrame, m_decoding keeps a second decode from starting, and m_rule stops all frame handling
 * once a code is taken.
 */
#include "devices/barcode_scanner_widget.h"

#include <QCamera>
#include <QCameraDevice>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

#include "config/app_router.h"
#include "devices/barcode_image_decoder.h"
#include "widgets/run_async.h"

namespace {

// The camera's picture scaled to cover the page, with the square to aim at and the hint above the
// bottom edge.
class ScannerPreview : public QWidget {
public:
    // Keeps a pointer to the page's m_lastFrame, not a copy, so a repaint shows whatever frame is
    // stored there at that moment.
    ScannerPreview(const QImage* frame, QWidget* parent) : QWidget(parent), m_frame(frame) {
        setObjectName(QStringLiteral("scannerPreview"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::black);
        if (!m_frame->isNull()) {
            // Expanding fills the page and lets the surplus hang over equally on both sides: a
            // 1280x720 frame on a 400x800 page becomes 1422x800 and is drawn from x = -511.
            const QSize covered = m_frame->size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(QPoint((width() - covered.width()) / 2, (height() - covered.height()) / 2), covered);
            p.drawImage(target, *m_frame);
        }
        const int side = BarcodeScannerWidget::kFrameSide;
        const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(square, 12, 12);

        QFont font = p.font();
        font.setPointSize(11);
        p.setFont(font);
        const QFontMetrics metrics(font);
        const QString hint = BarcodeScannerWidget::kHint;
        // The box is the hint's own size plus 12 pixels left and right and 6 above and below; its
        // lower edge sits 100 pixels above the page's bottom.
        const QRect text = metrics.boundingRect(hint).adjusted(-12, -6, 12, 6);
        const QRect box(QPoint((width() - text.width()) / 2, height() - 100 - text.height()), text.size());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 140));
        p.drawRoundedRect(box, 8, 8);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, hint);
    }

private:
    const QImage* m_frame;
};

} // namespace

BarcodeScannerWidget::BarcodeScannerWidget(const QString& title, bool useCamera, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BarcodeScannerWidget"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("scannerAppBar"));
    bar->setStyleSheet(QStringLiteral("#scannerAppBar { background: #111827; } QLabel { color: white; }"
                                      "QToolButton { color: white; border: none; font-size: 24px; }"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 6, 8, 6);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("scannerBack"));
    back->setText(QStringLiteral("←"));
    back->setToolTip(QStringLiteral("Back"));
    m_title = new QLabel(title, bar);
    m_title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    m_torch = new QToolButton(bar);
    m_torch->setObjectName(QStringLiteral("torchButton"));
    m_torch->setIconSize(QSize(32, 32));
    m_switch = new QToolButton(bar);
    m_switch->setObjectName(QStringLiteral("cameraButton"));
    m_switch->setIconSize(QSize(32, 32));
    barLayout->addWidget(back);
    barLayout->addWidget(m_title, 1);
    barLayout->addWidget(m_torch);
    barLayout->addWidget(m_switch);
    outer->addWidget(bar);

    m_preview = new ScannerPreview(&m_lastFrame, this);
    outer->addWidget(m_preview, 1);

    connect(back, &QToolButton::clicked, this, [this] { close(std::nullopt); });
    connect(m_torch, &QToolButton::clicked, this, &BarcodeScannerWidget::toggleTorch);
    connect(m_switch, &QToolButton::clicked, this, &BarcodeScannerWidget::switchCamera);

    // With the camera off or absent, m_camera stays null and the torch and camera buttons do
    // nothing. They get their symbols from refreshButtons alone, so it must run in that case too.
    if (useCamera) startCamera(false);
    refreshButtons();
}

BarcodeScannerWidget::~BarcodeScannerWidget() {
    // The camera is released with the page.
    if (m_camera) m_camera->stop();
}

void BarcodeScannerWidget::startCamera(bool front) {
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    if (devices.isEmpty()) return;
    QCameraDevice chosen = devices.front();
    // A camera that reports no position counts as not front, so a plain webcam matches a request
    // for the rear one. When nothing matches, the first device listed is used.
    for (const QCameraDevice& d : devices)
        if ((d.position() == QCameraDevice::FrontFace) == front) {
            chosen = d;
            break;
        }
    // The session and sink are made once and kept across camera switches. Connecting the sink on
    // each call would run onFrame several times per frame.
    if (!m_session) {
        m_session = std::make_unique<QMediaCaptureSession>();
        m_sink = new QVideoSink(this);
        m_session->setVideoSink(m_sink);
        connect(m_sink, &QVideoSink::videoFrameChanged, this, &BarcodeScannerWidget::onFrame);
    }
    // The old camera is deleted only when control returns to the event loop, by which time the
    // session already holds the new one.
    if (m_camera) {
        m_camera->stop();
        m_camera->deleteLater();
    }
    m_camera = new QCamera(chosen, this);
    connect(m_camera, &QCamera::torchModeChanged, this, &BarcodeScannerWidget::refreshButtons);
    connect(m_camera, &QCamera::activeChanged, this, &BarcodeScannerWidget::refreshButtons);
    m_session->setCamera(m_camera);
    m_camera->start();
}

// After a code is taken, later frames are dropped and the preview keeps the last picture.
void BarcodeScannerWidget::onFrame(const QVideoFrame& frame) {
    if (m_rule.handled()) return;
    m_lastFrame = frame.toImage();
    m_preview->update();
    // One frame is decoded at a time; the frames that come meanwhile are only shown.
    if (m_decoding || m_lastFrame.isNull()) return;
    m_decoding = true;
    // The job holds its own QImage, so a newer frame assigned to m_lastFrame meanwhile does not
    // change the picture being decoded.
    const QImage image = m_lastFrame;
    runAsync(
        this, [image] { return BarcodeImageDecoder::decode(image); },
        [this](AsyncResult<std::vector<DetectedBarcode>> result) {
            // Cleared on failure as well; otherwise one failed decode would end the scanning while
            // the preview went on.
            m_decoding = false;
            if (result.ok()) handleDetection(*result.value);
        });
}

// The rule gives a code once at most, so a detection can close the page only once; one without a
// usable code leaves it open.
void BarcodeScannerWidget::handleDetection(const std::vector<DetectedBarcode>& barcodes) {
    if (const std::optional<QString> code = m_rule.offer(barcodes)) close(code);
}

// A code finishes the page with that text as its result. Without one the router is asked to pop
// the page, and nothing happens where no router is found.
void BarcodeScannerWidget::close(const std::optional<QString>& code) {
    if (code) {
        finish(*code);
    } else if (AppRouter* router = AppRouter::of(this)) {
        router->maybePop();
    }
}

bool BarcodeScannerWidget::torchOn() const { return m_camera && m_camera->torchMode() == QCamera::TorchOn; }

bool BarcodeScannerWidget::usingFrontCamera() const {
    return m_camera && m_camera->cameraDevice().position() == QCameraDevice::FrontFace;
}

// A torch mode the camera does not support is not requested, and the button goes on showing the
// real state.
void BarcodeScannerWidget::toggleTorch() {
    if (!m_camera) return;
    const QCamera::TorchMode next = torchOn() ? QCamera::TorchOff : QCamera::TorchOn;
    if (m_camera->isTorchModeSupported(next)) m_camera->setTorchMode(next);
    refreshButtons();
}

// On a device with a single camera this starts that same camera again, since startCamera falls
// back to the first one listed.
void BarcodeScannerWidget::switchCamera() {
    if (!m_camera) return;
    startCamera(!usingFrontCamera());
    refreshButtons();
}

// Reads the state from the camera instead of keeping flags, so it has to run after every change.
// The camera's own torch and active signals call it too, which covers changes that arrive late.
void BarcodeScannerWidget::refreshButtons() {
    const bool lit = torchOn();
    m_torch->setText(lit ? QStringLiteral("⚡") : QStringLiteral("⚡̸"));
    m_torch->setStyleSheet(lit ? QStringLiteral("color: #facc15;") : QStringLiteral("color: #9ca3af;"));
    m_torch->setToolTip(lit ? QStringLiteral("Torch on") : QStringLiteral("Torch off"));
    const bool front = usingFrontCamera();
    m_switch->setText(front ? QStringLiteral("🤳") : QStringLiteral("📷"));
    m_switch->setToolTip(front ? QStringLiteral("Front camera") : QStringLiteral("Rear camera"));
}
