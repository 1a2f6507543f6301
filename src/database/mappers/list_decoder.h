#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Lists of texts kept in one JSON text column (permission keys, option lists, user ids).
namespace mappers {

// The stored form of a list: a compact JSON array of strings in list order, "[]" for none.
QString encodeStringList(const QStringList& list);
// The same for a list that may be missing: a missing list is stored as NULL, an empty one as "[]".
std::optional<QString> encodeStringListOrNull(const std::optional<QStringList>& list);

// Reads a stored list back. Never fails: a text that the JSON parser does not read as an array
// gives an empty list, so a damaged column costs only its own list; every text it reads as one is
// read here, with as many elements. A leading byte-order mark is skipped. Elements that are not strings come back as their text form
// (5, 2.5, 1000.0, true, null, [a, b], {k: v}).
QStringList decodeStringList(const QString& text);
// A NULL column gives a missing list; any text goes through decodeStringList.
std::optional<QStringList> decodeStringListOrNull(const std::optional<QString>& text);

} // namespace mappers
