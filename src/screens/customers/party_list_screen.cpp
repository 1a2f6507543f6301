/*
 * Shows one side's parties, customers or suppliers, as a searchable list of cards read page by
 * page, with figures above it and buttons to add, edit, delete and export. What differs between
 * the two sides sits in a PartyListKind, filled from a table of paired words and a few choices of
 * colour and page size. The constructor checks the view right first and builds either a denial
 * page or the list. From then on the paged model drives the screen: its signals lead to showList,
 * which works out the figures, button states and visible page afresh from the model's rows. A
 * saved form or a finished delete comes back through loadInitial, which makes the model read
 * again.
 */
#include "screens/customers/party_list_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "config/app_router.h"
#include "screens/purchasing/purchasing_routes.h"
#include "screens/customers/customers_routes.h"
#include "models/party.h"
#include "providers/app_context.h"
#include "services/documents/workbook.h"
#include "services/session/auth_service.h"
#include "utils/number_forms.h"
#include "utils/paired_texts.h"
#include "widgets/access_denied_page.h"
#include "widgets/app_theme.h"
#include "widgets/busy_spinner.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/export_helper.h"
#include "widgets/loading_pane.h"
#include "widgets/paged_list_view.h"
#include "widgets/plain_label.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/stat_tile.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace {

// Summed in paise, so a long list adds up to what its cards show.
double balanceOf(const std::vector<PartyListRow>& rows) {
    qint64 paise = 0;
    // Each balance is rounded to whole paise before it is added: 10.10 and 20.20 become 1010 and
    // 2020, and the 3030 paise come back as 30.3. Adding the doubles directly would let their
    // small binary errors gather over a long list. No rows give 0.
    for (const PartyListRow& r : rows) paise += std::llround(r.outstandingBalance * 100);
    return double(paise) / 100;
}

QString status(const PartyListRow& r) { return r.isActive ? QStringLiteral("Active") : QStringLiteral("Inactive"); }

// The two lists side by side: customers, then suppliers.
const PairedText<PartyListKind> kWords[] = {
    {&PartyListKind::objectName, "CustomersScreen", "SuppliersScreen"},
    {&PartyListKind::viewRight, "customer_view", "supplier_view"},
    {&PartyListKind::createRight, "customer_create", "supplier_create"},
    {&PartyListKind::editRight, "customer_edit", "supplier_edit"},
    {&PartyListKind::deleteRight, "customer_delete", "supplier_delete"},
    {&PartyListKind::title, "Customer Management", "Supplier Management"},
    {&PartyListKind::excelText, "▦", "Excel"},
    {&PartyListKind::refreshText, "⟳", "Refresh"},
    {&PartyListKind::totalLabel, "Total Customers", "Total Suppliers"},
    {&PartyListKind::totalIcon, "👥", "🏢"},
    {&PartyListKind::activeLabel, "Active Accounts", "Active Vendors"},
    {&PartyListKind::balanceLabel, "Outstanding Balance", "Total Payable"},
    {&PartyListKind::cardBalance, "OUTSTANDING", "PAYABLE"},
    {&PartyListKind::searchHint, "Search by name, phone, or GST...", "Search by business name, phone, or GST..."},
    {&PartyListKind::emptyIcon, "👥", ""},
    {&PartyListKind::emptyTitle, "No Customers Found", "No Suppliers Found"},
    {&PartyListKind::emptyText, "Start by adding your first customer to manage their records.",
     "Start by adding your first supplier to manage procurement."},
    {&PartyListKind::emptyAdd, "Add Your First Customer", "Add Your First Supplier"},
    {&PartyListKind::addText, "👤+ Add Customer", "Add Supplier"},
    {&PartyListKind::addObjectName, "addCustomer", ""},
    {&PartyListKind::deniedIcon, "🔒", ""},
    {&PartyListKind::deniedText,
     "You do not have the necessary permissions to view or manage customer records. Please contact your "
     "administrator if you believe this is an error.",
     "You do not have the necessary permissions to view or manage supplier records."},
    {&PartyListKind::deleteTitle, "Delete Customer", "Delete Supplier"},
    {&PartyListKind::deletedText, "Customer deleted successfully", "Supplier deleted successfully"},
    {&PartyListKind::exportTitle, "Customer List", "Supplier List"},
    {&PartyListKind::excelSummary, "Total: %1  |  Outstanding: Rs. %2", "Total: %1  |  Total Payable: Rs. %2"},
    {&PartyListKind::pdfFooter, "Total Customers: %1  |  Total Outstanding: Rs. %2",
     "Total Suppliers: %1  |  Total Payable: Rs. %2"},
    {&PartyListKind::loadFailureLog, "Error fetching customers: ", "Error fetching suppliers: "},
    {&PartyListKind::cardName, "customerCard", "supplierCard"},
    {&PartyListKind::editText, "✎", "Edit"},
    {&PartyListKind::deleteText, "🗑", "Delete"},
    {&PartyListKind::addPath, "/customers/add", "/suppliers/add"},
    {&PartyListKind::editPath, "/customers/edit", "/suppliers/add"},
    {&PartyListKind::detailPath, "/customers/detail", ""},
};

} // namespace

