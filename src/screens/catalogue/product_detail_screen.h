#pragma once

#include <QDateTime>
#include <QWidget>
#include <vector>

#include "config/app_router.h"
#include "models/invoice_line_item.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "screens/catalogue/catalogue_format.h"

class AppContext;
class LoadingPane;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

// One product in full: its header with the actions the user's rights allow, an overview of four
// figures and six sections, its active batches with their expiry state, and its last ten sales.
// The batches export to a workbook or PDF; the edit opens the product form and loads again after
// a save; a confirmed delete retires the product and closes the screen with true.
class ProductDetailScreen : public QWidget, public ClosesWith<bool> {
    Q_OBJECT
public:
    static constexpr int kNearExpiryDays = 90;
    static inline const QString kHealthCategory = QStringLiteral("Health & Wellness");

    enum class ExpiryState { none, nearExpiry, expired };
    // How a figure card is shown.
    enum class Tone { normal, warning, highlighted, neutral };

    ProductDetailScreen(AppContext& context, const Product& product, QWidget* parent = nullptr);

    // Expired once the expiry lies before `now`; near expiry with 1 to 89 whole days left.
    static ExpiryState expiryState(const ProductBatch& batch, const QDateTime& now);

    const Product& product() const { return m_product; }
    const std::vector<ProductBatch>& batches() const { return m_batches; }
    const std::vector<InvoiceLineItem>& sales() const { return m_sales; }
    bool isLoading() const;

    // The figure card of that title ("Total Stock", "Selling Price", "Margin", "GST Rate").
    QWidget* figureCard(const QString& title) const;
    QString figureValue(const QString& title) const;
    Tone figureTone(const QString& title) const;
    // The value of a section's row, or none when the section or row is not shown.
    std::optional<QString> sectionValue(const QString& section, const QString& label) const;

    catalogue::WorkbookTable workbookExport() const;
    catalogue::PdfTable pdfExport() const;

    void load();
    void exportExcel();
    void exportPdf();
    void edit();
    void confirmDelete();

Q_SIGNALS:
    void loaded();
    void exportFinished();
    void deleteFinished();

private:
    void present();
    QWidget* buildHeader();
    QWidget* buildOverview();
    void addSections(QVBoxLayout* column, QWidget* page, bool twoColumns) const;
    QWidget* buildBatches();
    QWidget* buildSales();
    QWidget* figure(const QString& title, const QString& value, const QString& small, Tone tone);
    void rebuildTabs();

    AppContext& m_context;
    Product m_product;
    std::vector<ProductBatch> m_batches;
    std::vector<InvoiceLineItem> m_sales;
    bool m_canView = false;
    bool m_canEdit = false;
    bool m_canDelete = false;

    LoadingPane* m_pages = nullptr;
    QVBoxLayout* m_shown = nullptr;
    QWidget* m_header = nullptr;
    QTabWidget* m_tabs = nullptr;
    catalogue::ExportButtons m_exports{};
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QWidget* m_overview = nullptr;
};
