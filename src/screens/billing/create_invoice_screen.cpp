/*
 * Lays out the billing screen around one cart and redraws it from the cart's state. Buttons hand
 * their work to the cart or to the steps in m_flows, and refresh writes the resulting texts,
 * button states and line cards. The desktop summary and the narrow bottom panel both exist all the
 * time and are both filled by refresh; arrange merely chooses by window width which one is
 * visible. The constructor has to create the cart, the widgets and the step host before its
 * closing refresh and arrange, which use them without null checks.
 */
#include "screens/billing/create_invoice_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "models/bill_figures.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "screens/billing/bill_line_card.h"
#include "widgets/bill_parts.h"
#include "screens/billing/bill_summary_panel.h"
#include "screens/billing/billing_flows.h"
#include "widgets/plain_label.h"
#include "widgets/pressable_frame.h"
#include "services/session/auth_service.h"
#include "services/session/vendor_service.h"
#include "services/shell/terminology_service.h"
#include "widgets/loading_pane.h"
#include "widgets/glyph_icon.h"
#include "widgets/run_async.h"
#include "widgets/scroll_page.h"
#include "widgets/snack_bar.h"
#include "utils/number_forms.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// Shared by the app bar's button and the scan opened at start, so both follow the same permission.
const QString kAiPermission = QStringLiteral("ai_assistant");

} // namespace

// ---- figures ----

const QStringList& CreateInvoiceScreen::paymentModes() {
    // The order matters twice: it is the order of the Ctrl+M cycle, and the chooser's index is
    // used directly as an index into this list. The summary panel picks its icons by these same
    // words, so a mode added only here gets the fallback icon there.
    static const QStringList modes = {QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Card"),
                                      QStringLiteral("Credit")};
    return modes;
}

// The remainder wraps the end round: "Credit" is at 3, and (3 + 1) % 4 gives 0, "Cash". An unknown
// mode has index -1 and so also goes on to "Cash".
QString CreateInvoiceScreen::nextPaymentMode(const QString& mode) {
    const qsizetype i = paymentModes().indexOf(mode);
    return paymentModes()[(i + 1) % paymentModes().size()];
}

// ---- building ----

