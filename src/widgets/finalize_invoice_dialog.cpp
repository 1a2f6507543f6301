/*
 * Builds the modal dialog that settles how an invoice is paid and turns the cashier's choices into
 * a FinalizeInvoiceResult. The paid flag, payment mode, accounts, selected account and loading
 * flag are the state; the handlers change it and then call refresh(), which rewrites the widgets
 * from it. The amount is the exception: it lives in its line edit and is read when confirm() runs.
 * The constructor must build the widgets before the first refresh(), which uses them without null
 * checks. The bank accounts arrive later and reach the screen through the same refresh().
 */
#include "widgets/finalize_invoice_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "widgets/bill_parts.h"
#include "services/session/vendor_service.h"
#include "widgets/run_async.h"
#include "widgets/scroll_page.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"

namespace {

// The mode of an unpaid bill. It is not one of instruments(), so the constructor swaps it for
// Cash, and confirm() writes it when the switch is off.
const QString kCredit = QStringLiteral("Credit");

using BillParts::caption;

} // namespace

// The position in this list is also the button's index in m_instrumentButtons and the index of its
// label in buildPaymentSection(), so a change here has to be made there too.
const QStringList& FinalizeInvoiceDialog::instruments() {
    static const QStringList modes = {QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Card"),
                                      QStringLiteral("Bank Transfer")};
    return modes;
}

// An exact, case-sensitive match. Cash and an unknown mode both give false, so they show no
// account chooser and put no account in the result.
bool FinalizeInvoiceDialog::isBankInstrument(const QString& mode) {
    return mode == QStringLiteral("UPI") || mode == QStringLiteral("Card") || mode == QStringLiteral("Bank Transfer");
}

QString FinalizeInvoiceDialog::accountLabel(const BankAccount& account) {
    const QString& number = account.accountNumber;
    return account.bankName + QStringLiteral(" (...") + (number.size() > 4 ? number.right(4) : number) + u')';
}

// Surrounding blanks are ignored. "0", "12.", ".5" and "12.50" pass; an empty text, ".", "-1",
// "1,250" and "12.345" do not.
bool FinalizeInvoiceDialog::isValidAmount(const QString& text) {
    // Digits, at most two of them after the point: no sign, no exponent, no third decimal that the
    // stored paise would silently drop.
    static const QRegularExpression amount(QStringLiteral("^(\\d+(\\.\\d{0,2})?|\\.\\d{1,2})$"));
    return amount.match(text.trimmed()).hasMatch();
}

