/*
 * Shows the form that records a receipt, a payment or a refund, worded and coloured by the
 * transaction's type. The constructor builds the widgets first, then starts the button's glow and
 * the loading of accounts and party, since these work on widgets that must exist. Edits, a picked
 * account, focus moves and layout changes all end in refresh(), which brings the display in line
 * with the fields. The wide and narrow layouts share one set of widgets: applyLayout shows, hides
 * and re-places them as the window crosses the desktop width.
 */
#include "screens/customers/transaction_recording_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "models/transaction_style.h"
#include "widgets/app_theme.h"
#include "widgets/busy_spinner.h"
#include "widgets/loading_pane.h"
#include "widgets/plain_label.h"
#include "widgets/responsive.h"
#include "widgets/scroll_page.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace {

// Matches the stored mode names exactly, not the shortened chip labels; a name not listed gets the
// money bag.
QString modeIcon(const QString& mode) {
    if (mode == QStringLiteral("Cash")) return QStringLiteral("💵");
    if (mode == QStringLiteral("UPI")) return QStringLiteral("▦");
    if (mode == QStringLiteral("Card")) return QStringLiteral("💳");
    if (mode == QStringLiteral("Bank Transfer")) return QStringLiteral("🏦");
    if (mode == QStringLiteral("Cheque")) return QStringLiteral("🧾");
    return QStringLiteral("💰");
}

// What the screen calls each kind of transaction it records.
struct TypeTexts {
    FinancialTransactionType type;
    const char* icon;
    const char* title;
    const char* subtitle;
    const char* description;
};
// One entry for each type with words of its own; a type left out keeps the general words configFor
// starts with. The strings are UTF-8 and are decoded there.
constexpr TypeTexts kTypeTexts[] = {
    {FinancialTransactionType::paymentReceived, "⬇", "Record Receipt", "Customer Payment",
     "Post money received from a customer against their outstanding balance."},
    {FinancialTransactionType::paymentMade, "⬆", "Record Payment", "Vendor Settlement",
     "Post money paid to a supplier to settle their outstanding invoice."},
    {FinancialTransactionType::refundGiven, "↩", "Refund Out", "Sales Refund",
     "Record money refunded to a customer for a returned or cancelled sale."},
    {FinancialTransactionType::refundReceived, "↪", "Refund In", "Purchase Refund",
     "Record money received back from a supplier for returned goods."},
};

} // namespace

// Fills in general words first and overwrites them when the table has the type, so no field is
// left blank. The colour comes from txStyleFor in either case. For paymentMade the result is
// "Record Payment" over "Vendor Settlement"; for a type not in the table, "Transaction" over
// "Financial Entry".
TransactionRecordingScreen::TypeConfig TransactionRecordingScreen::configFor(FinancialTransactionType type) {
    const TxStyle& style = txStyleFor(type);
    TypeConfig c;
    c.color = QColor::fromRgba(style.color);
    c.icon = QStringLiteral("₹");
    c.title = QStringLiteral("Transaction");
    c.subtitle = QStringLiteral("Financial Entry");
    c.description = QStringLiteral("Record a financial transaction.");
    for (const TypeTexts& t : kTypeTexts) {
        if (t.type != type) continue;
        c.icon = QString::fromUtf8(t.icon);
        c.title = QString::fromUtf8(t.title);
        c.subtitle = QString::fromUtf8(t.subtitle);
        c.description = QString::fromUtf8(t.description);
    }
    return c;
}

// Shortens the text on the chip alone. The mode handed to setMode and kept in the chip's "mode"
// property stays "Bank Transfer", so compare against that and not against the label.
QString TransactionRecordingScreen::chipLabel(const QString& mode) {
    return mode == QStringLiteral("Bank Transfer") ? QStringLiteral("Net Bank") : mode;
}

