#include "screens/billing/create_invoice_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "screens/billing/billing_flows.h"
#include "services/session/auth_service.h"
#include "services/session/vendor_service.h"
#include "services/shell/terminology_service.h"
#include "widgets/busy_spinner.h"
#include "widgets/glyph_icon.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"

namespace {

const QString kAiPermission = QStringLiteral("ai_assistant");
const QString kMinus = QStringLiteral("\u2212");

// A frame that reports a press anywhere on it that no child took.
class PressableFrame : public QFrame {
public:
    PressableFrame(std::function<void()> onPress, QWidget* parent) : QFrame(parent), m_onPress(std::move(onPress)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && m_onPress) {
            m_onPress();
            event->accept();
            return;
        }
        QFrame::mousePressEvent(event);
    }

private:
    std::function<void()> m_onPress;
};

QLabel* badge(const QString& keys, QWidget* parent) {
    auto* label = new QLabel(keys, parent);
    label->setObjectName(QStringLiteral("keyBadge"));
    label->setStyleSheet(QStringLiteral("QLabel { background: #eef2ff; color: #3730a3; border: 1px solid #c7d2fe; "
                                        "border-radius: 4px; padding: 1px 5px; font-size: 10px; font-weight: 700; }"));
    return label;
}

// A key badge that is also a button; it never takes the keyboard focus.
QPushButton* badgeButton(const QString& keys, QWidget* parent) {
    auto* button = new QPushButton(keys, parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QPushButton { background: #eef2ff; color: #3730a3; border: 1px solid "
                                         "#c7d2fe; border-radius: 4px; padding: 1px 6px; font-size: 10px; "
                                         "font-weight: 700; }"));
    return button;
}

QFrame* rule(QWidget* parent, bool vertical = false) {
    auto* line = new QFrame(parent);
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #e5e7eb;"));
    line->setFixedSize(vertical ? QSize(1, QWIDGETSIZE_MAX) : QSize(QWIDGETSIZE_MAX, 1));
    return line;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 700; letter-spacing: 1px; color: #6b7280;"));
    return label;
}

