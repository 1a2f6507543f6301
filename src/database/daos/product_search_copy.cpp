#include "database/daos/product_search_index.h"

#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>
#include <thread>
#include <zlib.h>

#include "database/daos/product_search_parts.h"

using namespace product_search;

// The packed copy of the shelf that the file keeps: the shelf's arrays as bytes, compressed in
// pieces, and read back by checking them.

namespace {

constexpr char kPackMagic[4] = {'Q', 'P', 'S', '2'};
// zlib's middle level: a quarter of the fastest level's pages to decrypt at each opening, for a
// write that runs on the loader's thread only.
constexpr int kPackLevel = 6;
// The compressed copy's pieces: zlib inflates some 400 MB a second on one core and the copy of
// 300,000 products is some 30 MB unpacked, so an opening inflates the pieces on a pool of threads,
// each piece as soon as its row of the file is read (thirty-two pieces: the last one read leaves
// little to inflate after it, and each is still far past zlib's window). A copy too small to be
// worth a thread is one piece.
constexpr char kCopyMagic[4] = {'Q', 'P', 'Z', '2'};
constexpr quint32 kCopyPieces = 32;
constexpr qsizetype kSmallCopy = 256 * 1024;
constexpr quint32 kMostPieces = 64;

} // namespace

namespace {

// Little-endian fields one after another, read back with every length checked.
struct PackWriter {
    QByteArray out;
    template <class T>
    void put(T value) {
        const T le = qToLittleEndian(value);
        out.append(reinterpret_cast<const char*>(&le), sizeof le);
    }
};

struct PackReader {
    QByteArrayView in;
    qsizetype at = 0;
    bool ok = true;
    template <class T>
    T get() {
        if (!ok || in.size() - at < qsizetype(sizeof(T))) {
            ok = false;
            return T();
        }
        T value;
        std::memcpy(&value, in.data() + at, sizeof value);
        at += qsizetype(sizeof value);
        return qFromLittleEndian(value);
    }
    QByteArrayView take(quint64 n) {
        if (!ok || quint64(in.size() - at) < n) {
            ok = false;
            return {};
        }
        const QByteArrayView part = in.sliced(at, qsizetype(n));
        at += qsizetype(n);
        return part;
    }
};

struct JoinOnExit {
    std::thread& thread;
    ~JoinOnExit() {
        if (thread.joinable()) thread.join();
    }
};

quint32 u32At(QByteArrayView column, quint64 i) { return qFromLittleEndian<quint32>(column.data() + 4 * i); }

bool hasUpper(const char* text, std::size_t n) {
    // No early exit and a byte to gather in, not a bool: the loop becomes vector compares, ten
    // times as fast over a catalogue's texts.
    quint8 upper = 0;
    for (std::size_t i = 0; i < n; ++i) upper |= quint8(quint8(text[i]) - quint8('A')) < 26 ? 1 : 0;
    return upper != 0;
}

// A record's length as putLength writes it: in its shortest form, within 32 bits and within `end`.
bool readLength(const char* data, std::size_t end, std::size_t& at, quint32& n) {
    quint64 value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (at >= end) return false;
        const auto byte = quint8(data[at++]);
        value |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80)) {
            if ((byte == 0 && shift > 0) || value > std::numeric_limits<quint32>::max()) return false;
            n = quint32(value);
            return true;
        }
    }
    return false;
}

