// The sales list's filter panel, its active-filter chips and the rules of each filter control.

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

#include "models/stored_enum.h"
#include "providers/app_context.h"
#include "screens/invoices/invoice_list_model.h"
#include "screens/invoices/invoices_screen.h"
#include "utils/clock.h"
#include "widgets/date_range_dialog.h"
#include "widgets/plain_label.h"
#include "widgets/responsive.h"
#include "widgets/scroll_page.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// The label is what the user reads; the field is kept as the item's data and is what setSort
// receives and m_sortBy holds.
struct SortChoice {
    const char* label;
    const char* field;
};
// The default sort has to stay first: a freshly filled box selects its first item, and
// refreshFilterViews falls back to it when a field is not in the list.
constexpr SortChoice kSorts[] = {
    {"Invoice Date", "invoiceDate"}, {"Total Amount", "totalAmount"}, {"Customer Name", "customerName"}};
// "All" means no filter on the mode. The code below compares with that exact spelling, so it
// cannot be reworded here alone.
const QStringList kModes{QStringLiteral("All"), QStringLiteral("Cash"), QStringLiteral("Card"), QStringLiteral("UPI"),
                         QStringLiteral("Credit")};
// Has to match a field in kSorts letter for letter. The filter count and the chips treat any other
// field as a filter in force.
const QString kDefaultSort = QStringLiteral("invoiceDate");

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    return plainLabel(text.toUpper(), parent, Role::sectionHeading);
}

QPushButton* choiceChip(const QString& text, QWidget* parent) {
    auto* chip = new QPushButton(text, parent);
    chip->setCheckable(true);
    theme::setRole(chip, Role::filterChip, tone::action);
    return chip;
}

// The locale is fixed to English so that the month reads the same on every system, as in "05 Mar".
// The year is left out, so two spans a year apart look alike on the button.
QString shortDay(const QDate& d) { return QLocale(QLocale::English).toString(d, QStringLiteral("dd MMM")); }

} // namespace

