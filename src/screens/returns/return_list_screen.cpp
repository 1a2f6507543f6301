#include "screens/returns/return_list_screen.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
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
#include "widgets/busy_spinner.h"
#include "widgets/card_tap.h"
#include "widgets/export_helper.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/app_theme.h"
#include "widgets/bill_parts.h"

namespace {

enum Page { kBusy = 0, kList = 1, kEmpty = 2 };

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
    {&ReturnListKind::emptyTextStyle, "color: @inkMuted;", ""},
    {&ReturnListKind::processText, "↩ Process New Return", "Process Return Out"},
    {&ReturnListKind::processStyle,
     "QPushButton { background: @warning; color: @surface; padding: 10px 16px; border-radius: 18px; font-weight: 700; "
     "}",
     ""},
    {&ReturnListKind::partyCaption, "Customer: ", "Supplier: "},
    {&ReturnListKind::partyColumn, "Customer", "Supplier"},
    {&ReturnListKind::badge, "⌫", ""},
    {&ReturnListKind::amountStyle, "font-weight: 900; color: @warning;", ""},
    {&ReturnListKind::referenceStyle, "color: @inkMuted; font-size: 11px;", ""},
    {&ReturnListKind::exportTitle, "Sales Returns", "Purchase Returns"},
    {&ReturnListKind::detailPath, "/sales-returns/detail", "/purchase-returns/detail"},
    {&ReturnListKind::createPath, "/sales-returns/create", "/purchase-returns/create"},
    {&ReturnListKind::loadFailureLog, "Error fetching sales returns: ", "Error fetching purchase returns: "},
};

} // namespace

ReturnListKind ReturnListKind::of(ReturnDirection direction) {
    const bool sales = direction == ReturnDirection::sales;
    ReturnListKind kind;
    applyPairedTexts(kind, kWords, sales);
    // The table names tones; the screen takes its accent and styles written as colours.
    for (QString* text :
         {&kind.accent, &kind.emptyTextStyle, &kind.processStyle, &kind.amountStyle, &kind.referenceStyle})
        *text = AppTheme::css(*text);
    // A return out names its supplier before the bill, which it may not have.
    kind.partyFirst = !sales;
    kind.arrow = sales;
    kind.saysWhyALoadFailed = sales;
    return kind;
}

ReturnListScreen::ReturnListScreen(AppContext& context, ReturnListKind kind, QWidget* parent)
    : QWidget(parent), m_context(context), m_kind(std::move(kind)) {
    setObjectName(m_kind.objectName);
    const QColor accent(m_kind.accent);
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(m_kind.title, this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    bar->addWidget(title, 1);
    m_excel = new QPushButton(m_kind.excelText, this);
    m_excel->setToolTip(QStringLiteral("Export Excel"));
    m_pdf = new QPushButton(QStringLiteral("PDF"), this);
    m_pdf->setToolTip(QStringLiteral("Export PDF"));
    auto* refresh = new QPushButton(m_kind.refreshText, this);
    if (!m_kind.refreshObjectName.isEmpty()) refresh->setObjectName(m_kind.refreshObjectName);
    for (QPushButton* b : {m_excel, m_pdf, refresh}) bar->addWidget(b);
    connect(m_excel, &QPushButton::clicked, this, &ReturnListScreen::exportExcel);
    connect(m_pdf, &QPushButton::clicked, this, &ReturnListScreen::exportPdf);
    connect(refresh, &QPushButton::clicked, this, &ReturnListScreen::loadInitial);
    outer->addLayout(bar);

    m_content = new QStackedWidget(this);
    auto* busy = new QWidget(m_content);
    (new QVBoxLayout(busy))->addWidget(new BusySpinner(accent, 36, busy), 0, Qt::AlignCenter);
    m_scroll = new QScrollArea(m_content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* host = new QWidget(m_scroll);
    m_cards = new QVBoxLayout(host);
    m_moreRow = new BusySpinner(accent, 24, host);
    m_cards->addWidget(m_moreRow, 0, Qt::AlignHCenter);
    m_cards->addStretch(1);
    m_scroll->setWidget(host);
    auto* empty = new QWidget(m_content);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    if (!m_kind.emptyIcon.isEmpty()) {
        auto* symbol = new QLabel(m_kind.emptyIcon, empty);
        static const QString symbolStyle = AppTheme::css(u"font-size: 56px; color: @inkFaint;");
        symbol->setStyleSheet(symbolStyle);
        emptyLayout->addWidget(symbol, 0, Qt::AlignHCenter);
    }
    emptyLayout->addWidget(new QLabel(m_kind.emptyTitle, empty), 0, Qt::AlignHCenter);
    auto* hint = new QLabel(m_kind.emptyText, empty);
    hint->setStyleSheet(m_kind.emptyTextStyle);
    emptyLayout->addWidget(hint, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    m_content->addWidget(busy);
    m_content->addWidget(m_scroll);
    m_content->addWidget(empty);
    outer->addWidget(m_content, 1);

    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    m_process = new QPushButton(m_kind.processText, this);
    m_process->setStyleSheet(m_kind.processStyle);
    foot->addWidget(m_process);
    outer->addLayout(foot);
    connect(m_process, &QPushButton::clicked, this, &ReturnListScreen::processReturn);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value < m_scroll->verticalScrollBar()->maximum() - 200 || m_loading || m_loadingMore || !m_hasMore) return;
        m_loadingMore = true;
        fetchPage();
    });
    loadInitial();
}

