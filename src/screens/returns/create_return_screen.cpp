#include "screens/returns/create_return_screen.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "services/billing/sales_return_service.h"
#include "services/session/vendor_service.h"
#include "services/shell/terminology_service.h"
#include "utils/app_exception.h"
#include "utils/clock.h"
#include "utils/money.h"
#include "utils/number_forms.h"
#include "utils/system_time.h"
#include "widgets/busy_spinner.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "utils/date_forms.h"

namespace {

constexpr int kMessageMs = 4000;
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

QString rupees(Money amount) { return NumberForms::screenMoney(amount); }

double soldOf(const InvoiceLineItem& line) {
    return line.deliveredQuantity > 0 ? line.deliveredQuantity : line.orderedQuantity;
}

QLabel* summaryRow(QVBoxLayout* into, const QString& label, QWidget* parent) {
    auto* row = new QHBoxLayout;
    auto* name = new QLabel(label, parent);
    name->setStyleSheet(QStringLiteral("color: #64748b;"));
    auto* value = new QLabel(parent);
    row->addWidget(name);
    row->addStretch(1);
    row->addWidget(value);
    into->addLayout(row);
    return value;
}

QString notHere(const QString& invoiceNo) {
    return QStringLiteral("Invoice ") + invoiceNo +
           QStringLiteral(" is not on this device. Sync this device and try again.");
}

} // namespace