// Builds the panel and keeps its controls in members that refreshFilterViews and resetFilters use
// without a null check, so it has to run before either of them. It should run once for a screen,
// because it appends to the lists of status and mode buttons. Each control acts as soon as it is
// changed, without waiting for the apply button.
QFrame* InvoicesScreen::buildFilterPanel() {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("filterPanel"));
    theme::setRole(panel, Role::card);
    auto* outer = new QVBoxLayout(panel);
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* heading = plainLabel(QStringLiteral("SALES FILTERS"), panel, Role::sectionTitle);
    titles->addWidget(heading);
    titles->addWidget(new QLabel(QStringLiteral("Refine your search results"), panel));
    auto* close = new QPushButton(QStringLiteral("✕"), panel);
    close->setObjectName(QStringLiteral("closeFilters"));
    close->setToolTip(QStringLiteral("Close"));
    head->addLayout(titles, 1);
    head->addWidget(close, 0, Qt::AlignTop);
    outer->addLayout(head);
    // Closing only hides the panel; the filters chosen so far stay in force.
    connect(close, &QPushButton::clicked, panel, &QWidget::hide);

    auto* scroll = scrollPage(nullptr, panel);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    layout->addWidget(sectionTitle(QStringLiteral("Sales Period"), content));
    m_rangeButton = new QPushButton(QStringLiteral("All Dates"), content);
    m_rangeButton->setObjectName(QStringLiteral("rangeButton"));
    layout->addWidget(m_rangeButton);
    // The form opens on the span in force. Today comes from the context's clock rather than the
    // system's, so both follow the same time as the rest of the program.
    connect(m_rangeButton, &QPushButton::clicked, this, [this] {
        openDaySpanForm(
            this, m_range, m_context.clock().now().date(), [this](std::pair<QDate, QDate> span) { setDateRange(span); },
            QStringLiteral("dd MMM yyyy"));
    });

    layout->addWidget(sectionTitle(QStringLiteral("Invoice Status"), content));
    auto* statuses = new QGridLayout;
    // Counts the chips placed, not the statuses visited, so leaving out drafts makes no gap. With
    // two columns the third chip, at 2, lands in row 1, column 0.
    int cell = 0;
    for (const InvoiceStatus status : storedEnumValues<InvoiceStatus>()) {
        // Drafts are for those who may see them.
        if (status == InvoiceStatus::draft && !m_canSeeDrafts) continue;
        QPushButton* chip = choiceChip(statusText(status), content);
        connect(chip, &QPushButton::clicked, this, [this, status] { chooseStatus(status); });
        statuses->addWidget(chip, cell / 2, cell % 2);
        m_statusButtons.emplace_back(status, chip);
        ++cell;
    }
    layout->addLayout(statuses);

    layout->addWidget(sectionTitle(QStringLiteral("Payment Mode"), content));
    auto* modes = new QHBoxLayout;
    for (const QString& mode : kModes) {
        // Only the chip's text is in capitals. The click passes on the mode as spelled in kModes,
        // which is what the filter is compared with.
        QPushButton* chip = choiceChip(mode.toUpper(), content);
        connect(chip, &QPushButton::clicked, this, [this, mode] { choosePaymentMode(mode); });
        modes->addWidget(chip);
        m_modeButtons.emplace_back(mode, chip);
    }
    modes->addStretch(1);
    layout->addLayout(modes);

    layout->addWidget(sectionTitle(QStringLiteral("Bill Amount Range"), content));
    auto* amounts = new QFormLayout;
    m_minField = new QLineEdit(content);
    m_minField->setObjectName(QStringLiteral("minAmount"));
    m_maxField = new QLineEdit(content);
    m_maxField->setObjectName(QStringLiteral("maxAmount"));
    for (QLineEdit* field : {m_minField, m_maxField}) field->setPlaceholderText(QStringLiteral("₹ "));
    amounts->addRow(QStringLiteral("Min ₹"), m_minField);
    amounts->addRow(QStringLiteral("Max ₹"), m_maxField);
    layout->addLayout(amounts);
    // One handler serves both fields: each connection gives it the field to read and, by
    // reference, the bound to write.
    connect(m_minField, &QLineEdit::textChanged, this, [this] { onAmountEdited(m_minField, m_minAmount); });
    connect(m_maxField, &QLineEdit::textChanged, this, [this] { onAmountEdited(m_maxField, m_maxAmount); });

    layout->addWidget(sectionTitle(QStringLiteral("Sorting Order"), content));
    m_sortBox = new QComboBox(content);
    // Filled before the signal is connected, because adding the first item selects it and would
    // otherwise call setSort while the panel is still being built.
    for (const SortChoice& s : kSorts) m_sortBox->addItem(QString::fromLatin1(s.label), QString::fromLatin1(s.field));
    m_ascendingBox = new QCheckBox(QStringLiteral("Ascending Order"), content);
    layout->addWidget(m_sortBox);
    layout->addWidget(m_ascendingBox);
    // Field and direction travel together in setSort, so each control passes its own new value
    // with the other half as it stands.
    connect(m_sortBox, &QComboBox::currentIndexChanged, this,
            [this] { setSort(m_sortBox->currentData().toString(), m_ascending); });
    connect(m_ascendingBox, &QCheckBox::toggled, this, [this](bool on) { setSort(m_sortBy, on); });
    layout->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* foot = new QHBoxLayout;
    auto* reset = new QPushButton(QStringLiteral("RESET"), panel);
    auto* apply = new QPushButton(QStringLiteral("APPLY FILTERS"), panel);
    apply->setObjectName(QStringLiteral("applyFilters"));
    foot->addWidget(reset, 1);
    foot->addWidget(apply, 2);
    outer->addLayout(foot);
    connect(reset, &QPushButton::clicked, this, &InvoicesScreen::resetFilters);
    connect(apply, &QPushButton::clicked, this, &InvoicesScreen::applyFilters);
    return panel;
}

void InvoicesScreen::openFilters() {
    if (!m_panel) return;
    // Placed before it is shown, so that it does not appear first at an old size, and raised
    // afterwards because it lies over the other widgets of the screen.
    placePanel();
    m_panel->show();
    m_panel->raise();
}

