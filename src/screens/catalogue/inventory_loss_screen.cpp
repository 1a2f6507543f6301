/*
 * Shows expired batches and recorded losses as two paged lists behind a tab bar, and exports the
 * list in front. loadInitialData() reloads both lists, and pageIn() counts their first pages in
 * before the busy state ends. render() derives the figures, buttons, spinners and visible pages
 * from m_waiting, m_loading and the lists, so a change to those has to be followed by a call to
 * it. A write-off starts from a key, a card's button or the product search, and passes through
 * showWriteOffDialog() and writeOff(), which reloads everything on success.
 */
#include "screens/catalogue/inventory_loss_screen.h"

#include <QFrame>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <map>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "screens/catalogue/loss_batch_sheet.h"
#include "screens/catalogue/loss_entry_search_delegate.h"
#include "screens/catalogue/write_off_dialog.h"
#include "services/inventory/batch_expiry_service.h"
#include "utils/number_forms.h"
#include "screens/catalogue/action_card_delegate.h"
#include "widgets/busy_spinner.h"
#include "widgets/loading_pane.h"
#include "widgets/paged_list_view.h"
#include "widgets/painted_card.h"
#include "widgets/run_async.h"
#include "widgets/scroll_page.h"
#include "widgets/snack_bar.h"
#include "utils/date_forms.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"
#include "widgets/flush_layout.h"

namespace {

QString expiryText(const ProductBatch& b) {
    return b.expiryDate ? DateForms::day(*b.expiryDate) : QStringLiteral("N/A");
}
// Two decimals without a currency sign or grouping, so 1234.5 becomes "1234.50". The exports put
// "Rs. " in front themselves.
QString plain(double amount) { return QString::number(amount, 'f', 2); }

// Returns the card and hands its amount label back through `value`, so that the caller can fill it
// later. The label stays empty until render() sets it.
QFrame* statCard(const QString& title, const QString& icon, const QColor& colour, QLabel** value, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("statCard"));
    card->setFixedWidth(200);
    theme::setRole(card, Role::statCard, colour);
    auto* column = new QVBoxLayout(card);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(icon, card));
    auto* name = new QLabel(card);
    // The title is cut to 150 pixels because the card is fixed at 200 and the icon and margins
    // need the rest. The tooltip keeps the whole title.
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

