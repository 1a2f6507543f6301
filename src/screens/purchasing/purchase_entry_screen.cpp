/*
 * Builds the goods receipt form, fits it to the window width and holds the product, supplier and
 * dates chosen for it. The constructor makes every input once; arrange then moves those same
 * inputs between freshly made cards whenever the width calls for another layout, so typed values
 * survive a resize. Choices are stored by small setters, and refreshBanner and refreshDateTiles
 * derive texts and visibility from that stored state. Keyboard, mouse and asynchronous results end
 * in the same methods. The inputs must exist before arrange runs, and before the walk-in supplier
 * is written into its field.
 */
#include "screens/purchasing/purchase_entry_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "providers/app_context.h"
#include "providers/purchasing_services.h"
#include "screens/catalogue/product_form_routes.h"
#include "screens/purchasing/purchasing_routes.h"
#include "services/purchasing/supplier_service.h"
#include "services/session/auth_service.h"
#include "services/shell/terminology_service.h"
#include "utils/clock.h"
#include "utils/number_forms.h"
#include "widgets/form_block.h"
#include "widgets/loading_pane.h"
#include "widgets/decimal_input_formatter.h"
#include "widgets/run_async.h"
#include "widgets/scroll_page.h"
#include "widgets/whole_number_input_formatter.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"
#include "widgets/flush_layout.h"

namespace {

const QString kDesktopHint = QStringLiteral(
    "F1: Product  |  F2: Supplier  |  F3-F5: Dates  |  F6: Scan Bill (AI)  |  Ctrl+S: Save  |  Esc: Back");
const QString kTabletHint = QStringLiteral("F1 · F2 · F3-F5 · F6 · Ctrl+S");

// The locale is fixed to English so the month name does not follow the system language: 5 March
// 2025 reads "05 Mar 2025" everywhere. The time of day is dropped.
QString dayText(const QDateTime& date) {
    return QLocale(QLocale::English).toString(date.date(), QStringLiteral("dd MMM yyyy"));
}

} // namespace

// The order matters: the cards host comes before the fields that are its children, and the hint,
// fields and save button come before arrange, which sets their texts through plain pointers.
PurchaseEntryScreen::PurchaseEntryScreen(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("PurchaseEntryScreen"));
    // Lets the screen itself hold the focus, which showEvent relies on when no child has it.
    setFocusPolicy(Qt::StrongFocus);
    const QDateTime now = context.clock().now();
    // The default expiry is 365 days ahead, not one calendar year: from 10 March 2025 it is 10
    // March 2026, but from 10 January 2024, across a leap day, it is 9 January 2025.
    m_expiryDate = now.addSecs(365LL * 24 * 3600);
    m_manufacturingDate = now;
    m_receivedDate = now;

    auto* outer = flushColumn(this);
    outer->addLayout(buildTitleBar());

    m_pages = new LoadingPane(this);
    m_pages->setBusySpinner(tone::action);
    auto* scroll = scrollPage(nullptr, m_pages);
    auto* body = new QWidget(scroll);
    body->setMaximumWidth(1000);
    auto* column = new QVBoxLayout(body);
    column->addWidget(buildBanner(body));
    // This call also sets m_initialPanel, so it has to come before the panel is added to the
    // column.
    QPushButton* lookup = buildInitialPanel(body);
    column->addWidget(m_initialPanel);

    m_cardsHost = new QWidget(body);
    m_cardsLayout = flushColumn(m_cardsHost);
    column->addWidget(m_cardsHost);
    buildFields();

    m_saveButton = new QPushButton(body);
    m_saveButton->setMinimumHeight(56);
    connect(m_saveButton, &QPushButton::clicked, this, &PurchaseEntryScreen::savePurchase);
    column->addWidget(m_saveButton);
    column->addStretch(1);
    scroll->setWidget(body);
    m_pages->setContent(scroll);
    m_pages->showContent();
    outer->addWidget(m_pages, 1);
    bindShortcuts();

    refreshBanner();
    refreshDateTiles();
    // The first call always builds the cards. The width it sees may not be the final one, so
    // showEvent and resizeEvent call it again.
    arrange();
    // The result goes into the supplier field, so this starts only once the fields are built.
    initWalkInSupplier();
    lookup->setFocus();
}

