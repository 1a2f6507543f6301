#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The texts of one large read, each kept once: a month's bill lines name the same shop, bill,
// products and units over and over, and a row read through a pool shares the copy already made
// instead of holding (and later freeing) a copy of its own. A column whose values turn out to be
// mostly different (a line's own id) stops being looked up and is read as usual.
//
// One pool serves one read on one thread; the texts it hands out live on without it.
class TextPool {
public:
    // The text of these UTF-8 bytes from column `column` of the rows, as QString::fromUtf8 gives it.
    QString text(int column, QByteArrayView utf8);
    // Column `column` holds a text of its own on every row (a record's id, or one made from it): it
    // is read as usual from the first row on, never held while the pool would still be judging it.
    void readAsUsual(int column);

private:
    struct Column {
        int seen = 0;
        int found = 0;
        bool distinct = false;
        // The column's last text: rows read in order often repeat it (a bill's lines its id).
        std::string lastBytes;
        QString last;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_texts;
    std::vector<Column> m_columns;
};
