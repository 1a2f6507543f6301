#include "database/daos/product_search_index.h"

#include "database/core/row_view.h"

#include <QDebug>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <zlib.h>

#include "database/core/table_ops.h"
#include "database/daos/product_dao.h"

namespace {

constexpr char kSeparator = '\x01';
// Rows per statement of a load: the longest any other statement waits for the loader.
constexpr int kLoadSlice = 500;
// Past this many changed rows (and an eighth of the catalogue), reading them one by one costs more
// than the search statement; the index then loads again in the background instead.
constexpr int kMinBulkChange = 2000;

// The packed copy: one row of its table, and the log of product rows written since the copy.
const QString kCopyTable = QStringLiteral("product_search_copy");
const QString kLogTable = QStringLiteral("product_search_log");
// Past this many log entries behind, an opening writes the copy again after its load.
constexpr qint64 kCopyLag = 1000;
constexpr char kPackMagic[4] = {'Q', 'P', 'S', '2'};
// zlib's middle level: a quarter of the fastest level's pages to decrypt at each opening, for a
// write that runs on the loader's thread only.
constexpr int kPackLevel = 6;
// The compressed copy's pieces: zlib inflates some 400 MB a second on one core and the copy of
// 100,000 products is 15 MB, so an opening inflates the pieces on as many cores as it has (eight
// pieces: as fast on four cores as four pieces, faster on more). A copy too small to be worth a
// thread is one piece.
constexpr char kCopyMagic[4] = {'Q', 'P', 'Z', '2'};
constexpr quint32 kCopyPieces = 8;
constexpr qsizetype kSmallCopy = 256 * 1024;
constexpr quint32 kMostPieces = 64;

constexpr quint8 kLive = 1;
constexpr quint8 kAnyText = 2;
constexpr quint8 kNameNull = 4;

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool wordCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

} // namespace

int ProductSearchIndex::nameRank(std::string_view name, std::string_view needle) {
    if (needle.empty()) return kOtherMatch;
    if (name == needle) return kExactName;
    if (name.substr(0, needle.size()) == needle) return kNameStart;
    for (std::size_t at = name.find(needle, 1); at != std::string_view::npos; at = name.find(needle, at + 1))
        if (!wordCharacter(name[at - 1])) return kWordStart;
    return kOtherMatch;
}

namespace {

int nameColumn() {
    static const int index = [] {
        const auto& columns = ProductDao::kSearchedColumns;
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (std::strcmp(columns[i], "name") == 0) return int(i);
        return -1;
    }();
    return index;
}

const QString& selectSql() {
    static const QString sql = [] {
        QString s = QStringLiteral("SELECT \"id\", \"vendor_id\", \"is_active\", \"is_deleted\"");
        for (const char* c : ProductDao::kSearchedColumns) s += QStringLiteral(", \"") + QLatin1String(c) + u'"';
        return s + QStringLiteral(" FROM \"products\"");
    }();
    return sql;
}

} // namespace

// ---- Shelf ----

namespace {

// Whether each searched column after the name is one that products share (see Shelf::Shared).
const std::array<bool, ProductDao::kSearchedColumns.size()>& sharedColumns() {
    static const auto shared = [] {
        const char* const kinds[] = {ProductRow::Columns::genericName, ProductRow::Columns::category,
                                     ProductRow::Columns::subCategory, ProductRow::Columns::productType,
                                     ProductRow::Columns::brand,       ProductRow::Columns::hsnCode,
                                     ProductRow::Columns::manufacturer, ProductRow::Columns::composition,
                                     ProductRow::Columns::strength};
        std::array<bool, ProductDao::kSearchedColumns.size()> is{};
        for (std::size_t i = 0; i < is.size(); ++i)
            for (const char* kind : kinds)
                if (std::strcmp(ProductDao::kSearchedColumns[i], kind) == 0) is[i] = true;
        return is;
    }();
    return shared;
}

// The last searched column after the name: a column's text that holds a separator of its own is
// split where the columns are, so the pieces past the last column's place go with it.
int lastOtherColumn() {
    int last = -1;
    for (int i = 0; i < int(ProductDao::kSearchedColumns.size()); ++i)
        if (i != nameColumn()) last = i;
    return last;
}

void putLength(std::vector<char>& out, quint32 n) {
    while (n >= 0x80) {
        out.push_back(char(n | 0x80));
        n >>= 7;
    }
    out.push_back(char(n));
}

quint32 getLength(const char*& at) {
    quint32 n = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = uchar(*at++);
        n |= quint32(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return n;
    }
}

quint32 offsetIn(const std::vector<char>& text) {
    // Offsets are 32-bit: four gigabytes of searched text is far past any catalogue.
    if (text.size() > std::numeric_limits<quint32>::max())
        throw std::length_error("the catalogue's searched texts are too large to index");
    return quint32(text.size());
}

std::size_t hashOf(std::string_view text) { return qHashBits(text.data(), text.size(), 0); }

} // namespace

quint32 ProductSearchIndex::Shelf::intern(std::string_view text) {
    if (m_sharedTable.size() < 2 * (m_shared.size() + 1)) growSharedTable();
    const std::size_t mask = m_sharedTable.size() - 1;
    for (std::size_t at = hashOf(text) & mask;; at = (at + 1) & mask) {
        const quint32 held = m_sharedTable[at];
        if (held == 0) {
            const quint32 index = quint32(m_shared.size());
            m_shared.push_back({offsetIn(m_sharedText), quint32(text.size()), 1});
            m_sharedText.insert(m_sharedText.end(), text.begin(), text.end());
            m_sharedTable[at] = index + 1;
            return index;
        }
        if (sharedText(held - 1) == text) {
            ++m_shared[held - 1].uses;
            return held - 1;
        }
    }
}

