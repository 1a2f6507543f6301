#include "database/daos/product_search_index.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "database/daos/product_search_parts.h"

using namespace product_search;

// The shelf in memory: its records, shared texts, name order and row-id look-up, changed one row
// at a time.

namespace {

// Whether each searched column after the name is one that products share (see Shelf::Shared).
const std::array<bool, ProductDao::kSearchedColumns.size()>& sharedColumns() {
    static const auto shared = [] {
        const char* const kinds[] = {
            ProductRow::Columns::genericName,  ProductRow::Columns::category,    ProductRow::Columns::subCategory,
            ProductRow::Columns::productType,  ProductRow::Columns::brand,       ProductRow::Columns::hsnCode,
            ProductRow::Columns::manufacturer, ProductRow::Columns::composition, ProductRow::Columns::strength};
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

// How often a byte turns up in a catalogue's lowered texts, roughly, for picking the needle's two
// bytes that rule out the most places: digits and the common letters often, the rest seldom.
int commonness(char c) {
    static constexpr std::string_view kByOften = " eaionrtsl0123456789cmdupbhgkfyvw-x()/.zjq";
    const std::size_t at = kByOften.find(c);
    return at == std::string_view::npos ? 0 : int(kByOften.size() - at);
}

// Calls `found(at)` for the places in `text` where `needle` (not empty) begins, front to back;
// `found` returns where to look on from, past `at`. Sixteen places are tried at once by the two
// bytes of the needle met least in a catalogue, and only those where both fit are compared whole:
// a search reads the catalogue's texts at the speed of memory, not a call per product.
template <class F>
void forEachPlace(std::string_view text, std::string_view needle, F&& found) {
    const std::size_t n = needle.size();
    if (n == 0 || n > text.size()) return;
    const std::size_t last = text.size() - n; // the last place a whole needle fits
    const char* data = text.data();
    std::size_t p = 0, q = n - 1; // the rarest byte's place, then the next rarest's
    for (std::size_t i = 0; i < n; ++i)
        if (commonness(needle[i]) < commonness(needle[p])) p = i;
    if (n > 1) {
        q = p == 0 ? 1 : 0;
        for (std::size_t i = 0; i < n; ++i)
            if (i != p && commonness(needle[i]) < commonness(needle[q])) q = i;
    }
    // Codes of digits share their first digits (a barcode's country and maker, an SKU's zeros), so
    // their last two tell products apart: "8901234" by "34", not by the "89" every barcode begins with.
    if (n > 1 && std::all_of(needle.begin(), needle.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        p = n - 1;
        q = n - 2;
    }
    const auto matches = [&](std::size_t at) { return std::memcmp(data + at, needle.data(), n) == 0; };
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i rare = _mm_set1_epi8(needle[p]);
    const __m128i other = _mm_set1_epi8(needle[q]);
    while (at + 15 <= last) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + q));
        auto mask = quint32(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, rare), _mm_cmpeq_epi8(b, other))));
        std::size_t next = at + 16;
        while (mask != 0) {
            const std::size_t place = at + std::size_t(std::countr_zero(mask));
            mask &= mask - 1;
            if (!matches(place)) continue;
            const std::size_t from = found(place);
            if (from >= at + 16) {
                next = from;
                break;
            }
            mask &= ~quint32(0) << (from - at); // places before `from` are passed over
        }
        at = next;
    }
#endif
    while (at <= last) {
        const void* hit = std::memchr(data + at + p, needle[p], last - at + 1);
        if (!hit) return;
        const auto place = std::size_t(static_cast<const char*>(hit) - data) - p;
        at = matches(place) ? found(place) : place + 1;
    }
}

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
            if (m_wordsKept) addSharedPieces(index);
            return index;
        }
        if (sharedText(held - 1) == text) {
            ++m_shared[held - 1].uses;
            return held - 1;
        }
    }
}

