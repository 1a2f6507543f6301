// The ledger's filter panel (a drawer on wide windows, a sheet on narrow ones) and its chip bar.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "providers/app_context.h"
#include "screens/ledger/ledger_screen.h"
#include "screens/ledger/ledger_style.h"
#include "utils/clock.h"
#include "widgets/clear_layout.h"
#include "widgets/date_range_dialog.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// The label is what the user reads; the key is what goes into m_filters.sortBy.
struct SortChoice {
    const char* label;
    const char* key;
};
// The key "date" is the resting state: countActiveFilters, activeFilterChips and removeChip all
// compare with it or return to it, so it can't be renamed here alone.
constexpr SortChoice kSorts[] = {
    {"Transaction Date", "date"}, {"Transaction Amount", "amount"}, {"Entity Name", "entityName"}};

// The order here is the order of the toggles. Nine types in two columns make five rows, the last
// holding one toggle. A type not listed gets no toggle.
constexpr FinancialTransactionType kTypes[] = {FinancialTransactionType::sale,
                                               FinancialTransactionType::purchase,
                                               FinancialTransactionType::salesReturn,
                                               FinancialTransactionType::purchaseReturn,
                                               FinancialTransactionType::paymentReceived,
                                               FinancialTransactionType::paymentMade,
                                               FinancialTransactionType::refundGiven,
                                               FinancialTransactionType::refundReceived,
                                               FinancialTransactionType::adjustment};
// These share a single row, since the panel uses their number as its number of columns.
constexpr EntityType kEntities[] = {EntityType::customer, EntityType::supplier, EntityType::internal};

// The two modes tested here have their glyphs in this file, and the rest take theirs from
// LedgerStyle. The panel and the chip bar both ask here, so a mode looks the same in each.
QString modeGlyph(const QString& mode) {
    if (mode == QLatin1String("All")) return QStringLiteral("☑");
    if (mode == QLatin1String("UPI")) return QStringLiteral("▦");
    return LedgerStyle::payModeGlyph(mode);
}

// Makes a button that shows a state but doesn't own it: the filters decide whether it is checked,
// and a press leads to a redraw from them.
QPushButton* toggle(const QString& label, const QString& glyph, const QColor& colour, bool on, QWidget* parent) {
    auto* b = new QPushButton(glyph.isEmpty() ? label : glyph + QStringLiteral(" ") + label, parent);
    b->setObjectName(QStringLiteral("filterToggle"));
    // Keeps the label without its glyph, so the button can be told apart by its plain value.
    b->setProperty("value", label);
    b->setCheckable(true);
    b->setChecked(on);
    theme::setRole(b, Role::filterChip, colour);
    // The drawer is narrow: a column holds what it is given and a label that does not fit is cut at
    // its end, never the column.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The whole label can still be read here when the button cuts it short.
    b->setToolTip(label);
    return b;
}

QLabel* sectionTitle(const QString& title, QWidget* parent) {
    QLabel* l = plainLabel(title.toUpper(), parent, Role::overline);
    l->setContentsMargins(0, 8, 0, 0);
    return l;
}

// Choosing the value chosen already clears the choice.
template <class T>
void toggleChoice(std::optional<T>& choice, T value) {
    // An empty optional is equal to no value, so the first press sets the choice. Pressing sale,
    // then sale again, goes from empty to sale and back to empty; pressing purchase in between
    // replaces it.
    if (choice == value)
        choice.reset();
    else
        choice = value;
}

// The sheet holding the panel on a narrow window.
class FilterSheet : public QDialog {
public:
    using QDialog::QDialog;
};

} // namespace

// "All" stands for no filter on the mode and is compared by its exact spelling in several methods
// below. The panel puts the names in capitals only for display.
const QStringList& LedgerScreen::paymentModes() {
    static const QStringList modes{QStringLiteral("All"),  QStringLiteral("Cash"),          QStringLiteral("UPI"),
                                   QStringLiteral("Card"), QStringLiteral("Bank Transfer"), QStringLiteral("Cheque")};
    return modes;
}