QString countText(size_t n, bool pluralAlways = false) {
    return QString::number(n) + (n == 1 && !pluralAlways ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QString modeIcon(const QString& mode) {
    if (mode == QStringLiteral("Cash")) return QStringLiteral("💵");
    if (mode == QStringLiteral("UPI")) return QStringLiteral("▦");
    if (mode == QStringLiteral("Card")) return QStringLiteral("💳");
    if (mode == QStringLiteral("Credit")) return QStringLiteral("👛");
    return QStringLiteral("💱");
}

} // namespace

// ---- figures ----

const QStringList& CreateInvoiceScreen::paymentModes() {
    static const QStringList modes = {QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Card"),
                                      QStringLiteral("Credit")};
    return modes;
}

QString CreateInvoiceScreen::nextPaymentMode(const QString& mode) {
    const qsizetype i = paymentModes().indexOf(mode);
    return paymentModes()[(i + 1) % paymentModes().size()];
}

QString CreateInvoiceScreen::rupees(double value, int decimals) {
    return QStringLiteral("₹") + QString::number(value, 'f', decimals);
}

QString CreateInvoiceScreen::breakdownFigure(Money value) {
    if (value.paise() < 0) return kMinus + QStringLiteral("₹") + (-value).toString();
    return QStringLiteral("₹") + value.toString();
}

// ---- building ----

CreateInvoiceScreen::CreateInvoiceScreen(AppContext& context, Args args, QWidget* parent)
    : QWidget(parent), m_context(context), m_args(std::move(args)) {
    setObjectName(QStringLiteral("CreateInvoiceScreen"));
    setFocusPolicy(Qt::StrongFocus);
    m_cart = context.billing().makeCart(QString(), m_args.invoice, this);
    connect(m_cart, &InvoiceCreationNotifier::stateChanged, this, &CreateInvoiceScreen::onCartChanged);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildAppBar());
    outer->addWidget(rule(this));

    m_body = new QStackedWidget(this);
    auto* content = new QWidget(m_body);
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
    row->addWidget(buildSummaryPanel(content));
    m_body->addWidget(content);
    auto* busy = new QWidget(m_body);
    busy->setObjectName(QStringLiteral("billBusy"));
    (new QVBoxLayout(busy))
        ->addWidget(new BusySpinner(QColor(QStringLiteral("#2563eb")), 36, busy), 0, Qt::AlignCenter);
    m_body->addWidget(busy);
    outer->addWidget(m_body, 1);

    m_floatingAdd =
        new QPushButton(QStringLiteral("🛒 Add ") + context.terminology().getString(TermKey::products), this);
    m_floatingAdd->setObjectName(QStringLiteral("floatingAdd"));
    m_floatingAdd->setStyleSheet(QStringLiteral("QPushButton { background: #2563eb; color: white; font-weight: 700; "
                                                "padding: 12px 20px; border-radius: 22px; }"));
    connect(m_floatingAdd, &QPushButton::clicked, this, &CreateInvoiceScreen::addProduct);

    BillingFlowHost host;
    host.context = &context;
    host.cart = m_cart;
    host.parent = this;
    QPointer<CreateInvoiceScreen> self(this);
    host.clearSelection = [self] {
        if (self) self->setSelectedIndex(-1);
    };
    host.isShown = [self] { return self && self->isVisible(); };
    m_flows = makeBillingFlows(host);

    bindShortcuts();
    qApp->installEventFilter(this);

    // The customers chosen from now on are taxed against the shop's state; the save checks it again.
    VendorService* vendors = &context.vendors();
    runAsync(
        this, [vendors] { return vendors->getCurrentVendor(); },
        [this](AsyncResult<std::optional<Vendor>> shop) {
            if (shop.ok() && *shop.value) m_cart->setShopState((*shop.value)->state);
        });

    m_lineCount = m_cart->state().items.size();
    refresh();
    arrange();
}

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
    m_title = new QLabel(isEditMode() ? QStringLiteral("Edit Transaction") : QStringLiteral("Billing Terminal"), bar);
    m_title->setObjectName(QStringLiteral("billTitle"));
    m_title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    titles->addWidget(m_title);
    auto* hint = new QLabel(QStringLiteral("F1 · Add product   F2 · Customer   F6 · Scan"), bar);
    hint->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 11px;"));
    titles->addWidget(hint);
    layout->addLayout(titles);
    layout->addStretch(1);
    if (m_context.auth().hasPermission(kAiPermission)) {
        auto* ai = new QPushButton(QStringLiteral("⎙"), bar);
        ai->setObjectName(QStringLiteral("aiScanButton"));
        ai->setToolTip(QStringLiteral("Scan Prescription / List (AI)"));
        connect(ai, &QPushButton::clicked, this, &CreateInvoiceScreen::openAiScan);
        layout->addWidget(ai);
    }
    return bar;
}