bool ProductSearchIndex::Shelf::growSharedTable() {
    // At most half full, so that a look-up meets an empty place soon.
    std::size_t size = 64;
    while (size < 2 * (m_shared.size() + 1)) size *= 2;
    std::vector<quint32> table(size, 0);
    const std::size_t mask = table.size() - 1;
    bool distinct = true;
    for (quint32 i = 0; i < quint32(m_shared.size()); ++i) {
        const std::string_view text = sharedText(i);
        std::size_t at = hashOf(text) & mask;
        for (; table[at] != 0; at = (at + 1) & mask)
            if (sharedText(table[at] - 1) == text) distinct = false;
        table[at] = i + 1;
    }
    m_sharedTable = std::move(table);
    return distinct;
}

ProductSearchIndex::Shelf::Record ProductSearchIndex::Shelf::record(const Entry& e) const {
    Record r;
    const char* at = m_text.data() + e.text;
    r.nameLength = getLength(at);
    r.ownLength = getLength(at);
    r.text = at;
    r.bits = at + r.nameLength + r.ownLength;
    r.size = std::size_t(r.bits + (r.nameLength + 7) / 8 - (m_text.data() + e.text));
    return r;
}

quint32 ProductSearchIndex::Shelf::store(const Product& product) {
    quint32 slot;
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        slot = quint32(m_entries.size());
        m_entries.emplace_back();
    }
    // The other columns, each after a separator, go to the product's own texts or to the shared ones.
    thread_local std::string own, shared;
    own.clear();
    shared.clear();
    const auto& isShared = sharedColumns();
    const int name = nameColumn();
    const int last = lastOtherColumn();
    qsizetype at = 0;
    for (std::size_t column = 0; column < isShared.size(); ++column) {
        if (int(column) == name) continue;
        qsizetype end = int(column) == last ? -1 : product.others.indexOf(kSeparator, at + 1);
        if (end < 0) end = product.others.size();
        std::string& to = isShared[column] ? shared : own;
        const std::size_t from = to.size();
        to.append(product.others.constData() + at, std::size_t(end - at));
        for (std::size_t i = from; i < to.size(); ++i) to[i] = asciiLower(to[i]);
        at = end;
    }
    Entry& e = m_entries[slot];
    e.rowLow = quint32(quint64(product.rowId));
    e.rowHigh = quint32(quint64(product.rowId) >> 32);
    e.shared = intern(shared);
    // A shop's products are nearly all of one vendor: the last one stored is compared first, which
    // costs less than hashing the id again for every product of a load.
    quint32 vendor = m_lastVendor;
    if (vendor >= m_vendors.size() || m_vendors[vendor] != product.vendorId) {
        const auto found = m_vendorIndex.constFind(product.vendorId);
        if (found != m_vendorIndex.constEnd()) {
            vendor = found.value();
        } else {
            vendor = quint32(m_vendors.size());
            m_vendors.push_back(product.vendorId);
            m_vendorIndex.insert(product.vendorId, vendor);
        }
        m_lastVendor = vendor;
    }
    e.vendorFlags = (vendor << 8) | quint32((product.live ? kLive : 0) | (product.anyText ? kAnyText : 0) |
                                            (product.nameNull ? kNameNull : 0));
    // The texts lowered as LIKE folds them, then one bit per byte of the name that was an upper-case
    // letter: the name in its own case is needed only to keep the engine's order.
    e.text = offsetIn(m_text);
    putLength(m_text, quint32(product.name.size()));
    putLength(m_text, quint32(own.size()));
    const std::size_t nameAt = m_text.size();
    m_text.insert(m_text.end(), product.name.cbegin(), product.name.cend());
    for (std::size_t i = nameAt; i < m_text.size(); ++i) m_text[i] = asciiLower(m_text[i]);
    m_text.insert(m_text.end(), own.begin(), own.end());
    const std::size_t bits = m_text.size();
    m_text.resize(bits + (std::size_t(product.name.size()) + 7) / 8, 0);
    for (qsizetype i = 0; i < product.name.size(); ++i) {
        const char c = product.name[i];
        if (c >= 'A' && c <= 'Z') m_text[bits + std::size_t(i) / 8] |= char(1 << (i % 8));
    }
    return slot;
}

void ProductSearchIndex::Shelf::release(quint32 slot) {
    const Entry& e = m_entries[slot];
    m_deadText += record(e).size;
    // A shared text no product uses any more stays until the next repack, ready for the next one;
    // it counts towards that repack like a replaced text.
    Shared& shared = m_shared[e.shared];
    if (shared.uses > 0 && --shared.uses == 0) m_deadText += shared.length;
    m_freeSlots.push_back(slot);
}

bool ProductSearchIndex::Shelf::less(quint32 a, quint32 b) const {
    const Entry& x = m_entries[a];
    const Entry& y = m_entries[b];
    const bool xNull = x.flags() & kNameNull;
    const bool yNull = y.flags() & kNameNull;
    if (xNull != yNull) return xNull; // NULL first, as the engine orders
    if (!xNull) {
        const Record xr = record(x);
        const Record yr = record(y);
        // The names in their own case differ first where either the lowered bytes or the case bits
        // do: find both places with plain comparisons, then compare the bytes as stored there.
        const char* xt = xr.text;
        const char* yt = yr.text;
        const quint32 n = std::min(xr.nameLength, yr.nameLength);
        quint32 at = quint32(std::mismatch(xt, xt + n, yt).first - xt);
        const char* xb = xr.bits;
        const char* yb = yr.bits;
        const quint32 bitBytes = n == 0 ? 0 : std::min(at, n - 1) / 8 + 1; // the bits up to `at`
        for (quint32 k = 0; k < bitBytes; ++k) {
            if (xb[k] != yb[k]) {
                const auto diff = uchar(xb[k] ^ yb[k]);
                at = std::min(at, k * 8 + quint32(std::countr_zero(diff)));
                break;
            }
        }
        if (at < n) {
            const auto xc = uchar(xt[at] - (((xb[at / 8] >> (at % 8)) & 1) ? 32 : 0));
            const auto yc = uchar(yt[at] - (((yb[at / 8] >> (at % 8)) & 1) ? 32 : 0));
            if (xc != yc) return xc < yc;
        }
        if (xr.nameLength != yr.nameLength) return xr.nameLength < yr.nameLength;
    }
    return x.rowId() < y.rowId();
}

