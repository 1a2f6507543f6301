// The recording screen's state, its rules and its keys; the widgets are built in
// transaction_recording_screen.cpp.
#include <QApplication>
#include <QComboBox>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <cmath>

#include "config/app_router.h"
#include "models/party.h"
#include "screens/customers/party_search_page.h"
#include "screens/customers/transaction_recording_screen.h"
#include "services/session/vendor_service.h"
#include "utils/number_forms.h"
#include "widgets/app_theme.h"
#include "widgets/loading_pane.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace {
// Kept as hex names, not QColor values, because refreshParty also stores the chosen one in a
// "colour" property; the painting calls turn the string back into a QColor.
const QString kRed = tone::danger.name();
const QString kGreen = tone::success.name();
const QString kOrange = tone::warning.name();
const QString kBlue = tone::accent.name();
} // namespace

QString TransactionRecordingScreen::fmt(double value) { return NumberForms::screenMoney(value); }

// An account number of "12345" gives "2345", while "1234" comes back whole.
QString TransactionRecordingScreen::masked(const QString& accountNumber) {
    return accountNumber.size() < 5 ? accountNumber : accountNumber.right(4);
}

// The sign of the balance carries the meaning: a positive one is worked off by receipts and
// payments, a negative one by refunds, so both head towards zero. With a balance of 500, a payment
// of 200 leaves 300 outstanding and one of 600 gives an overpayment of 100. With a balance of
// -500, a refund of 200 leaves 300 to be refunded and one of 700 is an over-refund of 200.
TransactionRecordingScreen::Notice
TransactionRecordingScreen::balanceNotice(FinancialTransactionType type, double balance, const QString& amountText) {
    const std::optional<double> amount = TransactionRecordingService::parseAmount(amountText);
    // An unreadable amount, or a party who owes nothing, gets the plain balance, so a zero balance
    // never reports an overpayment whatever is typed.
    if (!amount || balance == 0)
        return {QStringLiteral("Current outstanding: ") + fmt(std::abs(balance)), NoticeKind::neutral};
    const bool refund =
        type == FinancialTransactionType::refundGiven || type == FinancialTransactionType::refundReceived;
    const double remainder = refund ? balance + *amount : balance - *amount;
    // Doubles rarely subtract to exactly zero, so a remainder under a hundredth counts as settled:
    // 1000.004 less 1000 does. Past this test only the sign of the remainder still matters.
    if (std::abs(remainder) < 0.01)
        return {QStringLiteral("Perfect — this fully settles the balance."), NoticeKind::settled};
    if (!refund && remainder >= 0.01)
        return {fmt(remainder) + QStringLiteral(" will still remain outstanding."),
                NoticeKind::remaining};
    if (refund && remainder <= -0.01)
        return {fmt(-remainder) + QStringLiteral(" still to be refunded."),
                NoticeKind::remaining};
    return {(refund ? QStringLiteral("Over-refund of ") : QStringLiteral("Overpayment of ")) +
                fmt(std::abs(remainder)) + QStringLiteral(" detected."),
            NoticeKind::over};
}

std::optional<BankAccount> TransactionRecordingScreen::selectedBank() const {
    // The index is -1 until accounts have loaded, and stays so when the list is empty. Callers get
    // a copy, not a reference into m_banks.
    if (m_selectedBank < 0 || size_t(m_selectedBank) >= m_banks.size()) return std::nullopt;
    return m_banks[size_t(m_selectedBank)];
}

// Uses the same parser as the notice and the summary, so the step mark, the confirm button and
// save() agree on what counts as an amount.
bool TransactionRecordingScreen::step2Done() const {
    return TransactionRecordingService::parseAmount(m_amount->text()).has_value();
}

// Compares the stored mode text, so "Cash" here must match the mode's spelling in kPaymentModes.
bool TransactionRecordingScreen::showBankSelector() const { return m_mode != QStringLiteral("Cash"); }

// Visibility decides here, not the text: save() writes the message even when the amount is good
// and then hides the label.
QString TransactionRecordingScreen::amountError() const {
    return m_amountError->isVisible() ? m_amountError->text() : QString();
}

QString TransactionRecordingScreen::noticeText() const { return m_notice->isVisible() ? m_notice->text() : QString(); }

QString TransactionRecordingScreen::bankStateText() const {
    // The pane is hidden while the mode is cash, which makes this empty even when accounts are
    // loaded.
    if (!m_bankState->isVisible()) return {};
    switch (m_bankState->state()) {
    case LoadingPane::State::busy: return QStringLiteral("Loading accounts…");
    case LoadingPane::State::empty: return QStringLiteral("No bank accounts configured. Add one in Settings.");
    default: return m_bankCombo->currentText();
    }
}

