#include "screens/purchasing/suppliers_screen.h"

#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/purchasing_services.h"
#include "services/documents/workbook.h"
#include "services/purchasing/supplier_service.h"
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

const QColor kError(QStringLiteral("#dc2626"));
const QColor kAccent(QStringLiteral("#059669"));
const QColor kInk(QStringLiteral("#111827"));

// Opens its supplier when the card is clicked.

double payable(const std::vector<Supplier>& suppliers) {
    double sum = 0;
    for (const Supplier& s : suppliers) sum += s.outstandingBalance;
    return sum;
}

} // namespace

SuppliersScreen::SuppliersScreen(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_service(context.purchasing().suppliers()) {
    setObjectName(QStringLiteral("SuppliersScreen"));
    AuthService& auth = context.auth();
    if (!auth.hasPermission(QStringLiteral("supplier_view"))) {
        buildDenied();
        return;
    }
    m_canCreate = auth.hasPermission(QStringLiteral("supplier_create"));
    m_canEdit = auth.hasPermission(QStringLiteral("supplier_edit"));
    m_canDelete = auth.hasPermission(QStringLiteral("supplier_delete"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 10);
    auto* title = new QLabel(QStringLiteral("Supplier Management"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    bar->addWidget(title);
    bar->addStretch(1);
    m_excel = new QPushButton(QStringLiteral("Excel"), this);
    m_excel->setToolTip(QStringLiteral("Export Excel"));
    m_pdf = new QPushButton(QStringLiteral("PDF"), this);
    m_pdf->setToolTip(QStringLiteral("Export PDF"));
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), this);
    refresh->setToolTip(QStringLiteral("Refresh List"));
    for (QPushButton* b : {m_excel, m_pdf, refresh}) bar->addWidget(b);
    connect(m_excel, &QPushButton::clicked, this, &SuppliersScreen::exportExcel);
    connect(m_pdf, &QPushButton::clicked, this, &SuppliersScreen::exportPdf);
    connect(refresh, &QPushButton::clicked, this, &SuppliersScreen::loadInitial);
    outer->addLayout(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(m_scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 16);

    auto* stats = new QHBoxLayout;
    m_total = new StatTile(QStringLiteral("Total Suppliers"), body);
    m_active = new StatTile(QStringLiteral("Active Vendors"), body);
    m_payable = new StatTile(QStringLiteral("Total Payable"), body);
    for (StatTile* t : {m_total, m_active, m_payable}) stats->addWidget(t);
    column->addLayout(stats);

    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit(body);
    m_search->setPlaceholderText(QStringLiteral("Search by business name, phone, or GST..."));
    auto* clear = new QPushButton(QStringLiteral("✕"), body);
    clear->setToolTip(QStringLiteral("Clear"));
    clear->hide();
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(clear);
    column->addLayout(searchRow);

    m_content = new QStackedWidget(body);
    auto* busy = new QWidget(m_content);
    (new QVBoxLayout(busy))->addWidget(new BusySpinner(kAccent, 36, busy), 0, Qt::AlignCenter);
    auto* cards = new QWidget(m_content);
    m_grid = new QGridLayout(cards);
    m_grid->setContentsMargins(0, 0, 0, 0);
    auto* empty = new QWidget(m_content);
    auto* emptyLayout = new QVBoxLayout(empty);
    auto* emptyTitle = new QLabel(QStringLiteral("No Suppliers Found"), empty);
    emptyTitle->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    emptyLayout->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(
        new QLabel(QStringLiteral("Start by adding your first supplier to manage procurement."), empty), 0,
        Qt::AlignHCenter);
    m_emptyAdd = new QPushButton(QStringLiteral("Add Your First Supplier"), empty);
    m_emptyAdd->setVisible(m_canCreate);
    emptyLayout->addWidget(m_emptyAdd, 0, Qt::AlignHCenter);
    m_content->addWidget(busy);
    m_content->addWidget(cards);
    m_content->addWidget(empty);
    column->addWidget(m_content);
    m_moreSpinner = new BusySpinner(kAccent, 24, body);
    m_moreSpinner->hide();
    column->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);
    column->addSpacing(100);
    column->addStretch(1);
    m_scroll->setWidget(body);
    outer->addWidget(m_scroll, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    m_add = new QPushButton(QStringLiteral("Add Supplier"), this);
    m_add->setVisible(m_canCreate);
    footer->addWidget(m_add);
    footer->setContentsMargins(16, 0, 16, 16);
    outer->addLayout(footer);
    connect(m_add, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    connect(m_emptyAdd, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });

    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelayMs);
    connect(m_searchTimer, &QTimer::timeout, this, &SuppliersScreen::loadInitial);
    const auto restartSearch = [this] { m_searchTimer->start(); };
    connect(m_search, &QLineEdit::textChanged, this, restartSearch);
    connect(m_search, &QLineEdit::cursorPositionChanged, this, restartSearch);
    connect(m_search, &QLineEdit::textChanged, clear, [clear](const QString& t) { clear->setVisible(!t.isEmpty()); });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_search->clear();
        loadInitial();
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &SuppliersScreen::onScroll);

    showList();
    loadInitial();
}

void SuppliersScreen::buildDenied() {
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* heading = new QLabel(QStringLiteral("Access Denied"), this);
    heading->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    layout->addWidget(
        new QLabel(QStringLiteral("You do not have the necessary permissions to view or manage supplier records."),
                   this),
        0, Qt::AlignHCenter);
    auto* back = new QPushButton(QStringLiteral("Go Back"), this);
    connect(back, &QPushButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    layout->addWidget(back, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    m_loading = false;
}

QString SuppliersScreen::money(double value) { return NumberForms::screenMoney(value); }

// ---- loading ----

void SuppliersScreen::loadInitial() {
    ++m_generation;
    m_loading = true;
    m_loadingMore = false;
    m_offset = 0;
    m_hasMore = true;
    m_suppliers.clear();
    showList();
    fetchPage();
}

void SuppliersScreen::fetchPage() {
    const QString query = m_search->text().trimmed();
    const int offset = m_offset;
    const quint64 generation = m_generation;
    SupplierService* service = &m_service;
    ++m_requests;
    runAsync(
        this,
        [service, query, offset] {
            return query.isEmpty() ? service->getAllSuppliers(kPageSize, offset)
                                   : service->searchSuppliers(query, kPageSize, offset);
        },
        [this, generation](AsyncResult<std::vector<Supplier>> result) {
            // A page of a load that a later one replaced is dropped.
            if (generation != m_generation) return;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("Error fetching suppliers: ") + result.message();
            } else {
                m_suppliers.insert(m_suppliers.end(), result.value->begin(), result.value->end());
                m_offset += int(result.value->size());
                m_hasMore = result.value->size() == size_t(kPageSize);
            }
            m_loading = false;
            m_loadingMore = false;
            showList();
            Q_EMIT loaded();
        });
}

void SuppliersScreen::loadMore() {
    if (m_loadingMore || !m_hasMore) return;
    m_loadingMore = true;
    m_moreSpinner->show();
    fetchPage();
}

void SuppliersScreen::onScroll(int value) {
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    if (value >= bar->maximum() - 200 && !m_loadingMore && m_hasMore && !m_loading) loadMore();
}

// ---- showing ----

int SuppliersScreen::columns() const {
    switch (Responsive::layoutFor(window()->width(), true)) {
    case Responsive::Layout::mobile: return 1;
    case Responsive::Layout::tablet: return 2;
    case Responsive::Layout::desktop: return 3;
    }
    return 1;
}

void SuppliersScreen::showList() {
    const int active =
        int(std::count_if(m_suppliers.begin(), m_suppliers.end(), [](const Supplier& s) { return s.isActive; }));
    const double owed = payable(m_suppliers);
    m_total->setContent(QStringLiteral("🏢"), kAccent, QString::number(m_suppliers.size()), kInk);
    m_active->setContent(QStringLiteral("✓"), kAccent, QString::number(active), kInk);
    m_payable->setContent(QStringLiteral("₹"), kError, money(owed), owed > 0 ? kError : kInk);
    m_excel->setEnabled(!m_suppliers.empty());
    m_pdf->setEnabled(!m_suppliers.empty());
    m_moreSpinner->setVisible(m_loadingMore);

    for (QWidget* c : m_cards) c->deleteLater();
    m_cards.clear();
    if (m_loading) {
        m_content->setCurrentIndex(0);
        return;
    }
    if (m_suppliers.empty()) {
        m_content->setCurrentIndex(2);
        return;
    }
    for (int i = 0; i < int(m_suppliers.size()); ++i) m_cards.push_back(makeCard(i));
    m_columns = 0;
    layoutCards();
    m_content->setCurrentIndex(1);
}

void SuppliersScreen::layoutCards() {
    const int wanted = columns();
    if (wanted == m_columns && m_grid->count() == int(m_cards.size())) return;
    m_columns = wanted;
    while (m_grid->count() > 0) delete m_grid->takeAt(0);
    const int gap = wanted == 3 ? 20 : 16;
    m_grid->setHorizontalSpacing(gap);
    m_grid->setVerticalSpacing(gap);
    for (int i = 0; i < int(m_cards.size()); ++i) m_grid->addWidget(m_cards[i], i / wanted, i % wanted);
}

void SuppliersScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_grid) layoutCards();
}

