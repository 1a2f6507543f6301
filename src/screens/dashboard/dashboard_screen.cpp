/*
 * Draws the dashboard as one page at a time: a refusal, a busy sign, a failure or the figures.
 * Control runs through render(), which checks the permission, reads the notifier's phase and hands
 * over to the matching show method; the notifier's changed signal, the show event and a finished
 * re-rating lead back to it. Each pass that shows the figures builds a fresh page through
 * setContent(), which first drops the old page and empties the lists of widgets and values kept
 * from it. The builders fill those lists again, so they must run after that swap. CardGrid, which
 * wraps the cards into rows, measures and places them with the same routine so that the two cannot
 * disagree.
 */
#include "screens/dashboard/dashboard_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "providers/navigation_provider.h"
#include "screens/catalogue/product_form_routes.h"
#include "widgets/plain_label.h"
#include "widgets/stale_gst_rates_dialog.h"
#include "screens/dashboard/ai_console_card.h"
#include "services/inventory/product_service.h"
#include "services/session/auth_service.h"
#include "services/shell/terminology_service.h"
#include "utils/clock.h"
#include "utils/number_forms.h"
#include "widgets/access_denied_page.h"
#include "widgets/activatable_card.h"
#include "widgets/device_parts.h"
#include "widgets/loading_pane.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// A card of the money row or the inventory panel: tappable when it has an action.
ActivatableCard* moneyCard(std::function<void()> onTap, QWidget* parent) {
    auto* card = new ActivatableCard(parent);
    card->setObjectName(QStringLiteral("moneyCard"));
    theme::setRole(card, Role::focusCard);
    // An empty function tests false, so such a card gets no connection and its activation does
    // nothing here.
    if (onTap) QObject::connect(card, &ActivatableCard::activated, card, std::move(onTap));
    return card;
}

} // namespace

// ---- CardGrid ----

CardGrid::CardGrid(PerRow perRow, bool mobile, QWidget* parent) : QWidget(parent), m_perRow(perRow), m_mobile(mobile) {
    // The height depends on how the cards wrap. Without this flag the parent layout would not ask
    // heightForWidth() and would go by sizeHint(), which is worked out for a width of 600.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CardGrid::addCard(QWidget* card) {
    // The grid becomes the card's parent and so deletes it with itself.
    card->setParent(this);
    m_cards << card;
    // The height may have grown by a row, so the parent layout is told to ask again. The card gets
    // its place in the next resizeEvent().
    updateGeometry();
}

// Walks the cards row by row and returns the total height; with apply it also sets their geometry.
// A short last row shares the full width among the cards it has: three cards at two per row give
// two cards of (width - gap) / 2, then one card of the whole width.
int CardGrid::arrange(int width, bool apply) const {
    // At least one per row, since a step of zero would keep the loop below from ever advancing.
    const int perRow = std::max(1, m_perRow(width, m_mobile));
    int y = 0;
    for (int start = 0; start < m_cards.size(); start += perRow) {
        const int inRow = std::min(perRow, int(m_cards.size()) - start);
        // Whole-pixel division, so a row may end a pixel or two short of the right edge.
        const int cardWidth = (width - (inRow - 1) * gap()) / inRow;
        int rowHeight = 0;
        for (int i = 0; i < inRow; ++i) {
            QWidget* card = m_cards[start + i];
            // Cards with wrapped text get taller as they get narrower, so they are asked for the
            // height at this exact width; the others answer with their size hint.
            const int h = card->hasHeightForWidth() ? card->heightForWidth(cardWidth) : card->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
        }
        // Placing has to wait until the whole row is measured, because its cards all take the
        // height of the tallest.
        if (apply)
            for (int i = 0; i < inRow; ++i)
                m_cards[start + i]->setGeometry(i * (cardWidth + gap()), y, cardWidth, rowHeight);
        y += rowHeight + gap();
    }
    // Takes off the gap added after the last row. With no cards y is still 0, and the lower bound
    // keeps the result from going negative.
    return std::max(0, y - gap());
}

int CardGrid::heightForWidth(int width) const { return arrange(width, false); }
// 600 is a nominal width to measure at; once the real width is known, heightForWidth() gives the
// height that counts.
QSize CardGrid::sizeHint() const { return {600, arrange(600, false)}; }
QSize CardGrid::minimumSizeHint() const { return {200, 0}; }

