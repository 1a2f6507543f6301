/*
 * Builds the bill's side column once, in the constructor, and afterwards only rewrites texts and
 * visibility from a cart state. The constructor keeps pointers to the labels that change, and
 * showState fills them, so they hold no bill figures until it has run. Breakdown rows are found by
 * their label text: the words handed to build, compared in showState and asked for through
 * breakdownValue have to match exactly. A click changes no label here; it leaves as a signal, and
 * the new state comes back through showState.
 */
#include "screens/billing/bill_summary_panel.h"
#include "utils/number_forms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <optional>

#include "models/bill_figures.h"
#include "providers/invoice_creation_state.h"
#include "widgets/bill_parts.h"
#include "widgets/plain_label.h"
#include "widgets/scroll_page.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

using BillParts::badge;
using BillParts::caption;

namespace {

// Compares the exact text, case included; a mode that matches none of the four still gets an icon,
// the last one.
QString modeIcon(const QString& mode) {
    if (mode == QStringLiteral("Cash")) return QStringLiteral("💵");
    if (mode == QStringLiteral("UPI")) return QStringLiteral("▦");
    if (mode == QStringLiteral("Card")) return QStringLiteral("💳");
    if (mode == QStringLiteral("Credit")) return QStringLiteral("👛");
    return QStringLiteral("💱");
}

} // namespace

// Every label and figure is a child of its row widget, and each row widget a child of `parent`.
// Hiding that one widget therefore hides the whole row, and Qt deletes the rows with `parent`,
// while `rows` holds plain pointers that own nothing. The rows are appended, so a second call
// would add to the first set.
void FigureRows::build(std::initializer_list<QString> labels, const QString& gain, QWidget* parent,
                       QVBoxLayout* column) {
    for (const QString& label : labels) {
        auto* rowWidget = new QWidget(parent);
        auto* rowLayout = new QHBoxLayout(rowWidget);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(new QLabel(label, rowWidget));
        rowLayout->addStretch(1);
        auto* value = new QLabel(rowWidget);
        // Matched by text: a `gain` equal to none of the labels leaves all figures in the normal
        // role.
        if (label == gain) theme::setRole(value, Role::gain);
        rowLayout->addWidget(value);
        column->addWidget(rowWidget);
        rows.push_back({label, rowWidget, value});
    }
}

// Hiding a row also empties its text, so an old figure can't linger in a row that no longer
// applies.
void FigureRows::show(const Row& row, const std::optional<QString>& value) {
    row.row->setVisible(value.has_value());
    row.value->setText(value.value_or(QString()));
}

// Asks isVisibleTo instead of isVisible, so a row counts as shown when nothing below `shown` hides
// it, even while `shown` itself is hidden. The first row with the label answers; an unknown label
// gives an empty string, the same as a hidden row.
QString FigureRows::value(const QString& label, const QWidget* shown) const {
    for (const Row& row : rows)
        if (row.label == label) return row.row->isVisibleTo(shown) ? row.value->text() : QString();
    return {};
}

QString BillSummaryPanel::breakdownFigure(Money value) { return NumberForms::screenMoney(value); }

