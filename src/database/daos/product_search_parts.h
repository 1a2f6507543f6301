#pragma once

#include <cstring>
#include <string_view>

#include "database/daos/product_dao.h"

// What the search index's parts (the shelf in memory, its packed copy, the loader) agree on.
namespace product_search {

// Goes before each searched column after the name in a product's texts.
constexpr char kSeparator = '\x01';

// An entry's flags.
constexpr quint8 kLive = 1;
constexpr quint8 kAnyText = 2;
constexpr quint8 kNameNull = 4;

// Whether the character that ends just before `at` (0 < at <= text.size()) belongs to a word.
bool endsWord(std::string_view text, std::size_t at);

// The bit of three bytes of text in a group's field of pieces (64 words of 64 bits).
inline quint32 pieceBit(const char* at) {
    const quint32 piece = (quint32(uchar(at[0])) << 16) | (quint32(uchar(at[1])) << 8) | uchar(at[2]);
    return (piece * 0x9E3779B1u) >> (32 - 12);
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Calls `bit(b)` for each piece of the text: three bytes, or four where they are all digits. Codes
// are mostly digits, and a group of 64 products' barcodes and codes holds most of the thousand ways
// three digits can stand: as pieces they would rule out next to no group for a barcode's first
// digits typed as text, while four digits in a row tell the groups apart. Three digits in a row
// are no piece (a text of three digits is sifted by nothing), so whatever holds a text holds
// each of its pieces. Three bytes across a column's separator are none either: no text searched
// holds one, and their bits would only let more groups through.
template <class F>
void forEachPiece(const char* text, std::size_t n, F&& bit) {
    for (std::size_t at = 0; at + 3 <= n; ++at) {
        if (text[at] == kSeparator || text[at + 1] == kSeparator || text[at + 2] == kSeparator) continue;
        if (!isDigit(text[at]) || !isDigit(text[at + 1]) || !isDigit(text[at + 2])) {
            bit(pieceBit(text + at));
        } else if (at + 4 <= n && isDigit(text[at + 3])) {
            const quint32 piece = (quint32(uchar(text[at])) << 24) | (quint32(uchar(text[at + 1])) << 16) |
                                  (quint32(uchar(text[at + 2])) << 8) | uchar(text[at + 3]);
            bit((piece * 0x85EBCA77u) >> (32 - 12));
        }
    }
}

inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The name's place among ProductDao::kSearchedColumns.
inline int nameColumn() {
    static const int index = [] {
        const auto& columns = ProductDao::kSearchedColumns;
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (std::strcmp(columns[i], "name") == 0) return int(i);
        return -1;
    }();
    return index;
}

} // namespace product_search
