#pragma once

#include <QObject>
#include <QPointer>
#include <optional>

#include "config/app_router.h"
#include "models/party.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "screens/billing/billing_flows.h"

class AppRouter;
class QDialog;

namespace billing {

// The search pages the steps open; registered by registerBillingSearchRoutes.
inline const Route<void, Product> kProductSearchRoute{QStringLiteral("/billing/product-search")};
inline const Route<void, Customer> kCustomerSearchRoute{QStringLiteral("/billing/customer-search")};

// The billing screen's steps over its cart: a product becomes a line through the search page (or
// a scanned barcode), the batch sheet, the question for an expired batch and the quantity dialog;
// the bill's customer is chosen on the customer search page, registered or edited in the customer
// form, or set back to the walk-in customer. Every step that waits goes on only while the screen is
// still shown, and every service call runs off the GUI thread.
class CartFlows : public QObject, public BillingFlows {
    Q_OBJECT
public:
    explicit CartFlows(BillingFlowHost host);
    // A sheet or dialog still open over the screen goes with the steps.
    ~CartFlows() override;

    void addProduct() override;
    void selectCustomer() override;
    void newCustomer() override;
    void editCustomer() override;
    void walkIn() override;
    void scanBarcode() override;
    void showQtyEditDialog(const QString& lineItemId) override;

    // The customer record chosen, registered or edited here; none on a new screen and after walk-in.
    const std::optional<Customer>& selectedCustomer() const { return m_selectedCustomer; }

    // Reads the product's batches and opens the batch sheet, or says there is no stock.
    void showBatchSelection(const Product& product);

private:
    void showProductSearch();
    void onBatchChosen(const Product& product, const ProductBatch& batch);
    void showQuantityDialog(const Product& product, const ProductBatch& batch);
    // What a customer route this opens is answered with: the customer it closes with becomes the
    // bill's.
    PopHandler<Customer> customerTaker();
    void takeCustomer(const Customer& customer);
    bool shown() const;
    AppRouter* router() const;
    void tell(const QString& message, bool failure = false, int durationMs = 4000) const;
    // Opens `dialog` (deleted once closed) as the steps' one open dialog.
    void present(QDialog* dialog);

    BillingFlowHost m_host;
    QPointer<QWidget> m_parent;
    std::optional<Customer> m_selectedCustomer;
    QPointer<QDialog> m_dialog;
};

} // namespace billing
