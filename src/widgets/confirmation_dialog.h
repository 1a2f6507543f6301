#pragma once

#include <QColor>
#include <QDialog>
#include <QIcon>
#include <QString>
#include <optional>

class QFrame;
class QLayout;
class QPushButton;

enum class ConfirmDialogVariant { danger, warning, info, neutral };

// Asks before a destructive or important action. It covers the calling window with a dimmed
// barrier; a click on the barrier, Escape and the cancel button all answer no.
class ConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString message;
        QString confirmLabel;
        QString cancelLabel = QStringLiteral("Cancel");
        // The variant's icon when none.
        std::optional<QIcon> icon;
        ConfirmDialogVariant variant = ConfirmDialogVariant::danger;
        // A tinted box under the message.
        std::optional<QString> warningMessage;
    };

    // Opens the dialog over the window of `context` and waits for the answer: true only when the
    // confirm button was pressed.
    static bool show(QWidget* context, const Options& options);

    ConfirmationDialog(QWidget* context, const Options& options);

    // The widest the dialog's card may be in a window `windowWidth` wide.
    static double maxWidthFor(double windowWidth);
    static QColor accentColor(ConfirmDialogVariant variant);
    static QIcon defaultIcon(ConfirmDialogVariant variant);

    QFrame* card() const { return m_card; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QFrame* buildCard(int windowWidth, const QColor& accent);
    QLayout* buildHeader(const Options& options, const QColor& accent);
    QFrame* buildWarning(const QString& warning, const QColor& accent);
    QLayout* buildButtons(const Options& options, const QColor& accent);

    QFrame* m_card;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};
