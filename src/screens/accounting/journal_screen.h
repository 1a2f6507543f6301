#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "screens/accounting/journal_figures.h"

class AccountingPeriodBar;
class AppContext;
class ManualJournalEntryScreen;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

// The shop's journal for a period: every entry the postings wrote and every manual or contra entry,
// narrowed by type and free text, in either order, with its totals and balance; each entry opens to
// its lines. Three views sum the same filtered entries by month, quarter and financial year; both
// exports write one row per line. Every load carries a generation number, so only the latest
// period's entries are shown; a failed load shows its message and "Retry".
class JournalScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 900;
    enum class ViewMode { list, monthly, quarterly, fyear };

    // Where the screen reads from: the accounting service unless a test holds a load back.
    struct Source {
        std::function<std::vector<JournalEntry>(const QDateTime&, const QDateTime&)> entries;
    };

    explicit JournalScreen(AppContext& context, QWidget* parent = nullptr, Source source = {});
    ~JournalScreen() override;

    // ---- state ----
    bool isLoading() const { return m_loading; }
    const QString& loadError() const { return m_loadError; }
    const std::vector<JournalEntry>& entries() const { return m_entries; }
    QDateTime from() const { return m_from; }
    QDateTime to() const { return m_to; }
    ViewMode viewMode() const { return m_mode; }
    const JournalFigures::Filter& filter() const { return m_filter; }
    std::vector<JournalEntry> filteredEntries() const;
    bool isWide() const { return width() >= kWideWidth; }
    // Whether the user may post entries by hand ("New Entry" is shown only then).
    bool canPost() const;
    int loadsEnded() const { return m_loadsEnded; }

    // ---- actions (the widgets call these too) ----
    void load();
    void setPeriod(const QDateTime& from, const QDateTime& to);
    void selectMode(ViewMode mode);
    void setTypeFilter(const QString& type);
    void setSearch(const QString& text);
    void toggleOrder();
    // The entry screen pushed over the journal; null when the user may not post.
    ManualJournalEntryScreen* openNewEntry();
    JournalFigures::PdfTable pdfTable() const;
    JournalFigures::ExcelTable excelTable() const;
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
    void render();
    void renderAppBar();
    void renderBody();
    QWidget* failedBody();
    void placeFab();

    // ---- the entries view ----
    QWidget* listBody(const std::vector<JournalEntry>& list, bool wide);
    QWidget* summaryStrip(const std::vector<JournalEntry>& list);
    QWidget* searchFilterBar();
    QWidget* mobileGrouped(const std::vector<JournalEntry>& list);
    QWidget* entryCard(const JournalEntry& e, QWidget* parent);
    QWidget* wideTable(const std::vector<JournalEntry>& list);
    QWidget* wideRow(const JournalEntry& e, QWidget* parent);
    void restyleTypeDropdown();

    // ---- the summing views ----
    QWidget* periodicBody(const std::vector<JournalEntry>& list);
    QWidget* periodBanner(const std::vector<JournalEntry>& list);
    QWidget* monthlyRows(const std::vector<JournalEntry>& list, QWidget* parent);
    QWidget* quarterCard(const JournalFigures::Group& quarter, QWidget* parent);
    QWidget* fyCard(const JournalFigures::Group& year, QWidget* parent);
    QWidget* totalRow(const std::vector<JournalEntry>& list, QWidget* parent);

    AppContext& m_context;
    Source m_source;

    std::vector<JournalEntry> m_entries;
    bool m_loading = true;
    QString m_loadError;
    quint64 m_generation = 0;
    int m_loadsEnded = 0;

    QDateTime m_from;
    QDateTime m_to;
    ViewMode m_mode = ViewMode::list;
    JournalFigures::Filter m_filter;
    bool m_renderedWide = false;

    QLabel* m_subtitle = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_exportExcel = nullptr;
    QToolButton* m_exportPdf = nullptr;
    AccountingPeriodBar* m_periodBar = nullptr;
    std::vector<QPushButton*> m_tabs;
    // The search bar outlives the list below it, so typing keeps the field and its focus.
    QWidget* m_searchBar = nullptr;
    QLineEdit* m_searchField = nullptr;
    QToolButton* m_orderButton = nullptr;
    QComboBox* m_typeDropdown = nullptr;
    QWidget* m_summaryHolder = nullptr;
    QScrollArea* m_bodyArea = nullptr;
    QPushButton* m_fab = nullptr;
    QPointer<ManualJournalEntryScreen> m_entryScreen;
};