// Builds the panel and the controls that last as long as it does. The toggles are left to
// renderFilterPanel, which needs the members set here and finds the sort box and the check box by
// their object names.
QWidget* LedgerScreen::buildFilterPanel() {
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("ledgerFilters"));
    auto* layout = new QVBoxLayout(m_panel);
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(plainLabel(QStringLiteral("LEDGER FILTERS"), m_panel, Role::strong));
    titles->addWidget(new QLabel(QStringLiteral("Refine financial records"), m_panel));
    head->addLayout(titles, 1);
    auto* close = new QPushButton(QStringLiteral("✕"), m_panel);
    close->setObjectName(QStringLiteral("closeFilters"));
    connect(close, &QPushButton::clicked, this, &LedgerScreen::closeFilters);
    head->addWidget(close);
    layout->addLayout(head);

    auto* scroll = new QScrollArea(m_panel);
    // The content follows the width of the view, which is needed because there is no horizontal
    // bar to reach anything wider.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The panel scrolls down only: its right column stays in view.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(scroll);
    auto* body = new QVBoxLayout(inner);
    // The period, type, party kind and mode toggles are redrawn on every change.
    auto* toggles = new QWidget(inner);
    // Only this layout is emptied on a redraw. The amount fields lie outside it, so they keep
    // their text and cursor while the toggles are replaced.
    m_panelSections = new QVBoxLayout(toggles);
    m_panelSections->setContentsMargins(0, 0, 0, 0);
    body->addWidget(toggles);

    body->addWidget(sectionTitle(QStringLiteral("Amount Range"), inner));
    auto* amounts = new QHBoxLayout;
    // Runs only within this method, so it may capture by reference. The handler it connects lives
    // on and therefore copies its flag.
    const auto amountField = [&](const QString& caption, bool minimum) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(caption, inner));
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("₹ "), inner));
        auto* field = new QLineEdit(inner);
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // textEdited is sent for the user's typing and not for clear(), so emptying the fields in
        // removeChip or resetFilters doesn't come back through onAmountEdited.
        connect(field, &QLineEdit::textEdited, this,
                [this, minimum](const QString& value) { onAmountEdited(minimum, value); });
        row->addWidget(field, 1);
        column->addLayout(row);
        amounts->addLayout(column, 1);
        return field;
    };
    m_minField = amountField(QStringLiteral("Min ₹"), true);
    m_maxField = amountField(QStringLiteral("Max ₹"), false);
    m_minField->setObjectName(QStringLiteral("minAmount"));
    m_maxField->setObjectName(QStringLiteral("maxAmount"));
    body->addLayout(amounts);

    body->addWidget(sectionTitle(QStringLiteral("Sorting Order"), inner));
    auto* sort = new QComboBox(inner);
    sort->setObjectName(QStringLiteral("sortBy"));
    for (const SortChoice& c : kSorts) sort->addItem(QString::fromLatin1(c.label), QString::fromLatin1(c.key));
    // activated is sent only when the user picks an entry, so a redraw that sets the index doesn't
    // start another load. The key comes from the item's data, not from its label.
    connect(sort, &QComboBox::activated, this,
            [this, sort](int index) { setSortBy(sort->itemData(index).toString()); });
    body->addWidget(sort);
    auto* ascending = new QCheckBox(QStringLiteral("Ascending Order"), inner);
    ascending->setObjectName(QStringLiteral("ascending"));
    // clicked reports the user's press with the new state, whereas setChecked in renderFilterPanel
    // doesn't send it.
    connect(ascending, &QCheckBox::clicked, this, &LedgerScreen::setAscending);
    body->addWidget(ascending);
    body->addStretch(1);
    scroll->setWidget(inner);
    layout->addWidget(scroll, 1);

    auto* foot = new QHBoxLayout;
    auto* reset = new QPushButton(QStringLiteral("RESET"), m_panel);
    auto* apply = new QPushButton(QStringLiteral("APPLY FILTERS"), m_panel);
    theme::setRole(apply, Role::primaryAction, tone::accent);
    connect(reset, &QPushButton::clicked, this, &LedgerScreen::resetFilters);
    connect(apply, &QPushButton::clicked, this, &LedgerScreen::applyFilters);
    foot->addWidget(reset, 1);
    foot->addWidget(apply, 2);
    layout->addLayout(foot);
    return m_panel;
}

