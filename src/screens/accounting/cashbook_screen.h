#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "services/statements/cashbook.h"
#include "services/statements/statement_export.h"

class AccountingPeriodBar;
class AppContext;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

// Every rupee that went through cash in hand and the bank in a period: the balances brought forward,
// the receipts, payments and contra entries with running balances, filtered and searched; or the
// period's months, quarters or financial years worked out from the same entries. The exports hold
// every entry of the period whatever is filtered. Every load carries a generation number, so only
// the latest period's entries are shown; a failed load shows its message and "Retry".
class CashbookScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 900;
    enum class ViewMode { cashbook, monthly, quarterly, fyear };

    // One row of the list: the entry and the balances after it (over the rows listed).
    struct Row {
        CashbookEntry entry;
        double cash = 0;
        double bank = 0;
    };

    // Where the screen reads the period from: the books unless a test holds a load back.
    using Source = std::function<Cashbook(const QDateTime& from, const QDateTime& to)>;

    explicit CashbookScreen(AppContext& context, QWidget* parent = nullptr, Source source = {});
    ~CashbookScreen() override;

    // ---- state ----
    bool isLoading() const { return m_loading; }
    const QString& loadError() const { return m_loadError; }
    QDateTime from() const { return m_from; }
    QDateTime to() const { return m_to; }
    ViewMode viewMode() const { return m_mode; }
    CashbookFilter filter() const { return m_filter; }
    const Cashbook& book() const { return m_book; }
    // The listed entries with their running balances from the opening ones.
    std::vector<Row> rows() const;
    bool showsBalances() const { return m_filter == CashbookFilter::All; }
    bool isWide() const { return width() >= kWideWidth; }
    int loadsEnded() const { return m_loadsEnded; }

    // ---- actions (the widgets call these too) ----
    void load();
    // The same period read again (the refresh button and F5).
    void refresh();
    void setPeriod(const QDateTime& from, const QDateTime& to);
    void selectMode(ViewMode mode);
    void setFilter(CashbookFilter filter);
    void setSearch(const QString& text);
    void toggleSearch();
    StatementExport exportTables() const;
    void exportPdf();
    void exportExcel();

Q_SIGNALS:
    void loaded();
    void exportFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildModeTabs();
    QWidget* buildFilterRow();
    void render();
    void renderAppBar();
    void renderBody();
    QWidget* failedBody(const QString& text);
    bool canExport() const;

    // ---- the views (cashbook_views.cpp) ----
    QWidget* summaryStrip();
    void renderChips();
    QWidget* emptyBody(const QString& icon, const QString& title, const QString& hint);
    QWidget* desktopTable(const std::vector<Row>& rows);
    QWidget* cardList(const std::vector<Row>& rows);
    QWidget* periodicBody();

    AppContext& m_context;
    Source m_source;

    QDateTime m_from;
    QDateTime m_to;
    ViewMode m_mode = ViewMode::cashbook;
    CashbookFilter m_filter = CashbookFilter::All;
    QString m_search;
    bool m_showSearch = false;
    bool m_loading = true;
    Cashbook m_book;
    QString m_loadError;
    quint64 m_generation = 0;
    int m_loadsEnded = 0;
    bool m_renderedWide = false;

    QLabel* m_subtitle = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_searchToggle = nullptr;
    QToolButton* m_exportExcel = nullptr;
    QToolButton* m_exportPdf = nullptr;
    AccountingPeriodBar* m_periodBar = nullptr;
    std::vector<QPushButton*> m_tabs;
    QWidget* m_stripHolder = nullptr;
    // The filter row outlives the list below it, so typing keeps the field and its focus.
    QWidget* m_filterRow = nullptr;
    QLineEdit* m_searchField = nullptr;
    std::vector<QPushButton*> m_chips;
    QScrollArea* m_bodyArea = nullptr;
};