// The size of the record at `at` in a packed shelf's texts, or 0 when it is not one store() makes:
// its texts lowered, the own columns each after a separator, case bits only on letters of the name.
std::size_t checkedRecord(const char* data, std::size_t end, std::size_t at, quint32& nameLength) {
    const std::size_t start = at;
    quint32 ownLength = 0;
    if (!readLength(data, end, at, nameLength) || !readLength(data, end, at, ownLength)) return 0;
    const std::size_t bitBytes = (std::size_t(nameLength) + 7) / 8;
    if (end - at < std::size_t(nameLength) + ownLength + bitBytes) return 0;
    const char* name = data + at;
    const char* own = name + nameLength;
    const char* bits = own + ownLength;
    if (hasUpper(name, std::size_t(nameLength) + ownLength) || (ownLength > 0 && own[0] != kSeparator)) return 0;
    for (std::size_t k = 0; k < bitBytes; ++k) {
        for (auto byte = quint8(bits[k]); byte != 0; byte &= quint8(byte - 1)) {
            const std::size_t i = k * 8 + std::size_t(std::countr_zero(byte));
            if (i >= nameLength || name[i] < 'a' || name[i] > 'z') return 0;
        }
    }
    return std::size_t(bits + bitBytes - (data + start));
}

} // namespace

// The arrays as repack() lays them out, so that reading them back is copying and checking them:
// the vendors, then the entries in name order (row ids, vendor and flags, shared text: a column
// each), the shared texts' lengths in the order the entries first use them, the entries' records
// one after another, the shared texts one after another. Offsets follow from the lengths and are
// not written; dead texts, unused shared texts and free slots are left out.
QByteArray ProductSearchIndex::Shelf::pack() const {
    std::vector<quint32> sharedIndex(m_shared.size(), kNoSlot);
    std::vector<quint32> sharedOrder; // the shared texts written, by their index in memory
    std::size_t textBytes = 0;
    std::size_t sharedBytes = 0;
    const auto inOrder = [&](auto&& visit) {
        for (const auto& block : m_blocks)
            for (quint32 slot : block) visit(m_entries[slot]);
    };
    inOrder([&](const Entry& e) {
        textBytes += record(e).size;
        if (sharedIndex[e.shared] == kNoSlot) {
            sharedIndex[e.shared] = quint32(sharedOrder.size());
            sharedOrder.push_back(e.shared);
            sharedBytes += m_shared[e.shared].length;
        }
    });
    PackWriter w;
    qsizetype vendorBytes = 0;
    for (const QByteArray& v : m_vendors) vendorBytes += 4 + v.size();
    w.out.reserve(qsizetype(sizeof kPackMagic) + 4 + vendorBytes + 32 + qsizetype(m_count * 16) +
                  qsizetype(sharedOrder.size() * 4 + textBytes + sharedBytes));
    w.out.append(kPackMagic, sizeof kPackMagic);
    w.put(quint32(m_vendors.size()));
    for (const QByteArray& v : m_vendors) {
        w.put(quint32(v.size()));
        w.out.append(v);
    }
    w.put(quint64(m_count));
    w.put(quint64(sharedOrder.size()));
    w.put(quint64(textBytes));
    w.put(quint64(sharedBytes));
    // A column at a time: each compresses far better than the entries interleaved.
    inOrder([&](const Entry& e) { w.put(e.rowLow); });
    for (const auto& block : m_blocks)
        for (quint32 slot : block) w.put(quint32(quint64(rowIdOf(slot)) >> 32));
    inOrder([&](const Entry& e) { w.put(e.vendorFlags); });
    inOrder([&](const Entry& e) { w.put(sharedIndex[e.shared]); });
    for (quint32 shared : sharedOrder) w.put(m_shared[shared].length);
    inOrder([&](const Entry& e) { w.out.append(m_text.data() + e.text, qsizetype(record(e).size)); });
    for (quint32 shared : sharedOrder) {
        const std::string_view t = sharedText(shared);
        w.out.append(t.data(), qsizetype(t.size()));
    }
    return w.out;
}

bool ProductSearchIndex::Shelf::unpack(QByteArrayView bytes) { return unpack(bytes, true, {}); }

bool ProductSearchIndex::Shelf::unpackForSearch(QByteArrayView bytes, const Inflated& inflated) {
    return unpack(bytes, false, inflated);
}

bool ProductSearchIndex::Shelf::checkSharedTexts() { return growSharedTable(std::thread::hardware_concurrency()); }

