/*
 * Shows customers' upcoming refills as a searchable, filterable list of painted cards, from which
 * the user can call, open a WhatsApp chat, mark as notified, dismiss or export. m_all holds the
 * loaded reminders with their ticks and notified marks, while m_listed is a copy of those that
 * pass the search and the chosen chip. A change is made in m_all, found by line item id, then
 * applyFilters rebuilds m_listed and render hands it to the list's model. Row indexes passed to
 * the actions are positions in m_listed, so they hold only until the next rebuild.
 */
#include "screens/catalogue/refill_alerts_screen.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <utility>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "providers/session_services.h"
#include "services/session/auth_service.h"
#include "services/session/vendor_service.h"
#include "services/shell/terminology_service.h"
#include "utils/clock.h"
#include "utils/url_opener.h"
#include "widgets/card_list_pages.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/paged_list_view.h"
#include "widgets/painted_card.h"
#include "screens/catalogue/reminder_row_delegate.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"
#include "widgets/flush_layout.h"

namespace {

// How long, in milliseconds, the short messages after a successful mark or dismissal stay up.
constexpr int kShortMs = 2000;

// The C locale keeps month names and AM/PM in English whatever language the system is set to, on
// the cards and in the exports alike.
QString fmt(const QDateTime& when, const char* pattern) {
    return QLocale::c().toString(when, QString::fromLatin1(pattern));
}

// One entry of a card's action row. The name is the key that clickAt, cardAction and actionRect
// match on, so renaming an action here means renaming it there too; an entry with enabled false is
// shown but clickAt does not run it.
QVariantMap action(const char* name, const QString& text, bool enabled, const QString& tip = {}, bool mark = false) {
    return {{QStringLiteral("name"), QString::fromLatin1(name)},
            {QStringLiteral("text"), text},
            {QStringLiteral("enabled"), enabled},
            {QStringLiteral("tip"), tip},
            {QStringLiteral("mark"), mark}};
}

// What one background load brings back. Both parts travel in a single result, so a failed load
// changes neither the shop name nor the reminders; shopName stays empty when there is no current
// vendor.
struct Loaded {
    std::optional<QString> shopName;
    std::vector<RefillAlertItem> items;
};

} // namespace