// The cards are in no layout, so this is where they are moved and wrapped anew when the width
// changes.
void CardGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width(), true);
}

// ---- DashboardScreen ----

DashboardScreen::DashboardScreen(AppContext& context, AppRouter* router, QWidget* parent)
    : QWidget(parent), m_context(context), m_router(router) {
    setObjectName(QStringLiteral("dashboardScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pane = new LoadingPane(this);
    m_pane->setObjectName(QStringLiteral("dashboardPane"));
    m_pane->setFailureSign(QStringLiteral("⚠"), tone::danger);
    m_pane->setFailureTitle(QStringLiteral("Failed to load dashboard"));
    m_pane->retryButton()->setText(QStringLiteral("⟳ RETRY"));
    m_pane->setRetryable(true);
    // Retrying only asks the notifier to read again; the outcome reaches the screen through its
    // changed signal and render().
    connect(m_pane, &LoadingPane::retryRequested, this, [this] { m_context.home().dashboard().refresh(); });
    // The pages of the figures and of the refusal come and go inside one content page, each gone
    // only once the event it was shown from is over (its own refresh button may have started it).
    auto* holder = new QWidget;
    m_holder = new QVBoxLayout(holder);
    m_holder->setContentsMargins(0, 0, 0, 0);
    m_pane->setContent(holder);
    outer->addWidget(m_pane);
    render();
}

// Hours 0 to 11 are morning, 12 to 16 afternoon and the rest evening, so 12 already gives "Good
// Afternoon", 17 "Good Evening", and 3 at night "Good Morning".
QString DashboardScreen::greetingFor(int hour) {
    if (hour < 12) return QStringLiteral("Good Morning");
    if (hour < 17) return QStringLiteral("Good Afternoon");
    return QStringLiteral("Good Evening");
}

// The width is that of the grid, not of the window: 649 gives one card, 650 two, 950 three. The
// unnamed flag is there to fit the signature CardGrid calls, which moneyCardsPerRow() shares.
int DashboardScreen::consoleCardsPerRow(int width, bool) {
    if (width < 650) return 1;
    if (width < 950) return 2;
    return 3;
}

// Gives two or four, never one or three, so the four money cards fill their rows evenly: two by
// two, or one row of four from a width of 1200.
int DashboardScreen::moneyCardsPerRow(int width, bool mobile) {
    if (mobile) return 2;
    return width >= 1200 ? 4 : 2;
}

// Judged by the window's width, not the screen's own. The builders receive the answer as a flag,
// so a page keeps the value it was built with until it is built again.
bool DashboardScreen::isMobile() const {
    const QWidget* top = window();
    return Responsive::layoutFor(top ? top->width() : width(), true) == Responsive::Layout::mobile;
}

// The router given at construction comes first; without one, it is looked up from this widget at
// each call.
AppRouter* DashboardScreen::router() const { return m_router ? m_router.data() : AppRouter::of(this); }

void DashboardScreen::push(const RouteTarget& target) {
    // With no router to be found, the request is dropped without a message.
    if (AppRouter* r = router()) r->push(target);
}

void DashboardScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Drawn again on each showing, so a permission or phase that changed while the screen was
    // hidden is taken into account.
    render();
}

// The permission is checked first on every pass, so a user without it never starts the load, and
// one who loses it has the figures replaced by the refusal.
void DashboardScreen::render() {
    if (!m_context.auth().hasPermission(QStringLiteral("dashboard_view"))) {
        // A refusal already on screen is left alone rather than rebuilt.
        if (m_view != View::accessDenied) showDenied();
        return;
    }
    DashboardNotifier& notifier = m_context.home().dashboard();
    // Runs once, on the first pass that has the permission. The flag is set before anything else
    // so that a changed signal sent from within ensureLoaded() does not connect a second time, and
    // the connection comes before the load so that such a signal is not missed.
    if (!m_reading) {
        m_reading = true;
        connect(&notifier, &DashboardNotifier::changed, this, &DashboardScreen::render);
        notifier.ensureLoaded();
    }
    // A reload after an invalidation keeps what is on screen until it ends.
    if (notifier.isReloadingShown() && (m_view == View::data || m_view == View::error)) return;
    // A notifier that has not been read yet looks the same as one that is loading. The value is
    // dereferenced in the data phase alone.
    switch (notifier.phase()) {
    case DashboardNotifier::Phase::notRead:
    case DashboardNotifier::Phase::loading: showLoading(); break;
    case DashboardNotifier::Phase::error: showError(notifier.errorMessage()); break;
    case DashboardNotifier::Phase::data: showData(*notifier.value()); break;
    }
}

// Replaces the page inside the holder, which has at most one. Null leaves the holder empty, and
// the caller then has the pane show its busy or failed state.
void DashboardScreen::setContent(QWidget* content) {
    if (m_content) {
        m_holder->removeWidget(m_content);
        // Out of the screen at once, so nothing finds the page being replaced. Hidden first: the
        // layout shows a page it was given on the next turn of the event loop, and a page that
        // lost its parent before then would be shown as a window of its own, taking the focus from
        // the application's window and, once deleted, leaving no window active.
        m_content->hide();
        m_content->setParent(nullptr);
        // Deferred, because the call may come from a click on a button inside this very page.
        m_content->deleteLater();
    }
    // These point at widgets of the page being dropped or hold values read from it. Kept, the
    // pointers would dangle once it is deleted, and the builders, which append, would add the new
    // entries behind the old ones.
    m_refresh = nullptr;
    m_consoleCards.clear();
    m_moneyAmounts.clear();
    m_moneyCards.clear();
    m_ringValues.clear();
    m_healthRows.clear();
    m_content = content;
    if (!content) return;
    m_holder->addWidget(content);
    m_pane->showContent();
}

void DashboardScreen::showDenied() {
    auto* page = new QWidget(this);
    layOutAccessDenied(page, kDeniedMessage);
    setContent(page);
    m_view = View::accessDenied;
}

void DashboardScreen::showLoading() {
    // Clears the page as well as covering it, so no widget of old figures stays reachable while
    // the load runs.
    setContent(nullptr);
    m_pane->showBusy();
    m_view = View::loading;
}

void DashboardScreen::showError(const QString& message) {
    setContent(nullptr);
    m_pane->showFailed(message);
    m_view = View::error;
}

// Builds the whole page anew from the state; nothing of an earlier page is reused.
void DashboardScreen::showData(const DashboardState& state) {
    const bool mobile = isMobile();
    // Stricter than not being mobile: the layout between the two gets the wide margins but keeps
    // the inventory cards stacked.
    const bool desktop =
        !mobile && Responsive::layoutFor(window() ? window()->width() : width(), true) == Responsive::Layout::desktop;
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("dashboardScroll"));
    // Makes the page follow the viewport's width, which is what lets the card grids wrap again on
    // a resize without a rebuild.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    // Comes before the builders below, since it empties the lists they append to; called after
    // them, it would wipe what they had just recorded.
    setContent(scroll);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    const int margin = mobile ? 16 : 32;
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(mobile ? 16 : 28);
    column->addWidget(buildHeader(mobile));
    column->addWidget(buildStaleRatesLine());
    column->addWidget(buildAiConsole(mobile));
    column->addWidget(buildSystemConsole(mobile));
    column->addWidget(buildMoneyCards(state, mobile));
    column->addWidget(buildInventoryPanel(state, desktop));
    // Takes up spare height, so a short page keeps its sections at the top.
    column->addStretch(1);
    // Set last because a scroll area needs the page to have its layout by then; one added later
    // would leave the page invisible.
    scroll->setWidget(page);
    m_view = View::data;
}