bool ProductSearchIndex::Shelf::unpack(QByteArrayView bytes, bool sharedTable, const Inflated& inflated) {
    *this = Shelf();
    const auto fail = [this] {
        *this = Shelf();
        return false;
    };
    // Bytes still being inflated are waited for before they are read; the rest is in from the start.
    quint64 in = inflated ? 0 : quint64(bytes.size());
    const auto have = [&](quint64 end) {
        if (end > in && inflated) in = inflated(end);
        return end <= in;
    };
    PackReader r{bytes};
    if (!have(std::min<quint64>(quint64(bytes.size()), 64 * 1024))) return fail();
    if (r.take(sizeof kPackMagic) != QByteArrayView(kPackMagic, sizeof kPackMagic)) return fail();
    const quint32 vendors = r.get<quint32>();
    if (!r.ok || vendors > quint64(bytes.size()) / 4) return fail();
    m_vendors.reserve(vendors);
    for (quint32 i = 0; i < vendors; ++i) {
        const quint32 length = r.get<quint32>();
        if (!r.ok || !have(quint64(r.at) + length + 32)) return fail();
        QByteArray vendor = r.take(length).toByteArray();
        if (!r.ok || m_vendorIndex.contains(vendor)) return fail();
        m_vendorIndex.insert(vendor, i);
        m_vendors.push_back(std::move(vendor));
    }
    const quint64 count = r.get<quint64>();
    const quint64 sharedCount = r.get<quint64>();
    const quint64 textBytes = r.get<quint64>();
    const quint64 sharedBytes = r.get<quint64>();
    if (!r.ok) return fail();
    // Every array's size checked against the bytes left before any is made at that size.
    const auto left = quint64(bytes.size() - r.at);
    if (count > left / 16 || sharedCount > left / 4 || textBytes > left || sharedBytes > left ||
        count * 16 + sharedCount * 4 + textBytes + sharedBytes != left || count > kNoSlot ||
        textBytes > std::numeric_limits<quint32>::max() || sharedBytes > std::numeric_limits<quint32>::max())
        return fail(); // offsets in memory are 32-bit
    const QByteArrayView rowLow = r.take(count * 4);
    const QByteArrayView rowHigh = r.take(count * 4);
    const QByteArrayView vendorFlags = r.take(count * 4);
    const QByteArrayView sharedOf = r.take(count * 4);
    const QByteArrayView sharedLengths = r.take(sharedCount * 4);
    const QByteArrayView text = r.take(textBytes);
    const QByteArrayView sharedText = r.take(sharedBytes);
    const auto endOf = [&](QByteArrayView part) { return quint64(part.data() + part.size() - bytes.data()); };
    const auto startOf = [&](QByteArrayView part) { return quint64(part.data() - bytes.data()); };

    // The shared texts lie one after another, lowered, each after a separator. They are the copy's
    // last bytes: checked and copied a stretch at a time as they come in.
    const quint64 sharedStart = startOf(sharedText);
    const auto readShared = [&, sharedStart] {
        quint64 sharedIn = inflated ? 0 : quint64(bytes.size());
        std::size_t copied = 0;
        // Made at its size at once, while the copy is still read: not in the load's last steps.
        m_sharedText.resize(std::size_t(sharedBytes));
        // Checks and copies [from, to) of the shared texts. Past a few megabytes in parts side by
        // side: the shared texts are the copy's last bytes and inflate fastest, so most of them are
        // in at once, at the end of the load, where a single pass over them was its last wait.
        const auto copyChecked = [&](std::size_t from, std::size_t to) {
            constexpr std::size_t kBytesAlone = std::size_t(2) << 20;
            const std::size_t parts = std::clamp<std::size_t>(
                (to - from) / kBytesAlone, 1, std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
            std::atomic<bool> lowered{true};
            const auto copyPart = [&](std::size_t k) {
                const std::size_t a = from + (to - from) * k / parts, b = from + (to - from) * (k + 1) / parts;
                if (b == a) return;
                if (hasUpper(sharedText.data() + a, b - a)) lowered = false;
                std::memcpy(m_sharedText.data() + a, sharedText.data() + a, b - a);
            };
            std::vector<std::thread> helpers;
            try {
                for (std::size_t k = 1; k < parts; ++k) helpers.emplace_back(copyPart, k);
            } catch (const std::system_error&) {
                for (std::size_t k = helpers.size() + 1; k < parts; ++k) copyPart(k);
            }
            copyPart(0);
            for (std::thread& helper : helpers) helper.join();
            return lowered.load();
        };
        // Makes the first `end` bytes of the shared texts in, checked and copied, and whatever more
        // is in by then.
        const auto sharedUpTo = [&](std::size_t end) {
            constexpr std::size_t kStretch = 256 * 1024;
            while (copied < end) {
                const std::size_t to = std::min<std::size_t>(std::size_t(sharedBytes), std::max(end, copied + kStretch));
                if (sharedStart + to > sharedIn && inflated) sharedIn = inflated(sharedStart + to);
                if (sharedStart + to > sharedIn) return false;
                const std::size_t in = std::size_t(std::min<quint64>(sharedBytes, sharedIn - sharedStart));
                if (!copyChecked(copied, in)) return false;
                copied = in;
            }
            return true;
        };
        if (inflated && inflated(endOf(sharedLengths)) < endOf(sharedLengths)) return false;
        m_shared.resize(std::size_t(sharedCount));
        quint64 sharedAt = 0;
        for (quint64 i = 0; i < sharedCount; ++i) {
            const quint32 length = u32At(sharedLengths, i);
            if (length > sharedBytes - sharedAt) return false;
            if (length > 0 && (!sharedUpTo(std::size_t(sharedAt) + 1) || sharedText[qsizetype(sharedAt)] != kSeparator))
                return false;
            m_shared[std::size_t(i)] = {quint32(sharedAt), length, 0};
            sharedAt += length;
        }
        if (sharedAt != sharedBytes || !sharedUpTo(std::size_t(sharedBytes))) return false;
        // Each text once: the table is made from them as intern() would have.
        return !sharedTable || checkSharedTexts();
    };
    // Each row once.
    m_count = std::size_t(count);
    // The row-id look-up and the order's blocks need only the row ids, the copy's first bytes: made
    // on a thread of their own from those as soon as they are in, beside the pass over the records.
    const auto makeSlots = [&] {
        const quint64 rowsEnd = endOf(rowHigh);
        if (inflated && inflated(rowsEnd) < rowsEnd) return false;
        const auto rowAt = [&](quint64 i) { return qint64((quint64(u32At(rowHigh, i)) << 32) | u32At(rowLow, i)); };
        qint64 highestDense = -1;
        for (quint64 i = 0; i < count; ++i)
            if (const qint64 rowId = rowAt(i); rowId >= 0 && quint64(rowId) < 2 * count + 65536)
                highestDense = std::max(highestDense, rowId);
        m_slotByRow.assign(std::size_t(highestDense + 1), kNoSlot);
        for (quint32 slot = 0; slot < quint32(count); ++slot) {
            const qint64 rowId = rowAt(slot);
            if (slotOf(rowId) != kNoSlot) return false;
            setSlot(rowId, slot);
            if (slot % kBlock == 0) {
                m_blocks.emplace_back();
                m_blocks.back().reserve(kBlock);
            }
            m_blocks.back().push_back(slot);
        }
        return true;
    };
    // The records lie one after another in the entries' order, each entry's vendor and shared text
    // in range, shared texts first used in their order and each used.
    std::vector<quint32> uses(std::size_t(sharedCount), 0);
    const auto readEntries = [&] {
        bool slotsMade = false;
        const auto makeSlotsCaught = [&] {
            try {
                slotsMade = makeSlots();
            } catch (const std::exception&) {
                slotsMade = false;
            }
        };
        std::thread slotMaker;
        try {
            slotMaker = std::thread(makeSlotsCaught);
        } catch (const std::system_error&) {
            makeSlotsCaught();
        }
        JoinOnExit joinSlots{slotMaker};
        m_entries.resize(std::size_t(count));
        m_text.resize(std::size_t(textBytes));
        if (!have(startOf(sharedLengths))) return false;
        // Made whole before any part is checked: the parts read the row ids while this pass goes on.
        for (quint64 i = 0; i < count; ++i) {
            if (u32At(rowHigh, i) != 0) {
                m_rowHigh.resize(std::size_t(count), 0);
                break;
            }
        }
        // Where each record lies, from its two lengths, and each entry's columns: one pass in order,
        // as the texts come in. Each part of the records is checked whole, side by side with the
        // others, as soon as the pass is past it.
        const char* source = text.data();
        const quint64 textStart = startOf(text);
        RecordCheck check(*this, source, std::size_t(count));
        std::size_t textAt = 0;
        quint32 nextShared = 0;
        for (quint64 i = 0; i < count; ++i) {
            Entry& e = m_entries[std::size_t(i)];
            e.rowLow = u32At(rowLow, i);
            if (const quint32 high = u32At(rowHigh, i); high != 0) m_rowHigh[std::size_t(i)] = high;
            e.vendorFlags = u32At(vendorFlags, i);
            e.shared = u32At(sharedOf, i);
            e.text = quint32(textAt);
            if (e.vendor() >= vendors || e.flags() > (kLive | kAnyText | kNameNull) || e.shared > nextShared ||
                e.shared >= sharedCount)
                return false;
            if (e.shared == nextShared) ++nextShared;
            ++uses[e.shared];
            std::size_t at = textAt;
            quint32 nameLength = 0, ownLength = 0;
            if (!have(textStart + std::min<quint64>(textBytes, textAt + 10))) return false;
            if (!readLength(source, std::size_t(textBytes), at, nameLength) ||
                !readLength(source, std::size_t(textBytes), at, ownLength))
                return false;
            const std::size_t size = at - textAt + nameLength + ownLength + (std::size_t(nameLength) + 7) / 8;
            if (size > textBytes - textAt) return false;
            textAt += size;
            if (check.endsPart(std::size_t(i) + 1)) {
                if (!have(textStart + textAt)) return false;
                check.start(std::size_t(i) + 1, textAt);
            }
        }
        if (textAt != textBytes || nextShared != sharedCount || !have(endOf(text))) return false;
        const bool checked = check.finish();
        if (slotMaker.joinable()) slotMaker.join();
        return checked && slotsMade;
    };
    // Neither touches what the other makes: the shared texts are read on a thread of their own
    // while the entries are read here, which takes a third off the read.
    bool sharedRead = false;
    const auto readSharedCaught = [&] {
        try {
            sharedRead = readShared();
        } catch (const std::exception&) {
            sharedRead = false;
        }
    };
    std::thread sharedReader;
    try {
        sharedReader = std::thread(readSharedCaught);
    } catch (const std::system_error&) {
        readSharedCaught();
    }
    JoinOnExit joinOnExit{sharedReader};
    const bool entriesRead = readEntries();
    if (sharedReader.joinable()) sharedReader.join();
    if (!sharedRead || !entriesRead) return fail();
    for (std::size_t i = 0; i < uses.size(); ++i) m_shared[i].uses = uses[i];
    m_orderedSlots = m_entries.size();
    return true;
}

// Copies the records' texts from `source` to where m_entries place them and checks each record
// whole and each entry after the one before in the engine's order (a copy made by another ordering
// is not used): in parts side by side, as this is most of an opening's wait, each part begun as
// soon as its entries are read.
ProductSearchIndex::Shelf::RecordCheck::RecordCheck(Shelf& shelf, const char* source, std::size_t count)
    : m_shelf(shelf), m_source(source), m_count(count) {
    constexpr std::size_t kEntriesAlone = 20000;
    m_parts = std::max<std::size_t>(1, std::min<std::size_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u),
                                                             (count + kEntriesAlone - 1) / kEntriesAlone));
    m_whole.assign(m_parts, 0);
}

