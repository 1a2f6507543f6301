#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "utils/image_picker.h"

// A picker that answers after the caller's frame with the path it is given (a shipped sample),
// with a failure, or as a cancel when it has neither, and notes what it was asked. Installed while
// an InstalledImagePicker lives.
class FakeImagePicker : public ImagePicker {
public:
    QString answer;
    QString failure;
    QList<Source> asked;
    QStringList folders;

    void pickImage(Source source, const QString& folder, QObject* context, Done done) override {
        asked << source;
        folders << folder;
        const Picked picked{answer, failure};
        QPointer<QObject> alive(context);
        QMetaObject::invokeMethod(
            context,
            [alive, picked, done = std::move(done)] {
                if (alive) done(picked);
            },
            Qt::QueuedConnection);
    }
};

class InstalledImagePicker {
public:
    InstalledImagePicker() : picker(std::make_shared<FakeImagePicker>()), m_previous(ImagePicker::install(picker)) {}
    ~InstalledImagePicker() { ImagePicker::install(m_previous); }
    InstalledImagePicker(const InstalledImagePicker&) = delete;
    InstalledImagePicker& operator=(const InstalledImagePicker&) = delete;

    FakeImagePicker* operator->() const { return picker.get(); }

    std::shared_ptr<FakeImagePicker> picker;

private:
    std::shared_ptr<ImagePicker> m_previous;
};
