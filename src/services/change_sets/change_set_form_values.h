#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>
#include <type_traits>

#include "models/stored_enum.h"
#include "services/change_sets/tree_writer.h"

// How each value of a change-set record form is written, the same for a TreeWriter and a
// JsonWriter: every key always, a missing value as null, date-times as UTC text with milliseconds
// and "Z", stored enumerations by value name. Shared by the files that describe the forms.
namespace change_set_forms {

template <class W>
void put(W& w, std::string_view key, const QString& v) {
    w.key(key);
    w.string(v);
}
template <class W>
void put(W& w, std::string_view key, const std::optional<QString>& v) {
    w.key(key);
    if (v)
        w.string(*v);
    else
        w.null();
}
template <class W>
void put(W& w, std::string_view key, double v) {
    w.key(key);
    w.real(v);
}
template <class W>
void put(W& w, std::string_view key, const std::optional<double>& v) {
    w.key(key);
    if (v)
        w.real(*v);
    else
        w.null();
}
template <class W>
void put(W& w, std::string_view key, bool v) {
    w.key(key);
    w.boolean(v);
}
template <class W>
void put(W& w, std::string_view key, int v) {
    w.key(key);
    w.integer(v);
}
template <class W>
void put(W& w, std::string_view key, qint64 v) {
    w.key(key);
    w.integer(v);
}
template <class W>
void put(W& w, std::string_view key, const std::optional<qint64>& v) {
    w.key(key);
    if (v)
        w.integer(*v);
    else
        w.null();
}
template <class W>
void put(W& w, std::string_view key, const QDateTime& v) {
    w.key(key);
    if (v.isValid())
        w.utcTime(v.toMSecsSinceEpoch());
    else
        w.null();
}
template <class W>
void put(W& w, std::string_view key, const std::optional<QDateTime>& v) {
    if (v)
        put(w, key, *v);
    else {
        w.key(key);
        w.null();
    }
}
template <class W>
void put(W& w, std::string_view key, const QStringList& v) {
    w.key(key);
    w.beginArray();
    for (const QString& s : v) w.string(s);
    w.endArray();
}
template <class W, class E>
requires std::is_enum_v<E>
void put(W& w, std::string_view key, E v) {
    w.key(key);
    const int i = storedEnumIndex(v);
    if (i < 0 || i >= storedEnumCount<E>())
        w.ascii(std::string_view());
    else
        w.ascii(StoredEnum<E>::names[std::size_t(i)]);
}

// One record form as an ordered tree.
template <class F>
OrderedJson tree(F&& write) {
    TreeWriter w;
    write(w);
    return w.take();
}

} // namespace change_set_forms
