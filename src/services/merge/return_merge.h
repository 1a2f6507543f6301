#pragma once

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <algorithm>
#include <optional>
#include <vector>

#include "database/app_database.h"
#include "database/daos/returns_dao.h"
#include "services/inventory/stock_reconciler.h"
#include "services/merge/change_application.h"
#include "services/merge/latest_versions.h"
#include "services/merge/version_order.h"

// The one applier of sales and purchase returns, which travel with their lines: the greatest version
// of each return, applied oldest created first; a commit group's stored returns and their lines read
// once inside its transaction (the line table has no index on its parent), or not at all when the
// category is applied whole into a file without any of them; a winning version written whole with
// its lines, its stock re-derived from the winning lines against those it replaces, then the kind's
// own follow-up, and the kind's follow-up of the group once its records are written. Applied whole,
// the batches' counts are held from group to group and written once at the category's end, as the
// bills' are. `Kind` names the records, the data-access calls and the mappers.
template <class Kind>
void applyReturns(CategoryApplication& app, const QJsonArray& list, StockReconciler& reconciler,
                  const std::function<void(AppDatabase&, const typename Kind::Header& written,
                                           const typename Kind::HeaderRow* replaced)>& afterWrite = {},
                  const std::function<void(AppDatabase&)>& afterGroup = {}) {
    using Incoming = typename Kind::Incoming;
    using Header = typename Kind::Header;
    using Line = typename Kind::Line;
    std::vector<Incoming> records = latestVersions<Incoming>(
        app, list, QStringLiteral("returnId"),
        [](const QJsonObject& json, const auto& now) { return Kind::read(json, now); },
        [](const Incoming& r) { return Kind::header(r).returnId; },
        [](const Incoming& r) { return Kind::versionOf(Kind::header(r), r.lines); });
    std::stable_sort(records.begin(), records.end(), [](const Incoming& a, const Incoming& b) {
        return Kind::header(a).createdAt < Kind::header(b).createdAt;
    });
    qDebug().noquote() << QStringLiteral("SyncService: [CLOUD SYNC] Applying %1 ").arg(records.size()) + Kind::label();
    if (records.empty()) return;

    AppDatabase& db = app.db();
    ReturnsDao& dao = db.returnsDao();
    QHash<QString, typename Kind::HeaderRow> stored;
    QHash<QString, std::vector<Line>> storedLines;
    QHash<QString, std::vector<qint64>> storedRowIds;
    // Into a file without the shop's returns of this kind (nor lines of them) none is looked up.
    const bool intoEmpty = app.wholeIntoEmpty(Kind::HeaderCompanion::schema().sqlName) &&
                           app.wholeIntoEmpty(Kind::LineCompanion::schema().sqlName);
    // Whole, the group's batches and ledger rows are read once and written when it ends.
    std::optional<StockGroup> group;
    if (app.whole()) group.emplace(db);
    app.inGroups(
        int(records.size()),
        [&](int from, int to) {
            stored.clear();
            storedLines.clear();
            storedRowIds.clear();
            QStringList ids;
            for (int i = from; i < to; ++i) ids << Kind::header(records[std::size_t(i)]).returnId;
            if (group) {
                QStringList batchIds;
                for (int i = from; i < to; ++i)
                    for (const Line& line : records[std::size_t(i)].lines) batchIds << line.batchId;
                group->load(Kind::stockKind, app.vendorId(), batchIds, ids);
            }
            if (intoEmpty) return;
            for (const QString& id : ids)
                if (auto row = Kind::find(dao, app.vendorId(), id)) stored.insert(id, std::move(*row));
            // The lines of the whole group in one read; a written version's go by row id.
            for (const auto& line : Kind::linesOf(dao, app.vendorId(), ids)) {
                storedLines[line.returnId].push_back(Kind::lineToModel(line));
                storedRowIds[line.returnId].push_back(line.id);
            }
        },
        [&](int i) {
            const Incoming& in = records[std::size_t(i)];
            const Header& r = Kind::header(in);
            const auto row = stored.constFind(r.returnId);
            const bool exists = row != stored.constEnd();
            const std::vector<Line> held = storedLines.value(r.returnId);
            VersionOrder::Action action = VersionOrder::Action::Write;
            if (exists) {
                const Header local = Kind::toModel(*row);
                action = VersionOrder::decide(VersionOrder::compare(Kind::versionOf(r, in.hasItems ? in.lines : held),
                                                                    Kind::versionOf(local, held)),
                                              local.isSynced, app.fromCloud());
            }
            if (action == VersionOrder::Action::Skip) return;
            typename Kind::HeaderCompanion header;
            if (action == VersionOrder::Action::MarkSynced) {
                header.returnId = r.returnId;
                header.vendorId = r.vendorId;
                header.isSynced = true;
                Kind::upsert(dao, header);
                return;
            }
            Header write = r;
            write.isSynced = app.fromCloud();
            header = Kind::toCompanion(write);
            if (exists) header.id = row->id;
            Kind::upsert(dao, header);
            if (r.isDeleted || in.hasItems) {
                Kind::deleteLines(dao, storedRowIds.value(r.returnId));
                if (!r.isDeleted) {
                    std::vector<typename Kind::LineCompanion> writes;
                    for (const Line& line : in.lines) writes.push_back(Kind::lineToCompanion(line));
                    Kind::upsertLines(dao, writes);
                }
            }
            const std::vector<Line>& current = in.hasItems ? in.lines : held;
            StockDocument document = StockDocument::of(Kind::stockKind, r.returnId, r.vendorId, r.lastModifiedAt,
                                                       r.isDeleted ? held : current);
            document.isDeleted = r.isDeleted;
            document.replacing(r.isDeleted ? in.lines : held);
            // Stock is this terminal's figure: a first download moves it as any other does.
            if (group)
                reconciler.reconcileItems(db, *group, document, false);
            else
                reconciler.reconcileItems(db, document, false);
            if (afterWrite) afterWrite(db, r, exists ? &*row : nullptr);
        },
        [&](int i) { return Kind::header(records[std::size_t(i)]).returnId; },
        [&](int, int to) {
            if (group) {
                if (to < int(records.size()))
                    group->flushLedger();
                else
                    group->flush();
            }
            if (afterGroup) afterGroup(db);
        });
}