// Brings the panel into line with m_filters: the toggles are made anew, the sort controls are set
// in place. The amount fields are not touched, so whoever clears an amount must clear its field
// too.
void LedgerScreen::renderFilterPanel() {
    // Before buildFilterPanel has run there is nothing to draw into.
    if (!m_panelSections) return;
    clearLayout(m_panelSections);
    QWidget* host = m_panelSections->parentWidget();
    m_panelSections->addWidget(sectionTitle(QStringLiteral("Accounting Period"), host));
    QString period = QStringLiteral("All History");
    if (m_filters.dateRange) {
        const QLocale english(QLocale::English);
        period = english.toString(m_filters.dateRange->first, QStringLiteral("dd MMM yyyy")) + QStringLiteral("  →  ") +
                 english.toString(m_filters.dateRange->second, QStringLiteral("dd MMM yyyy"));
    }
    auto* periodTile = new QPushButton(QStringLiteral("") + period, host);
    periodTile->setObjectName(QStringLiteral("periodTile"));
    connect(periodTile, &QPushButton::clicked, this, &LedgerScreen::selectDateRange);
    m_panelSections->addWidget(periodTile);

    // A section of toggles under `title`, `columns` to a row in columns of equal width, whatever
    // their labels; each added by `add(index)`, which says where its press leads.
    const auto section = [&](const QString& title, int count, int columns, const auto& add) {
        m_panelSections->addWidget(sectionTitle(title, host));
        auto* grid = new QGridLayout;
        m_panelSections->addLayout(grid);
        // Fills row by row: with two columns, the fifth toggle has n = 4 and goes to row 2, column
        // 0.
        for (int n = 0; n < count; ++n) grid->addWidget(add(n), n / columns, n % columns);
        // Equal stretch gives equal columns because the toggles ignore their own width hint.
        for (int c = 0; c < grid->columnCount(); ++c) grid->setColumnStretch(c, 1);
    };
    section(QStringLiteral("Transaction Category"), int(std::size(kTypes)), 2, [&](int n) {
        const FinancialTransactionType type = kTypes[n];
        const LedgerStyle::TypeMeta meta = LedgerStyle::typeMeta(type);
        // With no type chosen the comparison is false for each toggle, so none is checked.
        QPushButton* b = toggle(meta.label, meta.icon, meta.color, m_filters.type == type, host);
        // The type is copied into the handler, since the local is gone by the time of the press.
        connect(b, &QPushButton::clicked, this, [this, type] { toggleType(type); });
        return b;
    });
    section(QStringLiteral("Entity Type"), int(std::size(kEntities)), int(std::size(kEntities)), [&](int n) {
        const EntityType type = kEntities[n];
        QPushButton* b =
            toggle(storedEnumName(type).toUpper(), QString(), tone::inkSoft, m_filters.entityType == type, host);
        connect(b, &QPushButton::clicked, this, [this, type] { toggleEntityType(type); });
        return b;
    });
    section(QStringLiteral("Payment Mode"), int(paymentModes().size()), 2, [&](int n) {
        const QString mode = paymentModes()[n];
        // The stored spelling is compared and only the shown text is in capitals. With no mode
        // filter it is the All toggle that is checked.
        QPushButton* b = toggle(mode.toUpper(), modeGlyph(mode), tone::accent, m_filters.paymentMode == mode, host);
        connect(b, &QPushButton::clicked, this, [this, mode] { togglePaymentMode(mode); });
        return b;
    });
    if (auto* sort = m_panel->findChild<QComboBox*>(QStringLiteral("sortBy"))) {
        // The index is being set from the filters, not by the user, so the box stays silent while
        // it changes.
        const QSignalBlocker block(sort);
        // findData gives -1 for a key that isn't in the list, which leaves the box with no entry
        // selected.
        sort->setCurrentIndex(sort->findData(m_filters.sortBy));
    }
    if (auto* ascending = m_panel->findChild<QCheckBox*>(QStringLiteral("ascending"))) {
        const QSignalBlocker block(ascending);
        ascending->setChecked(m_filters.ascending);
    }
}

// ---- opening and closing ----