QWidget* SuppliersScreen::makeCard(int index) {
    const Supplier& s = m_suppliers[size_t(index)];
    const bool owes = s.outstandingBalance > 0;
    auto* card = new QFrame(m_grid->parentWidget());
    card->setObjectName(QStringLiteral("supplierCard"));
    card->setStyleSheet(
        QStringLiteral("#supplierCard { border: 1px solid %1; border-radius: 10px; background: white; }")
            .arg(owes ? QStringLiteral("#fca5a5") : QStringLiteral("#e5e7eb")));
    auto* layout = new QVBoxLayout(card);
    auto* top = new QHBoxLayout;
    auto* badge = new QLabel(s.name.isEmpty() ? QStringLiteral("?") : s.name.left(1).toUpper(), card);
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("border-radius: 18px; background: #e0e7ff; font-weight: 700;"));
    auto* names = new QVBoxLayout;
    auto* name = new QLabel(s.name, card);
    name->setObjectName(QStringLiteral("name"));
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    names->addWidget(name);
    names->addWidget(new QLabel(QStringLiteral("☎ ") + s.phone.value_or(QStringLiteral("No Phone")), card));
    auto* status = new QLabel(s.isActive ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE"), card);
    top->addWidget(badge);
    top->addLayout(names, 1);
    top->addWidget(status);
    layout->addLayout(top);
    auto* rule = new QFrame(card);
    rule->setFrameShape(QFrame::HLine);
    layout->addWidget(rule);
    auto* bottom = new QHBoxLayout;
    auto* amounts = new QVBoxLayout;
    amounts->addWidget(new QLabel(QStringLiteral("PAYABLE"), card));
    auto* balance = new QLabel(money(s.outstandingBalance), card);
    balance->setObjectName(QStringLiteral("balance"));
    balance->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg((owes ? kError : kAccent).name()));
    amounts->addWidget(balance);
    bottom->addLayout(amounts, 1);
    if (m_canEdit) {
        auto* edit = new QPushButton(QStringLiteral("Edit"), card);
        edit->setObjectName(QStringLiteral("edit"));
        connect(edit, &QPushButton::clicked, this, [this, index] { openSupplier(index); });
        bottom->addWidget(edit);
        card->installEventFilter(new CardTap(card, [this, index] { openSupplier(index); }));
    }
    if (m_canDelete) {
        auto* del = new QPushButton(QStringLiteral("Delete"), card);
        del->setObjectName(QStringLiteral("delete"));
        connect(del, &QPushButton::clicked, this, [this, index] { confirmDelete(index); });
        bottom->addWidget(del);
    }
    layout->addLayout(bottom);
    return card;
}

