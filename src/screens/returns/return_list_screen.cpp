/*
 * Shows one direction's stored returns as a paged list, opens them, starts new ones and exports
 * the rows to PDF or Excel. The paged model m_pages drives the screen: onRead marks the start of a
 * read, pageIn or pageFailed its end, and each of them calls showList, which picks the busy, empty
 * or list view from m_loading, m_loadedOnce and the rows. The constructor has to build the widgets
 * before it starts the first load, because showList touches them. Both exports take their rows
 * from the model and order the bill and party columns through billAndParty.
 */
#include "screens/returns/return_list_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "screens/returns/sales_returns_routes.h"
#include "screens/purchasing/purchasing_routes.h"
#include "models/returns.h"
#include "providers/app_context.h"
#include "services/documents/workbook.h"
#include "utils/date_forms.h"
#include "utils/money.h"
#include "utils/number_forms.h"
#include "utils/paired_texts.h"
#include "widgets/app_theme.h"
#include "widgets/busy_spinner.h"
#include "widgets/export_helper.h"
#include "widgets/loading_pane.h"
#include "widgets/paged_list_view.h"
#include "widgets/plain_label.h"
#include "widgets/retrying_paged_rows.h"
#include "screens/returns/return_row_delegate.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"

namespace {

// The two lists side by side: sales returns, then purchase returns.
const PairedText<ReturnListKind> kWords[] = {
    {&ReturnListKind::objectName, "SalesReturnsScreen", "PurchaseReturnsScreen"},
    {&ReturnListKind::title, "Sales Returns", "Purchase Returns (Return Out)"},
    {&ReturnListKind::excelText, "▦", "Excel"},
    {&ReturnListKind::refreshText, "⟳", "Refresh"},
    {&ReturnListKind::refreshObjectName, "refreshButton", ""},
    {&ReturnListKind::accent, "@warning", "@action"},
    {&ReturnListKind::emptyIcon, "↩", ""},
    {&ReturnListKind::emptyTitle, "No sales returns recorded", "No purchase returns recorded"},
    {&ReturnListKind::emptyText, "Customer returns will appear here once processed.",
     "Supplier returns will appear here once processed."},
    {&ReturnListKind::processText, "↩ Process New Return", "Process Return Out"},
    {&ReturnListKind::partyCaption, "Customer: ", "Supplier: "},
    {&ReturnListKind::partyColumn, "Customer", "Supplier"},
    {&ReturnListKind::badge, "⌫", ""},
    {&ReturnListKind::exportTitle, "Sales Returns", "Purchase Returns"},
    {&ReturnListKind::detailPath, "/sales-returns/detail", "/purchase-returns/detail"},
    {&ReturnListKind::createPath, "/sales-returns/create", "/purchase-returns/create"},
    {&ReturnListKind::loadFailureLog, "Error fetching sales returns: ", "Error fetching purchase returns: "},
};

} // namespace

// Fills the texts and flags of one direction. The function that fetches a page and the page size
// are not set here; buildList reads both during construction, so they must be in the kind before
// it is passed to the screen.
ReturnListKind ReturnListKind::of(ReturnDirection direction) {
    const bool sales = direction == ReturnDirection::sales;
    ReturnListKind kind;
    applyPairedTexts(kind, kWords, sales);
    // The table names tones; the screen takes its accent written as a colour.
    kind.accent = AppTheme::css(kind.accent);
    kind.accented = sales;
    // A return out names its supplier before the bill, which it may not have.
    kind.partyFirst = !sales;
    // The sales side takes the arrow, the accent and the spoken failures together, and the
    // purchase side goes without all three.
    kind.arrow = sales;
    kind.saysWhyALoadFailed = sales;
    return kind;
}

