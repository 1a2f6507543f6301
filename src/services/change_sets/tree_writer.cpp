/*
 * Collects JsonWriter-style calls into an OrderedJson tree, keeping unfinished containers on a
 * stack and attaching each to its parent when it closes.
 */
#include "services/change_sets/tree_writer.h"

#include <QDateTime>

#include "utils/json_writer.h"

void TreeWriter::utcTime(qint64 millis) {
    char text[JsonWriter::kUtcTimeText];
    const int n = JsonWriter::formatUtcTime(millis, text);
    add(n > 0 ? OrderedJson(QString::fromLatin1(text, n))
              : OrderedJson(QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC).toString(Qt::ISODateWithMs)));
}

void TreeWriter::open(OrderedJson container) {
    m_stack.push_back({std::move(container), m_key});
    m_key.clear();
}

void TreeWriter::close() {
    Open done = std::move(m_stack.back());
    m_stack.pop_back();
    // Members written inside have overwritten m_key, so the container's own name is restored
    // before add uses it: key a, object, key b, 1 gives {"a":{"b":1}}.
    m_key = done.key;
    add(std::move(done.value));
}

void TreeWriter::add(OrderedJson value) {
    if (m_stack.empty()) {
        m_root = std::move(value);
        return;
    }
    OrderedJson& parent = m_stack.back().value;
    if (parent.kind() == OrderedJson::Kind::Array)
        parent.append(std::move(value));
    else
        parent.insert(m_key, std::move(value));
}
