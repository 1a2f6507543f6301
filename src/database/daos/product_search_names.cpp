// The catalogue search answered from the live products' name index while the index in memory loads.

#include "database/daos/product_search_index.h"

#include <QSet>
#include <algorithm>

#include "database/core/row_view.h"
#include "database/daos/figure_indexes.h"
#include "database/daos/product_search_parts.h"

using namespace product_search;

namespace {

// The text's first letters each range is written with: 2^6 ranges at most, each a seek and a few
// rows. The rest of the text is matched within the range.
constexpr int kRangeLetters = 6;

struct Named {
    int rank = 0;
    QByteArray name;
    qint64 id = 0;
};

const QString& rangeSql() {
    static const QString sql = QStringLiteral("SELECT \"id\", \"name\" FROM \"products\" INDEXED BY \"") +
                               figure_indexes::kLiveName + QStringLiteral("\" WHERE ") + figure_indexes::kLiveProduct +
                               QStringLiteral(" = 1 AND \"vendor_id\" = ? AND \"name\" >= ? AND \"name\" < ? AND "
                                              "\"name\" LIKE ? ORDER BY \"name\", \"id\" LIMIT ?");
    return sql;
}

std::string_view view(const QByteArray& bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }

} // namespace

std::optional<std::vector<qint64>> ProductSearchIndex::searchByNameStarts(Database& db, const QString& vendorId,
                                                                          const QString& query, int limit, int offset) {
    if (!m_ready) requestLoad();
    if (limit <= 0 || query.contains(u'%') || query.contains(u'_') || query.contains(QChar(kSeparator))) return std::nullopt;
    QByteArray needle = query.toUtf8();
    for (char& c : needle) c = asciiLower(c);
    // The ranges' bounds are the text's first bytes, ASCII only, so that the bound past a range is
    // its last byte's next one.
    qsizetype prefix = 0;
    int letters = 0;
    while (prefix < needle.size() && uchar(needle[prefix]) < 0x7f && letters < kRangeLetters) {
        if (needle[prefix] >= 'a' && needle[prefix] <= 'z') ++letters;
        ++prefix;
    }
    if (prefix == 0) return std::nullopt;
    const qint64 skip = std::max(offset, 0);
    const qint64 wanted = skip + qint64(limit);

    std::vector<Named> found;
    QSet<qint64> seen;
    const auto read = [&](const QByteArray& low, const QByteArray& high, const QString& pattern) {
        qint64 rows = 0;
        db.queryEach(rangeSql(), {vendorId, QString::fromUtf8(low), QString::fromUtf8(high), pattern, wanted},
                     [&](const RowView& row) {
                         ++rows;
                         const qint64 id = row.integer(0);
                         if (seen.contains(id)) return;
                         Named n{0, row.utf8(1).toByteArray(), id};
                         QByteArray lowered = n.name;
                         for (char& c : lowered) c = asciiLower(c);
                         n.rank = nameRank(view(lowered), view(needle));
                         // LIKE said it begins with the text; anything else is not for this answer.
                         if (n.rank > kNameStart) return;
                         seen.insert(id);
                         found.push_back(std::move(n));
                     });
        return rows;
    };
    const QString begins = QString::fromUtf8(needle) + u'%';
    const QString is = QString::fromUtf8(needle);
    for (int way = 0; way < (1 << letters); ++way) {
        QByteArray low = needle.left(prefix);
        int letter = 0;
        for (char& c : low)
            if (c >= 'a' && c <= 'z' && ((way >> letter++) & 1)) c = char(c - 'a' + 'A');
        QByteArray high = low;
        high.back() = char(high.back() + 1);
        // A range's first `wanted` names that begin with the text; where they fill it, names that
        // are the text itself may lie past them (a later letter in upper case sorts first), so those
        // are read by themselves too.
        if (read(low, high, begins) >= wanted) read(low, high, is);
    }
    // Fewer than the page: the rest of the answer ranks below them, and is not in these names.
    if (qint64(found.size()) < wanted) return std::nullopt;
    // As the index orders them: by rank, then by the name's bytes as stored, then by row id.
    std::sort(found.begin(), found.end(), [](const Named& a, const Named& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (const int c = view(a.name).compare(view(b.name)); c != 0) return c < 0;
        return a.id < b.id;
    });
    std::vector<qint64> ids;
    for (qint64 i = skip; i < wanted; ++i) ids.push_back(found[std::size_t(i)].id);
    return ids;
}