QWidget* SuppliersScreen::card(int index) const {
    return index >= 0 && index < int(m_cards.size()) ? m_cards[size_t(index)] : nullptr;
}

QPushButton* SuppliersScreen::editButton(int index) const {
    QWidget* c = card(index);
    return c ? c->findChild<QPushButton*>(QStringLiteral("edit")) : nullptr;
}

QPushButton* SuppliersScreen::deleteButton(int index) const {
    QWidget* c = card(index);
    return c ? c->findChild<QPushButton*>(QStringLiteral("delete")) : nullptr;
}

// ---- actions ----

void SuppliersScreen::openSupplier(int index) {
    if (!m_canEdit || index < 0 || index >= int(m_suppliers.size())) return;
    openForm(m_suppliers[size_t(index)]);
}

void SuppliersScreen::openForm(std::optional<Supplier> supplier) {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<SuppliersScreen> self(this);
    std::any extra;
    if (supplier) extra = *supplier;
    router->push(QStringLiteral("/suppliers/add"), std::move(extra), [self](const std::any& result) {
        if (self && std::any_cast<Supplier>(&result)) self->loadInitial();
    });
}

void SuppliersScreen::confirmDelete(int index) {
    if (!m_canDelete || index < 0 || index >= int(m_suppliers.size())) return;
    const Supplier supplier = m_suppliers[size_t(index)];
    ConfirmationDialog::Options ask;
    ask.title = QStringLiteral("Delete Supplier");
    ask.message =
        QStringLiteral("Are you sure you want to delete \"%1\"? This action cannot be undone.").arg(supplier.name);
    ask.confirmLabel = QStringLiteral("Delete");
    ask.variant = ConfirmDialogVariant::danger;
    if (!ConfirmationDialog::show(this, ask)) return;
    SupplierService* service = &m_service;
    const qint64 rowId = supplier.id;
    runAsync(
        this, [service, rowId] { service->deleteSupplier(rowId); },
        [this](AsyncResult<void> result) {
            if (!result.ok()) return;
            loadInitial();
            SnackBar::show(this, QStringLiteral("Supplier deleted successfully"), SnackBar::Kind::error);
        });
}

