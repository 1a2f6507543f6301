#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <exception>
#include <optional>
#include <vector>

#include "services/change_sets/change_set_reader.h"
#include "services/merge/change_application.h"
#include "services/merge/parallel_reads.h"
#include "services/merge/version_order.h"

// Reads a category's records for its applier. A record that is not an object or that its reader
// refuses is refused alone; another shop's records are skipped; of the versions of one key only
// the greatest is kept, at the place its key first appeared.
// `read(json, now)` gives a record, `key(record)` its key, `version(record)` its version. A long
// list is read on a few threads (`read` must touch nothing else shared), and judged in its order.
template <class Record, class Read, class Key, class Version>
std::vector<Record> latestVersions(CategoryApplication& app, const QJsonArray& list, const QString& keyField, Read read,
                                   Key key, Version version) {
    // Each element's outcome, read on the helper threads: its record, or why it was refused, or
    // what ended the read there.
    struct Outcome {
        std::optional<Record> record;
        bool notObject = false;
        std::optional<QString> refusal;
        std::exception_ptr failure;
    };
    const parallel_reads::SharedClock clock([&app] { return app.now(); });
    const std::function<QDateTime()> now = [&clock] { return clock(); };
    std::vector<Outcome> outcomes = parallel_reads::each<Outcome>(
        list.size(),
        [&](qsizetype i) {
            Outcome o;
            const QJsonValue element = list.at(i);
            if (!element.isObject()) {
                o.notObject = true;
                return o;
            }
            try {
                o.record.emplace(read(element.toObject(), now));
            } catch (const RecordRefused& e) {
                o.refusal = e.message();
            } catch (...) {
                o.failure = std::current_exception();
            }
            return o;
        });

    std::vector<Record> records;
    QHash<QString, int> byKey;
    for (qsizetype i = 0; i < qsizetype(outcomes.size()); ++i) {
        Outcome& o = outcomes[std::size_t(i)];
        if (o.notObject) {
            app.refuse(QStringLiteral("?"), QStringLiteral("the record is not a JSON object"));
            continue;
        }
        if (o.failure) std::rethrow_exception(o.failure);
        if (o.refusal) {
            app.refuse(ChangeSetReader::keyOf(list.at(i).toObject(), keyField), *o.refusal);
            continue;
        }
        Record& r = *o.record;
        if (r.vendorId != app.vendorId()) continue;
        // A version judged here may still refuse its record, as it did when read in turn.
        try {
            const auto seen = byKey.constFind(key(r));
            if (seen == byKey.constEnd()) {
                byKey.insert(key(r), int(records.size()));
                records.push_back(std::move(r));
            } else if (VersionOrder::compare(version(r), version(records[std::size_t(*seen)])) ==
                       VersionOrder::Verdict::Newer) {
                records[std::size_t(*seen)] = std::move(r);
            }
        } catch (const RecordRefused& e) {
            app.refuse(ChangeSetReader::keyOf(list.at(i).toObject(), keyField), e.message());
        }
    }
    return records;
}
