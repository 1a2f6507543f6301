#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <functional>

#include "utils/ordered_json.h"

// One order of the versions of one business key, the same on every terminal, so that terminals
// that receive the same versions in any order, any number of times, keep the same one: the later
// modification time in milliseconds wins; on equal times a deleted version beats a live one; then
// the version whose canonical text has the greater SHA-256 (lower-case hex) wins. Versions equal in
// all three are the same version.
struct VersionOrder {
    struct Version {
        QDateTime lastModifiedAt;
        bool isDeleted = false;
        // The canonical text, asked for only when time and deletion are equal.
        std::function<QByteArray()> canonical;
    };

    enum class Verdict { Newer, Same, Older };
    // Where `incoming` stands against `stored`.
    static Verdict compare(const Version& incoming, const Version& stored);

    // What a merge does with a record against the stored row of its key.
    enum class Action {
        Write,      // no stored row, or the record wins: written whole, and it re-derives stock and money
        MarkSynced, // the same version, held here as not synced, back from the cloud: only marked synced
        Skip,
    };
    static Action decide(Verdict verdict, bool storedIsSynced, bool fromCloud);

    // The canonical text of a record's change-set form: the form without the keys that are this
    // terminal's own ("isSynced", "lastSyncedAt" and the family's `localKeys`), with the elements of
    // its nested lists in the order of their line id (lines without one by product id, batch id,
    // then their own text), written compactly.
    static QByteArray canonicalText(const OrderedJson& form, const QStringList& localKeys = {});
    static QByteArray sha256Hex(const QByteArray& text);
};
