/*
 * Shows one bill with its lines and totals, and the actions that its status and the user's
 * permissions allow. The constructor builds the body from the invoice alone; load then fetches the
 * lines and the shop, and showContent builds the body anew. Finalizing, deleting and cancelling
 * all end in runChange, which closes the screen on success and rebuilds it on failure. m_busy,
 * m_loading and m_printing decide what can be pressed, so a change to one of them has to be
 * followed by refreshActions, directly or through showContent.
 */
#include "screens/invoices/invoice_detail_screen.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <optional>

#include "config/app_router.h"
#include "models/bill_figures.h"
#include "screens/billing/billing_routes.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "widgets/finalize_invoice_dialog.h"
#include "services/billing/invoice_service.h"
#include "services/session/auth_service.h"
#include "services/session/vendor_service.h"
#include "utils/money.h"
#include "utils/number_forms.h"
#include "widgets/back_button.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/invoice_printing.h"
#include "widgets/loading_pane.h"
#include "widgets/plain_label.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/scroll_page.h"
#include "widgets/snack_bar.h"
#include "utils/date_forms.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// The payment mode that finalize compares the bill's own mode with, letter for letter.
const QString kCredit = QStringLiteral("Credit");

QString rupees(Money value) { return NumberForms::screenMoney(value); }

// The line's amount is without GST, so the three taxes are added: 100.00 with 9.00 CGST, 9.00 SGST
// and no IGST gives 118.00.
Money lineTotal(const InvoiceLineItem& l) {
    return Money::of(l.amount) + Money::of(l.cgst) + Money::of(l.sgst) + Money::of(l.igst);
}

// A missing text and one of spaces only count the same, so neither leaves an empty row in the
// header.
bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// Lines and shop come back as one result: if either call throws, the screen takes over neither.
struct Loaded {
    std::vector<InvoiceLineItem> lines;
    std::optional<Vendor> shop;
};

} // namespace

