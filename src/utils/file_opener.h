#pragma once

#include <QString>

// Opens a file with the system's program for its type. Its Qt form lives with the widgets; tests
// record the calls.
class FileOpener {
public:
    struct Result {
        bool opened = false;
        QString message; // why it did not open
    };
    virtual ~FileOpener() = default;
    // `path` is a full path.
    virtual Result open(const QString& path) = 0;
};
