#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QTimer;

// The floating message at the bottom of the window: red for failures, green for a success, dark
// for anything else. One per window; a new message replaces the one shown. It hides by itself.
class SnackBar : public QFrame {
    Q_OBJECT
public:
    enum class Kind { error, success, info };
    static constexpr int kDefaultDurationMs = 4000;

    // Shows `message` over the window of `anchor` and gives the bar shown.
    static SnackBar* show(QWidget* anchor, const QString& message, Kind kind = Kind::info,
                          int durationMs = kDefaultDurationMs);
    static SnackBar* showError(QWidget* anchor, const QString& message) { return show(anchor, message, Kind::error); }
    static SnackBar* showSuccess(QWidget* anchor, const QString& message) {
        return show(anchor, message, Kind::success);
    }
    // The bar shown in the window of `anchor`, if any.
    static SnackBar* current(const QWidget* anchor);

    QString text() const;
    Kind kind() const { return m_kind; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SnackBar(QWidget* window);
    void present(const QString& message, Kind kind, int durationMs);
    void place();

    QLabel* m_label;
    QTimer* m_timer;
    Kind m_kind = Kind::info;
};
