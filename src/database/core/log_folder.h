#pragma once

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
    LogFolder(Database& writer, std::function<std::unique_ptr<Database>()> open);
    // Gives the folding back to the writer's commits, then waits for a fold under way.
    ~LogFolder();
    LogFolder(const LogFolder&) = delete;
    LogFolder& operator=(const LogFolder&) = delete;

    // How many pages the log gets past the last fold before a fold is asked for: the engine's own
    // threshold.
    static constexpr int kFoldPages = 1000;
    // The folds done so far.
    int folds() const;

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
    };
    void run();

    Database& m_writer;
    std::function<std::unique_ptr<Database>()> m_open;
    std::shared_ptr<Signal> m_signal = std::make_shared<Signal>();
    std::thread m_thread;
};
