#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "database/core/database.h"

// The catalogue search at the counter must answer while the cashier types, over catalogues of
// 100,000 products and more, and the engine can only answer "name, brand, barcode ... contains this
// text" by reading and decrypting every product row. This keeps the searched texts of every product
// in memory, in name order, and answers exactly what the LIKE '%text%' search answers (ASCII letters
// fold, nothing else); texts with LIKE's own wildcards are left to the engine.
//
// It loads on a thread of its own as soon as it is made. Reading every product again costs as much as
// the search statement itself (each page of the file is decrypted), so the index keeps a packed copy
// of itself in the file, with a log of the products written since (both kept by triggers on the
// products table, in the same transaction as the write): an opening reads the copy, a few thousand
// pages, and reads again only the products the log names. Without a usable copy a large catalogue
// loads from the products table on read-only connections beside the writer, a range of row ids on
// each side by side, so the load ends well before one search statement would and the writer's
// statements never wait for it (a small one, or one with no such connection, a slice of rows at a
// time on the writer, so no caller's statement waits for more than one slice); no load ever runs
// inside a caller's transaction;
// then it writes a new copy, as the close does when the loader has not. Until the load is
// in, search() says "ask the engine". Afterwards the engine's row-change hook keeps it
// true: a changed row is read again before the next search (its place found by halving, never by
// moving the whole list), rows read inside a transaction that then rolls back are read again, and a
// statement whose changes the hook does not name one by one makes it load again in the background.
//
// Locks: the index has no lock of its own over its contents. Everything it holds is read and written
// only while the thread holds the connection (in a statement's hook, in the connection's commit and
// rollback notices, inside a transaction of the connection), so its contents add nothing to the lock
// order.
// The loader's wake-up mutex is a leaf: nothing is locked while it is held. Only the writing of the
// packed copy has a lock of its own, taken before the connection.
class ProductSearchIndex : public RowChangeObserver {
public:
    // Runs `read` on this thread over a read-only connection to the same file, one of its own for
    // the call's length; false, without calling it, when there is none.
    using Reader = std::function<bool(const std::function<void(Database&)>& read)>;
    explicit ProductSearchIndex(Database& db, Reader reader = {});
    // Waits for the loader, which may be waiting for the connection: never destroy the index while
    // holding what a transaction on another thread needs to finish.
    ~ProductSearchIndex() override;

    ProductSearchIndex(const ProductSearchIndex&) = delete;
    ProductSearchIndex& operator=(const ProductSearchIndex&) = delete;

    // How well a product's name answers a search, best first: the name is the text, the name starts
    // with it, a word of the name does (after a character that is no letter, digit or mark of any
    // script: "la" starts no word of "élan", nor an inner syllable of a name in Devanagari), or the
    // text is elsewhere (later in a word, or in another searched column). Names and text UTF-8,
    // ASCII-lowered; an empty text ranks every product alike.
    static constexpr int kExactName = 0;
    static constexpr int kNameStart = 1;
    static constexpr int kWordStart = 2;
    static constexpr int kOtherMatch = 3;
    static constexpr int kRanks = 4;
    static int nameRank(std::string_view name, std::string_view needle);

    // Row ids of the vendor's active, undeleted products whose searched texts contain `query`, by
    // nameRank, then in name order (then row id), after skipping `offset`, at most `limit` (a negative
    // limit is none, as in SQL). None when only the engine can answer: the text holds % or _, the
    // index is still loading, or so many rows changed that loading again beats reading them one by one.
    std::optional<std::vector<qint64>> search(const QString& vendorId, const QString& query, int limit, int offset);

    // What search() answers, read from the live products' name index on `db` without the index in
    // memory, for a text the names of enough products are or begin with to fill the page: those
    // rank before every other match, and a range of the name index per way of writing the text's
    // first letters in either case gives them in name order. None when they do not fill it (the
    // rest of the answer lies in the other columns and in inner words), when search() would say
    // "ask the engine", or when the file lacks that index. For the first searches while the index
    // loads from the products (a file without its packed copy): a few short reads, where the load
    // reads every product. Asks for a load, as search() does, when none is under way.
    std::optional<std::vector<qint64>> searchByNameStarts(Database& db, const QString& vendorId, const QString& query,
                                                          int limit, int offset);