std::size_t ProductSearchIndex::Shelf::blockFor(quint32 slot) const {
    // The first block whose last entry does not come before this one; past the end, the last block.
    const auto it = std::partition_point(m_blocks.begin(), m_blocks.end(),
                                         [&](const std::vector<quint32>& block) { return less(block.back(), slot); });
    return it == m_blocks.end() ? m_blocks.size() - 1 : std::size_t(it - m_blocks.begin());
}

quint32 ProductSearchIndex::Shelf::slotOf(qint64 rowId) const {
    if (rowId >= 0 && quint64(rowId) < m_slotByRow.size() && m_slotByRow[std::size_t(rowId)] != kNoSlot)
        return m_slotByRow[std::size_t(rowId)];
    if (m_slotBySparseRow.isEmpty()) return kNoSlot;
    return m_slotBySparseRow.value(rowId, kNoSlot);
}

void ProductSearchIndex::Shelf::setSlot(qint64 rowId, quint32 slot) {
    // Row ids are mostly dense from 1 up; a few far-off ones (assigned by hand) go to the hash.
    const bool dense =
        rowId >= 0 && (quint64(rowId) < m_slotByRow.size() || quint64(rowId) < 2 * quint64(m_count) + 65536);
    if (!m_slotBySparseRow.isEmpty()) m_slotBySparseRow.remove(rowId);
    if (dense) {
        if (quint64(rowId) >= m_slotByRow.size()) {
            if (slot == kNoSlot) return;
            m_slotByRow.resize(std::max(std::size_t(rowId) + 1, m_slotByRow.size() + m_slotByRow.size() / 2), kNoSlot);
        }
        m_slotByRow[std::size_t(rowId)] = slot;
    } else if (slot != kNoSlot) {
        m_slotBySparseRow.insert(rowId, slot);
    }
}

void ProductSearchIndex::Shelf::remove(qint64 rowId) {
    const quint32 slot = slotOf(rowId);
    if (slot == kNoSlot) return;
    const std::size_t b = blockFor(slot);
    std::vector<quint32>& block = m_blocks[b];
    const auto it =
        std::lower_bound(block.begin(), block.end(), slot, [&](quint32 a, quint32 key) { return less(a, key); });
    if (it != block.end() && *it == slot) block.erase(it);
    if (block.empty()) m_blocks.erase(m_blocks.begin() + qsizetype(b));
    setSlot(rowId, kNoSlot);
    release(slot);
    --m_count;
}

void ProductSearchIndex::Shelf::put(const Product& product) {
    remove(product.rowId);
    const quint32 slot = store(product);
    setSlot(product.rowId, slot);
    ++m_count;
    if (m_blocks.empty()) {
        m_blocks.push_back({slot});
    } else {
        const std::size_t b = blockFor(slot);
        std::vector<quint32>& block = m_blocks[b];
        block.insert(
            std::lower_bound(block.begin(), block.end(), slot, [&](quint32 a, quint32 key) { return less(a, key); }),
            slot);
        if (block.size() > 2 * kBlock) {
            std::vector<quint32> upper(block.begin() + qsizetype(kBlock), block.end());
            block.resize(kBlock);
            m_blocks.insert(m_blocks.begin() + qsizetype(b) + 1, std::move(upper));
        }
    }
    // Replaced texts stay behind in the store until they outweigh the live ones.
    if (m_deadText > (std::size_t(4) << 20) && m_deadText > m_text.size() / 2) repack();
}

void ProductSearchIndex::Shelf::append(const Product& product) {
    const quint32 slot = store(product);
    setSlot(product.rowId, slot);
    ++m_count;
    if (m_blocks.empty()) m_blocks.emplace_back();
    m_blocks.back().push_back(slot);
}

void ProductSearchIndex::Shelf::sortAppended() {
    std::vector<quint32> order;
    order.reserve(m_count);
    for (const auto& block : m_blocks) order.insert(order.end(), block.begin(), block.end());
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return less(a, b); });
    m_blocks.assign(1, std::move(order));
    repack();
}