// `editing` chooses only the wording of the mode line and of the finalize button; the signals are
// the same for a new bill and a draft.
BillSummaryPanel::BillSummaryPanel(bool editing, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("summaryPanel"));
    setFixedWidth(420);
    theme::setRole(this, Role::drawer);
    auto* layout = new QVBoxLayout(this);

    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("🧾"), this));
    auto* headLines = new QVBoxLayout;
    auto* terminal = plainLabel(QStringLiteral("BILLING TERMINAL"), this, Role::sectionHeading);
    headLines->addWidget(terminal);
    auto* mode = new QLabel(editing ? QStringLiteral("Edit Invoice") : QStringLiteral("New Invoice"), this);
    mode->setObjectName(QStringLiteral("summaryMode"));
    headLines->addWidget(mode);
    head->addLayout(headLines, 1);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("summaryCount"));
    head->addWidget(m_count);
    layout->addLayout(head);

    // The customer's and the payment's rows: a caption, an icon, the value and the key that changes it.
    const auto pickRow = [this, layout](const QString& title, const QString& name, const QString& keys, QLabel*& icon,
                                        QLabel*& value, void (BillSummaryPanel::*request)()) {
        auto* row = new QHBoxLayout;
        row->addWidget(caption(title, this));
        // `icon` and `value` are references to the member pointers, so these assignments are what
        // set m_customerIcon, m_customer and the payment pair for showState.
        icon = new QLabel(this);
        row->addWidget(icon);
        value = new QLabel(this);
        value->setObjectName(name);
        // A QLabel guesses the format by default; a customer name that looks like markup would be
        // rendered as such instead of shown as typed.
        value->setTextFormat(Qt::PlainText);
        row->addWidget(value, 1);
        QPushButton* change = BillParts::badgeButton(keys, this);
        // `request` is the address of a signal, so the click is passed straight on as that signal,
        // without a slot between.
        connect(change, &QPushButton::clicked, this, request);
        row->addWidget(change);
        layout->addLayout(row);
    };
    pickRow(QStringLiteral("CUSTOMER"), QStringLiteral("summaryCustomer"), QStringLiteral("F2"), m_customerIcon,
            m_customer, &BillSummaryPanel::customerRequested);
    pickRow(QStringLiteral("PAYMENT MODE"), QStringLiteral("summaryPayment"), QStringLiteral("Ctrl+M"), m_paymentIcon,
            m_payment, &BillSummaryPanel::paymentModeCycleRequested);

    // The stretch gives the breakdown the spare height, which keeps the save buttons at the foot
    // of the column.
    layout->addWidget(buildBreakdown(), 1);

    m_saveDraft = buildActionButton(QStringLiteral("SAVE DRAFT"), QStringLiteral("Ctrl+S"), 40);
    m_saveDraft->setObjectName(QStringLiteral("saveDraft"));
    connect(m_saveDraft, &QPushButton::clicked, this, [this] { Q_EMIT saveRequested(true); });
    layout->addWidget(m_saveDraft);
    m_finalize = buildActionButton(editing ? QStringLiteral("UPDATE & FINALIZE") : QStringLiteral("FINALIZE & PRINT"),
                                   QStringLiteral("Ctrl+↵"), 56);
    m_finalize->setObjectName(QStringLiteral("finalize"));
    theme::setRole(m_finalize, Role::primaryAction, tone::action);
    connect(m_finalize, &QPushButton::clicked, this, [this] { Q_EMIT saveRequested(false); });
    layout->addWidget(m_finalize);
}

// `keys` is only drawn, as a badge laid out inside the button and pushed to its right edge; no
// shortcut is bound here. Doubling the ampersand turns "FINALIZE & PRINT" into "FINALIZE &&
// PRINT", which Qt draws with a single one.
QPushButton* BillSummaryPanel::buildActionButton(const QString& text, const QString& keys, int height) {
    // Shown as written: an ampersand here is no mnemonic.
    auto* button = new QPushButton(QString(text).replace(u'&', QStringLiteral("&&")), this);
    button->setMinimumHeight(height);
    auto* inside = new QHBoxLayout(button);
    inside->setContentsMargins(8, 0, 8, 0);
    inside->addStretch(1);
    inside->addWidget(badge(keys, button));
    return button;
}