void ReturnListScreen::loadInitial() {
    ++m_generation;
    m_loading = true;
    m_loadingMore = false;
    m_loadedOnce = false;
    m_offset = 0;
    m_hasMore = true;
    m_rows.clear();
    showList();
    fetchPage();
}

void ReturnListScreen::fetchPage() {
    const auto fetch = m_kind.fetch;
    const int offset = m_offset;
    const quint64 generation = m_generation;
    ++m_requests;
    runAsync(
        this, [fetch, offset] { return fetch(offset); },
        [this, generation](AsyncResult<std::vector<ReturnListRow>> result) {
            if (generation != m_generation) return;
            if (!result.ok()) {
                if (m_kind.saysWhyALoadFailed) {
                    // The list stays as it was, and says why nothing more came.
                    SnackBar::showError(this, result.message());
                    m_hasMore = false;
                } else {
                    qDebug().noquote() << m_kind.loadFailureLog + result.message();
                }
            } else {
                m_rows.insert(m_rows.end(), result.value->begin(), result.value->end());
                m_offset += int(result.value->size());
                m_hasMore = result.value->size() == size_t(m_kind.pageSize);
                m_loadedOnce = true;
            }
            m_loading = false;
            m_loadingMore = false;
            showList();
            Q_EMIT loaded();
        });
}

QString ReturnListScreen::cardReference(int index) const {
    if (index < 0 || index >= int(m_rows.size())) return {};
    const ReturnListRow& r = m_rows[size_t(index)];
    return QStringLiteral("Ref: ") + r.invoiceNo.value_or(QStringLiteral("Manual Selection")) +
           QStringLiteral(" • ") + DateForms::day(r.returnDate);
}

bool ReturnListScreen::showsMoreRow() const { return m_content->currentIndex() == kList && m_hasMore; }
bool ReturnListScreen::showsEmptyView() const { return m_content->currentIndex() == kEmpty; }

void ReturnListScreen::showList() {
    m_excel->setEnabled(!m_rows.empty());
    m_pdf->setEnabled(!m_rows.empty());
    for (QWidget* w : m_cardWidgets) w->deleteLater();
    m_cardWidgets.clear();
    if (m_loading) {
        m_content->setCurrentIndex(kBusy);
        return;
    }
    // "Nothing recorded", where a failure says so, only after a load that succeeded.
    if (m_rows.empty() && (m_loadedOnce || !m_kind.saysWhyALoadFailed)) {
        m_content->setCurrentIndex(kEmpty);
        return;
    }
    QWidget* host = m_moreRow->parentWidget();
    for (int i = 0; i < int(m_rows.size()); ++i) {
        QWidget* card = makeCard(i, host);
        m_cards->insertWidget(i, card);
        m_cardWidgets.push_back(card);
    }
    m_moreRow->setVisible(m_hasMore);
    m_content->setCurrentIndex(kList);
}

