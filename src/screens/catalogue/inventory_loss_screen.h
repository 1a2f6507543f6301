#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "models/product.h"
#include "models/product_batch.h"
#include "models/stock_ledger.h"
#include "screens/catalogue/catalogue_format.h"

class AppContext;
class LoadingPane;
class LossBatchSheet;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class WriteOffDialog;

// "/inventory-loss", "Inventory Loss Management": the expired batches that still hold stock, with
// the money at risk and a write-off each, and the history of recorded losses, both in pages of 50
// fetched as the list is scrolled to its end. "Record Stock Loss" writes off any batch of any
// product through the product search page and the batch sheet. Every full load carries a
// generation number: a page that arrives for a superseded load is dropped, so a refresh during a
// further page never lists a row twice. A failed page or a refused write-off shows its message in
// the red snack bar and leaves the lists as they were.
class InventoryLossScreen : public QWidget {
    Q_OBJECT
public:
    enum Tab { expiredTab = 0, historyTab = 1 };
    static constexpr int kPageSize = 50;
    // How near the end of a list a further page is asked for.
    static constexpr int kLoadMoreDistance = 200;

    explicit InventoryLossScreen(AppContext& context, QWidget* parent = nullptr);

    static double potentialLoss(const ProductBatch& batch);
    // "₹1,234,567.50".
    static QString money(double value);

    // ---- exports of the loaded rows ----
    catalogue::PdfTable expiredPdfTable() const;
    catalogue::WorkbookTable expiredWorkbookTable() const;
    catalogue::PdfTable lossPdfTable() const;
    catalogue::WorkbookTable lossWorkbookTable() const;

    // Both lists again from their first page ("Refresh Data").
    void loadInitialData();
    void showWriteOffDialog(const ProductBatch& batch);
    // "Record Stock Loss": the product search page, then the product's batches.
    void startLossEntry();

    bool isLoading() const { return m_loading; }
    const std::vector<ProductBatch>& expiredBatches() const { return m_expired.items; }
    const std::vector<DamageRecord>& damageRecords() const { return m_history.items; }
    bool hasMore(Tab tab) const { return list(tab).more; }
    // Pages asked for since the screen opened.
    int fetchCount(Tab tab) const { return list(tab).fetches; }
    QScrollArea* scrollArea(Tab tab) const { return list(tab).scroll; }
    // Whether the list's trailing progress row is shown.
    bool showsTrailingRow(Tab tab) const;
    // The list's card count, or the empty view's title when it shows none.
    int cardCount(Tab tab) const { return int(list(tab).cards.size()); }
    QWidget* card(Tab tab, int index) const;
    QString cardText(Tab tab, int index, const QString& label) const;
    QString emptyTitle(Tab tab) const;
    QTabBar* tabBar() const { return m_tabs; }
    QString statValue(int index) const;
    QPushButton* excelButton() const { return m_bar.excel; }
    QPushButton* pdfButton() const { return m_bar.pdf; }
    QPushButton* refreshButton() const { return m_bar.refresh; }
    QPushButton* recordLossButton() const { return m_recordLoss; }
    WriteOffDialog* writeOffDialog() const;
    LossBatchSheet* batchSheet() const;

Q_SIGNALS:
    // A full load, a further page, a write-off or a loss entry's batch read has ended (tests wait on it).
    void settled();

private:
    struct PagedList {
        int offset = 0;
        bool more = true;
        bool loadingMore = false;
        int fetches = 0;
        QScrollArea* scroll = nullptr;
        QVBoxLayout* rows = nullptr;
        QWidget* trailing = nullptr;
        QStackedWidget* view = nullptr;
        QLabel* emptyTitle = nullptr;
        std::vector<QWidget*> cards;
    };
    struct ExpiredList : PagedList {
        std::vector<ProductBatch> items;
    };
    struct HistoryList : PagedList {
        std::vector<DamageRecord> items;
    };

    const PagedList& list(Tab tab) const;
    QWidget* buildTab(PagedList& list, const QString& emptyTitle, const QString& emptyMessage, const QString& icon);
    // Asks for the list's next page; `done` runs once the answer (of this load) is in.
    void fetch(Tab tab, quint64 generation, std::function<void()> done);
    void maybeLoadMore(Tab tab);
    void writeOff(const ProductBatch& batch, int quantity, const QString& reason);
    void render();
    void renderList(Tab tab);
    QWidget* expiredCard(const ProductBatch& batch, QWidget* host);
    QWidget* historyCard(const DamageRecord& record, QWidget* host);
    void exportCurrent(bool excel);

    AppContext& m_context;
    ExpiredList m_expired;
    HistoryList m_history;
    bool m_loading = true;
    quint64 m_generation = 0;

    QLabel* m_stats[2] = {};
    QTabBar* m_tabs = nullptr;
    LoadingPane* m_body = nullptr;
    QStackedWidget* m_tabViews = nullptr;
    catalogue::ExportBar m_bar{};
    QPushButton* m_recordLoss = nullptr;
    QPointer<WriteOffDialog> m_dialog;
    QPointer<LossBatchSheet> m_sheet;
};
