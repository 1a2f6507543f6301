#include "screens/catalogue/inventory_loss_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <memory>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "screens/catalogue/loss_batch_sheet.h"
#include "screens/catalogue/loss_entry_search_delegate.h"
#include "screens/catalogue/write_off_dialog.h"
#include "services/inventory/batch_expiry_service.h"
#include "utils/number_forms.h"
#include "widgets/busy_spinner.h"
#include "widgets/loading_pane.h"
#include "widgets/run_async.h"
#include "widgets/scroll_page.h"
#include "widgets/snack_bar.h"
#include "utils/date_forms.h"
#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"
#include "widgets/bill_parts.h"

namespace {

QString expiryText(const ProductBatch& b) {
    return b.expiryDate ? DateForms::day(*b.expiryDate) : QStringLiteral("N/A");
}
QString plain(double amount) { return QString::number(amount, 'f', 2); }

QLabel* named(QLabel* label, const char* name) {
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}


QFrame* statCard(const QString& title, const QString& icon, const QColor& colour, QLabel** value, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("statCard"));
    card->setFixedWidth(200);
    theme::setRole(card, Role::statCard, colour);
    auto* column = new QVBoxLayout(card);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(icon, card));
    auto* name = new QLabel(card);
    name->setText(name->fontMetrics().elidedText(title, Qt::ElideRight, 150));
    name->setToolTip(title);
    top->addWidget(name, 1);
    column->addLayout(top);
    *value = new QLabel(card);
    theme::setRole(*value, Role::amount);
    column->addWidget(*value);
    return card;
}

} // namespace

InventoryLossScreen::InventoryLossScreen(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("InventoryLossScreen"));
    auto* outer = new QVBoxLayout(this);
    m_bar = catalogue::exportBar(this, QStringLiteral("Inventory Loss Management"), QStringLiteral("Refresh Data"));
    connect(m_bar.excel, &QPushButton::clicked, this, [this] { exportCurrent(true); });
    connect(m_bar.pdf, &QPushButton::clicked, this, [this] { exportCurrent(false); });
    connect(m_bar.refresh, &QPushButton::clicked, this, &InventoryLossScreen::loadInitialData);
    outer->addLayout(m_bar.row);

    auto* stats = scrollPage(nullptr, this);
    stats->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stats->setFixedHeight(100);
    auto* strip = new QWidget(stats);
    auto* row = new QHBoxLayout(strip);
    row->addWidget(
        statCard(QStringLiteral("Active Expiry Risk"), QStringLiteral("⚠"), tone::warning, &m_stats[0], strip));
    row->addWidget(statCard(QStringLiteral("Expired Batches"), QStringLiteral("⏲"), tone::accent, &m_stats[1], strip));
    row->addStretch(1);
    stats->setWidget(strip);
    outer->addWidget(stats);

    m_tabs = new QTabBar(this);
    m_tabs->addTab(QStringLiteral("EXPIRED STOCK"));
    m_tabs->addTab(QStringLiteral("LOSS HISTORY"));
    outer->addWidget(m_tabs);

    m_body = new LoadingPane(this);
    m_body->setBusySpinner(tone::accent);
    m_tabViews = new QStackedWidget(m_body);
    m_tabViews->addWidget(buildTab(m_expired, QStringLiteral("No Expired Stock"),
                                   QStringLiteral("All your active inventory is within its shelf life."),
                                   QStringLiteral("✓")));
    m_tabViews->addWidget(buildTab(m_history, QStringLiteral("No Loss Records"),
                                   QStringLiteral("You haven't recorded any inventory losses yet."),
                                   QStringLiteral("🗎")));
    m_body->setContent(m_tabViews);
    outer->addWidget(m_body, 1);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_tabViews->setCurrentIndex(index);
        render();
    });

    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    m_recordLoss = new QPushButton(QStringLiteral("Record Stock Loss"), this);
    theme::setRole(m_recordLoss, Role::pillAction, tone::danger);
    connect(m_recordLoss, &QPushButton::clicked, this, &InventoryLossScreen::startLossEntry);
    foot->addWidget(m_recordLoss);
    outer->addLayout(foot);

    for (Tab tab : {expiredTab, historyTab}) {
        QScrollBar* scrollBar = list(tab).scroll->verticalScrollBar();
        connect(scrollBar, &QScrollBar::valueChanged, this, [this, tab] { maybeLoadMore(tab); });
        connect(scrollBar, &QScrollBar::rangeChanged, this, [this, tab] { maybeLoadMore(tab); });
    }
    loadInitialData();
}