QHBoxLayout* PurchaseEntryScreen::buildTitleBar() {
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 10);
    auto* title = plainLabel(QStringLiteral("Procurement Terminal"), this, Role::title);
    bar->addWidget(title);
    bar->addStretch(1);
    // The permission is read once, while building; a later change neither adds nor removes this
    // button.
    if (m_context.auth().hasPermission(QStringLiteral("ai_assistant"))) {
        auto* ai = new QPushButton(QStringLiteral("AI"), this);
        ai->setToolTip(QStringLiteral("Scan Purchase Bill (AI)"));
        connect(ai, &QPushButton::clicked, this, &PurchaseEntryScreen::openAiPurchaseScan);
        bar->addWidget(ai);
    }
    // Empty for now; arrange picks the text that suits the layout and hides the label on mobile.
    m_hint = plainLabel(QString(), this, Role::caption);
    m_hint->setObjectName(QStringLiteral("shortcutHint"));
    bar->addWidget(m_hint);
    return bar;
}

// The product banner: the chosen product, or the ways to choose one.
QFrame* PurchaseEntryScreen::buildBanner(QWidget* body) {
    auto* banner = new QFrame(body);
    banner->setObjectName(QStringLiteral("banner"));
    theme::setRole(banner, Role::bannerCard);
    auto* bannerLayout = new QHBoxLayout(banner);
    auto* bannerText = new QVBoxLayout;
    m_bannerTitle = plainLabel(QString(), banner, Role::sectionTitle);
    m_bannerLine = new QLabel(banner);
    bannerText->addWidget(m_bannerTitle);
    bannerText->addWidget(m_bannerLine);
    bannerLayout->addLayout(bannerText, 1);
    m_bannerActions = new QWidget(banner);
    auto* actions = flushRow(m_bannerActions);
    auto* scan = new QPushButton(QStringLiteral("Scan"), m_bannerActions);
    scan->setToolTip(QStringLiteral("Scan Barcode"));
    auto* search = new QPushButton(QStringLiteral("SEARCH (F1)"), m_bannerActions);
    search->setObjectName(QStringLiteral("bannerSearch"));
    auto* addProduct = new QPushButton(QStringLiteral("+"), m_bannerActions);
    addProduct->setToolTip(QStringLiteral("Add New Product"));
    for (QPushButton* b : {scan, search, addProduct}) actions->addWidget(b);
    connect(scan, &QPushButton::clicked, this, &PurchaseEntryScreen::scanBarcodeDirectly);
    connect(search, &QPushButton::clicked, this, &PurchaseEntryScreen::showProductSearch);
    connect(addProduct, &QPushButton::clicked, this, [this] {
        // The route's callback may run after this screen is destroyed. The QPointer turns null in
        // that case, and an empty result leaves the current selection alone.
        QPointer<PurchaseEntryScreen> self(this);
        if (AppRouter* router = AppRouter::of(this))
            router->push(kAddProductRoute, [self](std::optional<Product> product) {
                if (product && self) self->selectProduct(*product);
            });
    });
    bannerLayout->addWidget(m_bannerActions);
    m_reset = new QPushButton(QStringLiteral("✕"), banner);
    m_reset->setToolTip(QStringLiteral("Reset Selection"));
    connect(m_reset, &QPushButton::clicked, this, &PurchaseEntryScreen::clearProduct);
    bannerLayout->addWidget(m_reset);
    return banner;
}

