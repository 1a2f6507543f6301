#pragma once

#include <QWidget>
#include <optional>

#include "config/app_router.h"
#include "models/party.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "models/vendor.h"

class AppContext;
class LoadingPane;
class QPushButton;
class QVBoxLayout;

// One received batch in full: product, prices and expiry, its four stock figures, cost and margin,
// its supplier and documents and its timeline, as handed over by the procurement history. A receipt
// whose stock has not moved can be cancelled from here; the screen then closes with true.
class PurchaseBatchDetailScreen : public QWidget, public ClosesWith<bool> {
    Q_OBJECT
public:
    PurchaseBatchDetailScreen(AppContext& context, ProductBatch batch, QWidget* parent = nullptr);

    // Nothing of the batch as handed over has moved: not deleted or cancelled, none sold or
    // reserved, every unit received still available.
    static bool canCancel(const ProductBatch& batch);
    // Potential profit over the procurement cost, one decimal and "%" (division by 1 at no cost).
    static QString marginText(const ProductBatch& batch);

    bool isLoading() const;
    bool isCancelling() const { return m_cancelling; }
    bool isPrinting() const { return m_printing; }
    QString headerTitle() const;
    QString supplierTitle() const;

    // The export rows, label and value.
    std::vector<QStringList> pdfRows() const;
    std::vector<QStringList> excelRows() const;

    void confirmCancel();
    void cancelPurchase();
    void printDetail();
    void exportPdf();
    void exportExcel();

Q_SIGNALS:
    void exportFinished();

private:
    void build();
    std::vector<QStringList> headRows() const;

    AppContext& m_context;
    ProductBatch m_batch;
    std::optional<Product> m_product;
    std::optional<Supplier> m_supplier;
    std::optional<Vendor> m_shop;
    bool m_cancelling = false;
    bool m_printing = false;
    LoadingPane* m_pages = nullptr;
    QVBoxLayout* m_body = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_printButton = nullptr;
    QPushButton* m_excelButton = nullptr;
    QPushButton* m_pdfButton = nullptr;
};
