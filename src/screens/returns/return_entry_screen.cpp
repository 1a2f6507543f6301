/*
 * Builds the common screen for entering a return and carries its save through, while virtual
 * functions supply the party, the lines and the store. ReturnEntryKind::of turns the direction
 * into texts, colours and flags, and the constructor lays out the look-up page and the items page
 * from them. setPage moves the LoadingPane between pages, and page() reads the current one back
 * from it, so the pane holds the only record. submitReturn shows loading, reads the vendor's
 * state, runs what saveFor gives, then closes the screen, or returns to the items on failure.
 */
#include "screens/returns/return_entry_screen.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "services/billing/sales_return_service.h"
#include "services/session/vendor_service.h"
#include "utils/error_handler.h"
#include "widgets/loading_pane.h"
#include "widgets/plain_label.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "utils/paired_texts.h"
#include "widgets/app_theme.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

constexpr int kMessageMs = 4000;

// The pages in the pane, by Page: the look-up stands where nothing is chosen yet, the lines as the content.
constexpr LoadingPane::State kPaneOf[] = {LoadingPane::State::busy, LoadingPane::State::empty,
                                          LoadingPane::State::content, LoadingPane::State::failed};

// Hands back the empty value label, because the caption is fixed at construction while showFigures
// rewrites the value later.
QLabel* summaryRow(QVBoxLayout* into, const QString& label, QWidget* parent) {
    auto* row = new QHBoxLayout;
    auto* name = plainLabel(label, parent, Role::muted);
    auto* value = new QLabel(parent);
    row->addWidget(name);
    row->addStretch(1);
    row->addWidget(value);
    into->addLayout(row);
    return value;
}

// The two entries side by side: returns in from customers, then returns out to suppliers.
const PairedText<ReturnEntryKind> kWords[] = {
    {&ReturnEntryKind::objectName, "CreateReturnScreen", "CreatePurchaseReturnScreen"},
    {&ReturnEntryKind::title, "Return In Terminal", "Return Out Terminal"},
    {&ReturnEntryKind::changeText, "⟳ Change Invoice", "⟳ Change Supplier"},
    {&ReturnEntryKind::accent, "@warning", "@action"},
    {&ReturnEntryKind::lookupIcon, "🧾", "🚚"},
    {&ReturnEntryKind::lookupHeading, "Sales Return Entry", "Purchase Return Entry"},
    {&ReturnEntryKind::lookupText, "Search by Invoice Number or Customer details to begin the return process.",
     "Select a supplier to view their active stock batches and process a return."},
    {&ReturnEntryKind::searchText, "🔍 SEARCH ORIGINAL INVOICE", "SEARCH SUPPLIER"},
    {&ReturnEntryKind::partyIcon, "👤", "🏢"},
    {&ReturnEntryKind::partyDisc, "@warningTint", ""},
    {&ReturnEntryKind::emptyText, "", "No active stock found for this supplier"},
    {&ReturnEntryKind::figureCaption, "Original Amount", ""},
    {&ReturnEntryKind::summaryTitle, "RETURN SUMMARY", "RETURN OUT SUMMARY"},
    {&ReturnEntryKind::valueLabel, "Subtotal", "Purchase Value"},
    {&ReturnEntryKind::taxLabel, "GST Total", "GST Adjustment"},
    {&ReturnEntryKind::totalLabel, "REFUND AMOUNT", "TOTAL DEBIT"},
    {&ReturnEntryKind::referenceLabel, "", "Ref. Purchase Invoice No (Optional)"},
    {&ReturnEntryKind::reasonHint, "e.g. Expired, Damaged, Wrong ", "e.g. Near Expiry, Damaged, Wrong Supply"},
    {&ReturnEntryKind::confirmText, "✔ CONFIRM RETURN && REFUND", "CONFIRM RETURN OUT"},
    {&ReturnEntryKind::noShopState,
     "Error: Vendor state not set. Cannot determine tax treatment. Contact administrator.",
     "Error: Vendor state not configured. Cannot determine tax treatment."},
    {&ReturnEntryKind::created, "Sales return processed and stock updated",
     "Purchase return processed. Stock decreased successfully."},
    {&ReturnEntryKind::updated, "Sales return updated successfully", "Purchase return updated successfully"},
};

} // namespace

