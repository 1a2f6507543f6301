#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "screens/accounting/journal_figures.h"
#include "screens/accounting/page_reading.h"
#include "screens/accounting/statement_frame.h"
#include "services/books/accounting_service.h"

class AppContext;
class JournalListModel;
class ManualJournalEntryScreen;
class QComboBox;
class QToolButton;

// The shop's journal for a period: every entry the postings wrote and every manual or contra entry,
// narrowed by type and free text, in either order, with its totals and balance; each entry opens to
// its lines. Three views sum the same filtered entries by month, quarter and financial year; both
// exports write one row per line. The period opens on its first page of entries in the order shown,
// its counts and totals whole from the books; the list reads on as it is scrolled. A type filter
// pages through that type's entries and the summing views sum the kept days where the books keep
// them; a search pages through what it finds, its figures those of what it has found; the rest,
// where they do not, and the exports read every entry (of the search) first.
class JournalScreen : public StatementFrame {
    Q_OBJECT
public:
    enum class ViewMode { list, monthly, quarterly, fyear };

    // Where the screen reads from: the accounting service's summary and pages unless a test gives
    // its own; a source of only `entries` hands the whole period over at once.
    struct Source {
        using Mark = std::optional<AccountingService::EntryMark>;
        std::function<std::vector<JournalEntry>(const QDateTime&, const QDateTime&)> entries;
        // The period's summary, of one type's entries alone where it can be (none: every type's).
        std::function<AccountingService::JournalSummary(const QDateTime&, const QDateTime&, const QString&)> summary;
        // The page after `after` in the order shown (newest first or oldest first).
        std::function<AccountingService::EntryPage(const QDateTime&, const QDateTime&, const Mark& after,
                                                   bool newestFirst)>
            page;
        // The same through a type's or a search's entries (a search's page, one stretch of the period,
        // may hold none yet be followed), and the kept sums per month (or day) and type that stand in
        // for the entries in the summing views (none where the books keep none for the period).
        std::function<AccountingService::EntryPage(const JournalFigures::Filter&, const QDateTime&, const QDateTime&,
                                                   const Mark&)>
            filterPage;
        std::function<std::optional<std::vector<JournalEntry>>(const QDateTime&, const QDateTime&)> daySums;
    };

    explicit JournalScreen(AppContext& context, QWidget* parent = nullptr, Source source = {});
    ~JournalScreen() override;

    // ---- state ----
    // The entries read so far: every one of the period once hasEveryEntry().
    const std::vector<JournalEntry>& entries() const { return m_entries; }
    bool hasEveryEntry() const { return !m_next; }
    ViewMode viewMode() const { return ViewMode(m_mode); }
    const JournalFigures::Filter& filter() const { return m_filter; }
    std::vector<JournalEntry> filteredEntries() const;
    // Whether the user may post entries by hand ("New Entry" is shown only then).
    bool canPost() const;

    // ---- actions (the widgets call these too) ----
    void selectMode(ViewMode mode) { selectView(int(mode)); }
    void setTypeFilter(const QString& type);
    void setSearch(const QString& text);
    void toggleOrder();
    // The entry screen pushed over the journal; null when the user may not post.
    ManualJournalEntryScreen* openNewEntry();
    JournalFigures::PdfTable pdfTable() const;
    JournalFigures::ExcelTable excelTable() const;

    // Reads the entries still to come off the GUI thread: one page (`all` false, the list scrolled
    // to its end) or every one, then runs `then`. With `progress` a dialog shows how far into the
    // period the read has come and can cancel it (`then` is dropped; what was read stays).
    void readPages(bool all, bool progress, std::function<void()> then = {});
    bool readingPages() const { return m_reading.running(); }
    void cancelReading();

private:
    struct Loaded;
    void startLoad(quint64 generation) override;
    void renderBody() override;
    // Only what was loaded counts: a filter that leaves nothing still exports the headers.
    bool canExport() const override { return !m_entries.empty() || m_readType != u"All" || !m_readSearch.isEmpty(); }
    QString subtitle() const override;
    void writePdf(ExportHelper::Done done) override;
    void writeExcel(ExportHelper::Done done) override;
    // What the view shows needs every entry read (of the type read, else of the period).
    bool needsEveryEntry() const;
    // The entries the list shows: as read while the period comes a page at a time, else filtered.
    std::vector<JournalEntry> shownEntries() const;
    void startRead();
    void pagesRead(const std::shared_ptr<PageReading::Read>& read, quint64 period, AccountingService::EntryPage* page,
                   const QString& failure);

    // ---- the entries view ----
    QWidget* listBody(const std::vector<JournalEntry>& list, bool wide);
    // The counts, totals and top types above the list, in place of those shown.
    void showSummary(const std::vector<JournalEntry>& list);
    QWidget* searchFilterBar();
    // The table (wide) or the day groups (narrow): one view over a model of the rows.
    QWidget* entryList(const std::vector<JournalEntry>& list, bool wide);
    void restyleTypeDropdown();

    // ---- the summing views ----
    QWidget* periodicBody(const std::vector<JournalEntry>& list);
    QWidget* periodBanner(const std::vector<JournalEntry>& list);
    QWidget* monthlyRows(const std::vector<JournalEntry>& list, QWidget* parent);
    QWidget* quarterCard(const JournalFigures::Group& quarter, QWidget* parent);
    QWidget* fyCard(const JournalFigures::Group& year, QWidget* parent);
    QWidget* totalRow(const std::vector<JournalEntry>& list, QWidget* parent);

    Source m_source;
    std::vector<JournalEntry> m_entries;
    // Where the period's next page begins; none once every entry is held.
    Source::Mark m_next;
    // The order the pages were read in, and the period's figures read with the first.
    bool m_readNewestFirst = true;
    QString m_readType = QStringLiteral("All");
    QString m_readSearch;
    std::optional<std::vector<JournalEntry>> m_daySums;
    AccountingService::JournalSummary m_summary;
    JournalFigures::Filter m_filter;
    QPointer<JournalListModel> m_list;
    PageReading m_reading;

    QToolButton* m_orderButton = nullptr;
    QComboBox* m_typeDropdown = nullptr;
    QWidget* m_summaryHolder = nullptr;
    QPointer<ManualJournalEntryScreen> m_entryScreen;
};
