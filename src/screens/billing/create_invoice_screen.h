#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "config/app_router.h"
#include "models/invoice.h"
#include "models/finalize_invoice_result.h"
#include "providers/invoice_creation_notifier.h"
#include "screens/billing/bill_summary_panel.h"
#include "widgets/responsive.h"

class AppContext;
struct AiMatchedItem;
class BillingFlows;
class LoadingPane;
class QComboBox;
class QDialog;
class QFrame;
class QLabel;
class QTimer;
class QPushButton;
class QVBoxLayout;

// What the billing screen is opened with: the draft to edit (none for a new bill), and whether the
// AI sale scan opens right after the screen first shows.
struct CreateInvoiceArgs {
    std::optional<Invoice> invoice;
    bool openAiScanOnStart = false;
};

// "/create-invoice", the cashier's billing counter: the cart of one bill, new or a draft being
// edited, worked from the keyboard. Function keys start the product and customer steps, Ctrl+M
// cycles the payment mode, Ctrl+S saves a draft and Ctrl+Enter finalizes; the line keys (arrows,
// Delete, "+", "=", "-", Enter) act on the selected line and are seen before any shortcut. One key
// press makes at most one bill: the save is guarded from the first press until it ends. Closes
// with true after a save; closing otherwise (Escape, the back button) discards the cart, and a cart
// with lines is only discarded once the cashier says so.
class CreateInvoiceScreen : public QWidget, public PopGuard, public ClosesWith<bool> {
    Q_OBJECT
public:
    using Args = CreateInvoiceArgs;

    static inline const Route<void, std::vector<AiMatchedItem>> kAiScanRoute{QStringLiteral("/create-invoice/ai-scan")};
    static inline const QString kDraftSaved = QStringLiteral("Draft saved successfully!");
    static inline const QString kFinalized = QStringLiteral("Invoice finalized successfully!");
    static inline const QString kMissingStateTitle = QStringLiteral("B2B Invoice - Missing State Information");
    static inline const QString kDiscardTitle = QStringLiteral("Discard this bill?");
    static inline const QString kKeepBill = QStringLiteral("Keep Bill");
    static inline const QString kDiscard = QStringLiteral("Discard");

    // The modes the screen offers and cycles through, in order.
    static const QStringList& paymentModes();
    // The mode after `mode`, "Credit" wrapping to "Cash"; any other text gives "Cash".
    static QString nextPaymentMode(const QString& mode);

    CreateInvoiceScreen(AppContext& context, Args args = {}, QWidget* parent = nullptr);
    ~CreateInvoiceScreen() override;

    InvoiceCreationNotifier& cart() const { return *m_cart; }
    bool isEditMode() const { return m_args.invoice.has_value(); }
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    // From the first key press of a save until it has ended.
    bool isSaving() const { return m_saving; }
    static inline const QString kConnectingToCounters = QStringLiteral("Connecting to the shop's other counters…");
    Responsive::Layout layoutClass() const { return m_layout; }
    bool showsBusy() const;

    // The breakdown row's figure, empty when the row is not shown.
    QString breakdownValue(const QString& label) const;
    // The one-column panel's row ("Discount Saved", "GST"), empty when not shown.
    QString bottomPanelValue(const QString& label) const;
    // The card of line `index`, in cart order.
    QFrame* itemCard(int index) const;

    // An empty cart, or one the cashier chose to discard, closes; a cart with lines asks first.
    bool allowPop() const override;

public Q_SLOTS:
    void addProduct();
    void selectCustomer();
    void newCustomer();
    void editCustomer();
    void walkIn();
    void scanBarcode();
    void cyclePaymentMode();
    void openAiScan();
    void saveInvoice(bool draft);
    void goBack();

    void navigateItems(int step);
    void adjustQty(int step);
    void removeSelected();
    void editSelectedQty();
    // The bin of the card at `index`.
    void removeLineAt(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildCustomerHeader(QWidget* parent);
    QWidget* buildItemsColumn(QWidget* parent);
    QWidget* buildBottomPanel(QWidget* parent);
    void bindShortcuts();
    // The line keys: true when the key was taken.
    bool handleLineKey(const QKeyEvent& key, bool act);
    bool ownsKeyTarget(QObject* watched) const;

    void onCartChanged();
    void refresh();
    void rebuildCards();
    void arrange();
    void placeFloatingButton();

    void afterSaveCheck(bool draft, const InvoiceCreationNotifier::SaveCheck& check);
    void askForPayment();
    void store(bool draft, const std::optional<FinalizeInvoiceResult>& payment);
    void endSave();
    // "Discard this bill?": "Keep Bill" (focused, so Enter keeps it) or "Discard", which closes.
    void askToDiscard();
    void runStep(void (BillingFlows::*step)());

    AppContext& m_context;
    Args m_args;
    InvoiceCreationNotifier* m_cart = nullptr;
    std::unique_ptr<BillingFlows> m_flows;
    int m_selected = -1;
    size_t m_lineCount = 0;
    bool m_saving = false;
    // Set once the cart may go: the cashier discarded it, or it was saved.
    bool m_leaving = false;
    QPointer<QDialog> m_discardQuestion;
    bool m_firstShow = true;
    bool m_reportedLoadError = false;
    Responsive::Layout m_layout = Responsive::Layout::desktop;

    QLabel* m_hubWait = nullptr;
    QTimer* m_hubWaitPoll = nullptr;
    LoadingPane* m_body = nullptr;
    // Customer header.
    QLabel* m_avatar = nullptr;
    QLabel* m_customerName = nullptr;
    QLabel* m_verified = nullptr;
    QLabel* m_customerHint = nullptr;
    QComboBox* m_modeChooser = nullptr;
    QPushButton* m_walkInButton = nullptr;
    // Toolbars and list.
    QWidget* m_desktopToolbar = nullptr;
    QLabel* m_desktopItemsTitle = nullptr;
    QLabel* m_selectedChip = nullptr;
    QWidget* m_compactToolbar = nullptr;
    QLabel* m_compactItemsTitle = nullptr;
    QWidget* m_cardsHost = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    QWidget* m_emptyState = nullptr;
    std::vector<QFrame*> m_cards;
    BillSummaryPanel* m_summary = nullptr;
    // One-column panel.
    QWidget* m_bottom = nullptr;
    FigureRows m_bottomRows;
    QFrame* m_bottomRule = nullptr;
    QLabel* m_bottomCount = nullptr;
    QLabel* m_bottomTotal = nullptr;
    QPushButton* m_compactDraft = nullptr;
    QPushButton* m_compactFinalize = nullptr;
    QPushButton* m_floatingAdd = nullptr;
};
