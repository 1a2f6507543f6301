#pragma once

#include <QWidget>
#include <vector>

#include "models/party.h"

class AppContext;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class SupplierService;
class StatTile;

// "/suppliers": the shop's suppliers as cards, 50 to a page as the list scrolls, searched 300 ms
// after the last keystroke, with their count and what the shop owes them; adding, editing and
// deleting by the user's rights, and exports of what is listed.
class SuppliersScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    static constexpr int kSearchDelayMs = 300;

    explicit SuppliersScreen(AppContext& context, QWidget* parent = nullptr);

    // "₹1,234.50" (grouped by thousands); a negative sum keeps its sign.
    static QString money(double value);

    const std::vector<Supplier>& suppliers() const { return m_suppliers; }
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_hasMore; }
    // How many pages were asked for so far.
    int requestCount() const { return m_requests; }
    int columns() const;

    QLineEdit* searchField() const { return m_search; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QPushButton* excelButton() const { return m_excel; }
    QPushButton* pdfButton() const { return m_pdf; }
    QPushButton* addButton() const { return m_add; }
    StatTile* totalTile() const { return m_total; }
    StatTile* activeTile() const { return m_active; }
    StatTile* payableTile() const { return m_payable; }
    // The card of the supplier at `index` in the list, and its buttons (none without the right).
    QWidget* card(int index) const;
    QPushButton* editButton(int index) const;
    QPushButton* deleteButton(int index) const;

    void openSupplier(int index);
    void confirmDelete(int index);
    void exportExcel();
    void exportPdf();
    void loadInitial();

Q_SIGNALS:
    // A load came back (tests wait on it).
    void loaded();
    void exportFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildDenied();
    void fetchPage();
    void loadMore();
    void onScroll(int value);
    void showList();
    void layoutCards();
    QWidget* makeCard(int index);
    void openForm(std::optional<Supplier> supplier);

    AppContext& m_context;
    SupplierService& m_service;
    bool m_canCreate = false;
    bool m_canEdit = false;
    bool m_canDelete = false;

    std::vector<Supplier> m_suppliers;
    std::vector<QWidget*> m_cards;
    bool m_loading = true;
    bool m_loadingMore = false;
    bool m_hasMore = true;
    int m_offset = 0;
    int m_requests = 0;
    // A load started later makes the pages of earlier ones stale.
    quint64 m_generation = 0;

    QLineEdit* m_search = nullptr;
    QTimer* m_searchTimer = nullptr;
    QScrollArea* m_scroll = nullptr;
    QStackedWidget* m_content = nullptr;
    QGridLayout* m_grid = nullptr;
    QWidget* m_moreSpinner = nullptr;
    QPushButton* m_excel = nullptr;
    QPushButton* m_pdf = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_emptyAdd = nullptr;
    StatTile* m_total = nullptr;
    StatTile* m_active = nullptr;
    StatTile* m_payable = nullptr;
    int m_columns = 0;
};
