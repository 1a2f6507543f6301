/*
 * Asks the account service for a one-time code, takes the code from the user and acts on a right
 * one. CodeScreen holds the whole flow: sendCode stores the session id that verifyCode later
 * needs, and enterCodeStep swaps the send button for the code boxes. The three screens below
 * supply the differences: the request, an optional follow-up on the worker, and where to go
 * afterwards. Service calls run on a worker and their results come back to the screen, which drops
 * them if it is no longer shown.
 */
#include "screens/session/code_screen.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/session_services.h"
#include "screens/session/session_routes.h"
#include "services/session/account_service.h"
#include "widgets/app_theme.h"
#include "widgets/busy_button.h"
#include "widgets/form_block.h"
#include "widgets/glyph_icon.h"
#include "screens/session/otp_code_step.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

using namespace sign_in_form;

namespace {
// The one key under which the input is added to the field block and its errors are set or cleared.
const QString kInputKey = QStringLiteral("input");
} // namespace

// The layout covers both stages of the flow, with the code step hidden until a code has gone out.
// The account service is kept as a plain pointer that workers use too, so it must outlive their
// jobs.
CodeScreen::CodeScreen(AppContext& context, const Texts& texts, std::optional<Input> input, QWidget* parent)
    : GradientCardScreen(800, 480, 0.9, parent), m_context(context), m_accounts(&context.session().accounts()) {
    QVBoxLayout* column = cardLayout();
    QWidget* host = card();

    QPushButton* back = linkButton(QStringLiteral("Back to Login"), host);
    back->setIcon(glyphIcon(QStringLiteral("←"), AppTheme::primary));
    back->setObjectName(QStringLiteral("backToLogin"));
    connect(back, &QPushButton::clicked, this, &CodeScreen::goBack);
    column->addWidget(back, 0, Qt::AlignLeft);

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

    // A screen whose account is already known passes no input; sendCode and enterCodeStep test
    // m_input for that case.
    if (input) {
        m_fields = fieldBlock(QStringLiteral("codeScreenFields"), host);
        m_input = field(QStringLiteral("codeScreenInput"), input->iconGlyph, m_fields);
        m_input->setPlaceholderText(input->hint);
        m_fields->add({kInputKey, input->label, m_input});
        column->addWidget(m_fields);
        column->addSpacing(8);
    }

    m_send = new BusyButton(texts.sendButton, host);
    m_send->setObjectName(QStringLiteral("sendCodeButton"));
    makeMainButton(m_send);
    connect(m_send, &QPushButton::clicked, this, &CodeScreen::sendCode);
    column->addWidget(m_send);

    m_step = new OtpCodeStep(texts.verifyButton, host);
    m_step->setObjectName(QStringLiteral("codeStep"));
    m_step->hide();
    connect(m_step, &OtpCodeStep::verifyRequested, this, &CodeScreen::verifyCode);
    // A resend takes the same path as the first send, so it gets a new session id and restarts the
    // countdown.
    connect(m_step, &OtpCodeStep::resendRequested, this, &CodeScreen::sendCode);
    column->addWidget(m_step);
    column->addStretch();
}

QString CodeScreen::lineAfterSend(const QString& maskedEmail) const {
    return QStringLiteral("Enter the 6-digit code sent to ") + maskedEmail;
}

// Returns to the screen before this one, or to the login when there is none to go back to.
void CodeScreen::goBack() {
    AppRouter* r = router();
    if (!r) return;
    if (!r->maybePop()) r->go(QStringLiteral("/login"));
}

// Sets the button and the code step together, since the first send comes from one and a resend
// from the other.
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
    // A second click while a request is under way must not ask for another code.
    if (m_sending) return;
    // The field is fixed once a code went out; a resend asks for the same address again.
    if (m_input && !m_codeSent) {
        m_fields->setError(kInputKey, validateInput(m_input->text()));
        if (m_fields->hasErrors()) return;
    }
    setSending(true);
    AccountService* accounts = m_accounts;
    // Called here, on the GUI thread, because the request reads the input field. What it returns
    // carries its own copy of the text and can run on the worker.
    auto request = codeRequest();
    runAsync(
        this, [accounts, request] { return request(*accounts); },
        [this](AsyncResult<OtpSendResult> result) {
            // The user may have left while the request ran; then nothing on the screen is touched.
            if (!stillShown()) return;
            setSending(false);
            // A failed resend returns before the session id is replaced, so the code sent earlier
            // can still be checked against its own session.
            if (!result.ok()) {
                SnackBar::showError(this, result.message());
                return;
            }
            // From here on verifyCode checks against this session, the one of the latest code.
            m_sessionId = result.value->sessionId;
            m_maskedEmail = result.value->maskedEmail;
            enterCodeStep();
            m_step->startCountdown();
            // Waits 100 ms after the step is shown before giving it the focus, and asks again
            // whether the screen is shown, as it may have been left meanwhile.
            QTimer::singleShot(100, this, [this] {
                if (stillShown()) m_step->focusFirst();
            });
        });
}

