/*
 * Drives one month's payroll from lookup to payment. The month is kept as its first day in
 * m_month; load reads its run and slips in the background into m_run and m_slips, and the refresh
 * methods redraw from those two. calculate and step handle the work that changes a run: they ask,
 * set m_calculating or m_busy so that a second step is refused, call the service in the
 * background, then clear the flag, take over an answer that still belongs to what is shown, and
 * emit settled. disburse puts a read of the bank accounts and a payment question before its step.
 */
#include "screens/staff/payroll_run_screen.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/staff_services.h"
#include "screens/staff/pay_slip_screen.h"
#include "services/session/auth_service.h"
#include "services/session/vendor_service.h"
#include "services/staff/payroll_calculator.h"
#include "services/staff/payroll_service.h"
#include "services/staff/staff_service.h"
#include "utils/app_exception.h"
#include "utils/clock.h"
#include "utils/number_forms.h"
#include "widgets/day_picker.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

using Loaded = std::pair<std::optional<PayrollRun>, std::vector<PaySlip>>;

// Months are compared and stepped as their first day: 2025-03-17 becomes 2025-03-01. Two days of
// one month then compare equal, and addMonths never has to shorten a 31st.
QDate firstOf(const QDate& day) { return QDate(day.year(), day.month(), 1); }

} // namespace

// What the background part of calculate hands back in one piece. staffRead is the number of active
// staff read, not the number of slips; the success message shows it.
struct PayrollRunScreen::Calculated {
    PayrollRun run;
    std::vector<PaySlip> slips;
    int staffRead = 0;
    QStringList notes;
};

// The parts must be built before the refresh calls: refreshMonth writes to the title and month
// bars, refreshActions also touches the button on the empty page, and load needs the stack that
// buildBody makes.
PayrollRunScreen::PayrollRunScreen(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_month(firstOf(context.clock().now().date())) {
    setObjectName(QStringLiteral("PayrollRunScreen"));
    // The default question is the real dialog; setConfirm swaps it for another answer, and ask
    // goes through whichever is set.
    m_confirm = [](QWidget* parent, const ConfirmationDialog::Options& options) {
        return ConfirmationDialog::show(parent, options);
    };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    buildTitleBar(outer);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(12, 8, 12, 8);
    buildMonthBar(inner);
    buildSummary(inner);
    buildActions(inner);
    buildBody(inner);
    outer->addLayout(inner, 1);
    new QShortcut(QKeySequence(Qt::Key_F5), this, this, &PayrollRunScreen::load);
    refreshMonth();
    refreshActions();
    load();
}

QString PayrollRunScreen::monthKey() const { return m_month.toString(QStringLiteral("yyyy-MM")); }

QString PayrollRunScreen::monthTitle() const {
    return QLocale(QLocale::English).toString(m_month, QStringLiteral("MMMM yyyy"));
}

QString PayrollRunScreen::screenMoney(double value) { return NumberForms::screenMoney(value); }

// Measures the whole window, not this widget: 1000 px gives the table, 999 px the cards.
bool PayrollRunScreen::wide() const { return window()->width() >= 1000; }

// The top-level window is known for certain only once the screen is shown, and it can differ at a
// later show, so the resize filter is moved here from the old window to the new one.
// m_watchedWindow is a QPointer and reads as null if the old window has been destroyed. The body
// is redrawn because the width may have changed while the screen was hidden.
void PayrollRunScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWidget* w = window(); w != m_watchedWindow) {
        if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = w;
        w->installEventFilter(this);
    }
    AppRouter* router = AppRouter::of(this);
    m_back->setVisible(router && router->canPop() && router->currentScreen() == this);
    refreshBody();
}

bool PayrollRunScreen::eventFilter(QObject* watched, QEvent* event) {
    // Redraws when the window's width no longer fits the layout drawn last, not at each pixel:
    // with the table up, 1100 to 1050 px does nothing, while 1010 to 990 px swaps in the cards.
    // The event is passed on, so the window still handles its own resize.
    if (watched == m_watchedWindow && event->type() == QEvent::Resize && wide() != m_shownWide) refreshBody();
    return QWidget::eventFilter(watched, event);
}

// ---- the month ----

