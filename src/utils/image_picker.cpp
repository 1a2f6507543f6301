/*
 * Holds the program's one picker in a slot guarded by a mutex, and fills an empty slot with a
 * picker that refuses every request. Callers get a shared pointer, so a picker replaced while a
 * request is being made lives on until its last holder lets go.
 */
#include "utils/image_picker.h"

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QPointer>

namespace {

class NoImagePicker : public ImagePicker {
public:
    void pickImage(Source, const QString&, QObject* context, Done done) override {
        // Answered after the caller's own frame, as every picker answers.
        QPointer<QObject> alive(context);
        QMetaObject::invokeMethod(
            context,
            [alive, done = std::move(done)] {
                if (alive) done(Picked{QString(), QStringLiteral("No image source is available on this terminal.")});
            },
            Qt::QueuedConnection);
    }
};

QMutex& pickerMutex() {
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<ImagePicker>& installedPicker() {
    static std::shared_ptr<ImagePicker> picker;
    return picker;
}

} // namespace

std::shared_ptr<ImagePicker> ImagePicker::current() {
    QMutexLocker lock(&pickerMutex());
    if (!installedPicker()) installedPicker() = std::make_shared<NoImagePicker>();
    return installedPicker();
}

// The result is null when neither install() nor current() had filled the slot before.
std::shared_ptr<ImagePicker> ImagePicker::install(std::shared_ptr<ImagePicker> picker) {
    QMutexLocker lock(&pickerMutex());
    std::shared_ptr<ImagePicker> previous = std::move(installedPicker());
    installedPicker() = std::move(picker);
    return previous;
}