ProductSearchIndex::Shelf::RecordCheck::~RecordCheck() {
    for (std::thread& helper : m_helpers)
        if (helper.joinable()) helper.join();
}

bool ProductSearchIndex::Shelf::RecordCheck::endsPart(std::size_t end) const {
    return m_next < m_parts && end == m_count * (m_next + 1) / m_parts;
}

void ProductSearchIndex::Shelf::RecordCheck::start(std::size_t end, std::size_t textEnd) {
    const std::size_t k = m_next++;
    const std::size_t first = m_count * k / m_parts;
    const auto checkPart = [this, k, first, end, textEnd] {
        if (first >= end) {
            m_whole[k] = 1;
            return;
        }
        const std::vector<Entry>& entries = m_shelf.m_entries;
        const std::size_t from = entries[first].text;
        char* text = m_shelf.m_text.data();
        std::memcpy(text + from, m_source + from, textEnd - from);
        for (std::size_t i = first; i < end; ++i) {
            const Entry& e = entries[i];
            quint32 nameLength = 0;
            const std::size_t size = checkedRecord(text, textEnd, e.text, nameLength);
            if (size == 0 || ((e.flags() & kNameNull) && nameLength != 0)) return;
            // The entry before the part's first is another part's: compared once all are copied.
            if (i > first && !m_shelf.less(quint32(i - 1), quint32(i))) return;
        }
        m_whole[k] = 1;
    };
    // The last part on the reading thread: nothing is left to read by then.
    if (m_next == m_parts) {
        checkPart();
        return;
    }
    try {
        m_helpers.emplace_back(checkPart);
    } catch (const std::system_error&) {
        checkPart();
    }
}

