#pragma once

#include <QString>
#include <functional>
#include <memory>

class QObject;

// One photo from the camera or the gallery (the system's file chooser on the desktop), as the scan
// screens and the chat composer ask for it: scaled to at most kMaxWidth pixels wide and written as a
// JPEG of kJpegQuality into a folder the caller owns (a screen's private temporary folder, removed
// with it). The Qt form lives with the widgets and is installed at start-up; tests install a fake.
class ImagePicker {
public:
    enum class Source { camera, gallery };
    static constexpr int kMaxWidth = 1280;
    static constexpr int kJpegQuality = 80;

    // What one request gave: the path of the image written, or nothing. `failure` says why there is
    // nothing when it was not the user's choice (no camera, an unreadable file); empty when the
    // user cancelled.
    struct Picked {
        QString path;
        QString failure;
        bool picked() const { return !path.isEmpty(); }
        bool cancelled() const { return path.isEmpty() && failure.isEmpty(); }
    };
    using Done = std::function<void(const Picked&)>;

    virtual ~ImagePicker() = default;

    // Asks the user for one image. `done` runs once on the GUI thread, unless `context` is destroyed
    // first, in which case it never runs and nothing is left in `folder`. GUI thread.
    virtual void pickImage(Source source, const QString& folder, QObject* context, Done done) = 0;

    // The picker the screens use: the one installed, or one that answers every request with a
    // failure when none is (a terminal without a window system).
    static std::shared_ptr<ImagePicker> current();
    // Installs `picker` (none: back to the failing one) and gives the one it replaced.
    static std::shared_ptr<ImagePicker> install(std::shared_ptr<ImagePicker> picker);
};
