// Threads joined whole: nothing of a thread (its thread-local clean-up included) outlives the
// object that started it.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "cloud_standin_server.h"
#include "utils/event_thread.h"

namespace {

// The threads of this process that bear `name` (other tests' pools come and go meanwhile).
int threadsNamed(const QByteArray& name) {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) ++count;
    }
    return count;
}

// The system lists a joined thread a moment longer, while it finishes leaving the kernel.
bool threadsNamedBecome(const QByteArray& name, int expected) {
    QDeadlineTimer deadline(2000);
    while (threadsNamed(name) != expected) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(5);
    }
    return true;
}

std::atomic<bool> g_threadLocalCleanedUp{false};

// Slow to clean up, as a library's per-thread state can be.
struct SlowThreadState {
    ~SlowThreadState() {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        g_threadLocalCleanedUp = true;
    }
};

TEST(EventThread, StopReturnsOnlyOnceTheThreadsOwnCleanUpHasRun) {
    g_threadLocalCleanedUp = false;
    EventThread thread(QStringLiteral("test-thread"));
    bool ranThere = false;
    thread.runAndWait([&] {
        thread_local SlowThreadState state;
        (void)state;
        ranThere = QThread::currentThread() == thread.context()->thread();
    });
    EXPECT_TRUE(ranThere);
    // A timer on the thread works: the loop has its event dispatcher.
    std::atomic<bool> fired{false};
    QMetaObject::invokeMethod(thread.context(), [&] {
        QTimer::singleShot(10, thread.context(), [&] { fired = true; });
    });
    QDeadlineTimer deadline(2000);
    while (!fired && !deadline.hasExpired()) QThread::msleep(5);
    EXPECT_TRUE(fired);

    thread.stop();
    EXPECT_TRUE(g_threadLocalCleanedUp) << "stop() returned before the thread had ended";
    thread.stop(); // a second stop does nothing
}

TEST(EventThread, AStandInThatServedRequestsLeavesNoThreadBehind) {
    const int before = threadsNamed("cloud-standin");
    for (int round = 0; round < 3; ++round) {
        CloudStandinServer server;
        ASSERT_NE(server.start(), 0);
        EXPECT_EQ(threadsNamed("cloud-standin"), before + 1);
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write("GET /api/v1/app/version HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        ASSERT_TRUE(socket.waitForReadyRead(5000));
        EXPECT_TRUE(socket.readAll().startsWith("HTTP/1.1 "));
    }
    EXPECT_TRUE(threadsNamedBecome("cloud-standin", before)) << threadsNamed("cloud-standin") << " left";
}

} // namespace
