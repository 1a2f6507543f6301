/*
 * Shows the form for adding or editing one account and saves it through the accounting service.
 * The constructor fills the fields from the account, or from defaults when there is none, and the
 * type chosen then drives the normal side and the sub-types offered. The sub-type to save is kept
 * in m_heldSubType, apart from what the box shows. Saving runs asynchronously, and the dialog
 * deletes itself once it is closed and no save is running, so it must be made with new.
 */
#include "screens/accounting/account_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "screens/accounting/chart_of_accounts_figures.h"
#include "screens/accounting/journal_widgets.h"
#include "services/books/accounting_service.h"
#include "widgets/busy_button.h"
#include "widgets/form_block.h"
#include "widgets/plain_label.h"
#include "widgets/run_async.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

AccountDialog::AccountDialog(AccountingService& accounting, std::optional<Account> account, QWidget* parent)
    : QDialog(parent), m_accounting(accounting), m_account(std::move(account)) {
    setObjectName(QStringLiteral("accountDialog"));
    setModal(true);
    // Having an account or not is the whole difference between the two modes; it picks the texts
    // and starting values here and the service call in save.
    const bool edit = m_account.has_value();
    setWindowTitle(edit ? QStringLiteral("Edit Account") : QStringLiteral("Add Account"));
    theme::setRole(this, Role::surfaceGround);
    auto* root = new QVBoxLayout(this);
    QLabel* title =
        plainLabel((edit ? QStringLiteral("✎  ") : QStringLiteral("+  ")) + windowTitle(), this, Role::title);
    title->setObjectName(QStringLiteral("dialogTitle"));
    root->addWidget(title);

    const auto field = [](auto* input, const char* name) {
        input->setObjectName(QLatin1String(name));
        return input;
    };
    m_code = field(new QLineEdit, "accountCode");
    m_code->setPlaceholderText(QStringLiteral("e.g. 5204"));
    // The hint only suggests a keyboard; letters in a code are still accepted.
    m_code->setInputMethodHints(Qt::ImhPreferNumbers);
    m_name = field(new QLineEdit, "accountName");
    m_type = field(new QComboBox, "accountType");
    m_type->addItems(CoaFigures::types());
    m_subType = field(new QComboBox, "accountSubType");
    m_normal = field(new QComboBox, "normalBalance");
    m_normal->addItems({QStringLiteral("Debit"), QStringLiteral("Credit")});
    m_opening = field(new QLineEdit, "openingBalance");
    m_opening->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    root->addWidget(new FormBlock({{QStringLiteral("code"), QStringLiteral("Account Code"), m_code},
                                   {QStringLiteral("name"), QStringLiteral("Account Name"), m_name},
                                   {QStringLiteral("type"), QStringLiteral("Account Type"), m_type},
                                   {QStringLiteral("subType"), QStringLiteral("Sub-Type"), m_subType},
                                   {QStringLiteral("normal"), QStringLiteral("Normal Balance"), m_normal},
                                   {QStringLiteral("opening"), QStringLiteral("Opening Balance (₹)"), m_opening}},
                                  this));

    m_error = plainLabel(QString(), this, Role::errorText);
    m_error->setObjectName(QStringLiteral("dialogError"));
    m_error->setWordWrap(true);
    m_error->hide();
    root->addWidget(m_error);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel =
        JournalWidgets::button(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), this, this, &QDialog::reject);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // Cancel.
    cancel->setAutoDefault(false);
    actions->addWidget(cancel);
    m_save = new BusyButton(edit ? QStringLiteral("Save Changes") : QStringLiteral("Add Account"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    theme::setRole(m_save, Role::primaryAction, tone::indigo);
    actions->addWidget(m_save);
    root->addLayout(actions);

    if (edit) {
        const Account& a = *m_account;
        m_code->setText(a.accountCode);
        m_name->setText(a.accountName);
        // Written without digit grouping so that readOpening can parse it again: 1250.5 is shown
        // as 1250.50.
        m_opening->setText(QString::number(a.openingBalance, 'f', 2));
        // A type or side outside the dialog's choices is shown as it stands and kept.
        if (m_type->findText(a.accountType) < 0) m_type->addItem(a.accountType);
        // A box that is not editable ignores a text it has no item for, so the missing item has to
        // be added before this call.
        m_type->setCurrentText(a.accountType);
        if (m_normal->findText(a.normalBalance) < 0) m_normal->addItem(a.normalBalance);
        m_normal->setCurrentText(a.normalBalance);
        // An account with no sub-type, or an empty one, starts with the first that its type
        // offers, or with none if the type offers none.
        const QStringList& subs = CoaFigures::dialogSubTypes(a.accountType);
        m_heldSubType = a.accountSubType && !a.accountSubType->isEmpty()
                            ? *a.accountSubType
                            : (subs.isEmpty() ? QString() : subs.first());
        // On a system account the name, sub-type and opening balance stay open to change.
        if (a.isSystem) {
            m_code->setReadOnly(true);
            m_type->setEnabled(false);
            m_normal->setEnabled(false);
            m_code->setToolTip(QStringLiteral("System account: the postings find it by its code"));
        }
    } else {
        m_opening->setText(QStringLiteral("0.00"));
        m_type->setCurrentText(QStringLiteral("Asset"));
        m_normal->setCurrentText(QStringLiteral("Debit"));
        // Taking the first entry needs a list that is not empty, so Asset must keep at least one
        // sub-type.
        m_heldSubType = CoaFigures::dialogSubTypes(QStringLiteral("Asset")).first();
    }
    // Runs after the type and the held sub-type are set in either mode, since it reads both.
    fillSubTypes();

    // textActivated fires for the user's choices, not for values set in code, so filling the form
    // above or refilling the sub-types does not overwrite the held one.
    connect(m_type, &QComboBox::textActivated, this, &AccountDialog::chooseType);
    connect(m_subType, &QComboBox::textActivated, this, [this](const QString& s) { m_heldSubType = s; });
    connect(m_save, &QPushButton::clicked, this, &AccountDialog::save);
    // A save still running when the dialog closes ends first: its result still reloads the screen.
    connect(this, &QDialog::finished, this, [this] {
        if (!m_saving) deleteLater();
    });
}

// A label in a hidden dialog is not visible either, so this is empty once the dialog has closed.
QString AccountDialog::errorText() const { return m_error->isVisible() ? m_error->text() : QString(); }

// Surrounding spaces are dropped, so " 12.5 " gives 12.5, and empty text gives 0. The parser
// accepts inf and nan as numbers, which is why the result must also be finite.
double AccountDialog::readOpening(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// Applies a type together with what follows from it: the normal side and the first sub-type. A
// type the box does not list changes nothing.
void AccountDialog::chooseType(const QString& type) {
    if (m_type->findText(type) < 0) return;
    m_type->setCurrentText(type);
    // A type added to the box from an existing account is not among the known types, so the side
    // is left as it is.
    if (CoaFigures::types().contains(type)) m_normal->setCurrentText(CoaFigures::normalSideOf(type));
    const QStringList& subs = CoaFigures::dialogSubTypes(type);
    // The old sub-type belonged to the previous type, so it is replaced before the box is
    // refilled; otherwise it would stay held and be saved.
    m_heldSubType = subs.isEmpty() ? QString() : subs.first();
    fillSubTypes();
}

void AccountDialog::fillSubTypes() {
    QStringList choices = CoaFigures::dialogSubTypes(m_type->currentText());
    // A type with no sub-types of its own still offers the held one, so an existing value can be
    // seen.
    if (choices.isEmpty() && !m_heldSubType.isEmpty()) choices << m_heldSubType;
    // Clearing and adding items moves the current index; the blocker keeps those steps from
    // sending signals until the function ends.
    const QSignalBlocker block(m_subType);
    m_subType->clear();
    m_subType->addItems(choices);
    // The held sub-type is shown when offered; otherwise the first choice is shown and the held one kept.
    const int at = choices.indexOf(m_heldSubType);
    // With choices A and B, holding B selects index 1 and holding C selects index 0; with no
    // choices the index is -1, which shows nothing.
    m_subType->setCurrentIndex(at >= 0 ? at : (choices.isEmpty() ? -1 : 0));
}

void AccountDialog::save() {
    // Ignores a second press while the first save is running, so one form cannot create two
    // accounts at once.
    if (m_saving) return;
    const QString code = m_code->text().trimmed();
    const QString name = m_name->text().trimmed();
    // Text of spaces alone counts as empty after trimming. The return comes before the busy state
    // is set, so there is nothing to undo.
    if (code.isEmpty() || name.isEmpty()) return;
    const double opening = readOpening(m_opening->text());
    // Read from the held value rather than the box: with C held and A shown, C is saved until the
    // user picks another. An empty value is passed as no sub-type.
    const std::optional<QString> subType =
        m_heldSubType.isEmpty() ? std::nullopt : std::optional<QString>(m_heldSubType);
    const QString type = m_type->currentText();
    const QString normal = m_normal->currentText();
    const std::optional<QString> accountId =
        m_account ? std::optional<QString>(m_account->accountId) : std::nullopt;
    m_saving = true;
    m_save->setBusy(true);
    m_error->hide();
    // The work below captures this pointer and copies of the inputs, not the dialog, so it touches
    // no widgets. The service must outlive the work.
    AccountingService* accounting = &m_accounting;
    runAsync(
        this,
        [accounting, accountId, code, name, subType, type, normal, opening] {
            // An account id means update, and its absence means create; the other arguments are
            // the same.
            return accountId ? accounting->updateAccount(*accountId, code, name, subType, type, normal, opening)
                             : accounting->createAccount(code, name, subType, type, normal, opening);
        },
        [this](AsyncResult<Account> result) {
            // Cleared before accept is called, because the finished handler deletes the dialog
            // only when no save is running.
            m_saving = false;
            m_save->setBusy(false);
            if (!result.ok()) {
                m_error->setText(result.message());
                m_error->show();
                Q_EMIT saveEnded();
                // A dialog closed during the save was kept by the finished handler, so it has to
                // be deleted here. One still open stays, with the error shown and the input kept
                // for another try.
                if (!isVisible()) deleteLater();
                return;
            }
            // The value is read only after the failure branch has returned. Listeners get the
            // account even if the dialog was closed meanwhile.
            Q_EMIT saved(*result.value);
            if (isVisible())
                accept();
            else
                deleteLater();
            // The dialog can still send this, since deleteLater waits for the event loop. Success
            // and failure each send it once.
            Q_EMIT saveEnded();
        });
}
