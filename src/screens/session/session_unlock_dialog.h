#pragma once

#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QFrame>
#include <QString>
#include <functional>
#include <optional>

#include "services/session/auth_service.h"

class BusyButton;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVariantAnimation;

enum class UnlockStage { info, otp };

// The icon that stands for the operating system of the device holding the session.
enum class OsIcon { windowsLaptop, macLaptop, smartphone, iphone, desktop, devices };

// A light red box with an error mark and the error in dark red.
class ErrorBanner : public QFrame {
    Q_OBJECT
public:
    explicit ErrorBanner(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

private:
    QLabel* m_text;
};

// One figure of the session details: icon, the value in bold (two lines at most), the label below.
class StatTile : public QFrame {
    Q_OBJECT
public:
    StatTile(const QString& label, QWidget* parent = nullptr);
    void setContent(const QString& iconGlyph, const QColor& iconColour, const QString& value,
                    const QColor& valueColour);
    QString value() const { return m_fullValue; }
    QColor valueColour() const { return m_valueColour; }
    QString iconGlyph() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QLabel* m_icon;
    QLabel* m_value;
    QLabel* m_label;
    QString m_fullValue;
    QColor m_valueColour;
};

// One box of the code row.
class OtpBox : public QWidget {
    Q_OBJECT
public:
    enum class Look { empty, filled, active, error };
    explicit OtpBox(QWidget* parent = nullptr);
    void setState(Look look, const QString& digit);
    Look look() const { return m_look; }
    QString digit() const { return m_digit; }
    QSize sizeHint() const override { return {44, 52}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look = Look::empty;
    QString m_digit;
    QColor m_border, m_fill, m_fromBorder, m_fromFill, m_toBorder, m_toFill;
    QVariantAnimation* m_fade;
};

// Six boxes showing the digits of one invisible field laid over them, so that a click anywhere on
// the row puts the focus in the field. The field keeps digits only, six at most.
class OtpBoxes : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLength = 6;
    explicit OtpBoxes(QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QString code() const;
    void setError(bool error);
    OtpBox* box(int index) const { return m_boxes[index]; }

Q_SIGNALS:
    // The field's digits changed (after the non-digits were dropped).
    void codeChanged(const QString& code);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTextChanged(const QString& text);
    void refresh();

    QLineEdit* m_field;
    OtpBox* m_boxes[kLength];
    QString m_accepted;
    bool m_error = false;
};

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

    SessionUnlockDialog(AuthService& auth, LoginResult conflict, QString identifier, QString password,
                        QWidget* parent = nullptr);
    ~SessionUnlockDialog() override;

    void setAfterSignIn(AfterSignIn hook) { m_afterSignIn = std::move(hook); }
    // The successful unlock sign-in the dialog ended with; none otherwise.
    const std::optional<LoginResult>& signInResult() const { return m_result; }

    static QString roleLabel(const std::optional<QString>& role);
    static bool isCloudSynced(const std::optional<QString>& role);
    static OsIcon osIcon(const std::optional<QString>& os);
    // The age of `time` against `now`, the terminal's own clock.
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

    QLabel* headerLine() const { return m_headerLine; }
    QLabel* otpHeaderLine() const { return m_otpHeaderLine; }
    QFrame* deviceTile() const { return m_deviceTile; }
    QLabel* deviceName() const { return m_deviceName; }
    QLabel* deviceModel() const { return m_deviceModel; }
    QLabel* deviceOs() const { return m_deviceOs; }
    QLabel* osIconLabel() const { return m_osIcon; }
    StatTile* roleTile() const { return m_roleTile; }
    StatTile* syncTile() const { return m_syncTile; }
    StatTile* onlineTile() const { return m_onlineTile; }
    ErrorBanner* infoError() const { return m_infoError; }
    ErrorBanner* otpError() const { return m_otpError; }
    BusyButton* sendButton() const { return m_send; }
    QPushButton* cancelButton() const { return m_cancel; }
    BusyButton* verifyButton() const { return m_verify; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* resendButton() const { return m_resend; }
    OtpBoxes* codeBoxes() const { return m_boxes; }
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
    QWidget* buildOtpCard();
    QFrame* card(const QString& stageName);
    void setStage(UnlockStage stage);
    void setBusy(bool busy);
    void setError(const std::optional<QString>& error);
    void refreshOtpHeader();

    AuthService& m_auth;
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
    QLabel* m_headerLine = nullptr;
    QLabel* m_otpHeaderLine = nullptr;
    QLabel* m_osIcon = nullptr;
    QFrame* m_deviceTile = nullptr;
    QLabel* m_deviceName = nullptr;
    QLabel* m_deviceModel = nullptr;
    QLabel* m_deviceOs = nullptr;
    StatTile* m_roleTile = nullptr;
    StatTile* m_syncTile = nullptr;
    StatTile* m_onlineTile = nullptr;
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