QString TransactionRecordingScreen::summaryText() const {
    QStringList lines;
    // isHidden asks about the row itself, not its ancestors, so hiding the panel around the rows
    // does not drop them from the text. The row is the label's parent, which is what
    // refreshSummary hides.
    for (const QLabel* value : m_summaryValues)
        if (!value->parentWidget()->isHidden()) lines << value->text();
    return lines.join(QLatin1Char('\n'));
}

QString TransactionRecordingScreen::partyCardText() const {
    if (!m_party) return {};
    return QStringList{m_avatar->text(), m_partyName->text(), m_partyBadge->text(), m_partyBalance->text()}.join(
        QLatin1Char('\n'));
}

// ---- Loading ------------------------------------------------------------------------------------

void TransactionRecordingScreen::loadBanks() {
    // The job captures only the service pointer; the screen's own members are touched in the
    // result callback alone.
    runAsync(
        this, [vendors = &m_services.vendors] { return vendors->getBankAccounts(); },
        [this](AsyncResult<std::vector<BankAccount>> result) {
            // A failed load keeps "Loading accounts…"; posting with cash stays possible.
            if (result.ok()) {
                m_banks = std::move(*result.value);
                // The first account is the fallback and the first one flagged as default replaces
                // it. With flags on accounts 1 and 2 the index becomes 1; with no flags it stays
                // 0, and an empty list gives -1.
                m_selectedBank = m_banks.empty() ? -1 : 0;
                for (size_t i = 0; i < m_banks.size(); ++i)
                    if (m_banks[i].isDefault) {
                        m_selectedBank = int(i);
                        break;
                    }
                // Combo rows are added in the order of m_banks, so a row number and m_selectedBank
                // mean the same account. Keep both orders alike, since refreshBanks copies the
                // index straight across.
                m_bankCombo->clear();
                for (const BankAccount& a : m_banks)
                    m_bankCombo->addItem(a.bankName + QStringLiteral("  ···  ") + masked(a.accountNumber));
                m_banks.empty() ? m_bankState->showEmpty() : m_bankState->showContent();
                refresh();
            }
            // Sent after a failed load too, so it means the attempt has ended, not that accounts
            // exist.
            Q_EMIT banksLoaded();
        });
}

void TransactionRecordingScreen::loadParty(const QString& partyId) {
    const FinancialTransactionType type = m_extra.type;
    runAsync(
        this, [recording = &m_services.recording, type, partyId] { return recording->party(type, partyId); },
        [this](AsyncResult<std::optional<Party>> result) {
            // A failed call, an unknown id and a deleted party all leave the screen without a
            // party. The order of the tests matters, as each makes the next dereference valid.
            // partyShown goes out in every case.
            if (result.ok() && *result.value && !(*result.value)->isDeleted) setParty(**result.value);
            Q_EMIT partyShown();
        });
}

// m_party must be set first, because both refresh() and autoPopulate() read it. Focus goes to the
// amount straight away, without waiting for the prefill, so a suggested amount that arrives later
// finds the field focused and gets selected.
void TransactionRecordingScreen::setParty(const Party& party) {
    m_party = party;
    refresh();
    autoPopulate();
    m_amount->setFocus(Qt::OtherFocusReason);
}

void TransactionRecordingScreen::autoPopulate() {
    if (!m_party) return;
    // Every look-up takes a new number. If party A starts look-up 1 and party B then starts
    // look-up 2, A's late answer finds 1 against 2 and is dropped, though prefilled is still
    // emitted.
    const quint64 generation = ++m_partyGeneration;
    const FinancialTransactionType type = m_extra.type;
    const QString partyId = m_party->id;
    runAsync(
        this, [recording = &m_services.recording, type, partyId] { return recording->prefill(type, partyId); },
        [this, generation](AsyncResult<TransactionRecordingService::Prefill> result) {
            // Only the party shown now fills the fields; a failed look-up leaves them as they are.
            if (generation == m_partyGeneration && result.ok()) {
                // Each value is optional: a missing one leaves the field alone, a present one
                // replaces whatever is in it.
                if (result.value->reference) m_reference->setText(*result.value->reference);
                if (result.value->notes) m_notes->setPlainText(*result.value->notes);
                if (result.value->amount) {
                    m_amount->setText(*result.value->amount);
                    // A suggested amount is a proposal: the first key typed replaces it.
                    if (m_amount->hasFocus()) m_amount->selectAll();
                }
                // The new amount and reference change the step marks, the notice, the summary and
                // the confirm button, so all are redrawn once the fields are filled.
                refresh();
            }
            Q_EMIT prefilled();
        });
}

