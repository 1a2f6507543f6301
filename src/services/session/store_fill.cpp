#include "services/session/store_fill.h"

#include <QDebug>
#include <algorithm>
#include <chrono>

#include "database/app_database.h"
#include "database/core/database.h"
#include "database/daos/background_fill.h"
#include "database/daos/journal_type_months.h"
#include "database/schema_migration.h"
#include "services/session/database_service.h"

namespace {

// After each step the writer is left free at least this long, so a bill that waited for the step
// gets in before the next one.
constexpr std::chrono::milliseconds kPause{10};
// A build of an index that a bill cut short this many times runs whole at its next try (still
// after a quiet spell, and still cut by the close): a counter that bills every few seconds all day
// gets it once, rather than never.
constexpr int kCutsBeforeWhole = 8;
// The longest a step waits for the log's fold before the next one goes on (it then folds in a
// commit as before).
constexpr std::chrono::milliseconds kLogFoldWait{1000};
// While only an index is left, how often the fill looks again whether the writer is quiet yet.
constexpr std::chrono::milliseconds kLookAgain{250};

} // namespace

StoreFill::StoreFill(DatabaseService& database) : m_database(database) {}

StoreFill::~StoreFill() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_pending = false;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void StoreFill::fileOpened() {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        m_pending = true;
        if (!m_thread.joinable()) m_thread = std::thread([this] { work(); });
    }
    m_wake.notify_all();
}

void StoreFill::firstScreenShown() {
    {
        std::lock_guard lock(m_mutex);
        m_firstScreenShown = true;
    }
    m_wake.notify_all();
}

// Under m_mutex.
bool StoreFill::mayStart() const { return m_pending && m_firstScreenShown; }

void StoreFill::waitUntilIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_stopping || (!m_running && !mayStart()); });
}

void StoreFill::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || mayStart(); });
        if (m_stopping) return;
        m_pending = false;
        m_running = true;
        lock.unlock();
        std::shared_ptr<AppDatabase> db;
        try {
            if (m_database.hasDatabase()) db = m_database.db(); // the database service's lock first
        } catch (const std::exception&) {
        }
        if (db) {
            try {
                fill(*db);
            } catch (const std::exception& e) {
                // What is committed stays; the next opening goes on from there.
                qDebug().noquote() << "StoreFill: the fill of " + db->filePath() +
                                          " stopped: " + QString::fromUtf8(e.what());
            }
        }
        db.reset(); // may be the file's last holder: it closes here, with no lock held
        lock.lock();
        m_running = false;
        m_idle.notify_all();
    }
}

void StoreFill::setQuietSpell(std::chrono::milliseconds quiet) {
    std::lock_guard lock(m_mutex);
    m_quietSpell = quiet;
}

bool StoreFill::leaveAsked() {
    std::lock_guard lock(m_mutex);
    return m_stopping || m_pending;
}

void StoreFill::fill(AppDatabase& db) {
    // The writer open now, for the whole fill: once the counter closes the file its next step is
    // refused, rather than the file opened again behind the counter's back.
    Database* writer = db.openedConnection();
    if (!writer) return;
    // This thread's own steps do not break the writer's quiet spells.
    Database::uncountThisThread();
    using Clock = std::chrono::steady_clock;
    background_fill::Pace pace;
    // Which indexes are missing is looked up at the start and after each build, not at every step:
    // each look reads the schema on the writer.
    bool indexesLeft = true, lookForIndexes = true;
    int cuts = 0;
    quint64 othersBegun = writer->transactionsBegun();
    Clock::time_point quietSince = Clock::now();
    const auto stop = [this] { return leaveAsked(); };
    for (;;) {
        std::chrono::milliseconds quietSpell;
        {
            std::lock_guard lock(m_mutex);
            // A file opened since (another vendor's) is filled in the next round.
            if (m_stopping || m_pending) return;
            quietSpell = m_quietSpell;
        }
        if (db.isDamaged() || !writer->isOpen()) return;
        if (const quint64 begun = writer->transactionsBegun(); begun != othersBegun) {
            othersBegun = begun;
            quietSince = Clock::now();
        }
        // The screens' indexes the opening left first: the counter's and the screens' reads want
        // them most. Each is built a short step at a time, its keys put in a range of rows at a
        // time. One of a shape the steps cannot build is one statement over its whole table: it
        // starts once no one else has written for a quiet spell, and gives way to a bill that comes
        // meanwhile, to be tried again after the next spell, the stores going on meanwhile.
        background_fill::StepDone done;
        if (lookForIndexes) {
            indexesLeft = !SchemaMigration::nextDeferredIndex(*writer).isEmpty();
            lookForIndexes = false;
        }
        if (indexesLeft) {
            done = SchemaMigration::deferredIndexStep(*writer, pace);
            if (done.finished) lookForIndexes = true;
        }
        const Clock::time_point quietAt = quietSince + quietSpell;
        if (!done.worked && indexesLeft && Clock::now() >= quietAt) {
            done = SchemaMigration::createDeferredIndex(*writer, stop, cuts < kCutsBeforeWhole);
            if (done.gaveWay) {
                ++cuts;
                quietSince = Clock::now();
                qDebug().noquote() << "StoreFill: the build of " + done.store + " gave way after " +
                                          QString::number(done.ms, 'f', 0) + " ms";
                continue;
            }
            cuts = 0;
            indexesLeft = done.worked;
            lookForIndexes = done.finished;
        }
        if (!done.worked) done = background_fill::step(*writer, pace);
        // Every store filled: then what is summed over them, until nothing is left to keep.
        if (!done.worked) done = journal_type_months::keepStep(*writer, db.now().date());
        if (!done.worked) {
            if (!indexesLeft) return;
            // Only an index is left: it waits for the writer's next quiet spell, looking now and
            // then whether the file was closed or damaged meanwhile.
            const Clock::time_point now = Clock::now();
            std::unique_lock lock(m_mutex);
            m_wake.wait_until(lock, std::clamp(quietAt, now + kPause, now + kLookAgain),
                              [this] { return m_stopping || m_pending; });
            continue;
        }
        double longest = m_longestStepMs.load();
        while (done.ms > longest && !m_longestStepMs.compare_exchange_weak(longest, done.ms)) {
        }
        if (done.finished) qDebug().noquote() << "StoreFill: " + done.store + " filled";
        // The steps write faster than the log is folded beside them: past a long log the next step
        // waits for the fold, rather than its commit (or a bill's) folding the log itself.
        db.waitForLongLogFold(kLogFoldWait);
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, kPause, [this] { return m_stopping; });
    }
}
