#include "database/core/log_folder.h"

#include <QDebug>
#include <exception>

#include "database/core/database.h"

LogFolder::LogFolder(Database& writer, std::function<std::unique_ptr<Database>()> open)
    : m_writer(writer), m_open(std::move(open)) {
    m_thread = std::thread([this] { run(); });
    m_writer.setLogHandOff(kFoldPages, [signal = m_signal] {
        {
            std::lock_guard lock(signal->mutex);
            if (signal->stop || signal->unable) return false;
            signal->wanted = true;
        }
        signal->wake.notify_one();
        return true;
    });
}

LogFolder::~LogFolder() {
    m_writer.setLogHandOff(0, {});
    {
        std::lock_guard lock(m_signal->mutex);
        m_signal->stop = true;
    }
    m_signal->wake.notify_one();
    m_thread.join();
}

void LogFolder::run() {
    Signal& s = *m_signal;
    std::unique_ptr<Database> folder;
    for (;;) {
        {
            std::unique_lock lock(s.mutex);
            s.wake.wait(lock, [&] { return s.stop || s.wanted; });
            if (s.stop) break;
            s.wanted = false;
        }
        try {
            if (!folder) folder = m_open();
            // A fold the engine refused (the file busy for a moment) is tried at the next commit.
            folder->foldLog();
        } catch (const std::exception& e) {
            qDebug() << "LogFolder: the log is folded by the commits from now on:" << e.what();
            std::lock_guard lock(s.mutex);
            s.unable = true;
        }
    }
    // Closed here, before the writer: the writer stays the file's last connection.
    folder.reset();
}