void PayrollRunScreen::selectMonth(const QDate& day) {
    const QDate current = firstOf(m_context.clock().now().date());
    const QDate wanted = firstOf(day);
    // A later month falls back to the current one: with today in May 2025, a day in June gives
    // 2025-05-01.
    m_month = wanted > current ? current : wanted;
    // The titles change at once, before the load has answered. load takes its key from m_month, so
    // the month has to be set first.
    refreshMonth();
    load();
}

void PayrollRunScreen::previousMonth() { selectMonth(m_month.addMonths(-1)); }

void PayrollRunScreen::nextMonth() {
    // The button's state doubles as the guard. At the current month selectMonth would clamp back
    // to the same month and load it again for nothing.
    if (m_next->isEnabled()) selectMonth(m_month.addMonths(1));
}

void PayrollRunScreen::refreshMonth() {
    m_subtitle->setText(monthTitle());
    m_monthButton->setText(QStringLiteral("📅  ") + monthTitle());
    m_next->setEnabled(m_month < firstOf(m_context.clock().now().date()));
}

void PayrollRunScreen::pickMonth() {
    // The picker goes back to January 2020; the previous-month button has no such lower limit.
    // Without a picked day the month stays and nothing is loaded.
    const DayPick pick{
        QStringLiteral("Select Month"), QDate(2020, 1, 1), m_context.clock().now().date(), m_month, true, tone::indigo};
    if (const std::optional<QDate> day = pickDay(this, pick)) selectMonth(*day);
}

void PayrollRunScreen::load() {
    PayrollService* payroll = &m_context.staff().payroll();
    // The background part holds the service pointer and a copy of the key, not the screen, so a
    // change of month while it runs cannot alter what it reads. The redraw follows from the
    // stack's settled signal, connected in buildBody.
    m_pages.stack->load(
        [payroll, key = monthKey()] {
            Loaded out{payroll->getPayrollRunByMonth(key), {}};
            // Slips are looked up by run id, so a month without a run leaves them empty.
            if (out.first) out.second = payroll->getPaySlipsByRun(out.first->runId);
            return out;
        },
        [this](Loaded loaded) {
            m_run = std::move(loaded.first);
            m_slips = std::move(loaded.second);
            // Tells the stack whether there is anything to list. A run without slips answers
            // false, just as a month without a run does.
            return !m_slips.empty();
        });
}

void PayrollRunScreen::refreshNotes() {
    StaffService* staff = &m_context.staff().staff();
    PayrollService* payroll = &m_context.staff().payroll();
    // The key travels with the answer and is compared on return: notes worked out for 2025-03 are
    // dropped if the screen has moved on to 2025-04. A failure is dropped too, without a message.
    runAsync(
        this,
        [staff, payroll, key = monthKey()] { return std::make_pair(key, payroll->runNotes(key, staff->getActiveStaff())); },
        [this](AsyncResult<std::pair<QString, QStringList>> result) {
            if (result.ok() && result.value->first == monthKey()) showNotes(std::move(result.value->second));
        });
}

void PayrollRunScreen::showNotes(QStringList notes) {
    m_notes = std::move(notes);
    m_notesLabel->setText(m_notes.join(u'\n'));
    // Hidden when empty, so the label takes no room in the layout.
    m_notesLabel->setVisible(!m_notes.isEmpty());
}

// ---- the steps ----

bool PayrollRunScreen::ask(const QString& title, const QString& message) {
    ConfirmationDialog::Options o;
    o.title = title;
    o.message = message;
    o.confirmLabel = QStringLiteral("Confirm");
    o.cancelLabel = QStringLiteral("Cancel");
    o.variant = ConfirmDialogVariant::info;
    return m_confirm(this, o);
}