// The place is set by hand from the screen's present size, so this has to run again when that size
// changes. On a narrow window 800 high the sheet is 704 high and starts at 96; on one 1200 wide
// the drawer starts at 850. The smaller of the two widths keeps the drawer from reaching past the
// left edge.
void InvoicesScreen::placePanel() {
    if (!m_panel) return;
    // A drawer of 350 pixels at the end side; on a narrow window a sheet of 88 % of the height.
    if (Responsive::isMobile(this)) {
        const int h = int(height() * 0.88);
        m_panel->setGeometry(0, height() - h, width(), h);
    } else {
        const int w = std::min(350, width());
        m_panel->setGeometry(width() - w, 0, w, height());
    }
}

// Read from the buttons themselves, so it shows what the user is really offered: drafts are
// missing where they were left out of the panel.
QStringList InvoicesScreen::offeredStatusChips() const {
    QStringList chips;
    for (const auto& [status, chip] : m_statusButtons) chips << chip->text();
    return chips;
}

// ---- the filter controls ----

void InvoicesScreen::setDateRange(std::optional<std::pair<QDate, QDate>> range) {
    // With access denied, the setters leave both the filters and the list alone. An empty range
    // lifts the date filter.
    if (m_denied) return;
    m_range = std::move(range);
    filtersChanged();
}

void InvoicesScreen::chooseStatus(InvoiceStatus status) {
    if (m_denied) return;
    // Tested again although the panel leaves out the chip, since this method can also be called
    // without one.
    if (status == InvoiceStatus::draft && !m_canSeeDrafts) return;
    // Choosing the status in force takes the filter off. An empty optional equals no status, so
    // the first choice always sets it.
    if (m_status == status)
        m_status.reset();
    else
        m_status = status;
    filtersChanged();
}

void InvoicesScreen::choosePaymentMode(const QString& mode) {
    if (m_denied) return;
    // A second tap on the mode in force goes back to "All": with Cash in force, tapping Cash lifts
    // the filter, while tapping Card switches to it.
    m_paymentMode = m_paymentMode == mode ? QStringLiteral("All") : mode;
    filtersChanged();
}

void InvoicesScreen::setSort(const QString& field, bool ascending) {
    // An unchanged order returns early, so the list is not read again for nothing.
    if (m_denied || (field == m_sortBy && ascending == m_ascending)) return;
    m_sortBy = field;
    m_ascending = ascending;
    filtersChanged();
}

// An emptied field lifts its bound. The text is read in the C locale, so "1000.5" is taken while
// "1,000" is not a number. The words "inf" and "nan" do parse, which is why finiteness is tested
// as well.
void InvoicesScreen::onAmountEdited(QLineEdit* field, std::optional<double>& bound) {
    const QString text = field->text().trimmed();
    std::optional<double> value;
    if (!text.isEmpty()) {
        bool ok = false;
        const double number = text.toDouble(&ok);
        // Not a number, or below zero: the bound keeps what it was and nothing reloads.
        if (!ok || !std::isfinite(number) || number < 0) return;
        value = number;
    }
    bound = value;
    refreshFilterViews();
    // Both bounds are often typed one after the other: the list is read once the typing pauses.
    passQuery();
    m_model->reloadAfterPause();
}

// For changes made in one step, where there is no typing to wait for. The views come first so that
// the chips and the count are already right while the list loads.
void InvoicesScreen::filtersChanged() {
    refreshFilterViews();
    loadInitial();
}

// The controls are not read here, because each has stored its value on being changed. What is left
// is to hide the panel and load at once, without waiting out the pause after an amount.
void InvoicesScreen::applyFilters() {
    if (m_panel) m_panel->hide();
    loadInitial();
}