QWidget* CreateInvoiceScreen::buildCustomerHeader(QWidget* parent) {
    auto* card = new PressableFrame([this] { selectCustomer(); }, parent);
    card->setObjectName(QStringLiteral("customerHeader"));
    card->setStyleSheet(
        QStringLiteral("#customerHeader { background: white; border: 1px solid #e5e7eb; border-radius: 10px; }"));
    auto* layout = new QHBoxLayout(card);
    m_avatar = new QLabel(card);
    m_avatar->setStyleSheet(QStringLiteral("font-size: 22px;"));
    layout->addWidget(m_avatar);
    auto* lines = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    m_customerName = new QLabel(card);
    m_customerName->setObjectName(QStringLiteral("customerName"));
    m_customerName->setTextFormat(Qt::PlainText);
    m_customerName->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700;"));
    nameRow->addWidget(m_customerName);
    m_verified = new QLabel(QStringLiteral("✔"), card);
    m_verified->setStyleSheet(QStringLiteral("color: #2563eb;"));
    nameRow->addWidget(m_verified);
    nameRow->addWidget(badge(QStringLiteral("F2"), card));
    nameRow->addStretch(1);
    lines->addLayout(nameRow);
    m_customerHint = new QLabel(card);
    m_customerHint->setObjectName(QStringLiteral("customerHint"));
    m_customerHint->setTextFormat(Qt::PlainText);
    m_customerHint->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 11px;"));
    lines->addWidget(m_customerHint);
    layout->addLayout(lines, 1);

    m_modeChooser = new QComboBox(card);
    m_modeChooser->setObjectName(QStringLiteral("paymentModeChooser"));
    m_modeChooser->addItems(paymentModes());
    m_modeChooser->setToolTip(QStringLiteral("Cycle payment mode — Ctrl+M"));
    connect(m_modeChooser, &QComboBox::activated, this,
            [this](int index) { m_cart->setPaymentMode(paymentModes()[index]); });
    layout->addWidget(m_modeChooser);
    m_walkInButton = new QPushButton(QStringLiteral("🚶"), card);
    m_walkInButton->setObjectName(QStringLiteral("walkInButton"));
    m_walkInButton->setToolTip(QStringLiteral("Walk-in (F5)"));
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

QWidget* CreateInvoiceScreen::buildItemsColumn(QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 8, 0, 0);

    m_desktopToolbar = new QWidget(column);
    auto* desktop = new QHBoxLayout(m_desktopToolbar);
    desktop->setContentsMargins(0, 0, 0, 0);
    m_desktopItemsTitle = new QLabel(m_desktopToolbar);
    m_desktopItemsTitle->setObjectName(QStringLiteral("itemsTitle"));
    m_desktopItemsTitle->setStyleSheet(QStringLiteral("font-weight: 700;"));
    desktop->addWidget(m_desktopItemsTitle);
    m_selectedChip = new QLabel(m_desktopToolbar);
    m_selectedChip->setObjectName(QStringLiteral("selectedChip"));
    m_selectedChip->setStyleSheet(
        QStringLiteral("background: #dbeafe; color: #1e40af; border-radius: 8px; padding: 1px 8px;"));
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
    m_compactItemsTitle = new QLabel(m_compactToolbar);
    m_compactItemsTitle->setObjectName(QStringLiteral("compactItemsTitle"));
    m_compactItemsTitle->setStyleSheet(QStringLiteral("font-weight: 700;"));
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

    m_itemsScroll = new QScrollArea(column);
    m_itemsScroll->setWidgetResizable(true);
    m_itemsScroll->setFrameShape(QFrame::NoFrame);
    m_itemsScroll->setFocusPolicy(Qt::NoFocus);
    m_cardsHost = new QWidget(m_itemsScroll);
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
    m_cardsLayout->addWidget(m_emptyState, 1);
    m_cardsLayout->addStretch(1);
    m_itemsScroll->setWidget(m_cardsHost);
    layout->addWidget(m_itemsScroll, 1);
    return column;
}

