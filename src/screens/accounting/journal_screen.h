#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "screens/accounting/journal_figures.h"
#include "screens/accounting/statement_frame.h"

class AppContext;
class ManualJournalEntryScreen;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// The shop's journal for a period: every entry the postings wrote and every manual or contra entry,
// narrowed by type and free text, in either order, with its totals and balance; each entry opens to
// its lines. Three views sum the same filtered entries by month, quarter and financial year; both
// exports write one row per line.
class JournalScreen : public StatementFrame {
    Q_OBJECT
public:
    enum class ViewMode { list, monthly, quarterly, fyear };

    // Where the screen reads from: the accounting service unless a test holds a load back.
    struct Source {
        std::function<std::vector<JournalEntry>(const QDateTime&, const QDateTime&)> entries;
    };

    explicit JournalScreen(AppContext& context, QWidget* parent = nullptr, Source source = {});
    ~JournalScreen() override;

    // ---- state ----
    const std::vector<JournalEntry>& entries() const { return m_entries; }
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

private:
    void startLoad(quint64 generation) override;
    void renderBody() override;
    // Only what was loaded counts: a filter that leaves nothing still exports the headers.
    bool canExport() const override { return !m_entries.empty(); }
    QString subtitle() const override;
    void writePdf(ExportHelper::Done done) override { writeTable(pdfTable(), std::move(done)); }
    void writeExcel(ExportHelper::Done done) override { writeTable(excelTable(), std::move(done)); }

    // ---- the entries view ----
    QWidget* listBody(const std::vector<JournalEntry>& list, bool wide);
    QWidget* summaryStrip(const std::vector<JournalEntry>& list);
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
    JournalFigures::Filter m_filter;

    // The search bar outlives the list below it, so typing keeps the field and its focus.
    QWidget* m_searchBar = nullptr;
    QLineEdit* m_searchField = nullptr;
    QToolButton* m_orderButton = nullptr;
    QComboBox* m_typeDropdown = nullptr;
    QWidget* m_summaryHolder = nullptr;
    QPointer<ManualJournalEntryScreen> m_entryScreen;
};