QWidget* InventoryLossScreen::buildTab(PagedList& l, const QString& emptyTitle, const QString& emptyMessage,
                                       const QString& icon) {
    l.view = new QStackedWidget(this);
    l.scroll = scrollPage(nullptr, l.view);
    auto* host = new QWidget(l.scroll);
    l.rows = new QVBoxLayout(host);
    l.rows->setSpacing(8);
    l.trailing = new QWidget(host);
    (new QVBoxLayout(l.trailing))->addWidget(new BusySpinner(tone::accent, 24, l.trailing), 0, Qt::AlignCenter);
    l.rows->addWidget(l.trailing);
    l.rows->addStretch(1);
    l.scroll->setWidget(host);

    auto* empty = new QWidget(l.view);
    auto* column = new QVBoxLayout(empty);
    column->addStretch(1);
    auto* symbol = new QLabel(icon, empty);
    theme::setRole(symbol, Role::emptyDisc);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    l.emptyTitle = new QLabel(emptyTitle, empty);
    theme::setRole(l.emptyTitle, Role::title);
    column->addWidget(l.emptyTitle, 0, Qt::AlignHCenter);
    auto* message = new QLabel(emptyMessage, empty);
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message, 0, Qt::AlignHCenter);
    column->addStretch(1);
    l.view->addWidget(l.scroll);
    l.view->addWidget(empty);
    return l.view;
}

const InventoryLossScreen::PagedList& InventoryLossScreen::list(Tab tab) const {
    return tab == expiredTab ? static_cast<const PagedList&>(m_expired) : static_cast<const PagedList&>(m_history);
}

double InventoryLossScreen::potentialLoss(const ProductBatch& b) { return b.costPrice * b.quantityAvailable; }

QString InventoryLossScreen::money(double value) { return NumberForms::screenMoney(value); }

// ---- loading ----

void InventoryLossScreen::loadInitialData() {
    const quint64 generation = ++m_generation;
    m_loading = true;
    // The further pages of the load before are dropped when they arrive, so their flags go with it.
    for (PagedList* l : {static_cast<PagedList*>(&m_expired), static_cast<PagedList*>(&m_history)}) {
        l->offset = 0;
        l->more = true;
        l->loadingMore = false;
    }
    m_expired.items.clear();
    m_history.items.clear();
    render();
    auto waiting = std::make_shared<int>(2);
    const auto bothIn = [this, waiting, generation] {
        if (--*waiting > 0 || generation != m_generation) return;
        m_loading = false;
        render();
        Q_EMIT settled();
    };
    fetch(expiredTab, generation, bothIn);
    fetch(historyTab, generation, bothIn);
}

void InventoryLossScreen::fetch(Tab tab, quint64 generation, std::function<void()> done) {
    BatchExpiryService* batches = &m_context.inventory().batchExpiry();
    PagedList& l = tab == expiredTab ? static_cast<PagedList&>(m_expired) : static_cast<PagedList&>(m_history);
    ++l.fetches;
    const int offset = l.offset;
    // A page of either list lands the same way: after the rows it has, unless a newer load began.
    const auto land = [this, generation, done](auto& list) {
        return [this, generation, done, &list](auto r) {
            if (generation != m_generation) return;
            if (!r.ok()) {
                SnackBar::showError(this, r.message());
            } else {
                const int n = int(r.value->size());
                for (auto& item : *r.value) list.items.push_back(std::move(item));
                list.offset += n;
                list.more = n == kPageSize;
            }
            done();
        };
    };
    if (tab == expiredTab)
        runAsync(this, [batches, offset] { return batches->getExpiredBatches(offset); }, land(m_expired));
    else
        runAsync(this, [batches, offset] { return batches->getDamageRecords(offset); }, land(m_history));
}

