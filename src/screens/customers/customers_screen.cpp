#include "screens/customers/customers_screen.h"

#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/customer_services.h"
#include "services/customers/customer_service.h"
#include "services/documents/workbook.h"
#include "services/session/auth_service.h"
#include "utils/number_forms.h"
#include "widgets/busy_spinner.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/export_helper.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/stat_tile.h"
#include "widgets/card_tap.h"

namespace {

enum Content { kBusy, kCards, kEmpty, kFailed };

const QColor kError(QStringLiteral("#dc2626"));
const QColor kPrimary(QStringLiteral("#2563eb"));
const QColor kTertiary(QStringLiteral("#0f766e"));
const QColor kInk(QStringLiteral("#111827"));

// Opens its customer when the card is clicked.

// Summed in paise, so a long list adds up to what its cards show.
double outstanding(const std::vector<Customer>& customers) {
    qint64 paise = 0;
    for (const Customer& c : customers) paise += std::llround(c.outstandingBalance * 100);
    return double(paise) / 100;
}

QString status(const Customer& c) { return c.isActive ? QStringLiteral("Active") : QStringLiteral("Inactive"); }

} // namespace

CustomersScreen::CustomersScreen(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_service(context.customers().customers()) {
    setObjectName(QStringLiteral("CustomersScreen"));
    AuthService& auth = context.auth();
    if (!auth.hasPermission(QStringLiteral("customer_view"))) {
        buildDenied();
        return;
    }
    m_canCreate = auth.hasPermission(QStringLiteral("customer_create"));
    m_canEdit = auth.hasPermission(QStringLiteral("customer_edit"));
    m_canDelete = auth.hasPermission(QStringLiteral("customer_delete"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 10);
    auto* title = new QLabel(QStringLiteral("Customer Management"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    bar->addWidget(title);
    bar->addStretch(1);
    m_excel = new QPushButton(QStringLiteral("▦"), this);
    m_excel->setToolTip(QStringLiteral("Export Excel"));
    m_pdf = new QPushButton(QStringLiteral("PDF"), this);
    m_pdf->setToolTip(QStringLiteral("Export PDF"));
    auto* refresh = new QPushButton(QStringLiteral("⟳"), this);
    refresh->setToolTip(QStringLiteral("Refresh List"));
    for (QPushButton* b : {m_excel, m_pdf, refresh}) bar->addWidget(b);
    connect(m_excel, &QPushButton::clicked, this, &CustomersScreen::exportExcel);
    connect(m_pdf, &QPushButton::clicked, this, &CustomersScreen::exportPdf);
    connect(refresh, &QPushButton::clicked, this, &CustomersScreen::loadInitial);
    outer->addLayout(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(m_scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 16);

    auto* stats = new QHBoxLayout;
    m_total = new StatTile(QStringLiteral("Total Customers"), body);
    m_active = new StatTile(QStringLiteral("Active Accounts"), body);
    m_outstanding = new StatTile(QStringLiteral("Outstanding Balance"), body);
    for (StatTile* t : {m_total, m_active, m_outstanding}) stats->addWidget(t);
    column->addLayout(stats);

    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit(body);
    m_search->setPlaceholderText(QStringLiteral("Search by name, phone, or GST..."));
    auto* clear = new QPushButton(QStringLiteral("✕"), body);
    clear->setToolTip(QStringLiteral("Clear"));
    clear->hide();
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(clear);
    column->addLayout(searchRow);

    m_content = new QStackedWidget(body);
    auto* busy = new QWidget(m_content);
    (new QVBoxLayout(busy))->addWidget(new BusySpinner(kPrimary, 36, busy), 0, Qt::AlignCenter);
    auto* cards = new QWidget(m_content);
    m_grid = new QGridLayout(cards);
    m_grid->setContentsMargins(0, 0, 0, 0);
    auto* empty = new QWidget(m_content);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addWidget(new QLabel(QStringLiteral("👥"), empty), 0, Qt::AlignHCenter);
    m_emptyTitle = new QLabel(QStringLiteral("No Customers Found"), empty);
    m_emptyTitle->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    emptyLayout->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(
        new QLabel(QStringLiteral("Start by adding your first customer to manage their records."), empty), 0,
        Qt::AlignHCenter);
    m_emptyAdd = new QPushButton(QStringLiteral("Add Your First Customer"), empty);
    m_emptyAdd->setVisible(m_canCreate);
    emptyLayout->addWidget(m_emptyAdd, 0, Qt::AlignHCenter);
    // A first load that failed shows neither cards nor the empty page: nothing is known yet.
    m_failedText = new QLabel(m_content);
    m_failedText->setAlignment(Qt::AlignCenter);
    m_content->addWidget(busy);
    m_content->addWidget(cards);
    m_content->addWidget(empty);
    m_content->addWidget(m_failedText);
    column->addWidget(m_content);
    m_moreSpinner = new BusySpinner(kPrimary, 24, body);
    m_moreSpinner->hide();
    column->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);
    column->addSpacing(100);
    column->addStretch(1);
    m_scroll->setWidget(body);
    outer->addWidget(m_scroll, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    m_add = new QPushButton(QStringLiteral("👤+ Add Customer"), this);
    m_add->setObjectName(QStringLiteral("addCustomer"));
    m_add->setVisible(m_canCreate);
    footer->addWidget(m_add);
    footer->setContentsMargins(16, 0, 16, 16);
    outer->addLayout(footer);
    const auto add = [this] { openRoute(QStringLiteral("/customers/add"), std::nullopt); };
    connect(m_add, &QPushButton::clicked, this, add);
    connect(m_emptyAdd, &QPushButton::clicked, this, add);

    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelayMs);
    connect(m_searchTimer, &QTimer::timeout, this, &CustomersScreen::loadInitial);
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_searchTimer->start(); });
    connect(m_search, &QLineEdit::textChanged, clear, [clear](const QString& t) { clear->setVisible(!t.isEmpty()); });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_search->clear();
        m_searchTimer->stop();
        loadInitial();
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &CustomersScreen::onScroll);

    loadInitial();
}

void CustomersScreen::buildDenied() {
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(new QLabel(QStringLiteral("🔒"), this), 0, Qt::AlignHCenter);
    auto* heading = new QLabel(QStringLiteral("Access Denied"), this);
    heading->setObjectName(QStringLiteral("deniedTitle"));
    heading->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("You do not have the necessary permissions to view or manage customer "
                                           "records. Please contact your administrator if you believe this is an "
                                           "error."),
                            this);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto* back = new QPushButton(QStringLiteral("Go Back"), this);
    back->setObjectName(QStringLiteral("goBack"));
    connect(back, &QPushButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    layout->addWidget(back, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    m_loading = false;
}

// ---- loading ----

void CustomersScreen::loadInitial() {
    if (!m_search) return;
    ++m_generation;
    if (!m_loading || m_customers.size() > 0) m_previous = m_customers;
    m_loading = true;
    m_loadingMore = false;
    m_offset = 0;
    m_hasMore = true;
    m_customers.clear();
    showList();
    fetchPage(true);
}

void CustomersScreen::fetchPage(bool first) {
    const QString query = m_search->text().trimmed();
    const int offset = m_offset;
    const quint64 generation = m_generation;
    CustomerService* service = &m_service;
    ++m_requests;
    runAsync(
        this,
        [service, query, offset] {
            return query.isEmpty() ? service->getAllCustomers(kPageSize, offset)
                                   : service->searchCustomers(query, kPageSize, offset);
        },
        [this, generation, first](AsyncResult<std::vector<Customer>> result) {
            // A page of a load that a later one replaced is dropped.
            if (generation != m_generation) return;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("Error fetching customers: ") + result.message();
                SnackBar::showError(this, result.message());
                if (first) {
                    // What was shown stays shown.
                    m_customers = m_previous;
                    m_offset = int(m_customers.size());
                    m_failedText->setText(result.message());
                }
            } else {
                m_neverLoaded = false;
                m_customers.insert(m_customers.end(), result.value->begin(), result.value->end());
                m_offset += int(result.value->size());
                m_hasMore = result.value->size() == size_t(kPageSize);
            }
            if (first) m_previous.clear();
            m_loading = false;
            m_loadingMore = false;
            showList();
            Q_EMIT loaded();
        });
}

void CustomersScreen::loadMore() {
    if (m_loadingMore || !m_hasMore) return;
    m_loadingMore = true;
    m_moreSpinner->show();
    fetchPage(false);
}

void CustomersScreen::onScroll(int value) {
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    if (value >= bar->maximum() - 200 && !m_loadingMore && m_hasMore && !m_loading) loadMore();
}

// ---- showing ----

int CustomersScreen::columns() const {
    switch (Responsive::layoutFor(window()->width(), true)) {
    case Responsive::Layout::mobile: return 1;
    case Responsive::Layout::tablet: return 2;
    case Responsive::Layout::desktop: return 3;
    }
    return 1;
}

QString CustomersScreen::contentText() const {
    if (!m_content) return {};
    switch (m_content->currentIndex()) {
    case kEmpty: return m_emptyTitle->text();
    case kFailed: return m_failedText->text();
    default: return {};
    }
}

void CustomersScreen::showList() {
    const int active =
        int(std::count_if(m_customers.begin(), m_customers.end(), [](const Customer& c) { return c.isActive; }));
    const double owed = outstanding(m_customers);
    m_total->setContent(QStringLiteral("👥"), kPrimary, QString::number(m_customers.size()), kInk);
    m_active->setContent(QStringLiteral("✓"), kTertiary, QString::number(active), kInk);
    m_outstanding->setContent(QStringLiteral("₹"), kError, NumberForms::screenMoney(owed), owed > 0 ? kError : kInk);
    m_excel->setEnabled(!m_customers.empty());
    m_pdf->setEnabled(!m_customers.empty());
    m_moreSpinner->setVisible(m_loadingMore);

    for (QWidget* c : m_cards) c->deleteLater();
    m_cards.clear();
    if (m_loading) {
        m_content->setCurrentIndex(kBusy);
        return;
    }
    if (m_customers.empty()) {
        m_content->setCurrentIndex(m_neverLoaded ? kFailed : kEmpty);
        return;
    }
    for (int i = 0; i < int(m_customers.size()); ++i) m_cards.push_back(makeCard(i));
    m_columns = 0;
    layoutCards();
    m_content->setCurrentIndex(kCards);
}

void CustomersScreen::layoutCards() {
    const int wanted = columns();
    if (wanted == m_columns && m_grid->count() == int(m_cards.size())) return;
    m_columns = wanted;
    while (m_grid->count() > 0) delete m_grid->takeAt(0);
    const int gap = wanted == 3 ? 20 : 16;
    m_grid->setHorizontalSpacing(gap);
    m_grid->setVerticalSpacing(gap);
    for (int i = 0; i < int(m_cards.size()); ++i) m_grid->addWidget(m_cards[i], i / wanted, i % wanted);
}

void CustomersScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_grid) layoutCards();
}