// configFor reads m_extra because extra has been moved from by then; this needs m_extra to be
// declared ahead of m_cfg in the class, as members are initialised in that order.
TransactionRecordingScreen::TransactionRecordingScreen(Services services, TransactionRecordingExtra extra,
                                                       QWidget* parent)
    : QWidget(parent), m_services(services), m_extra(std::move(extra)), m_cfg(configFor(m_extra.type)) {
    setObjectName(QStringLiteral("TransactionRecordingScreen"));
    setFocusPolicy(Qt::StrongFocus);
    build();
    // A filter on the application sees events bound for other widgets too, so keys can be caught
    // whichever field has the focus. It also sees events that have nothing to do with this screen,
    // which the filter has to let through.
    qApp->installEventFilter(this);
    auto* pulse = new QVariantAnimation(this);
    // Runs 0 to 1 and back to 0 in three seconds, without end. Start and end are equal, so the
    // glow does not jump when the loop begins again.
    pulse->setStartValue(0.0);
    pulse->setKeyValueAt(0.5, 1.0);
    pulse->setEndValue(0.0);
    pulse->setDuration(3000);
    pulse->setLoopCount(-1);
    connect(pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (auto* glow = qobject_cast<QGraphicsDropShadowEffect*>(m_confirm->graphicsEffect())) {
            QColor c = m_cfg.color;
            // The opacity moves between 0.35 and 0.65: at 0.75 s the value is 0.5, which gives
            // 0.35 + 0.15 = 0.5. The colour itself stays that of the transaction type.
            c.setAlphaF(float(0.35 + 0.3 * value.toDouble()));
            glow->setColor(c);
        }
    });
    pulse->start();
    loadBanks();
    // A screen opened without a party, or with an empty id, skips this and leaves the choice to
    // the user.
    if (m_extra.partyId && !m_extra.partyId->isEmpty()) loadParty(*m_extra.partyId);
    refresh();
}

// Undoes the constructor's installEventFilter while the screen is still whole, before its members
// and child widgets go.
TransactionRecordingScreen::~TransactionRecordingScreen() { qApp->removeEventFilter(this); }

// Lays out the bar, then the summary panel beside the scrolling steps, then the footer. The step
// order matters in the code as well: each card stores its number label in m_stepMarks at one less
// than its step.
void TransactionRecordingScreen::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildAppBar());

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    m_summary = buildSummary();
    middle->addWidget(m_summary);
    m_divider = new QFrame(this);
    m_divider->setFrameShape(QFrame::VLine);
    theme::setRole(m_divider, Role::rule);
    middle->addWidget(m_divider);

    auto* scroll = scrollPage(nullptr, this);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(16);
    m_hero = buildHero();
    column->addWidget(m_hero);
    const bool supplier = TransactionRecordingService::isSupplierSide(m_extra.type);
    column->addWidget(buildStepCard(1,
                                    supplier ? QStringLiteral("Supplier / Vendor") : QStringLiteral("Customer Account"),
                                    supplier ? QStringLiteral("Who are you paying / getting refund from?")
                                             : QStringLiteral("Who is paying / receiving refund?"),
                                    buildPartyCard(), &m_stepMarks[0]));
    column->addWidget(buildStepCard(2, QStringLiteral("Settlement Details"),
                                    QStringLiteral("Enter amount and choose how to pay"), buildSettlement(),
                                    &m_stepMarks[1]));
    column->addWidget(buildStepCard(3, QStringLiteral("Reference & Audit Trail"),
                                    QStringLiteral("Optional but recommended for reconciliation"), buildReference(),
                                    &m_stepMarks[2]));
    column->addStretch(1);
    // With margins of 24 on both sides the cards grow to 600 pixels at most. The wrapper around
    // the body takes the full width of the scroll area and keeps the body in the middle once there
    // is more room than that.
    body->setMaximumWidth(648);
    auto* centred = new QWidget(scroll);
    auto* centring = new QHBoxLayout(centred);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addWidget(body, 1);
    // Set after the wrapper has its layout, which QScrollArea needs to work out the size of its
    // content.
    scroll->setWidget(centred);
    middle->addWidget(scroll, 1);
    outer->addLayout(middle, 1);
    outer->addWidget(buildFooter());

    // Narrow windows have a header band and no side panel until the first resize says otherwise.
    m_desktop = false;
    // applyLayout returns at once when asked for the layout it already has, so m_desktop is set to
    // false and true is passed to force a full pass. That pass puts the chips and footer buttons
    // into their grids for the first time and calls refresh(), so it has to come after all the
    // build steps. The resize and show events then choose by the real width.
    applyLayout(true);
}

