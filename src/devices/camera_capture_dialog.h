#pragma once

#include <QDialog>
#include <QImage>
#include <memory>

// The camera page of the image picker: the live picture of the rear camera (else the first one),
// "Capture" and "Cancel". Qt Multimedia is touched only when one is made, so nothing of it loads
// before a camera is asked for. Emits exactly one of its three signals, then closes.
class CameraCaptureDialog : public QDialog {
    Q_OBJECT
public:
    explicit CameraCaptureDialog(QWidget* parent = nullptr);
    ~CameraCaptureDialog() override;

    bool hasCamera() const;

Q_SIGNALS:
    void captured(const QImage& image);
    void failed(const QString& reason);
    void cancelled();

protected:
    void reject() override;

private:
    void capture();
    void finish();

    struct Camera;
    std::unique_ptr<Camera> m_camera;
    bool m_finished = false;
};
