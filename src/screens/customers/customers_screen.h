#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "models/party.h"

class AppContext;
class CustomerService;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class StatTile;

// "/customers": the shop's customers as cards, 20 to a page as the list scrolls, searched 300 ms
// after the last keystroke, with figures over what is listed; opening, adding, editing and
// deleting by the user's rights, and exports of what is listed.
class CustomersScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    static constexpr int kSearchDelayMs = 300;
    static inline const QString kDeleted = QStringLiteral("Customer deleted successfully");

    explicit CustomersScreen(AppContext& context, QWidget* parent = nullptr);

    const std::vector<Customer>& customers() const { return m_customers; }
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
    QPushButton* emptyAddButton() const { return m_emptyAdd; }
    StatTile* totalTile() const { return m_total; }
    StatTile* activeTile() const { return m_active; }
    StatTile* outstandingTile() const { return m_outstanding; }
    // The card of the customer at `index` in the list, and its buttons (none without the right).
    QWidget* card(int index) const;
    QPushButton* editButton(int index) const;
    QPushButton* deleteButton(int index) const;
    // The heading of what the content shows: empty while cards show.
    QString contentText() const;

    void openCustomer(int index);
    void editCustomer(int index);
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
    void fetchPage(bool first);
    void loadMore();
    void onScroll(int value);
    void showList();
    void layoutCards();
    QWidget* makeCard(int index);
    void openRoute(const QString& path, std::optional<Customer> customer);

    AppContext& m_context;
    CustomerService& m_service;
    bool m_canCreate = false;
    bool m_canEdit = false;
    bool m_canDelete = false;

    std::vector<Customer> m_customers;
    // What was shown before a fresh load, put back when that load fails.
    std::vector<Customer> m_previous;
    std::vector<QWidget*> m_cards;
    bool m_loading = true;
    bool m_loadingMore = false;
    bool m_hasMore = true;
    // No load has come back yet.
    bool m_neverLoaded = true;
    int m_offset = 0;
    int m_requests = 0;
    // A load started later makes the pages of earlier ones stale.
    quint64 m_generation = 0;

    QLineEdit* m_search = nullptr;
    QTimer* m_searchTimer = nullptr;
    QScrollArea* m_scroll = nullptr;
    QStackedWidget* m_content = nullptr;
    QGridLayout* m_grid = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_failedText = nullptr;
    QWidget* m_moreSpinner = nullptr;
    QPushButton* m_excel = nullptr;
    QPushButton* m_pdf = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_emptyAdd = nullptr;
    StatTile* m_total = nullptr;
    StatTile* m_active = nullptr;
    StatTile* m_outstanding = nullptr;
    int m_columns = 0;
};