CreateReturnScreen::CreateReturnScreen(AppContext& context, std::optional<SalesReturnEdit> edit, QWidget* parent)
    : QWidget(parent), m_context(context), m_edit(std::move(edit)) {
    setObjectName(QStringLiteral("CreateReturnScreen"));
    auto* outer = new QVBoxLayout(this);
    auto* appBar = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("←"), this);
    back->setToolTip(QStringLiteral("Back"));
    auto* title = new QLabel(QStringLiteral("Return In Terminal"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    m_changeInvoice = new QPushButton(QStringLiteral("⟳ Change Invoice"), this);
    m_changeInvoice->hide();
    appBar->addWidget(back);
    appBar->addWidget(title, 1);
    appBar->addWidget(m_changeInvoice);
    outer->addLayout(appBar);

    m_pages = new QStackedWidget(this);
    auto* busy = new QWidget(m_pages);
    (new QVBoxLayout(busy))
        ->addWidget(new BusySpinner(QColor(QStringLiteral("#ea580c")), 32, busy), 0, Qt::AlignCenter);

    // The invoice lookup.
    auto* lookup = new QWidget(m_pages);
    auto* lookupOuter = new QVBoxLayout(lookup);
    auto* panel = new QWidget(lookup);
    panel->setMaximumWidth(600);
    auto* panelLayout = new QVBoxLayout(panel);
    auto* icon = new QLabel(QStringLiteral("🧾"), panel);
    icon->setStyleSheet(QStringLiteral("font-size: 48px;"));
    auto* heading = new QLabel(QStringLiteral("Sales Return Entry"), panel);
    heading->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    auto* line =
        new QLabel(QStringLiteral("Search by Invoice Number or Customer details to begin the return process."), panel);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    line->setStyleSheet(QStringLiteral("color: #6b7280;"));
    m_searchButton = new QPushButton(QStringLiteral("🔍 SEARCH ORIGINAL INVOICE"), panel);
    panelLayout->addWidget(icon, 0, Qt::AlignHCenter);
    panelLayout->addWidget(heading, 0, Qt::AlignHCenter);
    panelLayout->addWidget(line);
    panelLayout->addWidget(m_searchButton);
    lookupOuter->addStretch(1);
    lookupOuter->addWidget(panel, 0, Qt::AlignHCenter);
    lookupOuter->addStretch(1);

    // The bill's lines with the summary.
    m_split = new QWidget(m_pages);
    m_splitLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_split);
    auto* items = new QWidget(m_split);
    auto* itemsLayout = new QVBoxLayout(items);
    auto* header = new QHBoxLayout;
    auto* person = new QLabel(QStringLiteral("👤"), items);
    person->setAlignment(Qt::AlignCenter);
    person->setFixedSize(40, 40);
    person->setStyleSheet(QStringLiteral("border-radius: 20px; background: #ffedd5;"));
    header->addWidget(person);
    auto* names = new QVBoxLayout;
    m_customer = new QLabel(items);
    m_customer->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    m_invoiceLine = new QLabel(items);
    names->addWidget(m_customer);
    names->addWidget(m_invoiceLine);
    header->addLayout(names, 1);
    auto* originalBox = new QVBoxLayout;
    auto* originalCaption = new QLabel(QStringLiteral("Original Amount"), items);
    originalCaption->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 11px;"));
    m_original = new QLabel(items);
    m_original->setStyleSheet(QStringLiteral("font-weight: 700;"));
    originalBox->addWidget(originalCaption, 0, Qt::AlignRight);
    originalBox->addWidget(m_original, 0, Qt::AlignRight);
    header->addLayout(originalBox);
    itemsLayout->addLayout(header);
    auto* divider = new QFrame(items);
    divider->setFrameShape(QFrame::HLine);
    itemsLayout->addWidget(divider);
    auto* scroll = new QScrollArea(items);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_cardsHost = new QWidget(scroll);
    m_cards = new QVBoxLayout(m_cardsHost);
    m_cards->addStretch(1);
    scroll->setWidget(m_cardsHost);
    itemsLayout->addWidget(scroll, 1);

    m_summary = new QFrame(m_split);
    m_summary->setObjectName(QStringLiteral("returnSummary"));
    auto* summary = new QVBoxLayout(m_summary);
    auto* summaryTitle = new QLabel(QStringLiteral("RETURN SUMMARY"), m_summary);
    summaryTitle->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 11px; letter-spacing: 1px;"));
    summary->addWidget(summaryTitle);
    m_subtotal = summaryRow(summary, QStringLiteral("Subtotal"), m_summary);
    m_gst = summaryRow(summary, QStringLiteral("GST Total"), m_summary);
    auto* rule = new QFrame(m_summary);
    rule->setFrameShape(QFrame::HLine);
    summary->addWidget(rule);
    auto* refundRow = new QHBoxLayout;
    refundRow->addWidget(new QLabel(QStringLiteral("REFUND AMOUNT"), m_summary));
    refundRow->addStretch(1);
    m_refund = new QLabel(m_summary);
    m_refund->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700; color: #e65100;"));
    refundRow->addWidget(m_refund);
    summary->addLayout(refundRow);
    summary->addWidget(new QLabel(QStringLiteral("Reason for Return"), m_summary));
    m_reason = new QLineEdit(m_summary);
    m_reason->setPlaceholderText(QStringLiteral("e.g. Expired, Damaged, Wrong ") +
                                 context.terminology().getString(TermKey::product));
    summary->addWidget(m_reason);
    summary->addStretch(1);
    m_confirm = new QPushButton(QStringLiteral("✔ CONFIRM RETURN && REFUND"), m_summary);
    m_confirm->setStyleSheet(QStringLiteral("QPushButton { background: #ea580c; color: white; padding: 10px; "
                                            "font-weight: 700; } QPushButton:disabled { background: #d1d5db; }"));
    summary->addWidget(m_confirm);
    m_splitLayout->addWidget(items, 3);
    m_splitLayout->addWidget(m_summary);

    // The edited return's bill could not be read.
    auto* failed = new QWidget(m_pages);
    auto* failedLayout = new QVBoxLayout(failed);
    m_failure = new QLabel(failed);
    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignCenter);
    auto* retry = new QPushButton(QStringLiteral("Retry"), failed);
    failedLayout->addStretch(1);
    failedLayout->addWidget(m_failure);
    failedLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch(1);

    m_pages->addWidget(busy);
    m_pages->addWidget(lookup);
    m_pages->addWidget(m_split);
    m_pages->addWidget(failed);
    outer->addWidget(m_pages, 1);

    connect(back, &QPushButton::clicked, this, [this] { leave(false); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { leave(false); });
    connect(m_searchButton, &QPushButton::clicked, this, &CreateReturnScreen::openInvoiceSearch);
    connect(m_changeInvoice, &QPushButton::clicked, this, &CreateReturnScreen::changeInvoice);
    connect(m_confirm, &QPushButton::clicked, this, &CreateReturnScreen::submitReturn);
    connect(retry, &QPushButton::clicked, this, &CreateReturnScreen::loadExisting);

    if (m_edit) {
        m_reason->setText(m_edit->salesReturn.reason.value_or(QString()));
        loadExisting();
    } else {
        setView(View::lookup);
    }
}