// Fills the paired texts first and then the flags that have no entry in the table. The direction
// is settled here once; the screen itself asks the flags, or whether a text is empty, and not
// which direction it serves.
ReturnEntryKind ReturnEntryKind::of(ReturnDirection direction) {
    const bool sales = direction == ReturnDirection::sales;
    ReturnEntryKind kind;
    applyPairedTexts(kind, kWords, sales);
    // The table names tones; the screen takes its accent and the party's disc written as colours.
    for (QString* text : {&kind.accent, &kind.partyDisc}) *text = AppTheme::css(*text);
    kind.savedKind = sales ? SnackBar::Kind::success : SnackBar::Kind::info;
    kind.decorated = sales;
    kind.frameless = sales;
    kind.itemsStretch = sales ? 3 : 1;
    kind.profileFailureSaysWhy = sales;
    // The cast fixes which signature of toUserMessage is meant, since the conditional operator
    // gives an overloaded name no target type to resolve against.
    kind.failureText = sales ? &asyncErrorMessage
                             : static_cast<QString (*)(const std::exception_ptr&)>(&AppErrorHandler::toUserMessage);
    return kind;
}

// Builds the look-up and items pages but does not choose one. setPage reaches virtual functions,
// which would not yet arrive at the derived class from here, so the first page has to be set once
// the derived object exists.
ReturnEntryScreen::ReturnEntryScreen(AppContext& context, ReturnEntryKind kind, bool editing, QWidget* parent)
    : QWidget(parent), m_context(context), m_kind(std::move(kind)), m_editing(editing) {
    // From here on the texts come from m_kind; the parameter was moved from in the initialiser
    // list.
    setObjectName(m_kind.objectName);
    auto* outer = new QVBoxLayout(this);
    auto* appBar = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("←"), this);
    back->setToolTip(QStringLiteral("Back"));
    auto* title = plainLabel(m_kind.title, this, Role::title);
    m_change = new QPushButton(m_kind.changeText, this);
    m_change->setObjectName(QStringLiteral("change"));
    // Stays hidden until setPage shows the items of a new return that has a party.
    m_change->hide();
    appBar->addWidget(back);
    appBar->addWidget(title, 1);
    appBar->addWidget(m_change);
    outer->addLayout(appBar);

    m_pages = new LoadingPane(this);
    // The accent can be read as a QColor because ReturnEntryKind::of has already replaced the tone
    // name with a colour.
    m_pages->setBusySpinner(QColor(m_kind.accent), 32);
    // The edited return's party could not be read.
    m_pages->setRetryable(true);

    // The party look-up.
    auto* lookup = new QWidget;
    auto* lookupOuter = new QVBoxLayout(lookup);
    auto* panel = new QWidget(lookup);
    panel->setMaximumWidth(600);
    auto* panelLayout = new QVBoxLayout(panel);
    auto* icon = plainLabel(m_kind.lookupIcon, panel, Role::symbol);
    auto* heading = plainLabel(m_kind.lookupHeading, panel, Role::title);
    auto* line = new QLabel(m_kind.lookupText, panel);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    if (m_kind.decorated) theme::setRole(line, Role::muted);
    // Nothing is connected to this button here; the direction's screen connects its own look-up to
    // it, and openSearch is there for that.
    m_searchButton = new QPushButton(m_kind.searchText, panel);
    panelLayout->addWidget(icon, 0, Qt::AlignHCenter);
    panelLayout->addWidget(heading, 0, Qt::AlignHCenter);
    panelLayout->addWidget(line);
    panelLayout->addWidget(m_searchButton);
    // Equal stretches above and below keep the panel in the middle of the page's height, and its
    // maximum width stops it from spreading across a wide window.
    lookupOuter->addStretch(1);
    lookupOuter->addWidget(panel, 0, Qt::AlignHCenter);
    lookupOuter->addStretch(1);

    // The party's lines with the summary.
    auto* split = new QWidget;
    m_splitLayout = new QBoxLayout(QBoxLayout::LeftToRight, split);
    auto* items = new QWidget(split);
    auto* itemsLayout = new QVBoxLayout(items);
    auto* header = new QHBoxLayout;
    auto* person = new QLabel(m_kind.partyIcon, items);
    person->setAlignment(Qt::AlignCenter);
    person->setFixedSize(40, 40);
    if (!m_kind.partyDisc.isEmpty()) theme::setRole(person, Role::monogram, QColor(m_kind.partyDisc));
    header->addWidget(person);
    auto* names = new QVBoxLayout;
    m_partyName = new QLabel(items);
    theme::setRole(m_partyName, m_kind.decorated ? Role::title : Role::sectionTitle);
    m_partyLine = new QLabel(items);
    names->addWidget(m_partyName);
    names->addWidget(m_partyLine);
    header->addLayout(names, 1);
    // m_figure exists only when the kind has a caption for it. For returns out to suppliers it
    // stays null, so shared code has to test it before use.
    if (!m_kind.figureCaption.isEmpty()) {
        auto* figureBox = new QVBoxLayout;
        auto* caption = plainLabel(m_kind.figureCaption, items, Role::caption);
        m_figure = plainLabel(QString(), items, Role::strong);
        figureBox->addWidget(caption, 0, Qt::AlignRight);
        figureBox->addWidget(m_figure, 0, Qt::AlignRight);
        header->addLayout(figureBox);
    }
    itemsLayout->addLayout(header);
    auto* divider = new QFrame(items);
    divider->setFrameShape(QFrame::HLine);
    itemsLayout->addWidget(divider);
    // Made for returns out only; for sales returns the text is empty and m_empty stays null.
    if (!m_kind.emptyText.isEmpty()) {
        m_empty = new QLabel(m_kind.emptyText, items);
        m_empty->setAlignment(Qt::AlignCenter);
        itemsLayout->addWidget(m_empty);
    }
    auto* scroll = new QScrollArea(items);
    scroll->setWidgetResizable(true);
    if (m_kind.frameless) scroll->setFrameShape(QFrame::NoFrame);
    m_cardsHost = new QWidget(scroll);
    m_cards = new QVBoxLayout(m_cardsHost);
    // The stretch takes up the spare height so that cards gather at the top. Cards must be
    // inserted before it; one appended after it would be pushed to the bottom.
    m_cards->addStretch(1);
    // The host already has its layout when the scroll area takes it over, which lets the area size
    // it from the cards.
    scroll->setWidget(m_cardsHost);
    itemsLayout->addWidget(scroll, 1);

    m_summary = new QFrame(split);
    m_summary->setObjectName(QStringLiteral("returnSummary"));
    auto* summary = new QVBoxLayout(m_summary);
    auto* summaryTitle = new QLabel(m_kind.summaryTitle, m_summary);
    theme::setRole(summaryTitle, m_kind.decorated ? Role::overline : Role::sectionHeading);
    summary->addWidget(summaryTitle);
    m_value = summaryRow(summary, m_kind.valueLabel, m_summary);
    m_tax = summaryRow(summary, m_kind.taxLabel, m_summary);
    auto* rule = new QFrame(m_summary);
    rule->setFrameShape(QFrame::HLine);
    summary->addWidget(rule);
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(m_kind.totalLabel, m_summary));
    totalRow->addStretch(1);
    m_total = new QLabel(m_summary);
    if (m_kind.decorated)
        theme::setRole(m_total, Role::headline, QColor(m_kind.accent));
    else
        theme::setRole(m_total, Role::headline);
    totalRow->addWidget(m_total);
    summary->addLayout(totalRow);
    // m_reference is null for sales returns, whose label is empty, so referenceField() can return
    // null.
    if (!m_kind.referenceLabel.isEmpty()) {
        summary->addWidget(new QLabel(m_kind.referenceLabel, m_summary));
        m_reference = new QLineEdit(m_summary);
        summary->addWidget(m_reference);
    }
    summary->addWidget(new QLabel(QStringLiteral("Reason for Return"), m_summary));
    m_reason = new QLineEdit(m_summary);
    m_reason->setPlaceholderText(m_kind.reasonHint);
    summary->addWidget(m_reason);
    summary->addStretch(1);
    // The sales text writes "&&" because a button reads a single "&" as the mark of a shortcut
    // key; it shows as "RETURN & REFUND".
    m_confirm = new QPushButton(m_kind.confirmText, m_summary);
    if (m_kind.decorated) theme::setRole(m_confirm, Role::primaryAction, QColor(m_kind.accent));
    summary->addWidget(m_confirm);
    // The summary is added with stretch 0, so spare room goes to the items whichever way the split
    // is laid out.
    m_splitLayout->addWidget(items, m_kind.itemsStretch);
    m_splitLayout->addWidget(m_summary);

    // Both pages were made without a parent and are handed to the pane here.
    m_pages->setEmptyPage(lookup);
    m_pages->setContent(split);
    outer->addWidget(m_pages, 1);

    connect(back, &QPushButton::clicked, this, [this] { leave(false); });
    // The shortcut works while the focus is on this screen or on one of its children, so Escape
    // also leaves from within the reason field, but does not fire for another screen's widgets.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, [this] { leave(false); }, Qt::WidgetWithChildrenShortcut);
    connect(m_change, &QPushButton::clicked, this, [this] {
        if (!m_editing) changeParty();
    });
    connect(m_confirm, &QPushButton::clicked, this, &ReturnEntryScreen::submitReturn);
    // Retry reads the stored return again. A new return has none to read, so the signal does
    // nothing there.
    connect(m_pages, &LoadingPane::retryRequested, this, [this] {
        if (m_editing) loadExisting();
    });
}

