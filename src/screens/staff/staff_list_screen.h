#pragma once

#include <QStringList>
#include <QWidget>
#include <vector>

#include "models/staff.h"
#include "screens/staff/staff_texts.h"
#include "services/documents/workbook.h"
#include "widgets/paged_list_model.h"

class AppContext;
class LoadingPane;
class PagedListView;
class PersonRowDelegate;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// "/staff", home page 9 and the settings card "Staff Directory": every member of the shop as cards
// with the counts, a search, status and employment-type filters and the two exports. The cards are
// the painted rows of one list view: 3 columns from 1100 px of window width, 2 from 620, one below.
// A card (a click, or Enter on the highlighted one) opens the member's detail; the arrows move the
// highlight, from the search field too, and typing on the list searches it. Holders of
// "staff_manage" add members. A failed load shows its text with "Retry".
class StaffListScreen : public QWidget {
    Q_OBJECT
public:
    explicit StaffListScreen(AppContext& context, QWidget* parent = nullptr);

    // "Fixed", "Consolidated", "Daily", "Hourly", "Piece Rate", else the key itself.
    static QString salaryTypeLabel(const QString& key);
    // Whether `member` passes the status ("all", "active", "inactive"), the type ("All" or a key)
    // and the search text (lower-cased, not trimmed; the phone is matched as typed).
    static bool passes(const Staff& member, const QString& status, const QString& type, const QString& search);

    void load();
    void setStatusFilter(const QString& status);
    void setTypeFilter(const QString& type);
    void setSearchText(const QString& text);

    bool isLoading() const;
    const std::vector<Staff>& shownStaff() const { return m_shown; }
    // "loading", "list", "empty" or "error".
    QString bodyState() const;
    QString errorText() const;
    int columns() const { return m_columns; }
    // A card's label by name ("initials", "name", "inactive", "code", "department", "salaryType").
    QString cardText(int index, const QString& label) const;
    int cardCount() const;
    // What the card at `index` gives its painter for a role of `PersonRowDelegate`.
    QVariant cardData(int index, int role) const;
    void openCard(int index);
    void openAdd();

    // The exports' contents, as handed to the export helper.
    QStringList excelHeaders() const;
    std::vector<WorkbookRow> excelRows() const;
    QString excelSummary() const;
    QStringList pdfHeaders() const;
    std::vector<QStringList> pdfRows() const;
    QString pdfFooter() const;
    QString pdfSubtitle() const;

Q_SIGNALS:
    // A load has ended (tests wait on it).
    void settled();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader(QVBoxLayout* outer);
    void buildCounts(QVBoxLayout* outer);
    void buildFilters(QVBoxLayout* outer);
    void applyFilter();
    // The members passing the filters, into the list; whether there are any.
    bool filterShown();
    void refreshCounts();
    void refreshChips();
    void buildList();
    void layoutCards();
    int columnsFor(int width) const;
    QVariant rowData(const Staff& member, int role) const;
    void exportExcel();
    void exportPdf();
    int activeShown() const;
    // The shown members' counts, the parts parted by `bar`.
    QString shownTotals(const QString& bar) const;

    AppContext& m_context;
    std::vector<Staff> m_all;
    std::vector<Staff> m_shown;
    bool m_faded = false;
    int m_columns = 0;
    QString m_status = QStringLiteral("all");
    QString m_type = QStringLiteral("All");

    QPushButton* m_back = nullptr;
    QLabel* m_subtitle = nullptr;
    staff_texts::ExportButtons m_exports;
    QWidget* m_countsBar = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_active = nullptr;
    QLabel* m_inactive = nullptr;
    QLabel* m_pill = nullptr;
    QLineEdit* m_search = nullptr;
    std::vector<std::pair<QString, QPushButton*>> m_statusChips;
    std::vector<std::pair<QString, QPushButton*>> m_typeChips;
    LoadingPane* m_body = nullptr;
    PagedRowsModel<Staff>* m_rows = nullptr;
    PagedListView* m_list = nullptr;
    PersonRowDelegate* m_delegate = nullptr;
};