// The panel shown until a product is chosen. Gives its lookup button, which has the focus at the start.
QPushButton* PurchaseEntryScreen::buildInitialPanel(QWidget* body) {
    m_initialPanel = new QFrame(body);
    m_initialPanel->setObjectName(QStringLiteral("initialPanel"));
    m_initialPanel->setFixedHeight(360);
    auto* panel = new QVBoxLayout(m_initialPanel);
    panel->addStretch(1);
    auto* panelTitle = plainLabel(QStringLiteral("Inventory Procurement"), m_initialPanel, Role::title);
    panel->addWidget(panelTitle, 0, Qt::AlignHCenter);
    panel->addWidget(new QLabel(QStringLiteral("Search for a ") +
                                    m_context.terminology().getString(TermKey::product).toLower() +
                                    QStringLiteral(" to log new stock batches"),
                                m_initialPanel),
                     0, Qt::AlignHCenter);
    auto* panelButtons = new QHBoxLayout;
    panelButtons->addStretch(1);
    auto* lookup = new QPushButton(QStringLiteral("Start Product Lookup"), m_initialPanel);
    lookup->setObjectName(QStringLiteral("startLookup"));
    connect(lookup, &QPushButton::clicked, this, &PurchaseEntryScreen::showProductSearch);
    panelButtons->addWidget(lookup);
    if (m_context.auth().hasPermission(QStringLiteral("ai_assistant"))) {
        auto* ai = new QPushButton(QStringLiteral("Scan Purchase Bill (AI)"), m_initialPanel);
        connect(ai, &QPushButton::clicked, this, &PurchaseEntryScreen::openAiPurchaseScan);
        panelButtons->addWidget(ai);
    }
    panelButtons->addStretch(1);
    panel->addLayout(panelButtons);
    panel->addStretch(1);
    return lookup;
}

// Binds the keys to the whole screen. They fire only while the focus is on the screen or one of
// its children, so they stay quiet when another part of the window is in use. Each shortcut is a
// child of the screen and goes with it. Auto-repeat means a held key triggers its action again.
void PurchaseEntryScreen::bindShortcuts() {
    const auto bind = [this](const QKeySequence& keys, auto action) {
        (new QShortcut(keys, this, this, action, Qt::WidgetWithChildrenShortcut))->setAutoRepeat(true);
    };
    bind(QKeySequence(Qt::Key_F1), [this] { showProductSearch(); });
    bind(QKeySequence(Qt::Key_F2), [this] { showSupplierSearch(); });
    bind(QKeySequence(Qt::Key_F3), [this] { selectDate(DateKind::manufacturing); });
    bind(QKeySequence(Qt::Key_F4), [this] { selectDate(DateKind::expiry); });
    bind(QKeySequence(Qt::Key_F5), [this] { selectDate(DateKind::purchase); });
    bind(QKeySequence(Qt::Key_F6), [this] { openAiPurchaseScan(); });
    // Calls savePurchase directly, whether or not the save button is showing, so that method can
    // be entered with no product chosen.
    bind(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { savePurchase(); });
}

