#include "database/daos/product_search_index.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <string>
#include <string_view>

#include "database/daos/product_search_parts.h"

using namespace product_search;

// The names' word starts and the pieces of every product's own texts: what lets a search read only
// the products that may answer it.

namespace {

// A word start's key: its first three bytes, 0 past the end of the text.
quint32 wordKey(std::string_view text, std::size_t at) {
    quint32 key = 0;
    for (std::size_t i = 0; i < 3; ++i) key = (key << 8) | (at + i < text.size() ? uchar(text[at + i]) : 0u);
    return key;
}

// Whether a word begins at `at`: the text's first character, or one after a character that ends no
// word. A byte that continues a character begins nothing.
bool wordBeginsAt(std::string_view text, std::size_t at) {
    return (uchar(text[at]) & 0xC0) != 0x80 && (at == 0 || !endsWord(text, at));
}

} // namespace

void ProductSearchIndex::Shelf::WordLists::add(quint32 key, quint32 slot) {
    auto it = std::lower_bound(keys.begin(), keys.end(), key,
                               [](const std::pair<quint32, quint32>& k, quint32 v) { return k.first < v; });
    if (it == keys.end() || it->first != key) {
        it = keys.insert(it, {key, quint32(lists.size())});
        lists.emplace_back();
    }
    lists[it->second].push_back(slot);
}

void ProductSearchIndex::Shelf::WordLists::find(quint32 key, int bytes,
                                                std::vector<const std::vector<quint32>*>& out) const {
    const int shift = 8 * (3 - bytes);
    const quint32 low = (key >> shift) << shift;
    const quint32 high = low + (quint32(1) << shift);
    auto it = std::lower_bound(keys.begin(), keys.end(), low,
                               [](const std::pair<quint32, quint32>& k, quint32 v) { return k.first < v; });
    for (; it != keys.end() && it->first < high; ++it) out.push_back(&lists[it->second]);
}

std::size_t ProductSearchIndex::Shelf::WordLists::memoryBytes() const {
    std::size_t bytes = keys.capacity() * sizeof(keys[0]) + lists.capacity() * sizeof(lists[0]);
    for (const auto& list : lists) bytes += list.capacity() * sizeof(quint32);
    return bytes;
}

void ProductSearchIndex::Shelf::keepWordStarts() {
    startWordStarts();
    listMoreWordStarts(m_wordsToList);
}

void ProductSearchIndex::Shelf::startWordStarts() {
    m_wordStarts = {};
    m_pieceBits.assign((m_entries.size() + kPieceGroup - 1) / kPieceGroup * kPieceWords, 0);
    m_sharedPieceBits.assign((m_shared.size() + kPieceGroup - 1) / kPieceGroup * kPieceWords, 0);
    m_sharedListed = 0;
    m_sharedToList = m_shared.size();
    m_wordsKept = true;
    m_wordsListed = 0;
    m_wordsToList = m_entries.size();
}

bool ProductSearchIndex::Shelf::listMoreWordStarts(std::size_t slots) {
    if (!m_wordsKept) return true;
    const std::size_t end = std::min(m_wordsToList, m_wordsListed + slots);
    try {
        for (std::size_t slot = m_wordsListed; slot < end; ++slot)
            // A slot replaced or removed before its turn is not listed.
            if (slotOf(rowIdOf(quint32(slot))) == quint32(slot)) {
                addWordStarts(quint32(slot));
                addPieces(quint32(slot));
            }
        // The shared texts in step with the slots, the last of them with the last slice.
        const std::size_t sharedEnd =
            end >= m_wordsToList ? m_sharedToList : m_sharedToList * end / std::max<std::size_t>(1, m_wordsToList);
        for (; m_sharedListed < sharedEnd; ++m_sharedListed) addSharedPieces(quint32(m_sharedListed));
    } catch (...) {
        // Lists that miss a name would miss its product: none are kept rather than some.
        m_wordsKept = false;
        m_wordStarts = {};
        m_pieceBits = {};
        m_sharedPieceBits = {};
        throw;
    }
    m_wordsListed = end;
    if (m_wordsListed < m_wordsToList) return false;
    // Products stored while the lists were being made went in before the older slots listed after
    // them: the searches walk each list in slot order.
    // Each list then at its size: a list grown by doubling holds a third more than it lists.
    for (std::vector<quint32>& list : m_wordStarts.lists) {
        if (!std::is_sorted(list.begin(), list.end())) std::sort(list.begin(), list.end());
        list.shrink_to_fit();
    }
    m_wordStarts.keys.shrink_to_fit();
    m_wordStarts.lists.shrink_to_fit();
    return true;
}

void ProductSearchIndex::Shelf::addWordStarts(quint32 slot) {
    const Entry& e = m_entries[slot];
    if (e.flags() & kNameNull) return;
    const Record r = record(e);
    const std::string_view name(r.text, r.nameLength);
    if (name.empty()) return;
    thread_local std::vector<quint32> keys;
    keys.clear();
    for (std::size_t at = 0; at < name.size(); ++at)
        if (wordBeginsAt(name, at)) keys.push_back(wordKey(name, at));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (quint32 key : keys) m_wordStarts.add(key, slot);
}

