/*
 * Carries out the file services through Qt's desktop calls and the shared write helpers. Saving a
 * PDF starts from the documents folder, which is made on demand, and ends in replaceFile() at the
 * path the user chose.
 */
#include "widgets/qt_file_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QUrl>

#include "utils/app_exception.h"

QString QtFileServices::documentsFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) throw AppException(QStringLiteral("This system has no documents folder"));
    // mkpath() also succeeds when the folder is already there, so only a real failure throws.
    if (!QDir().mkpath(folder))
        throw AppException(QStringLiteral("Cannot make the documents folder %1").arg(QDir::toNativeSeparators(folder)));
    return folder;
}

QString QtFileServices::writeNewFile(const QString& folder, const QString& fileName, const QByteArray& bytes) {
    return writeNewFileIn(folder, fileName, bytes);
}

bool QtFileServices::openFile(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

bool QtFileServices::sharePdf(const QByteArray& bytes, const QString& fileName) {
    const QString proposed = QDir(documentsFolder()).filePath(fileName);
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QStringLiteral("Save PDF"),
                                                      proposed, QStringLiteral("PDF documents (*.pdf)"));
    // An empty path means the dialog was cancelled: nothing is written, and false tells that apart
    // from a save.
    if (path.isEmpty()) return false;
    replaceFile(path, bytes);
    return true;
}