// The order matters: the bar, the figures, the tabs and both lists must exist before
// loadInitialData() at the end, because the render() it calls touches all of them.
InventoryLossScreen::InventoryLossScreen(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("InventoryLossScreen"));
    auto* outer = new QVBoxLayout(this);
    m_bar = catalogue::exportBar(this, QStringLiteral("Inventory Loss Management"), QStringLiteral("Refresh Data"));
    connect(m_bar.excel, &QPushButton::clicked, this, [this] { exportCurrent(true); });
    connect(m_bar.pdf, &QPushButton::clicked, this, [this] { exportCurrent(false); });
    connect(m_bar.refresh, &QPushButton::clicked, this, &InventoryLossScreen::loadInitialData);
    outer->addLayout(m_bar.row);

    auto* stats = scrollPage(nullptr, this);
    // The strip has a fixed height and is meant to scroll sideways only, for windows too narrow
    // for both cards.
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
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->addTab(QStringLiteral("EXPIRED STOCK"));
    m_tabs->addTab(QStringLiteral("LOSS HISTORY"));
    outer->addWidget(m_tabs);

    // The page readers below capture this service pointer and not the screen, so they touch no
    // widget or member of it.
    BatchExpiryService* batches = &m_context.inventory().batchExpiry();
    // Each page is asked for by the row it follows, not by a row number. Without such a row the
    // service gets nullopt. The search text and the last argument are not used by this reader.
    m_expired.rows = new RetryingPagedRows<ProductBatch>(
        [batches](const QString&, const PageAfter<ProductBatch>& after, int) {
            return batches->getExpiredBatches(after.row ? std::optional(BatchExpiryService::pageAfter(*after.row))
                                                        : std::nullopt);
        },
        [this](const ProductBatch& b, int role) { return expiredData(b, role); }, this, kPageSize, 0);
    m_history.rows = new RetryingPagedRows<DamageRecord>(
        [batches](const QString&, const PageAfter<DamageRecord>& after, int) {
            return batches->getDamageRecords(after.row ? std::optional(BatchExpiryService::pageAfter(*after.row))
                                                       : std::nullopt);
        },
        [this](const DamageRecord& d, int role) { return historyData(d, role); }, this, kPageSize, 0);
    // The first page of a full load counts toward the load; a further one shows at once.
    const auto follow = [this](auto* rows) {
        connect(rows, &PagedListModel::pageLoaded, this, [this](int offset) { pageIn(offset); });
        // A failed page is reported with the offset it was being read from, so a failed first page
        // still counts toward the load. Without that, m_waiting would never reach 0 and the busy
        // pane would stay up.
        connect(rows, &PagedListModel::loadFailed, this, [this, rows](const QString& message) {
            SnackBar::showError(this, message);
            pageIn(rows->readingFrom());
        });
    };
    follow(m_expired.rows);
    follow(m_history.rows);
    m_body = new LoadingPane(this);
    m_body->setBusySpinner(tone::accent);
    m_tabViews = new QStackedWidget(m_body);
    // The views are added in the order of the tabs above, because the tab's index is used directly
    // as the index of the view. The values of expiredTab and historyTab must match that order too.
    m_tabViews->addWidget(buildTab(m_expired, m_expired.rows, QStringLiteral("No Expired Stock"),
                                   QStringLiteral("All your active inventory is within its shelf life."),
                                   QStringLiteral("✓")));
    m_tabViews->addWidget(buildTab(m_history, m_history.rows, QStringLiteral("No Loss Records"),
                                   QStringLiteral("You haven't recorded any inventory losses yet."),
                                   QStringLiteral("🗎")));
    m_body->setContent(m_tabViews);
    outer->addWidget(m_body, 1);
    // Switching needs a render() as well, since the export buttons depend on whether the tab in
    // front has rows.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_tabViews->setCurrentIndex(index);
        render();
    });
    // The expired batches' cards carry the write-off: its key on the list, its click on the cards.
    m_expired.view->installEventFilter(this);
    // Key presses go to the view but mouse events go to its viewport, so both need the filter.
    m_expired.view->viewport()->installEventFilter(this);

    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    auto* recordLoss = new QPushButton(QStringLiteral("Record Stock Loss"), this);
    recordLoss->setObjectName(QStringLiteral("recordLoss"));
    theme::setRole(recordLoss, Role::pillAction, tone::danger);
    connect(recordLoss, &QPushButton::clicked, this, &InventoryLossScreen::startLossEntry);
    foot->addWidget(recordLoss);
    outer->addLayout(foot);
    loadInitialData();
}

