/*
 * Shows one sales or purchase return and lets the user print, edit or cancel it. A
 * ReturnDetailKind supplies the words, look and service calls, so one widget serves both
 * directions; the record and its lines travel as std::any, and the kind's functions cast them
 * back. The constructor lays out the bar and starts reading the lines on a worker, and when that
 * ends, build fills the body from the header and the lines. Printing and cancelling also run on a
 * worker behind the busy pane, while editing goes through the router.
 */
#include "screens/returns/return_detail_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "screens/returns/sales_returns_routes.h"
#include "screens/purchasing/purchasing_routes.h"
#include "screens/returns/create_return_screen.h"
#include "screens/purchasing/purchase_return_detail_screen.h"
#include "services/session/auth_service.h"
#include "utils/date_forms.h"
#include "utils/error_handler.h"
#include "utils/number_forms.h"
#include "utils/paired_texts.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/glyph_icon.h"
#include "widgets/loading_pane.h"
#include "widgets/plain_label.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/app_theme.h"
#include "widgets/scroll_page.h"
#include "widgets/theme_roles.h"

namespace {

QString rupees(double value) { return NumberForms::screenMoney(value); }

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("returnDetailCard"));
    theme::setRole(frame, Role::card);
    // Constructed with the frame as parent, the layout installs itself there, which is where
    // layoutOf finds it.
    new QVBoxLayout(frame);
    return frame;
}

// The unchecked cast holds for frames made by card, which carry a QVBoxLayout; a frame with
// another layout must not be passed.
QVBoxLayout* layoutOf(QFrame* frame) { return static_cast<QVBoxLayout*>(frame->layout()); }

QWidget* infoColumn(QWidget* parent, const QString& caption, const QString& value) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    auto* c = plainLabel(caption, box, Role::caption);
    auto* v = plainLabel(value, box, Role::strong);
    layout->addWidget(c);
    layout->addWidget(v);
    return box;
}

// The two details side by side: sales returns, then purchase returns.
const PairedText<ReturnDetailKind> kWords[] = {
    {&ReturnDetailKind::objectName, "SalesReturnDetailScreen", "PurchaseReturnDetailScreen"},
    {&ReturnDetailKind::accent, "@warning", "@action"},
    {&ReturnDetailKind::editText, "✎", "Edit"},
    {&ReturnDetailKind::deleteText, "🗑", "Cancel Return"},
    {&ReturnDetailKind::changeRight, "settings_sales_returns", ""},
    {&ReturnDetailKind::partyCaption, "CUSTOMER", "SUPPLIER"},
    {&ReturnDetailKind::referenceCaption, "Original Invoice", "Ref Invoice"},
    {&ReturnDetailKind::itemsTitle, "RETURNED ITEMS", "RETURNED ITEMS (OUT)"},
    {&ReturnDetailKind::rateCaption, " • Rate: ", " • Cost: "},
    {&ReturnDetailKind::totalLabel, "TOTAL REFUND", "TOTAL DEBIT"},
    {&ReturnDetailKind::printText, "🖨 PRINT RETURN RECEIPT", "PRINT PURCHASE RETURN"},
    {&ReturnDetailKind::deleteTitle, "Cancel Sales Return", "Cancel Purchase Return"},
    {&ReturnDetailKind::deleteMessage,
     "This will revert stock and all related financial changes. This action cannot be undone.",
     "This will increase stock and revert all related financial changes. This action cannot be undone."},
    {&ReturnDetailKind::deleteIcon, "↶", ""},
    {&ReturnDetailKind::editPath, "/sales-returns/create", "/purchase-returns/create"},
};

} // namespace

// Fills in the words and look only. The functions readLines, print, remove, describe and editing
// stay empty here and are set by returnDetailKind; the screen calls readLines as soon as it is
// constructed, and calling an empty std::function throws.
ReturnDetailKind ReturnDetailKind::of(ReturnDirection direction) {
    const bool sales = direction == ReturnDirection::sales;
    ReturnDetailKind kind;
    applyPairedTexts(kind, kWords, sales);
    // The table names tones; the screen takes its accent written as a colour.
    kind.accent = AppTheme::css(kind.accent);
    kind.ruled = sales;
    kind.accented = sales;
    kind.showsIgst = sales;
    kind.saysWhyLinesFailed = sales;
    kind.mobileMargin = sales ? 12 : 16;
    // Both branches of the conditional must have one function pointer type, so the cast spells out
    // the signature wanted from toUserMessage.
    kind.failureText = sales ? &asyncErrorMessage
                             : static_cast<QString (*)(const std::exception_ptr&)>(&AppErrorHandler::toUserMessage);
    kind.deleteFailureKind = sales ? SnackBar::Kind::info : SnackBar::Kind::error;
    return kind;
}

