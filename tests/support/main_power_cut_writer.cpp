// A bill writer for the power-cut test. It opens the shop's file the way the application does and
// writes bills, with a layer under the engine's file interface that keeps, beside the real files,
// what a power cut would leave of them: each file's bytes as of its last sync, the writes made since
// (which a disk may or may not have stored, in any order), and each name as of the last sync of its
// folder (an unlinked journal comes back if its folder was not synced). At random moments it writes
// that state out as a snapshot folder, with the bills acknowledged so far; the test opens each.
//
// Arguments: folder vendor passphrase mode seed snapshot-folder bills one-in
//   mode: "wal" (the opening as it is), "wal-fill" (the same, over a file whose kept totals are
//   being filled: a few bills first, the stores then made empty as an earlier version's file gets
//   them, and the fill's steps between the bills), "delete-full" or "delete-extra" (the rollback
//   journal with that sync level, set after the opening); a snapshot is taken at about one file
//   operation in `one-in`.

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "database/app_database.h"
#include "database/daos/background_fill.h"
#include "database/daos/kept_totals_dao.h"
#include "support/test_bill.h"

namespace {

struct Write {
    sqlite3_int64 offset = 0;
    std::vector<char> data;
    bool truncate = false; // a truncation to `offset` bytes instead of a write
};

void apply(std::vector<char>& bytes, const Write& w) {
    if (w.truncate) {
        bytes.resize(std::size_t(w.offset));
        return;
    }
    const std::size_t end = std::size_t(w.offset) + w.data.size();
    if (bytes.size() < end) bytes.resize(end); // a hole reads as zeros
    std::memcpy(bytes.data() + w.offset, w.data.data(), w.data.size());
}

// One file's contents, whatever names point at it.
struct Inode {
    std::vector<char> synced;   // survives a power cut
    std::vector<Write> pending; // written since the last sync: each may or may not survive
};

// A name in the folder: the file it points to now, and the one a power cut would leave it naming.
struct Entry {
    std::shared_ptr<Inode> current;
    std::shared_ptr<Inode> durable;
};

struct State {
    sqlite3_vfs* real = nullptr;
    sqlite3_io_methods methods{};
    std::map<std::string, Entry> entries;
    QRandomGenerator random;
    QString snapshotFolder;
    int oneIn = 20;
    int snapshots = 0;
    int mainFileSyncs = 0;
    QStringList acknowledged;
};
State* g_state = nullptr;

struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;
    std::shared_ptr<Inode>* inode; // null for files not followed (temporary ones)
    bool mainFile;
    bool syncFolderOnFirstSync;
};

// Syncing a folder makes every name in it durable as it is now.
void folderSynced() {
    for (auto& [name, entry] : g_state->entries) entry.durable = entry.current;
}

std::vector<char> withSomePending(const Inode& inode, bool keepAll, bool keepNone) {
    std::vector<char> bytes = inode.synced;
    for (const Write& w : inode.pending)
        if (keepAll || (!keepNone && g_state->random.bounded(2) == 0)) apply(bytes, w);
    return bytes;
}

// The files as a power cut now would leave them: in half the snapshots nothing unsynced survives
// (the worst case), in the others each unsynced write and folder change survives or not at random.
void takeSnapshot() {
    State& s = *g_state;
    const bool worstCase = s.random.bounded(2) == 0;
    const QString dir = QDir(s.snapshotFolder).filePath(QStringLiteral("%1").arg(s.snapshots++, 4, 10, QChar(u'0')));
    QDir().mkpath(dir);
    for (const auto& [name, entry] : s.entries) {
        std::shared_ptr<Inode> inode = entry.durable;
        if (!worstCase && entry.current != entry.durable && s.random.bounded(2) == 0) inode = entry.current;
        if (!inode) continue;
        const std::vector<char> bytes = withSomePending(*inode, false, worstCase);
        QFile out(QDir(dir).filePath(QFileInfo(QString::fromStdString(name)).fileName()));
        if (!out.open(QIODevice::WriteOnly)) std::abort();
        out.write(bytes.data(), qint64(bytes.size()));
    }
    QFile acked(QDir(dir).filePath(QStringLiteral("acknowledged.txt")));
    if (!acked.open(QIODevice::WriteOnly)) std::abort();
    acked.write(s.acknowledged.join(u'\n').toUtf8());
}