// Neither fetch nor remove is set here. The caller has to add them before handing the kind to the
// screen, since buildCards copies fetch while the constructor runs and confirmDelete copies remove
// later.
PartyListKind PartyListKind::of(PartySide side) {
    const bool customers = side == PartySide::customers;
    PartyListKind kind;
    // An empty word in the table switches something off: the suppliers' empty detailPath sends
    // openParty on to the edit form, and their empty emptyIcon leaves that label out of the empty
    // page.
    applyPairedTexts(kind, kWords, customers);
    kind.accent = customers ? tone::action : tone::success;
    kind.settled = customers ? tone::teal : tone::success;
    kind.settledBorder = customers ? tone::accentSoft : tone::line;
    kind.badgeBackground = customers ? tone::accentTint : tone::indigoTint;
    // Handed to the paged model in buildCards as the size of one page.
    kind.pageSize = customers ? 20 : 50;
    // The customers' workbook carries their credit limits, and their list says why a load failed.
    kind.exportsCreditLimit = customers;
    kind.saysWhyALoadFailed = customers;
    return kind;
}

PartyListScreen::PartyListScreen(AppContext& context, PartyListKind kind, QWidget* parent)
    : QWidget(parent), m_context(context), m_kind(std::move(kind)) {
    setObjectName(m_kind.objectName);
    AuthService& auth = context.auth();
    // Leaving here means that no model, list, tiles or export buttons are made. That is why the
    // accessors, loadInitial, resizeEvent and buttonRect test their pointer before using it; a new
    // method that can be called on a denied screen needs the same test.
    if (!auth.hasPermission(m_kind.viewRight)) {
        buildDenied();
        return;
    }
    // The rights are read once, while the screen is built. A right granted or taken away later
    // shows only on a newly built screen.
    m_canCreate = auth.hasPermission(m_kind.createRight);
    m_canEdit = auth.hasPermission(m_kind.editRight);
    m_canDelete = auth.hasPermission(m_kind.deleteRight);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 10);
    auto* title = plainLabel(m_kind.title, this, Role::title);
    bar->addWidget(title);
    bar->addStretch(1);
    m_excel = new QPushButton(m_kind.excelText, this);
    m_excel->setToolTip(QStringLiteral("Export Excel"));
    m_pdf = new QPushButton(QStringLiteral("PDF"), this);
    m_pdf->setObjectName(QStringLiteral("pdf"));
    m_pdf->setToolTip(QStringLiteral("Export PDF"));
    auto* refresh = new QPushButton(m_kind.refreshText, this);
    refresh->setToolTip(QStringLiteral("Refresh List"));
    for (QPushButton* b : {m_excel, m_pdf, refresh}) bar->addWidget(b);
    connect(m_excel, &QPushButton::clicked, this, &PartyListScreen::exportExcel);
    connect(m_pdf, &QPushButton::clicked, this, &PartyListScreen::exportPdf);
    connect(refresh, &QPushButton::clicked, this, &PartyListScreen::loadInitial);
    outer->addLayout(bar);

    auto* body = new QWidget(this);
    // Makes the model and connects its signals, so it has to come before the loadInitial call at
    // the end, which would otherwise find no model and do nothing.
    buildBody(body);
    outer->addWidget(body, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    m_add = new QPushButton(m_kind.addText, this);
    // The suppliers' table entry is empty, so their button keeps no object name.
    if (!m_kind.addObjectName.isEmpty()) m_add->setObjectName(m_kind.addObjectName);
    m_add->setVisible(m_canCreate);
    footer->addWidget(m_add);
    footer->setContentsMargins(16, 0, 16, 16);
    outer->addLayout(footer);
    // The empty party tells openRoute that a new one is to be entered, so it chooses the route by
    // path alone.
    connect(m_add, &QPushButton::clicked, this, [this] { openRoute(m_kind.addPath, {}); });

    // Comes last because the model's signals end in showList, which writes to the tiles, the
    // export buttons and the spinner without testing whether they exist.
    loadInitial();
}

