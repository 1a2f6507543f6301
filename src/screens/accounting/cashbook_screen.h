#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "services/statements/cashbook.h"
#include "screens/accounting/statement_frame.h"
#include "services/statements/statement_export.h"

class AppContext;
class QLineEdit;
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

private:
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
    CashbookFilter m_filter = CashbookFilter::All;
    QString m_search;
    bool m_showSearch = false;
    Cashbook m_book;

    QToolButton* m_searchToggle = nullptr;
    QWidget* m_stripHolder = nullptr;
    // The filter row outlives the list below it, so typing keeps the field and its focus.
    QWidget* m_filterRow = nullptr;
    QLineEdit* m_searchField = nullptr;
    std::vector<QPushButton*> m_chips;
};