// Credit as the initial mode overrides `initialPaid`: ("Credit", true) opens unpaid, with Cash
// ready for when the switch is turned on.
FinalizeInvoiceDialog::FinalizeInvoiceDialog(double total, VendorService& vendors, const QString& initialMode,
                                             bool initialPaid, QWidget* parent)
    : QDialog(parent), m_isPaid(initialPaid && initialMode != kCredit),
      m_paymentMode(initialMode == kCredit ? QStringLiteral("Cash") : initialMode) {
    setObjectName(QStringLiteral("FinalizeInvoiceDialog"));
    setWindowTitle(QStringLiteral("FINALIZE INVOICE"));
    setModal(true);
    setFixedWidth(500);
    // At most 85% of the parent window's height, so 850 for a window of 1000.
    if (parent && parent->window()) setMaximumHeight(int(parent->window()->height() * 0.85));

    auto* outer = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("FINALIZE INVOICE"), this);
    title->setObjectName(QStringLiteral("finalizeTitle"));
    theme::setRole(title, Role::title);
    titles->addWidget(title);
    titles->addWidget(new QLabel(QStringLiteral("Select payment status and mode"), this));
    header->addLayout(titles, 1);
    m_close = new QPushButton(QStringLiteral("✕"), this);
    m_close->setObjectName(QStringLiteral("finalizeClose"));
    m_close->setToolTip(QStringLiteral("Close"));
    // Buttons in a QDialog are auto-default, so a focused one would take Enter for itself. Turning
    // that off on every button but the confirming one leaves Enter to it.
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close, 0, Qt::AlignTop);
    outer->addLayout(header);

    // Only the middle part scrolls; the header and the buttons stay outside it, in reach when the
    // height limit cuts the dialog short.
    auto* scroll = scrollPage(nullptr, this);
    auto* middle = new QWidget(scroll);
    auto* column = new QVBoxLayout(middle);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buildPaidBlock());
    column->addWidget(buildPaymentSection());
    auto* note = new QLabel(
        QStringLiteral("Confirming will finalize the invoice, deduct stock levels, and record the financial entry."),
        middle);
    note->setWordWrap(true);
    theme::setRole(note, Role::muted);
    column->addWidget(note);
    column->addStretch(1);
    scroll->setWidget(middle);
    outer->addWidget(scroll, 1);

    // Possible only after buildPaymentSection() has made the field. A total of 1250 becomes
    // "1250.00", a form isValidAmount() accepts, with a point whatever the locale.
    m_amount->setText(QString::number(total, 'f', 2));

    auto* buttons = new QHBoxLayout;
    m_discard = new QPushButton(QStringLiteral("DISCARD"), this);
    m_discard->setAutoDefault(false);
    connect(m_discard, &QPushButton::clicked, this, &QDialog::reject);
    m_confirm = new QPushButton(QStringLiteral("CONFIRM && FINALIZE"), this); // "&&" shows one ampersand
    m_confirm->setDefault(true);
    theme::setRole(m_confirm, Role::primaryAction, tone::action);
    connect(m_confirm, &QPushButton::clicked, this, &FinalizeInvoiceDialog::confirm);
    buttons->addWidget(m_discard);
    buttons->addStretch(1);
    buttons->addWidget(m_confirm);
    outer->addLayout(buttons);

    // m_loadingBanks is still true here, so a bank mode opens with the progress bar and not with
    // the warning that no accounts exist.
    refresh();
    loadBanks(vendors);
    if (m_isPaid)
        m_amount->setFocus();
    else
        m_confirm->setFocus();
}

QWidget* FinalizeInvoiceDialog::buildPaidBlock() {
    m_paidBlock = new QFrame(this);
    m_paidBlock->setObjectName(QStringLiteral("paidBlock"));
    auto* layout = new QVBoxLayout(m_paidBlock);
    m_paidSwitch = new QCheckBox(QStringLiteral("Payment Received"), m_paidBlock);
    m_paidSwitch->setObjectName(QStringLiteral("paidSwitch"));
    m_paidSwitch->setChecked(m_isPaid);
    connect(m_paidSwitch, &QCheckBox::toggled, this, &FinalizeInvoiceDialog::setPaid);
    // A credit sale from the keyboard alone: the key turns the switch wherever the focus is, and the
    // key is written beside the switch so the cashier need not know it.
    auto* key = new QShortcut(kPaidKey, this);
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, [this] { setPaid(!m_isPaid); });
    m_paidKey = new QLabel(kPaidKey.toString(QKeySequence::NativeText), m_paidBlock);
    m_paidKey->setObjectName(QStringLiteral("paidKey"));
    theme::setRole(m_paidKey, Role::keyHint);
    auto* top = new QHBoxLayout;
    top->addWidget(m_paidSwitch);
    top->addStretch(1);
    top->addWidget(m_paidKey);
    m_paidSubtitle = new QLabel(m_paidBlock);
    layout->addLayout(top);
    layout->addWidget(m_paidSubtitle);
    return m_paidBlock;
}