QWidget* TransactionRecordingScreen::buildAppBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("appBar"));
    theme::setRole(bar, Role::appBar);
    auto* row = new QHBoxLayout(bar);
    auto* back = new QPushButton(QStringLiteral("←"), bar);
    back->setObjectName(QStringLiteral("backButton"));
    // Without focus of its own the button leaves the cursor in the field being typed in when it is
    // clicked, and Tab passes it by.
    back->setFocusPolicy(Qt::NoFocus);
    back->setFlat(true);
    connect(back, &QPushButton::clicked, this, &TransactionRecordingScreen::discard);
    row->addWidget(back);
    auto* icon = plainLabel(m_cfg.icon, bar, Role::iconTile, m_cfg.color);
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon);
    auto* titles = new QVBoxLayout;
    auto* title = plainLabel(m_cfg.title, bar, Role::title);
    title->setObjectName(QStringLiteral("screenTitle"));
    titles->addWidget(title);
    titles->addWidget(plainLabel(m_cfg.subtitle, bar, Role::caption));
    row->addLayout(titles);
    row->addStretch(1);
    // Fixed text, shown in the wide layout. The summary panel lists the same keys separately, so a
    // changed shortcut has to be changed in both.
    m_badge =
        plainLabel(QStringLiteral("⌨  F1: Entity  ·  F2: Amount  ·  F3: Ref  ·  F4: Notes  ·  1–5: Pay Mode  ·  "
                                        "← →: Cycle  ·  Ctrl+Enter: Post  ·  Esc: Back"),
                         bar, Role::chip, tone::inkSoft);
    m_badge->setObjectName(QStringLiteral("shortcutBadge"));
    row->addWidget(m_badge);
    return bar;
}

// Stands in for the summary panel in the narrow layout, where it heads the scrolling column;
// applyLayout shows one or the other.
QWidget* TransactionRecordingScreen::buildHero() {
    auto* hero = new QFrame(this);
    hero->setObjectName(QStringLiteral("heroBand"));
    theme::setRole(hero, Role::toneSweep, m_cfg.color);
    auto* row = new QHBoxLayout(hero);
    row->addWidget(plainLabel(m_cfg.icon, hero, Role::headline));
    auto* text = new QVBoxLayout;
    text->addWidget(plainLabel(m_cfg.title, hero, Role::title));
    auto* description = new QLabel(m_cfg.description, hero);
    description->setWordWrap(true);
    // Room for two lines and a little slack: a line spacing of 16 gives 34 pixels. A longer
    // description is cut off there. The font is measured once, when the band is built.
    description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
    text->addWidget(description);
    row->addLayout(text, 1);
    return hero;
}