void CodeScreen::enterCodeStep() {
    m_codeSent = true;
    // Without a masked address the line ends after its fixed words.
    m_line->setText(lineAfterSend(m_maskedEmail.value_or(QString())));
    m_send->hide();
    m_step->show();
    if (m_input) {
        // Locked so that the text keeps matching the address or ID the code was asked for; a
        // resend and the step after a right code read it again.
        m_input->setEnabled(false);
        m_input->addAction(glyphIcon(QStringLiteral("🔒"), tone::inkMuted), QLineEdit::TrailingPosition);
        m_fields->setError(kInputKey, QString());
    }
}

void CodeScreen::verifyCode() {
    // There is no session until a send has succeeded, and a check already running must not be
    // started twice.
    if (m_verifying || !m_sessionId) return;
    const QString code = m_step->code();
    // An incomplete code is turned down here, without a call to the service.
    if (code.size() != OtpCodeStep::kLength) {
        SnackBar::show(this, QStringLiteral("Please enter the complete 6-digit code"), SnackBar::Kind::warning, 4000);
        return;
    }
    setVerifying(true);
    AccountService* accounts = m_accounts;
    const QString sessionId = *m_sessionId;
    // Fetched before the worker starts. It may be empty, which means that a right code needs no
    // further call.
    auto after = afterRightCode();
    runAsync(
        this,
        [accounts, code, sessionId, after] {
            // Check and follow-up are one job: the follow-up runs only for a verified code, and if
            // it fails the whole result counts as failed, so onRightCode is not reached.
            OtpVerifyResult result = accounts->verifyOtp(code, sessionId);
            if (result.verified && after) after(*accounts, result);
            return result;
        },
        [this](AsyncResult<OtpVerifyResult> result) {
            if (!stillShown()) return;
            setVerifying(false);
            if (!result.ok()) {
                SnackBar::showError(this, result.message());
                // Emptied after a failure so that the next attempt starts with blank boxes.
                m_step->clearCode();
                return;
            }
            // Runs back on the GUI thread, where the screens may show messages and change the
            // route.
            if (result.value->verified) onRightCode(*result.value);
        });
}

// The first step of a registration: the address proven here is handed on to the form.
EmailVerificationScreen::EmailVerificationScreen(AppContext& context, QWidget* parent)
    : CodeScreen(context,
                 Texts{QStringLiteral("✉"), QStringLiteral("Verify Your Email"),
                       QStringLiteral("Enter your shop email address to receive a verification code."),
                       QStringLiteral("Send Verification Code"), QStringLiteral("Verify & Continue")},
                 Input{QStringLiteral("Shop Email Address"), QString(), QStringLiteral("✉")}, parent) {
    setObjectName(QStringLiteral("EmailVerificationScreen"));
    // The hint guides input methods such as on-screen keyboards; the text itself is still
    // validated in sendCode.
    inputField()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
}

QString EmailVerificationScreen::emailProblem(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("Email is required");
    if (!pattern.match(trimmed).hasMatch()) return QStringLiteral("Enter a valid email address");
    return QString();
}

std::function<OtpSendResult(AccountService&)> EmailVerificationScreen::codeRequest() const {
    // Trimmed just as in emailProblem, so the address sent is the one that was checked.
    const QString email = inputField()->text().trimmed();
    return [email](AccountService& accounts) { return accounts.requestOtp(OtpPurpose::registration, email); };
}

// The input has been locked since the code went out, so its text is still the verified address.
// The token goes along with it as proof for the registration.
void EmailVerificationScreen::onRightCode(const OtpVerifyResult& result) {
    // Replaced, so that going back from the form does not return here.
    if (AppRouter* r = router())
        r->replace(RouteTarget(kRegisterRoute, RegistrationExtra{inputField()->text().trimmed(), result.token}));
}

