#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QString>
#include <optional>
#include <vector>

#include "models/bank_account.h"
#include "models/finalize_invoice_result.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class VendorService;

// Asks how a bill being finalized is paid: received or on credit, by which instrument, how much and
// into which of the shop's bank accounts. It changes nothing itself; the caller finalizes with the
// result. Only "CONFIRM & FINALIZE" gives a result, and only for an amount that is a number from 0
// with at most two decimals; the close button, "DISCARD" and Escape give none.
class FinalizeInvoiceDialog : public QDialog {
    Q_OBJECT
public:
    static inline const QString kInvalidAmount = QStringLiteral("Enter a valid amount");
    // Turns "Payment Received" on and off.
    static inline const QKeySequence kPaidKey = QKeySequence(Qt::ALT | Qt::Key_P);
    // The instruments in the order shown, as returned.
    static const QStringList& instruments();
    static bool isBankInstrument(const QString& mode);
    // "HDFC (...1234)": the bank and the last four characters of the number (all of a shorter one).
    static QString accountLabel(const BankAccount& account);
    // Whether the cashier's text is an amount the bill may be paid with.
    static bool isValidAmount(const QString& text);

    FinalizeInvoiceDialog(double total, VendorService& vendors, const QString& initialMode, bool initialPaid,
                          QWidget* parent = nullptr);

    // Set once the cashier confirmed.
    const std::optional<FinalizeInvoiceResult>& payment() const { return m_result; }

    bool isPaid() const { return m_isPaid; }
    const QString& paymentMode() const { return m_paymentMode; }
    bool isLoadingBanks() const { return m_loadingBanks; }
    const std::vector<BankAccount>& bankAccounts() const { return m_accounts; }
    // The chosen account's index in bankAccounts(), -1 for none.
    int selectedAccount() const { return m_selectedAccount; }

    QCheckBox* paidSwitch() const { return m_paidSwitch; }
    // The key written beside the switch.
    QLabel* paidKeyHint() const { return m_paidKey; }
    QPushButton* instrumentButton(const QString& mode) const;
    QLineEdit* amountField() const { return m_amount; }
    // The field's message, empty while the amount is fine.
    QString amountError() const;
    QComboBox* bankChooser() const { return m_banks; }
    QProgressBar* bankProgress() const { return m_bankProgress; }
    QLabel* bankWarning() const { return m_bankWarning; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* discardButton() const { return m_discard; }
    QPushButton* closeButton() const { return m_close; }

public Q_SLOTS:
    void confirm();

private:
    QWidget* buildPaidBlock();
    QWidget* buildPaymentSection();
    void loadBanks(VendorService& vendors);
    void setPaid(bool paid);
    void choose(const QString& mode);
    void refresh();

    bool m_isPaid;
    QString m_paymentMode;
    std::vector<BankAccount> m_accounts;
    int m_selectedAccount = -1;
    bool m_loadingBanks = true;
    std::optional<FinalizeInvoiceResult> m_result;

    QFrame* m_paidBlock = nullptr;
    QCheckBox* m_paidSwitch = nullptr;
    QLabel* m_paidSubtitle = nullptr;
    QLabel* m_paidKey = nullptr;
    QWidget* m_paymentSection = nullptr;
    QButtonGroup* m_instrumentGroup = nullptr;
    std::vector<QPushButton*> m_instrumentButtons;
    QLineEdit* m_amount = nullptr;
    QLabel* m_amountError = nullptr;
    QWidget* m_bankSection = nullptr;
    QProgressBar* m_bankProgress = nullptr;
    QLabel* m_bankWarning = nullptr;
    QComboBox* m_banks = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_discard = nullptr;
    QPushButton* m_close = nullptr;
};
