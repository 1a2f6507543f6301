#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// The floating message at the bottom of the window: red for failures, green for a success, orange
// for input that is not complete yet, dark for anything else. One per window; a new message
// replaces the one shown. It hides by itself after its few seconds (never more than
// kLongestDurationMs, an action's bar included), and when the widget that showed it is hidden or
// destroyed (its screen goes) — unless that happens in the very turn that showed it: a message given
// as a screen closes (a save that pops its form) is meant for the screen beneath, and stays its time.
class SnackBar : public QFrame {
    Q_OBJECT
public:
    enum class Kind { error, success, info, warning };
    static constexpr int kDefaultDurationMs = 4000;
    static constexpr int kLongestDurationMs = 10000;

    // Shows `message` over the window of `anchor` and gives the bar shown.
    static SnackBar* show(QWidget* anchor, const QString& message, Kind kind = Kind::info,
                          int durationMs = kDefaultDurationMs);
    static SnackBar* showError(QWidget* anchor, const QString& message) { return show(anchor, message, Kind::error); }
    static SnackBar* showSuccess(QWidget* anchor, const QString& message) {
        return show(anchor, message, Kind::success);
    }
    // The same with a button at its end ("UNDO"): a press hides the bar and runs `action` once. A
    // message shown later without an action takes the button away.
    static SnackBar* showWithAction(QWidget* anchor, const QString& message, const QString& actionLabel,
                                    std::function<void()> action, Kind kind = Kind::info,
                                    int durationMs = kDefaultDurationMs);
    // The bar shown in the window of `anchor`, if any.
    static SnackBar* current(const QWidget* anchor);

    QString text() const;
    Kind kind() const { return m_kind; }
    // The action's button; hidden while the message has none.
    QPushButton* actionButton() const { return m_action; }
    // How long the message shown stays, in milliseconds.
    int durationMs() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SnackBar(QWidget* window);
    void present(QWidget* anchor, const QString& message, Kind kind, int durationMs, const QString& actionLabel = {},
                 std::function<void()> action = {});
    void place();
    // Follows the widget that showed the message, so that the bar goes with it.
    void watch(QWidget* anchor);
    void anchorGone();

    QLabel* m_label;
    QPushButton* m_action;
    std::function<void()> m_onAction;
    QTimer* m_timer;
    // Runs out once the event loop has turned after a message was shown.
    QTimer* m_sameTurn;
    QPointer<QWidget> m_anchor;
    QMetaObject::Connection m_anchorDestroyed;
    Kind m_kind = Kind::info;
};