void PayrollRunScreen::calculate() {
    if (m_calculating || m_busy) return;
    if (!ask(QStringLiteral("Run Payroll for ") + monthTitle() + u'?',
             QStringLiteral("This will calculate salaries for all active staff. Attendance is fetched from records.")))
        return;
    // Set before the work starts, so that a second click is refused and refreshActions shows the
    // button as calculating.
    m_calculating = true;
    refreshActions();
    PayrollService* payroll = &m_context.staff().payroll();
    StaffService* staff = &m_context.staff().staff();
    // Fixed now; the month shown may be another one by the time the answer comes.
    const QString key = monthKey();
    runAsync(
        this,
        [payroll, staff, key] {
            const std::vector<Staff> active = staff->getActiveStaff();
            // This text comes back as the result's message, where it is compared with kNoStaff to
            // show it without the "Calculation failed" prefix.
            if (active.empty()) throw AppException(kNoStaff);
            Calculated out{payroll->calculatePayrollRun(key, active), {},
                           int(active.size()), {}};
            // The slips are read back by the new run's id, and the notes are worked out from the
            // same staff list the calculation used.
            out.slips = payroll->getPaySlipsByRun(out.run.runId);
            out.notes = payroll->runNotes(key, active);
            return out;
        },
        [this, key](AsyncResult<Calculated> result) {
            m_calculating = false;
            if (!result.ok()) {
                const QString message = result.message();
                SnackBar::showError(this, message == kNoStaff ? message : QStringLiteral("Calculation failed: ") + message);
            } else if (key == monthKey()) {
                m_pages.stack->cancel(); // a load of the month started meanwhile would show the older state
                m_run = std::move(result.value->run);
                m_slips = std::move(result.value->slips);
                showNotes(std::move(result.value->notes));
                refreshSummary();
                // Called directly because refreshBody holds back when the stack counts as busy or
                // failed, and fresh slips should replace an error page.
                showSlips();
            }
            // Comes after m_run is replaced, since the buttons go by its status, and also runs
            // after a failure to enable them again.
            refreshActions();
            if (result.ok()) {
                SnackBar::showSuccess(this, QStringLiteral("Payroll calculated for %1 staff ✓").arg(result.value->staffRead));
                // The warning reads m_slips, which belong to this calculation only if its month is
                // still shown. The success message is given either way.
                if (key == monthKey()) warnZeroAttendance();
            }
            Q_EMIT settled();
        });
}

void PayrollRunScreen::finalize() {
    step(QStringLiteral("Finalize Payroll?"), QStringLiteral("Pay slips will be locked. This cannot be undone."),
         QStringLiteral("Payroll finalized ✓"), [](PayrollService* payroll, const QString& id) {
             // Answers no slips, so step keeps the ones held and leaves the body as drawn.
             return Stepped{payroll->finalizeRun(id), std::nullopt};
         });
}

void PayrollRunScreen::disburse() {
    if (!m_run || m_busy || m_calculating) return;
    // Blocks other steps while the bank accounts are read; the step proper begins only after the
    // payment is chosen.
    m_busy = true;
    refreshActions();
    VendorService* vendors = &m_context.vendors();
    runAsync(
        this, [vendors] { return vendors->getBankAccounts(); },
        [this](AsyncResult<std::vector<BankAccount>> result) {
            // Must be cleared before step is called below, which returns at once while m_busy is
            // set. Once its question is accepted, step sets the flag again and emits settled at
            // its own end.
            m_busy = false;
            std::optional<PayrollService::Payment> payment;
            if (!result.ok()) {
                // m_run is checked again because a load may have emptied it during the read.
                // payment then stays unset, as it does after an error or a cancelled dialog, and
                // the disbursal ends below.
                SnackBar::showError(this, QStringLiteral("Error: ") + result.message());
            } else if (m_run) {
                PaymentChoice choice{m_run->totalNetPay, {}};
                for (BankAccount& a : *result.value)
                    if (a.isActive && !a.isDeleted) choice.banks.push_back(std::move(a));
                payment = m_choosePayment(this, choice);
            }
            if (!payment) {
                refreshActions();
                Q_EMIT settled();
                return;
            }
            step(QStringLiteral("Mark as Disbursed?"),
                 QStringLiteral("All pay slips will be marked PAID and journal entries created for wage disbursement."),
                 QStringLiteral("Wages disbursed ✓"), [paid = *payment](PayrollService* payroll, const QString& id) {
                     PayrollRun run = payroll->markDisbursed(id, paid);
                     // Answering the slips read afresh makes step replace those held and redraw
                     // the body with their new payment status.
                     return Stepped{run, payroll->getPaySlipsByRun(id)};
                 });
            // A step that was not asked for (declined) leaves nothing running.
            if (!m_busy) {
                refreshActions();
                Q_EMIT settled();
            }
        });
}