// Builds the side panel of the wide layout, 300 pixels wide whatever the window's width, so the
// steps beside it take up the change when the window is resized.
QWidget* TransactionRecordingScreen::buildSummary() {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("summaryPanel"));
    panel->setFixedWidth(300);
    theme::setRole(panel, Role::band, m_cfg.color);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(plainLabel(m_cfg.icon, panel, Role::headline));
    column->addWidget(plainLabel(m_cfg.title.toUpper(), panel, Role::sectionTitle));
    auto* description = plainLabel(m_cfg.description, panel, Role::caption);
    description->setWordWrap(true);
    column->addWidget(description);
    column->addSpacing(12);
    column->addWidget(plainLabel(QStringLiteral("LIVE SUMMARY"), panel, Role::overline));
    // Each value under its caption, in a row of its own (a row not shown hides both).
    const QString captions[kSummaryRows] = {
        TransactionRecordingService::isSupplierSide(m_extra.type) ? QStringLiteral("Supplier") : QStringLiteral("Customer"),
        QStringLiteral("Amount"), QStringLiteral("Payment via"), QStringLiteral("Account"),
        QStringLiteral("Current Balance")};
    // The position in captions is also the index into m_summaryValues: 0 the party, 1 the amount,
    // 2 the mode, 3 the account, 4 the balance. A row put in between shifts the later ones for
    // whoever fills the values, and kSummaryRows has to grow with it.
    for (int i = 0; i < kSummaryRows; ++i) {
        auto* row = new QWidget(panel);
        auto* layout = new QVBoxLayout(row);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->addWidget(plainLabel(captions[i].toUpper(), row, Role::caption));
        m_summaryValues[size_t(i)] = plainLabel(QString(), row, Role::strong);
        layout->addWidget(m_summaryValues[size_t(i)]);
        column->addWidget(row);
    }
    column->addSpacing(12);
    column->addWidget(plainLabel(QStringLiteral("KEYBOARD SHORTCUTS"), panel, Role::overline));
    // The digits are written out here, while the chips number themselves by their place in
    // kPaymentModes. Adding or moving a mode there calls for the same change in this list and in
    // the badge.
    const std::pair<const char*, const char*> shortcuts[] = {{"F1", "Select / change entity"},
                                                             {"F2", "Jump to Amount field"},
                                                             {"F3", "Jump to Reference field"},
                                                             {"F4", "Jump to Notes field"},
                                                             {"1", "Cash"},
                                                             {"2", "UPI"},
                                                             {"3", "Card"},
                                                             {"4", "Net Banking"},
                                                             {"5", "Cheque"},
                                                             {"← →", "Cycle payment mode"},
                                                             {"Ctrl + Enter", "Confirm & Post"},
                                                             {"Esc", "Discard & go back"}};
    for (const auto& [key, caption] : shortcuts) {
        auto* row = new QHBoxLayout;
        row->addWidget(plainLabel(QString::fromUtf8(key), panel, Role::keyHint));
        row->addWidget(plainLabel(QString::fromUtf8(caption), panel, Role::caption), 1);
        column->addLayout(row);
    }
    column->addStretch(1);
    return panel;
}

// Frames one numbered step around content. The number label is handed back through mark, which
// must point to a valid place, so that it can be restyled later; its "step" property keeps the
// number even if the label's text is replaced.
QWidget* TransactionRecordingScreen::buildStepCard(int step, const QString& title, const QString& subtitle,
                                                   QWidget* content, QLabel** mark) {
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("stepCard"));
    theme::setRole(card, Role::card);
    auto* column = new QVBoxLayout(card);
    auto* header = new QHBoxLayout;
    *mark = new QLabel(QString::number(step), card);
    (*mark)->setObjectName(QStringLiteral("stepMark%1").arg(step));
    (*mark)->setProperty("step", step);
    (*mark)->setFixedSize(36, 36);
    (*mark)->setAlignment(Qt::AlignCenter);
    header->addWidget(*mark);
    auto* titles = new QVBoxLayout;
    titles->addWidget(plainLabel(title, card, Role::strong));
    titles->addWidget(plainLabel(subtitle, card, Role::caption));
    header->addLayout(titles, 1);
    column->addLayout(header);
    auto* rule = new QFrame(card);
    rule->setFrameShape(QFrame::HLine);
    theme::setRole(rule, Role::rule);
    column->addWidget(rule);
    // The content was made as a child of the screen; from here on the card owns it and deletes it.
    content->setParent(card);
    column->addWidget(content);
    return card;
}

