#pragma once

// The convergence harness of the change application: a seeded script of versions of one shop's
// catalogue, stock, parties, bills, payments, returns, challans, write-offs and transactions, cut
// into change sets; terminals that
// apply those sets in their own seeded orders (some more than once) must end holding the same
// tables, with nothing left queued.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <random>
#include <vector>

#include "database/core/database.h"
#include "database/core/result_row.h"
#include "services/merge/catalogue_fixture.h"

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

inline QJsonObject transaction(const QString& id, const char* type, const char* entityType, const QString& party,
                               double debit, double credit, const QString& reference, int minute, bool deleted) {
    return merge_test::with(merge_test::txn(id, debit, minute, party, deleted), {{"type", type},
                                                                                 {"entityType", entityType},
                                                                                 {"entityName", "Party " + party},
                                                                                 {"creditAmount", credit},
                                                                                 {"referenceId", reference}});
}

inline QJsonObject returnLine(const QString& returnId, const QString& productId, const QString& batchId, int quantity) {
    return QJsonObject{{"returnId", returnId},
                       {"vendorId", kVendor},
                       {"productId", productId},
                       {"productName", "Product " + productId},
                       {"batchId", batchId},
                       {"quantity", quantity},
                       {"rate", 10},
                       {"costRate", 10},
                       {"amount", quantity * 10}};
}

inline QJsonObject salesReturn(const QString& id, const QString& invoiceId, const QString& customerId, int minute,
                               const QJsonArray& items, bool deleted = false) {
    return QJsonObject{{"returnId", id},
                       {"returnNo", "SR-" + id},
                       {"vendorId", kVendor},
                       {"returnDate", at(2)},
                       {"customerId", customerId},
                       {"originalInvoiceId", invoiceId},
                       {"totalAmount", 10},
                       {"createdAt", at(2)},
                       {"lastModifiedAt", at(minute)},
                       {"isDeleted", deleted},
                       {"items", items}};
}

inline QJsonObject purchaseReturn(const QString& id, const QString& supplierId, int minute, const QJsonArray& items,
                                  bool deleted = false) {
    return QJsonObject{
        {"returnId", id},      {"returnNo", "PR-" + id}, {"supplierId", supplierId},     {"vendorId", kVendor},
        {"returnDate", at(2)}, {"createdAt", at(2)},     {"lastModifiedAt", at(minute)}, {"isDeleted", deleted},
        {"items", items}};
}

inline QJsonObject challan(const QString& id, const QString& supplierId, int minute, const char* status,
                           const QJsonArray& items, bool deleted = false) {
    return QJsonObject{{"challanId", id},          {"challanNo", "CH-" + id},
                       {"supplierId", supplierId}, {"supplierName", "Supplier " + supplierId},
                       {"totalAmount", 150},       {"status", status},
                       {"vendorId", kVendor},      {"lastModifiedAt", at(minute)},
                       {"isDeleted", deleted},     {"items", items}};
}

inline QJsonObject challanItem(const QString& challanId, const QString& productId, int quantity) {
    return QJsonObject{{"challanId", challanId},    {"productId", productId}, {"productName", "Product " + productId},
                       {"orderQuantity", quantity}, {"lastCostPrice", 10},    {"vendorId", kVendor}};
}