// Gives a payment only when the dialog is accepted. For cash in hand it returns Payment as
// constructed; bankAccountId and fromCash are filled in for a bank account alone.
std::optional<PayrollService::Payment> PayrollRunScreen::askPayment(QWidget* parent, const PaymentChoice& choice) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("payFromDialog"));
    dialog.setWindowTitle(QStringLiteral("Pay From"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* net = new QLabel(QStringLiteral("Net pay ") + NumberForms::screenMoney(choice.netPay), &dialog);
    theme::setRole(net, Role::strong);
    layout->addWidget(net);
    layout->addWidget(new QLabel(QStringLiteral("Pay from"), &dialog));
    auto* from = new QComboBox(&dialog);
    from->setObjectName(QStringLiteral("payFrom"));
    for (const BankAccount& a : choice.banks) {
        // Shows the last four digits: 123456789012 reads "••9012". A shorter number appears whole,
        // and without a number the bank's name stands alone.
        const QString digits = a.accountNumber.right(4);
        from->addItem(a.bankName + (digits.isEmpty() ? QString() : QStringLiteral(" ••") + digits), a.accountId);
    }
    // An item without an account id means cash; showSplit and the reading of the answer both test
    // for that. It is added last, so the first bank account is preselected when there is one.
    from->addItem(QStringLiteral("Cash in Hand"), QString());
    layout->addWidget(from);
    auto* cashLabel = new QLabel(QStringLiteral("Of it, paid in cash (the rest from the bank)"), &dialog);
    auto* cash = new QLineEdit(QStringLiteral("0"), &dialog);
    cash->setObjectName(QStringLiteral("cashPart"));
    auto* validator = new QDoubleValidator(0, 1e12, 2, cash);
    // Keeps exponent input such as "1e5" out of the amount.
    validator->setNotation(QDoubleValidator::StandardNotation);
    cash->setValidator(validator);
    layout->addWidget(cashLabel);
    layout->addWidget(cash);
    const auto showSplit = [=] {
        const bool bank = !from->currentData().toString().isEmpty();
        cashLabel->setVisible(bank);
        cash->setVisible(bank);
    };
    QObject::connect(from, &QComboBox::currentIndexChanged, &dialog, showSplit);
    // The combo box chose its first item before the signal was connected, so the first state has
    // to be set by hand.
    showSplit();
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("Continue"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    PayrollService::Payment payment;
    const QString bank = from->currentData().toString();
    if (!bank.isEmpty()) {
        payment.bankAccountId = bank;
        payment.fromCash = cash->text().trimmed().isEmpty() ? 0 : cash->text().toDouble();
    }
    return payment;
}

void PayrollRunScreen::step(const QString& title, const QString& message, const QString& done,
                            std::function<Stepped(PayrollService*, const QString&)> work) {
    // Checked before asking, so no question appears for a step that could not run.
    if (!m_run || m_busy || m_calculating) return;
    if (!ask(title, message)) return;
    m_busy = true;
    refreshActions();
    PayrollService* payroll = &m_context.staff().payroll();
    // The run's id is copied here; the work stays on that run even if m_run is replaced meanwhile.
    runAsync(
        this, [payroll, work, id = m_run->runId] { return work(payroll, id); },
        [this, done](AsyncResult<Stepped> result) {
            m_busy = false;
            if (result.ok()) {
                // The month shown may have changed meanwhile; its own run stays.
                if (m_run && m_run->runId == result.value->run.runId) {
                    m_run = std::move(result.value->run);
                    if (result.value->slips) m_slips = std::move(*result.value->slips);
                }
                refreshSummary();
                // The optional still counts as set after its vector was moved out, so this test
                // holds after the move above.
                if (result.value->slips) refreshBody();
                SnackBar::showSuccess(this, done);
            } else {
                SnackBar::showError(this, QStringLiteral("Error: ") + result.message());
            }
            refreshActions();
            Q_EMIT settled();
        });
}

void PayrollRunScreen::openSlip(int index) {
    // Takes a position in m_slips: with three slips 0 to 2 are accepted. Outside a router nothing
    // opens.
    if (index < 0 || index >= int(m_slips.size())) return;
    if (AppRouter* router = AppRouter::of(this))
        router->pushScreen(new PaySlipScreen(m_context, m_slips[std::size_t(index)]));
}

// ---- what tests read ----

QString PayrollRunScreen::bodyState() const {
    switch (m_pages.stack->currentIndex()) {
    case CardListPages::loading: return QStringLiteral("loading");
    case CardListPages::list: return QStringLiteral("cards");
    case CardListPages::empty: return QStringLiteral("empty");
    case CardListPages::failed: return QStringLiteral("error");
    // The table page is added by buildBody and has no name among the CardListPages pages.
    default: return QStringLiteral("table");
    }
}

QString PayrollRunScreen::errorText() const { return m_pages.stack->failureText(); }