// Builds the bar, the pane with its list and empty pages, and the foot, and then loads. The kind
// is moved into m_kind, so the body reads the member and not the parameter.
ReturnListScreen::ReturnListScreen(AppContext& context, ReturnListKind kind, QWidget* parent)
    : QWidget(parent), m_context(context), m_kind(std::move(kind)) {
    setObjectName(m_kind.objectName);
    const QColor accent(m_kind.accent);
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(plainLabel(m_kind.title, this, Role::title), 1);
    m_excel = new QPushButton(m_kind.excelText, this);
    m_excel->setObjectName(QStringLiteral("excel"));
    m_excel->setToolTip(QStringLiteral("Export Excel"));
    m_pdf = new QPushButton(QStringLiteral("PDF"), this);
    m_pdf->setObjectName(QStringLiteral("pdf"));
    m_pdf->setToolTip(QStringLiteral("Export PDF"));
    auto* refresh = new QPushButton(m_kind.refreshText, this);
    // The purchase kind gives no name, and its button is left unnamed.
    if (!m_kind.refreshObjectName.isEmpty()) refresh->setObjectName(m_kind.refreshObjectName);
    for (QPushButton* b : {m_excel, m_pdf, refresh}) bar->addWidget(b);
    connect(m_excel, &QPushButton::clicked, this, &ReturnListScreen::exportExcel);
    connect(m_pdf, &QPushButton::clicked, this, &ReturnListScreen::exportPdf);
    connect(refresh, &QPushButton::clicked, this, &ReturnListScreen::loadInitial);
    outer->addLayout(bar);

    m_content = new LoadingPane(this);
    m_content->setBusySpinner(accent);
    m_content->setContent(buildList(m_content));
    auto* empty = new QWidget;
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    // The purchase kind has no icon; skipping the label keeps an empty one from taking up room
    // above the title.
    if (!m_kind.emptyIcon.isEmpty()) {
        emptyLayout->addWidget(plainLabel(m_kind.emptyIcon, empty, Role::symbol, tone::inkFaint), 0,
                               Qt::AlignHCenter);
    }
    emptyLayout->addWidget(new QLabel(m_kind.emptyTitle, empty), 0, Qt::AlignHCenter);
    auto* hint = new QLabel(m_kind.emptyText, empty);
    if (m_kind.accented) theme::setRole(hint, Role::muted);
    emptyLayout->addWidget(hint, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    m_content->setEmptyPage(empty);
    outer->addWidget(m_content, 1);

    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    auto* process = new QPushButton(m_kind.processText, this);
    if (m_kind.accented) theme::setRole(process, Role::pillAction, QColor(m_kind.accent));
    foot->addWidget(process);
    outer->addLayout(foot);
    connect(process, &QPushButton::clicked, this, &ReturnListScreen::processReturn);
    // Comes last because the start of a read runs showList, which uses the export buttons, the
    // pane and the spinner row.
    loadInitial();
}

// Creates the model, the view on it and the spinner beneath, and returns the page that holds the
// last two. The model belongs to the screen and not to the page, since a view does not own the
// model it is given.
QWidget* ReturnListScreen::buildList(QWidget* parent) {
    // Copied so that the model's fetch function holds its own copy and needs nothing of the
    // screen.
    const auto fetch = m_kind.fetch;
    // A page is asked for by the row it follows, so fetch gets after.row; the string and the
    // number that the model also passes are not used.
    m_pages = new RetryingPagedRows<ReturnListRow>(
        [fetch](const QString&, const PageAfter<ReturnListRow>& after, int) { return fetch(after.row); },
        [this](const ReturnListRow& row, int role) { return rowData(row, role); }, this, m_kind.pageSize, 0);
    // Retrying is turned on where a failure is merely logged, and off where the user is told of
    // it.
    m_pages->retries = !m_kind.saysWhyALoadFailed;
    // Offset 0 means a fresh load: the list gives way to the busy view and the earlier success no
    // longer counts. A read from a later offset leaves both flags alone, so the rows stay in sight
    // while more arrive.
    m_pages->onRead = [this](int offset) {
        ++m_requests;
        if (offset == 0) {
            m_loading = true;
            m_loadedOnce = false;
        }
        showList();
    };
    connect(m_pages, &PagedListModel::pageLoaded, this, &ReturnListScreen::pageIn);
    connect(m_pages, &PagedListModel::loadFailed, this, &ReturnListScreen::pageFailed);

    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    m_list = new PagedListView(page);
    m_list->setObjectName(QStringLiteral("returnList"));
    // setItemDelegate does not take ownership, so the view is made the delegate's parent and
    // deletes it.
    m_list->setItemDelegate(new ReturnRowDelegate(m_list));
    m_list->setModel(m_pages);
    connect(m_list, &PagedListView::chosen, this, &ReturnListScreen::openReturn);
    column->addWidget(m_list, 1);
    m_moreRow = new BusySpinner(QColor(m_kind.accent), 24, page);
    column->addWidget(m_moreRow, 0, Qt::AlignHCenter);
    return page;
}

// Serves as first load, refresh and reload after a change. The flags are not reset here but in
// onRead, when the model begins to read from offset 0.
void ReturnListScreen::loadInitial() { m_pages->reload(); }

// A first page ends the busy state and records a success. For a later page both flags already
// stand right, and showList just brings the spinner row up to date.
void ReturnListScreen::pageIn(int offset) {
    if (offset == 0) {
        m_loading = false;
        m_loadedOnce = true;
    }
    showList();
    Q_EMIT loaded();
}

void ReturnListScreen::pageFailed(const QString& message) {
    if (m_kind.saysWhyALoadFailed)
        // The list stays as it was, and says why nothing more came.
        SnackBar::showError(this, message);
    else
        qDebug().noquote() << m_kind.loadFailureLog + message;
    // m_loadedOnce is left as it is: after a failed first page it is still false, which tells
    // showList that an empty list is not proof of there being no returns.
    m_loading = false;
    showList();
    // Emitted after a failure as well, so whoever waits for the end of a load is released either
    // way.
    Q_EMIT loaded();
}

const std::vector<ReturnListRow>& ReturnListScreen::rows() const { return m_pages->rows(); }

// True for a later page only. A reload reads from 0 and counts as loading, not as loading more.
bool ReturnListScreen::isLoadingMore() const { return m_pages->isLoading() && m_pages->readingFrom() > 0; }

// A failure that says so ends the paging; one only logged leaves the next page to be asked for again.
bool ReturnListScreen::hasMore() const {
    return !m_pages->isComplete() && (m_pages->failure().isEmpty() || !m_kind.saysWhyALoadFailed);
}

QAbstractScrollArea* ReturnListScreen::scrollArea() const { return m_list; }

// Answers the roles that ReturnRowDelegate paints from. An invalid QVariant, as AccentRole gives
// for purchase returns, means there is no value for that role.
QVariant ReturnListScreen::rowData(const ReturnListRow& r, int role) const {
    switch (role) {
    case Qt::DisplayRole: return r.returnNo;
    case ReturnRowDelegate::BadgeRole: return m_kind.badge;
    case ReturnRowDelegate::AccentRole: return m_kind.accented ? QVariant(QColor(m_kind.accent)) : QVariant();
    case ReturnRowDelegate::AmountRole: return NumberForms::screenMoney(r.totalAmount);
    case ReturnRowDelegate::PartyRole: return m_kind.partyCaption + r.partyName;
    case ReturnRowDelegate::ReferenceRole: return reference(r);
    case ReturnRowDelegate::ArrowRole: return m_kind.arrow;
    default: return {};
    }
}

// Gives the same text as the row's ReferenceRole, or an empty string when the index is outside the
// loaded rows.
QString ReturnListScreen::cardReference(int index) const {
    if (index < 0 || index >= int(rows().size())) return {};
    return reference(rows()[size_t(index)]);
}

// "Manual Selection" stands in where a return has no bill number at all; a number that is present
// but empty is shown as it is. A bill "INV-7" starts the line with "Ref: INV-7", and the day of
// the return follows the dot.
QString ReturnListScreen::reference(const ReturnListRow& r) {
    return QStringLiteral("Ref: ") + r.invoiceNo.value_or(QStringLiteral("Manual Selection")) +
           QStringLiteral(" • ") + DateForms::day(r.returnDate);
}

// Worked out from the pane and the model, not from the spinner's visibility, which Qt reports as
// false until the window itself is shown.
bool ReturnListScreen::showsMoreRow() const { return m_content->state() == LoadingPane::State::content && hasMore(); }
bool ReturnListScreen::showsEmptyView() const { return m_content->state() == LoadingPane::State::empty; }

// Chooses the view in a fixed order: busy first, then empty, then the list. Take a sales list
// whose first page failed: it has no rows and m_loadedOnce is false, so it passes the empty view
// and shows a bare list, with the spinner hidden by hasMore. A purchase list in the same position
// shows the empty view.
void ReturnListScreen::showList() {
    // Rows from before may still be in the model during a reload, so the exports are also held
    // back while m_loading is set.
    const bool any = !rows().empty() && !m_loading;
    m_excel->setEnabled(any);
    m_pdf->setEnabled(any);
    if (m_loading) {
        m_content->showBusy();
        return;
    }
    // "Nothing recorded", where a failure says so, only after a load that succeeded.
    if (rows().empty() && (m_loadedOnce || !m_kind.saysWhyALoadFailed)) {
        m_content->showEmpty();
        return;
    }
    m_moreRow->setVisible(hasMore());
    m_content->showContent();
}

// The type held in `extra` chooses the route, and `path` counts only when it holds neither kind of
// record. any_cast matches the exact type without conversion, so a pointer or a wrapped record
// would fall through to the path.
void ReturnListScreen::reloadOnTrue(const QString& path, std::any extra) {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // A return opens on its side's detail route, with the argument that route's key names.
    QPointer<ReturnListScreen> self(this);
    // Closing the other screen without a result counts as no change. The screen is held through a
    // QPointer because it may be gone by the time the answer comes.
    const auto reload = [self](std::optional<bool> changed) {
        if (self && changed.value_or(false)) self->loadInitial();
    };
    if (const auto* sale = std::any_cast<SalesReturn>(&extra))
        router->push(kSalesReturnDetailRoute, *sale, reload);
    else if (const auto* purchase = std::any_cast<PurchaseReturn>(&extra))
        router->push(kPurchaseReturnDetailRoute, *purchase, reload);
    else
        router->push(path);
}

// An index outside the loaded rows is ignored, so a choice that comes late, after a reload has
// emptied the list, does no harm.
void ReturnListScreen::openReturn(int index) {
    if (index < 0 || index >= int(rows().size())) return;
    reloadOnTrue(m_kind.detailPath, rows()[size_t(index)].record);
}

// The braces make an empty std::any, which matches neither record type, so the create screen is
// opened by its path.
void ReturnListScreen::processReturn() { reloadOnTrue(m_kind.createPath, {}); }

// Used for the headings and for the cells alike, which keeps each value under its own heading in
// both orders.
QStringList ReturnListScreen::billAndParty(const QString& bill, const QString& party) const {
    return m_kind.partyFirst ? QStringList{party, bill} : QStringList{bill, party};
}

// Makes six cells a row, in the order of exportPdf's headings. A missing bill number leaves its
// cell blank here, unlike the "Manual Selection" in the list.
std::vector<QStringList> ReturnListScreen::pdfRows() const {
    std::vector<QStringList> out;
    for (const ReturnListRow& r : rows())
        out.push_back(QStringList{r.returnNo} + billAndParty(r.invoiceNo.value_or(QString()), r.partyName) +
                       QStringList{DateForms::day(r.returnDate), r.status,
                                   QStringLiteral("Rs. ") + Money::of(r.totalAmount).toString()});
    return out;
}

// Counts and adds up the rows read so far; pages not yet fetched are not in it. Amounts are turned
// into Money before they are added, as pdfRows does for its cells, so the total is the sum of the
// printed figures. Two rows of 100 and 50 give a count of 2 and a total of 150.
QString ReturnListScreen::footer() const {
    Money total;
    for (const ReturnListRow& r : rows()) total += Money::of(r.totalAmount);
    return QStringLiteral("Total Returns: %1  |  Total Amount: Rs. ").arg(rows().size()) + total.toString();
}

// With no rows it returns at once, and exportFinished is not emitted.
void ReturnListScreen::exportPdf() {
    if (rows().empty()) return;
    const QStringList middle = billAndParty(QStringLiteral("Invoice No"), m_kind.partyColumn);
    // The widths follow the column order: the party has 1.5 and the bill 1.2 in both lists, so the
    // second and third values change places with partyFirst.
    const std::vector<double> widths = m_kind.partyFirst ? std::vector<double>{1.2, 1.5, 1.2, 1.0, 0.8, 1.0}
                                                         : std::vector<double>{1.2, 1.2, 1.5, 1.0, 0.8, 1.0};
    QPointer<ReturnListScreen> self(this);
    ExportHelper::exportPdf(
        this, m_context.exportSources(), m_kind.exportTitle,
        QStringList{QStringLiteral("Return No")} + middle +
            QStringList{QStringLiteral("Date"), QStringLiteral("Status"), QStringLiteral("Total (Rs.)")},
        pdfRows(), widths, QString(), footer(), [self] {
            if (self) Q_EMIT self->exportFinished();
        });
}

// Writes nine columns, three more than the PDF: subtotal, GST and reason. As there, an empty list
// ends the call without exportFinished.
void ReturnListScreen::exportExcel() {
    if (rows().empty()) return;
    std::vector<WorkbookRow> table;
    for (const ReturnListRow& r : rows()) {
        const QStringList middle = billAndParty(r.invoiceNo.value_or(QString()), r.partyName);
        // The amounts go in as they are stored, without "Rs." in the cell; the headings name the
        // unit instead. The order here must match the list of headings passed below.
        table.push_back({r.returnNo, middle[0], middle[1], DateForms::day(r.returnDate), r.status, r.subtotal, r.gst,
                        r.totalAmount, r.reason.value_or(QString())});
    }
    const QStringList middle = billAndParty(QStringLiteral("Invoice No"), m_kind.partyColumn);
    // The export may end after the screen has been closed; the QPointer is then null and no signal
    // is sent.
    QPointer<ReturnListScreen> self(this);
    ExportHelper::exportExcel(this, m_context.exportSources(), m_kind.exportTitle,
                              {QStringLiteral("Return No"), middle[0], middle[1], QStringLiteral("Date"),
                               QStringLiteral("Status"), QStringLiteral("Subtotal (Rs.)"), QStringLiteral("GST (Rs.)"),
                               QStringLiteral("Total (Rs.)"), QStringLiteral("Reason")},
                              table, footer(), [self] {
                                  if (self) Q_EMIT self->exportFinished();
                              });
}