bool ProductSearchIndex::Shelf::RecordCheck::finish() {
    for (std::thread& helper : m_helpers) helper.join();
    m_helpers.clear();
    if (m_count == 0) return true;
    if (m_next != m_parts || std::find(m_whole.begin(), m_whole.end(), 0) != m_whole.end()) return false;
    for (std::size_t k = 1; k < m_parts; ++k) {
        const auto first = quint32(m_count * k / m_parts);
        if (first > 0 && !m_shelf.less(first - 1, first)) return false;
    }
    return true;
}

QByteArray ProductSearchIndex::compressCopy(QByteArrayView packed) {
    const quint32 pieces = packed.size() < kSmallCopy ? 1 : kCopyPieces;
    const qsizetype step = (packed.size() + pieces - 1) / pieces;
    if (quint64(step) > std::numeric_limits<quint32>::max())
        throw std::length_error("the packed copy is too large to compress");
    std::vector<QByteArray> deflated(pieces);
    std::vector<quint32> raw(pieces);
    for (quint32 i = 0; i < pieces; ++i) {
        const qsizetype from = std::min(packed.size(), qsizetype(i) * step);
        const QByteArrayView part = packed.sliced(from, std::min(step, packed.size() - from));
        uLongf length = compressBound(uLong(part.size()));
        deflated[i].resize(qsizetype(length));
        if (compress2(reinterpret_cast<Bytef*>(deflated[i].data()), &length,
                      reinterpret_cast<const Bytef*>(part.data()), uLong(part.size()), kPackLevel) != Z_OK)
            throw std::runtime_error("the packed copy could not be compressed");
        deflated[i].resize(qsizetype(length));
        raw[i] = quint32(part.size());
    }
    PackWriter w;
    qsizetype size = qsizetype(sizeof kCopyMagic) + 4 + 8 * qsizetype(pieces);
    for (const QByteArray& d : deflated) size += d.size();
    w.out.reserve(size);
    w.out.append(kCopyMagic, sizeof kCopyMagic);
    w.put(pieces);
    for (quint32 i = 0; i < pieces; ++i) {
        w.put(raw[i]);
        w.put(quint32(deflated[i].size()));
    }
    for (const QByteArray& d : deflated) w.out.append(d);
    return w.out;
}

