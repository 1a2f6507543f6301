/*
 * Lists a member's salary advances as cards and lets a permitted user grant a new one. load()
 * clears the cards and asks the service for the advances; its result handler stores them and has
 * rebuild() make a card for each. grantAdvance() gets an answer from the dialog through m_asker,
 * sends it to the service and, on success, calls load() again so that the cards show what the
 * service holds. The settled signal marks the end of a load or of a failed grant. The dialog only
 * gathers values and writes nothing itself.
 */
#include "screens/staff/salary_advance_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "providers/app_context.h"
#include "providers/staff_services.h"
#include "screens/staff/staff_texts.h"
#include "services/session/auth_service.h"
#include "services/staff/salary_advance_service.h"
#include "utils/clock.h"
#include "utils/number_forms.h"
#include "widgets/decimal_input_formatter.h"
#include "widgets/page_bar.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

using staff_texts::label;

// ---- the dialog ----

const std::vector<int>& GrantAdvanceDialog::instalmentChoices() {
    static const std::vector<int> choices = {1, 2, 3, 4, 6, 12};
    return choices;
}

// The time passed in is kept and returned as the advance's date, so it is the moment the question
// was asked, not the moment Grant was pressed.
GrantAdvanceDialog::GrantAdvanceDialog(const QString& staffName, const QDateTime& now, QWidget* parent)
    : QDialog(parent), m_date(now) {
    setWindowTitle(QStringLiteral("Grant Advance — ") + staffName);
    auto* column = new QVBoxLayout(this);
    column->addWidget(label(QStringLiteral("Advance Amount (₹) *"), this));
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(label(QStringLiteral("₹ "), this));
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("amount"));
    m_amount->setValidator(new DecimalInputFormatter(m_amount));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amountRow->addWidget(m_amount, 1);
    column->addLayout(amountRow);
    column->addWidget(label(QStringLiteral("Purpose (optional)"), this));
    m_purpose = new QLineEdit(this);
    m_purpose->setObjectName(QStringLiteral("purpose"));
    column->addWidget(m_purpose);
    auto* emiRow = new QHBoxLayout;
    emiRow->addWidget(label(QStringLiteral("Recovery EMIs:"), this));
    m_emis = new QComboBox(this);
    m_emis->setObjectName(QStringLiteral("emis"));
    for (int n : instalmentChoices()) m_emis->addItem(QString::number(n) + QStringLiteral(" months"), n);
    m_emis->setCurrentIndex(m_emis->findData(3));
    emiRow->addWidget(m_emis, 1);
    column->addLayout(emiRow);
    m_emiLine = label(QString(), this, "emiLine");
    column->addWidget(m_emiLine);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(label(QStringLiteral("Payment: "), this));
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("mode"));
    // The item data, not the label, is what answer() returns as the payment mode.
    m_mode->addItem(QStringLiteral("Cash"), QStringLiteral("cash"));
    m_mode->addItem(QStringLiteral("Bank"), QStringLiteral("bank_transfer"));
    modeRow->addWidget(m_mode, 1);
    column->addLayout(modeRow);
    m_grant = staff_texts::answerButtons(this, column, QStringLiteral("Grant"));
    m_grant->setObjectName(QStringLiteral("grant"));
    connect(m_amount, &QLineEdit::textChanged, this, &GrantAdvanceDialog::refresh);
    connect(m_emis, &QComboBox::currentIndexChanged, this, &GrantAdvanceDialog::refresh);
    // Sets the starting state: with no amount typed the instalment line is hidden and Grant is
    // disabled. It needs the label and the button, so it comes after both are made.
    refresh();
}

