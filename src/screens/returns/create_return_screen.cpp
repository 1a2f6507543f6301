/*
 * Takes a customer's return against one invoice, either as a new return or as a change to a stored
 * one. Invoice lines are read off the GUI thread, and the result then fills the invoice, its
 * lines, the quantities chosen and, for an edit, the units that return already holds. Those two
 * quantity maps must be settled before the loaded bill is shown, because the cards, locks and
 * limits are worked out from them. Each step changes one chosen quantity and recomputes the totals
 * from the same lines that saving uses. Saving hands back a closure holding its own copies of the
 * data.
 */
#include "screens/returns/create_return_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "screens/returns/sales_returns_routes.h"
#include "services/billing/sales_return_service.h"
#include "services/shell/terminology_service.h"
#include "utils/app_exception.h"
#include "utils/clock.h"
#include "utils/date_forms.h"
#include "utils/money.h"
#include "utils/number_forms.h"
#include "utils/system_time.h"
#include "widgets/plain_label.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/app_theme.h"
#include "widgets/theme_roles.h"

namespace {

constexpr int kMessageMs = 4000;
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

QString rupees(Money amount) { return NumberForms::screenMoney(amount); }

// The delivered quantity counts as sold when there is one, otherwise the ordered quantity does: 10
// ordered and 8 delivered gives 8, while 10 ordered and 0 delivered gives 10.
double soldOf(const InvoiceLineItem& line) {
    return line.deliveredQuantity > 0 ? line.deliveredQuantity : line.orderedQuantity;
}

// The reason's example names the shop's own word for what it sells.
ReturnEntryKind entryKind(AppContext& context) {
    ReturnEntryKind kind = ReturnEntryKind::of(ReturnDirection::sales);
    kind.reasonHint += context.terminology().getString(TermKey::product);
    return kind;
}

QString notHere(const QString& invoiceNo) {
    return QStringLiteral("Invoice ") + invoiceNo +
           QStringLiteral(" is not on this device. Sync this device and try again.");
}

} // namespace

// The base class is initialised before m_edit, so edit.has_value() is read while the argument is
// still whole; the move comes after.
CreateReturnScreen::CreateReturnScreen(AppContext& context, std::optional<SalesReturnEdit> edit, QWidget* parent)
    : ReturnEntryScreen(context, entryKind(context), edit.has_value(), parent), m_edit(std::move(edit)) {
    connect(searchButton(), &QPushButton::clicked, this, &CreateReturnScreen::openInvoiceSearch);
    if (m_edit) {
        m_reason->setText(m_edit->salesReturn.reason.value_or(QString()));
        loadExisting();
    } else {
        setPage(kLookup);
    }
}

// ---- State ---------------------------------------------------------------------------------------

int CreateReturnScreen::daysSinceSale() const {
    // Without an invoice the age is 0. Otherwise it counts full 24-hour spans, not calendar days,
    // and the division drops the remainder: a sale 47 hours old is 1 day old.
    if (!m_invoice) return 0;
    // The terminal's own clock, as the customer's receipt reads.
    return int((m_context.clock().now().toMSecsSinceEpoch() - m_invoice->invoiceDate.toMSecsSinceEpoch()) / kDayMs);
}

double CreateReturnScreen::chosen(int index) const {
    if (index < 0 || size_t(index) >= m_lines.size()) return 0;
    // Quantities are keyed by line item id, not by position, so the index is first turned into its
    // line. A line with no entry counts as 0.
    const auto it = m_quantities.find(m_lines[size_t(index)].lineItemId);
    return it == m_quantities.end() ? 0 : it->second;
}

// How many units this return may hold in total, including those already chosen. With 10 sold and 6
// returned, 2 of them by the return being edited, others hold 4 and the answer is 6. For a new
// return m_own is empty, so every returned unit belongs to others.
double CreateReturnScreen::remaining(int index) const {
    if (index < 0 || size_t(index) >= m_lines.size()) return 0;
    const InvoiceLineItem& line = m_lines[size_t(index)];
    // The line's returned count holds the edited return's own units: they are this return's to change.
    const auto own = m_own.find(line.lineItemId);
    const double others = std::max(0.0, line.returnedQuantity - (own == m_own.end() ? 0.0 : own->second));
    return soldOf(line) - others;
}

