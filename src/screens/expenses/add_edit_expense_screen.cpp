/*
 * Builds the form for entering or editing an expense and fits it to the window's width. The
 * constructor makes the header, the cards, three scrolling columns and the action bar, fills the
 * fields from an opened expense, connects them to refresh(), and then lets applyWidth() place the
 * cards. Each card exists once and is moved between the two wide columns and the single narrow
 * one, so typed text survives a resize. The builders leave most texts and tones to refresh(),
 * which walks the card and tile lists they fill. push() opens the screen through the router and
 * reports whether anything changed.
 */
#include "screens/expenses/add_edit_expense_screen.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "config/app_router.h"
#include "models/expense_categories.h"
#include "providers/app_context.h"
#include "providers/expense_services.h"
#include "screens/expenses/expense_glyphs.h"
#include "utils/clock.h"
#include "widgets/app_theme.h"
#include "widgets/busy_button.h"
#include "widgets/decimal_input_formatter.h"
#include "widgets/glyph_icon.h"
#include "widgets/plain_label.h"
#include "widgets/scroll_page.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// Returns the scroll area and hands back its inner column through the second argument, so that
// applyWidth() can insert cards into it later.
QScrollArea* scrollOver(QWidget* parent, QBoxLayout** column) {
    QScrollArea* scroll = scrollPage(nullptr, parent);
    auto* layout = new QVBoxLayout(scroll->widget());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    // Takes up the spare height below the cards so they stay at the top. It must remain the last
    // item, which is why cards are inserted by index and not appended.
    layout->addStretch(1);
    *column = layout;
    return scroll;
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    return plainLabel(text, parent, Role::caption);
}

// Starts hidden and empty; validate() sets its text and shows it when a save is refused.
QLabel* errorLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    theme::setRole(label, Role::errorText);
    label->hide();
    return label;
}

QFrame* rule(QWidget* parent, QFrame::Shape shape = QFrame::HLine) {
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    // Only a horizontal line gets its thickness here; the caller sets the width of a vertical one.
    if (shape == QFrame::HLine) line->setFixedHeight(1);
    theme::setRole(line, Role::rule);
    return line;
}

} // namespace

