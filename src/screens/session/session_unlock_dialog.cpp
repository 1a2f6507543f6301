/*
 * Runs the unlock of an account that is signed in elsewhere, as a dialog with two stacked cards.
 * The info card describes the other session, and requestUnlock asks for a code; its success stores
 * the session id and moves to the code card. There confirmUnlock signs in with the code and that
 * id, and either ends the dialog with a result, stays for another try, or returns to the info
 * card. Both calls run through runAsync and work on copies, while m_busy keeps a second one from
 * starting and m_closed drops results that come after the dialog has ended. Stage, busy state and
 * error are changed through setStage, setBusy and setError, which keep both cards in step.
 */
#include "screens/session/session_unlock_dialog.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVariantAnimation>

#include "utils/system_time.h"
#include "widgets/app_theme.h"
#include "widgets/busy_button.h"
#include "widgets/error_banner.h"
#include "widgets/glyph_icon.h"
#include "screens/session/otp_boxes.h"
#include "widgets/plain_label.h"
#include "widgets/run_async.h"
#include "widgets/stat_tile.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

QPushButton* textButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could press one
    // of these, such as Cancel or Back.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A coloured header of a stage: its icon in a circle, an optional chip, the title and a line.
QFrame* stageHeader(const QColor& colour, QLabel* icon, const QString& chip, const QString& title, QLabel* line,
                    QWidget* parent) {
    auto* header = new QFrame(parent);
    header->setObjectName(QStringLiteral("stageHeader"));
    theme::setRole(header, Role::cardHead, colour);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(20, 20, 20, 18);
    column->setSpacing(6);
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(52, 52);
    theme::setRole(icon, Role::veilDisc);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    if (!chip.isEmpty()) {
        auto* chipLabel = plainLabel(chip, header, Role::bannerChip);
        column->addWidget(chipLabel, 0, Qt::AlignHCenter);
    }
    column->addWidget(plainLabel(title, header, Role::title), 0, Qt::AlignHCenter);
    // The line is the caller's own label, so its text can change after the header is built, as
    // refreshOtpHeader does on the code card. It wraps because a device name or an address may be
    // long.
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    return header;
}

// A stage's main button in `colour`, its glyph before the text and `busyText` while it works.
BusyButton* mainButton(const QString& text, const QString& busyText, const QString& glyph, const QColor& colour,
                       QWidget* parent) {
    auto* button = new BusyButton(text, parent);
    button->setBusyText(busyText);
    button->setIdleIcon(glyphIcon(glyph, tone::surface));
    button->setMinimumHeight(44);
    theme::setRole(button, Role::primaryAction, colour);
    return button;
}

// The text of a failed code request, as the user reads it: without a leading "Exception: ".
QString failureText(const std::exception_ptr& error) {
    // Rethrowing is how the type behind the pointer is found, so `error` must hold an exception:
    // rethrowing a null one is undefined. The handlers are tried from top to bottom, so the
    // specific types have to stay above std::exception.
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const HttpFailure&) {
        text = asyncErrorMessage(error);
    } catch (const AppException& e) {
        text = e.message();
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = asyncErrorMessage(error);
    }
    // 11 is the length of "Exception: ". "Exception: No network" becomes "No network"; a text
    // without the words stays as it is, and only the first match is removed.
    const qsizetype at = text.indexOf(QLatin1String("Exception: "));
    if (at >= 0) text.remove(at, 11);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------------