// A stack of two pages: 0 asks for a party and 1 shows the chosen one. The order of the addWidget
// calls gives these numbers, and the first page added is the one shown at the start. The labels of
// page 1 stay blank until a party is known. Both the large button and "CHANGE" lead to
// selectEntity.
QWidget* TransactionRecordingScreen::buildPartyCard() {
    const bool supplier = TransactionRecordingService::isSupplierSide(m_extra.type);
    m_partyCard = new QStackedWidget(this);
    auto* pick = new QPushButton(m_partyCard);
    pick->setObjectName(QStringLiteral("pickParty"));
    pick->setFocusPolicy(Qt::NoFocus);
    // A single ampersand in a button's text would mark a shortcut letter; the doubled one shows as
    // "&".
    pick->setText(
        (supplier ? QStringLiteral("🏢   ") : QStringLiteral("🔍   ")) + QStringLiteral("Tap to Search && Select\n") +
        (supplier ? QStringLiteral("Choose a supplier or vendor") : QStringLiteral("Choose a customer account")));
    pick->setMinimumHeight(64);
    theme::setRole(pick, Role::pickedButton, m_cfg.color);
    connect(pick, &QPushButton::clicked, this, &TransactionRecordingScreen::selectEntity);
    m_partyCard->addWidget(pick);

    auto* chosen = new QFrame(m_partyCard);
    chosen->setObjectName(QStringLiteral("chosenParty"));
    theme::setRole(chosen, Role::card);
    auto* row = new QHBoxLayout(chosen);
    m_avatar = new QLabel(QString(), chosen);
    m_avatar->setObjectName(QStringLiteral("partyAvatar"));
    m_avatar->setFixedSize(40, 40);
    m_avatar->setAlignment(Qt::AlignCenter);
    theme::setRole(m_avatar, Role::avatar, m_cfg.color);
    row->addWidget(m_avatar);
    auto* text = new QVBoxLayout;
    m_partyName = plainLabel(QString(), chosen, Role::strong);
    m_partyName->setObjectName(QStringLiteral("partyName"));
    text->addWidget(m_partyName);
    auto* balanceRow = new QHBoxLayout;
    m_partyBadge = new QLabel(QString(), chosen);
    m_partyBadge->setObjectName(QStringLiteral("partyBadge"));
    m_partyBalance = new QLabel(QString(), chosen);
    m_partyBalance->setObjectName(QStringLiteral("partyBalance"));
    balanceRow->addWidget(m_partyBadge);
    balanceRow->addWidget(m_partyBalance);
    balanceRow->addStretch(1);
    text->addLayout(balanceRow);
    row->addLayout(text, 1);
    auto* change = new QPushButton(QStringLiteral("⇄ CHANGE"), chosen);
    change->setObjectName(QStringLiteral("changeParty"));
    change->setFocusPolicy(Qt::NoFocus);
    connect(change, &QPushButton::clicked, this, &TransactionRecordingScreen::selectEntity);
    row->addWidget(change);
    m_partyCard->addWidget(chosen);
    return m_partyCard;
}

QWidget* TransactionRecordingScreen::buildSettlement() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(plainLabel(QStringLiteral("Settlement Amount"), box, Role::muted));
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(plainLabel(QStringLiteral("₹"), box, Role::headline));
    m_amount = new QLineEdit(box);
    m_amount->setObjectName(QStringLiteral("amountField"));
    m_amount->setAccessibleName(QStringLiteral("Settlement Amount"));
    // This suggests a number pad to on-screen keyboards and does not filter what is typed, so
    // whoever reads the amount must be ready for text that is no number.
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amountRow->addWidget(m_amount, 1);
    column->addLayout(amountRow);
    m_amountError = plainLabel(QString(), box, Role::errorText);
    m_amountError->setObjectName(QStringLiteral("amountError"));
    m_amountError->hide();
    column->addWidget(m_amountError);
    m_notice = new QLabel(QString(), box);
    m_notice->setObjectName(QStringLiteral("balanceNotice"));
    m_notice->setWordWrap(true);
    column->addWidget(m_notice);
    column->addWidget(buildPaymentSection());
    column->addWidget(buildBankSelector());
    // An error refers to the amount it was raised for, so it goes as soon as the text changes.
    // textChanged also fires when code sets the text, not just on typing.
    connect(m_amount, &QLineEdit::textChanged, this, [this] {
        m_amountError->hide();
        refresh();
    });
    // m_reference is not created yet when this is connected, as step 3 is built later; the lambda
    // reads the member when Enter is pressed. Coming in as if by Tab also selects what the field
    // already holds, ready to be typed over.
    connect(m_amount, &QLineEdit::returnPressed, this, [this] { m_reference->setFocus(Qt::TabFocusReason); });
    return box;
}

