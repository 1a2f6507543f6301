#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

// What the books ask of the sync engine for ranges older than the device keeps: the cloud's records
// of the named entities between two times. The sync engine registers one; none means no cloud
// history. Never throws: a missing answer is none.
class HistoricalJournalSource {
public:
    virtual ~HistoricalJournalSource() = default;
    virtual std::optional<std::map<QString, std::vector<QJsonObject>>>
    fetchHistoricalData(const QDateTime& start, const QDateTime& end, const QStringList& entities) = 0;
};