// The order inside matters: buildCards uses m_content as the list's parent and m_search as its
// search field, so both are made before it, and the connections to m_model at the end need the
// model that buildCards makes.
void PartyListScreen::buildBody(QWidget* body) {
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 0);
    auto* stats = new QHBoxLayout;
    m_total = new StatTile(m_kind.totalLabel, body);
    m_active = new StatTile(m_kind.activeLabel, body);
    m_active->setObjectName(QStringLiteral("activeTile"));
    m_balance = new StatTile(m_kind.balanceLabel, body);
    // The tiles stay without figures here; showList fills them whenever the model reports
    // something.
    for (StatTile* t : {m_total, m_active, m_balance}) stats->addWidget(t);
    column->addLayout(stats);

    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit(body);
    m_search->setPlaceholderText(m_kind.searchHint);
    auto* clear = new QPushButton(QStringLiteral("✕"), body);
    clear->setToolTip(QStringLiteral("Clear"));
    clear->hide();
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(clear);
    column->addLayout(searchRow);

    m_content = new LoadingPane(body);
    m_content->setBusySpinner(m_kind.accent);
    buildCards();
    m_content->setContent(m_list);
    auto* empty = new QWidget;
    auto* emptyLayout = new QVBoxLayout(empty);
    if (!m_kind.emptyIcon.isEmpty()) emptyLayout->addWidget(new QLabel(m_kind.emptyIcon, empty), 0, Qt::AlignHCenter);
    m_emptyTitle = plainLabel(m_kind.emptyTitle, empty, Role::emptyState);
    emptyLayout->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(new QLabel(m_kind.emptyText, empty), 0, Qt::AlignHCenter);
    auto* emptyAdd = new QPushButton(m_kind.emptyAdd, empty);
    emptyAdd->setObjectName(QStringLiteral("emptyAdd"));
    emptyAdd->setVisible(m_canCreate);
    connect(emptyAdd, &QPushButton::clicked, this, [this] { openRoute(m_kind.addPath, {}); });
    emptyLayout->addWidget(emptyAdd, 0, Qt::AlignHCenter);
    m_content->setEmptyPage(empty);
    column->addWidget(m_content, 1);
    m_moreSpinner = new BusySpinner(m_kind.accent, 24, body);
    m_moreSpinner->hide();
    column->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);

    // The button is both the receiver and what the lambda captures, so the connection ends with
    // the button and the pointer cannot outlive it.
    connect(m_search, &QLineEdit::textChanged, clear, [clear](const QString& t) { clear->setVisible(!t.isEmpty()); });
    connect(clear, &QPushButton::clicked, this, [this] {
        // Clearing the field emits textChanged, which hides this button again through the
        // connection above.
        m_search->clear();
        loadInitial();
    });
    connect(m_model, &PagedListModel::readStarted, this, [this] { showList(); });
    // The flag has to fall before showList, which reads it to decide whether a failure's reason
    // may stand in place of the list. A page without rows counts as loaded too, so the empty page
    // can then be shown.
    connect(m_model, &PagedListModel::pageLoaded, this, [this] {
        m_neverLoaded = false;
        showList();
        Q_EMIT loaded();
    });
    connect(m_model, &PagedListModel::loadFailed, this, &PartyListScreen::readFailed);
}

