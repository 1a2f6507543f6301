#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "models/enums.h"

struct InvoiceLineItem;
struct Product;
struct ProductBatch;

// The rules a sale keeps wherever a line is made or stored: the cart and the invoice service alike.
namespace SaleRules {

// Whether a bill in this status holds the stock of its lines: only the statuses that sell
// (completed, delivered, partially returned, returned). In any other, draft and cancelled among
// them, its lines move nothing.
bool holdsStock(InvoiceStatus status);

// The GST-inclusive price a line starts from: the selling price, unless there is none or it lies
// above the batch's MRP, when the MRP is charged.
double unitPriceFor(const Product& product, const ProductBatch& batch);

// The cashier's message for a batch that may not be sold, or none: an expired batch of a product
// that needs a prescription or is not sold over the counter.
std::optional<QString> expiredBatchRefusal(const QString& productName, bool prescriptionRequired,
                                           const QString& scheduleType, const ProductBatch& batch,
                                           const QDateTime& now);

// Refuses a bill whose lines hold a price or an amount the books cannot hold, before anything of
// it is written.
void requireRecordable(const std::vector<InvoiceLineItem>& lines, double deliveryCharges = 0, double discount = 0);

// Refuses a bill of the day with a line at a GST rate not in force that day, naming the product:
// whoever bills it, the sale would be taxed at a rate the law no longer has.
void requireRatesInForce(const std::vector<InvoiceLineItem>& lines, const QDate& day);

} // namespace SaleRules
