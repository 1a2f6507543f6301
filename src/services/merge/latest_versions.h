#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <vector>

#include "services/merge/change_application.h"
#include "services/merge/merge_reader.h"
#include "services/merge/version_order.h"

// Reads a category's records for its applier. A record that is not an object or that its reader
// refuses is refused alone; another shop's records are skipped; of the versions of one key only
// the greatest is kept, at the place its key first appeared.
// `read(json, now)` gives a record, `key(record)` its key, `version(record)` its version.
template <class Record, class Read, class Key, class Version>
std::vector<Record> latestVersions(CategoryApplication& app, const QJsonArray& list, const QString& keyField, Read read,
                                   Key key, Version version) {
    std::vector<Record> records;
    QHash<QString, int> byKey;
    const auto now = [&app] { return app.now(); };
    for (const QJsonValue& element : list) {
        if (!element.isObject()) {
            app.refuse(QStringLiteral("?"), QStringLiteral("the record is not a JSON object"));
            continue;
        }
        const QJsonObject json = element.toObject();
        try {
            Record r = read(json, now);
            if (r.vendorId != app.vendorId()) continue;
            const auto seen = byKey.constFind(key(r));
            if (seen == byKey.constEnd()) {
                byKey.insert(key(r), int(records.size()));
                records.push_back(std::move(r));
            } else if (VersionOrder::compare(version(r), version(records[std::size_t(*seen)])) ==
                       VersionOrder::Verdict::Newer) {
                records[std::size_t(*seen)] = std::move(r);
            }
        } catch (const RecordRefused& e) {
            app.refuse(MergeReader::keyOf(json, keyField), e.message());
        }
    }
    return records;
}
