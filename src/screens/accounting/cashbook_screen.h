#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "screens/accounting/page_reading.h"
#include "screens/accounting/statement_frame.h"
#include "services/statements/cashbook.h"
#include "services/statements/statement_export.h"
#include "services/statements/statement_loader.h"

class AppContext;
class CashbookModel;
class QPushButton;
class QToolButton;

// Every rupee that went through cash in hand and the bank in a period: the balances brought forward,
// the receipts, payments and contra entries with running balances, filtered and searched; or the
// period's months, quarters or financial years worked out from the same entries. The exports hold
// every entry of the period whatever is filtered.
class CashbookScreen : public StatementFrame {
    Q_OBJECT
public:
    enum class ViewMode { cashbook, monthly, quarterly, fyear };

    using Row = CashbookRow;

    // Where the screen reads the period from: the books unless a test holds a load back. The
    // books give the period's first page; `More` reads each page after it (off the GUI thread).
    using Source = std::function<Cashbook(const QDateTime& from, const QDateTime& to)>;
    using More = std::function<StatementLoader::CashbookPage(const Cashbook::PageRequest& request)>;

    explicit CashbookScreen(AppContext& context, QWidget* parent = nullptr, Source source = {}, More more = {});
    ~CashbookScreen() override;

    // ---- state ----
    ViewMode viewMode() const { return ViewMode(m_mode); }
    CashbookFilter filter() const { return m_filter; }
    const Cashbook& book() const { return m_book; }
    // The listed entries with their running balances from the opening ones.
    std::vector<Row> rows() const;
    bool showsBalances() const { return m_filter == CashbookFilter::All; }

    // ---- actions (the widgets call these too) ----
    // The periodic views are worked out from the entries held: a tab never reloads.
    void selectMode(ViewMode mode) { selectView(int(mode)); }
    void setFilter(CashbookFilter filter);
    void setSearch(const QString& text);
    void toggleSearch();
    StatementExport exportTables() const override;

    // Reads the entries the book still lacks off the GUI thread: one page (`all` false, the list
    // scrolled to its end) or every one of the period whatever the filter, then runs `then`. With
    // `progress` a dialog shows how far into the period the read has come and can cancel it (`then`
    // is dropped; what was read stays).
    void readPages(bool all, bool progress, std::function<void()> then = {});
    bool readingPages() const { return m_reading.running(); }
    void cancelReading();
    // A count over the entries held: "n", or "n+" while more of the period's are to come.
    QString countText(int n) const;

private:
    void startRead();
    void pagesRead(const std::shared_ptr<PageReading::Read>& read, quint64 period, StatementLoader::CashbookPage* page,
                   const QString& failure);
    void fetchPage() { readPages(false, false); }
    // Without the kept days a search, the filters and the periodic views work on every entry.
    bool needsEveryEntry() const;
    bool pageBy(CashbookFilter filter, const QString& search = {});
    void writePdf(ExportHelper::Done done) override;
    void writeExcel(ExportHelper::Done done) override;

    void startLoad(quint64 generation) override;
    void renderBody() override;
    void renderParts() override;
    bool canExport() const override;
    void styleAppBar() override;
    QWidget* buildFilterRow();

    // ---- the views (cashbook_views.cpp) ----
    QWidget* summaryStrip();
    void renderChips();
    QWidget* emptyBody(const QString& icon, const QString& title, const QString& hint);
    // The entries as the table (wide) or the cards (narrow): one view over a model of the rows.
    QWidget* entryList(std::vector<Row> rows, bool table);
    QWidget* periodicBody();

    Source m_source;
    More m_more;
    QPointer<CashbookModel> m_list;
    PageReading m_reading;
    CashbookFilter m_filter = CashbookFilter::All;
    QString m_search;
    bool m_showSearch = false;
    Cashbook m_book;

    QToolButton* m_searchToggle = nullptr;
    QWidget* m_stripHolder = nullptr;
    std::vector<QPushButton*> m_chips;
};