QWidget* BillSummaryPanel::buildBreakdown() {
    auto* scroll = scrollPage(nullptr, this);
    // With focus, the scroll area would use the arrow keys for scrolling, while the shortcut list
    // gives them to moving between bill items.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* inner = new QWidget(scroll);
    auto* column = new QVBoxLayout(inner);
    column->addWidget(caption(QStringLiteral("ORDER BREAKDOWN"), inner));
    // The first three subtract to the total as shown, every figure with its tax; the last two are
    // the parts of that total, not taken from it.
    m_breakdown.build({QStringLiteral("Subtotal (MRP)"), QStringLiteral("Discount"), QStringLiteral("Round-Off"),
                       QStringLiteral("Taxable Amount (included)"), QStringLiteral("GST (included)")},
                      QStringLiteral("Discount"), inner, column);
    column->addWidget(BillParts::rule(inner));
    column->addWidget(caption(QStringLiteral("TOTAL PAYABLE"), inner));
    auto* totalRow = new QHBoxLayout;
    m_totalPayable = plainLabel(QString(), inner, Role::headline);
    m_totalPayable->setObjectName(QStringLiteral("totalPayable"));
    totalRow->addWidget(m_totalPayable);
    totalRow->addStretch(1);
    m_totalCount = new QLabel(inner);
    m_totalCount->setObjectName(QStringLiteral("totalCount"));
    totalRow->addWidget(m_totalCount);
    column->addLayout(totalRow);
    column->addWidget(buildShortcutCard(inner));
    column->addStretch(1);
    // The scroll area takes ownership of `inner`. It is handed over last, when its layout is
    // complete.
    scroll->setWidget(inner);
    return scroll;
}

// Display text only: changing a key in this table changes no binding, so the table has to be kept
// in step with the keys the screen really handles.
QWidget* BillSummaryPanel::buildShortcutCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("shortcutCard"));
    theme::setRole(card, Role::card);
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
        // Decoded as UTF-8 because some entries, such as the arrows and the minus sign, are
        // outside ASCII.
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

// Can be called any number of times, since each call sets every changing label anew. An empty cart
// hides the two count labels, but the subtotal, taxable amount and GST rows stay, as their values
// are set without a condition.
void BillSummaryPanel::showState(const InvoiceCreationState& s) {
    const bool walkIn = s.customerId == InvoiceCreationState::kWalkInCustomerId;
    const size_t n = s.items.size();
    const BillTotals totals = s.totals();

    m_count->setVisible(n > 0);
    m_count->setText(BillParts::countText(n));
    m_customerIcon->setText(walkIn ? QStringLiteral("🚶") : QStringLiteral("👤"));
    m_customer->setText(s.customerName);
    m_paymentIcon->setText(modeIcon(s.paymentMode));
    m_payment->setText(s.paymentMode);
    // Rounding can go either way, so the row below is tested against zero and not for a positive
    // amount; only an exact zero hides it.
    const Money roundOff = totals.roundOff();
    const BillFigures::Bill bill = BillFigures::of(s.items);
    for (const FigureRows::Row& row : m_breakdown.rows) {
        // Starts empty for each row: a label that none of the tests below matches, or whose
        // condition fails, ends as a hidden row.
        std::optional<Money> value;
        if (row.label == QStringLiteral("Subtotal (MRP)")) value = bill.atMrp;
        // The saving is kept positive and shown negated: 40 paise saved reads "−₹0.40". A saving
        // of zero or less leaves the row hidden.
        if (row.label == QStringLiteral("Discount") && bill.saving.paise() > 0) value = -bill.saving;
        if (row.label == QStringLiteral("Taxable Amount (included)")) value = totals.subtotal;
        if (row.label == QStringLiteral("GST (included)")) value = totals.tax();
        if (row.label == QStringLiteral("Round-Off") && roundOff.paise() != 0) value = roundOff;
        FigureRows::show(row, value ? std::optional(breakdownFigure(*value)) : std::nullopt);
    }
    m_totalPayable->setText(BillParts::rupees(totals.total().rupees()));
    m_totalCount->setVisible(n > 0);
    m_totalCount->setText(BillParts::countText(n, true));
}

// Measured against the panel itself, so the figures can still be read while the screen hides the
// whole panel in its narrower layouts.
QString BillSummaryPanel::breakdownValue(const QString& label) const { return m_breakdown.value(label, this); }
