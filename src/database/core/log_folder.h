#pragma once

#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class Database;

// Folds the write-ahead log into the file on a thread and a connection of its own, so that no
// commit waits for it. The engine folds it inside the commit that takes it past a thousand pages:
// the pages are copied and the whole file synced (where the file's new pages are still in the
// system's cache, every one of them), and while a long read keeps the log from being folded, the
// first commit after it folds everything that piled up meanwhile, tens of thousands of pages.
// A bill's commit still syncs the log itself before it returns, so nothing committed waits on
// this to be kept; the writer's close, the file's last connection, folds the rest as before.
class LogFolder {
public:
    // `open` makes the connection that folds (read-write, keyed), on the folding thread the first
    // time it is needed; should it fail, or this be gone, the commits fold the log themselves.
    // `pages`, when given, is kept at the log's pages after each commit (for readers that must
    // not hold the log's beginning again for long); it outlives this.
    LogFolder(Database& writer, std::function<std::unique_ptr<Database>()> open, std::atomic<int>* pages = nullptr);
    // Gives the folding back to the writer's commits, then waits for a fold under way.
    ~LogFolder();
    LogFolder(const LogFolder&) = delete;
    LogFolder& operator=(const LogFolder&) = delete;

    // How many pages the log gets past the last fold before a fold is asked for: the engine's own
    // threshold.
    static constexpr int kFoldPages = 1000;
    // The log begins again from its start only when a write begins with all of it in the file,
    // which a fold beside back-to-back bills never leaves: each bill's pages come in while it
    // copies. Once the log holds this many pages, so it was not begun again, the writer folds it
    // itself after each commit, between two bills, with nothing written meanwhile: only what came
    // after the last fold is copied, and the next bill begins the log again. (About 8 MiB of
    // 1 KiB pages: the log, and the file the log is kept in, never grows much past it while bills
    // come one after another.)
    static constexpr int kWriterFoldPages = 8 * kFoldPages;
    // The writer folds only when at most this many pages are left to copy (a few bills' worth):
    // past a long read the pages it held are left to the folder, asked again after each of its
    // folds until what is left is that few.
    static constexpr int kWriterFoldsAtMost = 256;
    // What the log's file is cut back to when it begins again after a write larger than that
    // (a restore, a fill), in bytes.
    static constexpr qint64 kLogFileLimitBytes = 64ll * 1024 * 1024;
    // The folds done so far, by this one's connection and by the writer.
    int folds() const;
    int writerFolds() const;
    // Whether the log held at least `pages` pages at the last commit and a fold of it is asked for
    // or under way: a writer that can wait lets it end, so its next write begins the log again
    // rather than its commit folding the log itself.
    bool foldingALongLog(int pages) const;

private:
    struct Signal {
        std::mutex mutex;
        std::condition_variable wake;
        bool wanted = false;
        bool stop = false;
        bool unable = false; // the folding connection could not be opened
        bool folding = false;
        int lastFrames = 0; // the log's pages after the last commit
        int folded = 0;     // of those, the pages the last fold put in the file
        int folds = 0;
        int writerFolds = 0;
    };
    void run();

    Database& m_writer;
    std::function<std::unique_ptr<Database>()> m_open;
    std::shared_ptr<Signal> m_signal = std::make_shared<Signal>();
    std::thread m_thread;
};