void LedgerScreen::openFilters() {
    // Without the right to filter, the call does nothing.
    if (!m_canFilter) return;
    if (widthClass() != Width::narrow) {
        // Adding the panel to a layout also makes that layout's widget its parent. closeFilters
        // relies on this to tell the drawer from the sheet.
        m_panelHost->layout()->addWidget(m_panel);
        m_panel->show();
        m_panelHost->show();
        return;
    }
    auto* sheet = new FilterSheet(this);
    sheet->setObjectName(QStringLiteral("filterSheet"));
    // The sheet destroys itself after closing, together with any children it still has. The panel
    // must be moved out before that.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    m_panel->show();
    const QWidget* top = window();
    // The sheet takes the full width and 88 percent of the height, set against the bottom edge. In
    // a window 1000 pixels high it is about 880 high and starts about 120 below the top.
    sheet->resize(top->width(), int(top->height() * 0.88));
    sheet->move(top->mapToGlobal(QPoint(0, top->height() - sheet->height())));
    // The panel is the screen's own: it comes back when the sheet goes.
    connect(sheet, &QDialog::finished, this, [this] {
        // finished is sent before the sheet is deleted, so the panel is back in its host in time.
        // It is hidden because it has just been closed.
        m_panel->hide();
        m_panelHost->layout()->addWidget(m_panel);
    });
    // open() returns at once instead of waiting for the sheet, so the work on closing has to hang
    // on the signal connected above.
    sheet->open();
}

void LedgerScreen::closeFilters() {
    // The panel's parent shows where it is now: a dialog means the sheet, anything else the
    // drawer. The cast names QDialog because FilterSheet declares no meta-object of its own.
    if (auto* sheet = qobject_cast<QDialog*>(m_panel->parentWidget())) {
        sheet->close();
        return;
    }
    // For the drawer only the host is hidden, and the panel stays inside it.
    m_panelHost->hide();
}

// The controls have already written their values to m_filters, so this only closes the panel and
// loads at once, without waiting for the delay after an amount.
void LedgerScreen::applyFilters() {
    closeFilters();
    loadInitialData();
}

// ---- the controls ----

void LedgerScreen::afterFilterChange() {
    // The shared end of each change except typed amounts, which wait for the timer. Everything
    // drawn from the filters is renewed before the load starts.
    renderHeader();
    renderFilterBar();
    renderFilterPanel();
    loadInitialData();
}

// Starts from the range in force and takes today from the context's clock, not from the system.
// The chosen span goes through setDateRange like any other change.
void LedgerScreen::selectDateRange() {
    openDaySpanForm(
        this, m_filters.dateRange, m_context.clock().now().date(),
        [this](std::pair<QDate, QDate> span) { setDateRange(span); }, QStringLiteral("dd MMM yyyy"));
}

// An empty range lifts the limit, and the panel then shows All History.
void LedgerScreen::setDateRange(std::optional<std::pair<QDate, QDate>> range) {
    m_filters.dateRange = std::move(range);
    afterFilterChange();
}

void LedgerScreen::toggleType(FinancialTransactionType type) {
    toggleChoice(m_filters.type, type);
    afterFilterChange();
}

void LedgerScreen::toggleEntityType(EntityType type) {
    toggleChoice(m_filters.entityType, type);
    afterFilterChange();
}

// Pressing the chosen mode again goes back to "All": Cash then Cash gives All, Cash then Card
// gives Card. Pressing All while it is chosen leaves it so.
void LedgerScreen::togglePaymentMode(const QString& mode) {
    m_filters.paymentMode = m_filters.paymentMode == mode ? QStringLiteral("All") : mode;
    afterFilterChange();
}

void LedgerScreen::setSortBy(const QString& key) {
    m_filters.sortBy = key;
    afterFilterChange();
}

void LedgerScreen::setAscending(bool ascending) {
    m_filters.ascending = ascending;
    afterFilterChange();
}

// Text that is no number, or a negative one, leaves the bound as it was and reloads nothing.
void LedgerScreen::onAmountEdited(bool minimum, const QString& value) {
    std::optional<double>& bound = minimum ? m_filters.minAmount : m_filters.maxAmount;
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) {
        // An emptied field lifts its bound, which is not the same as a bound of 0.
        bound.reset();
    } else {
        bool ok = false;
        const double amount = trimmed.toDouble(&ok);
        if (!ok || !std::isfinite(amount) || amount < 0) return;
        bound = amount;
    }
    // The panel itself isn't redrawn, because a typed amount changes none of its toggles.
    renderHeader();
    renderFilterBar();
    // One timer with the search field: the last change of the three reloads once.
    m_debounce->start();
}

// ---- the count and the chips ----

int LedgerScreen::countActiveFilters() const {
    // Each term adds 0 or 1: both amounts count as one filter, and so do sort key and direction. A
    // minimum of 100, a maximum of 500, Cash and ascending order give 3. The amounts are tested
    // for presence, so a bound of 0 counts.
    return int(m_filters.dateRange.has_value()) + int(m_filters.minAmount || m_filters.maxAmount) +
           int(m_filters.paymentMode != QLatin1String("All")) + int(m_filters.entityType.has_value()) +
           int(m_filters.type.has_value()) + int(m_filters.sortBy != QLatin1String("date") || m_filters.ascending);
}