// A locked line cannot be stepped, but a quantity loaded from an edited return stays in
// m_quantities and is still part of linesToSave. An index out of range counts as locked.
bool CreateReturnScreen::isLocked(int index) const {
    if (index < 0 || size_t(index) >= m_lines.size()) return true;
    const InvoiceLineItem& line = m_lines[size_t(index)];
    const bool nonReturnable = line.returnPeriodDays == 0;
    // The last day of the window is still open: a period of 7 days passes on day 7 and expires on
    // day 8.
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
    // A 30-day period on day 12 reads 18 days left; on the last day it reads 0 days left, and the
    // line can still be returned.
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
    // The empty text tells buildCards to leave the label out. The count shown is the line's whole
    // returned quantity, including the units of a return being edited.
    if (line.returnedQuantity <= 0) return {};
    return NumberForms::shortestDecimal(line.returnedQuantity) + QStringLiteral(" already returned");
}

QString CreateReturnScreen::detailText(int index) const {
    if (index < 0 || size_t(index) >= m_lines.size()) return {};
    const InvoiceLineItem& line = m_lines[size_t(index)];
    return QStringLiteral("Batch: ") + line.batchNumber.value_or(QString()) + QStringLiteral(" • Rate: ") +
           NumberForms::screenMoney(line.rate);
}

std::vector<SalesReturnLineItem> CreateReturnScreen::linesToSave() const {
    std::vector<SalesReturnLineItem> out;
    // One timestamp is taken before the loop, so the lines of a single save share it. It comes
    // from the system time, not from the clock that measures the return window.
    const QDateTime now = m_context.systemTime().now();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        // Taking the remaining units from the sold ones gives back what other returns hold: 10
        // sold with 6 remaining gives 4. The edited return's own units are not in it, so they are
        // not counted against themselves.
        const double q = chosen(int(i));
        // Counted after what other returns took back, so the last units credit only what is left.
        const double before = soldOf(m_lines[i]) - remaining(int(i));
        if (q > 0) out.push_back(SalesReturnService::lineFor(m_lines[i], q, now, before));
    }
    return out;
}

QStringList CreateReturnScreen::summaryTexts() const {
    // Relies on the figures coming in the order refreshFigures passes them: subtotal, tax, refund.
    const QStringList shown = figureTexts();
    return {QStringLiteral("Subtotal ") + shown[0], QStringLiteral("GST Total ") + shown[1],
            QStringLiteral("REFUND AMOUNT ") + shown[2]};
}

// ---- Loading -------------------------------------------------------------------------------------

void CreateReturnScreen::openInvoiceSearch() {
    openSearch<Invoice>(kSalesReturnInvoiceSearchRoute, [this](const Invoice& invoice) { selectInvoice(invoice); });
}

void CreateReturnScreen::selectInvoice(const Invoice& invoice) {
    // An edit is bound to the bill it was made from, so picking another invoice has no effect.
    if (m_edit) return;
    setPage(kLoading);
    // The callback compares this number with the current one, so the answer of a load that has
    // been overtaken is dropped instead of replacing newer data.
    const quint64 generation = nextGeneration();
    // The worker gets only the service pointer and a copy of the id, and so touches no member of
    // the screen while off the GUI thread. The service must outlive the task.
    SalesReturnService* returns = &m_context.billing().salesReturns();
    const QString invoiceId = invoice.invoiceId;
    runAsync(
        this, [returns, invoiceId] { return returns->getInvoiceItems(invoiceId); },
        [this, invoice, generation](AsyncResult<std::vector<InvoiceLineItem>> result) {
            if (!isCurrent(generation)) return;
            // A bill whose lines cannot be read sends the user back to the lookup, saying why.
            if (!result.ok() || result.value->empty()) {
                SnackBar::show(this, result.ok() ? notHere(invoice.invoiceNo) : result.message(), SnackBar::Kind::error,
                               kMessageMs);
                // m_invoice and m_lines are not changed until a load succeeds, so a bill opened
                // earlier is still intact and its items can be shown again.
                setPage(m_invoice ? kItems : kLookup);
                Q_EMIT settled();
                return;
            }
            Loaded loaded;
            loaded.invoice = invoice;
            loaded.lines = std::move(*result.value);
            // Both maps are emptied before showLoaded, which only adds missing entries and would
            // otherwise keep quantities from before. A new return holds no units of its own yet.
            m_own.clear();
            m_quantities.clear();
            showLoaded(loaded);
            Q_EMIT settled();
        });
}

