#pragma once

#include <QString>

#include <functional>
#include <memory>

class AppContext;
class InvoiceCreationNotifier;
class QWidget;

// The billing screen's add-product and customer steps. They belong to the billing screen but are
// built apart from it: each step needs only the bill's cart and a widget to open its pages and
// dialogs over, so the steps and the screen can be tested one without the other.
class BillingFlows {
public:
    virtual ~BillingFlows() = default;

    virtual void addProduct() = 0;     // F1: the product search page
    virtual void selectCustomer() = 0; // F2: the customer search page
    virtual void newCustomer() = 0;    // F3: the customer form
    virtual void editCustomer() = 0;   // F4: the chosen customer in the form
    virtual void walkIn() = 0;         // F5: back to the walk-in customer
    virtual void scanBarcode() = 0;    // F6: the scanner (camera page or keyboard-wedge)
    // Enter on a selected line: the quantity edit dialog of that line.
    virtual void showQtyEditDialog(const QString& lineItemId) = 0;
};

// What a billing screen hands its steps.
struct BillingFlowHost {
    AppContext* context = nullptr;
    InvoiceCreationNotifier* cart = nullptr;
    QWidget* parent = nullptr;
    // The walk-in step clears the screen's line selection.
    std::function<void()> clearSelection;
    // A step that waited (a page, a dialog, a look-up) goes on only while its screen is still shown.
    std::function<bool()> isShown;
};

using BillingFlowsFactory = std::function<std::unique_ptr<BillingFlows>(const BillingFlowHost&)>;

// The billing domain registers its steps once at start-up; tests register fakes.
void registerBillingFlows(BillingFlowsFactory factory);
// Null when no steps are registered: the screen's step keys then do nothing (and say so in the log).
std::unique_ptr<BillingFlows> makeBillingFlows(const BillingFlowHost& host);