CreateInvoiceScreen::CreateInvoiceScreen(AppContext& context, Args args, QWidget* parent)
    : QWidget(parent), m_context(context), m_args(std::move(args)) {
    setObjectName(QStringLiteral("CreateInvoiceScreen"));
    setFocusPolicy(Qt::StrongFocus);
    // Made before the rest because the step host and the first refresh both need it.
    // `m_args.invoice` carries the draft to open, if one was given.
    m_cart = context.billing().makeCart(QString(), m_args.invoice, this);
    connect(m_cart, &InvoiceCreationNotifier::stateChanged, this, &CreateInvoiceScreen::onCartChanged);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildAppBar());
    outer->addWidget(BillParts::rule(this));

    m_body = new LoadingPane(this);
    m_body->setBusySpinner(tone::action);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* left = new QWidget(content);
    // The bill's column asks for no width of its own, so the window can be made narrower than the
    // desktop layout in one step, and the layout follows.
    left->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(buildCustomerHeader(left));
    column->addWidget(buildItemsColumn(left), 1);
    column->addWidget(buildBottomPanel(left));
    row->addWidget(left, 1);
    m_summary = new BillSummaryPanel(isEditMode(), content);
    connect(m_summary, &BillSummaryPanel::customerRequested, this, &CreateInvoiceScreen::selectCustomer);
    connect(m_summary, &BillSummaryPanel::paymentModeCycleRequested, this, &CreateInvoiceScreen::cyclePaymentMode);
    // The signal's flag goes unchanged into saveInvoice: true keeps a draft, false finalizes.
    connect(m_summary, &BillSummaryPanel::saveRequested, this, &CreateInvoiceScreen::saveInvoice);
    row->addWidget(m_summary);
    m_body->setContent(content);
    outer->addWidget(m_body, 1);
    // A completed bill waits for the shop's counters to choose their hub (or for its election to
    // settle) before its stock is reserved: the cashier sees why the save takes a moment.
    m_hubWait = new QLabel(kConnectingToCounters, this);
    m_hubWait->setObjectName(QStringLiteral("hubWait"));
    m_hubWait->setAlignment(Qt::AlignCenter);
    theme::setRole(m_hubWait, Role::noticeBox);
    m_hubWait->hide();
    outer->addWidget(m_hubWait);
    // Only set up here, not started. While it runs, each tick asks the billing services again, so
    // the notice appears and goes with the wait, and a tick after the save has ended hides it.
    m_hubWaitPoll = new QTimer(this);
    m_hubWaitPoll->setInterval(150);
    connect(m_hubWaitPoll, &QTimer::timeout, this,
            [this] { m_hubWait->setVisible(m_saving && m_context.billing().billWaitsForHub()); });

    // In no layout, so that it can float over the content; placeFloatingButton sets its size and
    // position by hand.
    m_floatingAdd =
        new QPushButton(QStringLiteral("🛒 Add ") + context.terminology().getString(TermKey::products), this);
    m_floatingAdd->setObjectName(QStringLiteral("floatingAdd"));
    theme::setRole(m_floatingAdd, Role::pillAction, tone::action);
    connect(m_floatingAdd, &QPushButton::clicked, this, &CreateInvoiceScreen::addProduct);

    BillingFlowHost host;
    host.context = &context;
    host.cart = m_cart;
    host.parent = this;
    // The steps keep these callbacks and may call them after a page or look-up has finished. Once
    // the screen is destroyed the pointer is null: clearing the selection does nothing and isShown
    // answers false.
    QPointer<CreateInvoiceScreen> self(this);
    host.clearSelection = [self] {
        if (self) self->setSelectedIndex(-1);
    };
    host.isShown = [self] { return self && self->isVisible(); };
    // Null when no steps were registered, so the pointer has to be tested before a step is called.
    m_flows = makeBillingFlows(host);

    bindShortcuts();
    // Installed on the application, so the filter sees events for widgets outside this screen as
    // well and has to tell which ones concern it.
    qApp->installEventFilter(this);

    // The customers chosen from now on are taxed against the shop's state; the save checks it again.
    VendorService* vendors = &context.vendors();
    // The answer arrives after the screen is built. If the read fails or there is no vendor, the
    // cart's shop state is left as it was.
    runAsync(
        this, [vendors] { return vendors->getCurrentVendor(); },
        [this](AsyncResult<std::optional<Vendor>> shop) {
            if (shop.ok() && *shop.value) m_cart->setShopState((*shop.value)->state);
        });

    // Starts from the lines an opened draft already brings, not from zero.
    m_lineCount = m_cart->state().items.size();
    // refresh goes first, because arrange places the floating button by the bottom panel's height,
    // which depends on the rows refresh shows.
    refresh();
    arrange();
}

// Takes the application-wide filter off before the members are destroyed, so that no event of the
// teardown passes through it.
CreateInvoiceScreen::~CreateInvoiceScreen() { qApp->removeEventFilter(this); }

QWidget* CreateInvoiceScreen::buildAppBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("billAppBar"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 8, 12, 8);
    auto* back = new QPushButton(QStringLiteral("←"), bar);
    back->setObjectName(QStringLiteral("billBack"));
    back->setToolTip(QStringLiteral("Back"));
    back->setFlat(true);
    connect(back, &QPushButton::clicked, this, &CreateInvoiceScreen::goBack);
    layout->addWidget(back);
    layout->addWidget(new QLabel(QStringLiteral("🧾"), bar));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* title = plainLabel(isEditMode() ? QStringLiteral("Edit Transaction") : QStringLiteral("Billing Terminal"),
                             bar, Role::title);
    title->setObjectName(QStringLiteral("billTitle"));
    titles->addWidget(title);
    auto* hint = plainLabel(QStringLiteral("F1 · Add product   F2 · Customer   F6 · Scan"), bar, Role::caption);
    titles->addWidget(hint);
    layout->addLayout(titles);
    layout->addStretch(1);
    // Asked once, while building: without the permission the button does not exist at all, and a
    // permission granted later does not add it to an open screen.
    if (m_context.auth().hasPermission(kAiPermission)) {
        auto* ai = new QPushButton(QStringLiteral("⎙"), bar);
        ai->setObjectName(QStringLiteral("aiScanButton"));
        ai->setToolTip(QStringLiteral("Scan Prescription / List (AI)"));
        connect(ai, &QPushButton::clicked, this, &CreateInvoiceScreen::openAiScan);
        layout->addWidget(ai);
    }
    return bar;
}