// Creates one input per Field value, each wrapped in a block with its label, then wires the Enter
// key and the date controls. The blocks start as children of the cards host; arrange places them
// later.
void PurchaseEntryScreen::buildFields() {
    struct FieldShape {
        const char* label;
        bool whole;
        bool decimal;
    };
    // Read by position, so the rows must keep the order of the Field enum: row 3 is "Unit MRP"
    // because Mrp is 3. A new field needs its row at the same index.
    const FieldShape shapes[kFieldCount] = {
        {"Batch No. (blank = auto)", false, false}, {"Received Quantity", true, false},
        {"Unit Cost Price", false, true},           {"Unit MRP", false, true},
        {"Supplier / Provider", false, false},      {"Invoice Number", false, false},
        {"Months to Expiry", true, false}};
    for (int f = 0; f < kFieldCount; ++f) {
        m_fields[f] = new QLineEdit;
        m_fields[f]->setObjectName(QStringLiteral("field%1").arg(f));
        // The validator is a child of its line edit, so the two are deleted together.
        if (shapes[f].whole) m_fields[f]->setValidator(new WholeNumberInputFormatter(m_fields[f]));
        if (shapes[f].decimal) m_fields[f]->setValidator(new DecimalInputFormatter(m_fields[f]));
        m_cells[f] = new FormBlock({{kCell, QString::fromLatin1(shapes[f].label), m_fields[f]}}, m_cardsHost);
    }
    // Twelve months matches, near enough, the 365 days of the default exact expiry, so both modes
    // start from a similar date.
    m_fields[Months]->setText(QStringLiteral("12"));
    // Read-only, so a name gets here only together with m_supplier; typing could otherwise leave a
    // text that does not belong to the stored supplier. Enter and clicks are taken by eventFilter,
    // which opens the supplier search instead.
    m_fields[SupplierName]->setReadOnly(true);
    m_fields[SupplierName]->installEventFilter(this);
    m_addSupplier = new QPushButton(QStringLiteral("+"), m_cells[SupplierName]);
    m_addSupplier->setToolTip(QStringLiteral("Add New Supplier"));
    m_cells[SupplierName]->addWidget(m_addSupplier);
    connect(m_addSupplier, &QPushButton::clicked, this, [this] {
        QPointer<PurchaseEntryScreen> self(this);
        if (AppRouter* router = AppRouter::of(this))
            router->push(kSupplierFormRoute, [self](std::optional<Supplier> supplier) {
                // Stores the supplier and its name together, as selectSupplier does; setting one
                // alone would let field and state drift apart.
                if (supplier && self) {
                    self->m_supplier = *supplier;
                    self->m_fields[SupplierName]->setText(supplier->name);
                }
            });
    });

    // Enter walks the fields in order; the last one saves.
    const auto chain = [this](Field from, std::optional<Field> to) {
        // QLineEdit emits returnPressed only when its validator accepts the text, so Enter in a
        // number field with unacceptable input does not move on.
        connect(m_fields[from], &QLineEdit::returnPressed, this, [this, to] {
            if (to)
                m_fields[*to]->setFocus();
            else
                savePurchase();
        });
    };
    // The walk is batch, quantity, cost, MRP, supplier. The supplier has no link of its own
    // because eventFilter uses its Enter key for the search. Invoice and Months both save straight
    // away.
    chain(Batch, Quantity);
    chain(Quantity, Cost);
    chain(Cost, Mrp);
    chain(Mrp, SupplierName);
    chain(Invoice, std::nullopt);
    chain(Months, std::nullopt);
    buildDateControls();
}

// The dates switch, the exact-or-months choice and the three date tiles.
void PurchaseEntryScreen::buildDateControls() {
    m_datesBox = new QCheckBox(QStringLiteral("This product has expiry/manufacturing dates"), m_cardsHost);
    // Checked before the signal is connected. The other way round, setHasDates would run now and
    // refresh date tiles and mode buttons that are still null.
    m_datesBox->setChecked(true);
    connect(m_datesBox, &QCheckBox::toggled, this, &PurchaseEntryScreen::setHasDates);
    m_modeSwitch = new QWidget(m_cardsHost);
    auto* modes = flushRow(m_modeSwitch);
    m_exactMode = new QPushButton(QStringLiteral("Exact expiry"), m_modeSwitch);
    m_monthsMode = new QPushButton(QStringLiteral("Months to expiry"), m_modeSwitch);
    // The buttons are checkable but not grouped. A click toggles the button first, then
    // setExpiryByMonths sets both from the stored mode, so clicking the active one leaves it
    // checked.
    for (QPushButton* b : {m_exactMode, m_monthsMode}) {
        b->setCheckable(true);
        modes->addWidget(b);
    }
    modes->addStretch(1);
    connect(m_exactMode, &QPushButton::clicked, this, [this] { setExpiryByMonths(false); });
    connect(m_monthsMode, &QPushButton::clicked, this, [this] { setExpiryByMonths(true); });
    // This order fixes the meaning of the m_dateTiles indexes: 0 manufacturing, 1 expiry, 2
    // purchase. arrange and refreshDateTiles use the same numbers.
    const DateKind kinds[3] = {DateKind::manufacturing, DateKind::expiry, DateKind::purchase};
    for (int i = 0; i < 3; ++i) {
        m_dateTiles[size_t(i)] = new QPushButton(m_cardsHost);
        m_dateTiles[size_t(i)]->setObjectName(QStringLiteral("dateTile%1").arg(i));
        // A copy for each pass, because the click handler outlives both the loop and the array.
        const DateKind kind = kinds[i];
        connect(m_dateTiles[size_t(i)], &QPushButton::clicked, this, [this, kind] { selectDate(kind); });
    }
}