ReturnDetailScreen::ReturnDetailScreen(AppContext& context, ReturnDetailKind kind, ReturnDetailHeader header,
                                       std::any record, QWidget* parent)
    : QWidget(parent), m_context(context), m_kind(std::move(kind)), m_header(std::move(header)),
      m_record(std::move(record)) {
    // From here on the members are read, since the kind and header parameters have been moved
    // from.
    setObjectName(m_kind.objectName);
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* title = plainLabel(QStringLiteral("Return ") + m_header.returnNo, this, Role::title);
    bar->addWidget(title, 1);
    auto* edit = new QPushButton(m_kind.editText, this);
    edit->setObjectName(QStringLiteral("edit"));
    edit->setToolTip(QStringLiteral("Edit"));
    if (m_kind.accented) theme::setRole(edit, Role::textButton, tone::accent);
    auto* remove = new QPushButton(m_kind.deleteText, this);
    remove->setObjectName(QStringLiteral("delete"));
    remove->setToolTip(QStringLiteral("Cancel Return"));
    if (m_kind.accented) theme::setRole(remove, Role::textButton, tone::danger);
    bar->addWidget(edit);
    bar->addWidget(remove);
    // Changing a return needs its key where the service checks one.
    const bool mayChange = m_kind.changeRight.isEmpty() || m_context.auth().hasPermission(m_kind.changeRight);
    // The right is read once, at construction, so a permission changed later shows only when the
    // screen is opened again.
    edit->setVisible(mayChange);
    remove->setVisible(mayChange);
    connect(edit, &QPushButton::clicked, this, &ReturnDetailScreen::editReturn);
    connect(remove, &QPushButton::clicked, this, &ReturnDetailScreen::deleteReturn);
    outer->addLayout(bar);

    m_pages = new LoadingPane(this);
    m_pages->setBusySpinner(QColor(m_kind.accent));
    auto* scroll = scrollPage();
    auto* body = new QWidget(scroll);
    // In a window wider than this the body stops growing, and the scroll area's alignment centres
    // it.
    body->setMaximumWidth(800);
    m_body = new QVBoxLayout(body);
    scroll->setWidget(body);
    scroll->setAlignment(Qt::AlignHCenter);
    m_pages->setContent(scroll);
    outer->addWidget(m_pages, 1);

    // The worker gets its own copies of the function and the record, so it reads nothing through
    // the screen, which may be closed before the read ends.
    const auto read = m_kind.readLines;
    const std::any stored = m_record;
    runAsync(
        this, [read, stored] { return read(stored); },
        [this](AsyncResult<std::any> result) {
            if (result.ok()) {
                // The record is kept beside the described lines because printing and editing take
                // the service's own line type, not the display rows. After a failed read both stay
                // empty and the page is still built from the header.
                m_linesRecord = std::move(*result.value);
                m_lines = m_kind.describe(m_linesRecord);
            } else if (m_kind.saysWhyLinesFailed) {
                SnackBar::showError(this, result.message());
            }
            build();
            m_pages->showContent();
            // Emitted last, so a listener finds the page built and its content showing.
            Q_EMIT settled();
        });
}

// Also true while a print or a cancellation runs, as both put the same pane into its busy state.
bool ReturnDetailScreen::isLoading() const { return m_pages->state() == LoadingPane::State::busy; }

QString ReturnDetailScreen::referenceText() const { return m_header.invoiceNo.value_or(QStringLiteral("N/A")); }

// An index outside the lines read, which is any index until the load ends, gives an empty text.
QString ReturnDetailScreen::lineQuantity(int index) const {
    if (index < 0 || index >= int(m_lines.size())) return {};
    const ReturnDetailLine& l = m_lines[size_t(index)];
    return NumberForms::shortestDecimal(l.quantity) + QLatin1Char(' ') + l.unit;
}