void ProductSearchIndex::Shelf::addPieces(quint32 slot) {
    const Record r = record(m_entries[slot]);
    const std::size_t length = r.nameLength + r.ownLength;
    if (length < 3) return;
    const std::size_t end = (slot / kPieceGroup + 1) * kPieceWords;
    if (m_pieceBits.size() < end) m_pieceBits.resize(end, 0);
    quint64* bits = m_pieceBits.data() + slot / kPieceGroup * kPieceWords;
    forEachPiece(r.text, length, [bits](quint32 bit) { bits[bit / 64] |= quint64(1) << (bit % 64); });
}

void ProductSearchIndex::Shelf::addSharedPieces(quint32 shared) {
    const std::string_view text = sharedText(shared);
    if (text.size() < 3) return;
    const std::size_t end = (shared / kPieceGroup + 1) * kPieceWords;
    if (m_sharedPieceBits.size() < end) m_sharedPieceBits.resize(end, 0);
    quint64* bits = m_sharedPieceBits.data() + shared / kPieceGroup * kPieceWords;
    forEachPiece(text.data(), text.size(), [bits](quint32 bit) { bits[bit / 64] |= quint64(1) << (bit % 64); });
}

bool ProductSearchIndex::Shelf::sharedGroupMayHold(std::size_t group, const std::vector<quint32>& pieces) const {
    if ((group + 1) * kPieceWords > m_sharedPieceBits.size()) return true;
    const quint64* bits = m_sharedPieceBits.data() + group * kPieceWords;
    return std::all_of(pieces.begin(), pieces.end(),
                       [&](quint32 bit) { return (bits[bit / 64] >> (bit % 64)) & 1; });
}

bool ProductSearchIndex::Shelf::groupMayHold(std::size_t group, const std::vector<quint32>& pieces) const {
    if ((group + 1) * kPieceWords > m_pieceBits.size()) return true;
    const quint64* bits = m_pieceBits.data() + group * kPieceWords;
    return std::all_of(pieces.begin(), pieces.end(),
                       [&](quint32 bit) { return (bits[bit / 64] >> (bit % 64)) & 1; });
}

bool ProductSearchIndex::Shelf::liveOf(quint32 slot, int vendor) const {
    const Entry& e = m_entries[slot];
    return e.vendor() == quint32(vendor) && (e.flags() & (kLive | kAnyText)) == (kLive | kAnyText) &&
           slotOf(rowIdOf(slot)) == slot;
}

int ProductSearchIndex::Shelf::compareNameStart(quint32 slot, std::string_view start) const {
    const Entry& e = m_entries[slot];
    if (e.flags() & kNameNull) return -1; // NULL first, as the engine orders
    const Record r = record(e);
    const std::size_t n = std::min<std::size_t>(r.nameLength, start.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = uchar(r.text[i] - (((r.bits[i / 8] >> (i % 8)) & 1) ? 32 : 0));
        if (c != uchar(start[i])) return c < uchar(start[i]) ? -1 : 1;
    }
    return n < start.size() ? -1 : 0;
}

void ProductSearchIndex::Shelf::namesBeginning(std::string_view start, std::vector<quint32>& out) const {
    // The first block whose last name is not below the start, then its first such name; the run
    // goes on through the blocks after it for as long as the names begin with it.
    auto block = std::partition_point(m_blocks.begin(), m_blocks.end(), [&](const std::vector<quint32>& b) {
        return compareNameStart(b.back(), start) < 0;
    });
    if (block == m_blocks.end()) return;
    auto at = std::partition_point(block->begin(), block->end(),
                                   [&](quint32 slot) { return compareNameStart(slot, start) < 0; });
    for (; block != m_blocks.end(); ++block, at = block == m_blocks.end() ? at : block->begin()) {
        for (; at != block->end(); ++at) {
            if (compareNameStart(*at, start) != 0) return;
            out.push_back(*at);
        }
    }
}

