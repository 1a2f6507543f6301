/*
 * Puts voucher bytes on disk by two routes: a new file in the documents folder through
 * FileServices, or a file in a temporary folder this object owns. That folder is made at the first
 * share and reused afterwards, so a shared path lasts no longer than the object.
 */
#include "screens/ledger/voucher_files.h"

#include <QDir>
#include <QFile>

#include "utils/app_exception.h"
#include "utils/file_services.h"

VoucherFiles::VoucherFiles() = default;
VoucherFiles::~VoucherFiles() = default;

QString VoucherFiles::saveInDocuments(FileServices& files, const QString& fileName, const QByteArray& bytes) {
    // Two vouchers of one second share a name: the later one takes the next free one.
    return files.writeNewFile(files.documentsFolder(), fileName, bytes);
}

QString VoucherFiles::saveForSharing(const QString& fileName, const QByteArray& bytes) {
    // The member is set only after the folder proved valid, so a failed attempt leaves it null and
    // the next call tries again.
    if (!m_temporary) {
        auto folder = std::make_unique<QTemporaryDir>();
        if (!folder->isValid())
            throw AppException(QStringLiteral("No private folder could be made: ") + folder->errorString());
        // Readable by this user alone.
        QFile::setPermissions(folder->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_temporary = std::move(folder);
    }
    const QString path = QDir(m_temporary->path()).filePath(fileName);
    FileServices::replaceFile(path, bytes);
    return path;
}

QString VoucherFiles::sharingFolder() const { return m_temporary ? m_temporary->path() : QString(); }