QWidget* CustomersScreen::makeCard(int index) {
    const Customer& c = m_customers[size_t(index)];
    const bool owes = c.outstandingBalance > 0;
    auto* card = new QFrame(m_grid->parentWidget());
    card->setObjectName(QStringLiteral("customerCard"));
    card->setStyleSheet(
        QStringLiteral("#customerCard { border: 1px solid %1; border-radius: 10px; background: white; }")
            .arg(owes ? QStringLiteral("#fca5a5") : QStringLiteral("#bfdbfe")));
    card->setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(card);
    auto* top = new QHBoxLayout;
    auto* badge = new QLabel(c.name.isEmpty() ? QStringLiteral("?") : c.name.left(1).toUpper(), card);
    badge->setObjectName(QStringLiteral("avatar"));
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("border-radius: 18px; background: #dbeafe; font-weight: 700;"));
    auto* names = new QVBoxLayout;
    auto* name = new QLabel(card);
    name->setObjectName(QStringLiteral("name"));
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    name->setText(name->fontMetrics().elidedText(c.name, Qt::ElideRight, 220));
    name->setToolTip(c.name);
    names->addWidget(name);
    auto* phone = new QLabel(QStringLiteral("☎ ") + c.phone.value_or(QStringLiteral("No Phone")), card);
    phone->setObjectName(QStringLiteral("phone"));
    names->addWidget(phone);
    auto* badgeStatus = new QLabel(c.isActive ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE"), card);
    badgeStatus->setObjectName(QStringLiteral("status"));
    if (!c.isActive) badgeStatus->setStyleSheet(QStringLiteral("color: #6b7280;"));
    top->addWidget(badge);
    top->addLayout(names, 1);
    top->addWidget(badgeStatus);
    layout->addLayout(top);
    auto* rule = new QFrame(card);
    rule->setFrameShape(QFrame::HLine);
    layout->addWidget(rule);
    auto* bottom = new QHBoxLayout;
    auto* amounts = new QVBoxLayout;
    amounts->addWidget(new QLabel(QStringLiteral("OUTSTANDING"), card));
    auto* balance = new QLabel(NumberForms::screenMoney(c.outstandingBalance), card);
    balance->setObjectName(QStringLiteral("balance"));
    balance->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg((owes ? kError : kTertiary).name()));
    amounts->addWidget(balance);
    bottom->addLayout(amounts, 1);
    if (m_canEdit) {
        auto* edit = new QPushButton(QStringLiteral("✎"), card);
        edit->setObjectName(QStringLiteral("edit"));
        edit->setToolTip(QStringLiteral("Edit"));
        connect(edit, &QPushButton::clicked, this, [this, index] { editCustomer(index); });
        bottom->addWidget(edit);
    }
    if (m_canDelete) {
        auto* del = new QPushButton(QStringLiteral("🗑"), card);
        del->setObjectName(QStringLiteral("delete"));
        del->setToolTip(QStringLiteral("Delete"));
        connect(del, &QPushButton::clicked, this, [this, index] { confirmDelete(index); });
        bottom->addWidget(del);
    }
    layout->addLayout(bottom);
    card->installEventFilter(new CardTap(card, [this, index] { openCustomer(index); }));
    return card;
}

