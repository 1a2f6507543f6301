/*
 * Puts a file layer of its own between SQLite and the platform's, handing each call on and adding
 * to reads a running count and a wait. A connection opened under the layer's name gets a
 * CountedFile, whose methods forward to the real file behind it. Watch and connection never refer
 * to each other: countedRead finds the watch through a thread-local pointer, so the watch has to
 * be made on the thread that runs the statement.
 */
#include "database/core/read_watch.h"
#include "database/core/read_stop.h"

#include <cstring>
#include <mutex>
#include <sqlite3.h>

struct ReadWatchAccess {
    // The total grows before the tick sees it, and by the amount asked for: two reads of 1024
    // bytes tick with 1024, then 2048.
    static bool tell(ReadWatch& watch, int bytes) {
        watch.m_bytes += bytes;
        return watch.m_tick(watch.m_bytes);
    }
};

namespace {

// One per thread, so a read on a thread without a watch goes through uncounted.
thread_local ReadWatch* t_watch = nullptr;
sqlite3_vfs* s_platform = nullptr;
sqlite3_vfs s_counting;
sqlite3_io_methods s_methods;

// Our file: the platform's file right behind it.
struct CountedFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<CountedFile*>(f)->real; }

int countedClose(sqlite3_file* f) { return realOf(f)->pMethods->xClose(realOf(f)); }
int countedRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    // Told before the disk is touched: a tick that refuses saves the read itself, and the engine
    // gets an I/O error in its place.
    if (t_watch && !ReadWatchAccess::tell(*t_watch, amount)) return SQLITE_IOERR_READ;
    // A long job's read from the disk waits while a bill is written, whose own reads and commit
    // would otherwise queue behind it there; a stop asked meanwhile is met at the next step.
    if (ReadGivesWay::active()) ReadGivesWay::giveWay();
    return realOf(f)->pMethods->xRead(realOf(f), buffer, amount, offset);
}
int countedWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    return realOf(f)->pMethods->xWrite(realOf(f), buffer, amount, offset);
}
int countedTruncate(sqlite3_file* f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); }
int countedSync(sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); }
int countedFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int countedLock(sqlite3_file* f, int lock) { return realOf(f)->pMethods->xLock(realOf(f), lock); }
int countedUnlock(sqlite3_file* f, int lock) { return realOf(f)->pMethods->xUnlock(realOf(f), lock); }
int countedCheckReserved(sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
int countedFileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int countedSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int countedCharacteristics(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
int countedShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int countedShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void countedShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int countedShmUnmap(sqlite3_file* f, int deleteFlag) { return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag); }
int countedFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
}
int countedUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, page);
}

int countedOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<CountedFile*>(f);
    // The engine allocates szOsFile bytes for each file, which leaves room for the platform's own
    // structure directly after ours.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->base.pMethods = nullptr;
    const int rc = s_platform->xOpen(s_platform, name, file->real, flags, outFlags);
    // The engine closes a file whose opening failed only when it has methods.
    if (file->real->pMethods) {
        // The engine goes by the version to know which methods it may call: shared memory from 2,
        // fetch from 3. Taking over the real file's version keeps it from calling one that file
        // does not have.
        s_methods.iVersion = file->real->pMethods->iVersion;
        file->base.pMethods = &s_methods;
    }
    return rc;
}

void registerOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        s_platform = sqlite3_vfs_find(nullptr);
        // Copying the platform's layer keeps its other entries, such as deleting a file or
        // resolving a path; only the opening is replaced.
        s_counting = *s_platform;
        s_counting.zName = "quarno-counted";
        // With 8-byte pointers CountedFile takes 16 bytes, so a platform file of 120 would make
        // this 136.
        s_counting.szOsFile = int(sizeof(CountedFile)) + s_platform->szOsFile;
        s_counting.xOpen = countedOpen;
        s_counting.pNext = nullptr;
        s_methods = sqlite3_io_methods{3,
                                       countedClose,
                                       countedRead,
                                       countedWrite,
                                       countedTruncate,
                                       countedSync,
                                       countedFileSize,
                                       countedLock,
                                       countedUnlock,
                                       countedCheckReserved,
                                       countedFileControl,
                                       countedSectorSize,
                                       countedCharacteristics,
                                       countedShmMap,
                                       countedShmLock,
                                       countedShmBarrier,
                                       countedShmUnmap,
                                       countedFetch,
                                       countedUnfetch};
        // The 0 leaves the platform's layer the default, so only connections that ask for this one
        // by name are counted.
        sqlite3_vfs_register(&s_counting, 0);
    });
}

} // namespace

ReadWatch::ReadWatch(std::function<bool(qint64)> tick) : m_tick(std::move(tick)) { t_watch = this; }

ReadWatch::~ReadWatch() {
    // Clears the pointer only if it is still this watch's, so one set later on the thread stays.
    if (t_watch == this) t_watch = nullptr;
}

const char* ReadWatch::fileLayerName() {
    // Registration comes before the name is handed out, as opening a connection with an unknown
    // layer name fails.
    registerOnce();
    return s_counting.zName;
}
