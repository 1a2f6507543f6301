#include "screens/session/code_screen.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/session_services.h"
#include "services/session/account_service.h"
#include "widgets/app_theme.h"
#include "widgets/busy_button.h"
#include "widgets/glyph_icon.h"
#include "widgets/otp_code_step.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

using namespace sign_in_form;

CodeScreen::CodeScreen(AppContext& context, const Texts& texts, std::optional<Input> input, QWidget* parent)
    : GradientCardScreen(800, 480, 0.9, parent), m_context(context), m_accounts(&context.session().accounts()) {
    QVBoxLayout* column = cardLayout();
    QWidget* host = card();

    m_back = linkButton(QStringLiteral("Back to Login"), host);
    m_back->setIcon(glyphIcon(QStringLiteral("←"), AppTheme::primary));
    m_back->setObjectName(QStringLiteral("backToLogin"));
    connect(m_back, &QPushButton::clicked, this, &CodeScreen::goBack);
    column->addWidget(m_back, 0, Qt::AlignLeft);

    auto* icon =
        text(texts.iconGlyph, Role::symbol, host);
    theme::setRole(icon, Role::symbol, tone::primary);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(title(texts.title, host));
    m_line = muted(texts.lineBeforeSend, host);
    m_line->setObjectName(QStringLiteral("codeScreenLine"));
    column->addWidget(m_line);
    column->addSpacing(12);

    if (input) {
        column->addWidget(caption(input->label, host));
        m_input = field(QStringLiteral("codeScreenInput"), input->iconGlyph, host);
        m_input->setPlaceholderText(input->hint);
        column->addWidget(m_input);
        m_inputError = fieldError(host);
        column->addWidget(m_inputError);
        column->addSpacing(8);
    }

    m_send = new BusyButton(texts.sendButton, host);
    m_send->setObjectName(QStringLiteral("sendCodeButton"));
    makeMainButton(m_send);
    connect(m_send, &QPushButton::clicked, this, &CodeScreen::sendCode);
    column->addWidget(m_send);

    m_step = new OtpCodeStep(texts.verifyButton, host);
    m_step->hide();
    connect(m_step, &OtpCodeStep::verifyRequested, this, &CodeScreen::verifyCode);
    connect(m_step, &OtpCodeStep::resendRequested, this, &CodeScreen::sendCode);
    column->addWidget(m_step);
    column->addStretch();
}

QString CodeScreen::lineAfterSend(const QString& maskedEmail) const {
    return QStringLiteral("Enter the 6-digit code sent to ") + maskedEmail;
}

void CodeScreen::goBack() {
    AppRouter* r = router();
    if (!r) return;
    if (!r->maybePop()) r->go(QStringLiteral("/login"));
}

void CodeScreen::setSending(bool sending) {
    m_sending = sending;
    m_send->setBusy(sending);
    m_step->setSending(sending);
}

void CodeScreen::setVerifying(bool verifying) {
    m_verifying = verifying;
    m_step->setVerifying(verifying);
}

void CodeScreen::sendCode() {
    if (m_sending) return;
    // The field is fixed once a code went out; a resend asks for the same address again.
    if (m_input && !m_codeSent && !showFieldError(m_inputError, validateInput(m_input->text()))) return;
    setSending(true);
    AccountService* accounts = m_accounts;
    auto request = codeRequest();
    runAsync(
        this, [accounts, request] { return request(*accounts); },
        [this](AsyncResult<OtpSendResult> result) {
            if (!stillShown()) return;
            setSending(false);
            if (!result.ok()) {
                SnackBar::showError(this, result.message());
                return;
            }
            m_sessionId = result.value->sessionId;
            m_maskedEmail = result.value->maskedEmail;
            enterCodeStep();
            m_step->startCountdown();
            QTimer::singleShot(100, this, [this] {
                if (stillShown()) m_step->focusFirst();
            });
        });
}

void CodeScreen::enterCodeStep() {
    m_codeSent = true;
    m_line->setText(lineAfterSend(m_maskedEmail.value_or(QString())));
    m_send->hide();
    m_step->show();
    if (m_input) {
        m_input->setEnabled(false);
        m_input->addAction(glyphIcon(QStringLiteral("🔒"), tone::inkMuted), QLineEdit::TrailingPosition);
        m_inputError->hide();
    }
}

void CodeScreen::verifyCode() {
    if (m_verifying || !m_sessionId) return;
    const QString code = m_step->code();
    if (code.size() != OtpCodeStep::kLength) {
        SnackBar::show(this, QStringLiteral("Please enter the complete 6-digit code"), SnackBar::Kind::warning, 4000);
        return;
    }
    setVerifying(true);
    AccountService* accounts = m_accounts;
    const QString sessionId = *m_sessionId;
    auto after = afterRightCode();
    runAsync(
        this,
        [accounts, code, sessionId, after] {
            OtpVerifyResult result = accounts->verifyOtp(code, sessionId);
            if (result.verified && after) after(*accounts, result);
            return result;
        },
        [this](AsyncResult<OtpVerifyResult> result) {
            if (!stillShown()) return;
            setVerifying(false);
            if (!result.ok()) {
                SnackBar::showError(this, result.message());
                m_step->clearCode();
                return;
            }
            if (result.value->verified) onRightCode(*result.value);
        });
}