QWidget* CreateInvoiceScreen::buildSummaryPanel(QWidget* parent) {
    m_summary = new QFrame(parent);
    m_summary->setObjectName(QStringLiteral("summaryPanel"));
    m_summary->setFixedWidth(420);
    m_summary->setStyleSheet(QStringLiteral("#summaryPanel { border-left: 1px solid #e5e7eb; background: #f9fafb; }"));
    auto* layout = new QVBoxLayout(m_summary);

    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("🧾"), m_summary));
    auto* headLines = new QVBoxLayout;
    auto* terminal = new QLabel(QStringLiteral("BILLING TERMINAL"), m_summary);
    terminal->setStyleSheet(QStringLiteral("font-weight: 800; letter-spacing: 1px;"));
    headLines->addWidget(terminal);
    m_summaryMode =
        new QLabel(isEditMode() ? QStringLiteral("Edit Invoice") : QStringLiteral("New Invoice"), m_summary);
    m_summaryMode->setObjectName(QStringLiteral("summaryMode"));
    headLines->addWidget(m_summaryMode);
    head->addLayout(headLines, 1);
    m_summaryCount = new QLabel(m_summary);
    m_summaryCount->setObjectName(QStringLiteral("summaryCount"));
    head->addWidget(m_summaryCount);
    layout->addLayout(head);

    auto* customer = new QHBoxLayout;
    customer->addWidget(caption(QStringLiteral("CUSTOMER"), m_summary));
    m_summaryCustomerIcon = new QLabel(m_summary);
    customer->addWidget(m_summaryCustomerIcon);
    m_summaryCustomer = new QLabel(m_summary);
    m_summaryCustomer->setObjectName(QStringLiteral("summaryCustomer"));
    m_summaryCustomer->setTextFormat(Qt::PlainText);
    customer->addWidget(m_summaryCustomer, 1);
    QPushButton* f2 = badgeButton(QStringLiteral("F2"), m_summary);
    connect(f2, &QPushButton::clicked, this, &CreateInvoiceScreen::selectCustomer);
    customer->addWidget(f2);
    layout->addLayout(customer);

    auto* payment = new QHBoxLayout;
    payment->addWidget(caption(QStringLiteral("PAYMENT MODE"), m_summary));
    m_summaryModeIcon = new QLabel(m_summary);
    payment->addWidget(m_summaryModeIcon);
    m_summaryPayment = new QLabel(m_summary);
    m_summaryPayment->setObjectName(QStringLiteral("summaryPayment"));
    m_summaryPayment->setTextFormat(Qt::PlainText);
    payment->addWidget(m_summaryPayment, 1);
    QPushButton* cycle = badgeButton(QStringLiteral("Ctrl+M"), m_summary);
    connect(cycle, &QPushButton::clicked, this, &CreateInvoiceScreen::cyclePaymentMode);
    payment->addWidget(cycle);
    layout->addLayout(payment);

    layout->addWidget(buildBreakdown(m_summary), 1);

    const auto actionButton = [this](const QString& text, const QString& keys, int height) {
        // Shown as written: an ampersand here is no mnemonic.
        auto* button = new QPushButton(QString(text).replace(u'&', QStringLiteral("&&")), m_summary);
        button->setMinimumHeight(height);
        auto* inside = new QHBoxLayout(button);
        inside->setContentsMargins(8, 0, 8, 0);
        inside->addStretch(1);
        inside->addWidget(badge(keys, button));
        return button;
    };
    m_saveDraft = actionButton(QStringLiteral("SAVE DRAFT"), QStringLiteral("Ctrl+S"), 40);
    m_saveDraft->setObjectName(QStringLiteral("saveDraft"));
    connect(m_saveDraft, &QPushButton::clicked, this, [this] { saveInvoice(true); });
    layout->addWidget(m_saveDraft);
    m_finalize = actionButton(isEditMode() ? QStringLiteral("UPDATE & FINALIZE") : QStringLiteral("FINALIZE & PRINT"),
                              QStringLiteral("Ctrl+↵"), 56);
    m_finalize->setObjectName(QStringLiteral("finalize"));
    m_finalize->setStyleSheet(QStringLiteral("QPushButton { background: #2563eb; color: white; font-weight: 800; "
                                             "border-radius: 8px; } QPushButton:disabled { background: #93c5fd; }"));
    connect(m_finalize, &QPushButton::clicked, this, [this] { saveInvoice(false); });
    layout->addWidget(m_finalize);
    return m_summary;
}