QByteArray ProductSearchIndex::expandCopy(QByteArrayView stored) {
    CopyExpander expander;
    expander.expectStored(quint64(stored.size()));
    if (!expander.feed(stored)) return {};
    return expander.finish();
}

std::vector<QByteArrayView> ProductSearchIndex::copyRows(QByteArrayView stored) {
    PackReader r{stored};
    if (r.take(sizeof kCopyMagic) != QByteArrayView(kCopyMagic, sizeof kCopyMagic)) return {};
    const quint32 pieces = r.get<quint32>();
    if (!r.ok || pieces == 0 || pieces > kMostPieces) return {};
    std::vector<quint32> deflated(pieces);
    for (quint32& d : deflated) {
        r.get<quint32>();
        d = r.get<quint32>();
    }
    if (!r.ok) return {};
    std::vector<QByteArrayView> rows;
    qsizetype at = 0, end = r.at;
    for (quint32 d : deflated) {
        if (quint64(stored.size() - end) < d) return {};
        end += qsizetype(d);
        rows.push_back(stored.sliced(at, end - at));
        at = end;
    }
    if (end != stored.size()) return {};
    return rows;
}

ProductSearchIndex::CopyExpander::~CopyExpander() {
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_pool) thread.join();
}

bool ProductSearchIndex::CopyExpander::feed(QByteArrayView bytes) {
    if (m_failed) return false;
    // The head first: its size is known once its first eight bytes are in.
    while (m_pieces.empty() && !bytes.isEmpty()) {
        qsizetype headSize = 8;
        if (m_head.size() >= 8) {
            const quint32 pieces = qFromLittleEndian<quint32>(m_head.constData() + 4);
            if (pieces == 0 || pieces > kMostPieces) {
                m_failed = true;
                return false;
            }
            headSize = 8 + 8 * qsizetype(pieces);
        }
        const qsizetype take = std::min(bytes.size(), headSize - m_head.size());
        m_head.append(bytes.first(take));
        bytes = bytes.sliced(take);
        if (m_head.size() == headSize && headSize > 8 && !readHead()) {
            m_failed = true;
            return false;
        }
        if (m_head.size() == 8 && QByteArrayView(m_head).first(4) != QByteArrayView(kCopyMagic, sizeof kCopyMagic)) {
            m_failed = true;
            return false;
        }
    }
    if (bytes.isEmpty()) return true;
    if (quint64(m_deflated.size()) - m_received < quint64(bytes.size())) {
        m_failed = true;
        return false;
    }
    std::memcpy(m_deflated.data() + m_received, bytes.data(), std::size_t(bytes.size()));
    m_received += quint64(bytes.size());
    dispatch();
    return true;
}

