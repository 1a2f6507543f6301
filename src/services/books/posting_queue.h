#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class AppDatabase;

// Postings that nobody waits for run here: one lane per open database, each lane one thread that
// runs its work in the order it was handed in, so two postings of one record never interleave.
class PostingQueue {
public:
    PostingQueue() = default;
    ~PostingQueue();
    PostingQueue(const PostingQueue&) = delete;
    PostingQueue& operator=(const PostingQueue&) = delete;

    // The work keeps the database handle for as long as it waits and runs.
    void post(const std::shared_ptr<AppDatabase>& db, std::function<void()> work);
    // Returns once every lane has run all it was handed so far.
    void waitIdle();

private:
    struct Lane {
        std::deque<std::function<void()>> work;
        bool busy = false;
        bool stopping = false;
        std::thread thread;
    };
    void run(Lane& lane);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<const AppDatabase*, std::unique_ptr<Lane>> m_lanes;
};