// ---- layouts ----

void PurchaseEntryScreen::arrange() {
    // The width of the top-level window decides, not that of this screen.
    const Responsive::Layout wanted = Responsive::layoutFor(window()->width(), true);
    // m_layout starts as desktop, so comparing layouts alone would make the first call on a
    // desktop-wide window return with no cards built. Later calls for the same layout end here,
    // which keeps resizing cheap.
    if (m_arranged && wanted == m_layout) return;
    m_layout = wanted;
    m_arranged = true;
    const bool mobile = wanted == Responsive::Layout::mobile;
    const bool desktop = wanted == Responsive::Layout::desktop;

    // Take the inputs out of the old cards before they go.
    for (QWidget* w : m_cells) w->setParent(m_cardsHost);
    for (QWidget* w : m_dateTiles) w->setParent(m_cardsHost);
    m_datesBox->setParent(m_cardsHost);
    m_modeSwitch->setParent(m_cardsHost);
    // takeAt hands over the layout item but not its widget, so both are deleted. Deleting a card
    // deletes its children too, and any input still inside would leave a dangling pointer in the
    // member arrays.
    while (QLayoutItem* item = m_cardsLayout->takeAt(0)) {
        if (QWidget* card = item->widget()) delete card;
        delete item;
    }

    using Row = std::vector<QWidget*>;
    const auto card = [this](const QString& title, const std::vector<Row>& rows) {
        auto* frame = new QFrame(m_cardsHost);
        frame->setObjectName(QStringLiteral("sectionCard"));
        // Keeps the title as written for cardTitles; the visible heading is in upper case, such as
        // "BATCH & INVENTORY".
        frame->setProperty("title", title);
        theme::setRole(frame, Role::card);
        auto* layout = new QVBoxLayout(frame);
        auto* heading = plainLabel(title.toUpper(), frame, Role::sectionHeading);
        layout->addWidget(heading);
        for (const Row& row : rows) {
            auto* line = new QHBoxLayout;
            line->setSpacing(12);
            // The supplier gets double width only in rows of three or more. On desktop it shares a
            // row with invoice and purchase date at 2:1:1, so it takes about half; on tablet the
            // two-field row is split evenly.
            for (QWidget* w : row) line->addWidget(w, w == m_cells[SupplierName] && row.size() > 2 ? 2 : 1);
            layout->addLayout(line);
        }
        m_cardsLayout->addWidget(frame);
    };
    QWidget* mfg = m_dateTiles[0];
    QWidget* exp = m_dateTiles[1];
    QWidget* purchase = m_dateTiles[2];
    QWidget* months = m_cells[Months];
    // The expiry tile and the months field are both placed in every layout. refreshDateTiles shows
    // at most one of them, and a hidden widget takes no room in its row.
    if (desktop) {
        card(QStringLiteral("Batch & Inventory"), {{m_datesBox},
                                                   {m_modeSwitch},
                                                   {m_cells[Batch], mfg, exp, months},
                                                   {m_cells[Quantity], m_cells[Cost], m_cells[Mrp]}});
        card(QStringLiteral("Procurement Source"), {{m_cells[SupplierName], m_cells[Invoice], purchase}});
    } else if (!mobile) {
        card(QStringLiteral("Batch & Inventory"), {{m_datesBox},
                                                   {m_modeSwitch},
                                                   {m_cells[Batch], mfg},
                                                   {exp, months, m_cells[Quantity]},
                                                   {m_cells[Cost], m_cells[Mrp]}});
        card(QStringLiteral("Procurement Source"), {{m_cells[SupplierName], m_cells[Invoice]}, {purchase}});
    } else {
        card(QStringLiteral("Batch Details"), {{m_datesBox}, {m_cells[Batch]}, {m_modeSwitch}, {mfg}, {exp}, {months}});
        card(QStringLiteral("Quantity & Pricing"), {{m_cells[Quantity]}, {m_cells[Cost]}, {m_cells[Mrp]}});
        card(QStringLiteral("Procurement Source"), {{m_cells[SupplierName]}, {m_cells[Invoice]}, {purchase}});
    }

    // A new parent hides a widget; the ones that always show are shown again here, the others by
    // refreshDateTiles.
    for (int f = 0; f < kFieldCount; ++f)
        if (f != Months) m_cells[f]->show();
    m_datesBox->show();

    m_datesBox->setToolTip(desktop ? QStringLiteral("Uncheck for non-perishable items (notebooks, furniture, etc.)")
                                   : QStringLiteral("Uncheck for non-perishable items"));
    label(Quantity)->setText(mobile ? QStringLiteral("Stock Quantity") : QStringLiteral("Received Quantity"));
    label(Invoice)->setText(mobile ? QStringLiteral("Purchase Invoice No") : QStringLiteral("Invoice Number"));
    m_hint->setText(desktop ? kDesktopHint : mobile ? QString() : kTabletHint);
    m_hint->setVisible(!mobile);
    m_saveButton->setText(desktop ? QStringLiteral("COMPLETE STOCK ENTRY (Ctrl+S)")
                                  : QStringLiteral("COMPLETE STOCK ENTRY"));
    // Both choose texts by m_layout, which has just changed, and the second also restores the
    // visibility of the date inputs after their change of parent.
    refreshBanner();
    refreshDateTiles();
}