ForgotPasswordScreen::ForgotPasswordScreen(AppContext& context, QWidget* parent)
    : CodeScreen(context,
                 Texts{QStringLiteral("🔐"), QStringLiteral("Forgot Password?"),
                       QStringLiteral("Enter your User ID (e.g. ADM123456). The reset code will be sent to your "
                                      "shop's registered email address."),
                       QStringLiteral("Send Reset Code"), QStringLiteral("Verify Code")},
                 Input{QStringLiteral("User ID"), QStringLiteral("e.g. ADM123456"), QStringLiteral("🪪")}, parent) {
    setObjectName(QStringLiteral("ForgotPasswordScreen"));
    inputField()->setInputMethodHints(Qt::ImhUppercaseOnly);
}

// Three letters, then six letters or digits. The text is put in capitals for the test, so
// "adm123456" passes while "AD1234567" fails on its third character.
QString ForgotPasswordScreen::userIdProblem(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Z]{3}[A-Z0-9]{6}$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("Please enter your User ID");
    if (!pattern.match(trimmed.toUpper()).hasMatch())
        return QStringLiteral("User ID must be 9 characters (e.g. ADM123456)");
    return QString();
}

// Puts the ID in capitals as the check does, so an ID typed in small letters is sent in the form
// that was accepted. No email is given, only the ID.
std::function<OtpSendResult(AccountService&)> ForgotPasswordScreen::codeRequest() const {
    const QString credential = inputField()->text().trimmed().toUpper();
    return [credential](AccountService& accounts) {
        return accounts.requestOtp(OtpPurpose::passwordReset, std::nullopt, credential);
    };
}

QString ForgotPasswordScreen::lineAfterSend(const QString& maskedEmail) const {
    return QStringLiteral("A reset code was sent to the shop's registered email:\n") + maskedEmail;
}

// Replaces this screen, so going back from the new password does not lead to a code already used.
// The token is all the next screen receives.
void ForgotPasswordScreen::onRightCode(const OtpVerifyResult& result) {
    if (AppRouter* r = router()) r->replace(RouteTarget(kResetPasswordRoute, ResetExtra{result.token}));
}

// For an account whose name the sign-in already has: with no input there is nothing to validate,
// and the first click sends the code.
VerifyExistingEmailScreen::VerifyExistingEmailScreen(AppContext& context, QString username, QWidget* parent)
    : CodeScreen(context,
                 Texts{QStringLiteral("✉"), QStringLiteral("Verify Your Email"),
                       QStringLiteral("Your account requires email verification. An OTP will be sent to your shop's "
                                      "registered email address."),
                       QStringLiteral("Send Verification Code"), QStringLiteral("Verify & Continue")},
                 std::nullopt, parent),
      m_username(std::move(username)) {
    setObjectName(QStringLiteral("VerifyExistingEmailScreen"));
}

std::function<OtpSendResult(AccountService&)> VerifyExistingEmailScreen::codeRequest() const {
    // The name as the sign-in gave it: the cloud knows the account by it.
    const QString credential = m_username;
    return [credential](AccountService& accounts) {
        return accounts.requestOtp(OtpPurpose::emailVerification, std::nullopt, credential);
    };
}

// Runs on the worker right after the check and uses only its arguments, never the screen. The
// token from the check is what confirms the email.
std::function<void(AccountService&, const OtpVerifyResult&)> VerifyExistingEmailScreen::afterRightCode() const {
    return [](AccountService& accounts, const OtpVerifyResult& result) { accounts.verifyEmail(result.token); };
}

// Reached only once verifyEmail has gone through as well. No token is passed on, as the user now
// signs in the usual way.
void VerifyExistingEmailScreen::onRightCode(const OtpVerifyResult&) {
    SnackBar::show(this, QStringLiteral("Email verified! You can now log in."), SnackBar::Kind::success, 4000);
    if (AppRouter* r = router()) r->go(QStringLiteral("/login"));
}

// Goes straight to the login and, unlike the base, does not first try to return to the screen
// before.
void VerifyExistingEmailScreen::goBack() {
    if (AppRouter* r = router()) r->go(QStringLiteral("/login"));
}