// The whole card acts as the F2 key, while the chooser and the buttons placed on it have their own
// actions. The labels are created empty, and refresh fills them.
QWidget* CreateInvoiceScreen::buildCustomerHeader(QWidget* parent) {
    auto* card = new PressableFrame([this] { selectCustomer(); }, parent);
    card->setObjectName(QStringLiteral("customerHeader"));
    theme::setRole(card, Role::card);
    auto* layout = new QHBoxLayout(card);
    m_avatar = plainLabel(QString(), card, Role::headline);
    layout->addWidget(m_avatar);
    auto* lines = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    m_customerName = new QLabel(card);
    m_customerName->setObjectName(QStringLiteral("customerName"));
    // Names are shown as typed; the label's default would interpret text that looks like markup.
    m_customerName->setTextFormat(Qt::PlainText);
    theme::setRole(m_customerName, Role::sectionTitle);
    nameRow->addWidget(m_customerName);
    m_verified = plainLabel(QStringLiteral("✔"), card, Role::toneText, tone::action);
    nameRow->addWidget(m_verified);
    nameRow->addWidget(BillParts::badge(QStringLiteral("F2"), card));
    nameRow->addStretch(1);
    lines->addLayout(nameRow);
    m_customerHint = new QLabel(card);
    m_customerHint->setObjectName(QStringLiteral("customerHint"));
    m_customerHint->setTextFormat(Qt::PlainText);
    theme::setRole(m_customerHint, Role::caption);
    lines->addWidget(m_customerHint);
    layout->addLayout(lines, 1);

    m_modeChooser = new QComboBox(card);
    m_modeChooser->setObjectName(QStringLiteral("paymentModeChooser"));
    m_modeChooser->addItems(paymentModes());
    m_modeChooser->setToolTip(QStringLiteral("Cycle payment mode — Ctrl+M"));
    // activated is sent only for a choice made by the user. refresh sets the index from the cart,
    // and with currentIndexChanged that would write the mode back to the cart it came from.
    connect(m_modeChooser, &QComboBox::activated, this,
            [this](int index) { m_cart->setPaymentMode(paymentModes()[index]); });
    layout->addWidget(m_modeChooser);
    m_walkInButton = new QPushButton(QStringLiteral("🚶"), card);
    m_walkInButton->setObjectName(QStringLiteral("walkInButton"));
    m_walkInButton->setToolTip(QStringLiteral("Walk-in (F5)"));
    // Clicking the button leaves the keyboard focus where it was, so the cashier can go on with
    // the keys.
    m_walkInButton->setFocusPolicy(Qt::NoFocus);
    connect(m_walkInButton, &QPushButton::clicked, this, &CreateInvoiceScreen::walkIn);
    layout->addWidget(m_walkInButton);
    auto* add = new QPushButton(QStringLiteral("👤+"), card);
    add->setObjectName(QStringLiteral("newCustomerButton"));
    add->setToolTip(QStringLiteral("New Customer (F3)"));
    add->setFocusPolicy(Qt::NoFocus);
    connect(add, &QPushButton::clicked, this, &CreateInvoiceScreen::newCustomer);
    layout->addWidget(add);
    return card;
}