SessionUnlockDialog::SessionUnlockDialog(AuthService& auth, const SystemTime& time, LoginResult conflict,
                                         QString identifier, QString password, QWidget* parent)
    : QDialog(parent), m_auth(auth), m_time(time), m_conflict(std::move(conflict)), m_identifier(std::move(identifier)),
      m_password(std::move(password)) {
    setModal(true);
    setWindowTitle(QStringLiteral("Already Signed In"));
    setObjectName(QStringLiteral("sessionUnlockDialog"));
    // The dialog itself is see-through: only its rounded stage cards show over the scrim.
    setStyleSheet(QStringLiteral("#sessionUnlockDialog { background: transparent; }"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stageHolder = new QWidget(this);
    outer->addWidget(m_stageHolder);
    auto* holderLayout = new QVBoxLayout(m_stageHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    // The stack sits in a widget of its own inside the holder, so the animation can push a whole
    // stage down through the holder's top margin without touching the cards' layouts.
    auto* stack = new QWidget(m_stageHolder);
    holderLayout->addWidget(stack);
    m_stages = new QStackedLayout(stack);
    // Both cards are built before anything below uses them: codeField() needs m_boxes, and
    // setStage() writes to the header line, the two banners and the boxes.
    m_infoCard = buildInfoCard();
    m_otpCard = buildOtpCard();
    m_stages->addWidget(m_infoCard);
    m_stages->addWidget(m_otpCard);

    // A stage comes in by fading in while it slides up from a twentieth of its height below.
    m_stageAnimation = new QVariantAnimation(this);
    m_stageAnimation->setDuration(260);
    m_stageAnimation->setEasingCurve(QEasingCurve::OutCubic);
    m_stageAnimation->setStartValue(0.0);
    m_stageAnimation->setEndValue(1.0);
    // For a card 400 high the top margin starts at 1.0 * 0.05 * 400 = 20, is 10 at t = 0.5 and
    // ends at 0, while the opacity goes from 0 to 1. The last step must reach t = 1, or the card
    // would stay dimmed and shifted.
    connect(m_stageAnimation, &QVariantAnimation::valueChanged, this, [this, holderLayout](const QVariant& value) {
        const double t = value.toDouble();
        QWidget* shown = m_stages->currentWidget();
        if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(shown->graphicsEffect())) fade->setOpacity(t);
        holderLayout->setContentsMargins(0, int((1.0 - t) * 0.05 * shown->height()), 0, 0);
    });
    // A graphics effect belongs to one widget, so each card gets its own. The opacity is set to
    // full because the effect's default is translucent and the first stage is shown without the
    // animation.
    for (QWidget* c : {m_infoCard, m_otpCard}) {
        auto* fade = new QGraphicsOpacityEffect(c);
        fade->setOpacity(1.0);
        c->setGraphicsEffect(fade);
    }

    // Escape also works while a request is running, when the Cancel button is disabled; the result
    // that arrives later is then dropped because of m_closed.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QDialog::reject, Qt::WindowShortcut);
    // Return and the keypad's Enter are different keys in Qt. The widget context limits both to
    // the code field, so they do nothing on the info card.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        new QShortcut(QKeySequence(key), codeField(), this, [this] {
            if (!m_busy) confirmUnlock();
        }, Qt::WidgetShortcut);
    }
    setStage(UnlockStage::info);
}

SessionUnlockDialog::~SessionUnlockDialog() = default;


// QDialog's accept() and reject() both end here, so one flag covers every way out. It is set
// before the base call, which emits the finishing signals, and is not reset: a dialog object
// serves for one showing.
void SessionUnlockDialog::done(int code) {
    m_closed = true;
    QDialog::done(code);
}

// Valid only after buildOtpCard() has made the boxes.
QLineEdit* SessionUnlockDialog::codeField() const { return m_boxes->field(); }

// The width is taken on showing, from the window behind the dialog as it is at that moment.
// Without a parent there is nothing to measure and the layout's own width stands.
void SessionUnlockDialog::showEvent(QShowEvent* event) {
    QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    if (host) setFixedWidth(widthFor(host->width()));
    QDialog::showEvent(event);
}

QFrame* SessionUnlockDialog::card(const QString& stageName) {
    auto* frame = new QFrame(this);
    frame->setObjectName(stageName);
    theme::setRole(frame, Role::floatingCard);
    return frame;
}