// Looks the pane's state up in kPaneOf and returns its position, the reverse of setPage. For
// example, State::content stands at position 2, which is kItems. A state that is not in the table
// gives 4, which equals no Page, so comparisons with the pages simply fail.
int ReturnEntryScreen::page() const {
    return int(std::find(std::begin(kPaneOf), std::end(kPaneOf), m_pages->state()) - std::begin(kPaneOf));
}

// Page values index kPaneOf, so the enum and the table must keep the same order. The derived
// screen hears of the change through pageShown last, when the change button and the summary are
// already in place.
void ReturnEntryScreen::setPage(Page page) {
    m_pages->setCurrentIndex(int(kPaneOf[page]));
    // An edited return keeps its party.
    m_change->setVisible(!m_editing && page == kItems && hasParty());
    // resizeEvent skips the layout while another page is up, so the window may have changed width
    // since the items were last shown.
    if (page == kItems) placeSummary();
    pageShown(page);
}

// Puts the summary beside the items on a desktop width and below them otherwise. It can run
// repeatedly with the same result, as each branch sets again whatever the other one changed.
void ReturnEntryScreen::placeSummary() {
    const bool desktop = Responsive::isDesktop(this);
    m_splitLayout->setDirection(desktop ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (desktop) {
        m_summary->setFixedWidth(400);
    } else {
        // setFixedWidth(400) set both the minimum and the maximum, so both have to be released;
        // with either left at 400 the summary could not follow a narrow window.
        m_summary->setMinimumWidth(0);
        m_summary->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    if (!m_kind.decorated) return;
    if (desktop) {
        theme::setRole(m_summary, Role::drawer);
        // Qt deletes the effect that was installed, so the shadow from a narrow layout goes away
        // here. In the same way, the new shadow made on a narrow resize replaces the one before it
        // and they do not pile up.
        m_summary->setGraphicsEffect(nullptr);
    } else {
        theme::setRole(m_summary, Role::surfaceGround);
        auto* shadow = new QGraphicsDropShadowEffect(m_summary);
        shadow->setBlurRadius(12);
        // The negative offset throws the shadow upwards, over the items that stand above the
        // summary in this layout.
        shadow->setOffset(0, -2);
        QColor shade = tone::shadow;
        shade.setAlpha(40);
        shadow->setColor(shade);
        m_summary->setGraphicsEffect(shadow);
    }
}

void ReturnEntryScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (page() == kItems) placeSummary();
}

// Returns null for a negative index or one past the last stepper. The sign is tested first because
// the cast to size_t would turn -1 into a huge number.
QPushButton* ReturnEntryScreen::plusButton(int index) const {
    return index >= 0 && size_t(index) < m_steppers.size() ? m_steppers[size_t(index)].plus : nullptr;
}

QPushButton* ReturnEntryScreen::minusButton(int index) const {
    return index >= 0 && size_t(index) < m_steppers.size() ? m_steppers[size_t(index)].minus : nullptr;
}

QString ReturnEntryScreen::failureText() const { return m_pages->failureText(); }

// The text is set before the page changes, so the failure page never appears with an older message
// and pageShown can already read the new one.
void ReturnEntryScreen::showFailure(const QString& text) {
    m_pages->failureLabel()->setText(text);
    setPage(kFailed);
}

// The buttons keep `index` for good, while plusButton and minusButton go by position in
// m_steppers. The two agree only if cards are added in line order from 0 and clearSteppers is
// called before the cards are built anew.
ReturnEntryScreen::Stepper ReturnEntryScreen::addStepper(QWidget* card, QBoxLayout* into, int index) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Return Quantity: "), card));
    auto* minus = new QPushButton(QStringLiteral("−"), card);
    auto* quantity = new QLabel(card);
    quantity->setFixedWidth(60);
    quantity->setAlignment(Qt::AlignCenter);
    auto* plus = new QPushButton(QStringLiteral("+"), card);
    row->addWidget(minus);
    row->addWidget(quantity);
    row->addWidget(plus);
    row->addStretch(1);
    into->addLayout(row);
    connect(minus, &QPushButton::clicked, this, [this, index] { step(index, -1); });
    connect(plus, &QPushButton::clicked, this, [this, index] { step(index, +1); });
    m_steppers.push_back({quantity, minus, plus});
    // Returned as a copy, so the caller's pointers stay usable when a later push_back moves the
    // vector's elements.
    return m_steppers.back();
}