// The order of building matters: the search field must exist before buildBody, which links it to
// the list, and the chips, model and list must exist before arrangeFilters and render, which use
// them without a null check.
RefillAlertsScreen::RefillAlertsScreen(AppContext& context, std::shared_ptr<UrlOpener> links, QWidget* parent)
    : QWidget(parent), m_context(context), m_links(std::move(links)) {
    setObjectName(QStringLiteral("RefillAlertsScreen"));
    m_term = context.terminology().getString(TermKey::refillAlerts);
    AuthService& auth = context.auth();
    // Without the view right none of the list's widgets are created. That is why load, render and
    // arrangeFilters return early on m_denied, and why the card lookups test m_rows first.
    if (!auth.hasPermission(QStringLiteral("reminders_view"))) {
        buildDenied(m_term);
        return;
    }
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* title = plainLabel(m_term, this, Role::title);
    bar->addWidget(title, 1);
    m_selectedCount = new QLabel(this);
    m_selectedCount->setObjectName(QStringLiteral("selectedCount"));
    m_selectedCount->hide();
    bar->addWidget(m_selectedCount);
    if (auth.hasPermission(QStringLiteral("reminders_export"))) {
        m_exports = catalogue::exportButtons(this);
        connect(m_exports.excel, &QPushButton::clicked, this, [this] {
            // exportRows falls back to the listed reminders, so it is empty only when nothing is
            // ticked and nothing is listed; the button then does nothing.
            if (!exportRows().empty()) catalogue::exportTable(this, m_context, workbookTable(), {});
        });
        connect(m_exports.pdf, &QPushButton::clicked, this, [this] {
            if (!exportRows().empty()) catalogue::exportTable(this, m_context, pdfTable(), {});
        });
        bar->addWidget(m_exports.excel);
        bar->addWidget(m_exports.pdf);
    }
    auto* refresh = new QPushButton(QStringLiteral("⟳"), this);
    refresh->setToolTip(QStringLiteral("Refresh"));
    connect(refresh, &QPushButton::clicked, this, &RefillAlertsScreen::load);
    bar->addWidget(refresh);
    outer->addLayout(bar);

    m_filterBar = new QBoxLayout(QBoxLayout::LeftToRight);
    // Without this right m_search stays null, and code that reads the field has to allow for that.
    if (auth.hasPermission(QStringLiteral("reminders_search_filter"))) {
        m_search = new QLineEdit(this);
        m_search->setPlaceholderText(QStringLiteral("Search customer or product..."));
        m_search->setClearButtonEnabled(true);
        connect(m_search, &QLineEdit::textChanged, this, &RefillAlertsScreen::applyFilters);
        m_filterBar->addWidget(m_search, 1);
    }
    auto* chips = new QHBoxLayout;
    const char* labels[] = {"All", "Today", "Next 3 Days", "Next Week", "This Month", "", ""};
    // A chip's position is also the value of its Filter: the click casts i to Filter, and render
    // compares int(m_filter) with i. Labels, m_chips and the enum must keep the same order. The
    // last two labels are empty because render writes them with their counts.
    for (int i = 0; i < 7; ++i) {
        auto* chip = new QPushButton(QString::fromLatin1(labels[i]), this);
        chip->setCheckable(true);
        const QColor colour = i == int(Filter::pending)    ? tone::warning
                              : i == int(Filter::notified) ? tone::success
                                                           : tone::accent;
        theme::setRole(chip, Role::filterChip, colour);
        connect(chip, &QPushButton::clicked, this, [this, i] { setFilter(Filter(i)); });
        chips->addWidget(chip);
        m_chips[i] = chip;
    }
    chips->addStretch(1);
    m_filterBar->addLayout(chips);
    outer->addLayout(m_filterBar);

    auto* selection = new QHBoxLayout;
    m_selectAll = new QCheckBox(QStringLiteral("Select All"), this);
    m_selectAll->setObjectName(QStringLiteral("selectAll"));
    // The clicked signal comes from the user alone, not from setChecked, so render can set the box
    // without starting another select-all.
    connect(m_selectAll, &QCheckBox::clicked, this, &RefillAlertsScreen::toggleSelectAll);
    selection->addWidget(m_selectAll);
    selection->addStretch(1);
    m_records = new QLabel(this);
    m_records->setObjectName(QStringLiteral("records"));
    selection->addWidget(m_records);
    outer->addLayout(selection);

    buildBody();
    outer->addWidget(m_body, 1);

    arrangeFilters();
    render();
    load();
}