// Versions of one shop's records: 20 products, 30 batches (receipts merged into a larger one, one
// cancelled), 10 customers and 10 suppliers, 20 bills with lines across batches (edits moving lines,
// a cancellation, deletions, two versions of one millisecond), their payments, sales returns against
// the bills that stand, purchase returns, challans, write-offs, and the transactions of every
// document; some versions share a millisecond with other content, and the shuffle puts older
// versions after newer and documents before their batches and parties. Quantities are small against
// the receipts, so stock stays within bounds in every order. Cut into `sets` change sets.
inline Script makeScript(unsigned seed, int sets = 40) {
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    std::vector<std::pair<const char*, QJsonObject>> records;
    const auto add = [&](const char* category, const QJsonObject& record) { records.push_back({category, record}); };
    const auto productOf = [](int batch) { return QStringLiteral("P%1").arg(batch % 20); };
    const auto batchName = [](int batch) { return QStringLiteral("B%1").arg(batch); };

    for (int p = 0; p < 20; ++p) {
        const QString id = QStringLiteral("P%1").arg(p);
        add("products", merge_test::product(id, 1));
        add("products", merge_test::product(id, 4, {{"mrp", 50 + p}}));
        // The same millisecond, other content: the greater hash wins everywhere.
        add("products", merge_test::product(id, 4, {{"mrp", 70 + p}}));
    }
    for (int s = 0; s < 10; ++s) {
        const QString id = QStringLiteral("S%1").arg(s);
        add("suppliers", merge_test::supplier(id, 1));
        add("suppliers", merge_test::supplier(id, 3, 0, {{"gstNumber", QStringLiteral("29ABCDE%1F1Z5").arg(s)}}));
    }
    for (int c = 0; c < 10; ++c) {
        const QString id = QStringLiteral("C%1").arg(c);
        add("customers", merge_test::customer(id, 1));
        add("customers", merge_test::with(merge_test::customer(id, 2 + c % 3), {{"city", "Mysuru"}}));
    }
    // Batch 29 is cancelled; the others take a second receipt merged into them.
    for (int b = 0; b < 30; ++b) {
        const QString id = batchName(b);
        const QString supplier = QStringLiteral("S%1").arg(b % 10);
        add("batches", merge_test::batch(id, productOf(b), 1, 100, {{"supplierId", supplier}}));
        add("transactions", transaction("T-" + id, "purchase", "supplier", supplier, 0, 1000, id, 1, false));
        if (b == 29) {
            add("batches", merge_test::batch(id, productOf(b), 6, 100,
                                             {{"supplierId", supplier}, {"status", "cancelled"}, {"isDeleted", true}}));
            add("transactions", transaction("T-" + id, "purchase", "supplier", supplier, 0, 1000, id, 6, true));
        } else {
            add("batches", merge_test::batch(id, productOf(b), 3, 120, {{"supplierId", supplier}}));
            add("transactions", transaction("T-" + id, "purchase", "supplier", supplier, 0, 1200, id, 3, false));
        }
    }

    // Bills take only from batches 0 to 28: the cancelled batch has nothing to sell. Those whose
    // number leaves 3 over 5 stand unchanged, and the sales returns are made against them.
    struct Standing {
        QString invoiceId, customerId, productId, batchId;
        int quantity;
    };
    std::vector<Standing> standing;
    for (int i = 0; i < 20; ++i) {
        const QString id = QStringLiteral("I%1").arg(i);
        const QString customerId = QStringLiteral("C%1").arg(i % 10);
        const int a = pick(29), b = pick(29);
        const int qa = 1 + pick(5), qb = 1 + pick(5);
        const auto bill = [&](int minute, const char* status, const QJsonArray& items, bool deleted = false) {
            return merge_test::with(invoice(id, minute, status, items, deleted),
                                    {{"customerId", customerId}, {"customerName", "Customer " + customerId}});
        };
        const QJsonArray first{invoiceLine(id + "-1", id, productOf(a), batchName(a), qa),
                               invoiceLine(id + "-2", id, productOf(b), batchName(b), qb)};
        add("invoices", bill(5, "completed", first));
        add("transactions", transaction("T-" + id, "sale", "customer", customerId, 500, 0, id, 5, false));
        switch (i % 5) {
        case 0: { // an edit that drops a line and moves the other to a third batch
            const int c = pick(29);
            add("invoices", bill(8, "completed", {invoiceLine(id + "-1", id, productOf(c), batchName(c), qa)}));
            add("transactions", transaction("T-" + id, "sale", "customer", customerId, 300, 0, id, 8, false));
            break;
        }
        case 1:
            add("invoices", bill(8, "cancelled", first));
            add("transactions", transaction("T-" + id, "sale", "customer", customerId, 500, 0, id, 8, true));
            break;
        case 2:
            add("invoices", bill(8, "completed", first, true));
            add("transactions", transaction("T-" + id, "sale", "customer", customerId, 500, 0, id, 8, true));
            break;
        case 3: standing.push_back({id, customerId, productOf(a), batchName(a), qa}); break;
        default: // another version of the same millisecond, with other quantities
            add("invoices", bill(5, "completed",
                                 {invoiceLine(id + "-1", id, productOf(a), batchName(a), 1 + pick(5)),
                                  invoiceLine(id + "-2", id, productOf(b), batchName(b), qb)}));
            break;
        }
        add("payments", payment(id + "-PM1", id, 200, 6, false));
        add("payments", payment(id + "-PM2", id, 100, 6, false));
        add("transactions",
            transaction("T-" + id + "-PM1", "paymentReceived", "customer", customerId, 0, 200, id, 6, false));
        add("transactions",
            transaction("T-" + id + "-PM2", "paymentReceived", "customer", customerId, 0, 100, id, 6, false));
        if (i % 3 == 0) {
            add("payments", payment(id + "-PM2", id, 100, 9, true));
            add("transactions",
                transaction("T-" + id + "-PM2", "paymentReceived", "customer", customerId, 0, 100, id, 9, true));
        }
    }

    // A whole return, a part returned and then more, and a return withdrawn.
    for (std::size_t r = 0; r < standing.size(); ++r) {
        const Standing& s = standing[r];
        const QString id = QStringLiteral("SR%1").arg(r);
        const auto lines = [&](int quantity) { return QJsonArray{returnLine(id, s.productId, s.batchId, quantity)}; };
        const int part = std::max(1, s.quantity / 2);
        add("salesReturns", salesReturn(id, s.invoiceId, s.customerId, 9, lines(r == 0 ? s.quantity : part)));
        add("transactions",
            transaction("T-" + id, "salesReturn", "customer", s.customerId, 0, 10 * part, id, 9, false));
        if (r == 1) add("salesReturns", salesReturn(id, s.invoiceId, s.customerId, 10, lines(s.quantity)));
        if (r == 2) {
            add("salesReturns", salesReturn(id, s.invoiceId, s.customerId, 11, lines(part), true));
            add("transactions",
                transaction("T-" + id, "salesReturn", "customer", s.customerId, 0, 10 * part, id, 11, true));
        }
    }
    for (int r = 0; r < 3; ++r) {
        const QString id = QStringLiteral("PR%1").arg(r);
        const QString supplier = QStringLiteral("S%1").arg(r);
        const int b = 3 * r + 1;
        const auto lines = [&](int quantity) {
            return QJsonArray{returnLine(id, productOf(b), batchName(b), quantity),
                              returnLine(id, productOf(b + 10), batchName(b + 10), 1)};
        };
        add("purchaseReturns", purchaseReturn(id, supplier, 4, lines(2)));
        add("purchaseReturns", purchaseReturn(id, supplier, 7, lines(3), r == 2));
        add("transactions", transaction("T-" + id, "purchaseReturn", "supplier", supplier, 30, 0, id, 4, false));
        add("transactions", transaction("T-" + id, "purchaseReturn", "supplier", supplier, 40, 0, id, 7, r == 2));
    }
    // Two items of one product stay two; a challan received, one withdrawn.
    for (int k = 0; k < 3; ++k) {
        const QString id = QStringLiteral("CH%1").arg(k);
        const QString supplier = QStringLiteral("S%1").arg(k + 5);
        const QString p = QStringLiteral("P%1").arg(k);
        const QJsonArray items{challanItem(id, p, 5), challanItem(id, p, 3),
                               challanItem(id, QStringLiteral("P%1").arg(k + 10), 2)};
        add("challans", challan(id, supplier, 3, "sent", items));
        add("challans", challan(id, supplier, 7, "received", items, k == 2));
    }
    for (int d = 0; d < 5; ++d) {
        const QString id = QStringLiteral("D%1").arg(d);
        const int b = 2 * d;
        const QJsonObject base = merge_test::damage(id, batchName(b), 2, 5, {{"productId", productOf(b)}});
        add("damages", base);
        add("damages", merge_test::with(base, {{"quantity", 3}, {"lastModifiedAt", at(7)}}));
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
    // Hundreds of commits per terminal: what is compared is what they hold, not whether it would
    // survive a power cut, so the file is not flushed at each one.
    terminal.conn().executeScript(QStringLiteral("PRAGMA synchronous = OFF;"));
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

// A column holding another table's local row id, dumped as that row's key.
struct RowIdLink {
    const char* column;
    const char* table;
    const char* keyColumn;
};

// The tables of the travelling categories the script fills, with their lines, and the columns that
// put a row first: its business key, or the parent's and its own for a line.
struct DumpedTable {
    const char* name;
    std::vector<const char*> key;
    std::vector<RowIdLink> links{};
};

inline const std::vector<DumpedTable>& dumpedTables() {
    static const std::vector<DumpedTable> tables{
        {"products",
         {"product_id"},
         {{"vendor_category_id", "vendor_categories", "remote_id"},
          {"vendor_subcategory_id", "vendor_subcategories", "remote_id"},
          {"vendor_product_type_id", "vendor_product_types", "remote_id"}}},
        {"product_batches", {"batch_id"}},
        {"customers", {"customer_id"}},
        {"suppliers", {"supplier_id"}},
        {"invoices", {"invoice_id"}},
        {"invoice_line_items", {"invoice_id", "line_item_id"}},
        {"payments", {"payment_id"}},
        {"sales_returns", {"return_id"}},
        {"sales_return_line_items", {"return_id", "product_id", "batch_id"}},
        {"purchase_returns", {"return_id"}},
        {"purchase_return_line_items", {"return_id", "product_id", "batch_id"}},
        {"procurement_challans", {"challan_id"}},
        {"challan_items", {"challan_id", "product_id"}},
        {"damage_records", {"damage_id"}},
        {"financial_transactions", {"transaction_id"}},
    };
    return tables;
}

// Every row of those tables by key, every column but the local row id and the sync marks, row-id
// links as the linked row's key, as sorted text: terminals that converged give the same bytes.
inline QStringList dump(Terminal& terminal) {
    const auto text = [](const SqlValue& v) { return v.isNull() ? QStringLiteral("NULL") : v.toText(); };
    QStringList out;
    for (const DumpedTable& table : dumpedTables()) {
        std::vector<QHash<QString, QString>> linked;
        for (const RowIdLink& link : table.links) {
            QHash<QString, QString> keys;
            for (const ResultRow& row :
                 terminal.conn().query(QStringLiteral("SELECT \"id\", \"%1\" FROM \"%2\"")
                                           .arg(QString::fromLatin1(link.keyColumn), QString::fromLatin1(link.table))))
                keys.insert(row.at(0).toText(), text(row.at(1)));
            linked.push_back(std::move(keys));
        }
        QStringList rows;
        for (const ResultRow& row :
             terminal.conn().query(QStringLiteral("SELECT * FROM \"%1\"").arg(QString::fromLatin1(table.name)))) {
            QStringList key, cells;
            for (const char* column : table.key)
                for (int c = 0; c < row.size(); ++c)
                    if (row.label(c) == QLatin1String(column)) key << text(row.at(c));
            for (int c = 0; c < row.size(); ++c) {
                const QString label = row.label(c);
                if (label == QLatin1String("id") || label == QLatin1String("is_synced") ||
                    label == QLatin1String("last_synced_at"))
                    continue;
                QString value = text(row.at(c));
                for (std::size_t l = 0; l < table.links.size(); ++l)
                    if (label == QLatin1String(table.links[l].column) && !row.at(c).isNull())
                        value = QStringLiteral("->") + linked[l].value(value, QStringLiteral("(missing)"));
                cells << label + u'=' + value;
            }
            rows << key.join(u'/') + QStringLiteral(" | ") + cells.join(u'|');
        }
        rows.sort();
        out << QString::fromLatin1(table.name) + QStringLiteral(": ") + QString::number(rows.size());
        out << rows;
    }
    return out;
}

} // namespace convergence
