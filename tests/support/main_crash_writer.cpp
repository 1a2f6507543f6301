// A bill writer for the crash-safety test: commits bill-like transactions in a loop and reports each
// one on stdout only after its commit returned. The test kills it at random moments.

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <cstdio>

#include "database/app_database.h"
#include "database/core/table_ops.h"

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    QCoreApplication app(argc, argv);
    if (argc < 4) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString vendor = QString::fromLocal8Bit(argv[2]);
    const QString passphrase = QString::fromLocal8Bit(argv[3]);
    AppDatabase appDb(vendor, folder, [passphrase](const QString&) { return passphrase; });
    Database& db = appDb.connection();

    db.transaction([&] {
        if (db.queryScalar(QStringLiteral("SELECT count(*) FROM products")).integer() > 0) return;
        ProductsCompanion product;
        product.productId = QStringLiteral("P-1");
        product.vendorId = vendor;
        product.totalStock = qint64(1000000);
        sql::insert(db, product);
    });

    qint64 next = db.queryScalar(QStringLiteral("SELECT count(*) FROM invoices")).integer();
    for (;;) {
        const QString invoiceId = QStringLiteral("INV-%1").arg(next++);
        db.transaction([&] {
            InvoicesCompanion invoice;
            invoice.invoiceId = invoiceId;
            invoice.vendorId = vendor;
            invoice.totalAmount = 150.0;
            sql::insert(db, invoice);
            for (int line = 0; line < 3; ++line) {
                InvoiceLineItemsCompanion item;
                item.lineItemId = invoiceId + QStringLiteral("-L%1").arg(line);
                item.invoiceId = invoiceId;
                item.vendorId = vendor;
                item.orderedQuantity = 1.0;
                sql::insert(db, item);
                db.execute(
                    QStringLiteral(
                        "UPDATE \"products\" SET \"total_stock\" = \"total_stock\" - 1 WHERE \"product_id\" = ?"),
                    {QStringLiteral("P-1")}, QStringLiteral("products"));
            }
        });
        std::printf("committed %s\n", qPrintable(invoiceId));
        std::fflush(stdout);
    }
}