// Needs m_term for the empty text and m_search for the list, so the constructor sets both first.
// The stack has three pages, loading, list and empty, and render chooses between them.
void RefillAlertsScreen::buildBody() {
    const CardListPages pages = CardListPages::make(this, tone::accent, false);
    m_body = pages.stack;
    buildList();
    QVBoxLayout* emptyColumn = pages.emptyColumn;
    QWidget* empty = emptyColumn->parentWidget();
    auto* off = plainLabel(QStringLiteral("🔕"), empty, Role::symbol);
    emptyColumn->addWidget(off, 0, Qt::AlignHCenter);
    m_emptyText = plainLabel(QStringLiteral("No matching ") + m_term.toLower(), empty, Role::emptyState);
    emptyColumn->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    auto* clear = new QPushButton(QStringLiteral("Clear Filters"), empty);
    connect(clear, &QPushButton::clicked, this, [this] {
        m_filter = Filter::all;
        // Clearing a field that holds text fires textChanged, which already runs applyFilters. An
        // empty field fires nothing, so the list must be filtered directly or the reset chip would
        // have no effect.
        if (m_search && !m_search->text().isEmpty())
            m_search->clear();
        else
            applyFilters();
    });
    emptyColumn->addWidget(clear, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
}

// Replaces the whole screen with the refusal message. Clearing m_loading matters because load,
// which would otherwise clear it, never runs here.
void RefillAlertsScreen::buildDenied(const QString& term) {
    m_denied = true;
    m_loading = false;
    auto* column = flushColumn(this);
    column->addWidget(catalogue::accessDenied(this, QStringLiteral("You do not have permission to view ") + term.toLower() + u'.'));
}

// ---- rules and texts ----

bool RefillAlertsScreen::passes(const RefillAlertItem& item, Filter filter) {
    const int d = item.daysRemaining;
    switch (filter) {
    case Filter::all: return true;
    case Filter::today: return d == 0;
    // Starts at tomorrow: 1, 2 and 3 pass, while 0 belongs to the today chip.
    case Filter::soon: return d >= 1 && d <= 3;
    // There is no lower bound here or in the month case, so a reminder at -2 (overdue) or 0
    // (today) passes as well as one at 7; 8 passes only the month.
    case Filter::nextWeek: return d <= 7;
    case Filter::nextMonth: return d <= 30;
    case Filter::pending: return !item.notifiedAt;
    case Filter::notified: return item.notifiedAt.has_value();
    }
    // Reached only by a value outside the enum, which is treated as no filter.
    return true;
}

// Keeps ASCII digits only and puts 91 before a number of exactly ten. "12345 67890" becomes
// 911234567890, and "+91 12345 67890" gives the same twelve digits, left as they are. A text
// without digits gives an empty string.
QString RefillAlertsScreen::whatsAppNumber(const QString& phone) {
    QString digits;
    for (const QChar c : phone)
        if (c >= u'0' && c <= u'9') digits += c;
    return digits.size() == 10 ? QStringLiteral("91") + digits : digits;
}

QString RefillAlertsScreen::whatsAppMessage(const QString& customer, const QString& shop, const QString& product) {
    return QStringLiteral("Hello ") + customer + QStringLiteral(", this is a reminder from ") + shop +
           QStringLiteral(" regarding your refill for ") + product +
           QStringLiteral(". Would you like us to prepare it for you?");
}

// The message is percent-encoded first, so an & or # in a customer or product name cannot cut the
// text parameter short. fromEncoded then takes those escapes as they stand instead of encoding
// them again, and strict mode gives an invalid URL for malformed input.
QUrl RefillAlertsScreen::whatsAppLink(const QString& phone, const QString& message) {
    const QByteArray text = QUrl::toPercentEncoding(message);
    return QUrl::fromEncoded(kChatBase.toUtf8() + whatsAppNumber(phone).toUtf8() + "?text=" + text, QUrl::StrictMode);
}

std::optional<QUrl> RefillAlertsScreen::callLink(const QString& phone) {
    // A stored phone is outside text: only its digits reach the system's dialer.
    const QString trimmed = phone.trimmed();
    // A plus is kept only at the very start: " +91 (12) 3" becomes +91123, while a plus further in
    // is dropped like other punctuation.
    QString number = trimmed.startsWith(u'+') ? QStringLiteral("+") : QString();
    bool anyDigit = false;
    for (const QChar c : trimmed)
        if (c >= u'0' && c <= u'9') {
            number += c;
            anyDigit = true;
        }
    // A lone "+" leaves number non-empty, so the digits are tracked separately; a text without any
    // digit gives no link.
    if (!anyDigit) return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(number);
    return url;
}

// Uses the same rule as the dialer link, so an action offered as reachable has a number that
// callLink accepts. A stored text such as "none" counts as no phone.
bool RefillAlertsScreen::hasPhone(const RefillAlertItem& item) {
    return item.customerPhone && callLink(*item.customerPhone).has_value();
}

// The tests run from most to least urgent, and the first match wins: -2 is OVERDUE, 0 is TODAY, 1
// to 3 are SOON, and 4 is the first to read IN 4 DAYS.
std::pair<QString, QColor> RefillAlertsScreen::urgencyBadge(int d) {
    if (d < 0) return {QStringLiteral("OVERDUE"), tone::danger};
    if (d == 0) return {QStringLiteral("TODAY"), tone::danger};
    if (d <= 3) return {QStringLiteral("SOON"), tone::warning};
    return {QStringLiteral("IN %1 DAYS").arg(d), tone::accent};
}

QString RefillAlertsScreen::finishLabel(const RefillAlertItem& item) {
    // A refill that runs out today (0) still reads "Finishing"; only negative days read
    // "Finished".
    return (item.daysRemaining < 0 ? QStringLiteral("Finished ") : QStringLiteral("Finishing ")) +
           fmt(item.finishDate, "dd MMM");
}

// Covers overdue, today and tomorrow, but only until the customer is notified; after that the
// finish date goes back to the muted colour.
bool RefillAlertsScreen::isUrgent(const RefillAlertItem& item) { return item.daysRemaining <= 1 && !item.notifiedAt; }

QString RefillAlertsScreen::daysLabel(int d) {
    if (d == 0) return QStringLiteral("Finishing Today");
    // The sign is turned for display: -3 reads "Finished 3 days ago".
    if (d < 0) return QStringLiteral("Finished %1 days ago").arg(-d);
    return QStringLiteral("In %1 days").arg(d);
}

// ---- loading and filtering ----

void RefillAlertsScreen::load() {
    if (m_denied) return;
    // Set before render, so the loading page shows while the read runs, even over reminders loaded
    // earlier.
    m_loading = true;
    render();
    AppContext* ctx = &m_context;
    VendorService* vendors = &m_context.session().vendors();
    runAsync(
        this,
        [ctx, vendors] {
            Loaded loaded;
            // Without a current vendor the optional stays empty, and the callback keeps the shop
            // name it already had for the WhatsApp message.
            if (const auto vendor = vendors->getCurrentVendor()) loaded.shopName = vendor->businessName;
            loaded.items = ctx->inventory().refills().getUpcomingRefills(kDaysAhead);
            return loaded;
        },
        [this](AsyncResult<Loaded> result) {
            // Cleared before applyFilters, since render stays on the loading page for as long as
            // this is set.
            m_loading = false;
            if (result.ok()) {
                if (result.value->shopName) m_shopName = *result.value->shopName;
                // Replaces the whole list, ticks included: what is selected afterwards is whatever
                // the freshly read items carry. Pointers from findAll do not survive this.
                m_all = std::move(result.value->items);
            } else {
                SnackBar::showError(this, QStringLiteral("Error loading refills: ") + result.message());
            }
            // Runs after a failure too: m_all is then unchanged, so the earlier reminders come
            // back in place of the loading page.
            applyFilters();
            Q_EMIT settled();
        });
}

// The one place that rebuilds m_listed. Both the search and the chip must match; the search looks
// for the lowercased text anywhere in the customer name, the product name or the stored phone.
// With no search field the query is empty and matches everything.
void RefillAlertsScreen::applyFilters() {
    const QString query = m_search ? m_search->text().toLower() : QString();
    m_listed.clear();
    for (const RefillAlertItem& item : m_all) {
        const bool match = query.isEmpty() || item.customerName.toLower().contains(query) ||
                           item.productName.toLower().contains(query) ||
                           (item.customerPhone && item.customerPhone->contains(query));
        if (match && passes(item, m_filter)) m_listed.push_back(item);
    }
    // all_of is true for an empty range, so without the first test "Select All" would appear
    // ticked over an empty list.
    m_selectAllOn = !m_listed.empty() && std::all_of(m_listed.begin(), m_listed.end(),
                                                     [](const RefillAlertItem& i) { return i.isSelected; });
    render();
}

void RefillAlertsScreen::setFilter(Filter filter) {
    m_filter = filter;
    applyFilters();
}

// Returns a pointer into m_all, or null when the reminder has gone. Use it at once: a load or a
// dismissal can move or remove the item behind it.
RefillAlertItem* RefillAlertsScreen::findAll(const QString& lineItemId) {
    for (RefillAlertItem& item : m_all)
        if (item.lineItemId == lineItemId) return &item;
    return nullptr;
}

void RefillAlertsScreen::setSelected(int index, bool selected) {
    if (index < 0 || index >= int(m_listed.size())) return;
    // The tick goes on the item in m_all, because m_listed holds copies that applyFilters throws
    // away on the next line.
    if (RefillAlertItem* item = findAll(m_listed[size_t(index)].lineItemId)) item->isSelected = selected;
    applyFilters();
}

void RefillAlertsScreen::toggleSelectAll(bool on) {
    // Touches only the listed reminders; ticks on those hidden by the filter stay as they were.
    // applyFilters waits until the loop is over because it clears the vector being walked.
    for (const RefillAlertItem& listed : m_listed)
        if (RefillAlertItem* item = findAll(listed.lineItemId)) item->isSelected = on;
    applyFilters();
}

// ---- actions ----

void RefillAlertsScreen::tell(const QString& message) {
    // Ends an action that cannot go on. The settled signal still follows, so a listener hears of
    // the failure as it would of a success.
    SnackBar::showError(this, message);
    Q_EMIT settled();
}

void RefillAlertsScreen::call(int index) {
    if (index < 0 || index >= int(m_listed.size())) return;
    const RefillAlertItem item = m_listed[size_t(index)];
    const auto link = item.customerPhone ? callLink(*item.customerPhone) : std::nullopt;
    if (!link) return tell(QStringLiteral("No phone number available"));
    // No opener, a link the system cannot handle and a failed launch all end in the same message,
    // and the reminder stays pending.
    if (!m_links || !m_links->canOpen(*link) || !m_links->open(*link))
        return tell(QStringLiteral("Could not launch dialer"));
    // Opening the dialer is enough to mark the reminder as notified; whether the call was made is
    // not known here.
    notify(item.lineItemId, true);
}

void RefillAlertsScreen::sendWhatsApp(int index) {
    if (index < 0 || index >= int(m_listed.size())) return;
    const RefillAlertItem item = m_listed[size_t(index)];
    // Must come before the link is built, since the next step dereferences customerPhone.
    if (!hasPhone(item)) return tell(QStringLiteral("No phone number available"));
    const QUrl link =
        whatsAppLink(*item.customerPhone, whatsAppMessage(item.customerName, m_shopName, item.productName));
    if (!m_links || !m_links->canOpen(link) || !m_links->open(link))
        return tell(QStringLiteral("Could not launch WhatsApp"));
    notify(item.lineItemId, true);
}

void RefillAlertsScreen::markAsNotified(int index) {
    if (index < 0 || index >= int(m_listed.size())) return;
    notify(m_listed[size_t(index)].lineItemId, false);
}

void RefillAlertsScreen::notify(const QString& lineItemId, bool fromLink) {
    const RefillAlertItem* item = findAll(lineItemId);
    // A reminder that is gone or already notified keeps its first notification time. After a call
    // or a chat the settled signal is still sent, because that action did happen; a plain mark
    // request ends silently.
    if (!item || item->notifiedAt) {
        if (fromLink) Q_EMIT settled();
        return;
    }
    const QString name = item->customerName;
    RefillService* refills = &m_context.inventory().refills();
    runAsync(
        this, [refills, lineItemId] { refills->markAsNotified(lineItemId); },
        [this, lineItemId, name](AsyncResult<void> r) {
            if (!r.ok()) {
                SnackBar::showError(this, r.message());
            } else {
                // Looked up again by id, because a load may have replaced m_all while the service
                // was working. The time is set locally from the app's clock, so the card changes
                // without another read.
                if (RefillAlertItem* marked = findAll(lineItemId)) marked->notifiedAt = m_context.clock().now();
                applyFilters();
                SnackBar::show(this, name + QStringLiteral(" marked as notified"), SnackBar::Kind::info, kShortMs);
            }
            Q_EMIT settled();
        });
}

void RefillAlertsScreen::dismiss(int index) {
    if (index < 0 || index >= int(m_listed.size())) return;
    // A copy, not a reference: m_listed can be rebuilt while the dialog waits for its answer.
    const RefillAlertItem item = m_listed[size_t(index)];
    ConfirmationDialog::Options ask;
    ask.title = QStringLiteral("Dismiss");
    ask.message = QStringLiteral("Dismiss the refill reminder for ") + item.customerName + QStringLiteral(" – ") +
                  item.productName + u'?';
    ask.confirmLabel = QStringLiteral("Dismiss Reminder");
    ask.variant = ConfirmDialogVariant::warning;
    // The screen may be destroyed while the dialog is open, so the guarded pointer is checked
    // before any member is used again. A refusal still emits settled; a destroyed screen emits
    // nothing.
    QPointer<RefillAlertsScreen> self(this);
    if (!ConfirmationDialog::show(this, ask) || !self) {
        if (self) Q_EMIT settled();
        return;
    }
    RefillService* refills = &m_context.inventory().refills();
    runAsync(
        this, [refills, id = item.lineItemId] { refills->dismissRefillAlert(id); },
        [this, id = item.lineItemId](AsyncResult<void> r) {
            if (!r.ok()) {
                SnackBar::showError(this, r.message());
            } else {
                // The reminder leaves m_all only once the service has succeeded, so a failed
                // dismissal keeps its card.
                std::erase_if(m_all, [&](const RefillAlertItem& i) { return i.lineItemId == id; });
                applyFilters();
                SnackBar::show(this, QStringLiteral("Reminder dismissed"), SnackBar::Kind::info, kShortMs);
            }
            Q_EMIT settled();
        });
}

// ---- exports ----

std::vector<RefillAlertItem> RefillAlertsScreen::exportRows() const {
    // Ticked reminders are taken from m_all, so one that the current filter hides is exported too.
    // With no ticks at all, the export is the list as shown.
    std::vector<RefillAlertItem> rows;
    for (const RefillAlertItem& i : m_all)
        if (i.isSelected) rows.push_back(i);
    return rows.empty() ? m_listed : rows;
}

int RefillAlertsScreen::pendingListed() const {
    return int(std::count_if(m_listed.begin(), m_listed.end(), [](const RefillAlertItem& i) { return !i.notifiedAt; }));
}

catalogue::PdfTable RefillAlertsScreen::pdfTable() const {
    catalogue::PdfTable t;
    t.title = QStringLiteral("Refill Alerts");
    // Headers, column widths and the cells of each row go by position, so a column added to one
    // must be added to all three.
    t.headers = {"Customer", "Phone", "Product", "Finish Date", "Days Remaining"};
    t.columnWidths = {1.5, 1.0, 1.8, 1.0, 1.2};
    for (const RefillAlertItem& i : exportRows())
        t.rows.push_back({i.customerName, i.customerPhone.value_or(QStringLiteral("N/A")), i.productName,
                          fmt(i.finishDate, "dd MMM yyyy"), daysLabel(i.daysRemaining)});
    t.footer = QStringLiteral("Total: %1  |  Pending: %2").arg(t.rows.size()).arg(pendingListed());
    return t;
}

catalogue::WorkbookTable RefillAlertsScreen::workbookTable() const {
    catalogue::WorkbookTable t;
    t.title = QStringLiteral("Refill Alerts");
    t.headers = {"Customer Name", "Phone", "Product", "Purchase Date", "Finish Date", "Days Remaining", "Notified On"};
    for (const RefillAlertItem& i : exportRows())
        t.rows.push_back({i.customerName, i.customerPhone.value_or(QStringLiteral("N/A")), i.productName,
                          fmt(i.purchaseDate, "dd MMM yyyy"), fmt(i.finishDate, "dd MMM yyyy"),
                          daysLabel(i.daysRemaining),
                          i.notifiedAt ? fmt(*i.notifiedAt, "dd MMM yyyy HH:mm") : QStringLiteral("Not Notified")});
    // Taken from the PDF table so that both exports end with the same totals line.
    t.summaryLine = pdfTable().footer;
    return t;
}

// ---- drawing ----

void RefillAlertsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeFilters();
}

