#include "utils/folder_lock.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the name still leads to the file locked: a holder that let go meanwhile removed it, and a
// lock on a removed file holds nothing.
bool stillNamed(int fd, const QByteArray& path) {
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || ::stat(path.constData(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

FolderLock::FolderLock(QString filePath) : m_path(std::move(filePath)) {}

FolderLock::~FolderLock() {
    if (m_fd < 0) return;
    // Removed while still held, so that nobody locks the file between its release and its removal.
    QFile::remove(m_path);
    ::close(m_fd);
}

FolderLock::Outcome FolderLock::tryLock() {
    if (m_fd >= 0) return Outcome::locked;
    const QByteArray path = QFile::encodeName(m_path);
    const bool existed = ::access(path.constData(), F_OK) == 0;
    // A few rounds at most: each one lost means another copy let go of the file just then.
    for (int round = 0; round < 8; ++round) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return Outcome::failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) return Outcome::heldElsewhere;
            m_error = QString::fromLocal8Bit(std::strerror(error));
            return Outcome::failed;
        }
        if (!stillNamed(fd, path)) {
            ::close(fd);
            continue;
        }
        // For whoever looks into the folder: which process holds it. Not flushed, as the lock is not
        // in it; the lock holds whether or not this is written.
        const QByteArray holder = QByteArray::number(qint64(::getpid())) + '\n';
        [[maybe_unused]] const bool written =
            ::ftruncate(fd, 0) == 0 && ::write(fd, holder.constData(), size_t(holder.size())) == holder.size();
        m_fd = fd;
        m_leftBehind = existed && round == 0;
        return Outcome::locked;
    }
    m_error = QStringLiteral("the lock file kept changing");
    return Outcome::failed;
}