QString ReturnDetailScreen::lineDetail(int index) const {
    if (index < 0 || index >= int(m_lines.size())) return {};
    const ReturnDetailLine& l = m_lines[size_t(index)];
    // The rate caption brings its own separator: batch B7 of a sales return reads "Batch: B7 •
    // Rate: " and then the price.
    return QStringLiteral("Batch: ") + l.batchNumber + m_kind.rateCaption + rupees(l.rate);
}

// The amounts are the header's stored figures; nothing is added up here. With a subtotal of 1000,
// IGST of 180 and a total of 1180, a sales return gives five rows and a purchase return four, the
// total last in both.
std::vector<std::pair<QString, QString>> ReturnDetailScreen::summaryRows() const {
    std::vector<std::pair<QString, QString>> rows{{QStringLiteral("Subtotal"), rupees(m_header.subtotal)},
                                                  {QStringLiteral("CGST"), rupees(m_header.cgst)},
                                                  {QStringLiteral("SGST"), rupees(m_header.sgst)}};
    // Shown, an inter-state return's IGST makes the rows add up to the total.
    if (m_kind.showsIgst && m_header.igst > 0) rows.emplace_back(QStringLiteral("IGST"), rupees(m_header.igst));
    rows.emplace_back(m_kind.totalLabel, rupees(m_header.totalAmount));
    return rows;
}

// Appends to the body without clearing it, so it must run only once; a second call would double
// the cards. The load callback makes that call whether or not the lines were read. The margin is
// chosen from the width at that moment and does not follow a later resize.
void ReturnDetailScreen::build() {
    QWidget* host = m_body->parentWidget();
    const int margin = Responsive::isMobile(this) ? m_kind.mobileMargin : 32;
    m_body->setContentsMargins(margin, 16, margin, 16);
    // Does nothing for a kind without rules, so the calls below need no check of their own.
    const auto rule = [this](QFrame* into) {
        if (!m_kind.ruled) return;
        auto* line = new QFrame(into);
        line->setFrameShape(QFrame::HLine);
        layoutOf(into)->addWidget(line);
    };

    QFrame* header = card(host);
    auto* top = new QHBoxLayout;
    top->addWidget(infoColumn(header, m_kind.partyCaption, m_header.partyName), 1);
    auto* status = new QLabel(m_header.status.toUpper(), header);
    if (m_kind.accented) theme::setRole(status, Role::badge, tone::success);
    top->addWidget(status, 0, Qt::AlignTop);
    layoutOf(header)->addLayout(top);
    rule(header);
    auto* info = new QHBoxLayout;
    info->addWidget(infoColumn(header, QStringLiteral("Return No"), m_header.returnNo));
    info->addWidget(infoColumn(header, QStringLiteral("Date"), DateForms::day(m_header.returnDate)));
    info->addWidget(infoColumn(header, m_kind.referenceCaption, referenceText()));
    layoutOf(header)->addLayout(info);
    // A missing or empty reason leaves out both the row and the rule above it.
    if (m_header.reason && !m_header.reason->isEmpty()) {
        rule(header);
        layoutOf(header)->addWidget(new QLabel(QStringLiteral("Reason: ") + *m_header.reason, header));
    }
    m_body->addWidget(header);

    QFrame* items = card(host);
    auto* itemsTitle = new QLabel(m_kind.itemsTitle, items);
    if (m_kind.accented) theme::setRole(itemsTitle, Role::overline);
    layoutOf(items)->addWidget(itemsTitle);
    rule(items);
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const ReturnDetailLine& l = m_lines[size_t(i)];
        // Rules go between lines only: three lines get two, besides the one under the title.
        if (i > 0) rule(items);
        auto* row = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        auto* name = plainLabel(l.productName, items, Role::strong);
        left->addWidget(name);
        left->addWidget(new QLabel(lineDetail(i), items));
        row->addLayout(left, 1);
        auto* right = new QVBoxLayout;
        auto* quantity = new QLabel(lineQuantity(i), items);
        if (m_kind.accented) theme::setRole(quantity, Role::strong);
        right->addWidget(quantity, 0, Qt::AlignRight);
        auto* amount = new QLabel(rupees(l.amount), items);
        if (m_kind.accented) theme::setRole(amount, Role::muted);
        right->addWidget(amount, 0, Qt::AlignRight);
        row->addLayout(right);
        layoutOf(items)->addLayout(row);
    }
    m_body->addWidget(items);

    QFrame* summary = card(host);
    for (const auto& [label, amount] : summaryRows()) {
        // The total row is recognised by its label, so the kind's total label must differ from
        // "Subtotal", "CGST", "SGST" and "IGST".
        const bool total = label == m_kind.totalLabel;
        if (total) rule(summary);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(label, summary), 1);
        auto* value = new QLabel(amount, summary);
        if (total && m_kind.accented) theme::setRole(value, Role::title, QColor(m_kind.accent));
        row->addWidget(value);
        layoutOf(summary)->addLayout(row);
    }
    m_body->addWidget(summary);
    auto* print = new QPushButton(m_kind.printText, host);
    print->setObjectName(QStringLiteral("print"));
    connect(print, &QPushButton::clicked, this, &ReturnDetailScreen::printReturn);
    m_body->addWidget(print);
    // The stretch takes up spare height, keeping the cards together at the top.
    m_body->addStretch(1);
}