QWidget* FinalizeInvoiceDialog::buildPaymentSection() {
    m_paymentSection = new QWidget(this);
    auto* layout = new QVBoxLayout(m_paymentSection);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption(QStringLiteral("PAYMENT INSTRUMENT"), m_paymentSection));
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    m_instrumentGroup = new QButtonGroup(this);
    // An exclusive group would not let the last checked button be unchecked, yet refresh() must be
    // able to show none chosen. It is refresh() that keeps at most one checked.
    m_instrumentGroup->setExclusive(false);
    // Parallel to instruments(), entry by entry; only the last differs, "Net Bank" being shown for
    // the mode "Bank Transfer".
    const QStringList labels = {QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Card"),
                                QStringLiteral("Net Bank")};
    for (int i = 0; i < instruments().size(); ++i) {
        auto* button = new QPushButton(labels[i], m_paymentSection);
        button->setObjectName(QStringLiteral("instrument_") + instruments()[i]);
        button->setCheckable(true);
        button->setAutoDefault(false);
        // The chosen instrument is filled, the others outlined, so the one in force reads at a glance.
        theme::setRole(button, Role::filterChip);
        m_instrumentGroup->addButton(button, i);
        m_instrumentButtons.push_back(button);
        row->addWidget(button);
        const QString mode = instruments()[i];
        // A click on the instrument already chosen unchecks its button first; the refresh() in
        // choose() checks it again. setChecked() does not emit clicked, so that does not come back
        // here.
        connect(button, &QPushButton::clicked, this, [this, mode] { choose(mode); });
    }
    layout->addLayout(row);

    layout->addWidget(caption(QStringLiteral("Amount Received"), m_paymentSection));
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(new QLabel(QStringLiteral("₹"), m_paymentSection));
    m_amount = new QLineEdit(m_paymentSection);
    m_amount->setObjectName(QStringLiteral("amountReceived"));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited comes from the user's typing and not from setText(), so a shown error goes at the
    // first change. The label is made a few lines below, before any typing can happen.
    connect(m_amount, &QLineEdit::textEdited, this, [this] { m_amountError->hide(); });
    amountRow->addWidget(m_amount, 1);
    layout->addLayout(amountRow);
    m_amountError = new QLabel(kInvalidAmount, m_paymentSection);
    m_amountError->setObjectName(QStringLiteral("amountError"));
    m_amountError->setProperty("role", "errorText");
    m_amountError->hide();
    layout->addWidget(m_amountError);

    m_bankSection = new QWidget(m_paymentSection);
    auto* bank = new QVBoxLayout(m_bankSection);
    bank->setContentsMargins(0, 0, 0, 0);
    bank->addWidget(caption(QStringLiteral("DEPOSIT BANK ACCOUNT"), m_bankSection));
    m_bankProgress = new QProgressBar(m_bankSection);
    // An empty range makes the bar a busy indicator, as the read reports no progress.
    m_bankProgress->setRange(0, 0);
    m_bankProgress->setTextVisible(false);
    m_bankProgress->setMaximumHeight(4);
    bank->addWidget(m_bankProgress);
    m_bankWarning = new QLabel(QStringLiteral("No bank accounts configured in settings."), m_bankSection);
    theme::setRole(m_bankWarning, Role::toneText, tone::warningDeep);
    bank->addWidget(m_bankWarning);
    m_banks = new QComboBox(m_bankSection);
    m_banks->setObjectName(QStringLiteral("depositAccount"));
    // activated is emitted for the user's choice only, so filling the box or setting its index in
    // code leaves m_selectedAccount alone.
    connect(m_banks, &QComboBox::activated, this, [this](int index) {
        m_selectedAccount = index;
        refresh();
    });
    bank->addWidget(m_banks);
    layout->addWidget(m_bankSection);
    return m_paymentSection;
}

// The service is captured by pointer, so it has to outlive the read. On failure the handler
// returns before m_loadingBanks is cleared, leaving no accounts and a selection of -1.
void FinalizeInvoiceDialog::loadBanks(VendorService& vendors) {
    VendorService* service = &vendors;
    runAsync(
        this, [service] { return service->getBankAccounts(); },
        [this](AsyncResult<std::vector<BankAccount>> loaded) {
            if (!loaded.ok()) {
                // The bar stays: a bill finalized now simply names no deposit account.
                qWarning() << "FinalizeInvoiceDialog: bank accounts not read:" << loaded.message();
                SnackBar::showError(this, loaded.message());
                return;
            }
            m_accounts = std::move(*loaded.value);
            // The first account is the fallback and the first one marked default replaces it: with
            // only the third marked the index is 2, with none marked 0, with no accounts -1.
            m_selectedAccount = m_accounts.empty() ? -1 : 0;
            for (size_t i = 0; i < m_accounts.size(); ++i)
                if (m_accounts[i].isDefault) {
                    m_selectedAccount = int(i);
                    break;
                }
            // Filled in the order of m_accounts, so a row of the box and an index into the vector
            // mean the same account. The box selects its first row by itself; refresh() then moves
            // it to m_selectedAccount.
            m_banks->clear();
            for (const BankAccount& account : m_accounts) m_banks->addItem(accountLabel(account), account.accountId);
            m_loadingBanks = false;
            refresh();
        });
}

