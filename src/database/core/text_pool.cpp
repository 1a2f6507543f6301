#include "database/core/text_pool.h"

namespace {
// After this many values a column that found fewer than a quarter of them held is read as usual.
constexpr int kJudgedAfter = 64;
} // namespace

void TextPool::readAsUsual(int column) {
    if (column < 0) return;
    if (std::size_t(column) >= m_columns.size()) m_columns.resize(std::size_t(column) + 1);
    m_columns[std::size_t(column)].distinct = true;
}

QString TextPool::text(int column, QByteArrayView utf8) {
    // An empty text costs nothing to make, and made afresh it keeps telling null from empty.
    if (column < 0 || utf8.isEmpty()) return QString::fromUtf8(utf8);
    if (std::size_t(column) >= m_columns.size()) m_columns.resize(std::size_t(column) + 1);
    Column& c = m_columns[std::size_t(column)];
    if (c.distinct) return QString::fromUtf8(utf8);
    ++c.seen;
    const std::string_view key(utf8.data(), std::size_t(utf8.size()));
    if (key == c.lastBytes) {
        ++c.found;
        return c.last;
    }
    c.lastBytes.assign(key);
    if (const auto it = m_texts.find(key); it != m_texts.end()) {
        ++c.found;
        c.last = it->second;
        return c.last;
    }
    if (c.seen >= kJudgedAfter && c.found * 4 < c.seen) {
        c.distinct = true;
        c.last = QString();
        c.lastBytes = std::string();
        return QString::fromUtf8(utf8);
    }
    c.last = QString::fromUtf8(utf8);
    m_texts.emplace(std::string(key), c.last);
    return c.last;
}
