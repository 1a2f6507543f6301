/*
 * Shows a live camera view in a dialog and takes one photo with it. The constructor wires camera,
 * image capture and view into one session; capture() then asks for a picture, which comes back
 * later through a signal. The dialog ends by one of the signals captured, failed or cancelled, and
 * m_finished, shared by all three paths, lets only the first of them through.
 */
#include "devices/camera_capture_dialog.h"

#include <QCamera>
#include <QCameraDevice>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoWidget>

// The camera and capture objects are children of the dialog and stay null when no device was
// found; the session belongs to this struct.
struct CameraCaptureDialog::Camera {
    QCamera* camera = nullptr;
    QImageCapture* capture = nullptr;
    QMediaCaptureSession session;
};

CameraCaptureDialog::CameraCaptureDialog(QWidget* parent) : QDialog(parent), m_camera(std::make_unique<Camera>()) {
    setObjectName(QStringLiteral("CameraCaptureDialog"));
    setWindowTitle(QStringLiteral("Capture Camera"));
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    // The dialog then stays without view and buttons, and hasCamera() answers false.
    if (devices.isEmpty()) return;
    // A back-facing camera wins over the system default, and the first device listed is the last
    // resort.
    QCameraDevice chosen = QMediaDevices::defaultVideoInput();
    for (const QCameraDevice& d : devices)
        if (d.position() == QCameraDevice::BackFace) {
            chosen = d;
            break;
        }
    if (chosen.isNull()) chosen = devices.front();

    auto* layout = new QVBoxLayout(this);
    auto* view = new QVideoWidget(this);
    view->setMinimumSize(480, 360);
    layout->addWidget(view, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* take = new QPushButton(QStringLiteral("Capture"), this);
    take->setObjectName(QStringLiteral("captureButton"));
    take->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(take);
    layout->addLayout(buttons);

    m_camera->camera = new QCamera(chosen, this);
    m_camera->capture = new QImageCapture(this);
    m_camera->session.setCamera(m_camera->camera);
    m_camera->session.setImageCapture(m_camera->capture);
    m_camera->session.setVideoOutput(view);
    connect(cancel, &QPushButton::clicked, this, &CameraCaptureDialog::reject);
    connect(take, &QPushButton::clicked, this, &CameraCaptureDialog::capture);
    connect(m_camera->capture, &QImageCapture::imageCaptured, this, [this](int, const QImage& image) {
        if (m_finished) return;
        // Set before the signal, so that a slot which rejects the dialog does not cause a
        // cancelled signal as well.
        m_finished = true;
        Q_EMIT captured(image);
        finish();
    });
    // One fault may be reported by both the capture and the camera; only the first report counts.
    const auto broken = [this] {
        if (m_finished) return;
        m_finished = true;
        Q_EMIT failed(QStringLiteral("The camera could not take the photo."));
        finish();
    };
    connect(m_camera->capture, &QImageCapture::errorOccurred, this, broken);
    connect(m_camera->camera, &QCamera::errorOccurred, this, broken);
    m_camera->camera->start();
}

CameraCaptureDialog::~CameraCaptureDialog() {
    if (m_camera->camera) m_camera->camera->stop();
}

bool CameraCaptureDialog::hasCamera() const { return m_camera->camera != nullptr; }

// A press before the camera is ready is ignored and the dialog stays open.
void CameraCaptureDialog::capture() {
    if (m_camera->capture && m_camera->capture->isReadyForCapture()) m_camera->capture->capture();
}

// Escape and the window's close button also end up here.
void CameraCaptureDialog::reject() {
    if (!m_finished) {
        m_finished = true;
        Q_EMIT cancelled();
    }
    QDialog::reject();
}

// Runs after a failure too, so an accepted dialog does not prove a photo; the signal tells which
// it was.
void CameraCaptureDialog::finish() {
    if (m_camera->camera) m_camera->camera->stop();
    QDialog::accept();
}