// The switch and the shortcut both end here. The early return stops the loop in which refresh()
// sets the checkbox, whose toggled signal calls setPaid() again with the same value; for that
// m_isPaid must change before refresh() runs. m_paymentMode is left alone, so turning the switch
// off and on again brings back the instrument.
void FinalizeInvoiceDialog::setPaid(bool paid) {
    if (paid == m_isPaid) return;
    m_isPaid = paid;
    refresh();
    // The next key goes where it is wanted: the amount of a paid bill, the confirmation of a credit one.
    if (m_isPaid)
        m_amount->setFocus(Qt::ShortcutFocusReason);
    else
        m_confirm->setFocus(Qt::ShortcutFocusReason);
}

void FinalizeInvoiceDialog::choose(const QString& mode) {
    m_paymentMode = mode;
    refresh();
}

// Null for a mode that is not in instruments(), such as "Credit".
QPushButton* FinalizeInvoiceDialog::instrumentButton(const QString& mode) const {
    const auto i = instruments().indexOf(mode);
    return i < 0 ? nullptr : m_instrumentButtons[size_t(i)];
}

// The label always carries its text, so being hidden is what means no error. isHidden() looks at
// the label's own flag, so the answer holds even while the dialog or the payment section is not on
// screen.
QString FinalizeInvoiceDialog::amountError() const {
    return m_amountError->isHidden() ? QString() : m_amountError->text();
}

// Can be called at any time after construction, as it only copies state to widgets.
void FinalizeInvoiceDialog::refresh() {
    if (m_paidSwitch->isChecked() != m_isPaid) m_paidSwitch->setChecked(m_isPaid);
    m_paidSubtitle->setText(m_isPaid ? QStringLiteral("Transaction will be recorded as Paid")
                                     : QStringLiteral("Marked as Credit / Outstanding"));
    theme::setRole(m_paidBlock, Role::tintCard, m_isPaid ? tone::success : tone::warning);
    m_paymentSection->setVisible(m_isPaid);
    // A mode that is none of the four shows no segment chosen.
    for (size_t i = 0; i < m_instrumentButtons.size(); ++i)
        m_instrumentButtons[i]->setChecked(instruments()[qsizetype(i)] == m_paymentMode);
    const bool bank = isBankInstrument(m_paymentMode);
    // Follows the mode alone; for a credit bill the hidden payment section around it keeps it out
    // of sight.
    m_bankSection->setVisible(bank);
    // Exactly one of these three is switched on: the bar while loading, the warning for an empty
    // list, the chooser otherwise.
    m_bankProgress->setVisible(m_loadingBanks);
    m_bankWarning->setVisible(!m_loadingBanks && m_accounts.empty());
    m_banks->setVisible(!m_loadingBanks && !m_accounts.empty());
    if (m_banks->currentIndex() != m_selectedAccount) m_banks->setCurrentIndex(m_selectedAccount);
}

// An invalid amount keeps the dialog open and m_result unset. For a credit bill the amount field
// is not looked at, so a bad text left in it does not block confirming.
void FinalizeInvoiceDialog::confirm() {
    FinalizeInvoiceResult result;
    result.isPaid = m_isPaid;
    if (m_isPaid) {
        const QString text = m_amount->text().trimmed();
        if (!isValidAmount(text)) {
            m_amountError->show();
            m_amount->setFocus();
            return;
        }
        result.paymentMode = m_paymentMode;
        result.paidAmount = text.toDouble();
        // The index is -1 when there is no account, which the cast to size_t would turn into a
        // huge one. Without an account the bill is still confirmed and the account fields keep
        // their defaults.
        if (isBankInstrument(m_paymentMode) && m_selectedAccount >= 0 && m_selectedAccount < int(m_accounts.size())) {
            result.bankAccountId = m_accounts[size_t(m_selectedAccount)].accountId;
            result.bankAccountName = m_accounts[size_t(m_selectedAccount)].bankName;
        }
    } else {
        result.paymentMode = kCredit;
        result.paidAmount = 0;
    }
    // Stored before accept(), whose signals may lead straight to a caller reading payment().
    m_result = result;
    accept();
}