// These texts are also the keys by which removeChip finds the filter to clear, so the wording must
// change in both methods together.
QStringList LedgerScreen::activeFilterChips() const {
    QStringList chips;
    if (m_filters.dateRange) chips << QStringLiteral("Date Range");
    if (m_filters.minAmount || m_filters.maxAmount) chips << QStringLiteral("Amount Range");
    if (m_filters.type) chips << LedgerStyle::typeMeta(*m_filters.type).label;
    if (m_filters.entityType) chips << storedEnumName(*m_filters.entityType).toUpper();
    if (m_filters.paymentMode != QLatin1String("All")) chips << m_filters.paymentMode;
    if (m_filters.sortBy != QLatin1String("date")) chips << QStringLiteral("Sorted by ") + m_filters.sortBy.toUpper();
    // Ascending order gets its own chip only while sorting by date. With another key the sort chip
    // stands for both, so the number of chips agrees with countActiveFilters.
    if (m_filters.ascending && m_filters.sortBy == QLatin1String("date")) chips << QStringLiteral("Ascending");
    return chips;
}

// Matches the label against the filters now in force and clears the one it names. Type and entity
// type are tested for presence first, since an empty optional can't be dereferenced.
void LedgerScreen::removeChip(const QString& label) {
    if (label == QLatin1String("Date Range")) {
        m_filters.dateRange.reset();
    } else if (label == QLatin1String("Amount Range")) {
        m_filters.minAmount.reset();
        m_filters.maxAmount.reset();
        // A redraw leaves the amount fields alone, so their text has to be cleared here along with
        // the bounds.
        m_minField->clear();
        m_maxField->clear();
    } else if (m_filters.type && label == LedgerStyle::typeMeta(*m_filters.type).label) {
        m_filters.type.reset();
    } else if (m_filters.entityType && label == storedEnumName(*m_filters.entityType).toUpper()) {
        m_filters.entityType.reset();
    } else if (label == m_filters.paymentMode) {
        m_filters.paymentMode = QStringLiteral("All");
    } else if (label.startsWith(QLatin1String("Sorted by "))) {
        // The direction is kept. If it was ascending, the bar then shows an Ascending chip in
        // place of the sort chip.
        m_filters.sortBy = QStringLiteral("date");
    } else if (label == QLatin1String("Ascending")) {
        m_filters.ascending = false;
    } else {
        // A label that fits no filter in force changes nothing, so there is no redraw and no
        // reload.
        return;
    }
    afterFilterChange();
}

void LedgerScreen::renderFilterBar() {
    clearLayout(m_chips);
    const QStringList chips = activeFilterChips();
    for (const QString& label : chips) {
        QColor colour = tone::accent;
        QString glyph;
        if (m_filters.type && label == LedgerStyle::typeMeta(*m_filters.type).label)
            colour = LedgerStyle::typeMeta(*m_filters.type).color;
        // Only the payment mode's chip gets a glyph, and only the type's chip a colour other than
        // the accent.
        if (label == m_filters.paymentMode) glyph = modeGlyph(label) + QStringLiteral(" ");
        auto* chip = new QPushButton(glyph + label + QStringLiteral("  ✕"), m_chips->parentWidget());
        chip->setObjectName(QStringLiteral("filterChip"));
        // The property and the click handler hold the bare label, because the button's text also
        // has the glyph and the cross and would not match in removeChip.
        chip->setProperty("chip", label);
        theme::setRole(chip, Role::filterChip, colour);
        connect(chip, &QPushButton::clicked, this, [this, label] { removeChip(label); });
        m_chips->addWidget(chip);
    }
    // Takes up the rest of the row so the chips stay together at the left.
    m_chips->addStretch(1);
    m_filterBar->setVisible(countActiveFilters() > 0);
}

void LedgerScreen::resetFilters() {
    // Puts each filter back to its default at once. The text fields are not part of this value and
    // are emptied one by one below, before the reload.
    m_filters = Filters{};
    m_minField->clear();
    m_maxField->clear();
    m_search->clear();
    renderHeader();
    renderFilterBar();
    renderFilterPanel();
    loadInitialData();
}