InvoiceDetailScreen::InvoiceDetailScreen(AppContext& context, Invoice invoice, Platform platform, QWidget* parent)
    : QWidget(parent), m_context(context), m_invoice(std::move(invoice)), m_platform(std::move(platform)) {
    setObjectName(QStringLiteral("InvoiceDetailScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    buildAppBar(outer);

    m_pages = new LoadingPane(this);
    m_pages->setBusySpinner(tone::action);
    auto* scroll = scrollPage();
    auto* host = new QWidget(scroll);
    auto* centre = new QHBoxLayout(host);
    m_content = new QWidget(host);
    m_content->setMaximumWidth(900);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(16, 16, 16, 16);
    centre->addStretch(1);
    // The stretch of 100 against 1 on each side gives the content nearly the whole width until it
    // reaches its maximum of 900; the room beyond that is shared by the two sides and centres it.
    centre->addWidget(m_content, 100);
    centre->addStretch(1);
    scroll->setWidget(host);
    m_pages->setContent(scroll);
    outer->addWidget(m_pages, 1);

    // Has to be known before the first showContent, because the banner and the lines choose their
    // layout by it.
    m_mobile = Responsive::isMobile(this);
    // The header and the totals come from the invoice itself, so the body can be built before the
    // lines are there.
    showContent();
    load();
}

InvoiceDetailScreen::~InvoiceDetailScreen() = default;

// ---- the app bar ----

void InvoiceDetailScreen::buildAppBar(QVBoxLayout* outer) {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("appBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(backButton(this));
    const bool draft = m_invoice.status == InvoiceStatus::draft;
    // A draft holds no number until it is completed.
    auto* title =
        new QLabel(draft ? m_invoice.shownNo() : QStringLiteral("Invoice: ") + m_invoice.shownNo(), bar);
    title->setObjectName(QStringLiteral("title"));
    theme::setRole(title, Role::title);
    row->addWidget(title, 1);

    AuthService& auth = m_context.auth();
    // The permissions are read once, while the bar is built. A button that is not allowed is not
    // created at all, so the set of buttons stays the same for as long as the screen lives.
    const bool canExport = auth.hasPermission(QStringLiteral("sales_export"));
    const bool canEdit = auth.hasPermission(QStringLiteral("sales_edit_invoice"));
    const bool canFinalize = auth.hasPermission(QStringLiteral("sales_finalize_draft"));
    const bool canDelete = auth.hasPermission(QStringLiteral("sales_delete_invoice"));
    const bool completed = m_invoice.status == InvoiceStatus::completed;
    addAction(row, QStringLiteral("▦"), QStringLiteral("Export Excel"), canExport, [this] { exportExcel(); });
    addAction(row, QStringLiteral("PDF"), QStringLiteral("Export PDF"), canExport, [this] { exportPdf(); });
    addAction(row, QStringLiteral("✎"), QStringLiteral("Edit Draft"), draft && canEdit, [this] { editDraft(); });
    addAction(row, QStringLiteral("⇪"), QStringLiteral("Share Invoice"), true, [this] { openShareMenu(); });
    addAction(row, QStringLiteral("🖨"),
              draft ? QStringLiteral("Print Delivery Challan") : QStringLiteral("Print Final Invoice"), true,
              [this] { print(); });
    addAction(row, QStringLiteral("✓"), QStringLiteral("Finalize & Post to Accounts"), draft && canFinalize,
              [this] { finalize(); });
    addAction(row, QStringLiteral("🗑"), QStringLiteral("Delete Invoice"), draft && canDelete,
              [this] { confirmDelete(); });
    // Deleting and cancelling need the same permission. The status keeps them apart: a draft
    // offers the one, a completed bill the other.
    addAction(row, QStringLiteral("⊘"), QStringLiteral("Cancel Invoice"), completed && canDelete,
              [this] { confirmCancel(); });
    outer->addWidget(bar);
}

// The tooltip is also the key under which action and refreshActions find the button, so a changed
// text has to be changed there as well. When the action is not shown, nothing is created and null
// is returned.
QPushButton* InvoiceDetailScreen::addAction(QHBoxLayout* row, const QString& glyph, const QString& tooltip, bool shown,
                                            std::function<void()> run) {
    if (!shown) return nullptr;
    auto* button = new QPushButton(glyph, row->parentWidget());
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    connect(button, &QPushButton::clicked, this, std::move(run));
    row->addWidget(button);
    m_actions.emplace_back(tooltip, button);
    return button;
}

QStringList InvoiceDetailScreen::actionTooltips() const {
    QStringList tips;
    for (const auto& [tip, button] : m_actions) tips << tip;
    return tips;
}

// Null means that the action was not offered for this bill and user, which editDraft uses as its
// permission check.
QPushButton* InvoiceDetailScreen::action(const QString& tooltip) const {
    for (const auto& [tip, button] : m_actions)
        if (tip == tooltip) return button;
    return nullptr;
}

// m_busy turns every action off. Exporting, sharing, finalizing from the bar and printing also
// need the lines, so after a failed load editing, deleting and cancelling can still be used.
void InvoiceDetailScreen::refreshActions() {
    const bool haveLines = !m_lines.empty();
    for (const auto& [tip, button] : m_actions) {
        bool enabled = !m_busy;
        if (tip == QStringLiteral("Export Excel") || tip == QStringLiteral("Export PDF") ||
            tip == QStringLiteral("Share Invoice") || tip == QStringLiteral("Finalize & Post to Accounts"))
            enabled = enabled && haveLines;
        // Matches both print texts, the delivery challan of a draft and the final invoice.
        // Printing also waits for a print that is still running.
        if (tip.startsWith(QStringLiteral("Print"))) enabled = enabled && haveLines && !m_printing;
        button->setEnabled(enabled);
    }
    // Null when the banner is not there or the user may not finalize.
    if (m_finalizeNow) m_finalizeNow->setEnabled(!m_busy);
}

// ---- loading ----

void InvoiceDetailScreen::load() {
    m_loading = true;
    // The services and the id are taken out here, so the job works without touching the screen.
    InvoiceService* invoices = &m_context.billing().invoices();
    VendorService* vendors = &m_context.vendors();
    const QString invoiceId = m_invoice.invoiceId;
    m_pages->showBusy();
    refreshActions();
    runAsync(
        this,
        [invoices, vendors, invoiceId] {
            Loaded loaded;
            loaded.lines = invoices->getInvoiceItems(invoiceId);
            loaded.shop = vendors->getCurrentVendor();
            return loaded;
        },
        [this](AsyncResult<Loaded> result) {
            // Cleared before showContent, which would otherwise put the busy pane back up.
            m_loading = false;
            if (result.ok()) {
                m_lines = std::move(result.value->lines);
                m_shop = std::move(result.value->shop);
            } else {
                // The bill's own header and totals still show; what needs the lines stays off.
                qWarning().noquote() << QStringLiteral("InvoiceDetailScreen: ✗ lines not loaded: ") + result.message();
                SnackBar::showError(this, result.message());
            }
            showContent();
            // Sent after a failed load too: it says that the loading has ended, not that there are
            // lines.
            Q_EMIT loaded();
        });
}

// ---- the body ----

void InvoiceDetailScreen::showContent() {
    // takeAt passes the layout item to the caller, and the item does not own its widget, so the
    // two are deleted separately. The stretch at the end is an item without a widget.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once, so nothing finds the old body while it waits to be deleted.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // Both pointers lead into the body just removed. They are cleared before anything new is
    // built, because refreshActions would otherwise reach a button waiting to be deleted;
    // buildBanner and buildSummary set them again.
    m_finalizeNow = nullptr;
    m_summary = nullptr;
    if (m_invoice.status == InvoiceStatus::draft) m_column->addWidget(buildBanner(m_content));
    m_column->addWidget(buildHeader(m_content));
    m_column->addWidget(buildLines(m_content));
    m_column->addWidget(buildSummary(m_content), 0, Qt::AlignRight);
    m_column->addStretch(1);
    // The new body is in place either way; while a load or a change is running, the busy pane is
    // shown in its stead.
    m_loading || m_busy ? m_pages->showBusy() : m_pages->showContent();
    refreshActions();
}

QWidget* InvoiceDetailScreen::buildBanner(QWidget* parent) {
    auto* banner = new QFrame(parent);
    banner->setObjectName(QStringLiteral("draftBanner"));
    theme::setRole(banner, Role::tintCard, tone::warning);
    // On a narrow screen the button goes under the text, which is also shorter there.
    QBoxLayout* layout = m_mobile ? static_cast<QBoxLayout*>(new QVBoxLayout(banner))
                                  : static_cast<QBoxLayout*>(new QHBoxLayout(banner));
    auto* text = new QLabel(m_mobile ? QStringLiteral("DRAFT — Stock & Financials NOT affected yet.")
                                     : QStringLiteral("This is a DRAFT. Stock and Financials are NOT affected yet. "
                                                      "Finalize to complete the sale."),
                            banner);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    // The same permission as the bar's button, so the banner offers no way round it. Without it,
    // m_finalizeNow stays null.
    if (m_context.auth().hasPermission(QStringLiteral("sales_finalize_draft"))) {
        m_finalizeNow = new QPushButton(QStringLiteral("FINALIZE NOW"), banner);
        m_finalizeNow->setObjectName(QStringLiteral("finalizeNow"));
        connect(m_finalizeNow, &QPushButton::clicked, this, [this] { finalize(); });
        layout->addWidget(m_finalizeNow);
    }
    return banner;
}

bool InvoiceDetailScreen::hasPhone() const { return !blank(m_invoice.customerPhone); }
bool InvoiceDetailScreen::hasEmail() const { return !blank(m_invoice.customerEmail); }

QWidget* InvoiceDetailScreen::buildHeader(QWidget* parent) {
    auto* header = new QFrame(parent);
    auto* row = new QHBoxLayout(header);
    auto* left = new QVBoxLayout;
    const auto caption = [header](const QString& text) { return plainLabel(text, header, Role::overline); };
    left->addWidget(caption(QStringLiteral("BILL TO")));
    auto* name = plainLabel(m_invoice.customerName, header, Role::sectionTitle);
    name->setObjectName(QStringLiteral("customerName"));
    left->addWidget(name);
    // The optional may be read here because hasPhone is false when it is empty; the e-mail works
    // the same way.
    if (hasPhone()) left->addWidget(new QLabel(*m_invoice.customerPhone, header));
    if (hasEmail()) left->addWidget(new QLabel(*m_invoice.customerEmail, header));
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(caption(QStringLiteral("INVOICE DATE")), 0, Qt::AlignRight);
    right->addWidget(new QLabel(DateForms::day(m_invoice.invoiceDate), header), 0, Qt::AlignRight);
    right->addWidget(caption(QStringLiteral("PAYMENT MODE")), 0, Qt::AlignRight);
    right->addWidget(new QLabel(m_invoice.paymentMode, header), 0, Qt::AlignRight);
    row->addLayout(left, 1);
    row->addLayout(right);
    return header;
}

// A narrow screen gets one card for each line and returns early. A wide one gets a grid with
// headings in row 0, so the line with index i stands in row i + 1.
QWidget* InvoiceDetailScreen::buildLines(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 8, 0, 8);
    // Both layouts take their notes from here. A saving of zero or less and a warranty of zero
    // months add nothing, so many lines have no notes.
    const auto notes = [](const InvoiceLineItem& l) {
        QStringList out;
        const Money saving = BillFigures::of(l).saving();
        if (saving.paise() > 0) out << QStringLiteral("Saved: ") + NumberForms::screenMoney(saving);
        if (l.warrantyPeriodMonths > 0)
            out << QStringLiteral("Warranty: ") + QString::number(l.warrantyPeriodMonths) + QStringLiteral(" Months");
        return out;
    };
    if (m_mobile) {
        for (int i = 0; i < int(m_lines.size()); ++i) {
            const InvoiceLineItem& l = m_lines[size_t(i)];
            auto* card = new QFrame(box);
            card->setObjectName(QStringLiteral("lineCard"));
            theme::setRole(card, Role::card);
            auto* layout = new QHBoxLayout(card);
            auto* text = new QVBoxLayout;
            auto* title = plainLabel(l.productName, card, Role::strong);
            text->addWidget(title);
            text->addWidget(new QLabel(QStringLiteral("Qty: ") + NumberForms::quantity(l.orderedQuantity) + u' ' +
                                           l.unit + QStringLiteral(" @ ") +
                                           NumberForms::screenMoney(BillFigures::unitPrice(l)),
                                       card));
            for (const QString& note : notes(l)) text->addWidget(new QLabel(note, card));
            layout->addLayout(text, 1);
            layout->addWidget(new QLabel(rupees(lineTotal(l)), card));
            grid->addWidget(card, i, 0);
        }
        return box;
    }
    const QStringList headings{QStringLiteral("Product"), QStringLiteral("Batch"), QStringLiteral("Qty"),
                               QStringLiteral("Rate"), QStringLiteral("Total")};
    for (int c = 0; c < headings.size(); ++c) {
        auto* heading = plainLabel(headings[c], box, Role::sectionHeading);
        grid->addWidget(heading, 0, c, c == 0 ? Qt::AlignLeft : Qt::AlignRight);
    }
    // The product column gets three of the seven shares of the spare width, and the other four
    // columns one each.
    const int widths[] = {3, 1, 1, 1, 1};
    for (int c = 0; c < 5; ++c) grid->setColumnStretch(c, widths[c]);
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const InvoiceLineItem& l = m_lines[size_t(i)];
        auto* row = new QWidget(box);
        row->setObjectName(QStringLiteral("lineRow"));
        auto* product = new QVBoxLayout(row);
        product->setContentsMargins(0, 0, 0, 0);
        product->addWidget(new QLabel(l.productName, row));
        for (const QString& note : notes(l)) {
            auto* small = plainLabel(note, row, Role::caption, tone::success);
            product->addWidget(small);
        }
        // These four texts go to columns 1 to 4, in the order of the headings after "Product". A
        // missing or empty batch shows as a dash, so the column has no holes.
        const QStringList cells{l.batchNumber && !l.batchNumber->isEmpty() ? *l.batchNumber : QStringLiteral("-"),
                                NumberForms::quantity(l.orderedQuantity) + u' ' + l.unit,
                                NumberForms::screenMoney(BillFigures::unitPrice(l)), rupees(lineTotal(l))};
        grid->addWidget(row, i + 1, 0);
        for (int c = 0; c < cells.size(); ++c) {
            auto* cell = new QLabel(cells[c], box);
            cell->setObjectName(QStringLiteral("cell"));
            // Ties the cell to its line's index, because the cells of one row are separate
            // children of the box.
            cell->setProperty("line", i);
            grid->addWidget(cell, i + 1, c + 1, Qt::AlignRight);
        }
    }
    return box;
}

QWidget* InvoiceDetailScreen::buildSummary(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("summary"));
    box->setFixedWidth(300);
    m_summary = new QGridLayout(box);
    // Every figure with its tax: the subtotal at the MRPs less the discount is what the lines charge;
    // the taxable value and the GST are the parts of the total, listed under it.
    const BillFigures::Bill bill = BillFigures::of(m_lines);
    const Money tax = Money::of(m_invoice.cgst) + Money::of(m_invoice.sgst) + Money::of(m_invoice.igst);
    // What the lines and the delivery do not explain of the total is the rounding: a total of
    // 500.00 with lines of 449.60 and a delivery of 50.00 leaves 0.40. It can be negative, and a
    // zero is not listed.
    const Money off = Money::of(m_invoice.totalAmount) - bill.lines - Money::of(m_invoice.deliveryCharges);
    int row = 0;
    // Adds a label and its figure in the next free row. The figure's object name is made from the
    // label, so a new wording changes that name too.
    const auto put = [&](const QString& label, const QString& value, std::optional<Role> role = {}) {
        auto* name = new QLabel(label, box);
        auto* figure = new QLabel(value, box);
        figure->setObjectName(QStringLiteral("summary:") + label);
        if (role) {
            theme::setRole(name, *role);
            theme::setRole(figure, *role);
        }
        m_summary->addWidget(name, row, 0);
        m_summary->addWidget(figure, row, 1, Qt::AlignRight);
        ++row;
    };
    put(QStringLiteral("Subtotal (MRP)"), rupees(bill.atMrp));
    // The saving is turned negative, so the column reads as a sum: an MRP subtotal of 520.00 and a
    // discount of -70.40 give the 449.60 that the lines charge.
    put(QStringLiteral("Discount"), rupees(-bill.saving), Role::gain);
    if (m_invoice.deliveryCharges > 0)
        put(QStringLiteral("Delivery Charges"), rupees(Money::of(m_invoice.deliveryCharges)));
    if (off.paise() != 0) put(QStringLiteral("Round Off"), rupees(off));
    auto* rule = new QFrame(box);
    rule->setFrameShape(QFrame::HLine);
    // The rule crosses both columns and takes a row of its own, so the row is counted up here as
    // put does for its rows.
    m_summary->addWidget(rule, row++, 0, 1, 2);
    put(QStringLiteral("TOTAL AMOUNT"), rupees(Money::of(m_invoice.totalAmount)), Role::sectionTitle);
    put(QStringLiteral("Taxable Amount (included)"), rupees(Money::of(m_invoice.subtotal)), Role::caption);
    put(QStringLiteral("GST (included)"), rupees(tax), Role::caption);
    return box;
}

void InvoiceDetailScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool mobile = Responsive::isMobile(this);
    // Only crossing the border between the two layouts rebuilds the body; other resizes are left
    // to the layouts. The lines are kept, so nothing is loaded again.
    if (mobile == m_mobile) return;
    m_mobile = mobile;
    showContent();
}

// ---- the actions that change the bill ----

void InvoiceDetailScreen::closeChanged() {
    finish(true);
}

void InvoiceDetailScreen::editDraft() {
    // The button is looked up because it exists only with the edit permission.
    if (m_busy || m_invoice.status != InvoiceStatus::draft || !action(QStringLiteral("Edit Draft"))) return;
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // The editor answers later, when this screen may be gone; the pointer is then null and the
    // answer is dropped.
    QPointer<InvoiceDetailScreen> self(this);
    router->push(kCreateInvoiceRoute, CreateInvoiceScreen::Args{m_invoice, false}, [self](std::optional<bool> saved) {
        // A saved draft closes this screen, since m_invoice is still the bill as it was before the
        // edit. No answer, or false, leaves the screen open.
        if (self && saved.value_or(false)) self->closeChanged();
    });
}

// Runs a change and reports on it. The two flags choose the kind of message: deleting and
// cancelling announce success in the error look and failure as information, finalizing the other
// way round. `more` is filled by the call itself and read only after it has succeeded.
void InvoiceDetailScreen::runChange(std::function<void()> call, const QString& success, bool successInRed,
                                    bool failureInRed, std::shared_ptr<const QString> more) {
    // One click, one call: everything that writes is off until this one has answered.
    m_busy = true;
    // A full rebuild and not just refreshActions, because it also brings up the busy pane.
    showContent();
    runAsync(this, std::move(call), [this, success, successInRed, failureInRed, more](AsyncResult<void> result) {
        m_busy = false;
        if (!result.ok()) {
            SnackBar::show(this, result.message(), failureInRed ? SnackBar::Kind::error : SnackBar::Kind::info);
            // m_busy is already off here, so the rebuild brings the body and its buttons back and
            // the user can try again.
            showContent();
            return;
        }
        // The extra text becomes a sentence of its own after the success message and gets its full
        // stop here. An empty one leaves the message as it is.
        const QString said = more && !more->isEmpty() ? success + u' ' + *more + u'.' : success;
        SnackBar::show(this, said, successInRed ? SnackBar::Kind::error : SnackBar::Kind::success);
        closeChanged();
    });
}