// Builds both toolbars, of which arrange shows one, above a single scrolling list that serves all
// layouts.
QWidget* CreateInvoiceScreen::buildItemsColumn(QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 8, 0, 0);

    m_desktopToolbar = new QWidget(column);
    auto* desktop = new QHBoxLayout(m_desktopToolbar);
    desktop->setContentsMargins(0, 0, 0, 0);
    m_desktopItemsTitle = plainLabel(QString(), m_desktopToolbar, Role::strong);
    m_desktopItemsTitle->setObjectName(QStringLiteral("itemsTitle"));
    desktop->addWidget(m_desktopItemsTitle);
    m_selectedChip = plainLabel(QString(), m_desktopToolbar, Role::badge);
    m_selectedChip->setObjectName(QStringLiteral("selectedChip"));
    desktop->addWidget(m_selectedChip);
    desktop->addStretch(1);
    auto* scan = new QPushButton(QStringLiteral("F6 Scan"), m_desktopToolbar);
    scan->setFocusPolicy(Qt::NoFocus);
    connect(scan, &QPushButton::clicked, this, &CreateInvoiceScreen::scanBarcode);
    desktop->addWidget(scan);
    auto* add = new QPushButton(QStringLiteral("F1 · Add Product"), m_desktopToolbar);
    add->setFocusPolicy(Qt::NoFocus);
    connect(add, &QPushButton::clicked, this, &CreateInvoiceScreen::addProduct);
    desktop->addWidget(add);
    layout->addWidget(m_desktopToolbar);

    m_compactToolbar = new QWidget(column);
    auto* compact = new QHBoxLayout(m_compactToolbar);
    compact->setContentsMargins(0, 0, 0, 0);
    m_compactItemsTitle = plainLabel(QString(), m_compactToolbar, Role::strong);
    m_compactItemsTitle->setObjectName(QStringLiteral("compactItemsTitle"));
    compact->addWidget(m_compactItemsTitle);
    compact->addStretch(1);
    auto* compactScan = new QPushButton(QStringLiteral("▦"), m_compactToolbar);
    compactScan->setToolTip(QStringLiteral("Scan Barcode (F6)"));
    connect(compactScan, &QPushButton::clicked, this, &CreateInvoiceScreen::scanBarcode);
    compact->addWidget(compactScan);
    auto* compactAdd = new QPushButton(QStringLiteral("Add"), m_compactToolbar);
    connect(compactAdd, &QPushButton::clicked, this, &CreateInvoiceScreen::addProduct);
    compact->addWidget(compactAdd);
    layout->addWidget(m_compactToolbar);

    auto* scroll = scrollPage(nullptr, column);
    scroll->setFocusPolicy(Qt::NoFocus);
    m_cardsHost = new QWidget(scroll);
    m_cardsLayout = new QVBoxLayout(m_cardsHost);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(6);
    m_emptyState = new QWidget(m_cardsHost);
    m_emptyState->setObjectName(QStringLiteral("emptyCart"));
    auto* empty = new QVBoxLayout(m_emptyState);
    empty->addStretch(1);
    for (const QString& text :
         {QStringLiteral("🛒"), QStringLiteral("Cart is empty"),
          QStringLiteral("Press F1 to search and add products"), QStringLiteral("or F6 to scan a barcode")})
        empty->addWidget(new QLabel(text, m_emptyState), 0, Qt::AlignHCenter);
    empty->addStretch(1);
    // The empty-cart notice and the stretch after it stay in the layout for good. Cards are
    // inserted in front of them, and the stretch keeps a short bill at the top.
    m_cardsLayout->addWidget(m_emptyState, 1);
    m_cardsLayout->addStretch(1);
    scroll->setWidget(m_cardsHost);
    layout->addWidget(scroll, 1);
    return column;
}

QWidget* CreateInvoiceScreen::buildBottomPanel(QWidget* parent) {
    m_bottom = new QFrame(parent);
    m_bottom->setObjectName(QStringLiteral("bottomPanel"));
    auto* layout = new QVBoxLayout(m_bottom);
    layout->setContentsMargins(0, 8, 0, 0);
    // refresh finds these rows by their text, so a label changed here has to be changed there too,
    // or its row stays hidden.
    m_bottomRows.build({QStringLiteral("Discount Saved"), QStringLiteral("GST")}, QStringLiteral("Discount Saved"),
                       m_bottom, layout);
    m_bottomRule = BillParts::rule(m_bottom);
    layout->addWidget(m_bottomRule);
    auto* line = new QHBoxLayout;
    auto* totals = new QVBoxLayout;
    m_bottomCount = new QLabel(m_bottom);
    m_bottomCount->setObjectName(QStringLiteral("bottomCount"));
    totals->addWidget(m_bottomCount);
    m_bottomTotal = plainLabel(QString(), m_bottom, Role::headline);
    m_bottomTotal->setObjectName(QStringLiteral("bottomTotal"));
    totals->addWidget(m_bottomTotal);
    line->addLayout(totals, 1);
    m_compactDraft = new QPushButton(QStringLiteral("Draft"), m_bottom);
    m_compactDraft->setObjectName(QStringLiteral("compactDraft"));
    m_compactDraft->setFocusPolicy(Qt::NoFocus);
    connect(m_compactDraft, &QPushButton::clicked, this, [this] { saveInvoice(true); });
    line->addWidget(m_compactDraft);
    m_compactFinalize = new QPushButton(isEditMode() ? QStringLiteral("Update") : QStringLiteral("Finalize"), m_bottom);
    m_compactFinalize->setObjectName(QStringLiteral("compactFinalize"));
    m_compactFinalize->setIcon(glyphIcon(QStringLiteral("🧾"), tone::inkStrong, 18));
    m_compactFinalize->setFocusPolicy(Qt::NoFocus);
    connect(m_compactFinalize, &QPushButton::clicked, this, [this] { saveInvoice(false); });
    line->addWidget(m_compactFinalize);
    layout->addLayout(line);
    return m_bottom;
}