void TransactionRecordingScreen::selectEntity() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // The search page answers later, and this screen may be gone by then; the QPointer turns null
    // in that case and the answer is ignored. An empty answer keeps the current party.
    QPointer<TransactionRecordingScreen> self(this);
    if (TransactionRecordingService::isSupplierSide(m_extra.type)) {
        // Suppliers and customers are both reduced to a Party, filled by position: id, name,
        // outstanding balance, deleted flag. A change to the order of Party's fields has to be
        // followed in both branches.
        router->pushScreen(new money::SupplierSearchDelegate(m_services.suppliers), [self](std::optional<Supplier> s) {
            if (self && s) self->setParty(Party{s->supplierId, s->name, s->outstandingBalance, s->isDeleted});
        });
    } else {
        router->pushScreen(new money::CustomerSearchDelegate(m_services.customers), [self](std::optional<Customer> c) {
            if (self && c) self->setParty(Party{c->customerId, c->name, c->outstandingBalance, c->isDeleted});
        });
    }
}

// ---- Posting ------------------------------------------------------------------------------------

void TransactionRecordingScreen::save() {
    // Ctrl+Enter calls this directly, so the disabled button alone would not stop a second post
    // while one is running.
    if (m_saving) return;
    const bool amountOk = step2Done();
    // Both checks run before the return, so a missing amount and a missing party are reported
    // together.
    m_amountError->setText(TransactionRecordingService::kInvalidAmount);
    m_amountError->setVisible(!amountOk);
    if (!m_party) SnackBar::showError(this, TransactionRecordingService::selectPartyFirst(m_extra.type));
    if (!amountOk || !m_party) return;

    // Set before refresh(), which then disables the confirm button and shows the posting text.
    m_saving = true;
    refresh();
    // The posting is filled from the fields now and copied into the job, so typing while it runs
    // does not alter what is posted.
    TransactionRecordingService::Posting posting;
    posting.type = m_extra.type;
    posting.partyId = m_party->id;
    posting.amount = m_amount->text();
    posting.paymentMode = m_mode;
    // An account is usually preselected even in cash mode, so the mode has to be checked as well,
    // or a cash transaction would carry a bank account.
    if (const auto bank = selectedBank(); bank && showBankSelector()) posting.bankAccountId = bank->accountId;
    posting.referenceNo = m_reference->text();
    posting.notes = m_notes->toPlainText();
    runAsync(
        this, [recording = &m_services.recording, posting] { return recording->post(posting); },
        [this](AsyncResult<FinancialTransaction> result) {
            // Cleared on success and failure alike. On failure it must come before refresh(), or
            // the button would stay disabled and the user could not retry.
            m_saving = false;
            if (result.ok()) {
                SnackBar::showSuccess(this, QStringLiteral("Transaction posted successfully!"));
                // Emitted before finish(true), while the screen has not yet been told to close.
                Q_EMIT postFinished();
                finish(true);
                return;
            }
            SnackBar::showError(this, result.message());
            refresh();
            Q_EMIT postFinished();
        });
}

void TransactionRecordingScreen::discard() {
    finish(false);
}

// ---- Keys ---------------------------------------------------------------------------------------

bool TransactionRecordingScreen::eventFilter(QObject* watched, QEvent* event) {
    // Handles key presses for this screen and its descendants while it is visible. Returning true
    // consumes the key before the focused widget sees it; everything else goes on to the base
    // class.
    if (event->type() != QEvent::KeyPress || !isVisible()) return QWidget::eventFilter(watched, event);
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || (target != this && !isAncestorOf(target))) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The payment section gets the first say, so arrows and digits mean modes and accounts only
    // while focus is inside it. Keys it declines, such as F1 or Escape, fall through to the
    // screen's own keys.
    if (target == m_paymentSection || m_paymentSection->isAncestorOf(target)) {
        if (handlePaymentKey(key)) return true;
    }
    if (handleScreenKey(key)) return true;
    return QWidget::eventFilter(watched, event);
}

bool TransactionRecordingScreen::handleScreenKey(QKeyEvent* key) {
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
    case Qt::Key_F1: selectEntity(); return true;
    case Qt::Key_F2: m_amount->setFocus(Qt::ShortcutFocusReason); return true;
    case Qt::Key_F3: m_reference->setFocus(Qt::ShortcutFocusReason); return true;
    case Qt::Key_F4: m_notes->setFocus(Qt::ShortcutFocusReason); return true;
    case Qt::Key_Escape: discard(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Plain Enter is left to the focused widget, so it still starts a new line in the notes.
        if (!ctrl) return false;
        save();
        return true;
    default: return false;
    }
}

