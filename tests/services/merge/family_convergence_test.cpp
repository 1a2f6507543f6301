#include <QJsonArray>
#include <QProcessEnvironment>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

#include "services/merge/family_records.h"
#include "services/merge/sync_merge.h"

using namespace merge_test;

namespace {

// Every stored row of the families' tables and the journal's lines, by business key, with every
// column but the local row id and the sync flag (which says only where the last write came from).
QString dump(Terminal& t) {
    QString out;
    const auto tableText = [&](const QString& table, const QString& orderBy) {
        out += table + u'\n';
        for (const ResultRow& row :
             t.conn().query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY \"%2\"").arg(table, orderBy))) {
            QStringList parts;
            for (int i = 0; i < row.size(); ++i) {
                const QString label = row.label(i);
                if (label == QLatin1String("id") || label == QLatin1String("is_synced") ||
                    label == QLatin1String("last_synced_at"))
                    continue;
                parts << label + u'=' + (row.at(i).isNull() ? QStringLiteral("NULL") : row.at(i).toText());
            }
            out += parts.join(u';') + u'\n';
        }
    };
    for (const Family& f : families()) tableText(QString::fromLatin1(f.table), QString::fromLatin1(f.keyColumn));
    tableText(QStringLiteral("journal_entry_lines"), QStringLiteral("line_id"));
    tableText(QStringLiteral("vendors"), QStringLiteral("vendor_id"));
    tableText(QStringLiteral("vendor_categories"), QStringLiteral("remote_id"));
    return out;
}

struct Script {
    std::vector<QJsonObject> sets;
    std::vector<bool> fromCloud;
};

// Versions of four keys per family: times within a few milliseconds of each other so many share
// one, other content, deletions, older versions after newer; cut into change sets, half from the
// cloud.
Script script(unsigned seed) {
    std::mt19937 rng(seed);
    const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::vector<std::pair<QString, QJsonObject>> versions;
    for (const Family& f : families())
        for (int k = 0; k < 4; ++k)
            for (int v = 0, n = 2 + pick(4); v < n; ++v) {
                const QString key = QStringLiteral("K%1").arg(k);
                const QString marker = QString(QChar(u'a' + pick(3)));
                versions.emplace_back(QString::fromLatin1(f.category),
                                      f.make(key, atMs(5, pick(3)), marker, pick(5) == 0));
            }
    // The shop profile and the shop's own categories (children are left out: one whose parent has
    // not arrived yet is skipped, and a set that never comes again would leave it out for good).
    for (int v = 0, n = 2 + pick(4); v < n; ++v)
        versions.emplace_back(QStringLiteral("vendors"),
                              QJsonObject{{"vendorId", kVendor},
                                          {"businessName", QStringLiteral("Shop %1").arg(pick(3))},
                                          {"createdAt", at(0)},
                                          {"lastModifiedAt", atMs(5, pick(3))}});
    for (int k = 0; k < 3; ++k)
        for (int v = 0, n = 2 + pick(3); v < n; ++v)
            versions.emplace_back(QStringLiteral("vendorCategories"),
                                  QJsonObject{{"remoteId", QStringLiteral("C%1").arg(k)},
                                              {"vendorId", kVendor},
                                              {"name", QStringLiteral("Category %1").arg(pick(3))},
                                              {"createdAt", at(0)},
                                              {"updatedAt", atMs(5, pick(3))},
                                              {"isDeleted", pick(5) == 0}});
    std::shuffle(versions.begin(), versions.end(), rng);
    Script s;
    const int setCount = 12;
    std::vector<QJsonObject> sets(setCount);
    for (std::size_t i = 0; i < versions.size(); ++i) {
        // The even sets come from the cloud, the only sender of its own categories.
        int at = pick(setCount);
        if (MergeSource::cloudOnlyCategories().contains(versions[i].first)) at -= at % 2;
        QJsonObject& set = sets[std::size_t(at)];
        QJsonArray list = set.value(versions[i].first).toArray();
        list.append(versions[i].second);
        set.insert(versions[i].first, list);
    }
    for (int i = 0; i < setCount; ++i) {
        s.sets.push_back(sets[std::size_t(i)]);
        s.fromCloud.push_back(i % 2 == 0);
    }
    return s;
}

void play(Terminal& t, const Script& s, unsigned orderSeed) {
    std::vector<std::size_t> order(s.sets.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::mt19937 rng(orderSeed);
    std::shuffle(order.begin(), order.end(), rng);
    // Every fifth set comes a second time, later.
    for (std::size_t i = 0; i < s.sets.size(); i += 5) order.push_back(order[i]);
    for (std::size_t i : order) {
        if (s.fromCloud[i])
            t.fromCloud(s.sets[i]);
        else
            t.fromPeer(s.sets[i]);
    }
}

std::vector<unsigned> seeds() {
    std::vector<unsigned> out{1, 2, 3, 4, 5};
    const int more = QProcessEnvironment::systemEnvironment().value("QUARNO_MERGE_SEEDS").toInt();
    for (int i = 0; i < more; ++i) out.push_back(1000u + unsigned(i));
    return out;
}

TEST(FamilyConvergence, TerminalsApplyingTheSameSetsInAnyOrderHoldTheSameRows) {
    for (unsigned seed : seeds()) {
        SCOPED_TRACE(seed);
        const Script s = script(seed);
        Counter a, b, c;
        play(a, s, seed * 3 + 1);
        play(b, s, seed * 3 + 2);
        play(c, s, seed * 3 + 3);
        const QString expected = dump(a);
        EXPECT_EQ(dump(b).toStdString(), expected.toStdString());
        EXPECT_EQ(dump(c).toStdString(), expected.toStdString());
        // Something was merged in every family, so the comparison says something.
        for (const Family& f : families()) EXPECT_TRUE(rowText(a, f, "K0")) << f.category;
    }
}

} // namespace