    // Waits until searches are answered from memory, at most `timeout`. Inside a transaction of the
    // connection it cannot wait (the loader needs the connection) and only says whether it is ready.
    bool waitUntilReady(std::chrono::milliseconds timeout);
    bool isReady() const { return m_ready.load(); }
    // While the index loads far sooner than the statement could answer (from its packed copy, or
    // from the products beside the writer), waits for it, at most `timeout`; returns at once when
    // it loads a slice at a time on the writer, is ready, or the caller is inside a transaction. Says whether the index is ready. The callers
    // waiting when the copy goes in are woken at once, and their searches get the connection before
    // the loader's own work on the loaded index.
    bool waitForQuickLoad(std::chrono::milliseconds timeout);

    // Stops loading and lets a packed copy being written finish, or writes it here when the index
    // is in and the file's copy lies behind it, so that the next opening finds it; for the handle's
    // close, before the connection goes. A load under way is stopped, not waited for. Searches
    // still answer through the engine. Not to be called while this thread holds the connection.
    void settle();

    // Reads what the hook noted (or, when that is too much, loads again) and writes the packed copy
    // when the file's lies behind the products: for work that writes much of the catalogue at once,
    // a restore, so that the next opening reads the copy instead of every product. Waits at most
    // `timeout` for a load; says whether the copy is current. Not inside a transaction of the
    // connection.
    bool keepCopy(std::chrono::milliseconds timeout);

    // The tables and triggers that keep the packed copy and the log of products written since; made
    // when missing (run at each opening, inside the schema's transaction).
    static void createStore(Database& db);
    static const QStringList& triggerNames();
    // The packed copy as the file holds it: a packed shelf deflated in a few pieces, which an
    // opening inflates side by side (one inflate of the whole was most of an opening's wait).
    // expandCopy() is empty unless the bytes are one whole such copy.
    static QByteArray compressCopy(QByteArrayView packed);
    static QByteArray expandCopy(QByteArrayView stored);
    // The rows the file keeps a compressed copy in, in order: the head with the first piece, then
    // a piece a row, so an opening inflates the first pieces while it still reads the later ones.
    // Their bytes one after another are the copy. Empty unless `stored` is one whole such copy.
    static std::vector<QByteArrayView> copyRows(QByteArrayView stored);

    // Inflates a compressed copy's pieces as its bytes come in, each piece on a thread of a small
    // pool as soon as the bytes before its end are in: reading the file and inflating overlap.
    class CopyExpander {
    public:
        CopyExpander() = default;
        ~CopyExpander(); // waits for the pool
        // How many bytes the stored copy has in all, head included; told before the first feed().
        // A head whose pieces do not add up to it is refused before any room is made for them, so
        // a damaged head cannot ask for gigabytes.
        void expectStored(quint64 bytes) { m_stored = bytes; }
        CopyExpander(const CopyExpander&) = delete;
        CopyExpander& operator=(const CopyExpander&) = delete;
        // The next bytes of the copy, in order, split anywhere; false once they cannot be one whole
        // copy (a head that compressCopy() does not write, more bytes than the head says).
        bool feed(QByteArrayView bytes);
        // The copy inflated whole, or empty when any byte is missing or any piece is not whole.
        QByteArray finish();
        // For reading the copy while it is inflated: where it is inflated, once the head is in
        // (empty before), and how many of its first bytes are in, waiting until at least `end` are
        // or no more will be (a piece not whole, or settle() called).
        QByteArrayView inflating() const { return m_out; }
        quint64 waitFor(quint64 end);
        // Lets the pool finish and inflates what it left; says whether the copy is whole. Nothing
        // waits for more bytes after it.
        bool settle();

    private:
        struct Piece {
            quint32 raw = 0, deflated = 0;
            quint64 to = 0, from = 0;
        };
        bool readHead();
        void dispatch();
        void inflateFrom(std::size_t pool);
        void inflate(std::size_t piece);