void RefillAlertsScreen::arrangeFilters() {
    if (m_denied) return;
    // The wide bar has no room for the week and month chips; a filter chosen on a narrow window stays.
    const bool mobile = Responsive::isMobile(this);
    m_filterBar->setDirection(mobile ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_chips[int(Filter::nextWeek)]->setVisible(mobile);
    m_chips[int(Filter::nextMonth)]->setVisible(mobile);
    // Only a change between the narrow and the wide layout lays the rows out again; other resizes
    // skip that work.
    if (m_delegate && m_delegate->isStacked() != mobile) {
        m_delegate->setStacked(mobile);
        m_list->doItemsLayout();
    }
}

QString RefillAlertsScreen::emptyText() const {
    return m_body && m_body->currentIndex() == 2 ? m_emptyText->text() : QString();
}

void RefillAlertsScreen::render() {
    if (m_denied) return;
    // Counted over all loaded reminders, not the listed ones, so the chips keep their totals while
    // a search is on: 5 loaded with 2 notified gives "Pending (3)" and "Notified (2)".
    const int notified = int(
        std::count_if(m_all.begin(), m_all.end(), [](const RefillAlertItem& i) { return i.notifiedAt.has_value(); }));
    m_chips[int(Filter::pending)]->setText(QStringLiteral("Pending (%1)").arg(int(m_all.size()) - notified));
    m_chips[int(Filter::notified)]->setText(QStringLiteral("Notified (%1)").arg(notified));
    // Sets every chip, which keeps exactly the chosen one down: clicking the active chip would
    // otherwise toggle it off.
    for (int i = 0; i < 7; ++i) m_chips[i]->setChecked(int(m_filter) == i);
    const int selected =
        int(std::count_if(m_listed.begin(), m_listed.end(), [](const RefillAlertItem& i) { return i.isSelected; }));
    m_selectedCount->setText(QStringLiteral("%1 Selected").arg(selected));
    m_selectedCount->setVisible(selected > 0);
    m_selectAll->setChecked(m_selectAllOn);
    m_records->setText(QStringLiteral("%1 records found").arg(m_listed.size()));
    // A tick, a mark or a dismissal redraws the list where it stood: the same highlight, the same scroll.
    const int current = m_list->currentRow();
    const int scrolled = m_list->verticalScrollBar()->value();
    const bool same = m_rows->rowCount() == int(m_listed.size());
    m_rows->setRows(m_listed);
    if (same && current >= 0) {
        // Layout comes first because a scroll bar clamps its value to its current range. The
        // scroll position goes last, so it overrides any scrolling caused by restoring the
        // highlight.
        m_list->doItemsLayout();
        m_list->setCurrentRow(current);
        m_list->verticalScrollBar()->setValue(scrolled);
    }
    if (m_loading) {
        m_body->setCurrentIndex(CardListPages::loading);
        return;
    }
    m_body->setCurrentIndex(m_listed.empty() ? CardListPages::empty : CardListPages::list);
}

void RefillAlertsScreen::buildList() {
    // The list's page is a view of the listed reminders, painted, in place of a column of cards.
    m_rows = new PagedRowsModel<RefillAlertItem>(
        {}, [this](const RefillAlertItem& item, int role) { return rowData(item, role); }, this);
    m_list = new PagedListView(m_body);
    m_list->setObjectName(QStringLiteral("refillList"));
    m_delegate = new ReminderRowDelegate(m_list);
    m_delegate->setStacked(Responsive::isMobile(this));
    m_list->setItemDelegate(m_delegate);
    // The search filters the reminders itself (at each key); the field lends the list its arrows,
    // and typing on the list goes on in the field, for a user who may search.
    if (m_search) m_list->setSearchField(m_search, PagedListView::FieldUse::keysOnly);
    m_list->setModel(m_rows);
    // Mouse events of a scrolling view arrive at its viewport, not at the view itself, so the
    // filter has to sit there.
    m_list->viewport()->installEventFilter(this);
    m_body->setContent(m_list);
}

QVariantList RefillAlertsScreen::actionsOf(const RefillAlertItem& item) const {
    // Without a number to reach the customer on, the ways to reach them are offered but cannot be taken.
    const bool reachable = hasPhone(item);
    const QString why = reachable ? QString() : kNoPhoneNumber;
    // The order counts: actionRect and clickAt pair the delegate's rectangles and hits with this
    // list by position. The notified mark takes the slot of the "Mark as Notified" button, so each
    // card has four entries either way.
    QVariantList actions{action("call", QStringLiteral("Call"), reachable, why),
                         action("whatsApp", QStringLiteral("WhatsApp"), reachable, why)};
    if (!item.notifiedAt)
        actions << action("markNotified", QStringLiteral("Mark as Notified"), true);
    else
        actions << action("notifiedIcon", QStringLiteral("✔"), false,
                          QStringLiteral("Notified on ") + fmt(*item.notifiedAt, "dd MMM yyyy, hh:mm AP"), true);
    actions << action("dismiss", QStringLiteral("Dismiss Reminder"), true);
    return actions;
}

// Called by the model for each role the delegate asks for, so texts follow the current width and
// state without being stored. Unknown roles give an empty value.
QVariant RefillAlertsScreen::rowData(const RefillAlertItem& item, int role) const {
    const bool mobile = Responsive::isMobile(this);
    using D = ReminderRowDelegate;
    switch (role) {
    case Qt::DisplayRole: return item.customerName;
    case D::CheckedRole: return item.isSelected;
    case D::BadgeRole: return urgencyBadge(item.daysRemaining).first;
    case D::BadgeColourRole: return urgencyBadge(item.daysRemaining).second;
    case D::ProductRole: return item.productName;
    case D::PhoneRole: return item.customerPhone ? *item.customerPhone : QStringLiteral("No Phone");
    case D::FinishRole: return (mobile ? QStringLiteral("📅 ") : QString()) + finishLabel(item);
    case D::FinishColourRole: return isUrgent(item) ? tone::danger : tone::inkMuted;
    case D::NoteRole:
        if (!item.notifiedAt) return QString();
        return mobile ? QStringLiteral("Notified ") + fmt(*item.notifiedAt, "dd MMM")
                      : QStringLiteral("Notified on ") + fmt(*item.notifiedAt, "dd MMM, hh:mm AP");
    case D::ActionsRole: return actionsOf(item);
    default: return {};
    }
}

QVariant RefillAlertsScreen::cardData(int index, int role) const {
    return m_rows && index >= 0 && index < m_rows->rowCount() ? m_rows->index(index).data(role) : QVariant();
}

// Gives an empty map when there is no such card or it does not offer the action, as with
// "markNotified" once the customer has been notified.
QVariantMap RefillAlertsScreen::cardAction(int index, const QString& name) const {
    for (const QVariant& a : cardData(index, ReminderRowDelegate::ActionsRole).toList())
        if (a.toMap().value(QStringLiteral("name")).toString() == name) return a.toMap();
    return {};
}

QRect RefillAlertsScreen::checkRect(int index) const {
    if (!m_rows || index < 0 || index >= m_rows->rowCount()) return {};
    // In viewport coordinates, like the positions of the mouse events that clickAt receives.
    return m_delegate->checkRect(m_list->visualRect(m_rows->index(index)), m_list->font());
}

QRect RefillAlertsScreen::actionRect(int index, const QString& name) const {
    if (!m_rows || index < 0 || index >= m_rows->rowCount()) return {};
    const QModelIndex at = m_rows->index(index);
    const QVariantList actions = at.data(ReminderRowDelegate::ActionsRole).toList();
    const std::vector<QRect> rects = m_delegate->actionRects(m_list->visualRect(at), m_list->font(), at);
    for (int i = 0; i < actions.size() && i < int(rects.size()); ++i)
        if (actions[i].toMap().value(QStringLiteral("name")).toString() == name) return rects[size_t(i)];
    return {};
}

// Names the control under a point with one number, or -1 for none, and runs it when take is set.
// Each row owns 16 numbers: the tick box is row * 16 and the actions follow, so in row 2 the box
// is 32 and the third action 35. More than 15 actions on a card would run into the next row's
// numbers.
int RefillAlertsScreen::clickAt(const QPoint& pos, bool take) {
    constexpr int kParts = 16;
    const QModelIndex at = m_list->indexAt(pos);
    if (!at.isValid()) return -1;
    // Kept as a plain number because taking the click can reset the model, after which the index
    // must not be used.
    const int row = at.row();
    const QRect rect = m_list->visualRect(at);
    if (m_delegate->checkRect(rect, m_list->font()).contains(pos)) {
        if (take) setSelected(row, !m_listed[size_t(row)].isSelected);
        return row * kParts;
    }
    const int hit = m_delegate->actionAt(rect, m_list->font(), at, pos);
    if (hit < 0) return -1;
    const int target = row * kParts + 1 + hit;
    const QVariantMap chosen = at.data(ReminderRowDelegate::ActionsRole).toList().value(hit).toMap();
    // A disabled action still returns its number, so the press counts as landing on a control
    // although nothing runs.
    if (!take || !chosen.value(QStringLiteral("enabled")).toBool()) return target;
    const QString name = chosen.value(QStringLiteral("name")).toString();
    if (name == QLatin1String("call")) call(row);
    else if (name == QLatin1String("whatsApp")) sendWhatsApp(row);
    else if (name == QLatin1String("markNotified")) markAsNotified(row);
    else if (name == QLatin1String("dismiss")) dismiss(row);
    return target;
}

bool RefillAlertsScreen::eventFilter(QObject* watched, QEvent* event) {
    if (m_list && watched == m_list->viewport()) {
        // The tick box and the actions are the card's own controls: a click on one is taken
        // on its release over the control it went down on, and never reaches the list.
        const painted::ControlClick click = painted::filterControlClick(
            event, m_pressed, [this](const QPoint& pos, bool take) { return clickAt(pos, take); });
        // Events the helper did not handle go on to the default filter below.
        if (click.handled) return click.taken;
    }
    return QWidget::eventFilter(watched, event);
}
