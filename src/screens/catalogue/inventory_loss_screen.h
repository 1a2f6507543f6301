#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "models/product.h"
#include "models/product_batch.h"
#include "models/stock_ledger.h"
#include "screens/catalogue/catalogue_format.h"
#include "widgets/retrying_paged_rows.h"

class AppContext;
class LoadingPane;
class LossBatchSheet;
class PagedListModel;
class PagedListView;
class QAbstractScrollArea;
class QLabel;
class QStackedWidget;
class QTabBar;
class WriteOffDialog;

// "/inventory-loss", "Inventory Loss Management": the expired batches that still hold stock, with
// the money at risk and a write-off each (its button, or Enter on the highlighted card), and the
// history of recorded losses, both painted lists read in pages of 50 as they are scrolled to their
// end. "Record Stock Loss" writes off any batch of any product through the product search page and
// the batch sheet. A page that arrives for a superseded load is dropped, so a refresh during a
// further page never lists a row twice. A failed page or a refused write-off shows its message in
// the red snack bar and leaves the lists as they were; a failed further page is asked for again
// when the list is scrolled to its end once more.
class InventoryLossScreen : public QWidget {
    Q_OBJECT
public:
    enum Tab { expiredTab = 0, historyTab = 1 };
    static constexpr int kPageSize = 50;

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
    const std::vector<ProductBatch>& expiredBatches() const { return m_expired.rows->rows(); }
    const std::vector<DamageRecord>& damageRecords() const { return m_history.rows->rows(); }
    bool hasMore(Tab tab) const { return !model(tab).isComplete(); }
    // Pages asked for since the screen opened.
    int fetchCount(Tab tab) const { return model(tab).readCount(); }
    QAbstractScrollArea* scrollArea(Tab tab) const;
    // Whether the list's trailing progress row is shown.
    bool showsTrailingRow(Tab tab) const;
    // The list's card count, and what a card shows under a name of its parts ("heading", "expiry",
    // "units", "loss"; "reason", "date" in the history), or the empty view's title when it shows none.
    int cardCount(Tab tab) const { return model(tab).rowCount(); }
    QString cardText(Tab tab, int index, const QString& label) const;
    QString emptyTitle(Tab tab) const;
    QString statValue(int index) const;
    // Where the write-off button of the expired batch at `index` is, in its list's viewport.
    QRect writeOffRect(int index) const;
    WriteOffDialog* writeOffDialog() const;
    LossBatchSheet* batchSheet() const;

Q_SIGNALS:
    // A full load, a further page, a write-off or a loss entry's batch read has ended (tests wait on it).
    void settled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A tab's list: its rows, read a page at a time, the view that paints them as cards and the
    // progress row under them while a further page may follow.
    struct Pages {
        PagedListView* view = nullptr;
        QWidget* trailing = nullptr;
        QStackedWidget* stack = nullptr;
        QLabel* emptyTitle = nullptr;
    };
    template <class Row>
    struct TabList : Pages {
        RetryingPagedRows<Row>* rows = nullptr;
    };

    const PagedListModel& model(Tab tab) const;
    const Pages& pages(Tab tab) const;
    QWidget* buildTab(Pages& pages, PagedListModel* rows, const QString& emptyTitle, const QString& emptyMessage,
                      const QString& icon);
    void pageIn(int offset);
    void writeOff(const ProductBatch& batch, int quantity, const QString& reason);
    void render();
    QVariant expiredData(const ProductBatch& batch, int role) const;
    QVariant historyData(const DamageRecord& record, int role) const;
    void exportCurrent(bool excel);

    AppContext& m_context;
    TabList<ProductBatch> m_expired;
    TabList<DamageRecord> m_history;
    bool m_loading = true;
    // First pages of a full load still to come in (both lists are read again together).
    int m_waiting = 0;
    // The write-off button a press went down on (−1: none).
    int m_pressedWriteOff = -1;

    QLabel* m_stats[2] = {};
    QTabBar* m_tabs = nullptr;
    LoadingPane* m_body = nullptr;
    QStackedWidget* m_tabViews = nullptr;
    catalogue::ExportBar m_bar{};
    QPointer<WriteOffDialog> m_dialog;
    QPointer<LossBatchSheet> m_sheet;
};
