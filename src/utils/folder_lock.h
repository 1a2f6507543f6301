#pragma once

#include <QString>

// Holds a folder for one running copy of the program: an exclusive lock on a file in it. The system
// drops the lock with the process however the process ends, so the lock never goes stale and
// nothing has to reach the disk before the program goes on. The file is removed when the lock is
// let go.
class FolderLock {
public:
    enum class Outcome { locked, heldElsewhere, failed };

    explicit FolderLock(QString filePath);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Does not wait: another holder, this process included, gives heldElsewhere.
    Outcome tryLock();
    bool isLocked() const { return m_fd >= 0; }
    // Whether the file was there before this lock was taken: the last holder ended without
    // letting go (a crash, a kill, a power cut).
    bool wasLeftBehind() const { return m_leftBehind; }
    // What went wrong, after failed.
    QString errorText() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
    bool m_leftBehind = false;
};
