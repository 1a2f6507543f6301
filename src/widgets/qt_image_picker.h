#pragma once

#include <QString>

#include "utils/image_picker.h"

class QImage;

// The image picker on the desktop: the system's file chooser filtered to images for the gallery,
// and the camera page (Qt Multimedia, loaded only when the camera is asked for; rear camera
// preferred) where a camera exists. The picked image is scaled and written off the GUI thread.
class QtImagePicker : public ImagePicker {
public:
    void pickImage(Source source, const QString& folder, QObject* context, Done done) override;

    // The image scaled to at most kMaxWidth pixels wide (kept as it is when narrower), written as a
    // new JPEG of kJpegQuality in `folder`; gives its path, which ends in ".jpg". Any thread.
    // Throws an AppException when the image is empty or cannot be written.
    static QString writeScaledJpeg(const QImage& image, const QString& folder);
    // The same for an image file (turned upright as its orientation tag says). Throws an
    // AppException when the file is not an image that can be read.
    static QString writeScaledCopy(const QString& sourcePath, const QString& folder);
    // The file chooser's filter: the photo formats among jpg, jpeg, png, webp, bmp, heic and heif
    // that this build can read.
    static QString galleryFilter();

private:
    void pickFromGallery(const QString& folder, QObject* context, Done done);
    void pickFromCamera(const QString& folder, QObject* context, Done done);
};
