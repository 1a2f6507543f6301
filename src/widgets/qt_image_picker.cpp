/*
 * Turns a photo from the file chooser or the camera into a scaled JPEG in the caller's folder and
 * reports it through one callback. Both routes end in deliver(), which runs the scaling and
 * writing on the thread pool and brings the path or the failure's text back to the context's
 * thread. A cancelled pick reports a Picked with nothing set.
 */
#include "widgets/qt_image_picker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "widgets/device_parts.h"
#include "widgets/run_async.h"

namespace {

const QString kUnreadable = QStringLiteral("The chosen file is not an image that can be read.");

// Reports the written image, or the failure's own words.
void deliver(QObject* context, std::function<QString()> write, ImagePicker::Done done) {
    runAsync(context, std::move(write), [done = std::move(done)](AsyncResult<QString> written) {
        if (written.ok())
            done(ImagePicker::Picked{*written.value, QString()});
        else
            done(ImagePicker::Picked{QString(), written.message()});
    });
}

} // namespace

QString QtImagePicker::galleryFilter() {
    // Only what this build's image readers take: a photo offered but unreadable fails after the
    // pick with nothing to show for it.
    static const char* const wanted[] = {"jpg", "jpeg", "png", "webp", "bmp", "heic", "heif"};
    // The wanted order is kept and unreadable formats drop out: a build that reads only png and
    // jpg gives "Images (*.jpg *.png)".
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    QStringList patterns;
    for (const char* format : wanted)
        if (readable.contains(QByteArray(format))) patterns << QStringLiteral("*.") + QLatin1String(format);
    return QStringLiteral("Images (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString QtImagePicker::writeScaledJpeg(const QImage& image, const QString& folder) {
    if (image.isNull()) throw AppException(kUnreadable);
    // Only the width is limited, and the height follows in proportion; a tall, narrow image keeps
    // its full size.
    const QImage scaled =
        image.width() > kMaxWidth ? image.scaledToWidth(kMaxWidth, Qt::SmoothTransformation) : image;
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("image-XXXXXX.jpg")));
    // The file must outlive this object, since its path is the result. From here on a failed write
    // has to remove it by hand.
    file.setAutoRemove(false);
    if (!file.open()) throw AppException(QStringLiteral("The picked image could not be saved for the scan."));
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(kJpegQuality);
    // JPEG has no transparency: a clear background reads as white, as on paper.
    QImage flat(scaled.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The inner block ends the painter before the writer reads the image.
        QPainter painter(&flat);
        painter.drawImage(0, 0, scaled);
    }
    if (!writer.write(flat)) {
        file.remove();
        throw AppException(QStringLiteral("The picked image could not be saved for the scan."));
    }
    file.close();
    return file.fileName();
}

QString QtImagePicker::writeScaledCopy(const QString& sourcePath, const QString& folder) {
    QImageReader reader(sourcePath);
    // Has to be set before read(), which then applies the orientation tag to the pixels; the new
    // JPEG is written from pixels alone.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) throw AppException(kUnreadable);
    return writeScaledJpeg(image, folder);
}

void QtImagePicker::pickImage(Source source, const QString& folder, QObject* context, Done done) {
    if (source == Source::camera)
        pickFromCamera(folder, context, std::move(done));
    else
        pickFromGallery(folder, context, std::move(done));
}

void QtImagePicker::pickFromGallery(const QString& folder, QObject* context, Done done) {
    // open() returns at once, so the dialog lives on the heap, deletes itself when closed, and its
    // handlers hold copies of what they need.
    auto* dialog = new QFileDialog(QApplication::activeWindow(), QStringLiteral("Select Image"),
                                   QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), galleryFilter());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    QPointer<QObject> alive(context);
    // One answer, whichever way the dialog ends.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, context, [alive, folder, done, answered](const QString& path) {
        *answered = true;
        if (!alive) return;
        deliver(alive, [path, folder] { return writeScaledCopy(path, folder); }, done);
    });
    // Closing the chooser without a file also ends here, and the empty Picked says so without an
    // error text.
    QObject::connect(dialog, &QDialog::rejected, context, [done, answered] {
        if (*answered) return;
        *answered = true;
        done(Picked{});
    });
    dialog->open();
}

void QtImagePicker::pickFromCamera(const QString& folder, QObject* context, Done done) {
    QPointer<QObject> alive(context);
    CameraPhotoOutcomes outcomes;
    outcomes.captured = [alive, folder, done](const QImage& image) {
        if (!alive) return;
        // The worker holds its own QImage value, so it does not depend on the camera page still
        // being there.
        deliver(alive, [image, folder] { return writeScaledJpeg(image, folder); }, done);
    };
    outcomes.failed = [done](const QString& reason) { done(Picked{QString(), reason}); };
    outcomes.cancelled = [done] { done(Picked{}); };
    // A false return is answered here as a missing camera. The answer is queued, so the caller's
    // pickImage() has returned before its callback runs.
    if (!DeviceParts::get().capturePhoto(QApplication::activeWindow(), context, std::move(outcomes))) {
        QMetaObject::invokeMethod(
            context,
            [alive, done] {
                if (alive) done(Picked{QString(), QStringLiteral("No camera was found on this computer.")});
            },
            Qt::QueuedConnection);
    }
}