// Fills `p` with the widgets of one tab and returns its stack. Both tabs are built here and differ
// only in their model and in the texts of their empty page.
QWidget* InventoryLossScreen::buildTab(Pages& p, PagedListModel* rows, const QString& emptyTitle,
                                       const QString& emptyMessage, const QString& icon) {
    p.stack = new QStackedWidget(this);
    auto* listPage = new QWidget(p.stack);
    auto* column = flushColumn(listPage);
    p.view = new PagedListView(listPage);
    p.view->setItemDelegate(new ActionCardDelegate(p.view));
    p.view->setModel(rows);
    column->addWidget(p.view, 1);
    p.trailing = new BusySpinner(tone::accent, 24, listPage);
    column->addWidget(p.trailing, 0, Qt::AlignHCenter);

    auto* empty = new QWidget(p.stack);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* symbol = plainLabel(icon, empty, Role::emptyDisc);
    emptyColumn->addWidget(symbol, 0, Qt::AlignHCenter);
    p.emptyTitle = new QLabel(emptyTitle, empty);
    theme::setRole(p.emptyTitle, Role::title);
    emptyColumn->addWidget(p.emptyTitle, 0, Qt::AlignHCenter);
    auto* message = new QLabel(emptyMessage, empty);
    message->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(message, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    // The list is page 0 and the empty message page 1; render() and emptyTitle() rely on these
    // positions.
    p.stack->addWidget(listPage);
    p.stack->addWidget(empty);
    return p.stack;
}

// The two row models are different template types, so both sides are cast to their common base to
// give the conditional one type.
const PagedListModel& InventoryLossScreen::model(Tab tab) const {
    return tab == expiredTab ? static_cast<const PagedListModel&>(*m_expired.rows)
                             : static_cast<const PagedListModel&>(*m_history.rows);
}

const InventoryLossScreen::Pages& InventoryLossScreen::pages(Tab tab) const {
    return tab == expiredTab ? static_cast<const Pages&>(m_expired) : static_cast<const Pages&>(m_history);
}

// Valued at cost: 12 units left at a cost price of 50.00 make a potential loss of 600.00.
double InventoryLossScreen::potentialLoss(const ProductBatch& b) { return b.costPrice * b.quantityAvailable; }

QString InventoryLossScreen::money(double value) { return NumberForms::screenMoney(value); }

// ---- loading ----

void InventoryLossScreen::loadInitialData() {
    // Both marks are set before the reloads, so that a page reported while reload() is still
    // running is already counted. The render() clears the figures and shows the busy pane at once.
    m_loading = true;
    m_waiting = 2;
    render();
    // A page still being read for the load before is dropped when it arrives.
    m_expired.rows->reload();
    m_history.rows->reload();
}

// On a full load the first list in takes m_waiting from 2 to 1 and returns without drawing. The
// second takes it to 0, ends the loading state, draws and emits settled(). A page with a later
// offset skips the countdown and is drawn straight away, even while a load is counting.
void InventoryLossScreen::pageIn(int offset) {
    if (offset == 0 && m_waiting > 0) {
        if (--m_waiting > 0) return;
        m_loading = false;
    }
    render();
    Q_EMIT settled();
}

// ---- writing off ----

void InventoryLossScreen::showWriteOffDialog(const ProductBatch& batch) {
    auto* dialog = new WriteOffDialog(batch, this);
    // The dialog deletes itself on closing, so it must not be deleted by hand.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    // The batch is copied into the handler, because `batch` may refer to a row of the list, and a
    // reload can replace that row while the dialog is still open.
    connect(dialog, &WriteOffDialog::confirmed, this,
            [this, batch](int quantity, const QString& reason) { writeOff(batch, quantity, reason); });
    // open() returns at once; the answer arrives later through confirmed.
    dialog->open();
}

// Only m_loading is set here, not m_waiting, so the figures stay as they are while the pane is
// busy. Success starts a full load, whose last first page clears the flag and emits settled().
// After a failure no page is on its way, so the handler has to do both itself.
void InventoryLossScreen::writeOff(const ProductBatch& batch, int quantity, const QString& reason) {
    m_loading = true;
    render();
    BatchExpiryService* batches = &m_context.inventory().batchExpiry();
    // The work gets its own copies of the id, the quantity and the reason, because it can run
    // after this method has returned.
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

// Watches the list for Enter and its viewport for clicks on the write-off buttons. Events that are
// not taken here go on to QWidget, so scrolling and selecting work as usual.
bool InventoryLossScreen::eventFilter(QObject* watched, QEvent* event) {
    PagedListView* view = m_expired.view;
    if (watched == view && event->type() == QEvent::KeyPress) {
        // The main Enter writes off the highlighted batch, as its button does.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return && view->currentRow() >= 0) {
            showWriteOffDialog(m_expired.rows->at(view->currentRow()));
            return true;
        }
    } else if (view && watched == view->viewport()) {
        // The button is the card's own control: a click on it is taken on its release over it and
        // never reaches the list.
        const painted::ControlClick click =
            painted::filterControlClick(event, m_pressedWriteOff, [this, view](const QPoint& pos, bool take) {
                // Gives the row whose button lies under `pos`, or -1 when there is no card or no
                // button there. With `take` set it also opens the dialog for that row.
                const QModelIndex at = view->indexAt(pos);
                if (!at.isValid() || ActionCardDelegate::actionAt(view->visualRect(at), at, view->font(), pos) < 0)
                    return -1;
                if (take) showWriteOffDialog(m_expired.rows->at(at.row()));
                return at.row();
            });
        if (click.handled) return click.taken;
    }
    return QWidget::eventFilter(watched, event);
}

// Walks through the steps of recording a loss: pick a product in the search page, read its
// batches, pick one in the sheet, then confirm in the same dialog that the cards use. Each step
// starts from the callback of the one before, so the method itself returns right after the page is
// pushed.
void InventoryLossScreen::startLossEntry() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // The search page can answer after this screen is gone. The guarded pointer turns null then,
    // and the callback stops.
    QPointer<InventoryLossScreen> self(this);
    auto* page = new LossEntrySearchDelegate(m_context.inventory().products(), m_context.terminology());
    router->pushScreen(page, [self](std::optional<Product> chosen) {
        if (!self || !chosen) return;
        // Copied out because the product is still needed, for the sheet or the message, once the
        // batches have been read.
        const Product product = *chosen;
        BatchExpiryService* batches = &self->m_context.inventory().batchExpiry();
        runAsync(
            self.data(), [batches, id = product.productId] { return batches->getBatchesForProduct(id); },
            [self, product](AsyncResult<std::vector<ProductBatch>> r) {
                // If the user has gone elsewhere while the batches were read, the answer is
                // dropped, so that no sheet or message turns up over another page.
                if (!self->isVisible()) return;
                if (!r.ok())
                    SnackBar::showError(self, r.message());
                else if (r.value->empty())
                    SnackBar::show(self, QStringLiteral("No active stock found for ") + product.name);
                else {
                    // The batches are moved into the sheet, so the result must not be read after
                    // this point.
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
    // While both lists are read again, what they held before is no longer counted.
    static const std::vector<ProductBatch> none;
    const std::vector<ProductBatch>& expired = m_waiting > 0 ? none : expiredBatches();
    // The sum is taken afresh on each call rather than kept up to date, so it cannot drift from
    // the rows as pages arrive. The number of batches comes from the same list.
    double risk = 0;
    for (const ProductBatch& b : expired) risk += potentialLoss(b);
    m_stats[0]->setText(money(risk));
    m_stats[1]->setText(QString::number(expired.size()));
    const bool onExpired = m_tabs->currentIndex() == expiredTab;
    // The buttons need a finished load and at least one row in the tab in front, so an empty table
    // is not offered for export.
    const bool any = m_waiting == 0 && (onExpired ? !expired.empty() : !damageRecords().empty());
    m_bar.excel->setEnabled(any);
    m_bar.pdf->setEnabled(any);
    for (Tab tab : {expiredTab, historyTab}) {
        const Pages& p = pages(tab);
        const int count = cardCount(tab);
        // The small spinner stands for further pages under cards already shown. With no cards yet,
        // the busy pane does that work.
        p.trailing->setVisible(hasMore(tab) && count > 0);
        // The empty page waits until loading is over, or its message would flash up before the
        // first rows arrive.
        p.stack->setCurrentIndex(count == 0 && !m_loading ? 1 : 0);
    }
    if (m_loading)
        m_body->showBusy();
    else
        m_body->showContent();
}

// Gives the delegate the texts and colours of one expired batch, role by role. Roles not listed
// get an invalid QVariant, which tells the view that there is nothing for them.
QVariant InventoryLossScreen::expiredData(const ProductBatch& b, int role) const {
    using D = ActionCardDelegate;
    switch (role) {
    case Qt::DisplayRole: return QStringLiteral("Batch: ") + b.batchNumber;
    case D::DetailRole: return QStringLiteral("Expired on ") + expiryText(b);
    case D::BadgeRole: return QStringLiteral("%1 Units").arg(b.quantityAvailable);
    case D::BadgeColourRole:
    case D::AmountColourRole: return tone::danger;
    case D::AmountCaptionRole: return QStringLiteral("POTENTIAL LOSS");
    case D::AmountRole: return money(potentialLoss(b));
    case D::ActionsRole: return QStringList{QStringLiteral("WRITE OFF")};
    default: return {};
    }
}

// Unlike on the expired cards, the badge holds the reason here and the units move to the caption
// over the amount. No actions are given, so these cards have no button.
QVariant InventoryLossScreen::historyData(const DamageRecord& d, int role) const {
    using D = ActionCardDelegate;
    switch (role) {
    case Qt::DisplayRole: return d.productName;
    case D::DetailRole: return DateForms::day(d.recordedAt);
    case D::BadgeRole: return d.reason.toUpper();
    case D::BadgeColourRole:
    case D::AmountColourRole: return tone::danger;
    case D::AmountCaptionRole: return QStringLiteral("%1 Units").arg(d.quantity);
    // Shown as a negative amount: a recorded loss of 250 is formatted as -250. The export tables
    // keep it positive.
    case D::AmountRole: return money(-d.lossAmount);
    default: return {};
    }
}

QAbstractScrollArea* InventoryLossScreen::scrollArea(Tab tab) const { return pages(tab).view; }

// isHidden() looks at the spinner's own state. isVisible() would also be false whenever the tab or
// the whole screen is not showing.
bool InventoryLossScreen::showsTrailingRow(Tab tab) const { return !pages(tab).trailing->isHidden(); }

// Looks up the role behind a label and reads the text from the model, as the delegate would. The
// same label can mean different roles: "units" is the badge on an expired card but the amount
// caption in the history. An unknown label or an index out of range gives an empty text.
QString InventoryLossScreen::cardText(Tab tab, int index, const QString& label) const {
    using D = ActionCardDelegate;
    static const std::map<QString, int> expiredParts{{QStringLiteral("heading"), Qt::DisplayRole},
                                                     {QStringLiteral("expiry"), D::DetailRole},
                                                     {QStringLiteral("units"), D::BadgeRole},
                                                     {QStringLiteral("loss"), D::AmountRole}};
    static const std::map<QString, int> historyParts{{QStringLiteral("heading"), Qt::DisplayRole},
                                                     {QStringLiteral("date"), D::DetailRole},
                                                     {QStringLiteral("reason"), D::BadgeRole},
                                                     {QStringLiteral("units"), D::AmountCaptionRole},
                                                     {QStringLiteral("loss"), D::AmountRole}};
    const std::map<QString, int>& parts = tab == expiredTab ? expiredParts : historyParts;
    const auto part = parts.find(label);
    if (part == parts.end() || index < 0 || index >= cardCount(tab)) return {};
    return model(tab).index(index).data(part->second).toString();
}

// Gives the title only while the empty page is the current one, and an empty text while the list
// is.
QString InventoryLossScreen::emptyTitle(Tab tab) const {
    const Pages& p = pages(tab);
    return p.stack->currentIndex() == 1 ? p.emptyTitle->text() : QString();
}

// The rectangle is in the coordinates of the list's viewport and moves as the list scrolls.
// Write-off is the only action an expired card has, so the first button is the right one.
QRect InventoryLossScreen::writeOffRect(int index) const {
    if (index < 0 || index >= cardCount(expiredTab)) return {};
    const QModelIndex at = m_expired.rows->index(index);
    const std::vector<QRect> buttons =
        ActionCardDelegate::actionRects(m_expired.view->visualRect(at), at, m_expired.view->font());
    return buttons.empty() ? QRect() : buttons.front();
}

// The index must be 0 for the potential loss or 1 for the number of batches; it is not checked.
QString InventoryLossScreen::statValue(int index) const { return m_stats[index]->text(); }
WriteOffDialog* InventoryLossScreen::writeOffDialog() const { return m_dialog.data(); }
LossBatchSheet* InventoryLossScreen::batchSheet() const { return m_sheet.data(); }

// ---- exports ----

catalogue::PdfTable InventoryLossScreen::expiredPdfTable() const {
    catalogue::PdfTable t;
    t.title = QStringLiteral("Expired Batches");
    t.headers = {"Product ID", "Batch No", "Expiry Date", "Qty", "Loss (Rs.)"};
    // One relative width for each header, in the same order. A column added to the headers needs a
    // width here and a cell in each row below.
    t.columnWidths = {1.5, 1.2, 1.2, 0.6, 1.0};
    double sum = 0;
    for (const ProductBatch& b : expiredBatches()) {
        sum += potentialLoss(b);
        t.rows.push_back({b.productId, b.batchNumber, expiryText(b), QString::number(b.quantityAvailable),
                          QStringLiteral("Rs. ") + plain(potentialLoss(b))});
    }
    // Two batches worth 600 and 150.5 give "Expired Batches: 2  |  Potential Loss: Rs. 750.50".
    t.footer = QStringLiteral("Expired Batches: %1  |  Potential Loss: Rs. %2").arg(t.rows.size()).arg(plain(sum));
    return t;
}

// Quantities and prices go in as numbers rather than as the texts the PDF gets, so the worksheet
// can calculate with them. It also has the cost price and the status, which the PDF leaves out.
catalogue::WorkbookTable InventoryLossScreen::expiredWorkbookTable() const {
    catalogue::WorkbookTable t;
    t.title = QStringLiteral("Expired Batches");
    t.headers = {"Product ID",           "Batch No", "Expiry Date", "Qty Available", "Cost Price (Rs.)",
                 "Potential Loss (Rs.)", "Status"};
    for (const ProductBatch& b : expiredBatches())
        t.rows.push_back({b.productId, b.batchNumber, expiryText(b), qint64(b.quantityAvailable), b.costPrice,
                          potentialLoss(b), b.status});
    // Taken from the PDF table, so both exports end in the same count and total.
    t.summaryLine = expiredPdfTable().footer;
    return t;
}

catalogue::PdfTable InventoryLossScreen::lossPdfTable() const {
    catalogue::PdfTable t;
    t.title = QStringLiteral("Damage Loss Records");
    t.headers = {"Product Name", "Batch No", "Qty", "Loss (Rs.)", "Reason", "Date"};
    t.columnWidths = {1.8, 1.0, 0.5, 1.0, 1.5, 1.0};
    double sum = 0;
    for (const DamageRecord& d : damageRecords()) {
        // Adds up the amounts stored with the records, while the expired table works its loss out
        // from cost price and quantity.
        sum += d.lossAmount;
        t.rows.push_back({d.productName, d.batchNumber, QString::number(d.quantity),
                          QStringLiteral("Rs. ") + plain(d.lossAmount), d.reason, DateForms::day(d.recordedAt)});
    }
    t.footer = QStringLiteral("Records: %1  |  Total Loss: Rs. %2").arg(t.rows.size()).arg(plain(sum));
    return t;
}

// Adds to the PDF's columns who recorded the loss, and keeps the quantity and the amount as
// numbers.
catalogue::WorkbookTable InventoryLossScreen::lossWorkbookTable() const {
    catalogue::WorkbookTable t;
    t.title = QStringLiteral("Damage Loss Records");
    t.headers = {"Product Name", "Batch No", "Qty Lost", "Loss Amount (Rs.)", "Reason", "Recorded By", "Date"};
    for (const DamageRecord& d : damageRecords())
        t.rows.push_back({d.productName, d.batchNumber, qint64(d.quantity), d.lossAmount, d.reason, d.recordedBy,
                          DateForms::day(d.recordedAt)});
    t.summaryLine = lossPdfTable().footer;
    return t;
}

// Exports the rows of the tab in front. render() already disables the buttons when there are none,
// and the check here repeats that rule for any other way in. The empty callback means that nothing
// runs on this screen when the export ends.
void InventoryLossScreen::exportCurrent(bool excel) {
    const bool onExpired = m_tabs->currentIndex() == expiredTab;
    if (onExpired ? expiredBatches().empty() : damageRecords().empty()) return;
    if (excel)
        catalogue::exportTable(this, m_context, onExpired ? expiredWorkbookTable() : lossWorkbookTable(), {});
    else
        catalogue::exportTable(this, m_context, onExpired ? expiredPdfTable() : lossPdfTable(), {});
}