void InventoryLossScreen::maybeLoadMore(Tab tab) {
    PagedList& l = tab == expiredTab ? static_cast<PagedList&>(m_expired) : static_cast<PagedList&>(m_history);
    if (m_loading || l.loadingMore || !l.more || !l.scroll->isVisible()) return;
    const QScrollBar* bar = l.scroll->verticalScrollBar();
    if (bar->maximum() - bar->value() > kLoadMoreDistance) return;
    l.loadingMore = true;
    const quint64 generation = m_generation;
    fetch(tab, generation, [this, tab] {
        PagedList& done = tab == expiredTab ? static_cast<PagedList&>(m_expired) : static_cast<PagedList&>(m_history);
        done.loadingMore = false;
        render();
        Q_EMIT settled();
    });
}

// ---- writing off ----

void InventoryLossScreen::showWriteOffDialog(const ProductBatch& batch) {
    auto* dialog = new WriteOffDialog(batch, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    connect(dialog, &WriteOffDialog::confirmed, this,
            [this, batch](int quantity, const QString& reason) { writeOff(batch, quantity, reason); });
    dialog->open();
}

void InventoryLossScreen::writeOff(const ProductBatch& batch, int quantity, const QString& reason) {
    m_loading = true;
    render();
    BatchExpiryService* batches = &m_context.inventory().batchExpiry();
    runAsync(
        this, [batches, id = batch.batchId, quantity, reason] { batches->markAsDamaged(id, quantity, reason); },
        [this](AsyncResult<void> r) {
            if (r.ok()) return loadInitialData();
            m_loading = false;
            render();
            SnackBar::showError(this, r.message());
            Q_EMIT settled();
        });
}

void InventoryLossScreen::startLossEntry() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<InventoryLossScreen> self(this);
    auto* page = new LossEntrySearchDelegate(m_context.inventory().products(), m_context.terminology());
    router->pushScreen(page, [self](const std::any& result) {
        const Product* chosen = std::any_cast<Product>(&result);
        if (!self || !chosen) return;
        const Product product = *chosen;
        BatchExpiryService* batches = &self->m_context.inventory().batchExpiry();
        runAsync(
            self.data(), [batches, id = product.productId] { return batches->getBatchesForProduct(id); },
            [self, product](AsyncResult<std::vector<ProductBatch>> r) {
                if (!self->isVisible()) return;
                if (!r.ok())
                    SnackBar::showError(self, r.message());
                else if (r.value->empty())
                    SnackBar::show(self, QStringLiteral("No active stock found for ") + product.name);
                else {
                    auto* sheet = new LossBatchSheet(product, std::move(*r.value), self);
                    sheet->setAttribute(Qt::WA_DeleteOnClose);
                    self->m_sheet = sheet;
                    QObject::connect(sheet, &LossBatchSheet::chosen, self.data(),
                                     [self](const ProductBatch& batch) { self->showWriteOffDialog(batch); });
                    sheet->open();
                }
                Q_EMIT self->settled();
            });
    });
}

// ---- drawing ----

void InventoryLossScreen::render() {
    double risk = 0;
    for (const ProductBatch& b : m_expired.items) risk += potentialLoss(b);
    m_stats[0]->setText(money(risk));
    m_stats[1]->setText(QString::number(m_expired.items.size()));
    const bool onExpired = m_tabs->currentIndex() == expiredTab;
    const bool any = onExpired ? !m_expired.items.empty() : !m_history.items.empty();
    m_bar.excel->setEnabled(any);
    m_bar.pdf->setEnabled(any);
    renderList(expiredTab);
    renderList(historyTab);
    if (m_loading)
        m_body->showBusy();
    else
        m_body->showContent();
}

