#pragma once

#include <QDateTime>
#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Reading a long category's records (the JSON of each made into what its applier writes) is a third
// of a restore's time and touches nothing but the records: the reads of a long list are shared out
// over a few threads, each taking one run of the list, and the caller then meets the outcomes in the
// list's order, exactly as it would have read them in turn. What the list holds decides nothing: a
// list shorter than aloneBelow(), or a machine of one core, is read on the calling thread.
namespace parallel_reads {

inline constexpr qsizetype kAloneBelow = 1024;
inline constexpr unsigned kMostThreads = 4;

// The length from which a list is shared out; tests lower it so that short lists are too.
inline std::atomic<qsizetype>& aloneBelow() {
    static std::atomic<qsizetype> length{kAloneBelow};
    return length;
}

// out[i] = make(i) for every i < count. `make` must not throw, and must only read what the threads
// share. A thread that cannot be started leaves its run to the calling thread.
template <class Out, class Make>
std::vector<Out> each(qsizetype count, Make make) {
    std::vector<Out> out(std::size_t(std::max<qsizetype>(count, 0)));
    const auto run = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) out[std::size_t(i)] = make(i);
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const qsizetype alone = std::max<qsizetype>(aloneBelow().load(), 2);
    const qsizetype threads =
        count < alone ? 1 : std::clamp<qsizetype>(count / (alone / 2), 1, qsizetype(std::min(cores, kMostThreads)));
    if (threads <= 1) {
        run(0, count);
        return out;
    }
    const qsizetype step = (count + threads - 1) / threads;
    std::vector<std::thread> helpers;
    std::vector<std::pair<qsizetype, qsizetype>> leftOver;
    for (qsizetype t = 1; t < threads; ++t) {
        const qsizetype from = std::min(count, t * step), to = std::min(count, from + step);
        try {
            helpers.emplace_back(run, from, to);
        } catch (const std::system_error&) {
            leftOver.emplace_back(from, to);
        }
    }
    run(0, std::min(count, step));
    for (const auto& [from, to] : leftOver) run(from, to);
    for (std::thread& helper : helpers) helper.join();
    return out;
}

// The clock a reader asks for a missing date, asked by one thread at a time: the reads share it.
class SharedClock {
public:
    explicit SharedClock(std::function<QDateTime()> now) : m_now(std::move(now)) {}
    QDateTime operator()() const {
        std::lock_guard lock(m_lock);
        return m_now();
    }

private:
    std::function<QDateTime()> m_now;
    mutable std::mutex m_lock;
};

} // namespace parallel_reads