QWidget* CustomersScreen::card(int index) const {
    return index >= 0 && index < int(m_cards.size()) ? m_cards[size_t(index)] : nullptr;
}

QPushButton* CustomersScreen::editButton(int index) const {
    QWidget* c = card(index);
    return c ? c->findChild<QPushButton*>(QStringLiteral("edit")) : nullptr;
}

QPushButton* CustomersScreen::deleteButton(int index) const {
    QWidget* c = card(index);
    return c ? c->findChild<QPushButton*>(QStringLiteral("delete")) : nullptr;
}

// ---- actions ----

void CustomersScreen::openCustomer(int index) {
    if (index < 0 || index >= int(m_customers.size())) return;
    openRoute(QStringLiteral("/customers/detail"), m_customers[size_t(index)]);
}

void CustomersScreen::editCustomer(int index) {
    if (!m_canEdit || index < 0 || index >= int(m_customers.size())) return;
    openRoute(QStringLiteral("/customers/edit"), m_customers[size_t(index)]);
}

void CustomersScreen::openRoute(const QString& path, std::optional<Customer> customer) {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<CustomersScreen> self(this);
    std::any extra;
    if (customer) extra = *customer;
    // Only a screen that closes with a result changed something worth reloading for.
    router->push(path, std::move(extra), [self](const std::any& result) {
        if (self && result.has_value()) self->loadInitial();
    });
}

