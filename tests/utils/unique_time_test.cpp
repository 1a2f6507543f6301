/*
 * Tests that UniqueMillis gives strictly increasing milliseconds: the time passed in when it is
 * ahead of the last reading, otherwise the last reading plus one. This is checked for a single
 * caller, for concurrent threads and for the source shared by the process.
 */
#include "utils/unique_time.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include <thread>
#include <vector>

TEST(UniqueMillis, NeverRepeatsNorGoesBack) {
    struct Step {
        qint64 now;
        qint64 expected;
    };
    // now equal to, behind and ahead of the last reading
    const std::vector<Step> steps{
        {1000, 1000}, {1000, 1001}, {1000, 1002}, {900, 1003}, {1005, 1005}, {1005, 1006}, {5000, 5000}, {-1, 5001},
    };
    // One source runs through all the steps, so their order matters: 900 after 1002 gives 1003.
    UniqueMillis source;
    for (const Step& s : steps) EXPECT_EQ(source.next(s.now), s.expected) << "now " << s.now;
}

TEST(UniqueMillis, FirstReadingIsNowEvenBeforeTheEpoch) {
    UniqueMillis source;
    EXPECT_EQ(source.next(-5), -5);
    EXPECT_EQ(source.next(QDateTime::fromMSecsSinceEpoch(-5)), -4);
}

TEST(UniqueMillis, ConcurrentReadersGetDistinctTimes) {
    UniqueMillis source;
    constexpr int threads = 4;
    constexpr int perThread = 5000;
    std::vector<std::vector<qint64>> seen(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // With the time fixed at 42, the 4 * 5000 readings must fill 42 to 20041 without a
            // gap. Each thread appends to its own vector, so no lock is needed.
            for (int i = 0; i < perThread; ++i) seen[t].push_back(source.next(qint64(42)));
        });
    for (auto& w : workers) w.join();
    std::set<qint64> all;
    for (const auto& v : seen) {
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
        all.insert(v.begin(), v.end());
    }
    EXPECT_EQ(all.size(), std::size_t(threads * perThread));
    EXPECT_EQ(*all.begin(), 42);
    EXPECT_EQ(*all.rbegin(), 42 + threads * perThread - 1);
}

TEST(UniqueMillis, ProcessSourceIsShared) {
    const qint64 a = UniqueMillis::process().next(qint64(0));
    const qint64 b = UniqueMillis::process().next(qint64(0));
    EXPECT_GT(b, a);
}