QWidget* CreateInvoiceScreen::buildBreakdown(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* inner = new QWidget(scroll);
    auto* column = new QVBoxLayout(inner);
    column->addWidget(caption(QStringLiteral("ORDER BREAKDOWN"), inner));
    for (const QString& label :
         {QStringLiteral("Subtotal (MRP)"), QStringLiteral("Gross Discount"), QStringLiteral("Taxable Amount"),
          QStringLiteral("Total GST"), QStringLiteral("Round-Off")}) {
        auto* rowWidget = new QWidget(inner);
        auto* rowLayout = new QHBoxLayout(rowWidget);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(new QLabel(label, rowWidget));
        rowLayout->addStretch(1);
        auto* value = new QLabel(rowWidget);
        if (label == QStringLiteral("Gross Discount")) value->setStyleSheet(QStringLiteral("color: #16a34a;"));
        rowLayout->addWidget(value);
        column->addWidget(rowWidget);
        m_breakdown.push_back({label, rowWidget, value});
    }
    column->addWidget(rule(inner));
    column->addWidget(caption(QStringLiteral("TOTAL PAYABLE"), inner));
    auto* totalRow = new QHBoxLayout;
    m_totalPayable = new QLabel(inner);
    m_totalPayable->setObjectName(QStringLiteral("totalPayable"));
    m_totalPayable->setStyleSheet(QStringLiteral("font-size: 30px; font-weight: 800;"));
    totalRow->addWidget(m_totalPayable);
    totalRow->addStretch(1);
    m_totalCount = new QLabel(inner);
    m_totalCount->setObjectName(QStringLiteral("totalCount"));
    totalRow->addWidget(m_totalCount);
    column->addLayout(totalRow);
    column->addWidget(buildShortcutCard(inner));
    column->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

QWidget* CreateInvoiceScreen::buildShortcutCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("shortcutCard"));
    card->setStyleSheet(
        QStringLiteral("#shortcutCard { background: white; border: 1px solid #e5e7eb; border-radius: 8px; }"));
    auto* layout = new QVBoxLayout(card);
    layout->addWidget(caption(QStringLiteral("KEYBOARD SHORTCUTS"), card));
    struct Entry {
        const char* keys;
        const char* caption;
    };
    struct Group {
        const char* title;
        std::vector<Entry> entries;
    };
    const std::vector<Group> groups = {
        {"PRODUCTS & ITEMS",
         {{"F1", "Add product to bill"},
          {"F6", "Scan barcode"},
          {"↑ / ↓", "Navigate bill items"},
          {"+ / =", "Increase selected qty"},
          {"−", "Decrease selected qty"},
          {"↵", "Edit selected item qty"},
          {"Del", "Remove selected item"}}},
        {"CUSTOMER",
         {{"F2", "Search & select customer"},
          {"F3", "Create new customer"},
          {"F4", "Edit current customer"},
          {"F5", "Switch to walk-in"}}},
        {"ACTIONS",
         {{"Ctrl+M", "Cycle payment mode"},
          {"Ctrl+S", "Save as draft"},
          {"Ctrl+↵", "Finalize & print invoice"},
          {"Esc", "Go back"}}},
    };
    for (const Group& group : groups) {
        layout->addWidget(caption(QString::fromUtf8(group.title), card));
        for (const Entry& entry : group.entries) {
            auto* row = new QHBoxLayout;
            row->addWidget(badge(QString::fromUtf8(entry.keys), card));
            row->addWidget(new QLabel(QString::fromUtf8(entry.caption), card), 1);
            layout->addLayout(row);
        }
    }
    return card;
}