// A new form starts at the present time with the default category and mode; populate() overwrites
// all three for an opened expense. The builders must run before populate(), refresh() and
// applyWidth(), since these use the widgets they create.
AddEditExpenseScreen::AddEditExpenseScreen(Services services, std::optional<Expense> editing, QWidget* parent)
    : QWidget(parent), m_services(services), m_editing(std::move(editing)),
      m_expenseDate(services.deviceClock.now()), m_category(ExpenseCategories::kDefaultCategory),
      m_paymentMode(ExpenseCategories::kDefaultMode) {
    setObjectName(QStringLiteral("AddEditExpenseScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildHeader());

    // The cards belong to the screen at first and sit in no column until applyWidth() places them.
    m_amountCard = amountCard();
    m_categoryCard = categoryCard();
    m_paymentCard = paymentCard();
    m_detailsCard = detailsCard();
    m_previewCard = previewCardFrame();

    auto* body = new QWidget(this);
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    m_leftScroll = scrollOver(body, &m_leftColumn);
    m_rule = rule(body, QFrame::VLine);
    m_rule->setFixedWidth(1);
    m_rightScroll = scrollOver(body, &m_rightColumn);
    m_mobileScroll = scrollOver(body, &m_mobileColumn);
    // The wide columns share the width 5 to 4, so 900 pixels beside the line give about 500 and
    // 400. Hidden widgets take no room in a layout, so the single column gets the full width when
    // it is the one shown.
    bodyLayout->addWidget(m_leftScroll, 5);
    bodyLayout->addWidget(m_rule);
    bodyLayout->addWidget(m_rightScroll, 4);
    bodyLayout->addWidget(m_mobileScroll, 1);
    outer->addWidget(body, 1);
    outer->addWidget(buildActionBar());

    // Must come before the connections below, or each field filled would redraw the whole form.
    if (m_editing) populate(*m_editing);
    // These are the fields whose text appears in the header or the preview. The reference number
    // appears in neither, so it is not connected.
    connect(m_amount, &QLineEdit::textChanged, this, &AddEditExpenseScreen::refresh);
    connect(m_customName, &QLineEdit::textChanged, this, &AddEditExpenseScreen::refresh);
    connect(m_payee, &QLineEdit::textChanged, this, &AddEditExpenseScreen::refresh);
    connect(m_description, &QPlainTextEdit::textChanged, this, &AddEditExpenseScreen::refresh);
    m_desktop = !(width() >= kDesktopWidth); // so that the first applyWidth() places the cards
    applyWidth();
    // Needed even for a new form: the tiles, the date button and the preview get their icons,
    // texts and tones here.
    refresh();
}

QWidget* AddEditExpenseScreen::buildHeader() {
    m_header = new QFrame(this);
    m_header->setObjectName(QStringLiteral("expenseHeader"));
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(12, 12, 16, 12);
    row->setSpacing(12);
    auto* back = new QToolButton(m_header);
    back->setObjectName(QStringLiteral("back"));
    back->setText(QStringLiteral("←"));
    back->setAutoRaise(true);
    theme::setRole(back, Role::bandChip);
    // Leaves without a result, so the opener is told that nothing changed.
    connect(back, &QToolButton::clicked, this, [this] { leave(std::nullopt); });
    m_headerIcon = new QLabel(m_header);
    m_headerIcon->setFixedSize(44, 44);
    m_headerIcon->setAlignment(Qt::AlignCenter);
    theme::setRole(m_headerIcon, Role::bannerChip);
    auto* title = new QLabel(isEdit() ? QStringLiteral("Edit Expense") : QStringLiteral("New Expense"), m_header);
    title->setObjectName(QStringLiteral("expenseTitle"));
    theme::setRole(title, Role::title);
    m_summary = new QLabel(m_header);
    m_summary->setObjectName(QStringLiteral("expenseSummary"));
    theme::setRole(m_summary, Role::bandCaption);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(title);
    titles->addWidget(m_summary);
    row->addWidget(back);
    row->addWidget(m_headerIcon);
    row->addLayout(titles, 1);
    // The short badge takes m_header as its parent, so the header must already exist at this
    // point.
    if (isEdit()) row->addWidget(badge(false));
    return m_header;
}

// The edited expense's journal state as it was when the screen opened: pending without an entry,
// linked with one.
QLabel* AddEditExpenseScreen::badge(bool full) {
    // The state is read from the expense as opened, and both badges are built once, so they do not
    // follow later changes to the journal.
    const bool linked = m_editing && m_editing->journalEntryId.has_value();
    // Lettered in the state's tone on a tint of it.
    const QColor stateTone = linked ? tone::successDeep : tone::warning;
    const QString glyph = linked ? QStringLiteral("⛓") : QStringLiteral("⊘");
    // The short form is a pill for the header, with the glyph as its tooltip; the full form adds a
    // line of explanation for the preview card.
    if (!full) {
        auto* pill =
            new QLabel(linked ? QStringLiteral("Linked to ledger") : QStringLiteral("Journal pending"), m_header);
        pill->setObjectName(QStringLiteral("journalBadge"));
        pill->setToolTip(glyph);
        theme::setRole(pill, Role::pill, stateTone);
        return pill;
    }
    // Created without a parent; it gets one when previewCardFrame() adds it to the card's layout.
    auto* box = new QLabel;
    box->setObjectName(QStringLiteral("journalBadgeFull"));
    box->setWordWrap(true);
    box->setTextFormat(Qt::RichText);
    const QString title = linked ? QStringLiteral("Journal Entry Linked") : QStringLiteral("Journal Sync Pending");
    const QString message = linked ? QStringLiteral("This expense is reflected in the financial ledger.")
                                   : QStringLiteral("The double-entry journal record will be created on next sync.");
    // The label renders rich text, so the wording is escaped before it goes between the tags.
    // Passing all three values in one arg() call keeps a percent sign in one of them from being
    // taken for a placeholder.
    box->setText(QStringLiteral("%1&nbsp;&nbsp;<b>%2</b><br/><small>%3</small>")
                     .arg(glyph, title.toHtmlEscaped(), message.toHtmlEscaped()));
    box->setContentsMargins(6, 6, 6, 6);
    theme::setRole(box, Role::pill, stateTone);
    return box;
}

// Every card comes from here with a vertical layout whose first item is the heading. The card
// builders cast frame->layout() to QVBoxLayout, so changing the layout type here would break those
// casts.
QFrame* AddEditExpenseScreen::card(const QString& title) {
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("expenseCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(10);
    auto* label = new QLabel(title, frame);
    label->setObjectName(QStringLiteral("cardTitle"));
    layout->addWidget(label);
    // Registers the card with refresh(), which gives frame and heading the tone of the chosen
    // category.
    m_cards.emplace_back(frame, label);
    return frame;
}

QFrame* AddEditExpenseScreen::amountCard() {
    QFrame* frame = card(QStringLiteral("Amount & Date"));
    auto* layout = static_cast<QVBoxLayout*>(frame->layout());
    auto* amountRow = new QHBoxLayout;
    m_amountPrefix = new QLabel(QStringLiteral("₹  "), frame);
    m_amount = new QLineEdit(frame);
    m_amount->setObjectName(QStringLiteral("amount"));
    m_amount->setPlaceholderText(QStringLiteral("0.00"));
    m_amount->setAlignment(Qt::AlignCenter);
    // The field owns the validator, so both go together. A Qt validator can let unfinished text
    // stand while typing, so validate() still checks the amount on saving.
    m_amount->setValidator(new DecimalInputFormatter(m_amount));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amount->setFrame(false);
    // Equal stretches on both sides keep the amount near the middle, with the field taking four of
    // the six shares of spare width.
    amountRow->addStretch(1);
    amountRow->addWidget(m_amountPrefix);
    amountRow->addWidget(m_amount, 4);
    amountRow->addStretch(1);
    layout->addLayout(amountRow);
    m_amountError = errorLabel(frame, QStringLiteral("amountError"));
    layout->addWidget(m_amountError, 0, Qt::AlignHCenter);
    layout->addWidget(rule(frame));
    m_dateButton = new QPushButton(frame);
    m_dateButton->setObjectName(QStringLiteral("expenseDate"));
    m_dateButton->setFlat(true);
    // An auto-default button inside a dialog can be triggered by Enter, which would open the
    // picker while an amount is being typed.
    m_dateButton->setAutoDefault(false);
    connect(m_dateButton, &QPushButton::clicked, this, &AddEditExpenseScreen::openDatePicker);
    layout->addWidget(m_dateButton);
    return frame;
}

QFrame* AddEditExpenseScreen::categoryCard() {
    QFrame* frame = card(QStringLiteral("Category"));
    auto* layout = static_cast<QVBoxLayout*>(frame->layout());
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    int i = 0;
    // Tiles fill rows of four from the left: the sixth has i = 5 and lands in row 1, column 1,
    // counting from zero.
    for (const ExpenseCategories::Category& c : ExpenseCategories::categories()) {
        auto* tile = new QToolButton(frame);
        tile->setObjectName(QStringLiteral("category:") + c.name);
        tile->setText(c.name);
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tile->setMinimumHeight(64);
        tile->setIconSize(QSize(22, 22));
        // The click handler outlives the loop, so it needs its own copy of the name and not a
        // reference to the loop's element.
        const QString name = c.name;
        connect(tile, &QToolButton::clicked, this, [this, name] { setCategory(name); });
        grid->addWidget(tile, i / 4, i % 4);
        // refreshTiles() compares this name with m_category to find the selected tile, so it must
        // be the same text that the click handler passes on.
        m_categoryTiles.emplace_back(c.name, tile);
        ++i;
    }
    layout->addLayout(grid);
    // One container for label, field and error line lets refresh() show or hide them with a single
    // call, without disturbing the error line's own hidden state.
    m_customBox = new QWidget(frame);
    auto* custom = new QVBoxLayout(m_customBox);
    custom->setContentsMargins(0, 6, 0, 0);
    custom->setSpacing(4);
    custom->addWidget(fieldLabel(QStringLiteral("Custom Category Name *"), m_customBox));
    m_customName = new QLineEdit(m_customBox);
    m_customName->setObjectName(QStringLiteral("customName"));
    m_customName->setPlaceholderText(QStringLiteral("Custom Category Name *"));
    custom->addWidget(m_customName);
    m_customError = errorLabel(m_customBox, QStringLiteral("customNameError"));
    custom->addWidget(m_customError);
    layout->addWidget(m_customBox);
    return frame;
}

QFrame* AddEditExpenseScreen::paymentCard() {
    QFrame* frame = card(QStringLiteral("Payment Mode"));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (const ExpenseCategories::Mode& m : ExpenseCategories::paymentModes()) {
        auto* tile = new QToolButton(frame);
        tile->setObjectName(QStringLiteral("mode:") + m.key);
        tile->setText(m.label);
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tile->setMinimumHeight(58);
        // The key is what the form keeps and saves, while the label is only shown on the tile. It
        // is copied because the handler runs long after the loop.
        const QString key = m.key;
        connect(tile, &QToolButton::clicked, this, [this, key] { setPaymentMode(key); });
        row->addWidget(tile, 1);
        m_modeTiles.emplace_back(m.key, tile);
    }
    static_cast<QVBoxLayout*>(frame->layout())->addLayout(row);
    return frame;
}

QFrame* AddEditExpenseScreen::detailsCard() {
    QFrame* frame = card(QStringLiteral("Additional Details"));
    auto* layout = static_cast<QVBoxLayout*>(frame->layout());
    // Adds a caption and a one-line field to the card and returns the field. The caption text is
    // also the placeholder. It captures local variables by reference, so it must not be kept
    // beyond this function.
    const auto line = [&](const QString& label, const char* name) {
        layout->addWidget(fieldLabel(label, frame));
        auto* edit = new QLineEdit(frame);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(label);
        layout->addWidget(edit);
        return edit;
    };
    m_payee = line(QStringLiteral("Vendor / Payee Name"), "payee");
    m_reference = line(QStringLiteral("Reference / Receipt No"), "reference");
    layout->addWidget(fieldLabel(QStringLiteral("Notes / Description"), frame));
    m_description = new QPlainTextEdit(frame);
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setPlaceholderText(QStringLiteral("Notes / Description"));
    // Tab moves on to the next field, as in the one-line fields, and does not insert a tab into
    // the notes.
    m_description->setTabChangesFocus(true);
    const int lineHeight = m_description->fontMetrics().lineSpacing();
    // Room for three lines plus 16 pixels for the edges: a line spacing of 17 gives 67. Longer
    // notes scroll inside the field.
    m_description->setFixedHeight(lineHeight * 3 + 16);
    layout->addWidget(m_description);
    return frame;
}

QFrame* AddEditExpenseScreen::previewCardFrame() {
    QFrame* frame = card(QStringLiteral("Entry Preview"));
    // Replaces the name that card() gave the frame, so a lookup or style rule for "expenseCard"
    // does not match the preview.
    frame->setObjectName(QStringLiteral("entryPreview"));
    auto* layout = static_cast<QVBoxLayout*>(frame->layout());
    auto* top = new QHBoxLayout;
    m_previewIcon = new QLabel(frame);
    m_previewIcon->setFixedSize(40, 40);
    m_previewIcon->setAlignment(Qt::AlignCenter);
    m_previewTitle = new QLabel(frame);
    m_previewTitle->setObjectName(QStringLiteral("previewTitle"));
    theme::setRole(m_previewTitle, Role::strong);
    m_previewDate = new QLabel(frame);
    theme::setRole(m_previewDate, Role::caption, tone::inkFaint);
    auto* names = new QVBoxLayout;
    names->addWidget(m_previewTitle);
    names->addWidget(m_previewDate);
    m_previewAmount = new QLabel(frame);
    m_previewAmount->setObjectName(QStringLiteral("previewAmount"));
    top->addWidget(m_previewIcon);
    top->addLayout(names, 1);
    top->addWidget(m_previewAmount);
    layout->addLayout(top);
    // Kept in a member because refreshPreview() hides it when there is neither payee nor note; the
    // line above the payment mode stays, so it needs no member.
    m_previewDetailsRule = rule(frame);
    layout->addWidget(m_previewDetailsRule);
    m_previewPayee = new QLabel(frame);
    m_previewDescription = new QLabel(frame);
    m_previewDescription->setWordWrap(true);
    // Limits the notes to about two lines, 36 pixels at a line spacing of 17, so that a long note
    // cannot stretch the card.
    m_previewDescription->setMaximumHeight(m_previewDescription->fontMetrics().lineSpacing() * 2 + 2);
    layout->addWidget(m_previewPayee);
    layout->addWidget(m_previewDescription);
    layout->addWidget(rule(frame));
    m_previewMode = new QLabel(frame);
    layout->addWidget(m_previewMode);
    if (isEdit()) layout->addWidget(badge(true));
    return frame;
}

QWidget* AddEditExpenseScreen::buildActionBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("actionBar"));
    theme::setRole(bar, Role::footerBar);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    // Delete is offered only for an existing expense. For a new one m_delete is not created, so
    // code that uses it must check for null first.
    if (isEdit()) {
        m_delete = new QPushButton(QStringLiteral("Delete"), bar);
        m_delete->setObjectName(QStringLiteral("delete"));
        m_delete->setIcon(glyphIcon(QStringLiteral("🗑"), tone::danger));
        theme::setRole(m_delete, Role::secondaryAction, tone::danger);
        m_delete->setAutoDefault(false);
        connect(m_delete, &QPushButton::clicked, this, &AddEditExpenseScreen::confirmDelete);
        row->addWidget(m_delete);
    }
    m_cancel = new QPushButton(QStringLiteral("Cancel"), bar);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAutoDefault(false);
    theme::setRole(m_cancel, Role::secondaryAction, tone::inkSoft);
    connect(m_cancel, &QPushButton::clicked, this, [this] { leave(std::nullopt); });
    row->addWidget(m_cancel);
    m_save = new BusyButton(isEdit() ? QStringLiteral("Update Expense") : QStringLiteral("Save Expense"), bar);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setIdleIcon(glyphIcon(isEdit() ? QStringLiteral("⟳") : QStringLiteral("✔"), tone::surface));
    m_save->setMinimumHeight(44);
    connect(m_save, &QPushButton::clicked, this, &AddEditExpenseScreen::save);
    // Takes the width the other buttons leave, which makes saving the widest target in the bar.
    row->addWidget(m_save, 1);
    return bar;
}

// ---- width ----

void AddEditExpenseScreen::resizeEvent(QResizeEvent* event) {
    // Runs for every change of size, which is cheap because applyWidth() returns early unless the
    // layout has to switch.
    QWidget::resizeEvent(event);
    applyWidth();
}

// Moves the cards only when the width crosses kDesktopWidth; a width exactly equal to it already
// counts as wide. m_desktop records the arrangement now in place, so it must change together with
// the cards.
void AddEditExpenseScreen::applyWidth() {
    const bool desktop = width() >= kDesktopWidth;
    if (desktop == m_desktop) return;
    m_desktop = desktop;
    // Inserts from index 0 upwards, so three cards take 0, 1 and 2 and the column's stretch ends
    // up at 3. Qt takes a widget out of its former layout when it is added to another, so no
    // removal is needed first.
    const auto place = [](QBoxLayout* column, std::initializer_list<QWidget*> cards) {
        int at = 0;
        for (QWidget* c : cards) column->insertWidget(at++, c);
    };
    if (desktop) {
        place(m_leftColumn, {m_amountCard, m_paymentCard, m_detailsCard});
        place(m_rightColumn, {m_categoryCard, m_previewCard});
    } else {
        // In one column the category comes second, directly after the amount, whereas the wide
        // layout puts it at the top of the right side.
        place(m_mobileColumn, {m_amountCard, m_categoryCard, m_paymentCard, m_detailsCard});
        // Kept out of sight with the desktop columns.
        place(m_rightColumn, {m_previewCard});
    }
    for (QWidget* w : {static_cast<QWidget*>(m_leftScroll), static_cast<QWidget*>(m_rule),
                       static_cast<QWidget*>(m_rightScroll)})
        w->setVisible(desktop);
    m_mobileScroll->setVisible(!desktop);
    // The preview shows only in the wide layout. refreshPreview() fills it even while hidden, so
    // it is up to date when the window widens.
    m_previewCard->setVisible(desktop);
}

// Without an expense the form opens for a new one. The callback may be left empty.
void AddEditExpenseScreen::push(AppRouter& router, AppContext& context, std::optional<Expense> editing,
                                std::function<void(bool changed)> onClosed) {
    // Created without a parent and handed to the router on the next line.
    auto* screen =
        new AddEditExpenseScreen(Services{context.expenses().service(), context.clock()}, std::move(editing));
    router.pushScreen(screen, [onClosed = std::move(onClosed)](std::optional<bool> changed) {
        // Closing without a result counts as unchanged, so the callback gets true only after a
        // save or delete has succeeded. The check comes first because calling an empty
        // std::function throws.
        if (onClosed) onClosed(changed && *changed);
    });
}