void SuppliersScreen::exportExcel() {
    if (m_suppliers.empty()) return;
    std::vector<WorkbookRow> rows;
    for (const Supplier& s : m_suppliers)
        rows.push_back({s.name, s.phone.value_or(QString()), s.email.value_or(QString()),
                        s.gstNumber.value_or(QString()), s.city.value_or(QString()), s.state.value_or(QString()),
                        s.outstandingBalance, s.isActive ? QStringLiteral("Active") : QStringLiteral("Inactive")});
    const QString summary = QStringLiteral("Total: %1  |  Total Payable: Rs. %2")
                                .arg(m_suppliers.size())
                                .arg(QString::number(payable(m_suppliers), 'f', 2));
    QPointer<SuppliersScreen> self(this);
    ExportHelper::exportExcel(this, m_context, QStringLiteral("Supplier List"),
                              {QStringLiteral("Name"), QStringLiteral("Phone"), QStringLiteral("Email"),
                               QStringLiteral("GST No"), QStringLiteral("City"), QStringLiteral("State"),
                               QStringLiteral("Outstanding (Rs.)"), QStringLiteral("Status")},
                              rows, summary, [self] {
                                  if (self) Q_EMIT self->exportFinished();
                              });
}

void SuppliersScreen::exportPdf() {
    if (m_suppliers.empty()) return;
    std::vector<QStringList> rows;
    for (const Supplier& s : m_suppliers)
        rows.push_back({s.name, s.phone.value_or(QString()), s.email.value_or(QString()), s.city.value_or(QString()),
                        QStringLiteral("Rs. ") + QString::number(s.outstandingBalance, 'f', 2),
                        s.isActive ? QStringLiteral("Active") : QStringLiteral("Inactive")});
    const QString footer = QStringLiteral("Total Suppliers: %1  |  Total Payable: Rs. %2")
                               .arg(m_suppliers.size())
                               .arg(QString::number(payable(m_suppliers), 'f', 2));
    QPointer<SuppliersScreen> self(this);
    ExportHelper::exportPdf(this, m_context, QStringLiteral("Supplier List"),
                            {QStringLiteral("Name"), QStringLiteral("Phone"), QStringLiteral("Email"),
                             QStringLiteral("City"), QStringLiteral("Outstanding (Rs.)"), QStringLiteral("Status")},
                            rows, {1.8, 1.2, 1.8, 1.0, 1.2, 0.8}, QString(), footer, [self] {
                                if (self) Q_EMIT self->exportFinished();
                            });
}