        bool m_failed = false;
        quint64 m_stored = 0;
        QByteArray m_head;       // until the head is whole
        std::vector<Piece> m_pieces;
        QByteArray m_deflated;   // the pieces' bytes as they come
        quint64 m_received = 0;
        QByteArray m_out;
        std::vector<char> m_whole;
        std::size_t m_ready = 0;    // pieces whose bytes are all in; guarded by m_mutex
        std::size_t m_next = 0;     // the next piece a thread takes; guarded by m_mutex
        bool m_closing = false;     // guarded by m_mutex
        std::vector<char> m_done;   // pieces inflated; guarded by m_mutex
        std::size_t m_donePieces = 0; // the first pieces inflated whole; guarded by m_mutex
        quint64 m_inflated = 0;       // their bytes; guarded by m_mutex
        bool m_settled = false;       // no more bytes come; guarded by m_mutex
        std::mutex m_mutex;         // a leaf
        std::condition_variable m_wake;
        std::condition_variable m_inflatedWake;
        std::vector<std::thread> m_pool;
    };
    // Whether searches find the products their names answer through the names' word starts
    // (else they scan every product); a large catalogue's are listed after its load.
    bool keepsWordStarts();
    // Whether the last load read the packed copy (else the products table).
    bool loadedFromCopy() const { return m_fromCopy.load(); }

    // What the index holds in memory, in bytes (texts, entries, order and row-id look-up).
    std::size_t memoryBytes();

    Database& database() const { return m_db; }

    void rowChanged(const char* table, qint64 rowId) override;
    void unreportedChanges(const QString& table) override;
    void rolledBack() override;
    void committed() override;

    // The searched texts of the products, in name order, changed one row at a time.
    class Shelf {
    public:
        struct Product {
            qint64 rowId = 0;
            QByteArray vendorId;
            bool live = false;     // active and not deleted
            bool anyText = false;  // at least one searched column is not NULL
            bool nameNull = false; // NULL names sort before every text
            QByteArray name;       // as stored: the engine orders by these bytes
            QByteArray others;     // the other searched columns, each after a \x01
        };

        // Puts the product in, in its place by name (then row id), in place of what the row id held.
        void put(const Product& product);
        void remove(qint64 rowId);
        // For a whole load: every product appended, then one sort.
        void append(const Product& product);
        // For a shelf filled by append() and appendShelf() only, until sortAppended(): no product
        // is looked up by its row id meanwhile, so none is noted by it until the sort's repack
        // notes them all (a shelf filled side by side holds few rows yet, each from far up the
        // row ids, which would each be hashed and then moved).
        void noteRowIdsOnceSorted() { m_rowIdsLater = true; }
        // Every product of a shelf filled by append(), appended after these: shelves filled side
        // by side become one.
        void appendShelf(const Shelf& other);
        void sortAppended();
        // For a shelf filled by append() only: the products appended since it held `from` put in
        // name order where they lie, a run of their own for sortAppended() to merge.
        void sortAppendedSince(std::size_t from);

        std::size_t size() const { return m_count; }
        // The shelf's own arrays, laid out as a repack leaves them (entries in name order), in a
        // form unpack() copies back.
        QByteArray pack() const;
        // Reads a packed shelf; false (and the shelf left empty) when the bytes are not exactly
        // what pack() writes for some shelf: every length and index in range, each row once, in
        // name order. Anything else (another layout, a cut or changed copy) is refused whole.
        bool unpack(QByteArrayView bytes);
        // As unpack(), but without the shared texts' look-up table, which only a change needs (and
        // makes when it finds none), nor the check that no shared text is there twice, which only
        // tells a copy pack() did not write: checkSharedTexts() makes and checks both later, so an
        // opening's first search does not wait for them.
        // `inflated(end)`, when given, waits until the first `end` bytes are in and says how many
        // are (fewer when they never will be): the bytes are read as they are inflated.
        using Inflated = std::function<quint64(quint64)>;
        bool unpackForSearch(QByteArrayView bytes, const Inflated& inflated = {});
        // Makes the shared texts' look-up table on several threads; says whether no text is there
        // twice.
        bool checkSharedTexts();
        std::size_t memoryBytes() const;
        // The slot of the vendor's texts, or -1 when the vendor has no product.
        int vendorIndex(const QByteArray& vendorId) const;
        // Calls `visit(rowId)` for each live product of the vendor whose texts contain `needle`
        // (ASCII-lowered), in order, until it returns false.
        template <class F>
        void scan(int vendor, std::string_view needle, F&& visit) const;

