#pragma once

// The convergence harness of the change application: a seeded script of versions of one shop's
// catalogue, stock, parties, bills, payments and write-offs, cut into change sets; terminals that
// apply those sets in their own seeded orders (some more than once) must end holding the same
// tables, with nothing left queued.

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <random>
#include <vector>

#include "database/core/database.h"
#include "database/core/result_row.h"
#include "services/sync/catalogue_fixture.h"

namespace convergence {

using merge_test::at;
using merge_test::kVendor;
using merge_test::Terminal;

struct Script {
    std::vector<QJsonObject> changeSets;
};

inline QJsonObject invoiceLine(const QString& id, const QString& invoiceId, const QString& productId,
                               const QString& batchId, int quantity) {
    return QJsonObject{{"lineItemId", id},
                       {"invoiceId", invoiceId},
                       {"vendorId", kVendor},
                       {"productId", productId},
                       {"productName", "Product " + productId},
                       {"batchId", batchId},
                       {"batchNumber", "BN-" + batchId},
                       {"orderedQuantity", quantity},
                       {"rate", 10},
                       {"amount", quantity * 10}};
}

inline QJsonObject invoice(const QString& id, int minute, const char* status, const QJsonArray& items,
                           bool deleted = false) {
    return QJsonObject{{"invoiceId", id},
                       {"invoiceNo", "V1-K7Q-PH/2612/" + id},
                       {"customerId", "C1"},
                       {"customerName", "Customer C1"},
                       {"vendorId", kVendor},
                       {"invoiceDate", at(0)},
                       {"status", status},
                       {"totalAmount", 500},
                       {"paymentMode", "Cash"},
                       {"createdAt", at(0)},
                       {"lastModifiedAt", at(minute)},
                       {"isDeleted", deleted},
                       {"items", items}};
}

inline QJsonObject payment(const QString& id, const QString& invoiceId, double amount, int minute, bool deleted) {
    return QJsonObject{{"paymentId", id},     {"invoiceId", invoiceId},       {"vendorId", kVendor},
                       {"amount", amount},    {"paymentMode", "Cash"},        {"receivedBy", "U2"},
                       {"receivedAt", at(1)}, {"lastModifiedAt", at(minute)}, {"isDeleted", deleted}};
}

// Versions of 6 products, 10 batches (receipts corrected, one cancelled), 4 customers, 12 bills
// (lines moved between batches, a cancellation, deletions), their payments and write-offs; some
// versions share a millisecond with other content. Quantities are small against the receipts, so
// stock stays within bounds in every order. Cut into `sets` change sets.
inline Script makeScript(unsigned seed, int sets = 40) {
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    std::vector<std::pair<const char*, QJsonObject>> records;
    for (int p = 0; p < 6; ++p) {
        const QString id = QStringLiteral("P%1").arg(p);
        records.push_back({"products", merge_test::product(id, 1)});
        records.push_back({"products", merge_test::product(id, 4, {{"mrp", 50 + p}})});
        // The same millisecond, other content: the greater hash wins everywhere.
        records.push_back({"products", merge_test::product(id, 4, {{"mrp", 70 + p}})});
    }
    for (int b = 0; b < 10; ++b) {
        const QString id = QStringLiteral("B%1").arg(b);
        const QString product = QStringLiteral("P%1").arg(b % 6);
        records.push_back({"batches", merge_test::batch(id, product, 1, 100)});
        records.push_back({"batches", merge_test::batch(id, product, 3, 120)});
    }
    records.push_back(
        {"batches", merge_test::batch("B9", "P3", 6, 120, {{"status", "cancelled"}, {"isDeleted", true}})});
    for (int c = 0; c < 4; ++c)
        records.push_back({"customers", merge_test::customer(QStringLiteral("C%1").arg(c), 1 + c)});
    for (int i = 0; i < 12; ++i) {
        const QString id = QStringLiteral("I%1").arg(i);
        // Bills take only from batches 0 to 8: the cancelled batch has nothing to sell.
        const QString a = QStringLiteral("B%1").arg(pick(9));
        const QString b = QStringLiteral("B%1").arg(pick(9));
        const auto productOf = [](const QString& batch) { return QStringLiteral("P%1").arg(batch.mid(1).toInt() % 6); };
        const QJsonArray first{invoiceLine(id + "-1", id, productOf(a), a, 1 + pick(5)),
                               invoiceLine(id + "-2", id, productOf(b), b, 1 + pick(5))};
        records.push_back({"invoices", invoice(id, 5, "completed", first)});
        switch (i % 4) {
        case 0: // an edit that drops a line and moves the other
            records.push_back(
                {"invoices", invoice(id, 8, "completed", {invoiceLine(id + "-1", id, productOf(b), b, 1 + pick(5))})});
            break;
        case 1: records.push_back({"invoices", invoice(id, 8, "cancelled", first)}); break;
        case 2: records.push_back({"invoices", invoice(id, 8, "completed", first, true)}); break;
        default: break;
        }
        records.push_back({"payments", payment(id + "-PM1", id, 200, 6, false)});
        records.push_back({"payments", payment(id + "-PM2", id, 100, 6, false)});
        if (i % 3 == 0) records.push_back({"payments", payment(id + "-PM2", id, 100, 9, true)});
    }
    for (int d = 0; d < 5; ++d) {
        const QString id = QStringLiteral("D%1").arg(d);
        const QString batch = QStringLiteral("B%1").arg(d);
        const QJsonObject base = merge_test::damage(id, batch, 2, 5, {{"productId", QStringLiteral("P%1").arg(d % 6)}});
        records.push_back({"damages", base});
        records.push_back({"damages", merge_test::with(base, {{"quantity", 3}, {"lastModifiedAt", at(7)}})});
    }
    std::shuffle(records.begin(), records.end(), random);

    Script script;
    script.changeSets.resize(std::size_t(sets));
    for (std::size_t i = 0; i < records.size(); ++i) {
        QJsonObject& set = script.changeSets[i % std::size_t(sets)];
        const QString category = QString::fromLatin1(records[i].first);
        QJsonArray list = set.value(category).toArray();
        list.append(records[i].second);
        set.insert(category, list);
    }
    return script;
}

// Applies every set in an order of its own; the set at an even place comes from the cloud, the
// others from a peer; `again` sets are applied a second time.
inline void applyInOrder(Terminal& terminal, const Script& script, unsigned seed, int again = 0) {
    std::vector<std::size_t> order(script.changeSets.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::mt19937 random(seed);
    std::shuffle(order.begin(), order.end(), random);
    for (int i = 0; i < again && i < int(order.size()); ++i) order.push_back(order[std::size_t(i)]);
    for (std::size_t i : order) {
        if (i % 2 == 0)
            terminal.fromCloud(script.changeSets[i]);
        else
            terminal.fromPeer(script.changeSets[i]);
    }
}

// Every row of the travelling tables, every column but the local row id and the sync marks, as
// sorted text: terminals that converged give the same bytes.
inline QStringList dump(Terminal& terminal) {
    static const char* const tables[] = {"products",           "product_batches", "customers",     "invoices",
                                         "invoice_line_items", "payments",        "damage_records"};
    QStringList out;
    for (const char* table : tables) {
        QStringList rows;
        for (const ResultRow& row :
             terminal.conn().query(QStringLiteral("SELECT * FROM \"%1\"").arg(QString::fromLatin1(table)))) {
            QStringList cells;
            for (int c = 0; c < row.size(); ++c) {
                const QString label = row.label(c);
                if (label == QLatin1String("id") || label == QLatin1String("is_synced") ||
                    label == QLatin1String("last_synced_at"))
                    continue;
                cells << label + u'=' + row.at(c).toText();
            }
            rows << cells.join(u'|');
        }
        rows.sort();
        out << QString::fromLatin1(table) + QStringLiteral(": ") + QString::number(rows.size());
        out << rows;
    }
    return out;
}

} // namespace convergence
