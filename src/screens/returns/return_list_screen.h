#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <any>
#include <functional>
#include <optional>
#include <vector>

#include "database/core/page_key.h"
#include "utils/records_as.h"
#include "widgets/paged_list_model.h"

template <class Row>
class RetryingPagedRows;

class AppContext;
class LoadingPane;
class PagedListView;
class QAbstractScrollArea;
class QPushButton;
class QWidget;

// Which way the goods went back: from a customer, or out to a supplier.
enum class ReturnDirection { sales, purchase };

// A return as its card and the exports show it; `record` is the return itself, handed to its detail.
struct ReturnListRow {
    QString returnNo;
    QString partyName;
    // The bill it was made against; none for a return out picked by hand.
    std::optional<QString> invoiceNo;
    QDateTime returnDate;
    QString status;
    double subtotal = 0;
    double gst = 0;
    double totalAmount = 0;
    std::optional<QString> reason;
    std::any record;
};

// What sets one direction's list apart: its words, look, routes and service.
struct ReturnListKind {
    QString objectName;
    QString title;
    QString excelText;
    QString refreshText;
    QString refreshObjectName; // none when empty
    QString accent;
    QString emptyIcon; // none when empty
    QString emptyTitle;
    QString emptyText;
    QString processText;
    // The accent's look: the empty text quiet, the process button a pill and the cards' totals
    // strong, all in the accent; otherwise the plain look.
    bool accented = false;
    // "Customer: " before the party's name on a card, and the exports' party column.
    QString partyCaption;
    QString partyColumn;
    // The party's column stands before the bill's.
    bool partyFirst = false;
    // Cards: the badge before the texts (none when empty), and an arrow after them.
    QString badge;
    bool arrow = false;
    QString exportTitle;
    QString detailPath;
    QString createPath;
    // A failed page says so, ends the paging and leaves the list as it was (never claiming there is
    // nothing); otherwise it is only logged.
    bool saysWhyALoadFailed = false;
    QString loadFailureLog;

    int pageSize = 50;
    // On a worker: the page of returns after `after` (the last row shown), or the first; newest first.
    std::function<std::vector<ReturnListRow>(const std::optional<ReturnListRow>& after)> fetch;

    static ReturnListKind of(ReturnDirection direction);
};

// A list of returns: newest first, a page at a time as the list scrolls (a paged model under one
// list view of painted cards), exports of what is loaded, a new return and each return's detail (a
// click, or Enter on the highlighted card). Reloads from the first page when a screen it opened
// comes back with true.
class ReturnListScreen : public QWidget {
    Q_OBJECT
public:
    ReturnListScreen(AppContext& context, ReturnListKind kind, QWidget* parent = nullptr);

    const std::vector<ReturnListRow>& rows() const;
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const;
    bool hasMore() const;
    int requestCount() const { return m_requests; }
    QAbstractScrollArea* scrollArea() const;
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
    void processReturn();
    void exportPdf();
    void exportExcel();

Q_SIGNALS:
    void loaded();
    void exportFinished();

protected:
    template <class Return>
    std::vector<Return> returnsAs() const {
        return recordsAs<Return>(rows(), &ReturnListRow::record);
    }

private:
    QWidget* buildList(QWidget* parent);
    void pageIn(int offset);
    void pageFailed(const QString& message);
    void showList();
    QVariant rowData(const ReturnListRow& row, int role) const;
    // The card's "Ref: …" line.
    static QString reference(const ReturnListRow& row);
    void reloadOnTrue(const QString& path, std::any extra);
    // The bill's and the party's cells in the exports' order.
    QStringList billAndParty(const QString& bill, const QString& party) const;

    AppContext& m_context;
    const ReturnListKind m_kind;
    RetryingPagedRows<ReturnListRow>* m_pages = nullptr;
    bool m_loading = true;
    // The first page has arrived since the last reload started.
    bool m_loadedOnce = false;
    int m_requests = 0;
    PagedListView* m_list = nullptr;
    LoadingPane* m_content = nullptr;
    QWidget* m_moreRow = nullptr;
    QPushButton* m_excel = nullptr;
    QPushButton* m_pdf = nullptr;
};

// That direction's list over its return service's pages; `partyName` names the return's customer or
// supplier.
template <class Service, class Return>
ReturnListKind returnListKind(ReturnDirection direction, Service& service,
                              std::vector<Return> (Service::*page)(const std::optional<PageKey>& after),
                              QString Return::*partyName) {
    ReturnListKind kind = ReturnListKind::of(direction);
    kind.pageSize = Service::kPageSize;
    Service* s = &service;
    kind.fetch = [s, page, partyName](const std::optional<ReturnListRow>& after) {
        std::optional<PageKey> key;
        if (after) key = Service::pageAfter(std::any_cast<const Return&>(after->record));
        std::vector<ReturnListRow> rows;
        for (const Return& r : (s->*page)(key))
            rows.push_back({r.returnNo, r.*partyName, std::optional<QString>(r.originalInvoiceNo), r.returnDate,
                            r.status, r.subtotal, r.cgst + r.sgst + r.igst, r.totalAmount, r.reason, r});
        return rows;
    };
    return kind;
}
