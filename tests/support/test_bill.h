#pragma once

// A bill as the counter writes one, cut down to what durability tests look at: one transaction that
// reads the product's stock first and then writes the invoice, its three lines and the new stock.

#include <QSet>
#include <QString>
#include <QStringList>

#include "database/app_database.h"
#include "database/core/table_ops.h"

namespace testbill {

inline const QString kProductId = QStringLiteral("P-1");
inline constexpr qint64 kOpeningStock = 1000000;
inline constexpr int kLinesPerBill = 3;

inline void addStockedProduct(Database& db, const QString& vendor) {
    ProductsCompanion product;
    product.productId = kProductId;
    product.vendorId = vendor;
    product.totalStock = kOpeningStock;
    sql::insert(db, product);
}

inline void write(Database& db, const QString& vendor, const QString& invoiceId) {
    db.transaction([&] {
        const qint64 stock =
            db.queryScalar(QStringLiteral("SELECT total_stock FROM products WHERE product_id = ?"), {kProductId})
                .integer();
        InvoicesCompanion invoice;
        invoice.invoiceId = invoiceId;
        invoice.vendorId = vendor;
        invoice.totalAmount = 150.0;
        sql::insert(db, invoice);
        for (int line = 0; line < kLinesPerBill; ++line) {
            InvoiceLineItemsCompanion item;
            item.lineItemId = invoiceId + QStringLiteral("-L%1").arg(line);
            item.invoiceId = invoiceId;
            item.vendorId = vendor;
            item.orderedQuantity = 1.0;
            sql::insert(db, item);
        }
        db.execute(QStringLiteral("UPDATE products SET total_stock = ? WHERE product_id = ?"),
                   {stock - kLinesPerBill, kProductId}, QStringLiteral("products"));
    });
}

// Bills that are there but not whole (not three lines), and whether the stock matches the bills.
struct Audit {
    QSet<QString> bills;
    QStringList partial;
    bool stockMatches = false;
};

inline Audit audit(Database& db) {
    Audit a;
    for (const ResultRow& r : db.query(QStringLiteral("SELECT invoice_id FROM invoices")))
        a.bills.insert(r.at(0).toText());
    for (const ResultRow& r : db.query(QStringLiteral(
             "SELECT i.invoice_id FROM invoices i LEFT JOIN invoice_line_items l ON l.invoice_id = i.invoice_id "
             "GROUP BY i.invoice_id HAVING count(l.id) <> 3")))
        a.partial << r.at(0).toText();
    const qint64 stock =
        db.queryScalar(QStringLiteral("SELECT total_stock FROM products WHERE product_id = ?"), {kProductId}).integer();
    a.stockMatches = stock == kOpeningStock - kLinesPerBill * qint64(a.bills.size());
    return a;
}

} // namespace testbill