void InvoiceDetailScreen::finalize() {
    // Two buttons lead here, the bar's and the banner's, so status and permission are checked in
    // this one place.
    if (m_busy || m_invoice.status != InvoiceStatus::draft ||
        !m_context.auth().hasPermission(QStringLiteral("sales_finalize_draft")))
        return;
    auto* dialog = new FinalizeInvoiceDialog(m_invoice.totalAmount, m_context.vendors(), m_invoice.paymentMode,
                                             m_invoice.paymentMode != kCredit, this);
    // The dialog deletes itself once it is closed, so no member keeps it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // While the cashier answers, a second press opens nothing more.
    m_busy = true;
    refreshActions();
    connect(dialog, &QDialog::finished, this, [this, dialog](int) {
        // Released for the case of no payment. Otherwise runChange sets it again within this same
        // call, so no click can come in between.
        m_busy = false;
        // Read while the dialog still exists: its deletion waits until control is back in the
        // event loop.
        const std::optional<FinalizeInvoiceResult> payment = dialog->payment();
        if (!payment) {
            refreshActions();
            return;
        }
        InvoiceService* invoices = &m_context.billing().invoices();
        const QString id = m_invoice.invoiceId;
        // What the completion changed on the lines, said after the success.
        auto rerated = std::make_shared<QString>();
        runChange(
            [invoices, id, p = *payment, rerated] {
                *rerated =
                    invoices->finalizeInvoice(id, p.paymentMode, p.paidAmount, p.bankAccountId, p.bankAccountName);
            },
            kFinalized, false, true, rerated);
    });
    // Returns at once, unlike the question in confirmChange, so the rest of the work hangs on the
    // finished signal.
    dialog->open();
}