bool ProductSearchIndex::Shelf::growSharedTable(unsigned threads) {
    // At most half full, so that a look-up meets an empty place soon.
    std::size_t size = 64;
    while (size < 2 * (m_shared.size() + 1)) size *= 2;
    std::vector<quint32> table(size, 0);
    const std::size_t mask = table.size() - 1;
    const auto count = quint32(m_shared.size());
    // A catalogue whose kinds are nearly all its own has as many shared texts as products: their
    // table is made on several threads then, each taking its places by compare-and-swap. Any order
    // of taking leaves a table a look-up walks alike.
    constexpr quint32 kTextsAlone = 20000;
    const unsigned parts = count < kTextsAlone ? 1u : std::clamp(threads, 1u, 8u);
    std::atomic<bool> distinct{true};
    const auto insertPart = [&](unsigned k) {
        const auto first = quint32(quint64(count) * k / parts), end = quint32(quint64(count) * (k + 1) / parts);
        for (quint32 i = first; i < end; ++i) {
            const std::string_view text = sharedText(i);
            for (std::size_t at = hashOf(text) & mask;; at = (at + 1) & mask) {
                std::atomic_ref<quint32> place(table[at]);
                quint32 held = place.load(std::memory_order_acquire);
                if (held == 0 && place.compare_exchange_strong(held, i + 1, std::memory_order_acq_rel)) break;
                // Taken, before or just now by another thread: `held` is the text there.
                if (sharedText(held - 1) == text) distinct.store(false, std::memory_order_relaxed);
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (unsigned k = 1; k < parts; ++k) helpers.emplace_back(insertPart, k);
    } catch (const std::system_error&) {
        for (unsigned k = unsigned(helpers.size()) + 1; k < parts; ++k) insertPart(k);
    }
    insertPart(0);
    for (std::thread& helper : helpers) helper.join();
    m_sharedTable = std::move(table);
    return distinct.load();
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

void ProductSearchIndex::Shelf::setRowId(quint32 slot, qint64 rowId) {
    m_entries[slot].rowLow = quint32(quint64(rowId));
    const auto high = quint32(quint64(rowId) >> 32);
    if (high != 0 && m_rowHigh.empty()) m_rowHigh.resize(m_entries.size(), 0);
    if (!m_rowHigh.empty()) {
        m_rowHigh.resize(m_entries.size(), 0);
        m_rowHigh[slot] = high;
    }
}

quint32 ProductSearchIndex::Shelf::store(const Product& product) {
    // Slots are not used again until a repack: the entries then lie in the order of their records
    // in m_text, which a search's pass over the texts relies on to find a hit's product.
    if (m_entries.size() >= kNoSlot) throw std::length_error("the catalogue has too many products to index");
    const auto slot = quint32(m_entries.size());
    m_entries.emplace_back();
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
    setRowId(slot, product.rowId);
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
    if (m_wordsKept) {
        addWordStarts(slot);
        addPieces(slot);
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
    return rowIdOf(a) < rowIdOf(b);
}

std::size_t ProductSearchIndex::Shelf::blockFor(quint32 slot) const {
    // The first block whose last entry does not come before this one; past the end, the last block.
    const auto it = std::partition_point(m_blocks.begin(), m_blocks.end(),
                                         [&](const std::vector<quint32>& block) { return less(block.back(), slot); });
    return it == m_blocks.end() ? m_blocks.size() - 1 : std::size_t(it - m_blocks.begin());
}

quint32 ProductSearchIndex::Shelf::slotOf(qint64 rowId) const {
    if (m_rowIdsLater) throw std::logic_error("a shelf filled side by side is looked up by row id only once sorted");
    if (rowId >= 0 && quint64(rowId) < m_slotByRow.size() && m_slotByRow[std::size_t(rowId)] != kNoSlot)
        return m_slotByRow[std::size_t(rowId)];
    if (m_slotBySparseRow.isEmpty()) return kNoSlot;
    return m_slotBySparseRow.value(rowId, kNoSlot);
}

void ProductSearchIndex::Shelf::setSlot(qint64 rowId, quint32 slot) {
    if (m_rowIdsLater) return;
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

void ProductSearchIndex::Shelf::appendShelf(const Shelf& other) {
    if (m_wordsKept || other.m_wordsKept) throw std::logic_error("a shelf keeping word starts is not appended to");
    // Its records go after these, in the same order: the entries stay in the order of their records.
    const std::size_t textBase = m_text.size();
    if (textBase + other.m_text.size() > std::numeric_limits<quint32>::max() ||
        m_entries.size() + other.m_entries.size() >= kNoSlot)
        throw std::length_error("the catalogue has too many products to index");
    m_text.insert(m_text.end(), other.m_text.begin(), other.m_text.end());
    std::vector<quint32> vendorOf(other.m_vendors.size());
    for (std::size_t v = 0; v < other.m_vendors.size(); ++v) {
        const auto found = m_vendorIndex.constFind(other.m_vendors[v]);
        if (found != m_vendorIndex.constEnd()) {
            vendorOf[v] = found.value();
            continue;
        }
        vendorOf[v] = quint32(m_vendors.size());
        m_vendors.push_back(other.m_vendors[v]);
        m_vendorIndex.insert(other.m_vendors[v], vendorOf[v]);
    }
    std::vector<quint32> sharedOf(other.m_shared.size());
    for (std::size_t t = 0; t < other.m_shared.size(); ++t) {
        sharedOf[t] = intern(other.sharedText(quint32(t)));
        m_shared[sharedOf[t]].uses += other.m_shared[t].uses - 1;
    }
    if (m_blocks.empty()) m_blocks.emplace_back();
    for (const auto& block : other.m_blocks) {
        for (quint32 from : block) {
            Entry e = other.m_entries[from];
            e.text = quint32(e.text + textBase);
            e.shared = sharedOf[e.shared];
            e.vendorFlags = (vendorOf[e.vendor()] << 8) | e.flags();
            const auto slot = quint32(m_entries.size());
            m_entries.push_back(e);
            const qint64 rowId = other.rowIdOf(from);
            setRowId(slot, rowId);
            setSlot(rowId, slot);
            ++m_count;
            m_blocks.back().push_back(slot);
        }
    }
    m_deadText += other.m_deadText;
}

void ProductSearchIndex::Shelf::sortAppendedSince(std::size_t from) {
    if (m_blocks.size() > 1 || m_wordsKept || (!m_blocks.empty() && m_blocks.back().size() != m_entries.size()))
        throw std::logic_error("only a shelf filled by appending is sorted by its runs");
    if (m_blocks.empty() || from >= m_entries.size()) return;
    // Appended slots are numbered in the order they came, each at its place in the block.
    std::vector<quint32>& order = m_blocks.back();
    std::sort(order.begin() + qsizetype(from), order.end(), [&](quint32 a, quint32 b) { return less(a, b); });
    // The run's records laid out again in its order and its slots numbered so: the merge and the
    // repack after it read each run front to back, as they read products appended in name order.
    const std::size_t count = m_entries.size() - from;
    const std::size_t textFrom = m_entries[from].text;
    std::vector<char> text;
    text.reserve(m_text.size() - textFrom);
    std::vector<Entry> entries;
    entries.reserve(count);
    std::vector<quint32> rowHigh;
    for (std::size_t i = from; i < order.size(); ++i) {
        Entry e = m_entries[order[i]];
        const char* record = m_text.data() + e.text;
        const std::size_t size = this->record(e).size;
        e.text = quint32(textFrom + text.size());
        text.insert(text.end(), record, record + size);
        entries.push_back(e);
        if (!m_rowHigh.empty()) rowHigh.push_back(m_rowHigh[order[i]]);
    }
    std::copy(text.begin(), text.end(), m_text.begin() + qsizetype(textFrom));
    for (std::size_t i = 0; i < count; ++i) {
        const auto slot = quint32(from + i);
        m_entries[slot] = entries[i];
        if (!m_rowHigh.empty()) m_rowHigh[slot] = rowHigh[i];
        setSlot(rowIdOf(slot), slot);
        order[slot] = slot;
    }
}

void ProductSearchIndex::Shelf::sortAppended() {
    std::vector<quint32> order;
    order.reserve(m_count);
    for (const auto& block : m_blocks) order.insert(order.end(), block.begin(), block.end());
    // A load appends its products in a few runs each in order: the runs are merged, pairs of them
    // side by side, instead of sorted, as a sort's comparisons reach all over the texts (about a
    // second of them at 300,000 products). Anything else is sorted.
    const auto before = [&](quint32 a, quint32 b) { return less(a, b); };
    std::vector<std::size_t> runs{0};
    for (std::size_t i = 1; i < order.size() && runs.size() <= kMostRuns; ++i)
        if (before(order[i], order[i - 1])) runs.push_back(i);
    runs.push_back(order.size());
    if (runs.size() > kMostRuns + 1) {
        std::sort(order.begin(), order.end(), before);
    } else {
        std::vector<quint32> merged(order.size());
        while (runs.size() > 2) {
            const std::size_t pairs = (runs.size() - 1 + 1) / 2;
            std::atomic<std::size_t> next{0};
            const auto mergePairs = [&] {
                for (std::size_t p = next++; p < pairs; p = next++) {
                    const std::size_t first = runs[2 * p], middle = runs[std::min(2 * p + 1, runs.size() - 1)],
                                      end = runs[std::min(2 * p + 2, runs.size() - 1)];
                    std::merge(order.begin() + qsizetype(first), order.begin() + qsizetype(middle),
                               order.begin() + qsizetype(middle), order.begin() + qsizetype(end),
                               merged.begin() + qsizetype(first), before);
                }
            };
            std::vector<std::thread> helpers;
            for (std::size_t h = 1; h < std::min<std::size_t>(pairs, kMergeThreads); ++h) {
                try {
                    helpers.emplace_back(mergePairs);
                } catch (const std::system_error&) {
                    break; // this thread merges the rest
                }
            }
            mergePairs();
            for (std::thread& t : helpers) t.join();
            std::vector<std::size_t> joined;
            for (std::size_t r = 0; r + 1 < runs.size(); r += 2) joined.push_back(runs[r]);
            joined.push_back(order.size());
            runs = std::move(joined);
            std::swap(order, merged);
        }
    }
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
    std::vector<quint32> rowHigh;
    if (!m_rowHigh.empty()) rowHigh.reserve(m_count);
    bool anyHigh = false;
    qint64 highestDense = -1;
    for (const auto& block : m_blocks) {
        for (quint32 slot : block) {
            Entry e = m_entries[slot];
            const qint64 rowId = rowIdOf(slot);
            if (!m_rowHigh.empty()) {
                rowHigh.push_back(m_rowHigh[slot]);
                anyHigh = anyHigh || m_rowHigh[slot] != 0;
            }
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
            if (rowId >= 0 && quint64(rowId) < 2 * quint64(m_count) + 65536) highestDense = std::max(highestDense, rowId);
        }
    }
    text.shrink_to_fit();
    sharedBytes.shrink_to_fit();
    m_text = std::move(text);
    m_entries = std::move(entries);
    if (!anyHigh) rowHigh = {};
    m_rowHigh = std::move(rowHigh);
    m_shared = std::move(shared);
    m_sharedText = std::move(sharedBytes);
    m_sharedTable.clear();
    growSharedTable();
    m_deadText = 0;
    m_blocks.clear();
    m_rowIdsLater = false;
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
        setSlot(rowIdOf(slot), slot);
    }
    m_orderedSlots = m_entries.size();
    // Every slot moved: the word starts are listed again, without the replaced ones.
    if (m_wordsKept) {
        m_wordsKept = false;
        keepWordStarts();
    }
}

void ProductSearchIndex::Shelf::markOwnHits(std::string_view needle, std::vector<quint64>& hits,
                                            const std::vector<std::pair<std::size_t, std::size_t>>& slots) const {
    // The records of the entries [first, end) lie one after another in m_text and hold no match
    // that runs into another: each part of them is searched on its own. Past a few megabytes of
    // texts the parts are searched side by side. A replaced record is found like any other; its
    // slot is in no block of the order, so a search never meets it.
    const std::size_t records = m_entries.size();
    const auto recordAt = [&](std::size_t i) { return i < records ? std::size_t(m_entries[i].text) : m_text.size(); };
    const auto markIn = [&](std::size_t first, std::size_t end) {
        if (first >= end) return;
        const std::size_t from = recordAt(first);
        const std::size_t to = recordAt(end);
        std::size_t at = first; // the record the last place lay in: places come front to back
        forEachPlace(std::string_view(m_text.data() + from, to - from), needle, [&](std::size_t offset) -> std::size_t {
            const std::size_t place = from + offset;
            // The last record that begins at or before the place, in strides that double from the last.
            std::size_t low = at, high = at + 1;
            for (std::size_t stride = 1; high < end && recordAt(high) <= place; stride *= 2) {
                low = high;
                high = std::min(end, low + stride);
            }
            while (high - low > 1) {
                const std::size_t middle = low + (high - low) / 2;
                (recordAt(middle) <= place ? low : high) = middle;
            }
            at = low;
            const std::size_t nextRecord = recordAt(at + 1) - from;
            const Record r = record(m_entries[at]);
            const auto texts = std::size_t(r.text - m_text.data());
            if (place < texts) return offset + 1; // in the record's lengths
            // Whole inside the record's texts, or running into its case bits: either way its last place.
            if (place + needle.size() <= texts + r.nameLength + r.ownLength)
                std::atomic_ref<quint64>(hits[at / 64]).fetch_or(quint64(1) << (at % 64), std::memory_order_relaxed);
            return nextRecord;
        });
    };
    // Once the pieces are listed, only the runs of groups that may hold every piece of the needle
    // are read; a needle with no piece (shorter than one, or three digits) reads everything.
    std::vector<std::pair<std::size_t, std::size_t>> runs; // [first, end) of records
    std::vector<quint32> pieces;
    if (keepsWordStarts())
        forEachPiece(needle.data(), needle.size(), [&](quint32 bit) { pieces.push_back(bit); });
    std::sort(pieces.begin(), pieces.end());
    pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
    const bool sift = !pieces.empty();
    for (auto [first, end] : slots) {
        end = std::min(end, records);
        if (!sift) {
            if (first < end) runs.emplace_back(first, end);
            continue;
        }
        bool inRun = false;
        for (std::size_t from = first; from < end;) {
            const std::size_t group = from / kPieceGroup;
            const std::size_t to = std::min(end, (group + 1) * kPieceGroup);
            if (groupMayHold(group, pieces)) {
                if (inRun)
                    runs.back().second = to;
                else
                    runs.emplace_back(from, to);
                inRun = true;
            } else {
                inRun = false;
            }
            from = to;
        }
    }
    std::size_t bytes = 0;
    for (const auto& [first, end] : runs) bytes += recordAt(end) - recordAt(first);
    // Threads only for what is read: a few megabytes are searched sooner here than a thread is
    // started, let alone given a core on a busy machine.
    constexpr std::size_t kBytesAlone = std::size_t(8) << 20;
    const std::size_t parts =
        std::clamp<std::size_t>(bytes / kBytesAlone, 1, std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    // The first record of [first, end] that begins at `offset` or later.
    const auto recordFrom = [&](std::size_t first, std::size_t end, std::size_t offset) {
        while (first < end) {
            const std::size_t middle = first + (end - first) / 2;
            if (recordAt(middle) < offset)
                first = middle + 1;
            else
                end = middle;
        }
        return first;
    };
    // Part k reads the records that begin in its share of the bytes to read, so each record is
    // read by one part.
    const auto markPart = [&](std::size_t k) {
        const std::size_t from = bytes * k / parts, to = bytes * (k + 1) / parts;
        std::size_t seen = 0;
        for (const auto& [first, end] : runs) {
            const std::size_t runFrom = seen, length = recordAt(end) - recordAt(first);
            seen += length;
            if (seen <= from) continue;
            if (runFrom >= to) break;
            const std::size_t a = from <= runFrom ? first : recordFrom(first, end, recordAt(first) + (from - runFrom));
            const std::size_t b = to >= seen ? end : recordFrom(first, end, recordAt(first) + (to - runFrom));
            markIn(a, b);
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (std::size_t k = 1; k < parts; ++k) helpers.emplace_back(markPart, k);
    } catch (const std::system_error&) {
        // No thread to be had: what is left is searched here.
        for (std::size_t k = helpers.size() + 1; k < parts; ++k) markPart(k);
    }
    markPart(0);
    for (std::thread& helper : helpers) helper.join();
}

bool ProductSearchIndex::Shelf::markSharedHits(std::string_view needle, std::vector<char>& holds, std::size_t first,
                                               std::size_t end) const {
    bool any = false;
    // Once the pieces are listed, only the runs of groups of shared texts that may hold every piece
    // of the needle are read (a barcode: none, as no kind's text holds one).
    std::vector<std::pair<std::size_t, std::size_t>> runs; // [first, end) of shared texts
    const std::size_t count = std::min(end, m_shared.size());
    std::vector<quint32> pieces;
    if (keepsWordStarts())
        forEachPiece(needle.data(), needle.size(), [&](quint32 bit) { pieces.push_back(bit); });
    if (!pieces.empty()) {
        for (std::size_t group = first / kPieceGroup; group * kPieceGroup < count; ++group) {
            const std::size_t from = std::max(first, group * kPieceGroup), to = std::min(count, (group + 1) * kPieceGroup);
            if (!sharedGroupMayHold(group, pieces)) continue;
            if (!runs.empty() && runs.back().second == from)
                runs.back().second = to;
            else
                runs.emplace_back(from, to);
        }
    } else if (first < count) {
        runs.emplace_back(first, count);
    }
    // Each shared text begins with a separator, which no needle holds: no match runs from one into
    // the next.
    for (const auto& [from, to] : runs) {
        const std::size_t base = m_shared[from].text;
        const std::size_t last = std::size_t(m_shared[to - 1].text) + m_shared[to - 1].length;
        forEachPlace(std::string_view(m_sharedText.data() + base, last - base), needle, [&](std::size_t offset) {
            const std::size_t at = base + offset;
            const auto after = std::upper_bound(m_shared.begin() + qsizetype(from), m_shared.begin() + qsizetype(to),
                                                at, [](std::size_t o, const Shared& t) { return o < t.text; });
            const std::size_t shared = std::size_t(after - m_shared.begin()) - 1;
            holds[shared] = 1;
            any = true;
            return std::max<std::size_t>(offset + 1, std::size_t(m_shared[shared].text) + m_shared[shared].length - base);
        });
    }
    return any;
}

int ProductSearchIndex::Shelf::vendorIndex(const QByteArray& vendorId) const {
    const auto found = m_vendorIndex.constFind(vendorId);
    return found == m_vendorIndex.constEnd() ? -1 : int(found.value());
}

std::size_t ProductSearchIndex::Shelf::memoryBytes() const {
    std::size_t bytes =
        m_text.capacity() + m_entries.capacity() * sizeof(Entry) + m_rowHigh.capacity() * sizeof(quint32) +
        m_slotByRow.capacity() * sizeof(quint32) + m_blocks.capacity() * sizeof(std::vector<quint32>) +
        std::size_t(m_slotBySparseRow.capacity()) * (sizeof(qint64) + sizeof(quint32) + 8) + m_sharedText.capacity() +
        m_shared.capacity() * sizeof(Shared) + m_sharedTable.capacity() * sizeof(quint32);
    for (const auto& block : m_blocks) bytes += block.capacity() * sizeof(quint32);
    for (const QByteArray& v : m_vendors) bytes += std::size_t(v.capacity()) * 2 + 32;
    bytes += m_wordStarts.memoryBytes() + (m_pieceBits.capacity() + m_sharedPieceBits.capacity()) * sizeof(quint64);
    return bytes;
}
