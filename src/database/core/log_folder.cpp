#include "database/core/log_folder.h"

#include <QDebug>
#include <exception>

#include "database/core/database.h"

LogFolder::LogFolder(Database& writer, std::function<std::unique_ptr<Database>()> open, std::atomic<int>* pages)
    : m_writer(writer), m_open(std::move(open)) {
    m_thread = std::thread([this] { run(); });
    m_writer.setLogHandOff(kFoldPages, [signal = m_signal, pages](int frames) {
        if (pages) pages->store(frames);
        {
            std::lock_guard lock(signal->mutex);
            if (signal->stop || signal->unable) return false;
            // A log shorter than at the last commit was begun again from its start, the folded
            // pages with it.
            if (frames < signal->lastFrames) signal->folded = 0;
            signal->lastFrames = frames;
            // Not begun again for this long: the writer's commit folds it, so the next write can,
            // once what is left to copy is a few bills' pages. Every page it copies is a write into
            // the file that its sync waits for, inside a bill: a long read keeps the pages after it
            // from the file, and those that piled up behind it (seconds of copying at a large shop)
            // are the folder's to fold once it ends, beside the bills.
            if (frames >= kWriterFoldPages && frames - signal->folded <= kWriterFoldsAtMost) {
                ++signal->writerFolds;
                return false;
            }
            // Asked for again only once as many pages again came after the last fold: while bills
            // come one after another the fold never catches up with the log, and a fold for each
            // commit would sync the whole file once more per bill for the few pages it came with.
            // Past the writer's mark it is asked for as soon as the last one ended, so that what is
            // left for a commit to fold shrinks to what came during the folder's last fold.
            if (signal->folding || signal->wanted) return true;
            if (frames < kWriterFoldPages && frames - signal->folded < kFoldPages) return true;
            signal->wanted = true;
        }
        signal->wake.notify_one();
        return true;
    }, [signal = m_signal](int foldedFrames) {
        std::lock_guard lock(signal->mutex);
        signal->folded = foldedFrames;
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

int LogFolder::folds() const {
    std::lock_guard lock(m_signal->mutex);
    return m_signal->folds;
}

int LogFolder::writerFolds() const {
    std::lock_guard lock(m_signal->mutex);
    return m_signal->writerFolds;
}

bool LogFolder::foldingALongLog(int pages) const {
    std::lock_guard lock(m_signal->mutex);
    return m_signal->lastFrames >= pages && (m_signal->wanted || m_signal->folding) && !m_signal->unable &&
           !m_signal->stop;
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
            s.folding = true;
        }
        int folded = -1;
        try {
            if (!folder) folder = m_open();
            // A fold the engine refused (the file busy for a moment) is tried at the next commit.
            int logFrames = 0, foldedFrames = 0;
            if (folder->foldLog(&logFrames, &foldedFrames)) folded = foldedFrames;
        } catch (const std::exception& e) {
            qDebug() << "LogFolder: the log is folded by the commits from now on:" << e.what();
            std::lock_guard lock(s.mutex);
            s.unable = true;
        }
        std::lock_guard lock(s.mutex);
        s.folding = false;
        if (folded >= 0) {
            s.folded = folded;
            ++s.folds;
        }
    }
    // Closed here, before the writer: the writer stays the file's last connection.
    folder.reset();
}
