/*
 * Ranks two versions of one record and turns the rank into what a merge does with the incoming
 * one. The comparison goes from cheap to costly: time, then deletion, then the hashes of the
 * canonical texts. Those texts are built by a recursive copy that drops local keys and sorts the
 * arrays, so that two terminals holding the same content get the same bytes.
 */
#include "services/merge/version_order.h"

#include <QCryptographicHash>
#include <algorithm>

VersionOrder::Verdict VersionOrder::compare(const Version& incoming, const Version& stored) {
    // Compared as milliseconds, so times given in different zones compare as instants.
    const qint64 a = incoming.lastModifiedAt.toMSecsSinceEpoch();
    const qint64 b = stored.lastModifiedAt.toMSecsSinceEpoch();
    if (a != b) return a > b ? Verdict::Newer : Verdict::Older;
    if (incoming.isDeleted != stored.isDeleted) return incoming.isDeleted ? Verdict::Newer : Verdict::Older;
    // Reached only on a tie of time and deletion, so the texts are not built for most pairs that
    // differ in time.
    const QByteArray x = sha256Hex(incoming.canonical());
    const QByteArray y = sha256Hex(stored.canonical());
    if (x == y) return Verdict::Same;
    return x > y ? Verdict::Newer : Verdict::Older;
}

VersionOrder::Action VersionOrder::decide(Verdict verdict, bool storedIsSynced, bool fromCloud) {
    switch (verdict) {
    case Verdict::Newer: return Action::Write;
    // The same version from a peer proves nothing about the cloud, so only the cloud's copy may
    // set the flag.
    case Verdict::Same: return fromCloud && !storedIsSynced ? Action::MarkSynced : Action::Skip;
    case Verdict::Older: break;
    }
    return Action::Skip;
}

namespace {

// A missing member and one that is not a string both read as empty, so the sort treats them alike.
QString memberText(const OrderedJson& object, const char* key) {
    const OrderedJson* v = object.find(QString::fromLatin1(key));
    return v && v->kind() == OrderedJson::Kind::String ? v->toString() : QString();
}

// The dropped keys go at every depth, also inside the elements of nested lists.
OrderedJson canonical(const OrderedJson& value, const QStringList& dropped) {
    if (value.kind() == OrderedJson::Kind::Object) {
        OrderedJson out = OrderedJson::object();
        for (const auto& [key, member] : value.members())
            if (!dropped.contains(key)) out.insert(key, canonical(member, dropped));
        return out;
    }
    if (value.kind() == OrderedJson::Kind::Array) {
        std::vector<OrderedJson> items;
        // Elements are made canonical before sorting, because their own text is the last sort key
        // and must not depend on dropped keys or inner order.
        for (const OrderedJson& item : value.items()) items.push_back(canonical(item, dropped));
        struct Sorted {
            QString lineId, productId, batchId;
            QByteArray text;
            OrderedJson item;
        };
        std::vector<Sorted> keyed;
        for (OrderedJson& item : items) {
            QString lineId;
            // The first key with a non-empty value gives the line id; the later ones are
            // fallbacks.
            for (const char* k : {"lineItemId", "lineId", "itemId", "id"})
                if (lineId.isEmpty()) lineId = memberText(item, k);
            // Braces evaluate left to right, so the ids and the text are read before the item is
            // moved away.
            keyed.push_back(Sorted{lineId, memberText(item, "productId"), memberText(item, "batchId"), item.toJson(),
                                   std::move(item)});
        }
        // Lines with an id first, by id; the others by product, batch and text.
        std::stable_sort(keyed.begin(), keyed.end(), [](const Sorted& a, const Sorted& b) {
            if (a.lineId.isEmpty() != b.lineId.isEmpty()) return !a.lineId.isEmpty();
            if (a.lineId != b.lineId) return a.lineId < b.lineId;
            if (a.productId != b.productId) return a.productId < b.productId;
            if (a.batchId != b.batchId) return a.batchId < b.batchId;
            return a.text < b.text;
        });
        OrderedJson out = OrderedJson::array();
        for (Sorted& s : keyed) out.append(std::move(s.item));
        return out;
    }
    return value;
}

} // namespace

QByteArray VersionOrder::canonicalText(const OrderedJson& form, const QStringList& localKeys) {
    QStringList dropped = localKeys;
    dropped << QStringLiteral("isSynced") << QStringLiteral("lastSyncedAt");
    return canonical(form, dropped).toJson();
}

QByteArray VersionOrder::sha256Hex(const QByteArray& text) {
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
}