// Makes one chip for each payment mode but gives it no place in the grid: that depends on the
// width and is left to applyLayout. The section takes the focus itself, apart from its chips.
QWidget* TransactionRecordingScreen::buildPaymentSection() {
    m_paymentSection = new QFrame(this);
    m_paymentSection->setObjectName(QStringLiteral("paymentSection"));
    m_paymentSection->setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(m_paymentSection);
    column->setContentsMargins(0, 8, 0, 0);
    auto* header = new QHBoxLayout;
    m_paymentHeader = new QLabel(QStringLiteral("💳  PAYMENT METHOD"), m_paymentSection);
    m_paymentHint = plainLabel(QStringLiteral("← →  or  1-5"), m_paymentSection, Role::caption);
    m_paymentHint->setObjectName(QStringLiteral("paymentHint"));
    header->addWidget(m_paymentHeader);
    header->addWidget(m_paymentHint);
    header->addStretch(1);
    column->addLayout(header);
    m_chipGrid = new QGridLayout;
    m_chipGrid->setSpacing(8);
    // The number on a chip is its index plus one, so the mode at index 2 reads "3" in its text and
    // its tooltip. m_chips keeps the same order, which applyLayout relies on to place them.
    for (int i = 0; i < int(TransactionRecordingService::kPaymentModes.size()); ++i) {
        const QString mode = TransactionRecordingService::kPaymentModes[i];
        auto* chip = new QPushButton(m_paymentSection);
        chip->setObjectName(QStringLiteral("modeChip"));
        chip->setProperty("mode", mode);
        chip->setFocusPolicy(Qt::StrongFocus);
        chip->setToolTip(QString::number(i + 1));
        chip->setText(QStringLiteral("%1  %2 %3").arg(QString::number(i + 1), modeIcon(mode), chipLabel(mode)));
        connect(chip, &QPushButton::clicked, this, [this, mode] { setMode(mode, false); });
        m_chips.push_back(chip);
    }
    column->addLayout(m_chipGrid);
    // The signal covers the whole application, so refresh() also runs when the focus moves outside
    // this screen. It must not move the focus itself, or it would set itself off again.
    connect(qApp, &QApplication::focusChanged, this, [this] { refresh(); });
    return m_paymentSection;
}

QWidget* TransactionRecordingScreen::buildBankSelector() {
    // Busy until the accounts are read (and after a failed read: cash stays possible), then the
    // chooser, or the note that there are none.
    m_bankState = new LoadingPane(this);
    m_bankState->setContentsMargins(0, 8, 0, 0);
    auto* loading = new QWidget;
    auto* loadingRow = new QHBoxLayout(loading);
    loadingRow->addWidget(new BusySpinner(m_cfg.color, 16, loading));
    loadingRow->addWidget(new QLabel(QStringLiteral("Loading accounts…"), loading), 1);
    m_bankState->setBusyPage(loading);
    m_bankState->setEmptyPage(
        plainLabel(QStringLiteral("⚠  No bank accounts configured. Add one in Settings."), nullptr, Role::noticeBox));
    auto* chooser = new QWidget;
    auto* chooserColumn = new QVBoxLayout(chooser);
    chooserColumn->setContentsMargins(0, 0, 0, 0);
    chooserColumn->addWidget(
        plainLabel(QStringLiteral("🏦  DEPOSIT / WITHDRAWAL ACCOUNT"), chooser, Role::overline));
    m_bankCombo = new QComboBox(chooser);
    m_bankCombo->setObjectName(QStringLiteral("bankSelector"));
    chooserColumn->addWidget(m_bankCombo);
    m_bankState->setContent(chooser);
    // activated comes from the user's choice and not from setCurrentIndex, so code that fills or
    // moves the combo has to set m_selectedBank as well. The value kept is a row of the combo.
    connect(m_bankCombo, &QComboBox::activated, this, [this](int index) {
        m_selectedBank = index;
        refresh();
    });
    return m_bankState;
}

QWidget* TransactionRecordingScreen::buildReference() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(plainLabel(QStringLiteral("🏷  Reference Number"), box, Role::muted));
    m_reference = new QLineEdit(box);
    m_reference->setObjectName(QStringLiteral("referenceField"));
    m_reference->setPlaceholderText(QStringLiteral("UPI Ref, Cheque No, Invoice #, etc."));
    theme::setRole(m_reference, Role::toneField, m_cfg.color);
    column->addWidget(m_reference);
    column->addWidget(plainLabel(QStringLiteral("📝  Audit Notes"), box, Role::muted));
    m_notes = new QPlainTextEdit(box);
    m_notes->setObjectName(QStringLiteral("notesField"));
    m_notes->setPlaceholderText(QStringLiteral("Brief description for reconciliation"));
    // Tab would otherwise put a tab character into the notes and hold the keyboard user there.
    // Enter still starts a new line, unlike in the single-line fields, where it moves on.
    m_notes->setTabChangesFocus(true);
    // Three lines of text and 16 pixels for the frame and margins: a line spacing of 16 gives 64.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 16);
    theme::setRole(m_notes, Role::toneField, m_cfg.color);
    column->addWidget(m_notes);
    connect(m_reference, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_reference, &QLineEdit::returnPressed, this, [this] { m_notes->setFocus(Qt::TabFocusReason); });
    return box;
}