// ---- what the screen shows ----

void CreateInvoiceScreen::refresh() {
    const InvoiceCreationState& s = m_cart->state();
    const bool walkIn = s.customerId == InvoiceCreationState::kWalkInCustomerId;
    const size_t n = s.items.size();
    const BillTotals totals = s.totals();

    // While the cart loads, only the pane is switched to busy; the widgets below are still filled,
    // so they are current when the content returns.
    s.isLoading ? m_body->showBusy() : m_body->showContent();

    m_avatar->setText(walkIn ? QStringLiteral("🚶") : QStringLiteral("👤"));
    m_customerName->setText(s.customerName);
    m_verified->setVisible(!walkIn);
    m_customerHint->setText(walkIn ? QStringLiteral("Walk-in — F2 to change  ·  F3 new  ·  F5 walk-in")
                                   : QStringLiteral("ID: ") + s.customerId +
                                         QStringLiteral("  ·  F4 edit  ·  F5 walk-in"));
    // A mode missing from the list gives index -1, which leaves the chooser blank instead of
    // showing a wrong mode.
    m_modeChooser->setCurrentIndex(int(paymentModes().indexOf(s.paymentMode)));
    // The walk-in button is greyed while another customer is on the bill.
    theme::setRole(m_walkInButton, Role::secondaryAction, walkIn ? tone::primary : tone::inkFaint);

    m_desktopItemsTitle->setText(n == 0 ? QStringLiteral("Bill Items")
                                        : QStringLiteral("Bill Items  (") + QString::number(n) + u')');
    m_compactItemsTitle->setText(n == 0 ? QStringLiteral("Bill Items")
                                        : QStringLiteral("Bill Items (") + QString::number(n) + u')');
    // The selection is a row number and can point past the end once lines are gone, so it is
    // checked against the count. It starts at zero while the chip counts from one: 2 reads "Item 3
    // selected" and needs at least three lines.
    const bool selected = m_selected >= 0 && size_t(m_selected) < n;
    m_selectedChip->setVisible(selected);
    if (selected)
        m_selectedChip->setText(QStringLiteral("Item ") + QString::number(m_selected + 1) +
                                QStringLiteral(" selected"));

    m_summary->showState(s);

    const Money saving = BillFigures::of(s.items).saving;
    for (const FigureRows::Row& row : m_bottomRows.rows) {
        std::optional<QString> value;
        // What the customer saves against the MRPs, with its tax; the GST is part of the total.
        if (n > 0 && row.label == QStringLiteral("Discount Saved") && saving.paise() > 0)
            value = NumberForms::screenMoney(-saving);
        // A tax of 50 paise reads "₹0.50 incl."; with no lines or no tax the value stays empty and
        // the row is hidden.
        if (n > 0 && row.label == QStringLiteral("GST") && totals.tax().paise() > 0)
            value = NumberForms::screenMoney(totals.tax()) + QStringLiteral(" incl.");
        FigureRows::show(row, value);
    }
    // Asked relative to the panel, because the panel itself is hidden on the desktop layout and
    // plain isVisible would then be false for both rows. The rule appears only when there is at
    // least one row above it.
    const auto shown = [this](const FigureRows::Row& row) { return row.row->isVisibleTo(m_bottom); };
    m_bottomRule->setVisible(std::any_of(m_bottomRows.rows.begin(), m_bottomRows.rows.end(), shown));
    m_bottomCount->setText(BillParts::countText(n));
    m_bottomTotal->setText(BillParts::rupees(totals.total().rupees()));

    // Leaving out m_saving would let a second press start another save while the first is still
    // running.
    const bool canSave = n > 0 && s.canSave() && !m_saving;
    // The buttons of both layouts are set together, so resizing the window can't bring up one with
    // an outdated state.
    for (QPushButton* b : {m_summary->saveDraftButton(), m_compactDraft}) b->setEnabled(canSave);
    // A line at a rate no longer in force may wait in a draft, but no bill is finalized with it.
    const bool canFinalize = canSave && !m_cart->holdsRateNotInForce();
    for (QPushButton* b : {m_summary->finalizeButton(), m_compactFinalize}) b->setEnabled(canFinalize);

    rebuildCards();
}