QWidget* CreateInvoiceScreen::buildBottomPanel(QWidget* parent) {
    m_bottom = new QFrame(parent);
    m_bottom->setObjectName(QStringLiteral("bottomPanel"));
    auto* layout = new QVBoxLayout(m_bottom);
    layout->setContentsMargins(0, 8, 0, 0);
    for (const QString& label : {QStringLiteral("Discount Saved"), QStringLiteral("GST")}) {
        auto* rowWidget = new QWidget(m_bottom);
        auto* rowLayout = new QHBoxLayout(rowWidget);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(new QLabel(label, rowWidget));
        rowLayout->addStretch(1);
        auto* value = new QLabel(rowWidget);
        if (label == QStringLiteral("Discount Saved")) value->setStyleSheet(QStringLiteral("color: #16a34a;"));
        rowLayout->addWidget(value);
        layout->addWidget(rowWidget);
        m_bottomRows.push_back({label, rowWidget, value});
    }
    m_bottomRule = rule(m_bottom);
    layout->addWidget(m_bottomRule);
    auto* line = new QHBoxLayout;
    auto* totals = new QVBoxLayout;
    m_bottomCount = new QLabel(m_bottom);
    m_bottomCount->setObjectName(QStringLiteral("bottomCount"));
    totals->addWidget(m_bottomCount);
    m_bottomTotal = new QLabel(m_bottom);
    m_bottomTotal->setObjectName(QStringLiteral("bottomTotal"));
    m_bottomTotal->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 800;"));
    totals->addWidget(m_bottomTotal);
    line->addLayout(totals, 1);
    m_compactDraft = new QPushButton(QStringLiteral("Draft"), m_bottom);
    m_compactDraft->setObjectName(QStringLiteral("compactDraft"));
    m_compactDraft->setFocusPolicy(Qt::NoFocus);
    connect(m_compactDraft, &QPushButton::clicked, this, [this] { saveInvoice(true); });
    line->addWidget(m_compactDraft);
    m_compactFinalize = new QPushButton(isEditMode() ? QStringLiteral("Update") : QStringLiteral("Finalize"), m_bottom);
    m_compactFinalize->setObjectName(QStringLiteral("compactFinalize"));
    m_compactFinalize->setIcon(glyphIcon(QStringLiteral("🧾"), QColor(QStringLiteral("#1f2937")), 18));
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

    m_body->setCurrentIndex(s.isLoading ? 1 : 0);

    m_avatar->setText(walkIn ? QStringLiteral("🚶") : QStringLiteral("👤"));
    m_customerName->setText(s.customerName);
    m_verified->setVisible(!walkIn);
    m_customerHint->setText(walkIn ? QStringLiteral("Walk-in — F2 to change  ·  F3 new  ·  F5 walk-in")
                                   : QStringLiteral("ID: ") + s.customerId +
                                         QStringLiteral("  ·  F4 edit  ·  F5 walk-in"));
    m_modeChooser->setCurrentIndex(int(paymentModes().indexOf(s.paymentMode)));
    m_walkInButton->setStyleSheet(walkIn ? QString() : QStringLiteral("QPushButton { color: #9ca3af; }"));

    m_desktopItemsTitle->setText(n == 0 ? QStringLiteral("Bill Items")
                                        : QStringLiteral("Bill Items  (") + QString::number(n) + u')');
    m_compactItemsTitle->setText(n == 0 ? QStringLiteral("Bill Items")
                                        : QStringLiteral("Bill Items (") + QString::number(n) + u')');
    const bool selected = m_selected >= 0 && size_t(m_selected) < n;
    m_selectedChip->setVisible(selected);
    if (selected)
        m_selectedChip->setText(QStringLiteral("Item ") + QString::number(m_selected + 1) +
                                QStringLiteral(" selected"));

    m_summaryCount->setVisible(n > 0);
    m_summaryCount->setText(countText(n));
    m_summaryCustomerIcon->setText(walkIn ? QStringLiteral("🚶") : QStringLiteral("👤"));
    m_summaryCustomer->setText(s.customerName);
    m_summaryModeIcon->setText(modeIcon(s.paymentMode));
    m_summaryPayment->setText(s.paymentMode);
    const Money roundOff = totals.roundOff();
    for (Row& row : m_breakdown) {
        std::optional<Money> value;
        if (row.label == QStringLiteral("Subtotal (MRP)")) value = Money::of(s.subtotalMRP());
        if (row.label == QStringLiteral("Gross Discount") && totals.discount.paise() > 0) value = -totals.discount;
        if (row.label == QStringLiteral("Taxable Amount")) value = totals.subtotal;
        if (row.label == QStringLiteral("Total GST")) value = totals.tax();
        if (row.label == QStringLiteral("Round-Off") && roundOff.paise() != 0) value = roundOff;
        row.row->setVisible(value.has_value());
        row.value->setText(value ? breakdownFigure(*value) : QString());
    }
    m_totalPayable->setText(rupees(totals.total().rupees(), 0));
    m_totalCount->setVisible(n > 0);
    m_totalCount->setText(countText(n, true));

    for (Row& row : m_bottomRows) {
        std::optional<QString> value;
        if (n > 0 && row.label == QStringLiteral("Discount Saved") && totals.discount.paise() > 0)
            value = kMinus + QStringLiteral("₹") + totals.discount.toString();
        if (n > 0 && row.label == QStringLiteral("GST") && totals.tax().paise() > 0)
            value = QStringLiteral("+₹") + totals.tax().toString();
        row.row->setVisible(value.has_value());
        row.value->setText(value.value_or(QString()));
    }
    m_bottomRule->setVisible(m_bottomRows[0].row->isVisibleTo(m_bottom) || m_bottomRows[1].row->isVisibleTo(m_bottom));
    m_bottomCount->setText(countText(n));
    m_bottomTotal->setText(rupees(totals.total().rupees(), 0));

    const bool canSave = n > 0 && s.canSave() && !m_saving;
    for (QPushButton* b : {m_saveDraft, m_finalize, m_compactDraft, m_compactFinalize}) b->setEnabled(canSave);

    rebuildCards();
}