void CreateReturnScreen::loadExisting() {
    setPage(kLoading);
    const quint64 generation = nextGeneration();
    SalesReturnService* returns = &m_context.billing().salesReturns();
    const SalesReturn stored = m_edit->salesReturn;
    runAsync(
        this,
        [returns, stored] {
            // The return's own bill, by its id: here or, failing that, the cloud's copy.
            const std::optional<Invoice> invoice = returns->getInvoice(stored.originalInvoiceId);
            // Thrown on the worker, this reaches the callback as a failed result whose message is
            // shown on the failure page.
            if (!invoice) throw AppException(notHere(stored.originalInvoiceNo));
            Loaded loaded;
            loaded.invoice = *invoice;
            loaded.lines = returns->getInvoiceItems(stored.originalInvoiceId);
            if (loaded.lines.empty()) throw AppException(notHere(stored.originalInvoiceNo));
            return loaded;
        },
        [this, generation](AsyncResult<Loaded> result) {
            if (!isCurrent(generation)) return;
            if (!result.ok()) {
                showFailure(result.message());
                Q_EMIT settled();
                return;
            }
            m_quantities.clear();
            m_own.clear();
            // Each returned line goes to the first line of its product and batch not yet taken.
            for (const SalesReturnLineItem& held : m_edit->lines) {
                const InvoiceLineItem* target = nullptr;
                for (const InvoiceLineItem& line : result.value->lines) {
                    // A line without a batch is compared as having an empty batch id, so it can
                    // match a returned line whose batch id is empty too.
                    if (line.productId != held.productId || line.batchId.value_or(QString()) != held.batchId) continue;
                    // The first match is kept as a fallback for when every matching line is taken.
                    // With two matching lines, the first returned entry goes to line one, the
                    // second to line two, and a third is added to line one.
                    if (!target) target = &line;
                    if (!m_own.count(line.lineItemId)) {
                        target = &line;
                        break;
                    }
                }
                if (!target) continue;
                // The same amount goes into both maps: m_own frees those units in remaining(), and
                // m_quantities makes them the starting choice. With 10 sold, 6 returned and 2 of
                // those held here, the stepper opens at 2 and can rise to 6. Adding rather than
                // assigning matters when the fallback picks a line twice.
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
    // Only lines without an entry start at 0, so the quantities loadExisting has just matched are
    // kept.
    for (const InvoiceLineItem& line : m_lines)
        if (!m_quantities.count(line.lineItemId)) m_quantities[line.lineItemId] = 0;
    m_partyName->setText(m_invoice->customerName);
    m_partyLine->setText(QStringLiteral("Invoice: ") + m_invoice->invoiceNo + QStringLiteral(" • ") +
                         DateForms::day(m_invoice->invoiceDate));
    m_figure->setText(rupees(Money::of(m_invoice->totalAmount)));
    buildCards();
    setPage(kItems);
}

void CreateReturnScreen::buildCards() {
    // deleteLater leaves the old cards alive until control returns to the event loop, so they may
    // still sit in the layout while the new ones are added. Inserting each new card at its line's
    // index keeps the cards in bill order ahead of them.
    for (QFrame* c : m_cardFrames) c->deleteLater();
    m_cardFrames.clear();
    clearSteppers();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const int index = int(i);
        const InvoiceLineItem& line = m_lines[i];
        const bool locked = isLocked(index);
        auto* card = new QFrame(m_cardsHost);
        card->setObjectName(QStringLiteral("returnItemCard"));
        card->setProperty("locked", locked);
        // A locked line greys its card and every text on it, an open one rings it in the accent's soft tone.
        if (locked)
            theme::setRole(card, Role::lockedCard);
        else
            theme::setRole(card, Role::softCard, tone::warning);
        auto* layout = new QVBoxLayout(card);
        auto* top = new QHBoxLayout;
        auto* text = new QVBoxLayout;
        auto* name = plainLabel(line.productName, card, Role::strong);
        text->addWidget(name);
        text->addWidget(new QLabel(detailText(index), card));
        auto* badge = new QLabel(badgeText(index), card);
        // The badge follows the return window alone. A line returned in full within its window
        // therefore has a locked card but keeps the success tone on its badge.
        const bool closed = line.returnPeriodDays == 0 || line.returnPeriodDays < daysSinceSale();
        if (closed)
            theme::setRole(badge, Role::chip);
        else
            theme::setRole(badge, Role::badge, tone::success);
        text->addWidget(badge, 0, Qt::AlignLeft);
        top->addLayout(text, 1);
        auto* counts = new QVBoxLayout;
        counts->addWidget(new QLabel(soldText(index), card), 0, Qt::AlignRight);
        if (!returnedText(index).isEmpty()) {
            auto* returned = plainLabel(returnedText(index), card, Role::toneText, tone::warning);
            counts->addWidget(returned, 0, Qt::AlignRight);
        }
        top->addLayout(counts);
        layout->addLayout(top);
        addStepper(card, layout, index);
        m_cards->insertWidget(index, card);
        m_cardFrames.push_back(card);
    }
}

void CreateReturnScreen::step(int index, int by) {
    if (index < 0 || size_t(index) >= m_lines.size() || isLocked(index)) return;
    // The upper limit is never below the present quantity, so the clamp's bounds stay in order and
    // a loaded quantity above the limit is not cut by a step. With 2.5 remaining, a step up from 2
    // gives 2.5, and a step down from there gives 1.5.
    const double now = chosen(index);
    // Steps of one unit, held within what the bill still holds (a half unit left is reached, not passed).
    const double next = std::clamp(now + by, 0.0, std::max(now, remaining(index)));
    m_quantities[m_lines[size_t(index)].lineItemId] = next;
    refreshFigures();
}

void CreateReturnScreen::refreshFigures() {
    // Stepper i belongs to line i: buildCards clears the old steppers and adds one per line in the
    // same order, and this loop depends on that match.
    for (size_t i = 0; i < steppers().size(); ++i) {
        const int index = int(i);
        const double q = chosen(index);
        const bool locked = isLocked(index);
        steppers()[i].quantity->setText(QString::number(std::llround(q)));
        steppers()[i].minus->setEnabled(!locked && q > 0);
        steppers()[i].plus->setEnabled(!locked && q < remaining(index));
    }
    // Summed from linesToSave, so the amounts on screen come from the very lines a save would
    // send. The flag passed last is true only on the items page with a refund above zero.
    BillTotals totals;
    for (const SalesReturnLineItem& l : linesToSave()) totals.addLine(l.amount, l.cgst, l.sgst, l.igst, 0);
    showFigures(rupees(totals.subtotal), rupees(totals.tax()), rupees(totals.raw()),
                view() == View::items && totals.raw().paise() > 0);
}

// ---- Saving --------------------------------------------------------------------------------------

std::function<void()> CreateReturnScreen::saveFor(const QString&) {
    const std::vector<SalesReturnLineItem> lines = linesToSave();
    // An empty function tells the caller that no quantity is chosen and there is nothing to save.
    if (lines.empty()) return {};
    SalesReturnService* returns = &m_context.billing().salesReturns();
    const QString reason = m_reason->text().trimmed();
    if (m_edit) {
        // The update stays on the return's own bill.
        const SalesReturn stored = m_edit->salesReturn;
        return [returns, stored, lines, reason] { returns->updateReturn(stored, lines, reason); };
    }
    // An invoice is present here: there are lines to save only if m_lines is filled, showLoaded
    // sets it together with m_invoice, and changeParty clears both.
    const Invoice invoice = *m_invoice;
    return [returns, invoice, lines, reason] {
        returns->processReturn(invoice.invoiceId, invoice.invoiceNo, invoice.customerId, invoice.customerName, lines,
                               reason);
    };
}

// The lines are cleared before buildCards, which then only removes the old cards and steppers.
// With m_invoice reset, a failed load afterwards returns to the lookup page. The quantities left
// in the maps are emptied by the next invoice that loads.
void CreateReturnScreen::changeParty() {
    m_invoice.reset();
    m_lines.clear();
    buildCards();
    setPage(kLookup);
}