bool TransactionRecordingScreen::handlePaymentKey(QKeyEvent* key) {
    const QStringList& modes = TransactionRecordingService::kPaymentModes;
    const int n = int(modes.size());
    const int i = int(modes.indexOf(m_mode));
    const bool keypad = key->modifiers() & Qt::KeypadModifier;
    switch (key->key()) {
    // Adding n keeps the left operand from going negative: with five modes, Left on index 0 gives
    // (0 + 5 - 1) % 5 = 4, the last mode.
    case Qt::Key_Left: setMode(modes[(i + n - 1) % n], true); return true;
    case Qt::Key_Right: setMode(modes[(i + 1) % n], true); return true;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
    case Qt::Key_5:
        // Digits from the numeric keypad are declined and passed on; only the top-row ones pick a
        // mode.
        if (keypad) return false;
        // Key_3 less Key_1 is 2, the third mode. The list must hold at least five modes for Key_5
        // to be in range.
        setMode(modes[key->key() - Qt::Key_1], true);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
        // Besides leaving the arrows alone in cash mode, this keeps stepBank from dividing by zero
        // on an empty list.
        if (!showBankSelector() || m_banks.empty()) return false;
        stepBank(key->key() == Qt::Key_Down ? 1 : -1);
        return true;
    default: return false;
    }
}

// The chips must stand in the order of kPaymentModes, as the mode's position there picks the chip
// to focus. When focusChip is true, the mode has to be in that list, since indexOf gives -1
// otherwise.
void TransactionRecordingScreen::setMode(const QString& mode, bool focusChip) {
    m_mode = mode;
    refresh();
    if (focusChip) m_chips[size_t(TransactionRecordingService::kPaymentModes.indexOf(mode))]->setFocus();
}

void TransactionRecordingScreen::stepBank(int delta) {
    const int n = int(m_banks.size());
    // With nothing selected, either direction lands on the first account. Otherwise it wraps: of
    // three accounts, stepping -1 from 0 gives (0 - 1 + 3) % 3 = 2. Needs a non-empty list.
    m_selectedBank = m_selectedBank < 0 ? 0 : (m_selectedBank + delta + n) % n;
    refresh();
}

// ---- Drawing the state --------------------------------------------------------------------------

void TransactionRecordingScreen::refresh() {
    // The confirm button doubles as the sign that the widgets are built. Calls before that do
    // nothing, so everything touched below must exist by the time m_confirm is set.
    if (!m_confirm) return;
    // The third step is ticked by a reference alone; notes do not count, and the step never holds
    // back posting.
    const bool done[3] = {m_party.has_value(), step2Done(), !m_reference->text().isEmpty()};
    for (int s = 0; s < 3; ++s) {
        m_stepMarks[s]->setText(done[s] ? QStringLiteral("✓") : QString::number(s + 1));
        m_stepMarks[s]->setProperty("done", done[s]);
        if (done[s])
            theme::setRole(m_stepMarks[s], Role::avatar, m_cfg.color);
        else
            theme::setRole(m_stepMarks[s], Role::monogram, tone::fill);
    }
    // A valid amount wins over an error label that is still showing, so the field takes the type's
    // colour rather than the danger one.
    if (done[1])
        theme::setRole(m_amount, Role::amountEntry, m_cfg.color);
    else if (m_amountError->isVisible())
        theme::setRole(m_amount, Role::amountEntry, tone::danger);
    else
        theme::setRole(m_amount, Role::amountEntry);
    refreshParty();
    refreshNotice();
    refreshBanks();
    refreshSummary();
    refreshConfirm();
}

void TransactionRecordingScreen::refreshParty() {
    // Page 0 of the stack stands for no party and page 1 for the chosen one, whose labels are
    // filled below.
    m_partyCard->setCurrentIndex(m_party ? 1 : 0);
    if (!m_party) return;
    const QString name = m_party->name;
    m_avatar->setText(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper());
    m_partyName->setText(name);
    const bool due = m_party->balance > 0;
    const QString colour = due ? kRed : kGreen;
    m_partyBadge->setText(due ? QStringLiteral("OUTSTANDING") : QStringLiteral("SETTLED"));
    m_partyBadge->setProperty("colour", colour);
    theme::setRole(m_partyBadge, Role::solidBadge, due ? tone::danger : tone::success);
    m_partyBalance->setText(fmt(std::abs(m_party->balance)));
    m_partyBalance->setProperty("colour", colour);
    theme::setRole(m_partyBalance, Role::strong, QColor(colour));
}

