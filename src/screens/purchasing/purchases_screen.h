#pragma once

#include <QDate>
#include <QWidget>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "models/product_batch.h"
#include "widgets/home_page_arguments.h"
#include "widgets/paged_list_model.h"

class AppContext;
class LoadingPane;
class PagedListView;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// "/purchases", the procurement history: the batches goods receipts brought in (at most 100, newest
// receipt first by default), searched by batch number 500 ms after the last keystroke, filtered by
// received days, cost, expiry within 90 days and low stock, with their value and exports of what is
// listed. A row opens the batch's detail. Reloads when its refresh counter changes.
class PurchasesScreen : public QWidget, public HomePageArguments {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 500;

    explicit PurchasesScreen(AppContext& context, QWidget* parent = nullptr);

    // A new counter from the home screen reloads with the filters as they stand.
    void setRefreshCounter(int counter) override;

    // "#,##,##0.00".
    static QString indian(double value);

    const std::vector<ProductBatch>& batches() const { return m_batches; }
    QString productName(const QString& productId) const;
    double totalValue() const;
    bool isLoading() const { return m_loading; }
    int loadCount() const { return m_loads; }
    int activeFilterCount() const;
    QStringList activeFilterLabels() const;
    std::optional<double> minCost() const { return m_minCost; }

    // The product title shown on the row at `index`.
    QString rowTitle(int index) const;

    void setDateRange(std::optional<std::pair<QDate, QDate>> range);
    void loadPurchases();
    void applyFilters();
    void resetFilters();
    void openDetail(int index);
    void exportPdf();
    void exportExcel();

Q_SIGNALS:
    void loaded();
    void exportFinished();

private:
    QWidget* buildFilterPanel();
    void showRows();
    QVariant rowData(const ProductBatch& batch, int role) const;
    void refreshFilterBar();
    QString dateSubtitle() const;

    AppContext& m_context;
    bool m_canSearch = false;
    bool m_canExport = false;

    std::vector<ProductBatch> m_batches;
    std::map<QString, QString> m_names;
    bool m_loading = true;
    int m_loads = 0;
    int m_refreshCounter = 0;
    std::optional<std::pair<QDate, QDate>> m_range;
    std::optional<double> m_minCost;
    std::optional<double> m_maxCost;

    QLineEdit* m_search = nullptr;
    QTimer* m_searchTimer = nullptr;
    QLineEdit* m_minPrice = nullptr;
    QLineEdit* m_maxPrice = nullptr;
    QCheckBox* m_expiring = nullptr;
    QCheckBox* m_lowStock = nullptr;
    QComboBox* m_sort = nullptr;
    QCheckBox* m_ascending = nullptr;
    QPushButton* m_rangeButton = nullptr;
    QPushButton* m_filters = nullptr;
    QPushButton* m_excel = nullptr;
    QPushButton* m_pdf = nullptr;
    QLabel* m_total = nullptr;
    QFrame* m_panel = nullptr;
    QFrame* m_filterBar = nullptr;
    QLabel* m_filterBarText = nullptr;
    LoadingPane* m_content = nullptr;
    PagedRowsModel<ProductBatch>* m_rows = nullptr;
    PagedListView* m_list = nullptr;
};