void InvoicesScreen::resetFilters() {
    if (m_denied) return;
    m_range.reset();
    m_minAmount.reset();
    m_maxAmount.reset();
    m_paymentMode = QStringLiteral("All");
    m_status.reset();
    m_sortBy = kDefaultSort;
    m_ascending = false;
    {
        // The search field's own change is the model's too: the reload below reads the emptied text.
        const QSignalBlocker blockMin(m_minField);
        const QSignalBlocker blockMax(m_maxField);
        m_search->clear();
        m_minField->clear();
        m_maxField->clear();
    }
    refreshFilterViews();
    loadInitial();
}

// Each bound counts for itself, while sort field and direction together count as one. A date range
// with both bounds gives 3, though activeFilterChips shows two chips for it. The search text is
// not counted.
int InvoicesScreen::activeFilterCount() const {
    return int(m_range.has_value()) + int(m_minAmount.has_value()) + int(m_maxAmount.has_value()) +
           int(m_paymentMode != QStringLiteral("All")) + int(m_status.has_value()) +
           int(m_sortBy != kDefaultSort || m_ascending);
}

QStringList InvoicesScreen::activeFilterChips() const {
    QStringList chips;
    if (m_range) chips << QStringLiteral("Date Period");
    if (m_minAmount || m_maxAmount) chips << QStringLiteral("Amount Range");
    if (m_paymentMode != QStringLiteral("All")) chips << m_paymentMode;
    if (m_status) chips << statusText(*m_status);
    if (m_sortBy != kDefaultSort) chips << QStringLiteral("Sorted");
    // Shown only when the direction is all that differs. With another sort field "Sorted" already
    // stands for the order, so the sort never takes up two chips.
    if (m_ascending && m_sortBy == kDefaultSort) chips << QStringLiteral("Ascending");
    return chips;
}

// Brings every view in line with the stored filters; it changes no filter and loads nothing.
// Whatever alters a filter has to call it, or the button, the chips and the panel show an outdated
// state.
void InvoicesScreen::refreshFilterViews() {
    const int active = activeFilterCount();
    m_filterButton->setText(active > 0 ? QStringLiteral("FILTERS  (%1)").arg(active) : QStringLiteral("FILTERS"));
    // Filters in force fill the button: the list shown is not the whole of it.
    if (active > 0)
        theme::setRole(m_filterButton, Role::primaryAction, tone::action);
    else
        theme::setRole(m_filterButton, Role::filterChip, tone::action);
    m_filterButton->setProperty("badge", active);
    m_filterBar->setVisible(active > 0);
    // takeAt hands over the layout item, which has to be deleted here, but not its widget, which
    // is released separately once control is back in the event loop. The stretch at the end has no
    // widget, hence the test; it is removed too and added anew after the chips.
    while (QLayoutItem* item = m_chips->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    for (const QString& text : activeFilterChips()) {
        auto* chip = plainLabel(text, m_chips->parentWidget(), Role::outlineBadge, tone::accent);
        chip->setObjectName(QStringLiteral("filterChip"));
        m_chips->addWidget(chip);
    }
    m_chips->addStretch(1);
    // The one widget here that may not exist yet, so it alone is tested.
    if (m_emptyClear) m_emptyClear->setVisible(active > 0);

    // The open panel shows what is in force.
    m_rangeButton->setText(m_range ? shortDay(m_range->first) + QStringLiteral(" - ") + shortDay(m_range->second)
                                   : QStringLiteral("All Dates"));
    // A checkable button flips itself on a click, so its state is set again from the filter.
    // setChecked does not emit clicked, so this does not choose anything. With no status in force,
    // none of the status chips is checked.
    for (const auto& [status, chip] : m_statusButtons) chip->setChecked(m_status == status);
    for (const auto& [mode, chip] : m_modeButtons) chip->setChecked(m_paymentMode == mode);
    // Setting the box and the tick from code emits the same signals as the user's hand, and those
    // would call setSort in the middle of this refresh.
    const QSignalBlocker blockSort(m_sortBox);
    const QSignalBlocker blockAscending(m_ascendingBox);
    // findData gives -1 for a field that is not in the box; the first entry is then shown rather
    // than an empty box.
    m_sortBox->setCurrentIndex(std::max(0, m_sortBox->findData(m_sortBy)));
    m_ascendingBox->setChecked(m_ascending);
}