void TransactionRecordingScreen::refreshNotice() {
    m_notice->setVisible(m_party.has_value());
    if (!m_party) return;
    const Notice notice = balanceNotice(m_extra.type, m_party->balance, m_amount->text());
    QString colour = tone::inkMuted.name();
    QString icon = QStringLiteral("👛");
    switch (notice.kind) {
    case NoticeKind::settled: colour = kGreen, icon = QStringLiteral("✔"); break;
    case NoticeKind::remaining: colour = kOrange, icon = QStringLiteral("ℹ"); break;
    case NoticeKind::over: colour = kBlue, icon = QStringLiteral("⬆"); break;
    case NoticeKind::neutral: break;
    }
    m_notice->setText(notice.text);
    m_notice->setToolTip(icon);
    m_notice->setProperty("kind", int(notice.kind));
    theme::setRole(m_notice, Role::noticeBox, QColor(colour));
}

void TransactionRecordingScreen::refreshBanks() {
    // True when focus is on the section or on a widget in it; it lights the header and shows the
    // key hint.
    const bool inside = m_paymentSection->hasFocus() || m_paymentSection->isAncestorOf(QApplication::focusWidget());
    m_paymentHint->setVisible(inside);
    theme::setRole(m_paymentHeader, Role::overline, inside ? m_cfg.color : tone::inkSoft);
    for (QPushButton* c : m_chips) {
        const bool selected = c->property("mode").toString() == m_mode;
        c->setProperty("selected", selected);
        if (selected)
            theme::setRole(c, Role::outlineChipSelected, m_cfg.color);
        else
            theme::setRole(c, Role::outlineChip, m_cfg.color);
    }
    m_bankState->setVisible(showBankSelector());
    // An index of -1 leaves the combo alone, and so does one that already matches.
    if (m_selectedBank >= 0 && m_bankCombo->currentIndex() != m_selectedBank)
        m_bankCombo->setCurrentIndex(m_selectedBank);
}

void TransactionRecordingScreen::refreshSummary() {
    const auto value = [this](SummaryRow row) { return m_summaryValues[size_t(row)]; };
    value(summaryParty)->setText(m_party ? m_party->name : QStringLiteral("— not selected —"));
    const auto amount = TransactionRecordingService::parseAmount(m_amount->text());
    value(summaryAmount)->setText(amount ? fmt(*amount) : QStringLiteral("— not entered —"));
    // Only the wording shown differs; m_mode keeps "Bank Transfer", and that is what save() posts.
    value(summaryMode)->setText(m_mode == QStringLiteral("Bank Transfer") ? QStringLiteral("Net Banking") : m_mode);
    const auto bank = selectedBank();
    // Hiding the parent takes the whole row away, not just its value. Both conditions are needed,
    // because an account can be selected while the mode is cash.
    value(summaryAccount)->parentWidget()->setHidden(!(showBankSelector() && bank));
    if (bank) value(summaryAccount)->setText(bank->bankName + QStringLiteral(" (...") + masked(bank->accountNumber) + ')');
    value(summaryBalance)->parentWidget()->setHidden(!m_party);
    if (m_party) {
        const bool due = m_party->balance > 0;
        value(summaryBalance)->setText(fmt(std::abs(m_party->balance)) +
                                       (due ? QStringLiteral(" (due)") : QStringLiteral(" (settled)")));
        theme::setRole(value(summaryBalance), Role::strong, due ? tone::dangerSoft : tone::successSoft);
    }
}

void TransactionRecordingScreen::refreshConfirm() {
    // The same conditions that save() checks, so the button is enabled only when a click would
    // really post.
    const bool enabled = m_party && step2Done() && !m_saving;
    m_confirm->setEnabled(enabled);
    const bool supplier = TransactionRecordingService::isSupplierSide(m_extra.type);
    QString text;
    // The order sets which obstacle is named: a running post first, then a missing party, and a
    // missing amount last. In button text Qt draws "&&" as one ampersand; a single one would mark
    // a shortcut letter.
    if (m_saving)
        text = QStringLiteral("⏳  Posting…");
    else if (enabled)
        text = QStringLiteral("✔  Confirm && Post Record");
    else if (!m_party)
        text =
            QStringLiteral("Select %1 First").arg(supplier ? QStringLiteral("Supplier") : QStringLiteral("Customer"));
    else
        text = QStringLiteral("Enter Amount to Continue");
    m_confirm->setText(text);
    theme::setRole(m_confirm, Role::primaryAction, m_cfg.color);
    // The button must already have a graphics effect installed, as the pointer is used unchecked;
    // the effect is on only while posting is possible.
    m_confirm->graphicsEffect()->setEnabled(enabled);
}