// The cards: the paged model of the parties under the list view, its delegate's buttons answered.
void PartyListScreen::buildCards() {
    // The search text as typed, trimmed: the same parties for "ravi" and "ravi ".
    m_model = new Model([fetch = m_kind.fetch](const QString& query, const PageAfter<PartyListRow>& after,
                                               int limit) { return fetch(query.trimmed(), limit, after.row); },
                        [this](const PartyListRow& row, int role) { return cardData(row, role); }, this,
                        m_kind.pageSize, kSearchDelayMs);
    // Made after the model but connected to it only further down, once the delegate that draws the
    // cards is in place.
    m_list = new PagedListView(m_content, PagedListView::Rules::bounded);
    m_list->setObjectName(m_kind.cardName + QStringLiteral("s"));
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    // The cells follow the width the cards get, which is known once the list is laid out.
    connect(m_list, &PagedListView::viewportResized, this, &PartyListScreen::layoutCards);
    m_cards = new PartyCardDelegate(m_list);
    m_list->setItemDelegate(m_cards);
    m_list->setModel(m_model);
    m_list->setSearchField(m_search);
    // A click on a card's edit or delete button can reach the list as a choice of that card as
    // well. When the delegate says the click was a button's, the party is not opened, so one click
    // does not start two actions.
    connect(m_list, &PagedListView::chosen, this, [this](int row) {
        if (!m_cards->takeButtonClick()) openParty(row);
    });
    // Anything other than edit is taken as delete, so a third kind of button would need its own
    // branch here.
    connect(m_cards, &PartyCardDelegate::buttonPressed, this, [this](int row, PartyCardDelegate::Button button) {
        if (button == PartyCardDelegate::Button::edit)
            editParty(row);
        else
            confirmDelete(row);
    });
}