void InventoryLossScreen::renderList(Tab tab) {
    PagedList& l = tab == expiredTab ? static_cast<PagedList&>(m_expired) : static_cast<PagedList&>(m_history);
    const size_t count = tab == expiredTab ? m_expired.items.size() : m_history.items.size();
    if (l.cards.size() > count) {
        // A new load: the cards of the one before go.
        for (QWidget* w : l.cards) delete w;
        l.cards.clear();
    }
    QWidget* host = l.scroll->widget();
    for (size_t i = l.cards.size(); i < count; ++i) {
        QWidget* card =
            tab == expiredTab ? expiredCard(m_expired.items[i], host) : historyCard(m_history.items[i], host);
        l.rows->insertWidget(int(i), card);
        l.cards.push_back(card);
    }
    l.trailing->setVisible(l.more && count > 0);
    l.view->setCurrentIndex(count == 0 && !m_loading ? 1 : 0);
}

QWidget* InventoryLossScreen::expiredCard(const ProductBatch& b, QWidget* host) {
    auto* card = new QFrame(host);
    card->setObjectName(QStringLiteral("expiredCard"));
    theme::setRole(card, Role::tintCard);
    auto* column = new QVBoxLayout(card);
    auto* top = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    auto* heading = named(new QLabel(QStringLiteral("Batch: ") + b.batchNumber, card), "heading");
    theme::setRole(heading, Role::strong);
    texts->addWidget(heading);
    texts->addWidget(named(new QLabel(QStringLiteral("Expired on ") + expiryText(b), card), "expiry"));
    top->addLayout(texts, 1);
    auto* units = named(new QLabel(QStringLiteral("%1 Units").arg(b.quantityAvailable), card), "units");
    theme::setRole(units, Role::solidBadge, tone::danger);
    top->addWidget(units, 0, Qt::AlignTop);
    column->addLayout(top);
    auto* rule = new QFrame(card);
    rule->setFrameShape(QFrame::HLine);
    column->addWidget(rule);
    auto* bottom = new QHBoxLayout;
    auto* lossColumn = new QVBoxLayout;
    lossColumn->addWidget(new QLabel(QStringLiteral("POTENTIAL LOSS"), card));
    auto* loss = named(new QLabel(money(potentialLoss(b)), card), "loss");
    theme::setRole(loss, Role::strong, tone::danger);
    lossColumn->addWidget(loss);
    bottom->addLayout(lossColumn, 1);
    auto* writeOffButton = new QPushButton(QStringLiteral("WRITE OFF"), card);
    writeOffButton->setObjectName(QStringLiteral("writeOff"));
    connect(writeOffButton, &QPushButton::clicked, this, [this, b] { showWriteOffDialog(b); });
    bottom->addWidget(writeOffButton);
    column->addLayout(bottom);
    return card;
}

QWidget* InventoryLossScreen::historyCard(const DamageRecord& d, QWidget* host) {
    auto* card = new QFrame(host);
    card->setObjectName(QStringLiteral("historyCard"));
    theme::setRole(card, Role::card);
    auto* row = new QHBoxLayout(card);
    auto* texts = new QVBoxLayout;
    auto* name = named(new QLabel(d.productName, card), "heading");
    theme::setRole(name, Role::strong);
    texts->addWidget(name);
    auto* line = new QHBoxLayout;
    auto* reason = named(new QLabel(d.reason.toUpper(), card), "reason");
    theme::setRole(reason, Role::badge, tone::danger);
    line->addWidget(reason);
    line->addWidget(named(new QLabel(DateForms::day(d.recordedAt), card), "date"));
    line->addStretch(1);
    texts->addLayout(line);
    row->addLayout(texts, 1);
    auto* figures = new QVBoxLayout;
    auto* loss = named(new QLabel(money(-d.lossAmount), card), "loss");
    theme::setRole(loss, Role::strong, tone::danger);
    figures->addWidget(loss, 0, Qt::AlignRight);
    figures->addWidget(named(new QLabel(QStringLiteral("%1 Units").arg(d.quantity), card), "units"), 0, Qt::AlignRight);
    row->addLayout(figures);
    return card;
}

bool InventoryLossScreen::showsTrailingRow(Tab tab) const { return !list(tab).trailing->isHidden(); }

QWidget* InventoryLossScreen::card(Tab tab, int index) const {
    const PagedList& l = list(tab);
    return index >= 0 && index < int(l.cards.size()) ? l.cards[size_t(index)] : nullptr;
}

QString InventoryLossScreen::cardText(Tab tab, int index, const QString& label) const {
    QWidget* c = card(tab, index);
    const QLabel* l = c ? c->findChild<QLabel*>(label) : nullptr;
    return l ? l->text() : QString();
}