// Creates the two buttons without placing them; applyLayout does that for either width. Discard
// takes no focus, while the confirm button keeps a push button's default and can be reached by
// Tab.
QWidget* TransactionRecordingScreen::buildFooter() {
    auto* footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("footerBar"));
    theme::setRole(footer, Role::footerBar);
    m_footerGrid = new QGridLayout(footer);
    m_footerGrid->setHorizontalSpacing(12);
    m_discard = new QPushButton(QStringLiteral("✕  Discard"), footer);
    m_discard->setObjectName(QStringLiteral("discardButton"));
    m_discard->setFocusPolicy(Qt::NoFocus);
    m_discard->setFixedHeight(52);
    connect(m_discard, &QPushButton::clicked, this, &TransactionRecordingScreen::discard);
    m_confirm = new QPushButton(footer);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    m_confirm->setFixedHeight(56);
    // The button takes ownership of the effect. The constructor's animation finds it again through
    // graphicsEffect() and changes its colour alone; the blur and the drop of 6 pixels stay as set
    // here.
    auto* glow = new QGraphicsDropShadowEffect(m_confirm);
    glow->setBlurRadius(16);
    glow->setOffset(0, 6);
    m_confirm->setGraphicsEffect(glow);
    connect(m_confirm, &QPushButton::clicked, this, &TransactionRecordingScreen::save);
    return footer;
}

// Switches between the wide and narrow arrangement, and does nothing when the arrangement is
// already right. Without that check each step of a window drag would rebuild both grids and call
// refresh().
void TransactionRecordingScreen::applyLayout(bool desktop) {
    if (desktop == m_desktop) return;
    m_desktop = desktop;
    m_summary->setVisible(desktop);
    m_divider->setVisible(desktop);
    m_badge->setVisible(desktop);
    m_hero->setVisible(!desktop);
    // Frees the old cells before new ones are given out. The chips themselves live on as children
    // of the payment section, and on the first pass, when they are in no cell yet, this has no
    // effect.
    for (QPushButton* chip : m_chips) m_chipGrid->removeWidget(chip);
    // One row when wide, rows of three when narrow: the chip at index 4 goes to row 0, column 4,
    // or to row 1, column 1.
    for (int i = 0; i < int(m_chips.size()); ++i) {
        if (desktop)
            m_chipGrid->addWidget(m_chips[size_t(i)], 0, i);
        else
            m_chipGrid->addWidget(m_chips[size_t(i)], i / 3, i % 3);
    }
    m_footerGrid->removeWidget(m_discard);
    m_footerGrid->removeWidget(m_confirm);
    if (desktop) {
        m_discard->setFixedWidth(140);
        m_footerGrid->addWidget(m_discard, 0, 0);
        m_footerGrid->addWidget(m_confirm, 0, 1);
        m_footerGrid->setColumnStretch(1, 1);
    } else {
        // setFixedWidth(140) set both limits, so both are lifted here; otherwise Discard would
        // stay 140 wide under a full-width confirm button.
        m_discard->setMinimumWidth(0);
        m_discard->setMaximumWidth(QWIDGETSIZE_MAX);
        // Confirm comes first, with Discard below it. Each spans both columns, so the column
        // stretch left over from the wide layout makes no difference.
        m_footerGrid->addWidget(m_confirm, 0, 0, 1, 2);
        m_footerGrid->addWidget(m_discard, 1, 0, 1, 2);
    }
    refresh();
}

void TransactionRecordingScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout(Responsive::isDesktop(this));
}

// Checks the width again on showing, so that the right arrangement is in place even if no resize
// came with it. When nothing has changed, applyLayout returns at once.
void TransactionRecordingScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyLayout(Responsive::isDesktop(this));
}