void PartyListScreen::buildDenied() {
    QVBoxLayout* layout = layOutAccessDenied(this, m_kind.deniedText, m_kind.deniedIcon);
    auto* back = new QPushButton(QStringLiteral("Go Back"), this);
    back->setObjectName(QStringLiteral("goBack"));
    connect(back, &QPushButton::clicked, this, [this] {
        // The router is looked up at the click and not while the page is built, when the screen
        // need not have its place under a router yet. Without one the button does nothing.
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    // Goes in before the layout's last item, which stays last: with four items the button takes
    // index 3 and the old fourth moves to index 4.
    layout->insertWidget(layout->count() - 1, back, 0, Qt::AlignHCenter);
}

// ---- loading ----

const std::vector<PartyListRow>& PartyListScreen::rows() const {
    // The method returns a reference, so a denied screen needs a list that outlives the call; this
    // one is shared and stays empty.
    static const std::vector<PartyListRow> none;
    return m_model ? m_model->rows() : none;
}
bool PartyListScreen::isLoading() const { return m_model && m_model->isLoadingFirst(); }
bool PartyListScreen::isLoadingMore() const { return m_model && m_model->isLoadingMore(); }
// A screen without a model answers false, the same as a list that has been read to its end.
bool PartyListScreen::hasMore() const { return m_model && !m_model->isComplete(); }
int PartyListScreen::requestCount() const { return m_model ? m_model->readCount() : 0; }
QAbstractScrollArea* PartyListScreen::scrollArea() const { return m_list; }

// Reads the list again from the start. The refresh and clear buttons, a form closed with a saved
// party and a finished delete come through here; on a denied screen it does nothing.
void PartyListScreen::loadInitial() {
    if (m_model) m_model->reload();
}

void PartyListScreen::readFailed(const QString& message) {
    // The reason is logged for both sides, while only the kind with saysWhyALoadFailed, the
    // customers, also puts it on screen.
    qDebug().noquote() << m_kind.loadFailureLog + message;
    if (m_kind.saysWhyALoadFailed) {
        // What was shown stays shown; a list never read says why instead of "none".
        SnackBar::showError(this, message);
    }
    // Still needed after a failure, because it takes the busy state and the small spinner away.
    // m_neverLoaded is left as it was, so a failed first read is still known as one.
    showList();
    // Emitted here as well as after a good page, so a listener learns that a read has ended, not
    // that it succeeded.
    Q_EMIT loaded();
}

// ---- showing ----

int PartyListScreen::columns() const { return Responsive::cardColumns(this); }

// Gives the words standing in place of the cards: the empty page's title in that state, otherwise
// whatever failure text the pane holds. A denied screen has no pane and gives an empty string.
QString PartyListScreen::contentText() const {
    if (!m_content) return {};
    return m_content->state() == LoadingPane::State::empty ? m_emptyTitle->text() : m_content->failureText();
}

// Counts and sums the rows the model holds at the moment, so the figures grow as further pages
// arrive. It keeps nothing between calls and can be run again at any time once the body is built.
void PartyListScreen::showList() {
    const std::vector<PartyListRow>& shown = rows();
    const int active = int(std::count_if(shown.begin(), shown.end(), [](const PartyListRow& r) { return r.isActive; }));
    const double owed = balanceOf(shown);
    m_total->setContent(m_kind.totalIcon, m_kind.accent, QString::number(shown.size()), tone::inkStrong);
    m_active->setContent(QStringLiteral("✓"), m_kind.settled, QString::number(active), tone::inkStrong);
    // Only a sum above zero is coloured as a debt; zero and a balance in the party's favour keep
    // the plain ink.
    m_balance->setContent(QStringLiteral("₹"), tone::danger, NumberForms::screenMoney(owed),
                          owed > 0 ? tone::danger : tone::inkStrong);
    // There is nothing to export from an empty list. Both export methods test for this again, so
    // they do not depend on the button's state.
    m_excel->setEnabled(!shown.empty());
    m_pdf->setEnabled(!shown.empty());
    m_moreSpinner->setVisible(isLoadingMore());
    layoutCards();
    // A first load that failed shows neither cards nor the empty page: nothing is known yet.
    const bool saysWhy = m_neverLoaded && m_kind.saysWhyALoadFailed;
    // The reason is passed on only while no page has ever loaded and the kind asks for it. If a
    // customers' first read fails, the pane gets no rows and the model's message; if a later
    // refresh fails, it gets an empty string and the rows decide what is shown.
    m_content->showRows(isLoading(), !shown.empty(), saysWhy ? m_model->failure() : QString());
}

void PartyListScreen::layoutCards() {
    // One pixel less than an even share keeps a full row from wrapping early: a viewport 1000 wide
    // with 3 columns gives 333 - 1 = 332, and three cards take 996. The lower bound of 1 keeps the
    // width positive while the viewport is still tiny or not laid out.
    const int width = std::max(1, m_list->viewport()->width() / columns() - 1);
    // Laying out the cards can resize the viewport, for instance when a scroll bar appears, and
    // that signal leads back here. Stopping at an unchanged width ends the circle and spares
    // needless layouts.
    if (width == m_cards->cellWidth()) return;
    // The width has to be set before the layout runs, as the list asks its delegate for the size
    // of the cells.
    m_cards->setCellWidth(width);
    m_list->doItemsLayout();
}

void PartyListScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The column count is taken from the screen itself, so its own resizing is followed as well as
    // the viewport's. The test covers the denial page, which has no list.
    if (m_list) layoutCards();
}

// Answers the model's question for one card's value under a role. Colours and words come from the
// kind, so the delegate needs to know nothing of customers or suppliers.
QVariant PartyListScreen::cardData(const PartyListRow& r, int role) const {
    // Strictly above zero, as in the balance tile: a settled or overpaid party gets the settled
    // colours.
    const bool owes = r.outstandingBalance > 0;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return r.name;
    // A party named "ravi" shows R; a nameless one shows a question mark instead of a blank.
    case PartyCardDelegate::InitialRole: return r.name.isEmpty() ? QStringLiteral("?") : r.name.left(1).toUpper();
    case PartyCardDelegate::BadgeFillRole: return m_kind.badgeBackground;
    case PartyCardDelegate::OutlineRole: return owes ? tone::dangerSoft : m_kind.settledBorder;
    case PartyCardDelegate::PhoneRole: return QStringLiteral("☎ ") + r.phone.value_or(QStringLiteral("No Phone"));
    case PartyCardDelegate::StatusRole: return r.isActive ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE");
    case PartyCardDelegate::ActiveRole: return r.isActive;
    case PartyCardDelegate::CaptionRole: return m_kind.cardBalance;
    case PartyCardDelegate::BalanceRole: return NumberForms::screenMoney(r.outstandingBalance);
    case PartyCardDelegate::BalanceColourRole: return owes ? tone::danger : m_kind.settled;
    // Without the right the card gets an empty text. editParty and confirmDelete check the right
    // again on their own, so the card's look does not decide what is allowed.
    case PartyCardDelegate::EditRole: return m_canEdit ? m_kind.editText : QString();
    case PartyCardDelegate::DeleteRole: return m_canDelete ? m_kind.deleteText : QString();
    default: return {};
    }
}

