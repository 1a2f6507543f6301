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