        // The word starts of the names (the name's first byte, and each place after a character
        // that ends no word), looked up by their first three bytes: the products whose name itself
        // answers a text, found without reading every product. Made on demand, then kept by every
        // change until the shelf is replaced. With them go the pieces of each product's own texts
        // (three bytes, or four digits: product_search::forEachPiece), a bit field per group of
        // slots, so a search reads only the groups whose texts may hold every piece of the text (a
        // barcode, a text nothing holds: a few groups, if any).
        void keepWordStarts();
        bool keepsWordStarts() const { return m_wordsKept && m_wordsListed >= m_wordsToList; }
        // The same in steps, for a large shelf in use: from startWordStarts() on, every slot
        // stored is listed at once, and each listMoreWordStarts() lists up to `slots` of those
        // already there; says whether nothing is left to list (or the shelf keeps no lists).
        void startWordStarts();
        bool listMoreWordStarts(std::size_t slots);
        // The vendor's live products whose name is the text, starts with it or has a word that
        // does, by nameRank and then in name order: the first `wanted` of them into `best` (row
        // ids), and how many there are: all of them when fewer than `wanted`, else at least
        // `wanted` (the names that begin with the text are all looked at; of those with a word that
        // does, only as many as it takes, in name order). None when the word starts are not kept.
        std::optional<std::size_t> bestByName(int vendor, std::string_view needle, std::size_t wanted,
                                              std::vector<qint64>& best) const;

    private:
        // 16 bytes: the row id's low half only, its high half in m_rowHigh (nearly always none).
        struct Entry {
            quint32 rowLow = 0;
            quint32 text = 0;        // offset of the product's own record in m_text
            quint32 shared = 0;      // its texts of the columns products share, index in m_shared
            quint32 vendorFlags = 0; // index in m_vendors, shifted past the flag byte
            quint32 vendor() const { return vendorFlags >> 8; }
            quint8 flags() const { return quint8(vendorFlags & 0xFF); }
        };
        // A product's own record in m_text, decoded: the name and its own columns, ASCII-lowered,
        // one after the other, then one case bit per byte of the name.
        struct Record {
            const char* text = nullptr;
            quint32 nameLength = 0;
            quint32 ownLength = 0; // the own columns, each after a \x01
            const char* bits = nullptr;
            std::size_t size = 0; // the whole record, its two lengths included
        };
        // The texts of the columns that name a kind rather than a product (generic name, category,
        // maker, tax code and the like), which a catalogue repeats across most of its products:
        // kept once for every product that has the same ones.
        struct Shared {
            quint32 text = 0;
            quint32 length = 0;
            quint32 uses = 0;
        };
        static constexpr quint32 kNoSlot = 0xFFFFFFFFu;
        static constexpr std::size_t kBlock = 512; // entries per block of the order, at most twice that
        // Past this many runs in order, sortAppended() sorts instead of merging them; the threads
        // that merge them.
        static constexpr std::size_t kMostRuns = 256;
        static constexpr std::size_t kMergeThreads = 4;

        quint32 store(const Product& product);
        // The check of a copy's records, in parts side by side, each begun once its entries are read.
        class RecordCheck {
        public:
            RecordCheck(Shelf& shelf, const char* source, std::size_t count);
            ~RecordCheck();
            RecordCheck(const RecordCheck&) = delete;
            RecordCheck& operator=(const RecordCheck&) = delete;
            // Whether the entries before `end` close the next part; start() begins it, its records
            // ending at `textEnd`.
            bool endsPart(std::size_t end) const;
            void start(std::size_t end, std::size_t textEnd);
            // Waits for the parts; says whether every record is whole and in order.
            bool finish();

