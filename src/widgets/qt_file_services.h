#pragma once

#include "utils/file_services.h"

// The user's files on the desktop: the system's documents folder, its program for a file type, and a
// save dialog as the "share" of a PDF.
class QtFileServices : public FileServices {
public:
    QString documentsFolder() override;
    QString writeNewFile(const QString& folder, const QString& fileName, const QByteArray& bytes) override;
    bool openFile(const QString& path) override;
    bool sharePdf(const QByteArray& bytes, const QString& fileName) override;
};