QRect PartyListScreen::buttonRect(int index, PartyCardDelegate::Button button) const {
    // A denied screen or an index outside the loaded rows gives a null rectangle.
    if (!m_model || index < 0 || index >= m_model->rowCount()) return {};
    const QModelIndex at = m_model->index(index, 0);
    // visualRect is in the viewport's coordinates, so it moves as the list scrolls and the result
    // holds only until the next scroll or layout.
    return PartyCardDelegate::buttonRect(m_list->visualRect(at), at, button, m_list->font());
}

// ---- actions ----

void PartyListScreen::openParty(int index) {
    // Suppliers have no detail route, so choosing one goes straight to the edit form, and only for
    // a user who holds the edit right, as editParty checks it.
    if (m_kind.detailPath.isEmpty()) return editParty(index);
    if (index < 0 || index >= int(rows().size())) return;
    openRoute(m_kind.detailPath, rows()[size_t(index)].party);
}

void PartyListScreen::editParty(int index) {
    // The index comes from a click and the rows may have been replaced since, so it is checked
    // against the list as it is now.
    if (!m_canEdit || index < 0 || index >= int(rows().size())) return;
    openRoute(m_kind.editPath, rows()[size_t(index)].party);
}

void PartyListScreen::openRoute(const QString& path, const std::any& party) {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // A party opens on its side's route, with the argument that route's key names. Only a screen
    // that closes with a result changed something worth reloading for.
    QPointer<PartyListScreen> self(this);
    // The form may close after this screen is gone, so the callback holds a guarded pointer and
    // tests it first. An empty result means the form was left without saving, and the list stays
    // as it is.
    const auto customerSaved = [self](std::optional<Customer> saved) {
        if (self && saved) self->loadInitial();
    };
    const auto supplierSaved = [self](std::optional<Supplier> saved) {
        if (self && saved) self->loadInitial();
    };
    // The pointer form of any_cast gives null for another type or an empty value instead of
    // throwing. An empty party therefore falls through both casts to the branches that go by path.
    if (const auto* customer = std::any_cast<Customer>(&party)) {
        // The detail page is pushed without a callback, so coming back from it does not reload the
        // list; the edit form reloads it when it closes with a customer.
        if (path == kCustomerDetailRoute.path)
            router->push(kCustomerDetailRoute, *customer);
        else
            router->push(kEditCustomerRoute, *customer, customerSaved);
    } else if (const auto* supplier = std::any_cast<Supplier>(&party)) {
        // The path is not looked at here: suppliers are added and edited on the same route, and
        // the supplier passed along is what makes it an edit.
        router->push(kSupplierFormRoute, *supplier, supplierSaved);
    } else if (path == kAddCustomerRoute.path) {
        router->push(kAddCustomerRoute, customerSaved);
    } else if (path == kSupplierFormRoute.path) {
        router->push(kSupplierFormRoute, supplierSaved);
    } else {
        // Reached with no party and a path that is neither side's add route; no result is waited
        // for.
        router->push(path);
    }
}

