#pragma once

#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

// For scenarios that would deadlock if the code under test were wrong: the scenario runs in a child
// process that a timer ends, so a hang fails this one test instead of stopping the run.
namespace child_process {

inline void onTimeout(int) {
    static const char message[] = "the scenario did not finish in time (a deadlock?)\n";
    [[maybe_unused]] const auto written = ::write(2, message, sizeof message - 1);
    std::_Exit(3);
}

// Runs in the child: `scenario` gives "" when all went well, otherwise what went wrong.
[[noreturn]] inline void run(int seconds, const std::function<QString()>& scenario) {
    std::signal(SIGALRM, &onTimeout);
    ::alarm(unsigned(seconds));
    QString failure;
    try {
        failure = scenario();
    } catch (const std::exception& e) {
        failure = QStringLiteral("the scenario threw: ") + QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", failure.toUtf8().constData());
        std::_Exit(1);
    }
    std::_Exit(0);
}

} // namespace child_process

// The child starts this test program again for this test alone (the thread-safe form), so the
// parent's own threads do not matter.
#define EXPECT_FINISHES_IN_CHILD(seconds, ...)                                                                         \
    do {                                                                                                               \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                                \
        EXPECT_EXIT(::child_process::run((seconds), (__VA_ARGS__)), ::testing::ExitedWithCode(0), "");                 \
    } while (false)
