#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/financial_transaction.h"
#include "models/vendor.h"
#include "screens/ledger/transaction_detail_platform.h"
#include "screens/ledger/voucher_files.h"

class AppContext;
class BusyButton;
class QFrame;
class QGraphicsOpacityEffect;
class QGridLayout;
class QLabel;

// One financial transaction as a voucher: the hero header, its cards in one column or (on a
// desktop-wide window) two, and the action bar that downloads, shares or messages the voucher. It
// is pushed without a route and closes with no result.
class TransactionDetailScreen : public QWidget {
    Q_OBJECT
public:
    TransactionDetailScreen(AppContext& context, FinancialTransaction transaction,
                            std::optional<TransactionDetailPlatform> platform = std::nullopt,
                            QWidget* parent = nullptr);
    ~TransactionDetailScreen() override;

    const FinancialTransaction& transaction() const { return m_transaction; }
    bool isLoaded() const { return m_loaded; }
    std::optional<QString> phone() const { return m_phone; }
    const std::optional<Vendor>& vendor() const { return m_vendor; }

    // The texts shown, for the cards that tests read.
    QString badgeText() const;
    QString amountText() const;
    QString flowText() const;
    QString debitColumnText() const;
    QString creditColumnText() const;
    QString partyIconText() const;
    QString partyBadgeText() const;
    bool showsPhoneRow() const;
    QString settlementText() const;
    bool showsNotes() const;
    bool isTwoColumn() const;

    // The folder the shared vouchers were written to (removed with the screen).
    QString sharingFolder() const { return m_files.sharingFolder(); }

    void downloadPdf();
    void sharePdf();
    void shareWhatsApp();
    void copyToClipboard(const QString& text, const QString& caption);

Q_SIGNALS:
    // An action of the bar has ended, whatever happened.
    void actionFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum Action { download, share, whatsApp };
    class CardColumns;

    QWidget* buildHero();
    QWidget* buildActionBar();
    QFrame* card(const QString& label, bool typeColoured);
    QFrame* buildMovementCard();
    QFrame* buildPartyCard();
    QFrame* buildIdentityCard();
    QFrame* buildSettlementCard();
    QFrame* buildNotesCard();
    QFrame* buildAuditCard();
    QFrame* buildStatusCard();
    void buildCards();
    void placeCards();
    void placeActionBar();
    void loadAsync();
    void showPhone();
    void setBusy(Action action, bool busy);
    void runShareFallback(std::function<void(std::optional<QString> error)> done);
    void close();
    // The text of the label of that name; none when the screen shows no such label.
    QString shownText(const char* name) const;

    AppContext& m_context;
    FinancialTransaction m_transaction;
    TransactionDetailPlatform m_platform;
    VoucherFiles m_files;
    std::optional<Vendor> m_vendor;
    std::optional<QString> m_phone;
    bool m_loaded = false;

    QLabel* m_shopName = nullptr;
    QWidget* m_body = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    CardColumns* m_columns = nullptr;
    QFrame* m_settlement = nullptr;
    QWidget* m_partyLoading = nullptr;
    QWidget* m_phoneRow = nullptr;
    QLabel* m_phoneLabel = nullptr;
    QLabel* m_settlementInfo = nullptr;
    QGridLayout* m_bar = nullptr;
    QPointer<QWidget> m_watchedWindow;
    // The bar's buttons, by the action each starts; a busy one ignores another press.
    BusyButton* m_actions[3] = {nullptr, nullptr, nullptr};
};
