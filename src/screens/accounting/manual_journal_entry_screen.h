#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "config/app_router.h"
#include "models/account.h"

class AccountPickerSheet;
class AccountingService;
class AppContext;
class AppRouter;
class Clock;
class LoadingPane;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// A journal entry posted by hand: a date, "manual" or "contra", a narration and two or more lines of
// one account and either a debit or a credit. The entry is checked as it is typed (one hint names the
// first rule still unmet) and posted only when complete and balanced; the screen then closes with
// true. A failed post shows its reason and keeps the entry as typed.
class ManualJournalEntryScreen : public QWidget, public ClosesWith<bool> {
    Q_OBJECT
public:
    static inline const QDate kFirstDay = QDate(2020, 1, 1);

    // One editable line; its fields belong to the row widget.
    struct Line {
        std::optional<Account> account;
        QWidget* row = nullptr;
        QLineEdit* debit = nullptr;
        QLineEdit* credit = nullptr;
        QToolButton* remove = nullptr;
        QWidget* accountCell = nullptr;
        double dr() const;
        double cr() const;
        bool bothFilled() const { return dr() > 0 && cr() > 0; }
        bool isEmpty() const { return dr() == 0 && cr() == 0; }
    };

    // A typed amount without its "," separators; anything that is not a finite number counts 0.
    static double parseAmount(const QString& text);

    // Without "accounting_view" the screen shows only "Access Denied" and reads nothing.
    explicit ManualJournalEntryScreen(AppContext& context, QWidget* parent = nullptr);
    ~ManualJournalEntryScreen() override;

    // Pushes the screen over the router's top; `onClosed` hears whether an entry was posted.
    static ManualJournalEntryScreen* push(AppRouter& router, AppContext& context,
                                          std::function<void(bool posted)> onClosed);

    // ---- state ----
    bool isLoading() const;
    bool permitted() const { return m_permitted; }
    bool isSaving() const { return m_saving; }
    const std::vector<Account>& accounts() const { return m_accounts; }
    const std::vector<Line>& lines() const { return m_lines; }
    QDateTime entryDate() const { return m_entryDate; }
    const QString& entryType() const { return m_entryType; }
    QString narration() const;
    double totalDr() const;
    double totalCr() const;
    double diff() const;
    bool balanced() const;
    bool canPost() const;
    QString hint() const;

    // ---- actions (the widgets call these too) ----
    void addLine();
    void removeLine(int index);
    void setEntryType(const QString& type);
    void setAccount(int index, const Account& account);
    void pickDate(const QDate& day);
    void openDatePicker();
    // The picker opened for that line; none while the accounts load.
    // The accounts a line of the entry may take: for a contra, the cash and bank accounts alone.
    std::vector<Account> pickable() const;
    AccountPickerSheet* pickAccount(int index);
    void save();

Q_SIGNALS:
    void saveFailed();

private:
    QWidget* buildAppBar();
    QWidget* headerCard();
    QWidget* linesSection();
    QWidget* bottomBar();
    void refresh();
    void renderAccountCell(Line& line);
    void amountEdited(QLineEdit* edited, QLineEdit* other);
    int indexOfRow(const QWidget* row) const;

    bool m_permitted = false;
    AccountingService& m_accounting;
    const Clock& m_clock;
    std::vector<Account> m_accounts;
    bool m_saving = false;
    QDateTime m_entryDate;
    QString m_entryType = QStringLiteral("manual");
    std::vector<Line> m_lines;

    QPushButton* m_postAction = nullptr;
    QLabel* m_postBusy = nullptr;
    LoadingPane* m_pane = nullptr;
    QPushButton* m_dateTile = nullptr;
    QPushButton* m_typeChips[2] = {nullptr, nullptr}; // manual, contra
    QPlainTextEdit* m_narration = nullptr;
    QLabel* m_lineCount = nullptr;
    QVBoxLayout* m_lineRows = nullptr;
    QLabel* m_tiles[3] = {nullptr, nullptr, nullptr}; // the total debit, total credit and difference
    QLabel* m_tileBalanceCaption = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_postButton = nullptr;
    QPointer<AccountPickerSheet> m_picker;
};