void CustomersScreen::confirmDelete(int index) {
    if (!m_canDelete || index < 0 || index >= int(m_customers.size())) return;
    const Customer customer = m_customers[size_t(index)];
    ConfirmationDialog::Options ask;
    ask.title = QStringLiteral("Delete Customer");
    ask.message =
        QStringLiteral("Are you sure you want to delete \"%1\"? This action cannot be undone.").arg(customer.name);
    ask.confirmLabel = QStringLiteral("Delete");
    ask.variant = ConfirmDialogVariant::danger;
    if (!ConfirmationDialog::show(this, ask)) return;
    CustomerService* service = &m_service;
    const qint64 rowId = customer.id;
    runAsync(
        this, [service, rowId] { service->deleteCustomer(rowId); },
        [this](AsyncResult<void> result) {
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("CustomersScreen: ✗ delete failed: ") + result.message();
                SnackBar::showError(this, result.message());
                return;
            }
            loadInitial();
            SnackBar::show(this, kDeleted, SnackBar::Kind::error);
        });
}

void CustomersScreen::exportExcel() {
    if (m_customers.empty()) return;
    std::vector<WorkbookRow> rows;
    for (const Customer& c : m_customers)
        rows.push_back({c.name, c.phone.value_or(QString()), c.email.value_or(QString()),
                        c.gstNumber.value_or(QString()), c.city.value_or(QString()), c.state.value_or(QString()),
                        c.creditLimit, c.outstandingBalance, status(c)});
    const QString summary = QStringLiteral("Total: %1  |  Outstanding: Rs. %2")
                                .arg(m_customers.size())
                                .arg(NumberForms::twoDecimals(outstanding(m_customers)));
    QPointer<CustomersScreen> self(this);
    ExportHelper::exportExcel(this, m_context, QStringLiteral("Customer List"),
                              {QStringLiteral("Name"), QStringLiteral("Phone"), QStringLiteral("Email"),
                               QStringLiteral("GST No"), QStringLiteral("City"), QStringLiteral("State"),
                               QStringLiteral("Credit Limit (Rs.)"), QStringLiteral("Outstanding (Rs.)"),
                               QStringLiteral("Status")},
                              rows, summary, [self] {
                                  if (self) Q_EMIT self->exportFinished();
                              });
}

void CustomersScreen::exportPdf() {
    if (m_customers.empty()) return;
    std::vector<QStringList> rows;
    for (const Customer& c : m_customers)
        rows.push_back({c.name, c.phone.value_or(QString()), c.email.value_or(QString()), c.city.value_or(QString()),
                        QStringLiteral("Rs. ") + NumberForms::twoDecimals(c.outstandingBalance), status(c)});
    const QString footer = QStringLiteral("Total Customers: %1  |  Total Outstanding: Rs. %2")
                               .arg(m_customers.size())
                               .arg(NumberForms::twoDecimals(outstanding(m_customers)));
    QPointer<CustomersScreen> self(this);
    ExportHelper::exportPdf(this, m_context, QStringLiteral("Customer List"),
                            {QStringLiteral("Name"), QStringLiteral("Phone"), QStringLiteral("Email"),
                             QStringLiteral("City"), QStringLiteral("Outstanding (Rs.)"), QStringLiteral("Status")},
                            rows, {1.8, 1.2, 1.8, 1.0, 1.2, 0.8}, QString(), footer, [self] {
                                if (self) Q_EMIT self->exportFinished();
                            });
}
