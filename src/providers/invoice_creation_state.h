#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "models/enums.h"
#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "models/party.h"
#include "utils/money.h"

// The bill on the billing screen, immutable: every change of the cart builds a new state. The totals
// are derived from the lines on every read, added in paise, so what the screen shows is what the
// invoice service stores for the same lines.
struct InvoiceCreationState {
    static inline const QString kWalkInCustomerId = Customer::kWalkInId;

    std::vector<InvoiceLineItem> items;
    QString customerName = QStringLiteral("Walk-in Customer");
    QString customerId = kWalkInCustomerId;
    std::optional<QString> customerPhone;
    QString paymentMode = QStringLiteral("Cash");
    InvoiceType invoiceType = InvoiceType::retail;
    bool isLoading = false;
    std::optional<Invoice> existingInvoice;
    // Whether the lines are taxed as an inter-state sale (all IGST): decided from the shop's and the
    // customer's states whenever the customer changes, and applied to every line.
    bool isInterState = false;
    // Set when the stored lines of an edited invoice could not be read; the cart then refuses to save.
    std::optional<QString> loadError;

    struct Changes {
        std::optional<std::vector<InvoiceLineItem>> items{};
        std::optional<QString> customerName{};
        std::optional<QString> customerId{};
        std::optional<std::optional<QString>> customerPhone{};
        std::optional<QString> paymentMode{};
        std::optional<bool> isLoading{};
        std::optional<bool> isInterState{};
        std::optional<std::optional<QString>> loadError{};
    };
    // A copy with the given fields changed; the invoice type and the edited invoice never change.
    InvoiceCreationState copyWith(const Changes& changes) const;

    BillTotals totals() const;
    double subtotal() const { return totals().subtotal.rupees(); }
    double gstTotal() const { return totals().tax().rupees(); }
    double totalDiscount() const { return totals().discount.rupees(); }
    double subtotalMRP() const;
    double rawTotal() const { return totals().raw().rupees(); }
    double roundedTotal() const { return totals().total().rupees(); }
    double roundOff() const { return totals().roundOff().rupees(); }

    // Saving is allowed while nothing loads and an edited invoice's lines were read.
    bool canSave() const { return !isLoading && !loadError; }
};