QLabel* PurchaseEntryScreen::label(Field f) const { return m_cells[f]->label(kCell); }

// The cards are built whether or not a product is chosen, so the titles are there even while the
// cards are hidden.
QStringList PurchaseEntryScreen::cardTitles() const {
    QStringList titles;
    for (int i = 0; i < m_cardsLayout->count(); ++i)
        if (QWidget* card = m_cardsLayout->itemAt(i)->widget()) titles << card->property("title").toString();
    return titles;
}

// Switches between two states by m_product alone: without a product, the search buttons and the
// initial panel; with one, the reset button, the cards and the save button.
void PurchaseEntryScreen::refreshBanner() {
    const bool mobile = m_layout == Responsive::Layout::mobile;
    if (m_product) {
        m_bannerTitle->setText(m_product->name);
        // "Product" stands in only when the generic name is absent; one that is present but empty
        // is shown as it is.
        m_bannerLine->setText(m_product->genericName.value_or(QStringLiteral("Product")) + QStringLiteral(" • ") +
                              m_product->manufacturer);
    } else {
        m_bannerTitle->setText(QStringLiteral("Select Product"));
        m_bannerLine->setText(mobile ? QStringLiteral("Tap Search to begin")
                                     : QStringLiteral("Press F1 to start searching..."));
        // The button has no member of its own and is found by the object name given in
        // buildBanner, so the two names must match.
        if (auto* search = m_bannerActions->findChild<QPushButton*>(QStringLiteral("bannerSearch")))
            search->setText(mobile ? QStringLiteral("SEARCH") : QStringLiteral("SEARCH (F1)"));
    }
    m_bannerActions->setVisible(!m_product);
    m_reset->setVisible(m_product.has_value());
    m_initialPanel->setVisible(!m_product);
    m_cardsHost->setVisible(m_product.has_value());
    m_saveButton->setVisible(m_product.has_value());
}

// Derives the date controls from m_hasDates and m_expiryByMonths. With dates off, the mode switch,
// manufacturing, expiry and months are hidden and only the purchase date stays. With dates on and
// months chosen, the months field takes the place of the expiry tile.
void PurchaseEntryScreen::refreshDateTiles() {
    const bool mobile = m_layout == Responsive::Layout::mobile;
    m_dateTiles[0]->setText((mobile ? QStringLiteral("Mfg Date") : QStringLiteral("Manufacturing Date (F3)")) +
                            QStringLiteral("\n") + dayText(m_manufacturingDate));
    m_dateTiles[1]->setText(QStringLiteral("Expiry Date (F4)\n") + dayText(m_expiryDate));
    m_dateTiles[2]->setText(QStringLiteral("Purchase Date (F5)\n") + dayText(m_receivedDate));
    m_modeSwitch->setVisible(m_hasDates);
    m_dateTiles[0]->setVisible(m_hasDates);
    m_dateTiles[1]->setVisible(m_hasDates && !m_expiryByMonths);
    m_cells[Months]->setVisible(m_hasDates && m_expiryByMonths);
    m_exactMode->setChecked(!m_expiryByMonths);
    m_monthsMode->setChecked(m_expiryByMonths);
}

void PurchaseEntryScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// By now the screen sits in its real window, so the layout is checked again. It takes the focus
// only if no child has it; with the focus elsewhere, or nowhere, the shortcuts would not respond.
void PurchaseEntryScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    arrange();
    // The screen's keys work from the moment it shows.
    if (!isAncestorOf(QApplication::focusWidget())) setFocus();
}

// Turns the read-only supplier field into a button of sorts. Returning true stops the line edit
// from handling the event as well; other keys, such as Tab, pass through and keep their usual
// effect.
bool PurchaseEntryScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_fields[SupplierName]) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                showSupplierSearch();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // Acts on release, so the press still reaches the field and gives it the focus first.
            showSupplierSearch();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- state ----

void PurchaseEntryScreen::selectProduct(const Product& product) {
    m_product = product;
    // The product's own prices replace whatever was in these two fields, including typed values;
    // quantity, batch number, supplier and dates are kept.
    m_fields[Mrp]->setText(NumberForms::shortestDecimal(product.mrp));
    m_fields[Cost]->setText(NumberForms::shortestDecimal(product.costPrice));
    refreshBanner();
}

// Drops only the product. The other inputs keep their contents while hidden, and the next
// selectProduct overwrites just cost and MRP.
void PurchaseEntryScreen::clearProduct() {
    m_product.reset();
    refreshBanner();
}

void PurchaseEntryScreen::selectSupplier(const Supplier& supplier) {
    m_supplier = supplier;
    m_fields[SupplierName]->setText(supplier.name);
}

// Stores the date as given, without comparing it to the other two, and redraws the tiles. Setting
// the expiry does not change the months field or the chosen mode.
void PurchaseEntryScreen::setDate(DateKind kind, const QDateTime& date) {
    switch (kind) {
    case DateKind::manufacturing: m_manufacturingDate = date; break;
    case DateKind::expiry: m_expiryDate = date; break;
    case DateKind::purchase: m_receivedDate = date; break;
    }
    refreshDateTiles();
}

QDateTime PurchaseEntryScreen::date(DateKind kind) const {
    switch (kind) {
    case DateKind::manufacturing: return m_manufacturingDate;
    case DateKind::expiry: return m_expiryDate;
    case DateKind::purchase: return m_receivedDate;
    }
    // Reached only by a value outside the three kinds; the result is then an invalid QDateTime.
    return {};
}

void PurchaseEntryScreen::setHasDates(bool on) {
    m_hasDates = on;
    // Serves both the checkbox and callers in code. setChecked emits toggled, which enters this
    // method again, but the box then matches and the nested call stops there. For example,
    // setHasDates(false) on a checked box stores false, unchecks it, and the inner call only
    // refreshes.
    if (m_datesBox->isChecked() != on) m_datesBox->setChecked(on);
    refreshDateTiles();
}

// Changes the mode only: the exact date and the number of months are both kept, so switching back
// and forth loses neither.
void PurchaseEntryScreen::setExpiryByMonths(bool on) {
    m_expiryByMonths = on;
    refreshDateTiles();
}

void PurchaseEntryScreen::initWalkInSupplier() {
    // The background work captures only this service pointer, so it touches no state of the
    // screen; the screen is used again only in the result handler.
    SupplierService* suppliers = &m_context.purchasing().suppliers();
    runAsync(
        this, [suppliers] { return suppliers->ensureWalkInSupplier(); },
        [this](AsyncResult<Supplier> result) {
            // A supplier chosen meanwhile stays; a failure leaves the field empty (and required).
            if (!result.ok() || m_supplier) return;
            // The value is read only after ok() has held. Going through selectSupplier keeps the
            // stored supplier and the displayed name together.
            selectSupplier(*result.value);
        });
}