        private:
            Shelf& m_shelf;
            const char* m_source;
            std::size_t m_count;
            std::size_t m_parts = 1;
            std::size_t m_next = 0;
            std::vector<char> m_whole;
            std::vector<std::thread> m_helpers;
        };
        // The slots in the ranges [first, end) whose own texts (the name and the columns not shared)
        // hold `needle`, as bits set in `hits` (one per slot, made by the caller).
        void markOwnHits(std::string_view needle, std::vector<quint64>& hits,
                         const std::vector<std::pair<std::size_t, std::size_t>>& slots) const;
        // Which shared texts of [first, end) hold `needle`, set in `holds` (one per shared text, made
        // by the caller); says whether any does.
        bool markSharedHits(std::string_view needle, std::vector<char>& holds, std::size_t first, std::size_t end) const;
        void release(quint32 slot);
        Record record(const Entry& e) const;
        std::string_view sharedText(quint32 shared) const {
            return {m_sharedText.data() + m_shared[shared].text, m_shared[shared].length};
        }
        quint32 intern(std::string_view text);
        // Makes the table again from m_shared, on up to `threads` threads; says whether no text is
        // there twice.
        bool growSharedTable(unsigned threads = 1);
        bool unpack(QByteArrayView bytes, bool sharedTable, const Inflated& inflated);
        bool less(quint32 a, quint32 b) const;
        std::size_t blockFor(quint32 slot) const;
        quint32 slotOf(qint64 rowId) const;
        void setSlot(qint64 rowId, quint32 slot);
        void repack();
        void addWordStarts(quint32 slot);
    void addPieces(quint32 slot);
    // Whether the group's texts may hold every one of the pieces (bit numbers); a group past the
    // field's end may hold anything.
    bool groupMayHold(std::size_t group, const std::vector<quint32>& pieces) const;

        std::vector<char> m_text;
        std::size_t m_deadText = 0;
        std::vector<Entry> m_entries; // by slot, in the order of their records in m_text
        // The high halves of the row ids by slot, as long as m_entries; empty while every row id is
        // below 2^32 and not negative, as row ids the engine gives are.
        std::vector<quint32> m_rowHigh;
        qint64 rowIdOf(quint32 slot) const {
            const quint64 high = m_rowHigh.empty() ? 0 : m_rowHigh[slot];
            return qint64((high << 32) | m_entries[slot].rowLow);
        }
        // Keeps the row id of the slot just stored, making m_rowHigh when it is the first far one.
        void setRowId(quint32 slot, qint64 rowId);
        std::vector<std::vector<quint32>> m_blocks; // slots in name order, block after block
        std::vector<quint32> m_slotByRow;           // row ids that are small enough to index directly
        QHash<qint64, quint32> m_slotBySparseRow;   // the others
        std::vector<QByteArray> m_vendors;
        QHash<QByteArray, quint32> m_vendorIndex;
        quint32 m_lastVendor = 0; // the vendor of the product stored last
        std::vector<char> m_sharedText;
        std::vector<Shared> m_shared;
        std::vector<quint32> m_sharedTable; // open addressing over m_shared: index + 1, 0 when empty
        std::size_t m_count = 0;
        // Slots listed by three bytes of where a word of their name begins (lowered, 0 past the
        // name's end), each list in slot order, found by the whole key or by its first bytes. A slot
        // replaced or removed since the last repack is still listed, and passed over (its row id no
        // longer leads to it). The names that begin with a text need no lists: they lie side by
        // side in name order, a run for each way of writing the text's first bytes in either case.
        struct WordLists {
            std::vector<std::pair<quint32, quint32>> keys; // (key, index in lists), by key
            std::vector<std::vector<quint32>> lists;
            void add(quint32 key, quint32 slot);
            // The list of the key, or of every key that begins with the first `bytes` (1 to 3) bytes.
            void find(quint32 key, int bytes, std::vector<const std::vector<quint32>*>& out) const;
            std::size_t memoryBytes() const;
        };
        bool m_wordsKept = false;
        bool m_rowIdsLater = false;
        std::size_t m_wordsListed = 0, m_wordsToList = 0; // the slots stored before the lists began
        WordLists m_wordStarts;
        // The slots below this one lie in name order, as the last repack or read laid them out; a
        // product stored since has a slot past them.
        std::size_t m_orderedSlots = 0;
        // The names that answer the text by a word start, not by their start: walked in name order
        // over `lists` (slots in each in slot order), the first `wanted` of them into `found`.
        void wordStartMatches(int vendor, std::string_view needle, std::size_t wanted,
                              const std::vector<const std::vector<quint32>*>& lists,
                              std::vector<quint32>& found) const;
        bool liveOf(quint32 slot, int vendor) const;
        // How the name of `slot`, in its own case, compares with `start` over start's length: below
        // it (a NULL name, a shorter one), beginning with it (0) or past it.
        int compareNameStart(quint32 slot, std::string_view start) const;
        // The slots whose names, in their own case, begin with `start`, in name order, into `out`.
        void namesBeginning(std::string_view start, std::vector<quint32>& out) const;
        // Per group of kPieceGroup slots, kPieceWords words of bits: a piece's bit is set once any
        // slot of the group held it (a replaced text's bits stay until the lists are made again).
        // 4,096 bits for a group's texts: 8 bytes a product.
        static constexpr std::size_t kPieceGroup = 64;
        static constexpr std::size_t kPieceWords = 64;
        std::vector<quint64> m_pieceBits;
        // The same per group of kPieceGroup shared texts, for the ones made before the lists began
        // (a slice at a time with the slots) and each made since.
        std::vector<quint64> m_sharedPieceBits;
        std::size_t m_sharedListed = 0, m_sharedToList = 0;
        void addSharedPieces(quint32 shared);
        bool sharedGroupMayHold(std::size_t group, const std::vector<quint32>& pieces) const;
    };

private:
    void loaderLoop();
    void load();
    // Loads from the packed copy; false when there is none or it is too far behind the products.
    bool loadFromCopy();
    void loadFromProducts();
    // A large catalogue's products read on readers beside the writer, side by side, onto `shelf`
    // (in runs by name, which its sort merges); false for a small one, when there is no reader or
    // a read failed: the writer reads them then.
    bool readBesideTheWriter(Shelf& shelf, const std::optional<std::pair<qint64, qint64>>& rowIds);
    // Puts a loaded shelf in place unless a misreported write came in during the load (then loads
    // again); says whether it did.
    bool install(Shelf& shelf, bool fromCopy);
    // Writes a new packed copy when there is none or many products were written since.
    void saveCopyIfBehind();
    // A shelf read from the copy answers before its shared texts' look-up table is made: made here,
    // after the load, and a copy with a shared text there twice is loaded again from the products.
    void checkSharedTexts();
    void endQuickLoad();
    // Waits, briefly, until the searches that were waiting for the load have been answered.
    void letWaitingSearchesIn();
    void keepWordStarts();
    void requestLoad();
    bool refresh();
    // Reads the searched texts of the products the statement's tail picks (bytes as LIKE sees them).
    void readProducts(const QString& tail, const SqlParams& params,
                      const std::function<void(const Shelf::Product&)>& visit);
    static void readProducts(Database& db, const QString& tail, const SqlParams& params,
                             const std::function<void(const Shelf::Product&)>& visit);

