#pragma once

#include <QString>
#include <QWidget>
#include <map>
#include <optional>
#include <vector>

#include "models/party.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "models/returns.h"
#include "screens/purchasing/purchase_return_detail_screen.h"

class AppContext;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// "Return Out Terminal": goods going back to a supplier. The user picks the supplier, sets how many
// units of each of its batches with stock go back, and confirms; each line's tax is worked out here
// (CGST and SGST within the shop's state, IGST across states) and the return service stores it,
// taking the units out of the batches. Opened with a PurchaseReturnEdit it edits that return: its
// supplier is fixed, and the batches it holds are listed even when it emptied them, each up to what
// the return holds on it plus what is left. Closes with true after a save.
class CreatePurchaseReturnScreen : public QWidget {
    Q_OBJECT
public:
    CreatePurchaseReturnScreen(AppContext& context, std::optional<PurchaseReturnEdit> edit = std::nullopt,
                               QWidget* parent = nullptr);

    enum class View { loading, lookup, batches, failed };
    View view() const;
    bool isLoading() const { return m_loading; }
    bool isEdit() const { return m_edit.has_value(); }
    const std::optional<Supplier>& supplier() const { return m_supplier; }
    const std::vector<ProductBatch>& batches() const { return m_batches; }
    double quantity(const QString& batchId) const;
    // The most that can go back from this batch: its stock, plus what an edited return holds on it.
    int room(const ProductBatch& batch) const;
    double purchaseValue() const;
    double gst() const;
    double total() const { return purchaseValue() + gst(); }
    // The lines a confirmation would store, for the shop's and the supplier's states.
    std::vector<PurchaseReturnLineItem> linesFor(bool interState) const;
    static bool isInterState(const QString& shopState, const std::optional<QString>& supplierState);

    QPushButton* searchButton() const { return m_searchButton; }
    QPushButton* changeSupplierButton() const { return m_changeSupplier; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* plusButton(int index) const;
    QPushButton* minusButton(int index) const;
    QLineEdit* referenceField() const { return m_reference; }
    QLineEdit* reasonField() const { return m_reason; }
    // The three summary figures as shown: purchase value, GST adjustment and total debit.
    QStringList summaryTexts() const;
    QString batchLine(int index) const;
    QString emptyText() const;
    QString failureText() const;

    void openSupplierSearch();
    void selectSupplier(const Supplier& supplier);
    void changeSupplier();
    void submitReturn();

private:
    struct Card {
        QLabel* quantity;
        QLabel* details;
        QPushButton* minus;
        QPushButton* plus;
    };

    void setView(View view);
    void loadExisting();
    void showBatches();
    void step(int index, int by);
    void refreshFigures();
    void leave(bool saved);

    AppContext& m_context;
    std::optional<PurchaseReturnEdit> m_edit;
    std::optional<Supplier> m_supplier;
    std::vector<ProductBatch> m_batches;
    std::map<QString, Product> m_products;
    std::map<QString, double> m_quantities;
    // What the edited return holds on each of its batches.
    std::map<QString, double> m_held;
    bool m_loading = false;
    quint64 m_generation = 0;

    QStackedWidget* m_pages = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_changeSupplier = nullptr;
    QLabel* m_supplierName = nullptr;
    QLabel* m_supplierId = nullptr;
    QLabel* m_empty = nullptr;
    QLabel* m_failure = nullptr;
    QWidget* m_cardsHost = nullptr;
    QVBoxLayout* m_cards = nullptr;
    std::vector<Card> m_cardWidgets;
    QLabel* m_value = nullptr;
    QLabel* m_gst = nullptr;
    QLabel* m_total = nullptr;
    QLineEdit* m_reference = nullptr;
    QLineEdit* m_reason = nullptr;
    QPushButton* m_confirm = nullptr;
    QWidget* m_summary = nullptr;
    QWidget* m_batchArea = nullptr;
    QWidget* m_split = nullptr;
};