// The texts arrive ready formatted, and the caller decides whether the return may be confirmed;
// nothing is calculated here.
void ReturnEntryScreen::showFigures(const QString& value, const QString& tax, const QString& total,
                                    bool confirmable) {
    m_value->setText(value);
    m_tax->setText(tax);
    m_total->setText(total);
    m_confirm->setEnabled(confirmable);
}

QStringList ReturnEntryScreen::figureTexts() const { return {m_value->text(), m_tax->text(), m_total->text()}; }

// Runs in two steps: the vendor profile is read first, because saveFor needs the shop's state, and
// the save follows from the profile's callback. Without a party, or on a page other than the
// items, the call does nothing and settled is not emitted.
void ReturnEntryScreen::submitReturn() {
    if (!hasParty() || page() != kItems) return;
    // Leaving the items page also blocks a second confirmation: another click or call meets the
    // page check above and returns.
    setPage(kLoading);
    const quint64 generation = nextGeneration();
    VendorService* vendors = &m_context.vendors();
    runAsync(
        this, [vendors] { return vendors->getCurrentVendor(); },
        [this, generation](AsyncResult<std::optional<Vendor>> profile) {
            // A load or save started in the meantime has raised the generation, so this answer is
            // dropped without touching the page.
            if (!isCurrent(generation)) return;
            // The common way out of a failed save. The items page is back before settled is
            // emitted, so a listener finds the entry ready for another try. The save's callback
            // takes its own copy, as this one has returned by then.
            const auto stop = [this](const QString& message) {
                SnackBar::show(this, message, SnackBar::Kind::error, kMessageMs);
                setPage(kItems);
                Q_EMIT settled();
            };
            // Sales returns show the reason the profile could not be read. Returns out go on with
            // an empty state and end at the noShopState message below.
            if (!profile.ok() && m_kind.profileFailureSaysWhy) return stop(profile.message());
            // Trimmed and put in lower case, so that " Kerala " becomes "kerala". A failed read,
            // no vendor and a blank state all end as the empty string.
            const QString shopState =
                profile.ok() && *profile.value ? (*profile.value)->state.trimmed().toLower() : QString();
            if (shopState.isEmpty()) return stop(m_kind.noShopState);
            // An empty function means that no line was chosen; it has to be tested here, before it
            // is passed on to be run.
            const std::function<void()> save = saveFor(shopState);
            if (!save) return stop(SalesReturnService::kNothingToReturn);
            const bool editing = m_editing;
            runAsync(this, save, [this, editing, stop](AsyncResult<void> result) {
                if (!result.ok()) return stop(m_kind.failureText(result.error));
                SnackBar::show(this, editing ? m_kind.updated : m_kind.created, m_kind.savedKind, kMessageMs);
                // Emitted before leaving, while the screen is still open.
                Q_EMIT settled();
                leave(true);
            });
        });
}

// A save closes the screen with the result true. Otherwise the router is asked to pop, which it
// may refuse, and the opener gets no true; outside a router nothing happens.
void ReturnEntryScreen::leave(bool saved) {
    if (saved)
        finish(true);
    else if (AppRouter* router = AppRouter::of(this))
        router->maybePop();
}
