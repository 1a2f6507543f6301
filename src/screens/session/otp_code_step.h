#pragma once

#include <QString>
#include <QWidget>
#include <array>

class BusyButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The second step of a one-time-code screen: six digit boxes, the verify button and the resend
// area with its countdown. It only collects the code and says when the user asks for a check or a
// new code; the screen holding it makes the calls and sets the busy flags.
class OtpCodeStep : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLength = 6;
    static constexpr int kResendSeconds = 60;

    explicit OtpCodeStep(const QString& verifyText, QWidget* parent = nullptr);

    // The six boxes joined in order.
    QString code() const;
    // Empties every box and puts the focus in the first.
    void clearCode();
    void focusFirst();

    // The 60-second wait before a new code may be asked for, from its start.
    void startCountdown();
    int countdown() const { return m_countdown; }
    // One second of the countdown; the timer's tick, callable by a test that drives the clock.
    void tick();

    void setSending(bool sending);
    void setVerifying(bool verifying);
    bool isSending() const { return m_sending; }
    bool isVerifying() const { return m_verifying; }

    // ---- view, for tests ----
    QLineEdit* digitField(int index) const { return m_digits[index]; }
    BusyButton* verifyButton() const { return m_verify; }
    QLabel* countdownLabel() const { return m_countdownLabel; }
    QPushButton* resendButton() const { return m_resend; }
    QTimer* countdownTimer() const { return m_timer; }

Q_SIGNALS:
    void verifyRequested(const QString& code);
    void resendRequested();

private:
    void onDigitEdited(int index);
    void refresh();

    std::array<QLineEdit*, kLength> m_digits{};
    std::array<QString, kLength> m_kept{};
    BusyButton* m_verify;
    QLabel* m_countdownLabel;
    QPushButton* m_resend;
    QTimer* m_timer;
    int m_countdown = 0;
    bool m_sending = false;
    bool m_verifying = false;
};