void maybeSnapshot() {
    if (g_state->random.bounded(g_state->oneIn) == 0) takeSnapshot();
}

ShimFile* shim(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f); }

int shimClose(sqlite3_file* f) {
    ShimFile* s = shim(f);
    const int rc = s->real->pMethods->xClose(s->real);
    delete s->inode;
    s->inode = nullptr;
    return rc;
}
int shimRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return shim(f)->real->pMethods->xRead(shim(f)->real, buffer, amount, offset);
}
int shimWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    ShimFile* s = shim(f);
    const int rc = s->real->pMethods->xWrite(s->real, buffer, amount, offset);
    if (rc == SQLITE_OK && s->inode) {
        const char* bytes = static_cast<const char*>(buffer);
        (*s->inode)->pending.push_back({offset, std::vector<char>(bytes, bytes + amount), false});
        maybeSnapshot();
    }
    return rc;
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 size) {
    ShimFile* s = shim(f);
    const int rc = s->real->pMethods->xTruncate(s->real, size);
    if (rc == SQLITE_OK && s->inode) {
        (*s->inode)->pending.push_back({size, {}, true});
        maybeSnapshot();
    }
    return rc;
}
int shimSync(sqlite3_file* f, int flags) {
    ShimFile* s = shim(f);
    const int rc = s->real->pMethods->xSync(s->real, flags);
    if (rc == SQLITE_OK && s->inode) {
        Inode& inode = **s->inode;
        for (const Write& w : inode.pending) apply(inode.synced, w);
        inode.pending.clear();
        if (s->mainFile) ++g_state->mainFileSyncs;
        // The engine syncs the folder with the first sync of a journal or log it created.
        if (s->syncFolderOnFirstSync) {
            folderSynced();
            s->syncFolderOnFirstSync = false;
        }
        maybeSnapshot();
    }
    return rc;
}
int shimFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return shim(f)->real->pMethods->xFileSize(shim(f)->real, size);
}
int shimLock(sqlite3_file* f, int level) { return shim(f)->real->pMethods->xLock(shim(f)->real, level); }
int shimUnlock(sqlite3_file* f, int level) { return shim(f)->real->pMethods->xUnlock(shim(f)->real, level); }
int shimCheckReservedLock(sqlite3_file* f, int* out) {
    return shim(f)->real->pMethods->xCheckReservedLock(shim(f)->real, out);
}
int shimFileControl(sqlite3_file* f, int op, void* arg) {
    return shim(f)->real->pMethods->xFileControl(shim(f)->real, op, arg);
}
int shimSectorSize(sqlite3_file* f) { return shim(f)->real->pMethods->xSectorSize(shim(f)->real); }
int shimDeviceCharacteristics(sqlite3_file* f) {
    return shim(f)->real->pMethods->xDeviceCharacteristics(shim(f)->real);
}
int shimShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return shim(f)->real->pMethods->xShmMap(shim(f)->real, region, size, extend, out);
}
int shimShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return shim(f)->real->pMethods->xShmLock(shim(f)->real, offset, n, flags);
}
void shimShmBarrier(sqlite3_file* f) { shim(f)->real->pMethods->xShmBarrier(shim(f)->real); }
int shimShmUnmap(sqlite3_file* f, int deleteFlag) {
    return shim(f)->real->pMethods->xShmUnmap(shim(f)->real, deleteFlag);
}
int shimFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return shim(f)->real->pMethods->xFetch(shim(f)->real, offset, amount, out);
}
int shimUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    return shim(f)->real->pMethods->xUnfetch(shim(f)->real, offset, p);
}