// Everything here about the other session is read once from m_conflict, which is const, so the
// card needs no refresh later; only its banner and buttons change.
QWidget* SessionUnlockDialog::buildInfoCard() {
    QFrame* frame = card(QStringLiteral("info"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(12);

    const std::optional<QString>& name = m_conflict.conflictDeviceName;
    auto* sign = new QLabel(glyphOf(osIcon(m_conflict.conflictDeviceOs)), frame);
    auto* headerLine = new QLabel(name ? QStringLiteral("Your account is active on ") + *name
                                       : QStringLiteral("Your account is active on another device"),
                                  frame);
    headerLine->setObjectName(QStringLiteral("unlockHeaderLine"));
    // By default a QLabel guesses whether its text is markup. A device name is arbitrary text, so
    // it is shown literally.
    headerLine->setTextFormat(Qt::PlainText);
    column->addWidget(stageHeader(tone::warning, sign, QStringLiteral("SESSION ACTIVE"),
                                  QStringLiteral("Already Signed In"), headerLine, frame));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(18, 0, 18, 0);
    body->setSpacing(12);
    column->addLayout(body);

    body->addWidget(buildDeviceTile(frame));
    body->addLayout(buildSessionTiles(frame));

    auto* note = new QFrame(frame);
    note->setObjectName(QStringLiteral("unlockNote"));
    theme::setRole(note, Role::panel, tone::accentTint);
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(10, 8, 10, 8);
    noteRow->addWidget(plainLabel(QStringLiteral("✉"), note, Role::mark, tone::accent), 0,
                       Qt::AlignTop);
    auto* noteText =
        plainLabel(QStringLiteral("An unlock code will be sent to your shop's registered email. Enter it on "
                                  "the next screen to sign in here."),
                   note, Role::caption, tone::primary);
    noteText->setWordWrap(true);
    noteRow->addWidget(noteText, 1);
    body->addWidget(note);

    m_infoError = new ErrorBanner(frame);
    m_infoError->hide();
    body->addWidget(m_infoError);

    m_send = mainButton(QStringLiteral("Send Unlock Code"), QStringLiteral("Sending Code..."), QStringLiteral("➤"),
                        tone::warning, frame);
    m_send->setObjectName(QStringLiteral("sendUnlockCode"));
    connect(m_send, &QPushButton::clicked, this, &SessionUnlockDialog::requestUnlock);
    body->addWidget(m_send);

    m_cancel = textButton(QStringLiteral("Cancel"), frame);
    m_cancel->setObjectName(QStringLiteral("cancelUnlock"));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    body->addWidget(m_cancel, 0, Qt::AlignHCenter);
    return frame;
}

// Which device holds the session: its name (on one line), its model when that says more, and its
// operating system. Hidden when the cloud named neither.
QFrame* SessionUnlockDialog::buildDeviceTile(QWidget* parent) {
    const std::optional<QString>& name = m_conflict.conflictDeviceName;
    const std::optional<QString>& os = m_conflict.conflictDeviceOs;
    const std::optional<QString>& model = m_conflict.conflictDeviceModel;
    auto* tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("deviceTile"));
    theme::setRole(tile, Role::panel, tone::warningTint);
    auto* tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(12, 10, 12, 10);
    tileRow->addWidget(plainLabel(glyphOf(osIcon(os)), tile, Role::mark));
    auto* tileText = new QVBoxLayout;
    tileText->setSpacing(2);
    QLabel* nameLine = plainLabel(QString(), tile, Role::strong);
    nameLine->setObjectName(QStringLiteral("deviceName"));
    QLabel* modelLine = plainLabel(QString(), tile, Role::caption);
    modelLine->setObjectName(QStringLiteral("deviceModel"));
    QLabel* osLine = plainLabel(QString(), tile, Role::caption);
    osLine->setObjectName(QStringLiteral("deviceOs"));
    tileText->addWidget(nameLine);
    tileText->addWidget(modelLine);
    tileText->addWidget(osLine);
    tileRow->addLayout(tileText, 1);
    // Of the widest dialog's 480, the card's side margins take 36 and the tile's 24, which leaves
    // 420 for the mark, the gap and the 340 of text.
    if (name) {
        // One line; the widest a name may be shown is the tile's text column in the widest dialog.
        nameLine->setText(QFontMetrics(nameLine->font()).elidedText(*name, Qt::ElideRight, 340));
        // The line may be cut, so the tooltip carries the whole name.
        nameLine->setToolTip(*name);
    }
    nameLine->setVisible(name.has_value());
    // The optionals are compared as they are: a model equal to the name is hidden, while a model
    // without any name counts as different and is shown.
    modelLine->setVisible(model && model != name);
    if (model) modelLine->setText(*model);
    osLine->setVisible(os.has_value());
    if (os) osLine->setText(QStringLiteral("• ") + *os);
    // A model alone does not bring up the tile; it takes a name or an operating system.
    tile->setVisible(name || os);
    return tile;
}

// The role, the last cloud sync and the last sign of life of the session, side by side.
QLayout* SessionUnlockDialog::buildSessionTiles(QWidget* parent) {
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    auto* roleTile = new StatTile(QStringLiteral("Role"), parent);
    auto* syncTile = new StatTile(QStringLiteral("Last Sync"), parent);
    auto* onlineTile = new StatTile(QStringLiteral("Last Online"), parent);
    roleTile->setObjectName(QStringLiteral("roleTile"));
    syncTile->setObjectName(QStringLiteral("syncTile"));
    onlineTile->setObjectName(QStringLiteral("onlineTile"));
    // Read once, so that both ages are measured against the same moment.
    const QDateTime now = m_time.now();
    roleTile->setContent(QStringLiteral("★"), tone::primary, roleLabel(m_conflict.role), tone::primary);
    // The role decides the words when no sync time is known: a manager's session reads "Never
    // synced", a cashier's "No record". A known time is shown as an age whatever the role.
    const bool synced = isCloudSynced(m_conflict.role);
    QString lastSync;
    if (m_conflict.lastCloudSyncedAt)
        lastSync = timeAgo(m_conflict.lastCloudSyncedAt, now);
    else
        lastSync = synced ? QStringLiteral("Never synced") : QStringLiteral("No record");
    // The colour follows the time alone and the glyph the role alone, so a cashier's session
    // without a time has the arrows in the danger colour.
    const QColor syncColour = m_conflict.lastCloudSyncedAt ? tone::success : tone::danger;
    syncTile->setContent(synced ? QStringLiteral("☁✓") : QStringLiteral("⇅"), syncColour, lastSync, syncColour);
    onlineTile->setContent(QStringLiteral("≋"), tone::inkMuted, timeAgo(m_conflict.sessionLastSeenAt, now),
                           tone::inkMuted);
    for (StatTile* tile : {roleTile, syncTile, onlineTile}) tiles->addWidget(tile, 1);
    return tiles;
}

QWidget* SessionUnlockDialog::buildOtpCard() {
    QFrame* frame = card(QStringLiteral("otp"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(14);
    m_otpHeaderLine = new QLabel(frame);
    m_otpHeaderLine->setObjectName(QStringLiteral("otpHeaderLine"));
    m_otpHeaderLine->setTextFormat(Qt::PlainText);
    column->addWidget(stageHeader(tone::accent, new QLabel(QStringLiteral("⚷"), frame), QString(),
                                  QStringLiteral("Enter Unlock Code"), m_otpHeaderLine, frame));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(18, 0, 18, 0);
    body->setSpacing(12);
    column->addLayout(body);

    m_boxes = new OtpBoxes(frame);
    m_boxes->setObjectName(QStringLiteral("codeBoxes"));
    m_boxes->field()->setObjectName(QStringLiteral("unlockCodeField"));
    // An error is about the code as it was sent, so the first change to the digits removes it.
    // Code that clears the field must therefore do so before it sets a new message.
    connect(m_boxes, &OtpBoxes::codeChanged, this, [this] {
        if (m_error) setError(std::nullopt);
    });
    body->addWidget(m_boxes);

    m_otpError = new ErrorBanner(frame);
    m_otpError->hide();
    body->addWidget(m_otpError);

    auto* resendRow = new QHBoxLayout;
    resendRow->setSpacing(0);
    resendRow->addStretch();
    m_resendPrompt = plainLabel(QStringLiteral("Didn't receive the code?  "), frame, Role::faint);
    resendRow->addWidget(m_resendPrompt);
    m_resend = textButton(QStringLiteral("Resend"), frame);
    m_resend->setObjectName(QStringLiteral("resendCode"));
    // Its words grey out while a new code cannot be asked for yet.
    theme::setRole(m_resend, Role::linkButton);
    // A new code goes through the same request as the first one. If it fails, the stage and the
    // stored session id stay as they were, so the earlier code can still be entered.
    connect(m_resend, &QPushButton::clicked, this, [this] {
        if (!m_busy) requestUnlock();
    });
    resendRow->addWidget(m_resend);
    resendRow->addStretch();
    body->addLayout(resendRow);

    m_verify = mainButton(QStringLiteral("Verify & Sign In"), QStringLiteral("Verifying..."), QStringLiteral("⇥"),
                          tone::accent, frame);
    m_verify->setObjectName(QStringLiteral("verifyUnlock"));
    connect(m_verify, &QPushButton::clicked, this, &SessionUnlockDialog::confirmUnlock);
    body->addWidget(m_verify);

    m_back = textButton(QStringLiteral("Back"), frame);
    m_back->setObjectName(QStringLiteral("backToInfo"));
    m_back->setIcon(glyphIcon(QStringLiteral("←"), tone::inkMuted));
    connect(m_back, &QPushButton::clicked, this, &SessionUnlockDialog::backToInfo);
    body->addWidget(m_back, 0, Qt::AlignHCenter);
    // No address is known yet, so this puts in the general wording; setStage() refreshes it once a
    // code has been sent.
    refreshOtpHeader();
    return frame;
}

// A missing and an empty address are treated alike, and both read "Code sent to your email".
void SessionUnlockDialog::refreshOtpHeader() {
    m_otpHeaderLine->setText(QStringLiteral("Code sent to ") + (m_maskedEmail && !m_maskedEmail->isEmpty()
                                                                    ? *m_maskedEmail
                                                                    : QStringLiteral("your email")));
}

void SessionUnlockDialog::setStage(UnlockStage stage) {
    // Compared before m_stage is overwritten, or no change would ever be seen. A resend on the
    // code card sets the same stage again and so does not replay the animation.
    const bool changed = stage != m_stage || !m_stages->currentWidget();
    m_stage = stage;
    m_stages->setCurrentWidget(stage == UnlockStage::info ? m_infoCard : m_otpCard);
    refreshOtpHeader();
    // Applied again because setError() picks the banner by m_stage: a message that is still set
    // moves to the new stage's card.
    setError(m_error);
    // The constructor sets the first stage while the dialog is hidden, so that one appears without
    // sliding in.
    if (changed && isVisible()) {
        // Starting an animation that is already running does nothing in Qt, so it is stopped first
        // to begin again from 0.
        m_stageAnimation->stop();
        m_stageAnimation->start();
    }
}

// The working look goes to the main button of the current stage, while the buttons of both cards
// are locked together. The state depends on m_stage only when `busy` is true; false clears both
// main buttons, so it may be called before or after a stage change.
void SessionUnlockDialog::setBusy(bool busy) {
    m_busy = busy;
    m_send->setBusy(busy && m_stage == UnlockStage::info);
    m_send->setEnabled(!busy);
    m_verify->setBusy(busy && m_stage == UnlockStage::otp);
    m_verify->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_back->setEnabled(!busy);
    m_resend->setEnabled(!busy);
}

// Both banners get the text but only the current stage's one is shown, so m_stage must be right
// before this is called. No error empties and hides both and takes the mark off the boxes.
// setStage() passes m_error itself, which is harmless as a self-assignment.
void SessionUnlockDialog::setError(const std::optional<QString>& error) {
    m_error = error;
    m_infoError->setText(error.value_or(QString()));
    m_otpError->setText(error.value_or(QString()));
    m_infoError->setVisible(error && m_stage == UnlockStage::info);
    m_otpError->setVisible(error && m_stage == UnlockStage::otp);
    m_boxes->setError(error.has_value());
}

void SessionUnlockDialog::requestUnlock() {
    if (m_busy) return;
    setError(std::nullopt);
    setBusy(true);
    // The worker gets the service's address and a copy of the identifier rather than the dialog,
    // which may be gone before the call returns. The service itself must outlive the call.
    AuthService* auth = &m_auth;
    const QString identifier = m_identifier;
    runAsync(
        this, [auth, identifier] { return auth->requestSessionUnlock(identifier); },
        [this](AsyncResult<OtpSendResult> result) {
            if (m_closed) return;
            if (result.ok()) {
                // Stored before the stage changes, because setStage() writes the address into the
                // header line.
                m_sessionId = result.value->sessionId;
                m_maskedEmail = result.value->maskedEmail;
                setStage(UnlockStage::otp);
                setBusy(false);
                setError(std::nullopt);
                // Digits typed for an earlier code do not fit the new one.
                codeField()->clear();
                // The focus is set from the event loop, after the stage change has been worked
                // through. By then the dialog may have closed or gone back, so both are checked
                // again; the timer is dropped if the dialog is destroyed.
                QTimer::singleShot(0, this, [this] {
                    if (!m_closed && m_stage == UnlockStage::otp) codeField()->setFocus(Qt::OtherFocusReason);
                });
                return;
            }
            const QString text = failureText(result.error);
            qDebug().noquote() << "SessionUnlockDialog: unlock code not sent:" << text;
            setError(text);
            setBusy(false);
        });
}

void SessionUnlockDialog::confirmUnlock() {
    // Without a session id no code has been requested, or the last one was given up, and there is
    // nothing to confirm.
    if (m_busy || !m_sessionId) return;
    const QString code = codeField()->text().trimmed();
    // A code that is too short is turned down here, without a call to the service and with the
    // digits left in place.
    if (code.size() < OtpBoxes::kLength) {
        setError(QStringLiteral("Please enter the full 6-digit code."));
        return;
    }
    setError(std::nullopt);
    setBusy(true);
    AuthService* auth = &m_auth;
    const QString password = m_password;
    const QString identifier = m_identifier;
    const QString sessionId = *m_sessionId;
    // Copied for the worker, since the hook has to run even if the dialog has closed meanwhile. It
    // may be empty, which is tested before the call.
    AfterSignIn after = m_afterSignIn;
    runAsync(
        this,
        [auth, password, code, sessionId, identifier, after] {
            // The four arguments are all strings, so a wrong order would compile. The hook runs
            // only for a successful sign-in, not for one held back for the restore offer.
            LoginResult r = auth->loginWithUnlock(password, code, sessionId, identifier);
            if (r.success && after) after(r);
            return r;
        },
        [this](AsyncResult<LoginResult> outcome) {
            if (m_closed) return;
            // Done before the outcomes part, so that each path that keeps the dialog open leaves
            // its buttons usable.
            setBusy(false);
            // loginWithUnlock reports every failure in its result; a throw here is a fault of the hook.
            const LoginResult r = outcome.ok() ? *outcome.value : [&] {
                // A throw is turned into a result carrying only its message, so it passes through
                // the same branches as a reported failure.
                LoginResult failed;
                failed.message = outcome.message();
                return failed;
            }();
            // A damaged shop file: the sign-in screen asks whether to restore it.
            if (r.success || r.restoreOffered) {
                // Stored before accept(), since the caller reads signInResult() once the dialog
                // has ended. An accepted dialog does not by itself mean a successful sign-in: the
                // restore offer ends this way too.
                m_result = r;
                accept();
                return;
            }
            // Only the code was refused: the stage, the session id and the digits stay, so the
            // user can correct them and try again.
            if (r.otpFailed) {
                setError(r.message);
                return;
            }
            // Any other failure gives up this unlock, and the user starts again with a new code.
            // The address is dropped before setStage(), which then puts the general wording back
            // into the header.
            m_sessionId.reset();
            m_maskedEmail.reset();
            setStage(UnlockStage::info);
            // Cleared before the message is set, because a change of the code removes the current
            // error. The stage is already info, so the message lands on that card.
            codeField()->clear();
            setError(r.message);
        });
}

// The session id and the address are kept. That does no harm, as the code card is reached again
// only through a successful requestUnlock(), which overwrites both.
void SessionUnlockDialog::backToInfo() {
    if (m_busy) return;
    setStage(UnlockStage::info);
    setError(std::nullopt);
    codeField()->clear();
}

// ---------------------------------------------------------------------------------------------------------------------

QString SessionUnlockDialog::roleLabel(const std::optional<QString>& role) {
    // Case does not matter: "admin" and "ADMIN" both give "Admin". A missing or empty role gives
    // "User", and an unknown one is shown in capitals, "owner" as "OWNER".
    const QString upper = role.value_or(QString()).toUpper();
    if (upper == QLatin1String("ADMIN")) return QStringLiteral("Admin");
    if (upper == QLatin1String("MANAGER")) return QStringLiteral("Manager");
    if (upper == QLatin1String("CASHIER")) return QStringLiteral("Cashier");
    if (upper.isEmpty()) return QStringLiteral("User");
    return upper;
}

// A missing role counts as not synced. In this dialog the answer only picks the sync tile's glyph
// and its words when there is no time.
bool SessionUnlockDialog::isCloudSynced(const std::optional<QString>& role) {
    const QString upper = role.value_or(QString()).toUpper();
    return upper == QLatin1String("ADMIN") || upper == QLatin1String("MANAGER");
}

// Matches parts of the text, so a version number around the name does not matter. The first match
// wins: a text naming both Android and Linux gives the smartphone, because Linux is tested last.
// An unknown or empty text gives the general icon.
OsIcon SessionUnlockDialog::osIcon(const std::optional<QString>& os) {
    if (!os) return OsIcon::devices;
    const QString text = os->toLower();
    if (text.contains(QLatin1String("windows"))) return OsIcon::windowsLaptop;
    if (text.contains(QLatin1String("macos")) || text.contains(QLatin1String("mac os"))) return OsIcon::macLaptop;
    if (text.contains(QLatin1String("android"))) return OsIcon::smartphone;
    if (text.contains(QLatin1String("ios")) || text.contains(QLatin1String("iphone")) ||
        text.contains(QLatin1String("ipad")))
        return OsIcon::iphone;
    if (text.contains(QLatin1String("linux"))) return OsIcon::desktop;
    return OsIcon::devices;
}

// There is no default case, so a compiler that checks enum switches can point out a new icon
// without a glyph; until then it gets the general one below.
QString SessionUnlockDialog::glyphOf(OsIcon icon) {
    switch (icon) {
    case OsIcon::windowsLaptop: return QStringLiteral("⌨");
    case OsIcon::macLaptop: return QStringLiteral("⌘");
    case OsIcon::smartphone: return QStringLiteral("☎");
    case OsIcon::iphone: return QStringLiteral("☏");
    case OsIcon::desktop: return QStringLiteral("▣");
    case OsIcon::devices: break;
    }
    return QStringLiteral("▤");
}

// Each unit is cut off, not rounded: 3599 seconds read "59m ago", 5400 read "1h ago" and 47 hours
// "1d ago". A time later than `now` gives a negative count and so reads "Just now". Both times are
// taken to UTC first, so their time zones may differ.
QString SessionUnlockDialog::timeAgo(const std::optional<QDateTime>& time, const QDateTime& now) {
    if (!time) return QStringLiteral("Not recorded");
    const qint64 seconds = time->toUTC().secsTo(now.toUTC());
    if (seconds < 60) return QStringLiteral("Just now");
    const qint64 minutes = seconds / 60;
    if (minutes < 60) return QStringLiteral("%1m ago").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24) return QStringLiteral("%1h ago").arg(hours);
    return QStringLiteral("%1d ago").arg(hours / 24);
}

// Narrow windows get a share and wider ones a fixed width: 400 gives 380, 499 gives 474, 500 gives
// 460 and 900 gives 480. The device name's limit of 340 in buildDeviceTile() rests on the 480, so
// the two change together.
int SessionUnlockDialog::widthFor(int windowWidth) {
    if (windowWidth < 500) return int(windowWidth * 0.95);
    if (windowWidth < 900) return 460;
    return 480;
}