// ---- State ---------------------------------------------------------------------------------------

CreateReturnScreen::View CreateReturnScreen::view() const { return View(m_pages->currentIndex()); }

void CreateReturnScreen::setView(View view) {
    m_pages->setCurrentIndex(int(view));
    // An edited return stays on its own bill.
    m_changeInvoice->setVisible(!m_edit && view == View::items && m_invoice);
    if (view == View::items) placeSummary();
    refreshFigures();
}

void CreateReturnScreen::placeSummary() {
    const bool desktop = Responsive::isDesktop(this);
    m_splitLayout->setDirection(desktop ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (desktop) {
        m_summary->setFixedWidth(400);
        m_summary->setStyleSheet(QStringLiteral("#returnSummary { border-left: 1px solid #e5e7eb; }"));
        m_summary->setGraphicsEffect(nullptr);
    } else {
        m_summary->setMinimumWidth(0);
        m_summary->setMaximumWidth(QWIDGETSIZE_MAX);
        m_summary->setStyleSheet(QStringLiteral("#returnSummary { background: white; }"));
        auto* shadow = new QGraphicsDropShadowEffect(m_summary);
        shadow->setBlurRadius(12);
        shadow->setOffset(0, -2);
        shadow->setColor(QColor(0, 0, 0, 40));
        m_summary->setGraphicsEffect(shadow);
    }
}

void CreateReturnScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (view() == View::items) placeSummary();
}

int CreateReturnScreen::daysSinceSale() const {
    if (!m_invoice) return 0;
    // The terminal's own clock, as the customer's receipt reads.
    return int((m_context.clock().now().toMSecsSinceEpoch() - m_invoice->invoiceDate.toMSecsSinceEpoch()) / kDayMs);
}

double CreateReturnScreen::chosen(int index) const {
    if (index < 0 || size_t(index) >= m_lines.size()) return 0;
    const auto it = m_quantities.find(m_lines[size_t(index)].lineItemId);
    return it == m_quantities.end() ? 0 : it->second;
}

double CreateReturnScreen::remaining(int index) const {
    if (index < 0 || size_t(index) >= m_lines.size()) return 0;
    const InvoiceLineItem& line = m_lines[size_t(index)];
    // The line's returned count holds the edited return's own units: they are this return's to change.
    const auto own = m_own.find(line.lineItemId);
    const double others = std::max(0.0, line.returnedQuantity - (own == m_own.end() ? 0.0 : own->second));
    return soldOf(line) - others;
}

bool CreateReturnScreen::isLocked(int index) const {
    if (index < 0 || size_t(index) >= m_lines.size()) return true;
    const InvoiceLineItem& line = m_lines[size_t(index)];
    const bool nonReturnable = line.returnPeriodDays == 0;
    const bool expired = line.returnPeriodDays >= 1 && line.returnPeriodDays < daysSinceSale();
    return nonReturnable || expired || remaining(index) <= 0;
}

QString CreateReturnScreen::badgeText(int index) const {
    if (index < 0 || size_t(index) >= m_lines.size()) return {};
    const InvoiceLineItem& line = m_lines[size_t(index)];
    if (line.returnPeriodDays == 0) return QStringLiteral("Non-Returnable");
    const int days = daysSinceSale();
    if (line.returnPeriodDays < days)
        return QStringLiteral("Return window expired (%1 days)").arg(line.returnPeriodDays);
    return QString::number(line.returnPeriodDays - days) + QStringLiteral(" days left to return • ") +
           NumberForms::shortestDecimal(line.refundPercentage) + QStringLiteral("% refund");
}

QString CreateReturnScreen::soldText(int index) const {
    if (index < 0 || size_t(index) >= m_lines.size()) return {};
    const InvoiceLineItem& line = m_lines[size_t(index)];
    return NumberForms::shortestDecimal(soldOf(line)) + u' ' + line.unit + QStringLiteral(" sold");
}

