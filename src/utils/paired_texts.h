#pragma once

#include <QString>
#include <cstddef>

// A text field of a record and its value for each of two kinds of the same thing (customers and
// suppliers, sales and purchase returns), so a table shows the two side by side.
template <class Record>
struct PairedText {
    QString Record::*field;
    const char* first;
    const char* second;
};

// Writes the first or the second value of each row of `table` (UTF-8) into its field of `record`.
template <class Record, std::size_t N>
void applyPairedTexts(Record& record, const PairedText<Record> (&table)[N], bool first) {
    for (const PairedText<Record>& row : table) record.*row.field = QString::fromUtf8(first ? row.first : row.second);
}