void InvoiceDetailScreen::confirmCancel() {
    // The reverse of confirmDelete: only a completed bill is cancelled and only a draft is
    // deleted, so no bill can take both ways.
    if (m_busy || m_invoice.status != InvoiceStatus::completed) return;
    confirmChange(QStringLiteral("Cancel Invoice"), QStringLiteral("Cancel invoice ") + m_invoice.invoiceNo + u'?',
                  QStringLiteral("Stock sold on this invoice will be returned to inventory and the sale + payment "
                                 "entries will be reversed. The invoice is kept and marked Cancelled for your "
                                 "records."),
                  &InvoiceService::cancelInvoice, kCancelled);
}

void InvoiceDetailScreen::confirmDelete() {
    if (m_busy || m_invoice.status != InvoiceStatus::draft) return;
    confirmChange(
        QStringLiteral("Delete Invoice"), QStringLiteral("Are you sure you want to delete this invoice?"),
        QStringLiteral("If this invoice was finalized, stock levels and financial records will be automatically "
                       "reverted."),
        &InvoiceService::deleteInvoice, kDeleted);
}

// Asks the question and, if the user agrees, runs the change. The member pointer lets cancelling
// and deleting share this path; the title also serves as the label of the confirming button.
void InvoiceDetailScreen::confirmChange(const QString& title, const QString& message, const QString& warning,
                                        void (InvoiceService::*change)(const QString&), const QString& done) {
    ConfirmationDialog::Options ask;
    ask.title = title;
    ask.message = message;
    ask.confirmLabel = title;
    ask.warningMessage = warning;
    // The screen is still alive while the question waits for its answer, so its actions are turned
    // off for that time.
    m_busy = true;
    refreshActions();
    const bool confirmed = ConfirmationDialog::show(this, ask);
    m_busy = false;
    if (!confirmed) {
        // A declined question only turns the buttons back on, since nothing in the body has
        // changed.
        refreshActions();
        return;
    }
    InvoiceService* invoices = &m_context.billing().invoices();
    // A copy, because the change runs apart from the screen and must not read its members.
    const QString id = m_invoice.invoiceId;
    runChange([invoices, change, id] { (invoices->*change)(id); }, done, true, false);
}

// ---- printing ----

void InvoiceDetailScreen::print() {
    // A second press during a print does nothing, and neither does one before the lines are there.
    if (m_printing || m_lines.empty()) return;
    m_printing = true;
    refreshActions();
    // The answer can come after the screen has been closed; the guarded pointer is then null and
    // nothing is touched.
    QPointer<InvoiceDetailScreen> self(this);
    InvoicePrinting::print(m_context.pdf(), this, m_invoice, m_lines, m_shop, [self](bool) {
        if (!self) return;
        // Cleared whether or not the print succeeded, as the result is not looked at, so the
        // button works again and printFinished is sent in both cases.
        self->m_printing = false;
        self->refreshActions();
        Q_EMIT self->printFinished();
    });
}
