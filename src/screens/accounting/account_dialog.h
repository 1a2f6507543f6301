#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "models/account.h"

class AccountingService;
class BusyButton;
class QComboBox;
class QLabel;
class QLineEdit;

// "Add Account" or "Edit Account": code, name, type, sub-type, normal balance and opening balance.
// Choosing a type sets its normal side and its first sub-type. The filled button saves on a worker
// and is held off meanwhile; a blank code or name saves nothing and says nothing; a failed save is
// shown in the dialog, which stays open; a save that went through closes it with `saved`. A system
// account's code, type and normal balance are shown read-only: the postings find it by them.
class AccountDialog : public QDialog {
    Q_OBJECT
public:
    AccountDialog(AccountingService& accounting, std::optional<Account> account, QWidget* parent);

    bool isEditMode() const { return m_account.has_value(); }
    // The failed save's message; empty while there is none.
    QString errorText() const;
    // The sub-type that a save stores (it may be one the drop-down does not offer).
    const QString& heldSubType() const { return m_heldSubType; }
    bool isSaving() const { return m_saving; }
    // The field's number; blank or unreadable text is 0.
    static double readOpening(const QString& text);

    void save();

Q_SIGNALS:
    void saved(const Account& account);
    // A save ended, gone through or failed.
    void saveEnded();

private:
    void chooseType(const QString& type);
    void fillSubTypes();

    AccountingService& m_accounting;
    std::optional<Account> m_account;
    QString m_heldSubType;
    bool m_saving = false;
    QLineEdit* m_code;
    QLineEdit* m_name;
    QComboBox* m_type;
    QComboBox* m_subType;
    QComboBox* m_normal;
    QLineEdit* m_opening;
    QLabel* m_error;
    BusyButton* m_save;
};