// Lays the entries and their texts out again in name order, so a search reads memory front to back,
// each store at the size it needs; shared texts no product uses are dropped.
void ProductSearchIndex::Shelf::repack() {
    std::vector<char> text;
    text.reserve(m_text.size() - std::min(m_deadText, m_text.size()));
    std::vector<Entry> entries;
    entries.reserve(m_count);
    std::vector<quint32> sharedIndex(m_shared.size(), kNoSlot);
    std::vector<Shared> shared;
    std::vector<char> sharedBytes;
    qint64 highestDense = -1;
    for (const auto& block : m_blocks) {
        for (quint32 slot : block) {
            Entry e = m_entries[slot];
            const Record r = record(e);
            const char* from = m_text.data() + e.text;
            e.text = offsetIn(text);
            text.insert(text.end(), from, from + r.size);
            quint32& to = sharedIndex[e.shared];
            if (to == kNoSlot) {
                const std::string_view t = sharedText(e.shared);
                to = quint32(shared.size());
                shared.push_back({offsetIn(sharedBytes), quint32(t.size()), 0});
                sharedBytes.insert(sharedBytes.end(), t.begin(), t.end());
            }
            ++shared[to].uses;
            e.shared = to;
            entries.push_back(e);
            if (e.rowId() >= 0 && quint64(e.rowId()) < 2 * quint64(m_count) + 65536)
                highestDense = std::max(highestDense, e.rowId());
        }
    }
    text.shrink_to_fit();
    sharedBytes.shrink_to_fit();
    m_text = std::move(text);
    m_entries = std::move(entries);
    m_shared = std::move(shared);
    m_sharedText = std::move(sharedBytes);
    m_sharedTable.clear();
    growSharedTable();
    m_deadText = 0;
    m_freeSlots = {};
    m_blocks.clear();
    m_slotByRow.clear();
    m_slotByRow.shrink_to_fit();
    m_slotByRow.assign(std::size_t(highestDense + 1), kNoSlot);
    m_slotBySparseRow.clear();
    for (quint32 slot = 0; slot < quint32(m_entries.size()); ++slot) {
        if (slot % kBlock == 0) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(kBlock);
        }
        m_blocks.back().push_back(slot);
        setSlot(m_entries[slot].rowId(), slot);
    }
}

int ProductSearchIndex::Shelf::vendorIndex(const QByteArray& vendorId) const {
    const auto found = m_vendorIndex.constFind(vendorId);
    return found == m_vendorIndex.constEnd() ? -1 : int(found.value());
}

std::size_t ProductSearchIndex::Shelf::memoryBytes() const {
    std::size_t bytes = m_text.capacity() + m_entries.capacity() * sizeof(Entry) +
                        m_freeSlots.capacity() * sizeof(quint32) + m_slotByRow.capacity() * sizeof(quint32) +
                        m_blocks.capacity() * sizeof(std::vector<quint32>) +
                        std::size_t(m_slotBySparseRow.capacity()) * (sizeof(qint64) + sizeof(quint32) + 8) +
                        m_sharedText.capacity() + m_shared.capacity() * sizeof(Shared) +
                        m_sharedTable.capacity() * sizeof(quint32);
    for (const auto& block : m_blocks) bytes += block.capacity() * sizeof(quint32);
    for (const QByteArray& v : m_vendors) bytes += std::size_t(v.capacity()) * 2 + 32;
    return bytes;
}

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
    inOrder([&](const Entry& e) { w.put(e.rowHigh); });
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