QString CreateReturnScreen::returnedText(int index) const {
    if (index < 0 || size_t(index) >= m_lines.size()) return {};
    const InvoiceLineItem& line = m_lines[size_t(index)];
    if (line.returnedQuantity <= 0) return {};
    return NumberForms::shortestDecimal(line.returnedQuantity) + QStringLiteral(" already returned");
}

QString CreateReturnScreen::detailText(int index) const {
    if (index < 0 || size_t(index) >= m_lines.size()) return {};
    const InvoiceLineItem& line = m_lines[size_t(index)];
    return QStringLiteral("Batch: ") + line.batchNumber.value_or(QString()) + QStringLiteral(" • Rate: ") +
           NumberForms::screenMoney(line.rate);
}

QPushButton* CreateReturnScreen::plusButton(int index) const {
    return index >= 0 && size_t(index) < m_cardWidgets.size() ? m_cardWidgets[size_t(index)].plus : nullptr;
}

QPushButton* CreateReturnScreen::minusButton(int index) const {
    return index >= 0 && size_t(index) < m_cardWidgets.size() ? m_cardWidgets[size_t(index)].minus : nullptr;
}

std::vector<SalesReturnLineItem> CreateReturnScreen::linesToSave() const {
    std::vector<SalesReturnLineItem> out;
    const QDateTime now = m_context.systemTime().now();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const double q = chosen(int(i));
        // Counted after what other returns took back, so the last units credit only what is left.
        const double before = soldOf(m_lines[i]) - remaining(int(i));
        if (q > 0) out.push_back(SalesReturnService::lineFor(m_lines[i], q, now, before));
    }
    return out;
}

QStringList CreateReturnScreen::summaryTexts() const {
    return {QStringLiteral("Subtotal ") + m_subtotal->text(), QStringLiteral("GST Total ") + m_gst->text(),
            QStringLiteral("REFUND AMOUNT ") + m_refund->text()};
}

QString CreateReturnScreen::failureText() const { return view() == View::failed ? m_failure->text() : QString(); }

// ---- Loading -------------------------------------------------------------------------------------

void CreateReturnScreen::openInvoiceSearch() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<CreateReturnScreen> self(this);
    router->push(QStringLiteral("/sales-returns/create/invoices"), {}, [self](const std::any& result) {
        const auto* invoice = std::any_cast<Invoice>(&result);
        if (invoice && self) self->selectInvoice(*invoice);
    });
}

void CreateReturnScreen::selectInvoice(const Invoice& invoice) {
    if (m_edit) return;
    setView(View::loading);
    const quint64 generation = ++m_generation;
    SalesReturnService* returns = &m_context.billing().salesReturns();
    const QString invoiceId = invoice.invoiceId;
    runAsync(
        this, [returns, invoiceId] { return returns->getInvoiceItems(invoiceId); },
        [this, invoice, generation](AsyncResult<std::vector<InvoiceLineItem>> result) {
            if (generation != m_generation) return;
            // A bill whose lines cannot be read sends the user back to the lookup, saying why.
            if (!result.ok() || result.value->empty()) {
                SnackBar::show(this, result.ok() ? notHere(invoice.invoiceNo) : result.message(), SnackBar::Kind::error,
                               kMessageMs);
                setView(m_invoice ? View::items : View::lookup);
                Q_EMIT settled();
                return;
            }
            Loaded loaded;
            loaded.invoice = invoice;
            loaded.lines = std::move(*result.value);
            m_own.clear();
            m_quantities.clear();
            showLoaded(loaded);
            Q_EMIT settled();
        });
}

