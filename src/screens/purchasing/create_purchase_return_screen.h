#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "models/party.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "models/returns.h"
#include "screens/purchasing/purchase_return_detail_screen.h"
#include "screens/returns/return_entry_screen.h"

class AppContext;

// "Return Out Terminal": goods going back to a supplier. The user picks the supplier, sets how many
// units of each of its batches with stock go back, and confirms; each line's tax is worked out here
// (CGST and SGST within the shop's state, IGST across states) and the return service stores it,
// taking the units out of the batches. Opened with a PurchaseReturnEdit it edits that return: its
// supplier is fixed, and the batches it holds are listed even when it emptied them, each up to what
// the return holds on it plus what is left. Closes with true after a save.
class CreatePurchaseReturnScreen : public ReturnEntryScreen {
    Q_OBJECT
public:
    enum class View { loading, lookup, batches, failed };

    CreatePurchaseReturnScreen(AppContext& context, std::optional<PurchaseReturnEdit> edit = std::nullopt,
                               QWidget* parent = nullptr);

    View view() const { return View(page()); }
    bool isLoading() const { return page() == kLoading; }
    const std::optional<Supplier>& supplier() const { return m_supplier; }
    const std::vector<ProductBatch>& batches() const { return m_batches; }
    double quantity(const QString& batchId) const;
    // The most that can go back from this batch: its stock, plus what an edited return holds on it.
    int room(const ProductBatch& batch) const;
    double purchaseValue() const;
    // The tax going back: none to a supplier without a valid GSTIN, whose tax is in the cost.
    double gst() const;
    bool claimsCredit() const;
    double total() const { return purchaseValue() + gst(); }
    // The lines a confirmation would store, for the shop's and the supplier's states.
    std::vector<PurchaseReturnLineItem> linesFor(bool interState) const;
    static bool isInterState(const QString& shopState, const std::optional<QString>& supplierState);

    QPushButton* changeSupplierButton() const { return changeButton(); }
    // The three summary figures as shown: purchase value, GST adjustment and total debit.
    QStringList summaryTexts() const { return figureTexts(); }
    QString batchLine(int index) const;
    QString emptyText() const;

    void openSupplierSearch();
    void selectSupplier(const Supplier& supplier);

private:
    bool hasParty() const override { return m_supplier.has_value(); }
    void changeParty() override;
    void loadExisting() override;
    void step(int index, int by) override;
    std::function<void()> saveFor(const QString& shopState) override;
    void showBatches();
    void refreshFigures();

    std::optional<PurchaseReturnEdit> m_edit;
    std::optional<Supplier> m_supplier;
    std::vector<ProductBatch> m_batches;
    std::map<QString, Product> m_products;
    std::map<QString, double> m_quantities;
    // What the edited return holds on each of its batches.
    std::map<QString, double> m_held;
    std::vector<QLabel*> m_details;
};