bool ProductSearchIndex::Shelf::unpack(QByteArrayView bytes) {
    *this = Shelf();
    const auto fail = [this] {
        *this = Shelf();
        return false;
    };
    PackReader r{bytes};
    if (r.take(sizeof kPackMagic) != QByteArrayView(kPackMagic, sizeof kPackMagic)) return fail();
    const quint32 vendors = r.get<quint32>();
    if (!r.ok || vendors > quint64(bytes.size()) / 4) return fail();
    m_vendors.reserve(vendors);
    for (quint32 i = 0; i < vendors; ++i) {
        QByteArray vendor = r.take(r.get<quint32>()).toByteArray();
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

    // The shared texts lie one after another, lowered, each after a separator.
    const auto readShared = [&] {
        if (hasUpper(sharedText.data(), std::size_t(sharedBytes))) return false;
        m_shared.resize(std::size_t(sharedCount));
        quint64 sharedAt = 0;
        for (quint64 i = 0; i < sharedCount; ++i) {
            const quint32 length = u32At(sharedLengths, i);
            if (length > sharedBytes - sharedAt || (length > 0 && sharedText[qsizetype(sharedAt)] != kSeparator))
                return false;
            m_shared[std::size_t(i)] = {quint32(sharedAt), length, 0};
            sharedAt += length;
        }
        if (sharedAt != sharedBytes) return false;
        m_sharedText.assign(sharedText.begin(), sharedText.end());
        // Each text once: the table is made from them as intern() would have.
        return growSharedTable();
    };
    // The records lie one after another in the entries' order, each entry's vendor and shared text
    // in range, shared texts first used in their order and each used.
    std::vector<quint32> uses(std::size_t(sharedCount), 0);
    qint64 highestDense = -1;
    const auto readEntries = [&] {
        m_text.assign(text.begin(), text.end());
        m_entries.resize(std::size_t(count));
        std::size_t textAt = 0;
        quint32 nextShared = 0;
        for (quint64 i = 0; i < count; ++i) {
            Entry& e = m_entries[std::size_t(i)];
            e.rowLow = u32At(rowLow, i);
            e.rowHigh = u32At(rowHigh, i);
            e.vendorFlags = u32At(vendorFlags, i);
            e.shared = u32At(sharedOf, i);
            e.text = quint32(textAt);
            if (e.vendor() >= vendors || e.flags() > (kLive | kAnyText | kNameNull) || e.shared > nextShared ||
                e.shared >= sharedCount)
                return false;
            if (e.shared == nextShared) ++nextShared;
            ++uses[e.shared];
            quint32 nameLength = 0;
            const std::size_t size = checkedRecord(m_text.data(), m_text.size(), textAt, nameLength);
            if (size == 0 || ((e.flags() & kNameNull) && nameLength != 0)) return false;
            textAt += size;
            if (e.rowId() >= 0 && quint64(e.rowId()) < 2 * count + 65536)
                highestDense = std::max(highestDense, e.rowId());
        }
        return textAt == m_text.size() && nextShared == sharedCount;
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
    struct JoinOnExit {
        std::thread& thread;
        ~JoinOnExit() {
            if (thread.joinable()) thread.join();
        }
    } joinOnExit{sharedReader};
    const bool entriesRead = readEntries();
    if (sharedReader.joinable()) sharedReader.join();
    if (!sharedRead || !entriesRead) return fail();
    for (std::size_t i = 0; i < uses.size(); ++i) m_shared[i].uses = uses[i];

    // Each row once, and each after the one before in the engine's order: a copy made by another
    // ordering is not used.
    m_count = std::size_t(count);
    m_slotByRow.assign(std::size_t(highestDense + 1), kNoSlot);
    for (quint32 slot = 0; slot < quint32(count); ++slot) {
        const qint64 rowId = m_entries[slot].rowId();
        if (slotOf(rowId) != kNoSlot || (slot > 0 && !less(slot - 1, slot))) return fail();
        setSlot(rowId, slot);
        if (slot % kBlock == 0) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(kBlock);
        }
        m_blocks.back().push_back(slot);
    }
    return true;
}

template <class F>
void ProductSearchIndex::Shelf::scan(int vendor, std::string_view needle, F&& visit) const {
    // Whether each shared text holds the needle, found in one pass over all of them: each begins
    // with a separator, which no needle holds, so no match runs from one into the next.
    std::vector<char> sharedHolds(needle.empty() ? 0 : m_shared.size(), 0);
    if (!needle.empty()) {
        const std::string_view all(m_sharedText.data(), m_sharedText.size());
        for (std::size_t at = all.find(needle); at != std::string_view::npos;) {
            const auto after = std::upper_bound(m_shared.begin(), m_shared.end(), at,
                                                [](std::size_t offset, const Shared& t) { return offset < t.text; });
            const std::size_t shared = std::size_t(after - m_shared.begin()) - 1;
            sharedHolds[shared] = 1;
            at = all.find(needle, std::max<std::size_t>(at + 1, m_shared[shared].text + m_shared[shared].length));
        }
    }
    for (const auto& block : m_blocks) {
        for (quint32 slot : block) {
            const Entry& e = m_entries[slot];
            if (e.vendor() != quint32(vendor) || (e.flags() & (kLive | kAnyText)) != (kLive | kAnyText)) continue;
            const Record r = record(e);
            if (!needle.empty() && !sharedHolds[e.shared] &&
                std::string_view(r.text, r.nameLength + r.ownLength).find(needle) == std::string_view::npos)
                continue;
            if (!visit(e.rowId(), nameRank(std::string_view(r.text, r.nameLength), needle))) return;
        }
    }
}

// ---- The packed copy's store ----

void ProductSearchIndex::createStore(Database& db) {
    // The log's numbers never come back (AUTOINCREMENT): entries after the copy's are told apart
    // even once every older one is deleted.
    QString changed;
    for (const char* c : {"id", "vendor_id", "is_active", "is_deleted"})
        changed += (changed.isEmpty() ? QString() : QStringLiteral(" OR ")) + QStringLiteral("old.\"%1\" IS NOT new.\"%1\"").arg(QLatin1String(c));
    for (const char* c : ProductDao::kSearchedColumns)
        changed += QStringLiteral(" OR old.\"%1\" IS NOT new.\"%1\"").arg(QLatin1String(c));
    const QString log = u'"' + kLogTable + u'"';
    db.executeScript(
        QStringLiteral("CREATE TABLE IF NOT EXISTS ") + log +
        QStringLiteral(" (\"seq\" INTEGER PRIMARY KEY AUTOINCREMENT, \"product_row\" INTEGER NOT NULL);\n"
                       "CREATE TABLE IF NOT EXISTS \"") +
        kCopyTable +
        QStringLiteral("\" (\"id\" INTEGER PRIMARY KEY, \"log_seq\" INTEGER NOT NULL, "
                       "\"products\" INTEGER NOT NULL, \"data\" BLOB NOT NULL);\n"
                       // A REPLACE throws out the row holding the same id or product id without a
                       // delete trigger: the rows it may throw out are logged before it.
                       "CREATE TRIGGER IF NOT EXISTS \"products_search_before_insert\" BEFORE INSERT ON \"products\" "
                       "BEGIN INSERT INTO ") +
        log +
        QStringLiteral(" (\"product_row\") SELECT \"id\" FROM \"products\" "
                       "WHERE \"product_id\" = new.\"product_id\" OR \"id\" = new.\"id\"; END;\n"
                       "CREATE TRIGGER IF NOT EXISTS \"products_search_insert\" AFTER INSERT ON \"products\" "
                       "BEGIN INSERT INTO ") +
        log +
        QStringLiteral(" (\"product_row\") VALUES (new.\"id\"); END;\n"
                       "CREATE TRIGGER IF NOT EXISTS \"products_search_before_update\" BEFORE UPDATE ON \"products\" "
                       "WHEN old.\"id\" IS NOT new.\"id\" OR old.\"product_id\" IS NOT new.\"product_id\" "
                       "BEGIN INSERT INTO ") +
        log +
        QStringLiteral(" (\"product_row\") SELECT \"id\" FROM \"products\" WHERE (\"product_id\" = "
                       "new.\"product_id\" OR \"id\" = new.\"id\") AND \"id\" IS NOT old.\"id\"; END;\n"
                       // Stock figures and prices change often and are not searched: not logged.
                       "CREATE TRIGGER IF NOT EXISTS \"products_search_update\" AFTER UPDATE ON \"products\" WHEN ") +
        changed + QStringLiteral(" BEGIN INSERT INTO ") + log +
        QStringLiteral(" (\"product_row\") VALUES (new.\"id\"); INSERT INTO ") + log +
        QStringLiteral(" (\"product_row\") SELECT old.\"id\" WHERE old.\"id\" IS NOT new.\"id\"; END;\n"
                       "CREATE TRIGGER IF NOT EXISTS \"products_search_delete\" AFTER DELETE ON \"products\" "
                       "BEGIN INSERT INTO ") +
        log + QStringLiteral(" (\"product_row\") VALUES (old.\"id\"); END;\n"));
}

// ---- The index ----

ProductSearchIndex::ProductSearchIndex(Database& db) : m_db(db) {
    m_db.addRowChangeObserver(this);
    m_loadPending = true;
    m_quickLoad = true;
    m_loadWanted = true;
    m_loader = std::thread([this] { loaderLoop(); });
}

ProductSearchIndex::~ProductSearchIndex() {
    {
        std::lock_guard lock(m_loaderMutex);
        m_stop = true;
    }
    m_loaderWake.notify_all();
    m_readyWake.notify_all();
    m_loader.join();
    m_db.removeRowChangeObserver(this);
}

void ProductSearchIndex::rowChanged(const char* table, qint64 rowId) {
    if (std::strcmp(table, "products") == 0) m_changed.insert(rowId);
}

void ProductSearchIndex::unreportedChanges(const QString& table) {
    if (table != u"products") return;
    // Which rows changed is unknown: nothing held can be trusted. A load under way started too early.
    m_ready = false;
    m_stale = true;
    m_shelf = Shelf();
    requestLoad();
}

void ProductSearchIndex::rolledBack() {
    // What was read while the transaction was open may have been undone: read it again.
    m_changed.unite(m_readInTransaction);
    m_readInTransaction.clear();
}

void ProductSearchIndex::committed() { m_readInTransaction.clear(); }

void ProductSearchIndex::requestLoad() {
    if (m_loadPending.exchange(true)) return;
    {
        std::lock_guard lock(m_loaderMutex);
        m_loadWanted = true;
    }
    m_loaderWake.notify_one();
}

void ProductSearchIndex::loaderLoop() {
    for (;;) {
        {
            std::unique_lock lock(m_loaderMutex);
            m_loaderWake.wait(lock, [&] { return m_stop || m_loadWanted; });
            if (m_stop) return;
            m_loadWanted = false;
        }
        try {
            load();
        } catch (const std::exception& e) {
            // The statement answers meanwhile; the next search asks for a load again.
            qDebug() << "ProductSearchIndex: loading failed:" << e.what();
            m_loadPending = false;
        }
        endQuickLoad();
        { std::lock_guard lock(m_loaderMutex); }
        m_readyWake.notify_all();
        {
            std::lock_guard lock(m_loaderMutex);
            if (m_stop || !m_ready) continue;
            m_saving = true;
        }
        try {
            saveCopyIfBehind();
        } catch (const std::exception& e) {
            // The next opening loads from the products table and tries again.
            qDebug() << "ProductSearchIndex: the packed copy was not written:" << e.what();
        }
        {
            std::lock_guard lock(m_loaderMutex);
            m_saving = false;
        }
        m_readyWake.notify_all();
    }
}

void ProductSearchIndex::readProducts(const QString& tail, const SqlParams& params,
                                      const std::function<void(const Shelf::Product&)>& visit) {
    // One product's buffers, used again for every row: a load makes no allocation per row here.
    Shelf::Product p;
    const int name = nameColumn();
    m_db.queryEach(selectSql() + u' ' + tail, params, [&](const RowView& row) {
        p.rowId = row.integer(0);
        p.vendorId.resize(0);
        p.vendorId.append(row.utf8(1));
        p.live = row.isInteger(2) && row.integer(2) == 1 && row.isInteger(3) && row.integer(3) == 0;
        p.anyText = false;
        p.name.resize(0);
        p.others.resize(0);
        for (int i = 0; i < int(ProductDao::kSearchedColumns.size()); ++i) {
            const int column = 4 + i;
            const bool null = row.isNull(column);
            if (i == name) {
                p.nameNull = null;
                if (!null) p.name.append(row.utf8(column));
            } else {
                p.others += kSeparator;
                if (!null) p.others.append(row.utf8(column));
            }
            if (!null) p.anyText = true;
        }
        visit(p);
    });
}

void ProductSearchIndex::endQuickLoad() {
    if (!m_quickLoad) return;
    {
        std::lock_guard lock(m_loaderMutex);
        m_quickLoad = false;
    }
    m_readyWake.notify_all();
}

void ProductSearchIndex::load() {
    m_quickLoad = true;
    if (loadFromCopy()) return;
    // The searches waiting for the copy go to the statement instead of waiting for this.
    endQuickLoad();
    loadFromProducts();
}

bool ProductSearchIndex::loadFromCopy() {
    QByteArray packed;
    bool usable = false;
    // The copy and the log are read under one hold of the connection, with the hook noting every
    // write from then on: the log names what changed before, the hook what changes after.
    m_db.transaction([&] {
        m_ready = false;
        m_stale = false;
        m_changed.clear();
        m_shelf = Shelf();
        const auto copy = m_db.query(QStringLiteral("SELECT \"log_seq\", \"products\", \"data\" FROM \"") +
                                     kCopyTable + QStringLiteral("\" WHERE \"id\" = 1"));
        if (copy.empty() || copy.front().at(0).type() != SqlValue::Type::Integer ||
            copy.front().at(1).type() != SqlValue::Type::Integer || copy.front().at(2).type() != SqlValue::Type::Blob)
            return;
        const qint64 seq = copy.front().at(0).integer();
        const qint64 products = copy.front().at(1).integer();
        // As many as a search would read one by one; more, and the products table is read whole.
        const qint64 most = std::max<qint64>(kMinBulkChange, products / 8);
        const auto logged = m_db.query(QStringLiteral("SELECT DISTINCT \"product_row\" FROM \"") + kLogTable +
                                           QStringLiteral("\" WHERE \"seq\" > ? LIMIT ?"),
                                       {seq, most + 1});
        if (qint64(logged.size()) > most) {
            m_copySpoilt = true;
            return;
        }
        for (const ResultRow& row : logged) m_changed.insert(row.at(0).integer());
        packed = copy.front().at(2).bytes();
        usable = true;
    });
    if (!usable) return false;
    // Only the copy's unpacked bytes and the shelf made from them are held at once.
    QByteArray bytes = expandCopy(packed);
    packed = QByteArray();
    Shelf shelf;
    const bool read = !bytes.isEmpty() && shelf.unpack(bytes);
    bytes = QByteArray();
    if (!read) {
        m_copySpoilt = true;
        qDebug() << "ProductSearchIndex: the packed copy is unreadable; loading from the products";
        return false;
    }
    install(shelf, true);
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
    PackReader r{stored};
    if (r.take(sizeof kCopyMagic) != QByteArrayView(kCopyMagic, sizeof kCopyMagic)) return {};
    const quint32 pieces = r.get<quint32>();
    if (!r.ok || pieces == 0 || pieces > kMostPieces) return {};
    struct Piece {
        quint32 raw, deflated;
        quint64 to, from;
    };
    std::vector<Piece> list(pieces);
    quint64 total = 0;
    quint64 from = 0;
    for (Piece& piece : list) {
        piece.raw = r.get<quint32>();
        piece.deflated = r.get<quint32>();
        // zlib makes at most 1032 bytes of one: no more room than that is made for a piece.
        if (!r.ok || piece.deflated == 0 || piece.raw / 1032 > piece.deflated) return {};
        piece.to = total;
        piece.from = from;
        total += piece.raw;
        from += piece.deflated;
    }
    if (from != quint64(stored.size() - r.at)) return {};
    QByteArray out;
    try {
        out = QByteArray(qsizetype(total), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        return {};
    }
    const char* deflated = stored.data() + r.at;
    std::vector<char> whole(pieces, 0);
    // Each piece whole, every byte of it read, and making just its stated size.
    const quint32 threads = std::clamp(std::thread::hardware_concurrency(), 1u, pieces);
    const auto inflatePieces = [&](quint32 first) {
        for (quint32 i = first; i < pieces; i += threads) {
            const Piece& piece = list[i];
            uLongf made = piece.raw;
            uLong read = piece.deflated;
            whole[i] = uncompress2(reinterpret_cast<Bytef*>(out.data() + piece.to), &made,
                                   reinterpret_cast<const Bytef*>(deflated + piece.from), &read) == Z_OK &&
                       made == piece.raw && read == piece.deflated;
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads);
    try {
        for (quint32 t = 1; t < threads; ++t) helpers.emplace_back(inflatePieces, t);
    } catch (const std::system_error&) {
        // No more threads to be had: the rest is inflated here.
    }
    inflatePieces(0);
    for (quint32 t = quint32(helpers.size()) + 1; t < threads; ++t) inflatePieces(t);
    for (std::thread& helper : helpers) helper.join();
    if (std::find(whole.begin(), whole.end(), 0) != whole.end()) return {};
    return out;
}

void ProductSearchIndex::saveCopyIfBehind() {
    QByteArray packed;
    qint64 seq = 0;
    std::size_t products = 0;
    const bool behind = m_db.transaction([&] {
        const auto rows = m_db.query(QStringLiteral("SELECT (SELECT max(\"seq\") FROM \"") + kLogTable +
                                     QStringLiteral("\"), (SELECT \"log_seq\" FROM \"") + kCopyTable +
                                     QStringLiteral("\" WHERE \"id\" = 1)"));
        const SqlValue& last = rows.front().at(0);
        const SqlValue& copied = rows.front().at(1);
        seq = last.isNull() ? 0 : last.integer();
        if (!m_copySpoilt && copied.type() == SqlValue::Type::Integer && seq - copied.integer() < kCopyLag)
            return false;
        // The shelf as the file holds it up to `seq`: the rows noted since the load read first.
        if (!m_ready || !refresh()) return false;
        packed = m_shelf.pack();
        products = m_shelf.size();
        return true;
    });
    if (!behind) return;
    const QByteArray compressed = compressCopy(packed);
    packed = QByteArray();
    m_db.transaction([&] {
        m_db.execute(QStringLiteral("DELETE FROM \"") + kCopyTable + u'"');
        m_db.execute(QStringLiteral("INSERT INTO \"") + kCopyTable +
                         QStringLiteral("\" (\"id\", \"log_seq\", \"products\", \"data\") VALUES (1, ?, ?, ?)"),
                     {seq, qint64(products), SqlValue::blob(compressed)});
        m_db.execute(QStringLiteral("DELETE FROM \"") + kLogTable + QStringLiteral("\" WHERE \"seq\" <= ?"), {seq});
    });
    m_copySpoilt = false;
}

void ProductSearchIndex::loadFromProducts() {
    // From here on the hook notes what changes; those rows are read again after the load is in.
    m_db.transaction([&] {
        m_ready = false;
        m_stale = false;
        m_changed.clear();
        m_shelf = Shelf();
    });
    Shelf shelf;
    qint64 after = 0;
    for (bool first = true;; first = false) {
        if (m_stop) return;
        // One slice per statement, each on its own: other statements run between them.
        int count = 0;
        const auto take = [&](const Shelf::Product& p) {
            shelf.append(p);
            after = p.rowId;
            ++count;
        };
        if (first)
            readProducts(QStringLiteral("ORDER BY \"id\" LIMIT ?"), {kLoadSlice}, take);
        else
            readProducts(QStringLiteral("WHERE \"id\" > ? ORDER BY \"id\" LIMIT ?"), {after, kLoadSlice}, take);
        if (count < kLoadSlice) break;
        // The connection's lock is not fair: without a pause the next slice could take it straight
        // back from a statement that has been waiting for it.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    shelf.sortAppended();
    install(shelf, false);
}

bool ProductSearchIndex::install(Shelf& shelf, bool fromCopy) {
    const bool installed = m_db.transaction([&] {
        if (m_stale) return false; // a statement the hook misreports came in between: again
        std::swap(m_shelf, shelf);
        // Said before the index is ready: whoever sees it ready also sees where it came from.
        m_fromCopy = fromCopy;
        m_ready = true;
        m_loadPending = false;
        return true;
    });
    if (!installed) {
        std::lock_guard lock(m_loaderMutex);
        m_loadWanted = true;
    }
    return installed;
}

bool ProductSearchIndex::refresh() {
    if (m_changed.isEmpty()) return true;
    if (qsizetype(m_changed.size()) > std::max<qsizetype>(kMinBulkChange, qsizetype(m_shelf.size() / 8))) {
        m_ready = false;
        requestLoad();
        return false;
    }
    std::vector<SqlValue> ids;
    ids.reserve(std::size_t(m_changed.size()));
    for (qint64 id : std::as_const(m_changed)) ids.emplace_back(id);
    std::vector<Shelf::Product> fresh;
    for (std::size_t start = 0; start < ids.size(); start += sql::kInListChunk) {
        const std::size_t end = std::min(ids.size(), start + sql::kInListChunk);
        const SqlParams params(ids.begin() + qsizetype(start), ids.begin() + qsizetype(end));
        readProducts(QStringLiteral("WHERE \"id\" IN (") + sql::placeholders(end - start) + u')', params,
                     [&](const Shelf::Product& p) { fresh.push_back(p); });
    }
    // Everything is read: only now is the shelf changed, so a failed read leaves the rows to do.
    for (const SqlValue& id : ids) m_shelf.remove(id.integer());
    for (const Shelf::Product& p : fresh) m_shelf.put(p);
    // Always inside a transaction here (the search's own, or the caller's): its commit forgets these,
    // a rollback has them read again.
    m_readInTransaction.unite(m_changed);
    m_changed.clear();
    return true;
}

std::optional<std::vector<qint64>> ProductSearchIndex::search(const QString& vendorId, const QString& query, int limit,
                                                              int offset) {
    if (query.contains(u'%') || query.contains(u'_') || query.contains(QChar(kSeparator))) return std::nullopt;
    QByteArray needle = query.toUtf8();
    for (char& c : needle) c = asciiLower(c);
    const QByteArray vendor = vendorId.toUtf8();
    const std::string_view needleView(needle.constData(), std::size_t(needle.size()));

    // The whole look-up holds the connection, so no write lands between the refresh and the scan.
    return m_db.transaction([&]() -> std::optional<std::vector<qint64>> {
        if (!m_ready) {
            requestLoad();
            return std::nullopt;
        }
        if (!refresh()) return std::nullopt;
        std::vector<qint64> ids;
        const int vendorSlot = m_shelf.vendorIndex(vendor);
        if (limit == 0 || vendorSlot < 0) return ids;
        // As in SQL: a negative offset skips nothing, a negative limit takes everything.
        const qint64 skip = std::max(offset, 0);
        const qint64 wanted = limit < 0 ? -1 : skip + qint64(limit);
        // Each rank keeps its first `wanted` rows, in name order; only a full best rank ends the scan
        // early, as a later row of any other rank may still come before what a lower rank holds. An
        // empty text ranks every product alike, so its one rank is the best.
        std::array<std::vector<qint64>, kRanks> byRank;
        const std::vector<qint64>& best = byRank[std::size_t(needleView.empty() ? kOtherMatch : kExactName)];
        m_shelf.scan(vendorSlot, needleView, [&](qint64 id, int rank) {
            std::vector<qint64>& rows = byRank[std::size_t(rank)];
            if (wanted < 0 || qint64(rows.size()) < wanted) rows.push_back(id);
            return wanted < 0 || qint64(best.size()) < wanted;
        });
        qint64 skipped = 0;
        for (const std::vector<qint64>& rows : byRank) {
            for (qint64 id : rows) {
                if (skipped < skip) {
                    ++skipped;
                    continue;
                }
                if (limit >= 0 && qint64(ids.size()) >= qint64(limit)) return ids;
                ids.push_back(id);
            }
        }
        return ids;
    });
}

void ProductSearchIndex::settle() {
    std::unique_lock lock(m_loaderMutex);
    m_stop = true;
    m_loaderWake.notify_all();
    m_readyWake.notify_all();
    m_readyWake.wait(lock, [&] { return !m_saving; });
}

bool ProductSearchIndex::waitForQuickLoad(std::chrono::milliseconds timeout) {
    if (m_ready) return true;
    if (!m_quickLoad || m_db.inTransaction()) return false;
    std::unique_lock lock(m_loaderMutex);
    m_readyWake.wait_for(lock, timeout, [&] { return m_ready.load() || !m_quickLoad.load() || m_stop.load(); });
    return m_ready;
}

bool ProductSearchIndex::waitUntilReady(std::chrono::milliseconds timeout) {
    if (m_ready) return true;
    if (m_db.inTransaction()) return false;
    requestLoad();
    std::unique_lock lock(m_loaderMutex);
    m_readyWake.wait_for(lock, timeout, [&] { return m_ready.load() || m_stop.load(); });
    return m_ready;
}

std::size_t ProductSearchIndex::memoryBytes() {
    return m_db.transaction([&] {
        return m_shelf.memoryBytes() + std::size_t(m_changed.capacity() + m_readInTransaction.capacity()) * 16;
    });
}