QWidget* ReturnListScreen::makeCard(int index, QWidget* host) {
    const ReturnListRow& r = m_rows[size_t(index)];
    auto* card = new QFrame(host);
    card->setObjectName(QStringLiteral("returnCard"));
    static const QString cardStyle = BillParts::cardStyle(u"returnCard", 8);
    card->setStyleSheet(cardStyle);
    auto* row = new QHBoxLayout(card);
    if (!m_kind.badge.isEmpty()) {
        auto* badge = new QLabel(m_kind.badge, card);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(40, 40);
        static const QString badgeStyle =
            AppTheme::css(u"border-radius: 20px; background: @warningTint; color: @warning;");
        badge->setStyleSheet(badgeStyle);
        row->addWidget(badge);
    }
    auto* layout = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    auto* number = new QLabel(r.returnNo, card);
    number->setStyleSheet(QStringLiteral("font-weight: 700;"));
    top->addWidget(number, 1);
    auto* total = new QLabel(NumberForms::screenMoney(r.totalAmount), card);
    total->setStyleSheet(m_kind.amountStyle);
    top->addWidget(total);
    layout->addLayout(top);
    layout->addWidget(new QLabel(m_kind.partyCaption + r.partyName, card));
    auto* reference = new QLabel(cardReference(index), card);
    reference->setStyleSheet(m_kind.referenceStyle);
    layout->addWidget(reference);
    row->addLayout(layout, 1);
    if (m_kind.arrow) row->addWidget(new QLabel(QStringLiteral("›"), card));
    card->installEventFilter(new CardTap(card, [this, index] { openReturn(index); }));
    return card;
}

void ReturnListScreen::reloadOnTrue(const QString& path, std::any extra) {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // A return opens on its side's detail route, with the argument that route's key names.
    RouteTarget target(path);
    if (const auto* sale = std::any_cast<SalesReturn>(&extra))
        target = RouteTarget(kSalesReturnDetailRoute, *sale);
    else if (const auto* purchase = std::any_cast<PurchaseReturn>(&extra))
        target = RouteTarget(kPurchaseReturnDetailRoute, *purchase);
    QPointer<ReturnListScreen> self(this);
    const auto reload = [self](std::optional<bool> changed) {
        if (self && changed.value_or(false)) self->loadInitial();
    };
    router->push(target, AppRouter::popCallback<bool>(reload));
}

void ReturnListScreen::openReturn(int index) {
    if (index < 0 || index >= int(m_rows.size())) return;
    reloadOnTrue(m_kind.detailPath, m_rows[size_t(index)].record);
}

void ReturnListScreen::processReturn() { reloadOnTrue(m_kind.createPath, {}); }

QStringList ReturnListScreen::billAndParty(const QString& bill, const QString& party) const {
    return m_kind.partyFirst ? QStringList{party, bill} : QStringList{bill, party};
}

std::vector<QStringList> ReturnListScreen::pdfRows() const {
    std::vector<QStringList> rows;
    for (const ReturnListRow& r : m_rows)
        rows.push_back(QStringList{r.returnNo} + billAndParty(r.invoiceNo.value_or(QString()), r.partyName) +
                       QStringList{DateForms::day(r.returnDate), r.status,
                                   QStringLiteral("Rs. ") + Money::of(r.totalAmount).toString()});
    return rows;
}

QString ReturnListScreen::footer() const {
    Money total;
    for (const ReturnListRow& r : m_rows) total += Money::of(r.totalAmount);
    return QStringLiteral("Total Returns: %1  |  Total Amount: Rs. ").arg(m_rows.size()) + total.toString();
}

void ReturnListScreen::exportPdf() {
    if (m_rows.empty()) return;
    const QStringList middle = billAndParty(QStringLiteral("Invoice No"), m_kind.partyColumn);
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

void ReturnListScreen::exportExcel() {
    if (m_rows.empty()) return;
    std::vector<WorkbookRow> rows;
    for (const ReturnListRow& r : m_rows) {
        const QStringList middle = billAndParty(r.invoiceNo.value_or(QString()), r.partyName);
        rows.push_back({r.returnNo, middle[0], middle[1], DateForms::day(r.returnDate), r.status, r.subtotal, r.gst,
                        r.totalAmount, r.reason.value_or(QString())});
    }
    const QStringList middle = billAndParty(QStringLiteral("Invoice No"), m_kind.partyColumn);
    QPointer<ReturnListScreen> self(this);
    ExportHelper::exportExcel(this, m_context.exportSources(), m_kind.exportTitle,
                              {QStringLiteral("Return No"), middle[0], middle[1], QStringLiteral("Date"),
                               QStringLiteral("Status"), QStringLiteral("Subtotal (Rs.)"), QStringLiteral("GST (Rs.)"),
                               QStringLiteral("Total (Rs.)"), QStringLiteral("Reason")},
                              rows, footer(), [self] {
                                  if (self) Q_EMIT self->exportFinished();
                              });
}