std::vector<char> readWhole(const char* path) {
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return std::vector<char>(bytes.begin(), bytes.end());
}

int shimOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    State& st = *g_state;
    ShimFile* s = shim(f);
    s->base.pMethods = nullptr;
    s->real = reinterpret_cast<sqlite3_file*>(s + 1);
    s->inode = nullptr;
    s->mainFile = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int type =
        flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_MASTER_JOURNAL |
                 SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_TRANSIENT_DB);
    s->syncFolderOnFirstSync =
        (flags & SQLITE_OPEN_CREATE) &&
        (type == SQLITE_OPEN_MAIN_JOURNAL || type == SQLITE_OPEN_WAL || type == SQLITE_OPEN_MASTER_JOURNAL);
    const bool followed = name && (type == SQLITE_OPEN_MAIN_DB || type == SQLITE_OPEN_MAIN_JOURNAL ||
                                   type == SQLITE_OPEN_WAL || type == SQLITE_OPEN_MASTER_JOURNAL);
    const bool existed = name && QFileInfo::exists(QString::fromUtf8(name));
    const int rc = st.real->xOpen(st.real, name, s->real, flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    if (followed) {
        Entry& entry = st.entries[name];
        if (!entry.current) {
            entry.current = std::make_shared<Inode>();
            // Files there before this program started were left by a clean close and a sync.
            if (existed) {
                entry.current->synced = readWhole(name);
                entry.durable = entry.current;
            }
        }
        s->inode = new std::shared_ptr<Inode>(entry.current);
    }
    s->base.pMethods = &st.methods;
    return SQLITE_OK;
}

int shimDelete(sqlite3_vfs*, const char* name, int syncFolder) {
    State& st = *g_state;
    const int rc = st.real->xDelete(st.real, name, syncFolder);
    if (rc == SQLITE_OK) {
        const auto it = st.entries.find(name);
        if (it != st.entries.end()) it->second.current.reset();
        if (syncFolder) folderSynced();
        maybeSnapshot();
    }
    return rc;
}

int shimAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_state->real->xAccess(g_state->real, name, flags, out);
}
int shimFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return g_state->real->xFullPathname(g_state->real, name, n, out);
}
void* shimDlOpen(sqlite3_vfs*, const char* name) { return g_state->real->xDlOpen(g_state->real, name); }
void shimDlError(sqlite3_vfs*, int n, char* out) { g_state->real->xDlError(g_state->real, n, out); }
void (*shimDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return g_state->real->xDlSym(g_state->real, handle, symbol);
}
void shimDlClose(sqlite3_vfs*, void* handle) { g_state->real->xDlClose(g_state->real, handle); }
int shimRandomness(sqlite3_vfs*, int n, char* out) { return g_state->real->xRandomness(g_state->real, n, out); }
int shimSleep(sqlite3_vfs*, int micro) { return g_state->real->xSleep(g_state->real, micro); }
int shimCurrentTime(sqlite3_vfs*, double* out) { return g_state->real->xCurrentTime(g_state->real, out); }
int shimGetLastError(sqlite3_vfs*, int n, char* out) { return g_state->real->xGetLastError(g_state->real, n, out); }
int shimCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return g_state->real->xCurrentTimeInt64(g_state->real, out);
}

sqlite3_vfs g_vfs{};