void ReturnDetailScreen::printReturn() {
    m_pages->showBusy();
    const auto print = m_kind.print;
    const std::any record = m_record;
    const std::any lines = m_linesRecord;
    runAsync(
        this, [print, record, lines] { print(record, lines); },
        [this](AsyncResult<void> result) {
            // The content comes back after success and failure alike, since printing changes
            // nothing shown on the page.
            m_pages->showContent();
            if (!result.ok()) SnackBar::showError(this, QStringLiteral("Error printing: ") + result.message());
            Q_EMIT settled();
        });
}

void ReturnDetailScreen::editReturn() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // The close handler runs when the entry screen ends, and this screen may be gone by then; the
    // guarded pointer turns null in that case.
    QPointer<ReturnDetailScreen> self(this);
    // The edit opens on its side's entry route, with the argument that route's key names.
    const std::any editing = m_kind.editing(m_record, m_linesRecord);
    const auto closeChanged = [self](std::optional<bool> changed) {
        // Closing the entry screen with false or no result leaves this one open. After a save it
        // closes with true too, passing the change on to whoever opened it.
        if (!self || !changed.value_or(false)) return;
        self->finish(true);
    };
    // The pointer form of any_cast gives null for another type instead of throwing, so the type
    // held in the argument picks the route. If it is neither edit type, the kind's path is opened
    // with no argument and no close handler.
    if (const auto* sale = std::any_cast<SalesReturnEdit>(&editing))
        router->push(kCreateSalesReturnRoute, *sale, closeChanged);
    else if (const auto* purchase = std::any_cast<PurchaseReturnEdit>(&editing))
        router->push(kCreatePurchaseReturnRoute, *purchase, closeChanged);
    else
        router->push(m_kind.editPath);
}

void ReturnDetailScreen::deleteReturn() {
    ConfirmationDialog::Options ask;
    ask.title = m_kind.deleteTitle;
    ask.message = m_kind.deleteMessage;
    ask.confirmLabel = QStringLiteral("Yes, Cancel Return");
    ask.cancelLabel = QStringLiteral("No");
    ask.variant = ConfirmDialogVariant::warning;
    // Purchase returns have no glyph, which leaves the icon in the options as it was constructed.
    if (!m_kind.deleteIcon.isEmpty())
        ask.icon = glyphIcon(m_kind.deleteIcon, ConfirmationDialog::accentColor(ConfirmDialogVariant::warning), 28);
    // Declining ends here, before the pane turns busy or the service is called.
    if (!ConfirmationDialog::show(this, ask)) return;
    m_pages->showBusy();
    const auto remove = m_kind.remove;
    const std::any record = m_record;
    runAsync(
        this, [remove, record] { remove(record); },
        [this](AsyncResult<void> result) {
            // On failure the return stays open so the user can try again; the kind decides the
            // wording and whether the message shows as information, as for sales, or as an error.
            if (!result.ok()) {
                m_pages->showContent();
                SnackBar::show(this, m_kind.failureText(result.error), m_kind.deleteFailureKind);
                Q_EMIT settled();
                return;
            }
            // Success closes the screen straight from its busy state, without showing the content
            // again or emitting settled.
            finish(true);
        });
}
