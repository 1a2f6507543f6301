#pragma once

#include <QWidget>
#include <any>
#include <vector>

#include "models/returns.h"

class AppContext;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class SalesReturnService;

// "/sales-returns", the customers' returns: newest first, 50 to a page as the list scrolls, exports
// of what is loaded, a new return ("Process New Return") and each return's detail. Reloads from the
// first page when a screen it opened comes back with true. A page that fails to load says so and
// leaves the list as it was.
class SalesReturnsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SalesReturnsScreen(AppContext& context, QWidget* parent = nullptr);

    const std::vector<SalesReturn>& returns() const { return m_returns; }
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_hasMore; }
    int requestCount() const { return m_requests; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QPushButton* excelButton() const { return m_excel; }
    QPushButton* pdfButton() const { return m_pdf; }
    QPushButton* processButton() const { return m_process; }
    // The "Ref: …" line of the card at `index`.
    QString cardReference(int index) const;
    // Whether the spinner row after the cards shows.
    bool showsMoreRow() const;
    bool showsEmptyView() const;

    // The exports' rows and their footer, over the loaded returns.
    std::vector<QStringList> pdfRows() const;
    QString footer() const;

    void loadInitial();
    void openReturn(int index);
    void processNewReturn();
    void exportPdf();
    void exportExcel();

Q_SIGNALS:
    void loaded();
    void exportFinished();

private:
    void fetchPage();
    void showList();
    void reloadOnTrue(const QString& path, std::any extra);

    AppContext& m_context;
    SalesReturnService& m_service;
    std::vector<SalesReturn> m_returns;
    bool m_loading = true;
    bool m_loadingMore = false;
    bool m_hasMore = true;
    // The first page has arrived since the last reload started.
    bool m_loadedOnce = false;
    int m_offset = 0;
    int m_requests = 0;
    quint64 m_generation = 0;
    QScrollArea* m_scroll = nullptr;
    QStackedWidget* m_content = nullptr;
    QVBoxLayout* m_cards = nullptr;
    QWidget* m_moreRow = nullptr;
    std::vector<QWidget*> m_cardWidgets;
    QPushButton* m_excel = nullptr;
    QPushButton* m_pdf = nullptr;
    QPushButton* m_process = nullptr;
};
