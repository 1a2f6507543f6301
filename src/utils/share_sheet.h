#pragma once

#include <QString>
#include <vector>

// The system's "share" of files: a messaging or mail program, or on a desktop terminal a save
// dialog. Its forms live with the screens; tests record the calls.
class ShareSheet {
public:
    struct File {
        QString path;
        QString mimeType;
    };

    virtual ~ShareSheet() = default;
    // Hands the files over with a subject (a mail's subject line). False when the user dismissed the
    // sheet, which is not a failure; throws an AppException when the files could not be handed over.
    // GUI thread.
    virtual bool share(const std::vector<File>& files, const QString& subject) = 0;
};