void CreateReturnScreen::loadExisting() {
    if (!m_edit) return;
    setView(View::loading);
    const quint64 generation = ++m_generation;
    SalesReturnService* returns = &m_context.billing().salesReturns();
    const SalesReturn stored = m_edit->salesReturn;
    runAsync(
        this,
        [returns, stored] {
            // The return's own bill, by its id: here or, failing that, the cloud's copy.
            const std::optional<Invoice> invoice = returns->getInvoice(stored.originalInvoiceId);
            if (!invoice) throw AppException(notHere(stored.originalInvoiceNo));
            Loaded loaded;
            loaded.invoice = *invoice;
            loaded.lines = returns->getInvoiceItems(stored.originalInvoiceId);
            if (loaded.lines.empty()) throw AppException(notHere(stored.originalInvoiceNo));
            return loaded;
        },
        [this, generation](AsyncResult<Loaded> result) {
            if (generation != m_generation) return;
            if (!result.ok()) {
                m_failure->setText(result.message());
                setView(View::failed);
                Q_EMIT settled();
                return;
            }
            m_quantities.clear();
            m_own.clear();
            // Each returned line goes to the first line of its product and batch not yet taken.
            for (const SalesReturnLineItem& held : m_edit->lines) {
                const InvoiceLineItem* target = nullptr;
                for (const InvoiceLineItem& line : result.value->lines) {
                    if (line.productId != held.productId || line.batchId.value_or(QString()) != held.batchId) continue;
                    if (!target) target = &line;
                    if (!m_own.count(line.lineItemId)) {
                        target = &line;
                        break;
                    }
                }
                if (!target) continue;
                m_own[target->lineItemId] += held.quantity;
                m_quantities[target->lineItemId] += held.quantity;
            }
            showLoaded(*result.value);
            Q_EMIT settled();
        });
}

void CreateReturnScreen::showLoaded(const Loaded& loaded) {
    m_invoice = loaded.invoice;
    m_lines = loaded.lines;
    for (const InvoiceLineItem& line : m_lines)
        if (!m_quantities.count(line.lineItemId)) m_quantities[line.lineItemId] = 0;
    m_customer->setText(m_invoice->customerName);
    m_invoiceLine->setText(QStringLiteral("Invoice: ") + m_invoice->invoiceNo + QStringLiteral(" • ") +
                           DateForms::day(m_invoice->invoiceDate));
    m_original->setText(rupees(Money::of(m_invoice->totalAmount)));
    buildCards();
    setView(View::items);
}

void CreateReturnScreen::buildCards() {
    for (const Card& c : m_cardWidgets) c.frame->deleteLater();
    m_cardWidgets.clear();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const int index = int(i);
        const InvoiceLineItem& line = m_lines[i];
        const bool locked = isLocked(index);
        auto* card = new QFrame(m_cardsHost);
        card->setObjectName(QStringLiteral("returnItemCard"));
        card->setProperty("locked", locked);
        card->setStyleSheet(locked ? QStringLiteral("#returnItemCard { background: #f3f4f6; border: 1px solid #d1d5db; "
                                                    "border-radius: 8px; } QLabel { color: #9ca3af; }")
                                   : QStringLiteral("#returnItemCard { background: white; border: 2px solid #fdba74; "
                                                    "border-radius: 8px; }"));
        auto* layout = new QVBoxLayout(card);
        auto* top = new QHBoxLayout;
        auto* text = new QVBoxLayout;
        auto* name = new QLabel(line.productName, card);
        name->setStyleSheet(QStringLiteral("font-weight: 700;"));
        text->addWidget(name);
        text->addWidget(new QLabel(detailText(index), card));
        auto* badge = new QLabel(badgeText(index), card);
        const bool closed = line.returnPeriodDays == 0 || line.returnPeriodDays < daysSinceSale();
        badge->setStyleSheet(closed ? QStringLiteral("background: #e5e7eb; color: #374151; padding: 2px 6px;")
                                    : QStringLiteral("background: #dcfce7; color: #166534; padding: 2px 6px;"));
        text->addWidget(badge, 0, Qt::AlignLeft);
        top->addLayout(text, 1);
        auto* counts = new QVBoxLayout;
        counts->addWidget(new QLabel(soldText(index), card), 0, Qt::AlignRight);
        if (!returnedText(index).isEmpty()) {
            auto* returned = new QLabel(returnedText(index), card);
            returned->setStyleSheet(QStringLiteral("color: #e65100;"));
            counts->addWidget(returned, 0, Qt::AlignRight);
        }
        top->addLayout(counts);
        layout->addLayout(top);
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
        layout->addLayout(row);
        connect(minus, &QPushButton::clicked, this, [this, index] { step(index, -1); });
        connect(plus, &QPushButton::clicked, this, [this, index] { step(index, +1); });
        m_cards->insertWidget(index, card);
        m_cardWidgets.push_back({card, badge, quantity, minus, plus});
    }
}

