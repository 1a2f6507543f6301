#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "config/app_router.h"
#include "models/expense.h"

class AppContext;
class AppRouter;
class BusyButton;
class Clock;
class ExpensesService;
class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

// The one form in which an expense is recorded, changed or deleted; the expense list pushes it,
// empty or with a stored expense, and reloads when it closes. It closes with true after a save or a
// confirmed delete, and with no result on the back arrow, "Cancel" or Escape. The whole form takes
// the colour of the chosen category; from 860 px wide a second column previews the entry.
//
// An edit stores the record it was given with the form's fields written over it one by one, so a
// cleared field is stored as none. One save at a time; a failed save or delete says why in the red
// snack bar and leaves the form as it was.
class AddEditExpenseScreen : public QWidget, public ClosesWith<bool> {
    Q_OBJECT
public:
    static constexpr int kDesktopWidth = 860;
    static inline const QString kAmountRequired = QStringLiteral("Amount is required");
    static inline const QString kInvalidAmount = QStringLiteral("Enter a valid amount");
    static inline const QString kCustomRequired = QStringLiteral("Custom category name is required");

    struct Services {
        ExpensesService& expenses;
        // The device's clock: the default date and the last day the picker offers.
        const Clock& deviceClock;
    };

    AddEditExpenseScreen(Services services, std::optional<Expense> editing, QWidget* parent = nullptr);

    // Puts the form over the top screen, empty or with `editing`; `onClosed` hears whether it
    // saved or deleted (true) or was left (false).
    static void push(AppRouter& router, AppContext& context, std::optional<Expense> editing,
                     std::function<void(bool changed)> onClosed = {});

    bool isEdit() const { return m_editing.has_value(); }
    bool isSaving() const { return m_saving; }
    bool isDesktop() const { return m_desktop; }

    // The form's state, as a save would store it.
    QDateTime expenseDate() const { return m_expenseDate; }
    QString category() const { return m_category; }
    QString paymentMode() const { return m_paymentMode; }
    // The amount as typed when it reads as a number above zero, else 0.
    double parsedAmount() const;
    // "₹ 0.00" for no amount, else the amount in Indian grouping.
    QString formattedAmount() const;

    // ---- what tests and the list drive ----
    // Replaces the date with the picked day at 00:00 (what the picker's OK does).
    void pickDate(const QDate& day);

public Q_SLOTS:
    void save();
    void confirmDelete();
    void openDatePicker();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildActionBar();
    QFrame* card(const QString& title);
    QFrame* amountCard();
    QFrame* categoryCard();
    QFrame* paymentCard();
    QFrame* detailsCard();
    QFrame* previewCardFrame();
    QLabel* badge(bool full);
    void populate(const Expense& expense);
    void applyWidth();
    void refresh();
    void refreshHeader(const QColor& colour);
    void refreshTiles(const QColor& colour);
    void refreshPreview(const QColor& colour);
    void setCategory(const QString& category);
    void setPaymentMode(const QString& mode);
    bool validate();
    void setSaving(bool saving);
    void finishDelete();
    void leave(std::optional<bool> result);

    Services m_services;
    std::optional<Expense> m_editing;
    QDateTime m_expenseDate;
    QString m_category;
    QString m_paymentMode;
    bool m_saving = false;
    bool m_desktop = false;

    QWidget* m_header = nullptr;
    QLabel* m_headerIcon = nullptr;
    QLabel* m_summary = nullptr;

    QLineEdit* m_amount = nullptr;
    QLabel* m_amountPrefix = nullptr;
    QLabel* m_amountError = nullptr;
    QPushButton* m_dateButton = nullptr;
    std::vector<std::pair<QString, QToolButton*>> m_categoryTiles;
    std::vector<std::pair<QString, QToolButton*>> m_modeTiles;
    QWidget* m_customBox = nullptr;
    QLineEdit* m_customName = nullptr;
    QLabel* m_customError = nullptr;
    QLineEdit* m_payee = nullptr;
    QLineEdit* m_reference = nullptr;
    QPlainTextEdit* m_description = nullptr;

    std::vector<std::pair<QFrame*, QWidget*>> m_cards; // each card with its heading
    QFrame* m_amountCard = nullptr;
    QFrame* m_categoryCard = nullptr;
    QFrame* m_paymentCard = nullptr;
    QFrame* m_detailsCard = nullptr;
    QFrame* m_previewCard = nullptr;
    QLabel* m_previewIcon = nullptr;
    QLabel* m_previewTitle = nullptr;
    QLabel* m_previewDate = nullptr;
    QLabel* m_previewAmount = nullptr;
    QFrame* m_previewDetailsRule = nullptr;
    QLabel* m_previewPayee = nullptr;
    QLabel* m_previewDescription = nullptr;
    QLabel* m_previewMode = nullptr;

    QScrollArea* m_leftScroll = nullptr;
    QScrollArea* m_rightScroll = nullptr;
    QFrame* m_rule = nullptr;
    QScrollArea* m_mobileScroll = nullptr;
    QBoxLayout* m_leftColumn = nullptr;
    QBoxLayout* m_rightColumn = nullptr;
    QBoxLayout* m_mobileColumn = nullptr;

    QPushButton* m_delete = nullptr;
    QPushButton* m_cancel = nullptr;
    BusyButton* m_save = nullptr;
};