QFrame* CreateInvoiceScreen::itemCard(int index) const {
    return index >= 0 && size_t(index) < m_cards.size() ? m_cards[size_t(index)] : nullptr;
}

void CreateInvoiceScreen::rebuildCards() {
    for (QFrame* card : m_cards) card->deleteLater();
    for (QFrame* card : m_cards) m_cardsLayout->removeWidget(card);
    m_cards.clear();
    const std::vector<InvoiceLineItem>& items = m_cart->state().items;
    m_emptyState->setVisible(items.empty());
    for (size_t i = 0; i < items.size(); ++i) {
        QFrame* card = buildItemCard(items[i], int(i));
        m_cardsLayout->insertWidget(int(i), card);
        m_cards.push_back(card);
    }
}

QFrame* CreateInvoiceScreen::buildItemCard(const InvoiceLineItem& line, int index) {
    const bool selected = index == m_selected;
    auto* card = new PressableFrame([this, index] { setSelectedIndex(index); }, m_cardsHost);
    card->setObjectName(QStringLiteral("itemCard"));
    card->setProperty("selected", selected);
    card->setStyleSheet(selected ? QStringLiteral("#itemCard { background: #eff6ff; border: 2px solid #2563eb; "
                                                  "border-left: 6px solid #2563eb; border-radius: 8px; }")
                                 : QStringLiteral("#itemCard { background: white; border: 1px solid #e5e7eb; "
                                                  "border-radius: 8px; }"));
    auto* outer = new QVBoxLayout(card);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    if (selected) {
        auto* number = badge(QString::number(index + 1), card);
        number->setObjectName(QStringLiteral("itemBadge"));
        nameRow->addWidget(number);
    }
    auto* name = new QLabel(line.productName, card);
    name->setObjectName(QStringLiteral("itemName"));
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    nameRow->addWidget(name, 1);
    left->addLayout(nameRow);
    QStringList tags{QStringLiteral("Batch: ") + line.batchNumber.value_or(QString())};
    if (line.expiryDate) tags << QStringLiteral("Exp: ") + line.expiryDate->date().toString(QStringLiteral("MM/yy"));
    if (line.warrantyPeriodMonths > 0)
        tags << QStringLiteral("Warranty: ") + QString::number(line.warrantyPeriodMonths) + u'M';
    auto* tagLine = new QLabel(tags.join(QStringLiteral("   ")), card);
    tagLine->setObjectName(QStringLiteral("itemTags"));
    tagLine->setTextFormat(Qt::PlainText);
    tagLine->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 11px;"));
    left->addWidget(tagLine);
    top->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* qty = new QLabel(QString::number(qlonglong(std::trunc(line.orderedQuantity))) + u' ' + line.unit +
                               QStringLiteral(" @ ₹") + QString::number(line.rate, 'f', 2),
                           card);
    qty->setObjectName(QStringLiteral("itemQty"));
    qty->setTextFormat(Qt::PlainText);
    right->addWidget(qty, 0, Qt::AlignRight);
    if (line.discount > 0) {
        auto* saved = new QLabel(QStringLiteral("Saved ₹") + QString::number(line.discount, 'f', 0), card);
        saved->setObjectName(QStringLiteral("itemSaved"));
        saved->setStyleSheet(QStringLiteral("color: #16a34a; font-size: 11px;"));
        right->addWidget(saved, 0, Qt::AlignRight);
    }
    const Money lineTotal = Money::of(line.amount) + Money::of(line.cgst) + Money::of(line.sgst) + Money::of(line.igst);
    auto* total = new QLabel(QStringLiteral("₹") + lineTotal.toString(), card);
    total->setObjectName(QStringLiteral("itemTotal"));
    total->setStyleSheet(QStringLiteral("font-weight: 800;"));
    right->addWidget(total, 0, Qt::AlignRight);
    top->addLayout(right);
    auto* remove = new QPushButton(QStringLiteral("🗑"), card);
    remove->setObjectName(QStringLiteral("itemRemove"));
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setFocusPolicy(Qt::NoFocus);
    remove->setStyleSheet(QStringLiteral("QPushButton { color: #dc2626; }"));
    connect(remove, &QPushButton::clicked, this, [this, index] { removeLineAt(index); });
    top->addWidget(remove, 0, Qt::AlignTop);
    outer->addLayout(top);

    if (selected) {
        outer->addWidget(rule(card));
        auto* hints = new QHBoxLayout;
        const std::pair<const char*, const char*> keys[] = {{"Del", "Remove"}, {"−", "Less"}, {"+", "More"}};
        for (const auto& [key, what] : keys) {
            hints->addWidget(badge(QString::fromUtf8(key), card));
            hints->addWidget(new QLabel(QString::fromUtf8(what), card));
        }
        hints->addStretch(1);
        hints->addWidget(badge(QStringLiteral("↵"), card));
        hints->addWidget(new QLabel(QStringLiteral("Edit qty"), card));
        outer->addLayout(hints);
    }
    return card;
}

