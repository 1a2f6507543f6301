#pragma once

#include <QColor>
#include <QFrame>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "config/app_router.h"
#include "models/bank_account.h"
#include "widgets/transaction_recording_extra.h"
#include "services/customers/transaction_recording_service.h"

class CustomerService;
class LoadingPane;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QPlainTextEdit;
class SupplierService;
class VendorService;

// Records one receipt, payment or refund with a party: the party (chosen on its search page, or
// handed over by the caller), the amount, how the money moved (with one of the shop's bank accounts
// for every mode but cash), a reference and notes. Posting goes through the recording service, one
// post at a time; the screen closes with true once a transaction is stored and with false when it is
// discarded. A refused post shows the service's own words and keeps everything typed.
//
// Keys: F1 party, F2 amount, F3 reference, F4 notes, Ctrl+Enter post, Escape discard; in the payment
// section Left/Right cycle the modes, 1–5 pick one and Up/Down step through the bank accounts.
class TransactionRecordingScreen : public QWidget, public ClosesWith<bool> {
    Q_OBJECT
public:
    struct Services {
        TransactionRecordingService& recording;
        CustomerService& customers;
        SupplierService& suppliers;
        VendorService& vendors;
    };
    using Party = TransactionRecordingService::Party;

    TransactionRecordingScreen(Services services, TransactionRecordingExtra extra, QWidget* parent = nullptr);
    ~TransactionRecordingScreen() override;

    // The per-type texts and colours.
    struct TypeConfig {
        QString title;
        QString subtitle;
        QString description;
        QString icon;
        QColor color;
    };
    static TypeConfig configFor(FinancialTransactionType type);

    enum class NoticeKind { neutral, settled, remaining, over };
    struct Notice {
        QString text;
        NoticeKind kind = NoticeKind::neutral;
    };
    // What the balance of `balance` comes to after `amountText` of `type`.
    static Notice balanceNotice(FinancialTransactionType type, double balance, const QString& amountText);
    // A money figure as every screen shows it ("₹1,000.00").
    static QString fmt(double value);
    // The last four characters of an account number, or the whole number when it has fewer than five.
    static QString masked(const QString& accountNumber);
    // "Net Bank" for "Bank Transfer".
    static QString chipLabel(const QString& mode);

    FinancialTransactionType type() const { return m_extra.type; }
    const std::optional<Party>& party() const { return m_party; }
    QString paymentMode() const { return m_mode; }
    const std::vector<BankAccount>& bankAccounts() const { return m_banks; }
    std::optional<BankAccount> selectedBank() const;
    bool isSaving() const { return m_saving; }
    bool isDesktopLayout() const { return m_desktop; }

    QString amountError() const;
    QString noticeText() const;
    QPushButton* modeChip(int index) const { return m_chips[size_t(index)]; }
    QString bankStateText() const;
    QString summaryText() const;
    QString partyCardText() const;

    // Chooses or changes the party on its search page.
    void selectEntity();
    void save();

Q_SIGNALS:
    void banksLoaded();
    void partyShown();
    void prefilled();
    void postFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // ---- building (transaction_recording_screen.cpp)
    void build();
    QWidget* buildAppBar();
    QWidget* buildHero();
    QWidget* buildSummary();
    QWidget* buildStepCard(int step, const QString& title, const QString& subtitle, QWidget* content, QLabel** mark);
    QWidget* buildPartyCard();
    QWidget* buildSettlement();
    QWidget* buildPaymentSection();
    QWidget* buildBankSelector();
    QWidget* buildReference();
    QWidget* buildFooter();
    void applyLayout(bool desktop);

    // ---- state (transaction_recording_screen_state.cpp)
    void loadBanks();
    void loadParty(const QString& partyId);
    void setParty(const Party& party);
    void autoPopulate();
    void setMode(const QString& mode, bool focusChip);
    void stepBank(int delta);
    bool step2Done() const;
    bool showBankSelector() const;
    bool handleScreenKey(QKeyEvent* key);
    bool handlePaymentKey(QKeyEvent* key);
    void discard();
    void refresh();
    void refreshParty();
    void refreshNotice();
    void refreshBanks();
    void refreshSummary();
    void refreshConfirm();

    Services m_services;
    TransactionRecordingExtra m_extra;
    TypeConfig m_cfg;
    std::optional<Party> m_party;
    QString m_mode = QStringLiteral("Cash");
    bool m_saving = false;
    std::vector<BankAccount> m_banks;
    int m_selectedBank = -1;
    bool m_desktop = true;
    quint64 m_partyGeneration = 0;

    QWidget* m_badge = nullptr;
    QWidget* m_hero = nullptr;
    QWidget* m_summary = nullptr;
    QFrame* m_divider = nullptr;
    QLabel* m_stepMarks[3] = {nullptr, nullptr, nullptr};
    QStackedWidget* m_partyCard = nullptr;
    QLabel* m_avatar = nullptr;
    QLabel* m_partyName = nullptr;
    QLabel* m_partyBadge = nullptr;
    QLabel* m_partyBalance = nullptr;
    QLineEdit* m_amount = nullptr;
    QLabel* m_amountError = nullptr;
    QLabel* m_notice = nullptr;
    QFrame* m_paymentSection = nullptr;
    QLabel* m_paymentHeader = nullptr;
    QLabel* m_paymentHint = nullptr;
    QGridLayout* m_chipGrid = nullptr;
    std::vector<QPushButton*> m_chips;
    LoadingPane* m_bankState = nullptr;
    QComboBox* m_bankCombo = nullptr;
    QLineEdit* m_reference = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    // The side panel's live summary, a value a row.
    enum SummaryRow { summaryParty, summaryAmount, summaryMode, summaryAccount, summaryBalance, kSummaryRows };
    std::array<QLabel*, kSummaryRows> m_summaryValues{};
    QPushButton* m_confirm = nullptr;
    QPushButton* m_discard = nullptr;
    QGridLayout* m_footerGrid = nullptr;
};
