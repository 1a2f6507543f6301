#pragma once

#include <QDir>
#include <QString>
#include <optional>
#include <vector>

#include "utils/app_exception.h"
#include "utils/file_services.h"

// File services over a folder of the test's: new files are really written (by the same rule as the
// desktop's), opening and sharing are recorded, and the share's dialog is accepted or cancelled as told.
class RecordingFileServices : public FileServices {
public:
    struct Shared {
        QByteArray bytes;
        QString fileName;
    };

    explicit RecordingFileServices(QString folder) : folder(std::move(folder)) {}

    QString folder;
    std::optional<QString> failFolder;
    bool shareAccepted = true;
    std::vector<QString> written;
    std::vector<QString> opened;
    std::vector<Shared> shared;

    QString documentsFolder() override {
        if (failFolder) throw AppException(*failFolder);
        return folder;
    }
    QString writeNewFile(const QString& dir, const QString& fileName, const QByteArray& bytes) override {
        const QString path = writeNewFileIn(dir, fileName, bytes);
        written.push_back(path);
        return path;
    }
    // Whether a program takes the files asked to be opened.
    bool opens = true;
    bool openFile(const QString& path) override {
        opened.push_back(path);
        return opens;
    }
    // An accepted dialog saves on the proposed name in the folder.
    bool sharePdf(const QByteArray& bytes, const QString& fileName) override {
        shared.push_back({bytes, fileName});
        if (!shareAccepted) return false;
        replaceFile(QDir(folder).filePath(fileName), bytes);
        return true;
    }
};
