#include "utils/file_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include "utils/app_exception.h"

namespace {

// Far more than a user makes of one title in one minute; a bound so a folder that refuses every
// rename cannot keep us looping.
constexpr int kMaxNumberedNames = 10000;

} // namespace

QString FileServices::numberedName(const QString& fileName, int n) {
    if (n <= 1) return fileName;
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0) return fileName + QStringLiteral("_%1").arg(n);
    return fileName.left(dot) + QStringLiteral("_%1").arg(n) + fileName.mid(dot);
}

QString FileServices::writeNewFileIn(const QString& folder, const QString& fileName, const QByteArray& bytes) {
    const QDir dir(folder);
    QTemporaryFile temp(dir.filePath(QStringLiteral(".%1.XXXXXX.part").arg(fileName)));
    if (!temp.open())
        throw AppException(
            QStringLiteral("Cannot write to %1: %2").arg(QDir::toNativeSeparators(folder), temp.errorString()));
    if (temp.write(bytes) != bytes.size() || !temp.flush())
        throw AppException(QStringLiteral("Cannot write %1: %2").arg(fileName, temp.errorString()));
    const QString written = temp.fileName();
    temp.close();
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        const QString target = dir.filePath(numberedName(fileName, n));
        // A rename never replaces an existing file; a taken name moves on to the next number.
        if (QFile::rename(written, target)) {
            temp.setAutoRemove(false);
            return target;
        }
        if (!QFileInfo::exists(target))
            throw AppException(QStringLiteral("Cannot write %1 in %2").arg(fileName, QDir::toNativeSeparators(folder)));
    }
    throw AppException(QStringLiteral("No free name for %1 in %2").arg(fileName, QDir::toNativeSeparators(folder)));
}

void FileServices::replaceFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppException(
            QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}
