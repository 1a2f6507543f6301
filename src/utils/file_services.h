#pragma once

#include <QByteArray>
#include <QString>

// The user's files: the documents folder, new files written whole, opening a file with the system's
// program and the desktop's "share" of a PDF. Its Qt form lives with the widgets and is registered at
// start-up; tests use a recording one.
class FileServices {
public:
    virtual ~FileServices() = default;

    // The user's documents folder, made when missing. Throws an AppException when there is none.
    virtual QString documentsFolder() = 0;
    // Writes `bytes` as a new file of `folder` named `fileName`, or, when that name is taken, with
    // "_2", "_3", … before its extension; gives the path written. Any thread.
    virtual QString writeNewFile(const QString& folder, const QString& fileName, const QByteArray& bytes) = 0;
    // Asks the system to open the file with its program for the type. False when no program took it
    // (a counter without a spreadsheet program), so the caller can say where the file went.
    virtual bool openFile(const QString& path) = 0;
    // A PDF handed to the user: a save dialog opened in the documents folder on the proposed name
    // (an existing file is replaced only after the dialog's own question). False when the user
    // cancelled, which writes nothing; throws an AppException when writing failed. GUI thread.
    virtual bool sharePdf(const QByteArray& bytes, const QString& fileName) = 0;

    // What writeNewFile does in every form: the bytes go to a temporary file of the folder, which is
    // renamed to the first free name once complete, so no file is ever replaced or left half written
    // and nothing stays behind on a failure. Throws an AppException.
    static QString writeNewFileIn(const QString& folder, const QString& fileName, const QByteArray& bytes);
    // Writes `path` whole (replacing it) or leaves it untouched. Throws an AppException.
    static void replaceFile(const QString& path, const QByteArray& bytes);
    // `fileName` with "_<n>" before its extension ("a.xlsx", 2 gives "a_2.xlsx"); n 1 gives it unchanged.
    static QString numberedName(const QString& fileName, int n);
};