void CreateReturnScreen::step(int index, int by) {
    if (index < 0 || size_t(index) >= m_lines.size() || isLocked(index)) return;
    const double now = chosen(index);
    // Steps of one unit, held within what the bill still holds (a half unit left is reached, not passed).
    const double next = std::clamp(now + by, 0.0, std::max(now, remaining(index)));
    m_quantities[m_lines[size_t(index)].lineItemId] = next;
    refreshFigures();
}

void CreateReturnScreen::refreshFigures() {
    for (size_t i = 0; i < m_cardWidgets.size(); ++i) {
        const int index = int(i);
        const double q = chosen(index);
        const bool locked = isLocked(index);
        m_cardWidgets[i].quantity->setText(QString::number(std::llround(q)));
        m_cardWidgets[i].minus->setEnabled(!locked && q > 0);
        m_cardWidgets[i].plus->setEnabled(!locked && q < remaining(index));
    }
    BillTotals totals;
    for (const SalesReturnLineItem& l : linesToSave()) totals.addLine(l.amount, l.cgst, l.sgst, l.igst, 0);
    m_subtotal->setText(rupees(totals.subtotal));
    m_gst->setText(rupees(totals.tax()));
    m_refund->setText(rupees(totals.raw()));
    m_confirm->setEnabled(view() == View::items && totals.raw().paise() > 0);
}

// ---- Saving --------------------------------------------------------------------------------------

void CreateReturnScreen::submitReturn() {
    if (!m_invoice || view() != View::items) return;
    setView(View::loading);
    const quint64 generation = ++m_generation;
    VendorService* vendors = &m_context.vendors();
    runAsync(
        this, [vendors] { return vendors->getCurrentVendor(); },
        [this, generation](AsyncResult<std::optional<Vendor>> profile) {
            if (generation != m_generation) return;
            const auto stop = [this](const QString& message) {
                SnackBar::show(this, message, SnackBar::Kind::error, kMessageMs);
                setView(View::items);
                Q_EMIT settled();
            };
            if (!profile.ok()) return stop(profile.message());
            const QString shopState = *profile.value ? (*profile.value)->state.trimmed().toLower() : QString();
            if (shopState.isEmpty())
                return stop(QStringLiteral(
                    "Error: Vendor state not set. Cannot determine tax treatment. Contact administrator."));
            std::vector<SalesReturnLineItem> lines = linesToSave();
            if (lines.empty()) return stop(SalesReturnService::kNothingToReturn);

            SalesReturnService* returns = &m_context.billing().salesReturns();
            const QString reason = m_reason->text().trimmed();
            const bool editing = m_edit.has_value();
            std::function<void()> save;
            if (editing) {
                // The update stays on the return's own bill.
                const SalesReturn stored = m_edit->salesReturn;
                save = [returns, stored, lines, reason] { returns->updateReturn(stored, lines, reason); };
            } else {
                const Invoice invoice = *m_invoice;
                save = [returns, invoice, lines, reason] {
                    returns->processReturn(invoice.invoiceId, invoice.invoiceNo, invoice.customerId,
                                           invoice.customerName, lines, reason);
                };
            }
            runAsync(this, save, [this, editing, stop](AsyncResult<void> result) {
                if (!result.ok()) return stop(result.message());
                SnackBar::show(this,
                               editing ? QStringLiteral("Sales return updated successfully")
                                       : QStringLiteral("Sales return processed and stock updated"),
                               SnackBar::Kind::success, kMessageMs);
                Q_EMIT settled();
                leave(true);
            });
        });
}

void CreateReturnScreen::changeInvoice() {
    if (m_edit) return;
    m_invoice.reset();
    m_lines.clear();
    buildCards();
    setView(View::lookup);
}

void CreateReturnScreen::leave(bool saved) {
    if (AppRouter* router = AppRouter::of(this)) saved ? router->maybePop(std::any(true)) : router->maybePop();
}