std::optional<std::size_t> ProductSearchIndex::Shelf::bestByName(int vendor, std::string_view needle,
                                                                 std::size_t wanted,
                                                                 std::vector<qint64>& best) const {
    best.clear();
    if (!keepsWordStarts() || needle.empty()) return std::nullopt;
    const int keyBytes = int(std::min<std::size_t>(3, needle.size()));
    thread_local std::vector<const std::vector<quint32>*> lists;
    // The names that are the text or begin with it: every one of them, as they rank first wherever
    // they lie in name order. They begin with one of the ways of writing the text's first bytes.
    thread_local std::vector<quint32> begin;
    begin.clear();
    thread_local std::string variant;
    variant.assign(needle.substr(0, std::size_t(keyBytes)));
    const auto isLetter = [](char c) { return c >= 'a' && c <= 'z'; };
    for (unsigned cases = 0; cases < (1u << keyBytes); ++cases) {
        bool distinct = true;
        for (int i = 0; i < keyBytes; ++i) {
            const bool upper = (cases >> i) & 1;
            if (upper && !isLetter(needle[std::size_t(i)])) distinct = false;
            variant[std::size_t(i)] = upper ? char(needle[std::size_t(i)] - 32) : needle[std::size_t(i)];
        }
        if (distinct) namesBeginning(variant, begin);
    }
    thread_local std::vector<std::pair<int, quint32>> starts;
    starts.clear();
    for (quint32 slot : begin) {
        if (!liveOf(slot, vendor)) continue;
        const Record r = record(m_entries[slot]);
        const std::string_view name(r.text, r.nameLength);
        if (name.substr(0, needle.size()) == needle)
            starts.emplace_back(name.size() == needle.size() ? kExactName : kNameStart, slot);
    }
    const std::size_t take = std::min(wanted, starts.size());
    std::partial_sort(starts.begin(), starts.begin() + qsizetype(take), starts.end(),
                      [&](const std::pair<int, quint32>& a, const std::pair<int, quint32>& b) {
                          return a.first != b.first ? a.first < b.first : less(a.second, b.second);
                      });
    best.reserve(wanted);
    for (std::size_t i = 0; i < take; ++i) best.push_back(rowIdOf(starts[i].second));
    if (starts.size() >= wanted) return starts.size();

    // Then the names with a word that begins with the text. Every word start of the text is one of
    // theirs: the shortest list of those keys holds them all. A text shorter than a key takes
    // every key that begins with it.
    lists.clear();
    if (needle.size() >= 3) {
        const std::vector<quint32>* shortest = nullptr;
        thread_local std::vector<const std::vector<quint32>*> one;
        for (std::size_t at = 0; at + 3 <= needle.size(); ++at) {
            if (!wordBeginsAt(needle, at)) continue;
            one.clear();
            m_wordStarts.find(wordKey(needle, at), 3, one);
            if (one.empty()) return starts.size(); // no name has that word start
            if (!shortest || one.front()->size() < shortest->size()) shortest = one.front();
        }
        if (shortest) lists.push_back(shortest);
    } else {
        m_wordStarts.find(wordKey(needle, 0), keyBytes, lists);
    }
    thread_local std::vector<quint32> words;
    wordStartMatches(vendor, needle, wanted - take, lists, words);
    for (quint32 slot : words) best.push_back(rowIdOf(slot));
    return starts.size() + words.size();
}

void ProductSearchIndex::Shelf::wordStartMatches(int vendor, std::string_view needle, std::size_t wanted,
                                                 const std::vector<const std::vector<quint32>*>& lists,
                                                 std::vector<quint32>& found) const {
    found.clear();
    if (wanted == 0 || lists.empty()) return;
    const auto answers = [&](quint32 slot) {
        if (!liveOf(slot, vendor)) return false;
        const Record r = record(m_entries[slot]);
        return nameRank(std::string_view(r.text, r.nameLength), needle) == kWordStart;
    };
    const auto ordered = quint32(std::min<std::size_t>(m_orderedSlots, kNoSlot));
    // The slots that lie in name order, merged from the lists in slot order, each once: the walk
    // ends with the `wanted`-th that answers.
    using Head = std::pair<quint32, std::size_t>; // a slot, and the list it is the head of
    std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
    std::vector<std::size_t> at(lists.size(), 0);
    for (std::size_t i = 0; i < lists.size(); ++i)
        if (!lists[i]->empty() && lists[i]->front() < ordered) heads.emplace(lists[i]->front(), i);
    quint32 last = kNoSlot;
    while (!heads.empty() && found.size() < wanted) {
        const auto [slot, i] = heads.top();
        heads.pop();
        if (++at[i] < lists[i]->size() && (*lists[i])[at[i]] < ordered) heads.emplace((*lists[i])[at[i]], i);
        if (slot == last) continue;
        last = slot;
        if (answers(slot)) found.push_back(slot);
    }
    // The slots stored since, in no order: every one is looked at, and those that answer are put
    // in their places among the others.
    thread_local std::vector<quint32> since;
    since.clear();
    for (const std::vector<quint32>* list : lists)
        for (auto it = std::lower_bound(list->begin(), list->end(), ordered); it != list->end(); ++it)
            if (answers(*it)) since.push_back(*it);
    if (since.empty()) return;
    std::sort(since.begin(), since.end());
    since.erase(std::unique(since.begin(), since.end()), since.end());
    std::sort(since.begin(), since.end(), [&](quint32 a, quint32 b) { return less(a, b); });
    thread_local std::vector<quint32> merged;
    merged.clear();
    std::merge(found.begin(), found.end(), since.begin(), since.end(), std::back_inserter(merged),
               [&](quint32 a, quint32 b) { return less(a, b); });
    if (merged.size() > wanted) merged.resize(wanted);
    found.swap(merged);
}