bool CreateInvoiceScreen::showsBusy() const { return m_body->currentIndex() == 1; }

QString CreateInvoiceScreen::breakdownValue(const QString& label) const {
    for (const Row& row : m_breakdown)
        if (row.label == label) return row.row->isVisibleTo(m_summary) ? row.value->text() : QString();
    return {};
}

QString CreateInvoiceScreen::bottomPanelValue(const QString& label) const {
    for (const Row& row : m_bottomRows)
        if (row.label == label) return row.row->isVisibleTo(m_bottom) ? row.value->text() : QString();
    return {};
}

void CreateInvoiceScreen::arrange() {
    m_layout = Responsive::layoutFor(window()->width(), true);
    const bool desktop = m_layout == Responsive::Layout::desktop;
    m_summary->setVisible(desktop);
    m_desktopToolbar->setVisible(desktop);
    m_compactToolbar->setVisible(!desktop);
    m_bottom->setVisible(!desktop);
    m_floatingAdd->setVisible(m_layout == Responsive::Layout::tablet);
    placeFloatingButton();
}

void CreateInvoiceScreen::placeFloatingButton() {
    m_floatingAdd->adjustSize();
    const int margin = 20;
    // Over the one-column panel, clear of its buttons.
    const int bottom = m_bottom->isVisibleTo(this) ? m_bottom->height() + margin : margin;
    m_floatingAdd->move(width() - m_floatingAdd->width() - margin, height() - m_floatingAdd->height() - bottom);
    m_floatingAdd->raise();
}

void CreateInvoiceScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void CreateInvoiceScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    arrange();
    // The screen's keys work from the moment it shows, whatever was clicked before.
    if (!isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
    if (m_firstShow) {
        m_firstShow = false;
        if (m_args.openAiScanOnStart && m_context.auth().hasPermission(kAiPermission)) {
            QPointer<CreateInvoiceScreen> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self) self->openAiScan();
            });
        }
    }
}