bool ProductSearchIndex::CopyExpander::readHead() {
    PackReader r{m_head};
    r.take(8);
    m_pieces.resize(qFromLittleEndian<quint32>(m_head.constData() + 4));
    quint64 total = 0, from = 0;
    for (Piece& piece : m_pieces) {
        piece.raw = r.get<quint32>();
        piece.deflated = r.get<quint32>();
        // zlib makes at most 1032 bytes of one: no more room than that is made for a piece.
        if (!r.ok || piece.deflated == 0 || piece.raw / 1032 > piece.deflated) return false;
        piece.to = total;
        piece.from = from;
        total += piece.raw;
        from += piece.deflated;
    }
    // The pieces' bytes are exactly what follows the head; only then is room made for them.
    if (m_stored < quint64(m_head.size()) || from != m_stored - quint64(m_head.size())) return false;
    try {
        m_deflated = QByteArray(qsizetype(from), Qt::Uninitialized);
        m_out = QByteArray(qsizetype(total), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_whole.assign(m_pieces.size(), 0);
    m_done.assign(m_pieces.size(), 0);
    // A copy in one piece is inflated by finish(); the pool's threads are for more.
    if (m_pieces.size() > 1) {
        // A thread for each 10 MB unpacked, up to eight and one core short of the machine's: enough
        // to keep up with the read without taking the reading thread's core.
        constexpr quint64 kBytesPerThread = quint64(10) << 20;
        const std::size_t threads = std::min<std::size_t>(
            {m_pieces.size(), std::size_t((total + kBytesPerThread - 1) / kBytesPerThread),
             std::size_t(std::clamp(std::thread::hardware_concurrency(), 2u, 9u) - 1)});
        try {
            for (std::size_t t = 0; t < threads; ++t) m_pool.emplace_back([this, t] { inflateFrom(t); });
        } catch (const std::system_error&) {
            // No more threads to be had: finish() inflates what they leave.
        }
    }
    return true;
}

void ProductSearchIndex::CopyExpander::dispatch() {
    std::size_t ready = m_ready;
    while (ready < m_pieces.size() && m_pieces[ready].from + m_pieces[ready].deflated <= m_received) ++ready;
    if (ready == m_ready) return;
    {
        std::lock_guard lock(m_mutex);
        m_ready = ready;
    }
    m_wake.notify_all();
}

void ProductSearchIndex::CopyExpander::inflateFrom(std::size_t) {
    for (;;) {
        std::size_t piece = 0;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_closing || m_next < m_ready; });
            if (m_next >= m_ready) return;
            piece = m_next++;
        }
        inflate(piece);
    }
}