// Empty or unreadable text counts as 0, which refresh() treats like any amount that is not
// positive: it cannot be granted.
double GrantAdvanceDialog::amount() const {
    bool ok = false;
    const double v = m_amount->text().trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// Tests the label's own hidden flag, so the line can be read even while the dialog is not shown.
QString GrantAdvanceDialog::emiLine() const { return m_emiLine->isHidden() ? QString() : m_emiLine->text(); }

// Runs on every change of the amount or the number of instalments. 12000 over 3 months shows 4000
// per month; this share is for display only, as answer() passes on the whole amount and the count.
void GrantAdvanceDialog::refresh() {
    const double a = amount();
    const bool positive = a > 0;
    m_emiLine->setVisible(positive);
    m_emiLine->setText(positive ? QStringLiteral("EMI per month: ") +
                                      NumberForms::screenMoney(a / m_emis->currentData().toInt())
                                : QString());
    m_grant->setEnabled(positive);
}

GrantAdvanceDialog::Answer GrantAdvanceDialog::answer() const {
    Answer a;
    a.amount = amount();
    const QString purpose = m_purpose->text().trimmed();
    // A blank purpose leaves the optional unset instead of holding an empty string, and rebuild()
    // leaves out the purpose line for an advance that has none.
    if (!purpose.isEmpty()) a.purpose = purpose;
    a.emis = m_emis->currentData().toInt();
    a.date = m_date;
    a.mode = m_mode->currentData().toString();
    return a;
}

// ---- the screen ----

SalaryAdvanceScreen::SalaryAdvanceScreen(AppContext& context, Staff staff, QWidget* parent)
    : StaffMemberPage(context, std::move(staff), parent) {
    setObjectName(QStringLiteral("SalaryAdvanceScreen"));
    // grantAdvance() asks through this function, so any replacement must keep its rule: nullopt
    // means the user backed out. The answer is read before the dialog goes out of scope.
    m_asker = [](QWidget* parent, const QString& name,
                 const QDateTime& now) -> std::optional<GrantAdvanceDialog::Answer> {
        GrantAdvanceDialog dialog(name, now, parent);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.answer();
    };
    auto* outer = new QVBoxLayout(this);
    QHBoxLayout* bar = pageBar(this, pageTitle(QStringLiteral("Salary Advances — ") + m_staff.name, this));
    outer->addLayout(bar);

    m_pages = CardListPages::make(this, tone::indigo, true);
    m_pages.emptyLine(QStringLiteral("💰"));
    m_pages.emptyLine(QStringLiteral("No salary advances"), "emptyText");
    m_pages.emptyLine(QStringLiteral("Grant an advance to track repayments"));
    m_pages.emptyColumn->addStretch(1);
    m_pages.error->setObjectName(QStringLiteral("errorText"));
    m_pages.stack->setFailurePrefix(QStringLiteral("Error: "));
    connect(m_pages.retry, &QPushButton::clicked, this, &SalaryAdvanceScreen::load);
    connect(m_pages.stack, &LoadingPane::settled, this, &SalaryAdvanceScreen::settled);
    outer->addWidget(m_pages.stack, 1);

    // The permission is read once, while the page is built; a later change does not add or remove
    // the button on an open page.
    if (m_context.auth().hasPermission(SalaryAdvanceService::kManage)) {
        auto* grant = new QPushButton(QStringLiteral("＋ Grant Advance"), this);
        grant->setObjectName(QStringLiteral("grantAdvance"));
        theme::setRole(grant, Role::pillAction, tone::indigo);
        connect(grant, &QPushButton::clicked, this, &SalaryAdvanceScreen::grantAdvance);
        outer->addWidget(grant, 0, Qt::AlignRight);
    }
    // Called last so that the pane's settled signal and the retry button are already connected
    // when the first load runs.
    load();
}

QString SalaryAdvanceScreen::bodyState() const { return m_pages.pageName(); }

void SalaryAdvanceScreen::load() {
    SalaryAdvanceService* service = &m_context.staff().advances();
    // rebuild() only adds cards, so without this a reload would show the old ones next to the new.
    m_pages.clearCards();
    // The fetching function holds the service pointer and a copy of the id rather than this, so it
    // touches no member of the page; only the result handler does. That handler returns whether
    // there is at least one advance to show.
    m_pages.stack->load([service, id = m_staff.staffId] { return service->getAdvancesForStaff(id); },
                        [this](std::vector<SalaryAdvance> advances) {
                            m_advances = std::move(advances);
                            rebuild();
                            return !m_advances.empty();
                        });
}

void SalaryAdvanceScreen::rebuild() {
    for (const SalaryAdvance& a : m_advances) {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("advanceCard"));
        theme::setRole(card, Role::card);
        auto* c = new QVBoxLayout(card);
        auto* top = new QHBoxLayout;
        auto* amount = label(staff_texts::money(a.advanceAmount), card, "amount");
        theme::setRole(amount, Role::amount);
        top->addWidget(amount, 1);
        // Any status other than "active" or "closed" falls through to the danger tone, so a new
        // status shows up in it until it is given its own case.
        const QColor colour = a.status == QStringLiteral("active")   ? tone::warning
                              : a.status == QStringLiteral("closed") ? tone::success
                                                                     : tone::danger;
        top->addWidget(staff_texts::badge(a.status.toUpper(), colour, card, "status"));
        c->addLayout(top);
        if (a.purpose) c->addWidget(label(*a.purpose, card, "purpose"));
        auto* dateRow = new QHBoxLayout;
        dateRow->addWidget(label(QStringLiteral("Date: ") + staff_texts::date(a.advanceDate), card, "date"));
        dateRow->addWidget(label(a.paymentMode.toUpper(), card, "mode"));
        dateRow->addStretch(1);
        c->addLayout(dateRow);
        c->addWidget(label(QStringLiteral("EMI Recovery"), card));
        auto* progress = new QProgressBar(card);
        progress->setObjectName(QStringLiteral("progress"));
        progress->setRange(0, 1000);
        progress->setTextVisible(false);
        // A total below 1 gives an empty bar instead of a division by zero, and the clamp keeps
        // the bar full when more instalments are paid than planned. On the scale of 1000, 2 of 3
        // paid gives 666.
        const double share = a.totalEMIs < 1 ? 0.0 : std::clamp(double(a.paidEMIs) / double(a.totalEMIs), 0.0, 1.0);
        progress->setValue(int(share * 1000));
        c->addWidget(progress);
        // The text shows the counts as stored, without the clamp used for the bar.
        c->addWidget(label(QStringLiteral("%1/%2 EMIs paid · ").arg(a.paidEMIs).arg(a.totalEMIs) +
                               staff_texts::money(a.balanceAmount) + QStringLiteral(" balance"),
                           card, "emis"));
        m_pages.addCard(card);
    }
}

// When the user backs out nothing is sent, nothing is reloaded and settled is not emitted.
void SalaryAdvanceScreen::grantAdvance() {
    const auto answer = m_asker(this, m_staff.name, m_context.clock().now());
    if (!answer) return;
    SalaryAdvanceService* service = &m_context.staff().advances();
    runAsync(this,
             [service, id = m_staff.staffId, name = m_staff.name, a = *answer] {
                 return service->createAdvance(id, name, a.amount, a.emis, a.date, a.mode, a.purpose);
             },
             [this](AsyncResult<SalaryAdvance> result) {
                 // No load follows a failure, so settled has to be emitted here; after a success
                 // it comes from the pane once the reload ends. The cards already on the page stay
                 // as they are.
                 if (!result.ok()) {
                     SnackBar::showError(this, QStringLiteral("Error: ") + result.message());
                     Q_EMIT settled();
                     return;
                 }
                 load();
             });
}