void installShim() {
    State& st = *g_state;
    st.real = sqlite3_vfs_find(nullptr);
    st.methods = sqlite3_io_methods{3,
                                    shimClose,
                                    shimRead,
                                    shimWrite,
                                    shimTruncate,
                                    shimSync,
                                    shimFileSize,
                                    shimLock,
                                    shimUnlock,
                                    shimCheckReservedLock,
                                    shimFileControl,
                                    shimSectorSize,
                                    shimDeviceCharacteristics,
                                    shimShmMap,
                                    shimShmLock,
                                    shimShmBarrier,
                                    shimShmUnmap,
                                    shimFetch,
                                    shimUnfetch};
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = int(sizeof(ShimFile)) + st.real->szOsFile;
    g_vfs.mxPathname = st.real->mxPathname;
    g_vfs.zName = "power-cut";
    g_vfs.xOpen = shimOpen;
    g_vfs.xDelete = shimDelete;
    g_vfs.xAccess = shimAccess;
    g_vfs.xFullPathname = shimFullPathname;
    g_vfs.xDlOpen = shimDlOpen;
    g_vfs.xDlError = shimDlError;
    g_vfs.xDlSym = shimDlSym;
    g_vfs.xDlClose = shimDlClose;
    g_vfs.xRandomness = shimRandomness;
    g_vfs.xSleep = shimSleep;
    g_vfs.xCurrentTime = shimCurrentTime;
    g_vfs.xGetLastError = shimGetLastError;
    g_vfs.xCurrentTimeInt64 = shimCurrentTimeInt64;
    sqlite3_vfs_register(&g_vfs, 1);
}

void setMode(Database& db, const QString& mode) {
    if (mode.startsWith(QStringLiteral("wal"))) {
        // Frequent checkpoints, so that cuts also land while the log is folded into the file and
        // restarted.
        db.executeScript(QStringLiteral("PRAGMA wal_autocheckpoint = 40;"));
    } else {
        db.executeScript(QStringLiteral("PRAGMA journal_mode = DELETE;"));
        db.executeScript(mode == QStringLiteral("delete-extra") ? QStringLiteral("PRAGMA synchronous = EXTRA;")
                                                                : QStringLiteral("PRAGMA synchronous = FULL;"));
    }
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    QCoreApplication app(argc, argv);
    if (argc < 9) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString vendor = QString::fromLocal8Bit(argv[2]);
    const QString passphrase = QString::fromLocal8Bit(argv[3]);
    const QString mode = QString::fromLocal8Bit(argv[4]);
    State state;
    state.random.seed(quint32(QByteArray(argv[5]).toUInt()));
    state.snapshotFolder = QString::fromLocal8Bit(argv[6]);
    const int bills = QByteArray(argv[7]).toInt();
    state.oneIn = std::max(1, QByteArray(argv[8]).toInt());
    g_state = &state;
    installShim();

    AppDatabase appDb(vendor, folder, [passphrase](const QString&) { return passphrase; });
    setMode(appDb.connection(), mode);
    const bool filling = mode == QStringLiteral("wal-fill");
    background_fill::Pace pace;
    pace.firstRows = 8;
    pace.targetMs = 0; // the fewest rows a step, so the fill lasts among the bills
    if (filling) {
        Database& db = appDb.connection();
        for (int i = 0; i < 120; ++i) testbill::write(db, vendor, QStringLiteral("OLD-%1").arg(i));
        db.transaction([&] {
            for (const background_fill::Store& s : KeptTotalsDao::backgroundFills()) background_fill::restart(db, s);
        });
    }
    for (int i = 0; i < bills; ++i) {
        const QString invoiceId = QStringLiteral("INV-%1").arg(i);
        testbill::write(appDb.connection(), vendor, invoiceId);
        state.acknowledged << invoiceId;
        if (filling && i % 3 == 0) background_fill::step(appDb.connection(), pace);
        // Now and then a clean close and a new opening, as at the end of a day.
        if (mode.startsWith(QStringLiteral("wal")) && i % 60 == 59) {
            appDb.close();
            setMode(appDb.connection(), mode);
        }
    }
    appDb.close();
    std::printf("snapshots=%d\nmain-file-syncs=%d\n", state.snapshots, state.mainFileSyncs);
    return 0;
}
