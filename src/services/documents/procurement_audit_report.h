#pragma once

#include <QDateTime>
#include <optional>

#include "models/party.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "models/vendor.h"
#include "services/documents/engine/laid_out_document.h"

class PrintingService;

// The printable record of one received batch: its source, cost and worth, what is left of it and
// its dates. A4, fixed sizes, printed through the system's dialog only.
namespace ProcurementAuditReport {

struct Input {
    ProductBatch batch;
    std::optional<Product> product;
    std::optional<Supplier> supplier;
    std::optional<Vendor> shop;
};

// "Procurement_Detail_<batch number>.pdf", the number as stored.
QString jobName(const ProductBatch& batch);
// The job name as the file the dialog proposes ("B/12 A" gives "Procurement_Detail_B_12_A.pdf").
QString proposedFileName(const ProductBatch& batch);

// Dated with `now` (the device's local time), which also counts the days to expiry.
doc::LaidOutDocument build(const Input& input, const QDateTime& now);
// Builds the report and shows the print dialog; a cancelled dialog is not a failure. Failures reach
// the caller.
void print(PrintingService& printing, const Input& input, const QDateTime& now);

} // namespace ProcurementAuditReport
