// The file's page-by-page check (AppDatabase::checkPages).

#include "database/app_database.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <thread>
#include <unistd.h>
#include <vector>

#include "database/core/page_proof.h"
#include "database/core/read_watch.h"

namespace {

// A failure of the engine that says the bytes are wrong, as opposed to a lock, a full disk or a
// missing permission.
bool isDamage(const DatabaseException& e) {
    return e.code() == DatabaseException::kCorrupt || e.code() == DatabaseException::kNotADatabase;
}

// Pages read from the file at once: a quarter of a mebibyte, a few hundred microseconds to prove.
constexpr qint64 kPagesAtOnce = 256;
// A page that does not match its seal is read again this many times, this far apart, before it is
// taken for damaged: the writer's fold of the log may have been writing it as it was read.
constexpr int kReadsAgain = 3;
constexpr auto kReadAgainPause = std::chrono::milliseconds(100);

// Reads every page through the engine; false when it finds anything wrong. `tick` is told of the
// pages read so far and stops the check by returning false (then the engine's I/O error goes on as
// a DatabaseException).
bool pagesAreSound(Database& db, const std::function<bool(qint64 pagesRead)>& tick) {
    bool refused = false;
    const ReadWatch watch([&tick, &refused](qint64 bytes) {
        const bool goOn = !tick || tick(bytes / ShopFileFacts::kPageBytes);
        refused = refused || !goOn;
        return goOn;
    });
    try {
        const auto rows = db.query(QStringLiteral("PRAGMA quick_check;"));
        if (rows.size() == 1 && rows.front().at(0).toText() == QStringLiteral("ok")) return true;
        // A stopped check reports the pages it was refused, which say nothing of the file.
        if (refused) return false;
        // The check's first findings are enough to tell what happened; a damaged file has hundreds.
        QStringList findings;
        for (const ResultRow& row : rows) findings += row.at(0).toText().split(u'\n');
        qDebug().noquote() << "AppDatabase: " + db.path() + " failed its check: " + findings.mid(0, 4).join(u"; ");
    } catch (const DatabaseException& e) {
        if (!isDamage(e)) throw;
        qDebug().noquote() << "AppDatabase: " + db.path() + " failed its check: " + e.message();
    }
    return false;
}

// The bytes of `count` pages from page `first` on (counting from 1); fewer where the file ends.
qint64 readPages(int fd, qint64 first, qint64 count, char* into) {
    const qint64 wanted = count * PageProof::kPageBytes;
    qint64 got = 0;
    while (got < wanted) {
        const ssize_t n = ::pread(fd, into + got, std::size_t(wanted - got), off_t((first - 1) * PageProof::kPageBytes + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    return got / PageProof::kPageBytes;
}

} // namespace

AppDatabase::PageCheck AppDatabase::checkPages(const std::function<void(int percent)>& progress, qint64 logBoundBytes) {
    {
        std::lock_guard lock(m_checkMutex);
        if (m_stopChecks) return PageCheck::stopped;
        ++m_checksRunning;
    }
    struct Running {
        AppDatabase& db;
        ~Running() {
            std::lock_guard lock(db.m_checkMutex);
            --db.m_checksRunning;
            db.m_checkEnded.notify_all();
        }
    } running{*this};
    std::shared_future<QByteArray> derived;
    {
        std::lock_guard lock(m_openMutex);
        if (!m_connection || !m_writeAheadLog) return PageCheck::notPossible;
        derived = m_readerKey;
    }
    // The readers' key, worked out once at the opening (a key the readers refused proves nothing).
    const QByteArray key = derived.valid() && !m_readerKeyRefused ? derived.get() : QByteArray();
    const std::optional<PageProof> proof = key.isEmpty() ? std::nullopt : PageProof::of(key, filePath());
    const PageCheck outcome = proof ? provePages(*proof, progress) : engineCheck(progress, logBoundBytes);
    if (outcome == PageCheck::damaged) markDamaged();
    if (outcome != PageCheck::sound) return outcome;
    // Found whole: a later damage report during use is worth a check again.
    m_damageReported = false;
    if (progress) progress(100);
    return PageCheck::sound;
}

AppDatabase::PageCheck AppDatabase::provePages(const PageProof& proof, const std::function<void(int percent)>& progress) {
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return PageCheck::notPossible;
    const int fd = file.handle();
    // The pages the file has now; those a fold adds meanwhile were written by the engine just now.
    qint64 pages = std::max<qint64>(1, file.size() / PageProof::kPageBytes);
    qint64 next = std::clamp<qint64>(m_pagesProven.load() + 1, 1, pages + 1);
    int told = -1;
    const auto tell = [&](qint64 proven) {
        const int percent = int(std::min<qint64>(99, proven * 100 / pages));
        if (progress && percent != told) progress(told = percent);
    };
    tell(next - 1);
    std::vector<char> bytes(std::size_t(kPagesAtOnce * PageProof::kPageBytes));
    const auto provenOnReadingAgain = [&](qint64 number) {
        std::vector<char> page(PageProof::kPageBytes);
        for (int i = 0; i < kReadsAgain; ++i) {
            if (m_stopChecks) return false;
            std::this_thread::sleep_for(kReadAgainPause);
            if (readPages(fd, number, 1, page.data()) == 1 && proof.matches(number, page.data())) return true;
        }
        return false;
    };
    while (next <= pages) {
        if (m_stopChecks) return PageCheck::stopped;
        const qint64 read = readPages(fd, next, std::min(kPagesAtOnce, pages - next + 1), bytes.data());
        // The file is cut short only by the engine's own truncation: nothing past it is the file's.
        if (read == 0) break;
        for (qint64 i = 0; i < read; ++i) {
            const qint64 number = next + i;
            if (!PageProof::isSealed(number) || proof.matches(number, bytes.data() + i * PageProof::kPageBytes)) continue;
            const bool proven = provenOnReadingAgain(number);
            m_pagesProven = number - 1;
            // Stopped while it read the page again: the next check begins with it.
            if (m_stopChecks) return PageCheck::stopped;
            if (proven) continue;
            qDebug().noquote() << "AppDatabase: " + filePath() + " failed its check: page " + QString::number(number) +
                                      " does not match the cipher's seal";
            return PageCheck::damaged;
        }
        next += read;
        m_pagesProven = next - 1;
        tell(next - 1);
    }
    if (m_stopChecks) return PageCheck::stopped;
    // The next check reads the whole file again.
    m_pagesProven = 0;
    return PageCheck::sound;
}

AppDatabase::PageCheck AppDatabase::engineCheck(const std::function<void(int percent)>& progress, qint64 logBoundBytes) {
    std::unique_ptr<Database> reader;
    try {
        reader = Database::openUnkeyed(filePath(), true);
        reader->applyKey(m_passphrase(m_vendorId));
        reader->probe();
        reader->executeScript(QStringLiteral("PRAGMA query_only = 1;"));
    } catch (const DatabaseException& e) {
        if (!isDamage(e)) throw;
        return PageCheck::damaged;
    }
    const qint64 pages = std::max<qint64>(1, QFileInfo(filePath()).size() / ShopFileFacts::kPageBytes);
    int told = -1;
    bool stopped = false, gaveWay = false;
    // What the writer's commits added to the log since the check began (a frame is its header and
    // its page); a log begun again since counts from there.
    constexpr qint64 kFrameBytes = 24 + ShopFileFacts::kPageBytes;
    int logFrom = m_logPages.load();
    const auto tick = [&](qint64 read) {
        const int percent = int(std::min<qint64>(99, read * 100 / pages));
        if (progress && percent != told) progress(told = percent);
        stopped = m_stopChecks.load();
        const int logNow = m_logPages.load();
        logFrom = std::min(logFrom, logNow);
        gaveWay = qint64(logNow - logFrom) * kFrameBytes >= logBoundBytes;
        return !stopped && !gaveWay;
    };
    bool sound = false;
    try {
        sound = pagesAreSound(*reader, tick);
    } catch (const DatabaseException&) {
        if (stopped) return PageCheck::stopped;
        if (gaveWay) return PageCheck::gaveWay;
        throw;
    }
    if (stopped) return PageCheck::stopped;
    if (gaveWay) return PageCheck::gaveWay;
    return sound ? PageCheck::sound : PageCheck::damaged;
}