    Database& m_db;
    const Reader m_reader;

    // Guarded by the connection (see above).
    Shelf m_shelf;
    QSet<qint64> m_changed;           // rows to read again before the next search
    QSet<qint64> m_readInTransaction; // rows read while a transaction was open
    bool m_stale = false;             // the load under way missed a statement's changes
    bool m_sharedUnchecked = false;   // the shelf is read from the copy, its shared texts not yet checked

    std::atomic<bool> m_ready{false};       // searches are answered from m_shelf
    std::atomic<bool> m_loadPending{false}; // a load has been asked for and has not ended
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_quickLoad{false}; // a load from the packed copy is under way
    std::atomic<bool> m_copySpoilt{false}; // the copy in the file is not to be used
    std::atomic<bool> m_fromCopy{false};

    // One copy is written at a time (the loader's, a restore's, the close's): taken before the
    // connection, never while holding it or m_loaderMutex.
    std::mutex m_copyMutex;
    std::mutex m_loaderMutex; // a leaf: guards m_loadWanted, wakes the loader and the waiters
    std::condition_variable m_loaderWake;
    std::condition_variable m_readyWake;
    bool m_loadWanted = false;
    bool m_saving = false; // guarded by m_loaderMutex: a packed copy is being written
    int m_quickWaiters = 0; // guarded by m_loaderMutex: callers in waitForQuickLoad
    // The callers that were waiting when the load went in, and the searches answered since: the
    // loader leaves them the connection before its own work after the load.
    std::atomic<int> m_waitersAtInstall{0};
    std::atomic<int> m_searchesSinceInstall{0};
    std::thread m_loader;
};