QPushButton* DashboardScreen::staleRatesLine() const { return m_staleRates.data(); }

// Returns the line hidden and lets a background count decide whether it appears, so the page does
// not wait for that count.
QWidget* DashboardScreen::buildStaleRatesLine() {
    auto* line = new QPushButton(this);
    line->setObjectName(QStringLiteral("staleRatesLine"));
    theme::setRole(line, Role::noticeChip, tone::danger);
    // An explicit hide also keeps the line from appearing along with its parent when the page is
    // shown.
    line->hide();
    m_staleRates = line;
    // Without the right to edit the inventory the line stays hidden and unconnected, and no count
    // is started.
    if (!m_context.auth().hasPermission(QStringLiteral("inventory_edit"))) return line;
    connect(line, &QPushButton::clicked, this, [this] {
        // The dialog's parent is the screen, not the line: a re-rating may rebuild the page and
        // delete the line while the dialog is still open.
        auto* dialog = new StaleGstRatesDialog(m_context.inventory().products(), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // When something was changed, the rebuilt page brings a new line with a count of its own.
        // A result of 0 leaves the page as it is.
        connect(dialog, &StaleGstRatesDialog::rerated, this, [this](int changed) {
            if (changed > 0) render();
        });
        // Returns at once instead of blocking, so the dialog has to delete itself on closing.
        dialog->open();
    });
    // The work takes just this pointer and touches no widget; the service has to outlive the
    // count.
    ProductService* products = &m_context.inventory().products();
    runAsync(
        this, [products] { return products->countProductsAtRatesNotInForce(); },
        [line = QPointer<QPushButton>(line)](AsyncResult<qint64> result) {
            // The page may have been replaced while the count ran, in which case the guarded
            // pointer is null. A failed count and a count of zero both leave the line hidden.
            if (line && result.ok() && *result.value > 0) {
                line->setText(QStringLiteral("⚠ ") + StaleGstRatesDialog::countText(*result.value));
                line->show();
            }
        });
    return line;
}

QWidget* DashboardScreen::buildHeader(bool mobile) {
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("dashboardHeader"));
    theme::setRole(header, Role::heroSweep);
    // The two layouts differ in type, so one is cast to the base they share for the conditional to
    // compile.
    auto* outer = mobile ? static_cast<QBoxLayout*>(new QVBoxLayout(header)) : new QHBoxLayout(header);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* lines = new QVBoxLayout;
    auto* badgeRow = new QHBoxLayout;
    badgeRow->addWidget(plainLabel(QStringLiteral("OFFICIAL TERMINAL"), header, Role::bandText));
    // Read once for both the date and the greeting, so they cannot fall on different sides of
    // midnight.
    const QDateTime now = m_context.clock().now();
    auto* date =
        new QLabel(QLocale(QLocale::English).toString(now.date(), QStringLiteral("MMMM dd, yyyy")).toUpper(), header);
    date->setObjectName(QStringLiteral("dashboardDate"));
    theme::setRole(date, Role::bandText);
    badgeRow->addWidget(date);
    badgeRow->addStretch(1);
    lines->addLayout(badgeRow);
    // With no user signed in, the greeting ends after the comma.
    const std::optional<User> user = m_context.auth().currentUser();
    auto* greeting =
        new QLabel(greetingFor(now.time().hour()) + QStringLiteral(", ") + (user ? user->fullName : QString()), header);
    greeting->setObjectName(QStringLiteral("dashboardGreeting"));
    // A label guesses the format by default; this way a name with markup characters in it is shown
    // as typed.
    greeting->setTextFormat(Qt::PlainText);
    theme::setRole(greeting, Role::headline, tone::surface);
    lines->addWidget(greeting);
    auto* manage = new QLabel(QStringLiteral("Manage your ") +
                                  m_context.terminology().getString(TermKey::managePharmacy).toLower() +
                                  QStringLiteral(" and sales terminal with ease."),
                              header);
    manage->setObjectName(QStringLiteral("dashboardManage"));
    theme::setRole(manage, Role::bandText);
    lines->addWidget(manage);
    outer->addLayout(lines, 1);
    auto* newBill = new QPushButton(QStringLiteral("🛒 START NEW BILL"), header);
    newBill->setObjectName(QStringLiteral("startNewBill"));
    newBill->setFocusPolicy(Qt::StrongFocus);
    connect(newBill, &QPushButton::clicked, this, [this] { push(QStringLiteral("/create-invoice")); });
    // The desktop's pull-to-refresh: the figures reload with the progress indicator in their place.
    auto* refresh = m_refresh = new QPushButton(QStringLiteral("⟳"), header);
    refresh->setObjectName(QStringLiteral("dashboardRefresh"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAccessibleName(QStringLiteral("Refresh"));
    refresh->setFocusPolicy(Qt::StrongFocus);
    connect(refresh, &QPushButton::clicked, this, [this] { m_context.home().dashboard().refresh(); });
    if (mobile) {
        outer->addWidget(newBill);
        outer->addWidget(refresh);
    } else {
        outer->addWidget(newBill, 0, Qt::AlignVCenter);
        outer->addWidget(refresh, 0, Qt::AlignVCenter);
    }
    return header;
}

// Builds a titled grid from pairs of look and action, used for both console sections.
QWidget* DashboardScreen::consoleSection(const QString& title, bool mobile, const std::vector<Console>& cards) {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(plainLabel(title, section, Role::navGroupTitle));
    auto* grid = new CardGrid(&DashboardScreen::consoleCardsPerRow, mobile, section);
    for (const auto& [look, action] : cards) {
        // Made without a parent, because addCard() gives it one.
        auto* card = new AiConsoleCard(look, mobile);
        connect(card, &AiConsoleCard::activated, this, action);
        grid->addCard(card);
        // Both sections append to this list, so it follows the order they are built in: the AI
        // cards, then the system ones.
        m_consoleCards << card;
    }
    column->addWidget(grid);
    return section;
}

QWidget* DashboardScreen::buildAiConsole(bool mobile) {
    // A look is filled by position: title, description, icon, tag, the two gradient colours,
    // accent and border. The launch text is left out here, so these cards keep the default "LAUNCH
    // SCANNER".
    std::vector<Console> cards;
    cards.push_back(
        {{QStringLiteral("AI PRODUCT ENROLL"),
          QStringLiteral("Scan product packages or catalogs to auto-populate SKU master files."), QStringLiteral("▦"),
          QStringLiteral("CATALOG SCAN"), tone::accentTint, tone::accentSoft, tone::accent, tone::accentSoft},
         // The product form opens straight into its label scan.
         [this] { push(RouteTarget(kAddProductRoute, AddProductScreen::Opening{.startWithAiScan = true})); }});
    // The bill scan spends the shop's AI uses and lists its suppliers.
    if (m_context.auth().hasPermission(QStringLiteral("ai_assistant")))
        cards.push_back({{QStringLiteral("AI PURCHASE IMPORT"),
                          QStringLiteral("Scan invoices or supplier bills to auto-record inventory batches & prices."),
                          QStringLiteral("⎙"), QStringLiteral("GRN SCANNER"), tone::purpleTint, tone::purpleSoft,
                          tone::purple, tone::purpleSoft},
                         [this] { push(QStringLiteral("/ai-purchase-scan")); }});
    // Added after the optional card, so it comes second or third. At a width of 1000, where three
    // fit, two cards share the row in halves instead of leaving a hole.
    cards.push_back({{QStringLiteral("AI SALES SCAN"),
                      QStringLiteral("Scan prescriptions or item lists to instantly generate customer bills."),
                      QStringLiteral("🧾"), QStringLiteral("SMART BILLING"), tone::successTint, tone::successSoft,
                      tone::success, tone::successSoft},
                     [this] { push(QStringLiteral("/create-invoice?scan=ai")); }});
    return consoleSection(QStringLiteral("✦ AI SCANNERS & AUTOMATIONS"), mobile, cards);
}

QWidget* DashboardScreen::buildSystemConsole(bool mobile) {
    // These looks give the ninth value too, which replaces the default launch text. The chat card
    // has its second shade and its border derived from one tint: a factor above 100 darkens, so
    // 118 makes the border a little darker than the gradient's end at 108.
    return consoleSection(
        QStringLiteral("⚙ SYSTEM UTILITIES & CHAT CORES"), mobile,
        {{{QStringLiteral("COLLABORATION HUB"),
           QStringLiteral("Chat with colleagues, share documents, invoices & product details."), QStringLiteral("💬"),
           QStringLiteral("TEAM CHAT"), tone::cyanTint, tone::cyanTint.darker(108), tone::cyan,
           tone::cyanTint.darker(118), QStringLiteral("OPEN CHAT")},
          [this] { push(QStringLiteral("/chat")); }},
         {{QStringLiteral("PRODUCT CATEGORY"),
           QStringLiteral("Manage and customize your product categories, subcategories & types."), QStringLiteral("▤"),
           QStringLiteral("CATEGORIES"), tone::warningTint, tone::warningSoft, tone::warning, tone::warningSoft,
           QStringLiteral("MANAGE CATEGORIES")},
          [this] { push(QStringLiteral("/vendor-taxonomy")); }},
         {{QStringLiteral("SYSTEM SETTINGS"),
           QStringLiteral("Configure billing terminals, printers, access control & company profile."),
           QStringLiteral("⚙"), QStringLiteral("SETTINGS"), tone::fill, tone::lineStrong, tone::inkSoft,
           tone::lineStrong, QStringLiteral("OPEN SETTINGS")},
          // The home shell's settings page; nothing is pushed.
          [this] { m_context.navigationIndex().set(6); }}});
}

QWidget* DashboardScreen::buildMoneyCards(const DashboardState& state, bool mobile) {
    auto* grid = new CardGrid(&DashboardScreen::moneyCardsPerRow, mobile, this);
    grid->setObjectName(QStringLiteral("moneyCards"));
    // One flag, opensDues, decides both whether a card can be tapped and whether it shows the
    // arrow, so the two always go together.
    struct Card {
        QString label;
        double amount;
        QString icon;
        bool opensDues;
        bool pending = false; // still being counted from the bills: no amount yet
    };
    // Monthly sales alone depends on the bill history, so it is the one card that passes the
    // pending flag; the others keep the default of false.
    const Card cards[] = {{QStringLiteral("TODAY'S REVENUE"), state.todayRevenue, QStringLiteral("📊"), false},
                          {QStringLiteral("MONTHLY SALES"), state.monthRevenue, QStringLiteral("📈"), false,
                           state.historyPending},
                          {QStringLiteral("RECEIVABLES"), state.totalReceivables, QStringLiteral("↘"), true},
                          {QStringLiteral("PAYABLES"), state.totalPayables, QStringLiteral("↗"), true}};
    for (const Card& c : cards) {
        // Cards that open nothing pass an empty function, which moneyCard() leaves unconnected.
        auto* card = moneyCard(c.opensDues ? std::function<void()>([this] { push(QStringLiteral("/dues")); })
                                               : std::function<void()>(),
                                   grid);
        card->setAccessibleName(c.label);
        auto* column = new QVBoxLayout(card);
        auto* top = new QHBoxLayout;
        top->addWidget(new QLabel(c.icon, card));
        top->addStretch(1);
        if (c.opensDues) top->addWidget(new QLabel(QStringLiteral("→"), card));
        column->addLayout(top);
        // While the history is being counted, a placeholder text stands in for the amount, so an
        // unfinished sum is not read as the month's total.
        auto* amount = new QLabel(c.pending ? kCounting : NumberForms::screenMoney(c.amount), card);
        amount->setObjectName(QStringLiteral("moneyAmount"));
        theme::setRole(amount, Role::headline);
        amount->setMinimumWidth(0);
        // The text's own width no longer counts in the layout, so a long amount cannot push the
        // card wider; it gets the room there is and is cut beyond that.
        amount->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(amount);
        column->addWidget(new QLabel(c.label, card));
        grid->addCard(card);
        // Filled together with the list of cards, so the same index in both means the same card.
        m_moneyAmounts << amount;
        m_moneyCards << card;
    }
    return grid;
}

QWidget* DashboardScreen::buildInventoryPanel(const DashboardState& state, bool desktop) {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(plainLabel(QStringLiteral("CRITICAL INVENTORY SURVEILLANCE"), section, Role::navGroupTitle));
    auto* cards = desktop ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
    cards->setSpacing(24);
    // Stretch 3 against 2: side by side in 1024 pixels, 1000 remain after the spacing and split
    // into about 600 and 400, as far as the cards' minimum widths allow.
    cards->addWidget(buildStockHealth(state), 3);
    cards->addWidget(buildExpiryWatch(state), 2);
    column->addLayout(cards);
    return section;
}

QWidget* DashboardScreen::buildStockHealth(const DashboardState& state) {
    auto* card = moneyCard({}, this);
    auto* column = new QVBoxLayout(card);
    const qint64 products = state.products();
    // What is neither out of stock nor low: 100 products with 5 out and 15 low leave 80. Expired
    // stock is not part of this sum; it is added to the third row of the legend below.
    const qint64 healthy = products - state.outOfStockCount - state.lowStockCount;
    auto* title = new QHBoxLayout;
    title->addWidget(new QLabel(QStringLiteral("Stock Health"), card));
    title->addStretch(1);
    title->addWidget(new QLabel(QStringLiteral("%1 SKUs").arg(products), card));
    column->addLayout(title);
    auto* row = new QHBoxLayout;

    RingChartFigures ring;
    ring.hole = 0.6;
    ring.side = 140;
    m_ringEmpty = products <= 0;
    if (m_ringEmpty) {
        // A single section in the line tone draws a full plain ring where there would otherwise be
        // nothing to draw.
        ring.sections.emplace_back(1, tone::line);
    } else {
        const std::pair<qint64, QColor> sections[] = {
            {healthy, tone::success}, {state.lowStockCount, tone::warning}, {state.outOfStockCount, tone::danger}};
        // Sections without a positive count are left out. With 100 products, 5 out and 15 low, the
        // ring gets 80, 15 and 5; with 10 products that are all low, it gets the single section
        // 10.
        for (const auto& [count, colour] : sections)
            if (count > 0) ring.sections.emplace_back(double(count), colour);
    }
    // Copied from the finished sections, so the list holds what is drawn, in the same order.
    for (const auto& section : ring.sections) m_ringValues.push_back(section.first);
    row->addWidget(DeviceParts::get().ringChart(ring, card));

    auto* rows = new QVBoxLayout;
    const std::tuple<QString, qint64, QColor> items[] = {
        {QStringLiteral("Healthy"), healthy, tone::success},
        {QStringLiteral("Low Stock"), state.lowStockCount, tone::warning},
        {QStringLiteral("Out/Expired"), state.outOfStockCount + state.expiredCount, tone::danger}};
    for (const auto& [label, count, colour] : items) {
        auto* item = plainLabel(QStringLiteral("● %1    %2").arg(label).arg(count), card, Role::toneText, colour);
        rows->addWidget(item);
        // The same figures as the label without the bullet and wide spacing, such as "Low Stock
        // 15".
        m_healthRows << QStringLiteral("%1 %2").arg(label).arg(count);
    }
    row->addLayout(rows, 1);
    column->addLayout(row);
    return card;
}

QWidget* DashboardScreen::buildExpiryWatch(const DashboardState& state) {
    auto* card = moneyCard({}, this);
    auto* column = new QVBoxLayout(card);
    auto* title = new QHBoxLayout;
    title->addWidget(new QLabel(QStringLiteral("⏱ Expiry Watch"), card));
    title->addStretch(1);
    if (!state.alerts.empty()) {
        // Counts the whole list, while at most three are shown below: seven alerts give "7 ALERTS"
        // over three rows.
        auto* alertChip = new QLabel(QStringLiteral("%1 ALERTS").arg(state.alerts.size()), card);
        alertChip->setObjectName(QStringLiteral("alertChip"));
        title->addWidget(alertChip);
    }
    column->addLayout(title);
    // With nothing to watch, the card ends after one line of text and has no chip.
    if (state.alerts.empty()) {
        column->addWidget(new QLabel(QStringLiteral("No immediate threats"), card));
        return card;
    }
    // Takes the first three in the order the state holds them; nothing is sorted here, so that
    // order decides which are seen.
    for (std::size_t i = 0; i < state.alerts.size() && i < 3; ++i) {
        const ExpiryAlert& alert = state.alerts[i];
        // The level must match exactly, capitals included; any other text gets the warning colour.
        const QColor bar = alert.alertLevel == QLatin1String("critical") ? tone::danger : tone::warning;
        auto* row = new QHBoxLayout;
        auto* mark = new QFrame(card);
        mark->setFixedSize(4, 32);
        theme::setRole(mark, Role::colourBar, bar);
        row->addWidget(mark);
        auto* texts = new QVBoxLayout;
        // The product first: a batch number alone does not say what to take off the shelf.
        const QString product = state.alertProducts.value(qsizetype(i));
        // Names are matched to alerts by index. Where no name is found the text is empty, and the
        // batch number takes the headline so that the row is never left without one.
        auto* name = plainLabel(product.isEmpty() ? alert.batchNumber : product, card, Role::strong);
        name->setObjectName(QStringLiteral("expiryProduct"));
        texts->addWidget(name);
        texts->addWidget(new QLabel(QStringLiteral("Batch %1 · %2 days left").arg(alert.batchNumber).arg(alert.daysToExpiry),
                                    card));
        row->addLayout(texts, 1);
        // The quantity still available in the batch, at the right edge because the texts take the
        // stretch.
        row->addWidget(new QLabel(QString::number(alert.quantityAvailable), card));
        column->addLayout(row);
    }
    return card;
}