QString InventoryLossScreen::emptyTitle(Tab tab) const {
    const PagedList& l = list(tab);
    return l.view->currentIndex() == 1 ? l.emptyTitle->text() : QString();
}

QString InventoryLossScreen::statValue(int index) const { return m_stats[index]->text(); }
WriteOffDialog* InventoryLossScreen::writeOffDialog() const { return m_dialog.data(); }
LossBatchSheet* InventoryLossScreen::batchSheet() const { return m_sheet.data(); }

// ---- exports ----

catalogue::PdfTable InventoryLossScreen::expiredPdfTable() const {
    catalogue::PdfTable t;
    t.title = QStringLiteral("Expired Batches");
    t.headers = {"Product ID", "Batch No", "Expiry Date", "Qty", "Loss (Rs.)"};
    t.columnWidths = {1.5, 1.2, 1.2, 0.6, 1.0};
    double sum = 0;
    for (const ProductBatch& b : m_expired.items) {
        sum += potentialLoss(b);
        t.rows.push_back({b.productId, b.batchNumber, expiryText(b), QString::number(b.quantityAvailable),
                          QStringLiteral("Rs. ") + plain(potentialLoss(b))});
    }
    t.footer = QStringLiteral("Expired Batches: %1  |  Potential Loss: Rs. %2").arg(t.rows.size()).arg(plain(sum));
    return t;
}

catalogue::WorkbookTable InventoryLossScreen::expiredWorkbookTable() const {
    catalogue::WorkbookTable t;
    t.title = QStringLiteral("Expired Batches");
    t.headers = {"Product ID",           "Batch No", "Expiry Date", "Qty Available", "Cost Price (Rs.)",
                 "Potential Loss (Rs.)", "Status"};
    for (const ProductBatch& b : m_expired.items)
        t.rows.push_back({b.productId, b.batchNumber, expiryText(b), qint64(b.quantityAvailable), b.costPrice,
                          potentialLoss(b), b.status});
    t.summaryLine = expiredPdfTable().footer;
    return t;
}

catalogue::PdfTable InventoryLossScreen::lossPdfTable() const {
    catalogue::PdfTable t;
    t.title = QStringLiteral("Damage Loss Records");
    t.headers = {"Product Name", "Batch No", "Qty", "Loss (Rs.)", "Reason", "Date"};
    t.columnWidths = {1.8, 1.0, 0.5, 1.0, 1.5, 1.0};
    double sum = 0;
    for (const DamageRecord& d : m_history.items) {
        sum += d.lossAmount;
        t.rows.push_back({d.productName, d.batchNumber, QString::number(d.quantity),
                          QStringLiteral("Rs. ") + plain(d.lossAmount), d.reason, DateForms::day(d.recordedAt)});
    }
    t.footer = QStringLiteral("Records: %1  |  Total Loss: Rs. %2").arg(t.rows.size()).arg(plain(sum));
    return t;
}

catalogue::WorkbookTable InventoryLossScreen::lossWorkbookTable() const {
    catalogue::WorkbookTable t;
    t.title = QStringLiteral("Damage Loss Records");
    t.headers = {"Product Name", "Batch No", "Qty Lost", "Loss Amount (Rs.)", "Reason", "Recorded By", "Date"};
    for (const DamageRecord& d : m_history.items)
        t.rows.push_back({d.productName, d.batchNumber, qint64(d.quantity), d.lossAmount, d.reason, d.recordedBy,
                          DateForms::day(d.recordedAt)});
    t.summaryLine = lossPdfTable().footer;
    return t;
}

void InventoryLossScreen::exportCurrent(bool excel) {
    const bool onExpired = m_tabs->currentIndex() == expiredTab;
    if (onExpired ? m_expired.items.empty() : m_history.items.empty()) return;
    if (excel)
        catalogue::exportTable(this, m_context, onExpired ? expiredWorkbookTable() : lossWorkbookTable(), {});
    else
        catalogue::exportTable(this, m_context, onExpired ? expiredPdfTable() : lossPdfTable(), {});
}