// Null for any index without a card, including the -1 that stands for no selection.
QFrame* CreateInvoiceScreen::itemCard(int index) const {
    return index >= 0 && size_t(index) < m_cards.size() ? m_cards[size_t(index)] : nullptr;
}

// Replaces all the cards instead of updating them. A refresh can be caused by a click inside a
// card, so the old ones go by deleteLater: deleting a card at once would destroy it while its own
// handler is running.
void CreateInvoiceScreen::rebuildCards() {
    for (QFrame* card : m_cards) card->deleteLater();
    // Deletion waits for the event loop, so the old cards are taken out of the layout now;
    // otherwise they would take up space beside the new ones.
    for (QFrame* card : m_cards) m_cardsLayout->removeWidget(card);
    m_cards.clear();
    const std::vector<InvoiceLineItem>& items = m_cart->state().items;
    m_emptyState->setVisible(items.empty());
    for (size_t i = 0; i < items.size(); ++i) {
        const int index = int(i);
        QFrame* card = new BillLineCard(
            items[i], index, index == m_selected, [this, index] { setSelectedIndex(index); },
            [this, index] { removeLineAt(index); }, m_cardsHost, m_cart->rateNoteOf(items[i]));
        // Inserting at i keeps the bill's order and pushes the fixed items back: with two lines
        // the cards are at 0 and 1, the hidden notice at 2 and the stretch at 3.
        m_cardsLayout->insertWidget(int(i), card);
        m_cards.push_back(card);
    }
}

bool CreateInvoiceScreen::showsBusy() const { return m_body->state() == LoadingPane::State::busy; }

QString CreateInvoiceScreen::breakdownValue(const QString& label) const { return m_summary->breakdownValue(label); }

// Measured against the bottom panel, so the figures can be read on the desktop layout too, where
// that panel is hidden.
QString CreateInvoiceScreen::bottomPanelValue(const QString& label) const {
    return m_bottomRows.value(label, m_bottom);
}

// Chooses by the width of the whole window, not of this widget. Desktop shows the summary and its
// own toolbar; tablet shows the bottom panel, the compact toolbar and the floating button; any
// other layout shows the same without the floating button.
void CreateInvoiceScreen::arrange() {
    m_layout = Responsive::layoutFor(window()->width(), true);
    const bool desktop = m_layout == Responsive::Layout::desktop;
    m_summary->setVisible(desktop);
    m_desktopToolbar->setVisible(desktop);
    m_compactToolbar->setVisible(!desktop);
    m_bottom->setVisible(!desktop);
    m_floatingAdd->setVisible(m_layout == Responsive::Layout::tablet);
    // Comes after the visibility changes, since the position depends on whether the bottom panel
    // is showing.
    placeFloatingButton();
}

void CreateInvoiceScreen::placeFloatingButton() {
    // No layout gives this button a size, so it is fitted to its text before its width and height
    // are used.
    m_floatingAdd->adjustSize();
    const int margin = 20;
    // Over the one-column panel, clear of its buttons.
    const int bottom = m_bottom->isVisibleTo(this) ? m_bottom->height() + margin : margin;
    // On a screen of 800 by 600, with a button of 160 by 40 and a bottom panel 100 high, `bottom`
    // is 120 and the button goes to x = 800 - 160 - 20 = 620 and y = 600 - 40 - 120 = 440.
    m_floatingAdd->move(width() - m_floatingAdd->width() - margin, height() - m_floatingAdd->height() - bottom);
    // Keeps the button above the sibling widgets it overlaps, so that they neither cover it nor
    // take its clicks.
    m_floatingAdd->raise();
}

void CreateInvoiceScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void CreateInvoiceScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Repeated here because the constructor may run before the screen is placed in its window,
    // when window() is the screen itself and its width says nothing about the final layout.
    arrange();
    // The screen's keys work from the moment it shows, whatever was clicked before.
    if (!isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
    // Show events come again whenever the screen returns to view, and the scan asked for at start
    // should open once only.
    if (m_firstShow) {
        m_firstShow = false;
        // The route can ask for the scan whoever is signed in, so the permission is checked here
        // as well as for the button.
        if (m_args.openAiScanOnStart && m_context.auth().hasPermission(kAiPermission)) {
            QPointer<CreateInvoiceScreen> self(this);
            // The zero timer lets this show event finish first, so the scan page opens over a
            // screen that is already visible.
            QTimer::singleShot(0, this, [self] {
                if (self) self->openAiScan();
            });
        }
    }
}
