#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class FileServices;

// Where a screen's vouchers go: the user's documents folder for a download (a name already taken
// gets "_2", "_3", … so no file is replaced), and a folder private to this application for a file handed to the
// share sheet, removed with the object (so with the screen that holds it).
class VoucherFiles {
public:
    VoucherFiles();
    ~VoucherFiles();
    VoucherFiles(const VoucherFiles&) = delete;
    VoucherFiles& operator=(const VoucherFiles&) = delete;

    // Writes `bytes` whole as a new file of the documents folder named `fileName` or its first free
    // numbered form; gives the path. Throws an AppException.
    QString saveInDocuments(FileServices& files, const QString& fileName, const QByteArray& bytes);
    // Writes `bytes` whole as `fileName` of the private folder, made on first use; gives the path.
    // Throws an AppException.
    QString saveForSharing(const QString& fileName, const QByteArray& bytes);
    // The private folder, empty before the first file for sharing.
    QString sharingFolder() const;

private:
    std::unique_ptr<QTemporaryDir> m_temporary;
};
