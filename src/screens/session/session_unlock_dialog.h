#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "services/session/auth_service.h"

class BusyButton;
class ErrorBanner;
class OtpBoxes;
class QFrame;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVariantAnimation;
class SystemTime;

enum class UnlockStage { info, otp };

// The icon that stands for the operating system of the device holding the session.
enum class OsIcon { windowsLaptop, macLaptop, smartphone, iphone, desktop, devices };

// Shown when the cloud refused a sign-in because the account is signed in on another device: it
// tells which device holds the session, has the cloud e-mail an unlock code to the shop, and signs
// in with that code, which moves the session here. It ends with the successful unlock sign-in's
// result, or with none when the user cancels or presses Escape.
class SessionUnlockDialog : public QDialog {
    Q_OBJECT
public:
    // Run on the worker thread right after a successful unlock sign-in, before its result comes
    // back to the dialog, so that it happens even when the new session has already closed the
    // screens behind the dialog.
    using AfterSignIn = std::function<void(const LoginResult&)>;

    // The ages of the last sync and of the last sign of life are told against `time`, the
    // server-corrected clock: the times come from the cloud, and the device clock may be off.
    SessionUnlockDialog(AuthService& auth, const SystemTime& time, LoginResult conflict, QString identifier,
                        QString password, QWidget* parent = nullptr);
    ~SessionUnlockDialog() override;

    void setAfterSignIn(AfterSignIn hook) { m_afterSignIn = std::move(hook); }
    // The unlock sign-in the dialog ended with: a successful one, or one held back by a damaged
    // shop file for the restore offer; none otherwise.
    const std::optional<LoginResult>& signInResult() const { return m_result; }

    static QString roleLabel(const std::optional<QString>& role);
    static bool isCloudSynced(const std::optional<QString>& role);
    static OsIcon osIcon(const std::optional<QString>& os);
    // The age of `time` against `now`.
    static QString timeAgo(const std::optional<QDateTime>& time, const QDateTime& now);
    // The dialog's width in a window `windowWidth` wide.
    static int widthFor(int windowWidth);
    static QString glyphOf(OsIcon icon);

    // ---- state, for the login screen and tests ----
    UnlockStage stage() const { return m_stage; }
    bool isBusy() const { return m_busy; }
    std::optional<QString> errorText() const { return m_error; }
    std::optional<QString> unlockSessionId() const { return m_sessionId; }
    std::optional<QString> maskedEmail() const { return m_maskedEmail; }

    QLineEdit* codeField() const;

public Q_SLOTS:
    void done(int code) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void requestUnlock();
    void confirmUnlock();
    void backToInfo();
    QWidget* buildInfoCard();
    QFrame* buildDeviceTile(QWidget* parent);
    QLayout* buildSessionTiles(QWidget* parent);
    QWidget* buildOtpCard();
    QFrame* card(const QString& stageName);
    void setStage(UnlockStage stage);
    void setBusy(bool busy);
    void setError(const std::optional<QString>& error);
    void refreshOtpHeader();

    AuthService& m_auth;
    const SystemTime& m_time;
    const LoginResult m_conflict;
    const QString m_identifier;
    const QString m_password;
    AfterSignIn m_afterSignIn;

    UnlockStage m_stage = UnlockStage::info;
    bool m_busy = false;
    bool m_closed = false;
    std::optional<QString> m_error;
    std::optional<QString> m_sessionId;
    std::optional<QString> m_maskedEmail;
    std::optional<LoginResult> m_result;

    QStackedLayout* m_stages = nullptr;
    QWidget* m_stageHolder = nullptr;
    QWidget* m_infoCard = nullptr;
    QWidget* m_otpCard = nullptr;
    QVariantAnimation* m_stageAnimation = nullptr;
    QLabel* m_otpHeaderLine = nullptr;
    ErrorBanner* m_infoError = nullptr;
    ErrorBanner* m_otpError = nullptr;
    BusyButton* m_send = nullptr;
    QPushButton* m_cancel = nullptr;
    BusyButton* m_verify = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_resend = nullptr;
    QLabel* m_resendPrompt = nullptr;
    OtpBoxes* m_boxes = nullptr;
};