void PartyListScreen::confirmDelete(int index) {
    if (!m_canDelete || index < 0 || index >= int(rows().size())) return;
    // A copy, not a reference: the list can be read again while the question is open, and then the
    // index could stand for another party and a reference would dangle.
    const PartyListRow row = rows()[size_t(index)];
    ConfirmationDialog::Options ask;
    ask.title = m_kind.deleteTitle;
    ask.message = QStringLiteral("Are you sure you want to delete \"%1\"? This action cannot be undone.").arg(row.name);
    ask.confirmLabel = QStringLiteral("Delete");
    ask.variant = ConfirmDialogVariant::danger;
    if (!ConfirmationDialog::show(this, ask)) return;
    // The task gets its own copies of the call and the id instead of the screen, so it touches
    // none of the screen's members while it runs. Only the second lambda, which handles the
    // result, uses the screen.
    const auto remove = m_kind.remove;
    const qint64 rowId = row.id;
    runAsync(
        this, [remove, rowId] { remove(rowId); },
        [this](AsyncResult<void> result) {
            // After a failure the list stays as it was and the reason is shown; nothing was taken
            // off the list beforehand, so nothing has to be put back.
            if (!result.ok()) {
                qDebug().noquote() << objectName() + QStringLiteral(": ✗ delete failed: ") + result.message();
                SnackBar::showError(this, result.message());
                return;
            }
            // The card disappears through a fresh read, which also brings the count and the
            // balance up to date.
            loadInitial();
            SnackBar::show(this, m_kind.deletedText, SnackBar::Kind::error);
        });
}

void PartyListScreen::exportExcel() {
    if (this->rows().empty()) return;
    // This local hides the method of the same name, which is why the method is called through
    // this-> in the rest of the function.
    std::vector<WorkbookRow> rows;
    for (const PartyListRow& r : this->rows()) {
        WorkbookRow row{r.name,
                        r.phone.value_or(QString()),
                        r.email.value_or(QString()),
                        r.gstNumber.value_or(QString()),
                        r.city.value_or(QString()),
                        r.state.value_or(QString()),
                        r.creditLimit,
                        r.outstandingBalance,
                        status(r)};
        // Index 6 is the credit limit, counted from the name at 0. Suppliers' rows drop from nine
        // cells to eight, matching the heading left out below; a cell added before it shifts this
        // index.
        if (!m_kind.exportsCreditLimit) row.erase(row.begin() + 6);
        rows.push_back(std::move(row));
    }
    QStringList headers{QStringLiteral("Name"),   QStringLiteral("Phone"), QStringLiteral("Email"),
                        QStringLiteral("GST No"), QStringLiteral("City"),  QStringLiteral("State")};
    // Has to go in between State and Outstanding, the place the credit limit has in the rows, or
    // the headings would stand over the wrong cells.
    if (m_kind.exportsCreditLimit) headers << QStringLiteral("Credit Limit (Rs.)");
    headers << QStringLiteral("Outstanding (Rs.)") << QStringLiteral("Status");
    // Each arg call fills the lowest marker left, so the count goes into %1 and then the sum into
    // %2. The sum comes from balanceOf and so agrees with the balance tile.
    const QString summary = m_kind.excelSummary.arg(this->rows().size()).arg(NumberForms::twoDecimals(balanceOf(this->rows())));
    QPointer<PartyListScreen> self(this);
    // The screen may be closed before the export reports back, so the callback checks the guarded
    // pointer before emitting.
    ExportHelper::exportExcel(this, m_context.exportSources(), m_kind.exportTitle, headers, rows, summary, [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}

// Exports the same loaded rows as the workbook with fewer columns: GST number, state and credit
// limit are left out for both sides, so no column depends on the kind.
void PartyListScreen::exportPdf() {
    if (this->rows().empty()) return;
    std::vector<QStringList> rows;
    for (const PartyListRow& r : this->rows())
        rows.push_back({r.name, r.phone.value_or(QString()), r.email.value_or(QString()), r.city.value_or(QString()),
                        QStringLiteral("Rs. ") + NumberForms::twoDecimals(r.outstandingBalance), status(r)});
    const QString footer = m_kind.pdfFooter.arg(this->rows().size()).arg(NumberForms::twoDecimals(balanceOf(this->rows())));
    QPointer<PartyListScreen> self(this);
    // The headings, the cells built above and the six figures after the rows follow one column
    // order; a column added to one has to be added to the others at the same place.
    ExportHelper::exportPdf(this, m_context.exportSources(), m_kind.exportTitle,
                            {QStringLiteral("Name"), QStringLiteral("Phone"), QStringLiteral("Email"),
                             QStringLiteral("City"), QStringLiteral("Outstanding (Rs.)"), QStringLiteral("Status")},
                            rows, {1.8, 1.2, 1.8, 1.0, 1.2, 0.8}, QString(), footer, [self] {
                                if (self) Q_EMIT self->exportFinished();
                            });
}