void ProductSearchIndex::CopyExpander::inflate(std::size_t i) {
    // Each piece whole, every byte of it read, and making just its stated size.
    const Piece& piece = m_pieces[i];
    uLongf made = piece.raw;
    uLong read = piece.deflated;
    m_whole[i] = uncompress2(reinterpret_cast<Bytef*>(m_out.data() + piece.to), &made,
                             reinterpret_cast<const Bytef*>(m_deflated.constData() + piece.from), &read) == Z_OK &&
                 made == piece.raw && read == piece.deflated;
    {
        std::lock_guard lock(m_mutex);
        m_done[i] = 1;
        for (; m_donePieces < m_pieces.size() && m_done[m_donePieces] && m_whole[m_donePieces]; ++m_donePieces)
            m_inflated = m_pieces[m_donePieces].to + m_pieces[m_donePieces].raw;
        // A piece that is not whole: no byte after it ever comes.
        if (!m_whole[i]) m_settled = true;
    }
    m_inflatedWake.notify_all();
}

quint64 ProductSearchIndex::CopyExpander::waitFor(quint64 end) {
    std::unique_lock lock(m_mutex);
    m_inflatedWake.wait(lock, [&] { return m_inflated >= end || m_settled; });
    return m_inflated;
}

bool ProductSearchIndex::CopyExpander::settle() {
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_pool) thread.join();
    m_pool.clear();
    const bool received = !m_failed && !m_pieces.empty() && m_received == quint64(m_deflated.size());
    if (received)
        for (; m_next < m_ready; ++m_next) inflate(m_next);
    {
        std::lock_guard lock(m_mutex);
        m_settled = true;
    }
    m_inflatedWake.notify_all();
    return received && std::find(m_whole.begin(), m_whole.end(), 0) == m_whole.end();
}

QByteArray ProductSearchIndex::CopyExpander::finish() {
    if (!settle()) return {};
    m_deflated = QByteArray();
    return std::move(m_out);
}
